/*
 * Drives a Lua function or coroutine as an engine routine. FromStack holds the Lua thread through
 * a reference, and MakeScriptRoutine calls Resume in a loop, turning what each yield asked for
 * into an engine awaiter. HasIsDone decides at the yield whether a value can be waited on;
 * ReadIsDone then polls it. Script errors and unsupported yields leave Resume as ScriptError.
 */
#include "platform/lua/lua_routine.h"

#include <cmath>
#include <string>

#include "platform/lua/lua_binding.h"

namespace vanta::lua {

namespace {

// (value) -> value.isDone, calling it with self when it is a method.
int ReadIsDone(lua_State* L) {
    lua_getfield(L, 1, "isDone");
    // Only a real function is called; a table with __call counts as a plain value. Lua truth
    // applies, so isDone = 0 means done.
    if (lua_isfunction(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
    }
    lua_pushboolean(L, lua_toboolean(L, -1));
    return 1;
}

// Tests presence, not truth: isDone = false still qualifies. The lookup can run an __index
// metamethod, so it is a protected call, and an error there counts as no isDone.
bool HasIsDone(lua_State* L, int idx) {
    // Tables answer raw or through their metatable; bound objects through __index.
    idx = lua_absindex(L, idx);
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        lua_getfield(L, 1, "isDone");
        lua_pushboolean(L, !lua_isnil(L, -1));
        return 1;
    });
    lua_pushvalue(L, idx);
    if (detail::ScriptCall(L, 1, 1, h) != LUA_OK) return false;
    return lua_toboolean(L, -1) != 0;
}

}  // namespace

std::shared_ptr<ScriptCoroutine> ScriptCoroutine::FromStack(lua_State* L, int idx) {
    idx = lua_absindex(L, idx);
    int t = lua_type(L, idx);
    if (t != LUA_TFUNCTION && t != LUA_TTHREAD)
        throw ArgumentException(std::string("a routine is a function or a coroutine, not a ") + luaL_typename(L, idx),
                                "routine");
    auto co = std::make_shared<ScriptCoroutine>();
    LuaState* owner = LuaState::From(L);
    lua_State* main = owner->L();
    detail::TopGuard g{L, lua_gettop(L)};
    if (t == LUA_TTHREAD) {
        co->m_Thread = LuaRef::FromStack(L, idx);
    } else {
        // L may itself be a coroutine, so the thread is made on the main state. If L is the main
        // state, this push shifts relative indices, hence the absolute idx.
        lua_State* thread = lua_newthread(main);
        lua_pushvalue(L, idx);
        lua_xmove(L, thread, 1);
        co->m_Thread = LuaRef::Pop(main);
    }
    return co;
}

ScriptCoroutine::Yield ScriptCoroutine::Resume() {
    if (m_Done) return {};
    lua_State* L = detail::RequireState(m_Thread);
    detail::TopGuard g{L, lua_gettop(L)};
    m_Thread.Push(L);
    lua_State* co = lua_tothread(L, -1);
    if (!co) throw ScriptError("routine has no coroutine");
    // A fresh thread still holds its function and a suspended one reports LUA_YIELD, so this
    // combination is a coroutine that has already finished.
    if (lua_status(co) == LUA_OK && lua_gettop(co) == 0) {
        m_Done = true;
        throw ScriptError("cannot resume dead coroutine");
    }
    int status = detail::ScriptCall(co, 0, 0, 0, L);
    if (status == LUA_OK) {
        lua_settop(co, 0);
        m_Done = true;
        m_Thread.Reset();
        return {};
    }
    if (status != LUA_YIELD) {
        const char* msg = lua_tostring(co, -1);
        // The traceback needs the thread, so it is built before Reset and copied out before the
        // guard pops it.
        luaL_traceback(L, co, msg ? msg : "(error object is not a string)", 0);
        std::string full = lua_tostring(L, -1);
        m_Done = true;
        m_Thread.Reset();
        throw ScriptError(full);
    }
    // What did the script yield?
    Yield y;
    // Clears the yielded values on every exit, including the throw below.
    detail::TopGuard cg{co, 0};
    const int n = lua_gettop(co);
    const int vt = n == 0 ? LUA_TNIL : lua_type(co, 1);
    if (vt == LUA_TNIL) {
        y.kind = Yield::Kind::NextFrame;
    } else if (vt == LUA_TNUMBER) {
        double s = lua_tonumber(co, 1);
        y.kind = Yield::Kind::Seconds;
        // yield(-2), NaN and infinity all become a wait of 0 seconds.
        y.seconds = std::isfinite(s) && s > 0 ? s : 0;
    } else if (vt == LUA_TFUNCTION) {
        lua_pushvalue(co, 1);
        lua_xmove(co, L, 1);
        LuaFunctionRef fn(LuaRef::Pop(L));
        y.kind = Yield::Kind::Until;
        // The comma expression leaves a copy of the value on top of L, which the Pop below takes.
        y.until = [fn] { return fn.Call<bool>(); };
    } else if ((vt == LUA_TTABLE || vt == LUA_TUSERDATA) && (lua_pushvalue(co, 1), lua_xmove(co, L, 1), HasIsDone(L, -1))) {
        LuaRef target = LuaRef::Pop(L);
        y.kind = Yield::Kind::Until;
        y.until = [target] {
            // Looked up at each poll, since the L of Resume is not captured.
            lua_State* L = detail::RequireState(target);
            detail::TopGuard g{L, lua_gettop(L)};
            int h = detail::PushTraceback(L);
            lua_pushcfunction(L, ReadIsDone);
            target.Push(L);
            detail::PCall(L, 1, 1, h);
            return lua_toboolean(L, -1) != 0;
        };
    } else {
        throw ScriptError(std::string("a routine yielded a ") + luaL_typename(co, 1) +
                          ": yield nothing, seconds, a function or something with isDone");
    }
    return y;
}

// Taken by value so that the coroutine frame shares ownership across suspensions.
engine::Routine MakeScriptRoutine(std::shared_ptr<ScriptCoroutine> co) {
    // Named awaiters, no switch: temporaries with destructors inside co_await
    // expressions are where compilers' coroutine support has been fragile.
    for (;;) {
        ScriptCoroutine::Yield y = co->Resume();
        if (y.kind == ScriptCoroutine::Yield::Kind::Done) break;
        if (y.kind == ScriptCoroutine::Yield::Kind::NextFrame) {
            engine::NextFrame next;
            co_await next;
        } else if (y.kind == ScriptCoroutine::Yield::Kind::Seconds) {
            engine::WaitForSeconds wait{static_cast<float>(y.seconds)};
            co_await wait;
        } else {
            engine::WaitUntil until{std::move(y.until)};
            co_await until;
        }
    }
}

}  // namespace vanta::lua
