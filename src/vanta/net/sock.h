// Base of every network connection: ready state, the four user events, and the
// hand-over from the network thread to the main thread. Network completions only
// queue a SockMsg; the socket drains its queue once per frame, on the main thread,
// from a scheduler task, and only there does user code run.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/delegate.h"
#include "vanta/data/bytes.h"

namespace vanta {

namespace net {
struct SockQueue;
}

class Sock {
public:
    enum class ReadyState : int { None = 0, Connecting = 1, Connected = 2, Closing = 3, Closed = 4 };

    class SockMsg {
    public:
        enum class Type : int { Open = 0, Close = 1, Error = 2, Message = 3 };
        Type type = Type::Open;
        Bytes data;
        std::string text;
    };

    // What a message handler receives. The handler owns the bytes: it keeps them
    // by moving `data` out; bytes it leaves behind are recycled for later receives.
    struct Message {
        Bytes data;
        // The bytes decoded as UTF-8 (bad sequences become U+FFFD), on each access.
        std::string text() const;
    };

    using OpenDelegate = Delegate<void()>;
    using CloseDelegate = Delegate<void()>;
    using ErrorDelegate = Delegate<void(const std::string& txt)>;
    using MessageDelegate = Delegate<void(Message& msg)>;

    OpenDelegate onOpen;
    CloseDelegate onClose;
    ErrorDelegate onError;
    MessageDelegate onMessage;

    Sock(const Sock&) = delete;
    Sock& operator=(const Sock&) = delete;
    virtual ~Sock();

    virtual void Close(bool fireEvent) = 0;

    bool connected() const noexcept { return readyState() == ReadyState::Connected; }
    ReadyState readyState() const noexcept { return m_ReadyState.load(std::memory_order_acquire); }

    // Any thread: appends an event for the current connection under the queue's lock.
    void PushSocketMsg(SockMsg::Type type, Bytes data = {}, std::string text = {});

    // The per-frame drain; the scheduler calls it. Public so that a host without
    // the scheduler's frame step (a benchmark loop) can drive it directly.
    void OnTick();

protected:
    Sock();

    virtual void OnOpen();
    virtual void OnClose();
    virtual void OnError(const std::string& text);
    // `data` may be moved from; what is left in it afterwards may be recycled.
    virtual void OnDataReceived(Bytes& data);

    // The user events. A handler that throws is logged (as an exception) and
    // the delivery goes on: the socket's later events still arrive.
    void NotifyOpenEvent();
    void NotifyCloseEvent();
    void NotifyErrorEvent(const std::string& text);
    // Raises onMessage with `data`; bytes the handler did not take come back in it.
    void NotifyMessageEvent(Bytes& data);

    // Taken before a parser calls user code: ok() turns false once that code has
    // destroyed the socket, closed it or started a new connection, and the parser
    // must then stop without touching the object again.
    class CallbackGuard {
    public:
        explicit CallbackGuard(const Sock& s) : m_Sock(&s), m_Alive(s.m_Alive), m_Generation(s.generation()) {}
        bool ok() const noexcept {
            return *m_Alive && m_Sock->generation() == m_Generation && m_Sock->connected();
        }
        bool alive() const noexcept { return *m_Alive; }

    private:
        const Sock* m_Sock;
        std::shared_ptr<bool> m_Alive;
        std::uint32_t m_Generation;
    };

    void set_readyState(ReadyState s) noexcept { m_ReadyState.store(s, std::memory_order_release); }
    // Moves Connecting/Connected to Closing; false when the state was anything else.
    bool BeginClosing() noexcept;

    // Events are tagged with the connection they came from. Starting a connection,
    // and closing one, makes every event still queued from it stale: it is dropped,
    // so an old open, close or old bytes never reach the socket afterwards.
    std::uint32_t StartGeneration();
    std::uint32_t generation() const noexcept { return m_Generation.load(std::memory_order_acquire); }
    const std::shared_ptr<net::SockQueue>& queue() const noexcept { return m_MsgQueue; }

private:
    // One queued event: the state change, then the virtual handler.
    void Deliver(SockMsg& msg, std::vector<Bytes>& unused);

    std::atomic<ReadyState> m_ReadyState{ReadyState::None};
    std::shared_ptr<net::SockQueue> m_MsgQueue;
    std::atomic<std::uint32_t> m_Generation{0};
    Action m_Tick;
    // Cleared by the destructor; a drain whose handler destroyed the socket stops.
    std::shared_ptr<bool> m_Alive;
};

}  // namespace vanta
