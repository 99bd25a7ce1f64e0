// A bounded queue between the decoding thread and the main thread: Push waits
// while it is full, Pop while it is empty; Close wakes both for good.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>

namespace vanta::media {

template <class T>
class BoundedQueue {
public:
    explicit BoundedQueue(std::size_t capacity) : m_Capacity(capacity ? capacity : 1) {}

    // False when the queue was closed (the item is dropped).
    bool Push(T item) {
        std::unique_lock lock(m_Mutex);
        m_NotFull.wait(lock, [&] { return m_Closed || m_Items.size() < m_Capacity; });
        if (m_Closed) return false;
        m_Items.push_back(std::move(item));
        m_NotEmpty.notify_one();
        return true;
    }
    // Nothing once closed and empty.
    std::optional<T> Pop() {
        std::unique_lock lock(m_Mutex);
        m_NotEmpty.wait(lock, [&] { return m_Closed || !m_Items.empty(); });
        if (m_Items.empty()) return std::nullopt;
        T item = std::move(m_Items.front());
        m_Items.pop_front();
        m_NotFull.notify_one();
        return item;
    }
    void Close() {
        std::lock_guard lock(m_Mutex);
        m_Closed = true;
        m_NotEmpty.notify_all();
        m_NotFull.notify_all();
    }
    std::size_t size() const {
        std::lock_guard lock(m_Mutex);
        return m_Items.size();
    }
    std::size_t capacity() const noexcept { return m_Capacity; }

private:
    mutable std::mutex m_Mutex;
    std::condition_variable m_NotEmpty, m_NotFull;
    std::deque<T> m_Items;
    std::size_t m_Capacity;
    bool m_Closed = false;
};

}  // namespace vanta::media
