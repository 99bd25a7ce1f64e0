// The event queue a socket shares with its network completions. Internal to the
// transports: user code never sees it.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

#include "vanta/net/sock.h"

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
