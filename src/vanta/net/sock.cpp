/*
 * Carries connection events from the threads that queue them to the user's handlers. PushSocketMsg
 * tags an event with the current generation; OnTick takes the whole queue under the lock, then
 * calls Deliver without it for events whose generation is still current. Deliver sets the ready
 * state and calls a virtual handler, whose base version raises the matching user event. A handler
 * may destroy the socket, so OnTick and Deliver test their own copy of m_Alive afterwards.
 */
#include "vanta/net/sock.h"

#include <utility>

#include "platform/core/utf.h"
#include "platform/engine/services/log.h"
#include "vanta/app/scheduler.h"
#include "vanta/net/sock_queue.h"

namespace vanta {

namespace {

// Runs a handler so that what it throws is logged and goes no further: the
// socket's other events, and the parser that called it, carry on.
template <class F>
void Protected(F&& f) noexcept {
    try {
        f();
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    } catch (...) {
        engine::Log::Exception("Unknown exception in a socket event handler");
    }
}

}  // namespace

std::string Sock::Message::text() const {
    std::string_view bytes(reinterpret_cast<const char*>(data.data()), data.size());
    std::string out;
    out.reserve(bytes.size());
    // DecodeUtf8 advances i past the bytes it used, so the loop has no step of its own.
    for (std::size_t i = 0; i < bytes.size();) utf::AppendUtf8(out, utf::DecodeUtf8(bytes, i));
    return out;
}

Sock::Sock() : m_MsgQueue(std::make_shared<net::SockQueue>()), m_Alive(std::make_shared<bool>(true)) {
    m_Tick = Action([this] { OnTick(); });
    Scheduler::Update(m_Tick);
}

Sock::~Sock() {
    *m_Alive = false;
    // The task captures this, so it must leave the scheduler before the object is gone.
    Scheduler::Remove(m_Tick);
}

void Sock::PushSocketMsg(SockMsg::Type type, Bytes data, std::string text) {
    m_MsgQueue->Push(generation(), type, std::move(data), std::move(text));
}

std::uint32_t Sock::StartGeneration() {
    std::lock_guard<std::mutex> lock(m_MsgQueue->mutex);
    std::uint32_t g = m_Generation.load(std::memory_order_relaxed) + 1;
    m_Generation.store(g, std::memory_order_release);
    auto& items = m_MsgQueue->items;
    // Frees stale events early. One tagged with the old generation just before this lock can still
    // be appended afterwards, and OnTick drops it by the same comparison.
    std::erase_if(items, [g](const net::SockQueue::Item& it) { return it.generation != g; });
    return g;
}

bool Sock::BeginClosing() noexcept {
    ReadyState s = m_ReadyState.load(std::memory_order_acquire);
    while (s == ReadyState::Connecting || s == ReadyState::Connected) {
        // A failed exchange loads the current state into s, so the loop tests it afresh. Of
        // several threads closing at once, only one gets true.
        if (m_ReadyState.compare_exchange_weak(s, ReadyState::Closing, std::memory_order_acq_rel)) return true;
    }
    return false;
}

void Sock::OnTick() {
    net::SockQueue& q = *m_MsgQueue;
    if (!q.pending.load(std::memory_order_acquire)) return;
    // Borrows the storage of the last drain; the swap below then gives that empty list to the
    // queue, so both lists keep their capacity.
    std::vector<net::SockQueue::Item> batch = std::move(q.drained);
    batch.clear();
    {
        std::lock_guard<std::mutex> lock(q.mutex);
        // Cleared under the same lock as the swap, so an event appended afterwards sets it again
        // and is found by the next tick.
        q.pending.store(false, std::memory_order_relaxed);
        batch.swap(q.items);
    }
    std::vector<Bytes> unused;
    // A handler may destroy this socket or start a new connection; check after each.
    std::shared_ptr<bool> alive = m_Alive;
    for (auto& item : batch) {
        // Tested for each item, because an earlier handler in this batch may have started a new
        // connection.
        if (item.generation != generation()) continue;
        SockMsg& msg = item.msg;
        Protected([&] { Deliver(msg, unused); });
        if (!*alive) return;
    }
    if (!unused.empty()) {
        std::lock_guard<std::mutex> lock(q.mutex);
        for (Bytes& b : unused) {
            if (q.spare.size() >= net::SockQueue::kMaxSpare) break;
            q.spare.push_back(std::move(b));
        }
    }
    batch.clear();
    q.drained = std::move(batch);
}

void Sock::Deliver(SockMsg& msg, std::vector<Bytes>& unused) {
    switch (msg.type) {
        case SockMsg::Type::Open:
            // The state changes before the handler runs, so connected() is already true inside
            // OnOpen.
            set_readyState(ReadyState::Connected);
            OnOpen();
            break;
        case SockMsg::Type::Close:
            set_readyState(ReadyState::Closed);
            OnClose();
            break;
        case SockMsg::Type::Error:
            set_readyState(ReadyState::None);
            OnError(msg.text);
            break;
        case SockMsg::Type::Message: {
            std::shared_ptr<bool> alive = m_Alive;
            OnDataReceived(msg.data);
            // msg lives in OnTick's batch, not in the socket, but a destroyed socket ends the
            // drain, so recycling would be pointless. Only buffers of exactly the receive capacity
            // go back.
            if (*alive && msg.data.capacity() == net::SockQueue::kRecycleCapacity) {
                msg.data.clear();
                unused.push_back(std::move(msg.data));
            }
            break;
        }
    }
}

void Sock::OnOpen() { NotifyOpenEvent(); }
void Sock::OnClose() { NotifyCloseEvent(); }
void Sock::OnError(const std::string& text) { NotifyErrorEvent(text); }
void Sock::OnDataReceived(Bytes& data) { NotifyMessageEvent(data); }

// Each handler is copied before the call, so one that reassigns its own field
// does not destroy itself while it runs. Nothing touches the socket after the
// call: the handler may have destroyed it.
void Sock::NotifyOpenEvent() {
    if (OpenDelegate h = onOpen) Protected([&] { h(); });
}
void Sock::NotifyCloseEvent() {
    if (CloseDelegate h = onClose) Protected([&] { h(); });
}
void Sock::NotifyErrorEvent(const std::string& text) {
    if (ErrorDelegate h = onError) Protected([&] { h(text); });
}
void Sock::NotifyMessageEvent(Bytes& data) {
    if (MessageDelegate h = onMessage) {
        Message msg{std::move(data)};
        Protected([&] { h(msg); });
        // data belongs to the caller and not to the socket, so this write is valid even if the
        // handler destroyed the socket.
        data = std::move(msg.data);
    }
}

}  // namespace vanta
