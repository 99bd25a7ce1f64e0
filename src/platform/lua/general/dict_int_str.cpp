/*
 * Maps int keys to optional strings by keeping entries in numbered slots and an index from key to
 * slot. Removed slots stay in place, chained through nextFree from m_FreeList, and Add reuses them
 * before growing the storage. Enumeration walks the slots in order and skips unused ones.
 * m_Version moves on Add and on a Clear that had slots to drop, but not on replacing or removing.
 */
#include "platform/lua/general/dict_int_str.h"

#include "platform/core/exceptions.h"

namespace vanta::game {

DictIntStr::DictIntStr(int capacity) {
    // Checked before the cast, which would turn a negative number into a huge size.
    if (capacity < 0) throw ArgumentOutOfRangeException("capacity", "Non-negative number required.");
    m_Entries.reserve(static_cast<std::size_t>(capacity));
    m_Index.reserve(static_cast<std::size_t>(capacity));
}

// The reference points into the slot storage, which may move when Add grows it.
const DictIntStr::Value& DictIntStr::Get(int key) const {
    auto it = m_Index.find(key);
    if (it == m_Index.end())
        throw KeyNotFoundException("The given key '" + std::to_string(key) + "' was not present in the dictionary.");
    return m_Entries[static_cast<std::size_t>(it->second)].value;
}

void DictIntStr::Set(int key, Value value) {
    auto it = m_Index.find(key);
    if (it != m_Index.end()) {
        // Replacing a value, like removing, keeps running enumerations valid.
        m_Entries[static_cast<std::size_t>(it->second)].value = std::move(value);
        return;
    }
    Add(key, std::move(value));
}

void DictIntStr::Add(int key, Value value) {
    if (m_Index.count(key))
        throw ArgumentException("An item with the same key has already been added. Key: " + std::to_string(key));
    int slot;
    // The last freed slot is reused first: after removing slots 0 and then 2 of three, new keys
    // take 2, 0 and then a new slot 3.
    if (m_FreeList >= 0) {
        slot = m_FreeList;
        m_FreeList = m_Entries[static_cast<std::size_t>(slot)].nextFree;
    } else {
        slot = static_cast<int>(m_Entries.size());
        m_Entries.emplace_back();
    }
    // Taken only after emplace_back, which may move the entries.
    Entry& e = m_Entries[static_cast<std::size_t>(slot)];
    e.key = key;
    e.value = std::move(value);
    e.used = true;
    e.nextFree = -1;
    m_Index.emplace(key, slot);
    ++m_Version;
}

void DictIntStr::Clear() {
    // Tests the slots, not the live keys, so a dictionary whose keys were all removed still drops
    // its free slots here.
    if (m_Entries.empty()) return;
    m_Entries.clear();
    m_Index.clear();
    m_FreeList = -1;
    ++m_Version;
}

bool DictIntStr::ContainsValue(const Value& value) const {
    for (const Entry& e : m_Entries)
        if (e.used && e.value == value) return true;
    return false;
}

bool DictIntStr::Remove(int key) {
    auto it = m_Index.find(key);
    if (it == m_Index.end()) return false;
    Entry& e = m_Entries[static_cast<std::size_t>(it->second)];
    e.used = false;
    // Releases the string now instead of when the slot is reused.
    e.value.reset();
    e.nextFree = m_FreeList;
    m_FreeList = it->second;
    m_Index.erase(it);
    return true;
}

// The flag separates a missing key from a key whose stored value is nullopt.
std::pair<bool, DictIntStr::Value> DictIntStr::TryGetValue(int key) const {
    auto it = m_Index.find(key);
    if (it == m_Index.end()) return {false, std::nullopt};
    return {true, m_Entries[static_cast<std::size_t>(it->second)].value};
}

// Slot order equals insertion order only until a freed slot is reused. Values and Entries walk the
// same way, so their positions match while the dictionary is unchanged.
std::vector<int> DictIntStr::Keys() const {
    std::vector<int> out;
    out.reserve(m_Index.size());
    for (const Entry& e : m_Entries)
        if (e.used) out.push_back(e.key);
    return out;
}

std::vector<DictIntStr::Value> DictIntStr::Values() const {
    std::vector<Value> out;
    out.reserve(m_Index.size());
    for (const Entry& e : m_Entries)
        if (e.used) out.push_back(e.value);
    return out;
}

std::vector<std::pair<int, DictIntStr::Value>> DictIntStr::Entries() const {
    std::vector<std::pair<int, Value>> out;
    out.reserve(m_Index.size());
    for (const Entry& e : m_Entries)
        if (e.used) out.emplace_back(e.key, e.value);
    return out;
}

// Start with pos at 0 and pass it back unchanged. With slots used, free, used, pos goes to 1, then
// 3, then the call returns false and leaves key and value alone. Removing the entry just returned
// does not disturb the walk, as no slot shifts.
bool DictIntStr::NextEntry(std::size_t& pos, int& key, Value& value) const {
    while (pos < m_Entries.size()) {
        const Entry& e = m_Entries[pos++];
        if (e.used) {
            key = e.key;
            value = e.value;
            return true;
        }
    }
    return false;
}

}  // namespace vanta::game
