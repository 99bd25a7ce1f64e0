// Registry references held from C++, released on destruction.
//
// A LuaRef keeps one Lua value alive (any type; nil needs no registry slot). Copies
// take their own slot. Each live slot is counted on the state (LuaState::
// LiveRefCount), so a test can see references leak. A reference that outlives its
// state reads as nil and releases nothing.
//
// LuaTableRef and LuaFunctionRef are the same handle restricted to tables and
// functions (callable tables count as functions).
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/lua/lua_state.h"

namespace vanta::lua {

class LuaRef {
public:
    LuaRef() noexcept = default;
    LuaRef(std::nullptr_t) noexcept {}
    LuaRef(const LuaRef& o);
    LuaRef(LuaRef&& o) noexcept;
    LuaRef& operator=(const LuaRef& o);
    LuaRef& operator=(LuaRef&& o) noexcept;
    ~LuaRef() { Release(); }

    // References the value at idx of L's stack (the stack is left as it was).
    static LuaRef FromStack(lua_State* L, int idx);
    // Takes the value on top of L's stack, popping it.
    static LuaRef Pop(lua_State* L);

    // Pushes the value onto L (any thread of the same state); nil when empty.
    void Push(lua_State* L) const;
    // The state's main thread, or null when empty or the state is gone.
    lua_State* state() const noexcept;
    const std::shared_ptr<StateCore>& core() const noexcept { return m_Core; }

    bool isNil() const noexcept;
    int type() const;          // LUA_T* (LUA_TNIL when empty)
    std::string typeName() const;
    const void* pointer() const;  // lua_topointer: identity of tables, functions, userdata
    void Reset() noexcept { Release(); }

    // Conversions and calls (lua_stack.h): As<T>() converts or throws
    // ScriptError; Call<R>(args...) is a protected call.
    template <class T>
    T As() const;
    template <class R = void, class... A>
    R Call(A&&... args) const;

    // Raw equality of the referenced values (same table, same number, ...).
    friend bool operator==(const LuaRef& a, const LuaRef& b);

protected:
    void Release() noexcept;

    std::shared_ptr<StateCore> m_Core;
    int m_Ref = -1;  // LUA_REFNIL when empty
};

class LuaTableRef : public LuaRef {
public:
    LuaTableRef() noexcept = default;
    LuaTableRef(std::nullptr_t) noexcept {}
    // Throws ScriptError when the value is neither a table nor nil.
    explicit LuaTableRef(LuaRef r);
    static LuaTableRef FromStack(lua_State* L, int idx) { return LuaTableRef(LuaRef::FromStack(L, idx)); }

    // t[key] with normal indexing (metatables apply: inherited fields are found).
    template <class T = LuaRef, class K>
    T Get(const K& key) const;
    template <class K, class V>
    void Set(const K& key, V&& value) const;
    // Raw access, bypassing metatables.
    template <class T = LuaRef, class K>
    T RawGet(const K& key) const;
    template <class K, class V>
    void RawSet(const K& key, V&& value) const;
    // Calls t[name](args...) as a plain function call (no implicit self). A
    // missing function is a ScriptError naming it.
    template <class R = void, class... A>
    R CallField(std::string_view name, A&&... args) const;
    // #t without metamethods.
    std::size_t RawLength() const;
};

class LuaFunctionRef : public LuaRef {
public:
    LuaFunctionRef() noexcept = default;
    LuaFunctionRef(std::nullptr_t) noexcept {}
    // Throws ScriptError when the value is not callable (nil is allowed).
    explicit LuaFunctionRef(LuaRef r);
    static LuaFunctionRef FromStack(lua_State* L, int idx) { return LuaFunctionRef(LuaRef::FromStack(L, idx)); }
};

}  // namespace vanta::lua
