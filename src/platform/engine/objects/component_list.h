// The components of one scene object, in attach order (0 is the transform). Most
// objects carry only their transform: that one is held inline, so making such an
// object allocates no list and destroying it frees none, and the list costs no
// cache line of its own. A second component moves the list to the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

namespace vanta::engine {

class Component;

class ComponentList {
public:
    using Slot = std::unique_ptr<Component>;

    ComponentList() noexcept = default;
    ComponentList(const ComponentList&) = delete;
    ComponentList& operator=(const ComponentList&) = delete;
    // Components go in attach order, as they came.
    ~ComponentList() {
        for (std::uint32_t i = 0; i < m_Size; ++i) m_Data[i].reset();
        if (m_Data != &m_Inline) delete[] m_Data;
    }

    std::size_t size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    Slot* begin() noexcept { return m_Data; }
    Slot* end() noexcept { return m_Data + m_Size; }
    const Slot* begin() const noexcept { return m_Data; }
    const Slot* end() const noexcept { return m_Data + m_Size; }
    Slot& operator[](std::size_t i) noexcept { return m_Data[i]; }
    const Slot& operator[](std::size_t i) const noexcept { return m_Data[i]; }

    void push_back(Slot c) {
        if (m_Size == m_Capacity) Grow();
        m_Data[m_Size++] = std::move(c);
    }
    // Closes the gap; the slot's component must have been moved out.
    void erase(Slot* at) noexcept {
        for (Slot* p = at; p + 1 < end(); ++p) *p = std::move(p[1]);
        m_Data[--m_Size].reset();
    }

private:
    void Grow() {
        const std::uint32_t cap = m_Capacity * 2 + 2;
        auto* fresh = new Slot[cap];
        for (std::uint32_t i = 0; i < m_Size; ++i) fresh[i] = std::move(m_Data[i]);
        if (m_Data != &m_Inline) delete[] m_Data;
        m_Data = fresh;
        m_Capacity = cap;
    }

    Slot* m_Data = &m_Inline;
    std::uint32_t m_Size = 0;
    std::uint32_t m_Capacity = 1;
    Slot m_Inline;
};

}  // namespace vanta::engine
