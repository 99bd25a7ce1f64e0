// DictIntStr: the map from 32-bit integers to text scripts use ("DictIntStr").
// Values may be null (nil from scripts). Enumeration follows the platform's
// dictionary: insertion order, with the slot of a removed entry reused by the
// next added one. Adding or clearing during an enumeration invalidates it;
// replacing values and removing entries do not.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vanta::game {

class DictIntStr {
public:
    using Value = std::optional<std::string>;

    DictIntStr() = default;
    explicit DictIntStr(int capacity);

    int Count() const noexcept { return static_cast<int>(m_Index.size()); }

    // Throws KeyNotFoundException for a missing key.
    const Value& Get(int key) const;
    // Adds or replaces.
    void Set(int key, Value value);
    // Throws ArgumentException for a key that is there already.
    void Add(int key, Value value);
    void Clear();
    bool ContainsKey(int key) const { return m_Index.count(key) != 0; }
    bool ContainsValue(const Value& value) const;
    bool Remove(int key);
    // (found, value); value is null when not found.
    std::pair<bool, Value> TryGetValue(int key) const;

    // Keys and values in enumeration order.
    std::vector<int> Keys() const;
    std::vector<Value> Values() const;
    // Entries in enumeration order.
    std::vector<std::pair<int, Value>> Entries() const;
    // Position-based walk for iterators: the entry at or after slot `pos`;
    // false past the end.
    bool NextEntry(std::size_t& pos, int& key, Value& value) const;

    std::uint64_t version() const noexcept { return m_Version; }
    // Number of slots (used and free): the serialised hash size.
    int slotCount() const noexcept { return static_cast<int>(m_Entries.size()); }

private:
    struct Entry {
        int key = 0;
        Value value;
        bool used = false;
        int nextFree = -1;
    };
    std::vector<Entry> m_Entries;
    std::unordered_map<int, int> m_Index;
    int m_FreeList = -1;
    std::uint64_t m_Version = 0;
};

}  // namespace vanta::game
