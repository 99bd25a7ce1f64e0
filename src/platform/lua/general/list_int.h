// ListInt: the growable list of 32-bit integers scripts use ("ListInt").
// Indices count from 0, capacity grows as the platform's generic list does
// (4, then doubling), and errors carry the platform's messages.
//
// Callbacks (predicates, comparisons, actions) may be Lua functions; one that
// changes the list while it runs makes the operation fail with
// InvalidOperationException instead of working on a list that moved under it.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/lua/lua_stack.h"

namespace vanta::game {

// What a comparison answers: an integer (negative: a before b, zero: equal,
// positive: a after b) or, the usual Lua form, a boolean (true: a before b).
struct CompareResult {
    CompareResult(int order) noexcept : order(order) {}  // NOLINT: comparisons return int
    template <std::same_as<bool> B>
    CompareResult(B before) noexcept : isBoolean(true), before(before) {}  // NOLINT

    bool isBoolean = false;
    bool before = false;  // the boolean answer
    int order = 0;        // the integer answer
    bool Before() const noexcept { return isBoolean ? before : order < 0; }
};

class ListInt {
public:
    using Predicate = Delegate<bool(int)>;
    using Comparison = Delegate<CompareResult(int, int)>;
    using Action = Delegate<void(int)>;

    ListInt();
    explicit ListInt(int capacity);
    explicit ListInt(const std::vector<int>& items);

    int Count() const noexcept { return static_cast<int>(m_Store->items.size()); }
    int Capacity() const noexcept { return m_Store->capacity; }
    void set_Capacity(int value);
    bool IsReadOnly() const noexcept { return m_ReadOnly; }

    int Get(int index) const;
    void Set(int index, int value);

    void Add(int item);
    void AddRange(const std::vector<int>& items);
    void AddRange(const ListInt& items);
    // A read-only view sharing this list's items.
    std::shared_ptr<ListInt> AsReadOnly();
    int BinarySearch(int item) const;
    int BinarySearch(int item, const Comparison& comparer) const;
    int BinarySearch(int index, int count, int item, const Comparison& comparer) const;
    void Clear();
    bool Contains(int item) const;
    bool Exists(const Predicate& match) const;
    int Find(const Predicate& match) const;
    std::shared_ptr<ListInt> FindAll(const Predicate& match) const;
    int FindIndex(const Predicate& match) const;
    int FindIndex(int startIndex, const Predicate& match) const;
    int FindIndex(int startIndex, int count, const Predicate& match) const;
    int FindLast(const Predicate& match) const;
    int FindLastIndex(const Predicate& match) const;
    int FindLastIndex(int startIndex, const Predicate& match) const;
    int FindLastIndex(int startIndex, int count, const Predicate& match) const;
    void ForEach(const Action& action) const;
    std::shared_ptr<ListInt> GetRange(int index, int count) const;
    int IndexOf(int item) const;
    int IndexOf(int item, int index) const;
    int IndexOf(int item, int index, int count) const;
    void Insert(int index, int item);
    void InsertRange(int index, const std::vector<int>& items);
    void InsertRange(int index, const ListInt& items);
    int LastIndexOf(int item) const;
    int LastIndexOf(int item, int index) const;
    int LastIndexOf(int item, int index, int count) const;
    bool Remove(int item);
    int RemoveAll(const Predicate& match);
    void RemoveAt(int index);
    void RemoveRange(int index, int count);
    void Reverse();
    void Reverse(int index, int count);
    void Sort();
    void Sort(const Comparison& comparison);
    void Sort(int index, int count, const Comparison& comparer);
    std::vector<int> ToArray() const { return m_Store->items; }
    void TrimExcess();
    bool TrueForAll(const Predicate& match) const;

    // pairs and ipairs: (index from 0, value) for every item, ending after the
    // last one; a change to the list during the loop is an error.
    using Iterator = std::function<std::tuple<std::optional<int>, int>(const lua::LuaVarArgs&)>;
    static Iterator Iterate(std::shared_ptr<ListInt> list);

    const std::vector<int>& items() const noexcept { return m_Store->items; }
    // Bumped by every change; enumerations compare it.
    std::uint64_t version() const noexcept { return m_Store->version; }

private:
    void CheckWritable() const;
    void EnsureCapacity(std::size_t min);
    void Touch() noexcept { ++m_Store->version; }
    void CheckUnchanged(std::uint64_t version) const;
    void SortRange(int index, int count, const Comparison* comparison);
    // comparer(a, b) as -1 / 0 / 1; a boolean comparer is asked both ways.
    int Order(const Comparison& comparer, int a, int b, std::uint64_t version) const;

    // Shared with read-only views.
    struct Store {
        std::vector<int> items;
        int capacity = 0;
        std::uint64_t version = 0;
    };
    std::shared_ptr<Store> m_Store;
    bool m_ReadOnly = false;
};

}  // namespace vanta::game

namespace vanta::lua {

// A comparison's result from Lua: a boolean, or an integer that fits 32 bits.
template <>
struct Stack<game::CompareResult> {
    static int Score(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) == LUA_TBOOLEAN) return kExact;
        return Stack<int>::Score(L, idx);
    }
    static game::CompareResult Get(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) == LUA_TBOOLEAN) return game::CompareResult(lua_toboolean(L, idx) != 0);
        return game::CompareResult(Stack<int>::Get(L, idx));
    }
    static void Push(lua_State* L, const game::CompareResult& r) noexcept {
        if (r.isBoolean)
            lua_pushboolean(L, r.before ? 1 : 0);
        else
            lua_pushinteger(L, r.order);
    }
    static std::string Name(lua_State*) { return "integer"; }
};

}  // namespace vanta::lua
