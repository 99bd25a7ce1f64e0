#include "vanta/sdk/sdk_lua.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "platform/lua/lua_api.h"
#include "platform/lua/lua_ref.h"

namespace vanta::external::detail {

namespace {

// Only API calls that cannot raise are used here (raw traversal, type checks,
// to* conversions on copies), so no Lua error can unwind these frames.
struct StackGuard {
    lua_State* L;
    int top;
    ~StackGuard() { lua_settop(L, top); }
};

// Text of the value at idx as Lua prints it, without running __tostring or
// __name (those could raise).
std::string TextAt(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TSTRING:
        case LUA_TNUMBER: {
            lua_pushvalue(L, idx);  // lua_tolstring converts numbers in place: work on a copy
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            std::string out(s, n);
            lua_pop(L, 1);
            return out;
        }
        case LUA_TBOOLEAN: return lua_toboolean(L, idx) ? "true" : "false";
        case LUA_TNIL: return "nil";
        default: {
            char buf[64];
            std::snprintf(buf, sizeof buf, "%s: %p", lua_typename(L, lua_type(L, idx)), lua_topointer(L, idx));
            return buf;
        }
    }
}

SdkValue ValueAt(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNIL: return {};
        case LUA_TBOOLEAN: return SdkValue(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            if (lua_isinteger(L, idx)) {
                // As native call arguments cross: Integer when it fits, Long beyond.
                const lua_Integer i = lua_tointeger(L, idx);
                if (i >= INT32_MIN && i <= INT32_MAX) return SdkValue(static_cast<std::int32_t>(i));
                return SdkValue(static_cast<std::int64_t>(i));
            }
            return SdkValue(static_cast<double>(lua_tonumber(L, idx)));
        case LUA_TSTRING: return SdkValue(TextAt(L, idx));
        default: return SdkValue::Other(lua_typename(L, lua_type(L, idx)), TextAt(L, idx));
    }
}

template <class F>
void ForEachPair(const lua::LuaTableRef& table, F&& f) {
    lua_State* L = table.state();
    if (!L || table.isNil()) return;
    StackGuard guard{L, lua_gettop(L)};
    lua_checkstack(L, 4);
    table.Push(L);
    if (lua_type(L, -1) != LUA_TTABLE) return;
    const int t = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        f(L, t + 1, t + 2);
        lua_pop(L, 1);
    }
}

}  // namespace

namespace {

// Pairs come out in key order, not traversal order: traversal follows the
// string hash, which Lua seeds per state, so the same table would reach the
// SDK in another order on every run. Number keys sort before string keys with
// the same text (1 before "1").
template <class Entry, class Read>
std::vector<Entry> SortedPairs(const lua::LuaTableRef& table, Read&& read) {
    struct Keyed {
        std::string key;
        bool isString;
        Entry entry;
    };
    std::vector<Keyed> keyed;
    ForEachPair(table, [&](lua_State* L, int k, int v) {
        keyed.push_back({TextAt(L, k), lua_type(L, k) == LUA_TSTRING, read(L, k, v)});
    });
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.key != b.key ? a.key < b.key : a.isString < b.isString;
    });
    std::vector<Entry> out;
    out.reserve(keyed.size());
    for (Keyed& k : keyed) out.push_back(std::move(k.entry));
    return out;
}

}  // namespace

std::vector<TableEntry> ReadTable(const lua::LuaTableRef& table) {
    return SortedPairs<TableEntry>(table, [](lua_State* L, int k, int v) { return TableEntry{TextAt(L, k), ValueAt(L, v)}; });
}

std::vector<std::pair<std::string, std::string>> ReadTableAsText(const lua::LuaTableRef& table) {
    return SortedPairs<std::pair<std::string, std::string>>(
        table, [](lua_State* L, int k, int v) { return std::make_pair(TextAt(L, k), TextAt(L, v)); });
}

}  // namespace vanta::external::detail
