// Open-addressing hash map and set for small trivially-copyable keys (integers,
// pointers).
//
// Pools and the scheduler insert and erase on every timer; std::unordered_map
// allocates a node per insert, this table allocates only when it grows. Linear
// probing with backward-shift deletion: no tombstones, so churn never degrades
// lookups and never forces a rehash. Capacity is kept across Clear().
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

namespace vanta {

// Fibonacci hashing: spreads sequential ids and aligned pointers over the high bits.
template <class K>
struct OpenHashKey {
    static std::uint64_t Bits(K key) noexcept {
        if constexpr (std::is_pointer_v<K>) {
            return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(key));
        } else {
            return static_cast<std::uint64_t>(key);
        }
    }
};

template <class K, class V>
class OpenHashMap {
    static_assert(std::is_trivially_copyable_v<K>, "keys are copied around freely");

public:
    OpenHashMap() = default;
    OpenHashMap(const OpenHashMap&) = default;
    OpenHashMap& operator=(const OpenHashMap&) = default;
    OpenHashMap(OpenHashMap&& o) noexcept
        : m_Slots(std::move(o.m_Slots)),
          m_Size(std::exchange(o.m_Size, 0)),
          m_Mask(std::exchange(o.m_Mask, 0)),
          m_Shift(std::exchange(o.m_Shift, 64)) {}
    OpenHashMap& operator=(OpenHashMap&& o) noexcept {
        if (this != &o) {
            m_Slots = std::move(o.m_Slots);
            o.m_Slots.clear();
            m_Size = std::exchange(o.m_Size, 0);
            m_Mask = std::exchange(o.m_Mask, 0);
            m_Shift = std::exchange(o.m_Shift, 64);
        }
        return *this;
    }

    std::size_t size() const noexcept { return m_Size; }
    bool empty() const noexcept { return m_Size == 0; }
    std::size_t capacity() const noexcept { return m_Slots.size(); }

    // Makes room for n entries without growing again.
    void Reserve(std::size_t n) {
        std::size_t want = 8;
        while (want < n * 2) want <<= 1;
        if (want > m_Slots.size()) Rehash(want);
    }

    V* Find(K key) noexcept {
        if (m_Size == 0) return nullptr;
        for (std::size_t i = Home(key);; i = (i + 1) & m_Mask) {
            Slot& s = m_Slots[i];
            if (!s.used) return nullptr;
            if (s.key == key) return &s.value;
        }
    }
    const V* Find(K key) const noexcept { return const_cast<OpenHashMap*>(this)->Find(key); }
    bool Contains(K key) const noexcept { return Find(key) != nullptr; }

    // Adds key -> value; false (and nothing changes) when the key is present.
    bool Insert(K key, V value) {
        if ((m_Size + 1) * 2 > m_Slots.size()) Rehash(m_Slots.empty() ? 8 : m_Slots.size() * 2);
        for (std::size_t i = Home(key);; i = (i + 1) & m_Mask) {
            Slot& s = m_Slots[i];
            if (!s.used) {
                s.key = key;
                s.value = std::move(value);
                s.used = true;
                ++m_Size;
                return true;
            }
            if (s.key == key) return false;
        }
    }

    bool Erase(K key) noexcept {
        if (m_Size == 0) return false;
        for (std::size_t i = Home(key);; i = (i + 1) & m_Mask) {
            Slot& s = m_Slots[i];
            if (!s.used) return false;
            if (s.key == key) {
                EraseAt(i);
                return true;
            }
        }
    }

    // Removes every entry for which pred(key, value) is true; returns how many went.
    template <class Pred>
    std::size_t EraseIf(Pred pred) {
        std::size_t removed = 0;
        for (std::size_t i = 0; i < m_Slots.size();) {
            // Backward shifts only pull entries towards i (or from the already
            // visited start of the array), so re-checking slot i visits everything.
            if (m_Slots[i].used && pred(m_Slots[i].key, m_Slots[i].value)) {
                EraseAt(i);
                ++removed;
            } else {
                ++i;
            }
        }
        return removed;
    }

    template <class F>
    void ForEach(F&& f) const {
        for (const Slot& s : m_Slots)
            if (s.used) f(s.key, s.value);
    }

    void Clear() noexcept {
        if (m_Size == 0) return;
        for (Slot& s : m_Slots) {
            if (s.used) {
                s.used = false;
                s.value = V();
            }
        }
        m_Size = 0;
    }

private:
    struct Slot {
        K key{};
        V value{};
        bool used = false;
    };

    std::size_t Home(K key) const noexcept {
        return static_cast<std::size_t>((OpenHashKey<K>::Bits(key) * 0x9E3779B97F4A7C15ull) >> m_Shift) & m_Mask;
    }

    void EraseAt(std::size_t i) noexcept {
        // Pull later members of the probe run back so no lookup meets a hole early.
        for (std::size_t j = (i + 1) & m_Mask;; j = (j + 1) & m_Mask) {
            Slot& next = m_Slots[j];
            if (!next.used) break;
            std::size_t home = Home(next.key);
            // next may fill the hole at i when its home does not lie in (i, j].
            bool homeBetween = i <= j ? (home > i && home <= j) : (home > i || home <= j);
            if (!homeBetween) {
                m_Slots[i].key = next.key;
                m_Slots[i].value = std::move(next.value);
                i = j;
            }
        }
        m_Slots[i].used = false;
        m_Slots[i].value = V();
        --m_Size;
    }

    void Rehash(std::size_t capacity) {
        std::vector<Slot> old = std::move(m_Slots);
        m_Slots.assign(capacity, Slot{});
        m_Mask = capacity - 1;
        m_Shift = 64 - std::countr_zero(capacity);
        m_Size = 0;
        for (Slot& s : old)
            if (s.used) Insert(s.key, std::move(s.value));
    }

    std::vector<Slot> m_Slots;
    std::size_t m_Size = 0;
    std::size_t m_Mask = 0;
    int m_Shift = 64;
};

template <class K>
class OpenHashSet {
    struct None {};

public:
    std::size_t size() const noexcept { return m_Map.size(); }
    bool empty() const noexcept { return m_Map.empty(); }
    std::size_t capacity() const noexcept { return m_Map.capacity(); }
    void Reserve(std::size_t n) { m_Map.Reserve(n); }
    bool Contains(K key) const noexcept { return m_Map.Contains(key); }
    bool Insert(K key) { return m_Map.Insert(key, None{}); }
    bool Erase(K key) noexcept { return m_Map.Erase(key); }
    void Clear() noexcept { m_Map.Clear(); }
    // True when one more Insert would make the table grow (and allocate).
    bool Full() const noexcept { return (m_Map.size() + 1) * 2 > m_Map.capacity(); }
    template <class Pred>
    std::size_t EraseIf(Pred pred) {
        return m_Map.EraseIf([&](K k, const None&) { return pred(k); });
    }
    template <class F>
    void ForEach(F&& f) const {
        m_Map.ForEach([&](K k, const None&) { f(k); });
    }

private:
    OpenHashMap<K, None> m_Map;
};

}  // namespace vanta
