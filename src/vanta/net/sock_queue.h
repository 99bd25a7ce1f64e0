// The event queue a socket shares with its network completions. Internal to the
// transports: user code never sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vanta/net/sock.h"
#include "vanta/net/tcp_conn.h"

namespace vanta::net {

struct SockQueue {
    struct Item {
        std::uint32_t generation;
        Sock::SockMsg msg;
    };
    std::mutex mutex;
    std::vector<Item> items;
    // Set with every append, cleared when the drain takes the items: an idle
    // socket's per-frame drain then costs no lock.
    std::atomic<bool> pending{false};
    // Receive buffers whose bytes no handler kept, handed back by the drain and
    // reused by the network thread: a steady stream then costs no allocation per
    // chunk. Only buffers of the receive size are kept, and only a few.
    static constexpr std::size_t kRecycleCapacity = kTcpReceiveBufferSize;
    static constexpr std::size_t kMaxSpare = 64;
    std::vector<Bytes> spare;
    // The drain's second list (main thread only), kept so its storage is reused.
    std::vector<Item> drained;

    // Appends under the lock the caller holds.
    void Append(std::uint32_t generation, Sock::SockMsg::Type type, Bytes data, std::string text) {
        items.push_back(Item{generation, Sock::SockMsg{type, std::move(data), std::move(text)}});
        pending.store(true, std::memory_order_release);
    }
    void Push(std::uint32_t generation, Sock::SockMsg::Type type, Bytes data, std::string text) {
        std::lock_guard<std::mutex> lock(mutex);
        Append(generation, type, std::move(data), std::move(text));
    }
};

}  // namespace vanta::net
