// Lua coroutines as engine routines (frame-stepped, hosted by a Behaviour).
//
// A Lua function, or a coroutine made with coroutine.create, passed where an
// engine::Routine is expected becomes a routine that the frame loop resumes.
// What the script yields says when it goes on:
//   coroutine.yield()          the next frame
//   coroutine.yield(seconds)   after that many seconds of game time (time scale applies)
//   coroutine.yield(fn)        in the first frame where fn() returns true (called once per frame)
//   coroutine.yield(handle)    once handle.isDone is true: routine handles, async
//                              operations, any table or object with an isDone field
//                              (a method named isDone is called)
// The routine ends when the function returns or its host stops it. A Lua error
// ends it like any routine failure: the engine logs it, here with the Lua traceback.
#pragma once

#include <functional>
#include <memory>

#include "platform/engine/objects/routine.h"
#include "platform/lua/lua_delegate.h"
#include "platform/lua/lua_stack.h"

namespace vanta::lua {

class ScriptCoroutine {
public:
    struct Yield {
        enum class Kind { Done, NextFrame, Seconds, Until };
        Kind kind = Kind::Done;
        double seconds = 0;
        std::function<bool()> until;
    };

    // From the function or coroutine at idx; ArgumentException for anything else.
    static std::shared_ptr<ScriptCoroutine> FromStack(lua_State* L, int idx);

    // Runs the script to its next yield (or end). A Lua error, or a yield of a
    // value that is not a wait, throws ScriptError.
    Yield Resume();
    bool done() const noexcept { return m_Done; }

private:
    LuaRef m_Thread;
    bool m_Done = false;
};

// The engine routine driving a script coroutine.
engine::Routine MakeScriptRoutine(std::shared_ptr<ScriptCoroutine> co);

template <>
struct Stack<engine::Routine> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        return t == LUA_TFUNCTION || t == LUA_TTHREAD ? kExact : t <= LUA_TNIL ? kConvert : kNoMatch;
    }
    // nil gives an empty routine (the host then starts nothing).
    static engine::Routine Get(lua_State* L, int idx) {
        if (detail::IsNone(L, idx)) return {};
        return MakeScriptRoutine(ScriptCoroutine::FromStack(L, idx));
    }
    static std::string Name(lua_State*) { return "function or coroutine"; }
    static constexpr const char* kScriptType = "function|thread";
};

// A routine parameter is a callback parameter: nil is a bad argument.
template <>
struct detail::ArgT<engine::Routine> : detail::CallbackArgT<engine::Routine> {};
template <>
struct detail::ArgT<const engine::Routine&> : detail::CallbackArgT<const engine::Routine&> {};

}  // namespace vanta::lua
