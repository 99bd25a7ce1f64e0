// First-in first-out queue over one growable array. std::deque allocates and
// frees blocks as its front advances; this keeps its capacity, so a warm queue
// never allocates.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace vanta {

// Elements fill m_Count consecutive slots starting at m_Head and wrap past the end of the array;
// masking with size - 1 does the wrapping.
template <class T>
class RingQueue {
public:
    RingQueue() = default;
    RingQueue(RingQueue&& o) noexcept
        : m_Items(std::move(o.m_Items)), m_Head(std::exchange(o.m_Head, 0)), m_Count(std::exchange(o.m_Count, 0)) {}
    RingQueue& operator=(RingQueue&& o) noexcept {
        if (this != &o) {
            m_Items = std::move(o.m_Items);
            o.m_Items.clear();
            m_Head = std::exchange(o.m_Head, 0);
            m_Count = std::exchange(o.m_Count, 0);
        }
        return *this;
    }

    std::size_t size() const noexcept { return m_Count; }
    bool empty() const noexcept { return m_Count == 0; }
    std::size_t capacity() const noexcept { return m_Items.size(); }

    void push_back(T value) {
        if (m_Count == m_Items.size()) Grow();
        // With 16 slots, head 14 and count 3, the value lands in slot 17 & 15 = 1.
        m_Items[(m_Head + m_Count) & (m_Items.size() - 1)] = std::move(value);
        ++m_Count;
    }

    // The queue must not be empty: the count is decremented unconditionally.
    T pop_front() {
        T value = std::move(m_Items[m_Head]);
        // Drops whatever the moved-from element still holds now, not when the slot is reused.
        m_Items[m_Head] = T();
        m_Head = (m_Head + 1) & (m_Items.size() - 1);
        --m_Count;
        return value;
    }

    // i counts from the front and must be below size(); a push_back that grows invalidates the
    // reference.
    T& operator[](std::size_t i) noexcept { return m_Items[(m_Head + i) & (m_Items.size() - 1)]; }

    void clear() noexcept {
        // Runs before m_Head is reset, since operator[] depends on it.
        for (std::size_t i = 0; i < m_Count; ++i) (*this)[i] = T();
        m_Head = 0;
        m_Count = 0;
    }

private:
    void Grow() {
        std::vector<T> next(m_Items.empty() ? 16 : m_Items.size() * 2);
        // Unwraps into queue order, so the front lands in slot 0.
        for (std::size_t i = 0; i < m_Count; ++i) next[i] = std::move((*this)[i]);
        m_Items = std::move(next);
        m_Head = 0;
    }

    std::vector<T> m_Items;  // size is a power of two
    std::size_t m_Head = 0;
    std::size_t m_Count = 0;
};

}  // namespace vanta
