/*
 * Pins Lua values in registry slots and gives the slots back. FromStack takes a slot and Release
 * frees it; a copy takes another slot while a move hands its own over, so liveRefs in the shared
 * StateCore rises and falls with the slots. The handles reach the state through that core, and a
 * null L there makes them read as nil. Methods that inspect a value push it, look and pop it
 * again, leaving the stack level.
 */
#include "platform/lua/lua_ref.h"

#include "platform/lua/lua_binding.h"

namespace vanta::lua {

LuaRef LuaRef::FromStack(lua_State* L, int idx) {
    LuaState* s = LuaState::From(L);
    if (!s) throw InvalidOperationException("this Lua state does not belong to a LuaState");
    LuaRef r;
    r.m_Core = s->core();
    // LUA_REFNIL and LUA_NOREF are both negative, so m_Ref > 0 means a real slot throughout.
    if (lua_isnoneornil(L, idx)) {
        r.m_Ref = LUA_REFNIL;
        return r;
    }
    // luaL_ref pops what it stores, so a copy is pushed to keep the caller's value.
    lua_pushvalue(L, idx);
    r.m_Ref = luaL_ref(L, LUA_REGISTRYINDEX);
    ++r.m_Core->liveRefs;
    return r;
}

LuaRef LuaRef::Pop(lua_State* L) {
    // If this throws, the value is still on the stack.
    LuaRef r = FromStack(L, -1);
    lua_pop(L, 1);
    return r;
}

LuaRef::LuaRef(const LuaRef& o) : m_Core(o.m_Core), m_Ref(o.m_Ref) {
    if (m_Ref > 0) {
        if (m_Core && m_Core->L) {
            lua_rawgeti(m_Core->L, LUA_REGISTRYINDEX, o.m_Ref);
            m_Ref = luaL_ref(m_Core->L, LUA_REGISTRYINDEX);
            ++m_Core->liveRefs;
        } else {
            // No slot was taken, so the copied number must go, or Release would lower liveRefs for
            // it.
            m_Ref = LUA_REFNIL;
        }
    }
}

LuaRef::LuaRef(LuaRef&& o) noexcept : m_Core(std::move(o.m_Core)), m_Ref(o.m_Ref) { o.m_Ref = LUA_NOREF; }

LuaRef& LuaRef::operator=(const LuaRef& o) {
    if (this != &o) {
        LuaRef copy(o);
        *this = std::move(copy);
    }
    return *this;
}

LuaRef& LuaRef::operator=(LuaRef&& o) noexcept {
    if (this != &o) {
        Release();
        m_Core = std::move(o.m_Core);
        m_Ref = o.m_Ref;
        o.m_Ref = LUA_NOREF;
    }
    return *this;
}

void LuaRef::Release() noexcept {
    if (m_Ref > 0 && m_Core) {
        if (m_Core->L) luaL_unref(m_Core->L, LUA_REGISTRYINDEX, m_Ref);
        // Lowered even when the state is gone, to match the increment made when the slot was
        // taken.
        --m_Core->liveRefs;
    }
    m_Ref = LUA_NOREF;
    m_Core.reset();
}

void LuaRef::Push(lua_State* L) const {
    if (m_Ref > 0 && m_Core && m_Core->L)
        lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    else
        lua_pushnil(L);
}

lua_State* LuaRef::state() const noexcept { return m_Core ? m_Core->L : nullptr; }

bool LuaRef::isNil() const noexcept { return !(m_Ref > 0 && m_Core && m_Core->L); }

int LuaRef::type() const {
    lua_State* L = state();
    if (!L || m_Ref <= 0) return LUA_TNIL;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    int t = lua_type(L, -1);
    lua_pop(L, 1);
    return t;
}

std::string LuaRef::typeName() const {
    lua_State* L = state();
    if (!L || m_Ref <= 0) return "nil";
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    std::string n = ValueTypeName(L, -1);
    lua_pop(L, 1);
    return n;
}

const void* LuaRef::pointer() const {
    lua_State* L = state();
    if (!L || m_Ref <= 0) return nullptr;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    const void* p = lua_topointer(L, -1);
    lua_pop(L, 1);
    return p;
}

bool operator==(const LuaRef& a, const LuaRef& b) {
    if (a.isNil() || b.isNil()) return a.isNil() && b.isNil();
    // Values belong to one state, so the number 1 held from two states compares unequal.
    if (a.m_Core != b.m_Core) return false;
    lua_State* L = a.state();
    a.Push(L);
    b.Push(L);
    bool eq = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return eq;
}

LuaTableRef::LuaTableRef(LuaRef r) : LuaRef(std::move(r)) {
    int t = type();
    if (t != LUA_TTABLE && t != LUA_TNIL) {
        // The name is read before Release, after which it would be "nil".
        std::string n = typeName();
        Release();
        throw ScriptError("table expected, got " + n);
    }
}

std::size_t LuaTableRef::RawLength() const {
    lua_State* L = state();
    if (!L || m_Ref <= 0) return 0;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    std::size_t n = lua_rawlen(L, -1);
    lua_pop(L, 1);
    return n;
}

LuaFunctionRef::LuaFunctionRef(LuaRef r) : LuaRef(std::move(r)) {
    lua_State* L = state();
    if (!L || m_Ref <= 0) return;
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_Ref);
    bool ok = detail::IsCallable(L, -1);
    lua_pop(L, 1);
    if (!ok) {
        std::string n = typeName();
        Release();
        throw ScriptError("function expected, got " + n);
    }
}

}  // namespace vanta::lua
