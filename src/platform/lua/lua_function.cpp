/*
 * Carries a Lua call into bound C++ code and words the error when the call fails. A trampoline
 * takes the Method or FunctionBox from its closure's first upvalue and hands the stack to
 * Method::Call, which scores the overloads and invokes the best fit, or lets ReportMismatch
 * explain why there is none. Failures come back as kRaise with the message on top of the stack,
 * and the trampolines turn that into lua_error.
 */
#include "platform/lua/lua_function.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <new>
#include <string>

namespace vanta::lua {

std::string DemangledName(const std::type_info& t) {
    int status = 0;
    char* s = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && s ? s : t.name();
    std::free(s);
    return out;
}

namespace detail {

int RaiseWithWhere(lua_State* L, const std::string& message) noexcept {
    // Level 1 is the function that called the running C function, so the position is the script's;
    // the concat leaves one string.
    luaL_where(L, 1);
    lua_pushlstring(L, message.data(), message.size());
    lua_concat(L, 2);
    return kRaise;
}

int RaiseMessage(lua_State* L, const char* message) noexcept {
    lua_pushstring(L, message);
    return kRaise;
}

int RaiseCurrentException(lua_State* L, const Method& m) noexcept {
    try {
        // Rethrows to sort the exception by type, so this must run inside a catch block: with no
        // active exception, throw ends the program.
        throw;
    } catch (const DestroyedObjectError& e) {
        return RaiseWithWhere(L, m.name + ": " + e.what());
    } catch (const ScriptError& e) {
        // Already a Lua error with its traceback (a callback failed inside the call).
        return RaiseMessage(L, e.what());
    } catch (const std::exception& e) {
        return RaiseWithWhere(L, e.what());
    } catch (...) {
        return RaiseWithWhere(L, m.name + ": unknown C++ exception");
    }
}

namespace {

const char* ArgTypeName(lua_State* L, int idx) noexcept {
    if (lua_type(L, idx) == LUA_TNONE) return "no value";
    return ValueTypeName(L, idx);
}

// Which overload a bad call probably meant, and why it does not fit.
int ReportMismatch(lua_State* L, const Method& m, int first, int nargs) noexcept {
    try {
        const int selfShift = m.instance ? 1 : 0;
        if (m.instance && !m.overloads.empty()) {
            // A method called with '.' instead of ':' usually shows up as a bad self.
            std::string expected;
            const Overload& o = *m.overloads.front();
            // Tests the first slot alone, so obj.f(5) is reported as a bad self and not as a wrong
            // argument count. With no arguments the test is skipped, and expected is still empty
            // and filled below.
            if (nargs == 0 || o.FirstMismatch(L, first, 1, expected) == 0) {
                if (expected.empty()) o.FirstMismatch(L, first, 0, expected);
                return RaiseWithWhere(L, "'" + m.name + "' needs a " + expected + " as self, got " +
                                             ArgTypeName(L, first) + " (call it with ':')");
            }
        }
        if (m.overloads.size() == 1) {
            const Overload& o = *m.overloads.front();
            // The limits and nargs count self, the message does not: with both limits 2, obj:f()
            // arrives with nargs 1 and reads "takes 1 argument(s)", got 0.
            if (nargs < o.minArgs || (o.maxArgs >= 0 && nargs > o.maxArgs)) {
                std::string want = o.maxArgs < 0          ? "at least " + std::to_string(o.minArgs - selfShift)
                                   : o.minArgs == o.maxArgs ? std::to_string(o.minArgs - selfShift)
                                                            : std::to_string(o.minArgs - selfShift) + " to " +
                                                                  std::to_string(o.maxArgs - selfShift);
                return RaiseWithWhere(L, "'" + m.name + "' takes " + want + " argument(s) " + o.Signature(L, m.instance) +
                                             ", got " + std::to_string(nargs - selfShift));
            }
            std::string expected;
            int at = o.FirstMismatch(L, first, nargs, expected);
            if (at < 0) return RaiseWithWhere(L, "'" + m.name + "': bad arguments");
            if (m.instance && at == 0)
                return RaiseWithWhere(L, "'" + m.name + "' needs a " + expected + " as self, got " +
                                             ArgTypeName(L, first) + " (call it with ':')");
            // The offset counts from zero and includes self: at = 1 is argument #1 of a method but
            // #2 of a plain function.
            return RaiseWithWhere(L, "bad argument #" + std::to_string(at + 1 - selfShift) + " to '" + m.name + "' (" +
                                         expected + " expected, got " + ArgTypeName(L, first + at) + ")");
        }
        std::string got;
        for (int i = m.instance ? 1 : 0; i < nargs; ++i) {
            if (!got.empty()) got += ", ";
            got += ArgTypeName(L, first + i);
        }
        std::string want;
        for (const auto& o : m.overloads) {
            if (!want.empty()) want += " | ";
            want += o->Signature(L, m.instance);
        }
        return RaiseWithWhere(L, "no overload of '" + m.name + "' takes (" + got + "); expected " + want);
    } catch (...) {
        // Building the text can itself throw, and this function is noexcept, so a fixed message is
        // the fallback.
        return RaiseMessage(L, "bad arguments");
    }
}

}  // namespace

int MethodTrampoline(lua_State* L) {
    const Method* m = static_cast<const Method*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = m->Call(L, 1, lua_gettop(L), true);
    if (n < 0) return lua_error(L);
    return n;
}

namespace {

// Only the address matters: it is the registry key of the shared metatable.
const char kFunctionBoxMeta = 0;

int FunctionBoxGc(lua_State* L) {
    auto* box = static_cast<FunctionBox*>(lua_touserdata(L, 1));
    if (box) box->~FunctionBox();
    return 0;
}

int FunctionBoxTrampoline(lua_State* L) {
    auto* box = static_cast<const FunctionBox*>(lua_touserdata(L, lua_upvalueindex(1)));
    int n = box->method.Call(L, 1, lua_gettop(L));
    if (n < 0) return lua_error(L);
    return n;
}

}  // namespace

FunctionBox* NewFunctionBox(lua_State* L) {
    void* mem = lua_newuserdata(L, sizeof(FunctionBox));
    // The box is constructed before it gets its metatable, so __gc cannot meet raw memory.
    auto* box = new (mem) FunctionBox();
    if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kFunctionBoxMeta) != LUA_TTABLE) {
        lua_pop(L, 1);
        lua_createtable(L, 0, 2);
        lua_pushcfunction(L, FunctionBoxGc);
        lua_setfield(L, -2, "__gc");
        // A false __metatable hides the table from getmetatable and makes setmetatable fail, so
        // scripts cannot reach __gc that way.
        lua_pushboolean(L, 0);
        lua_setfield(L, -2, "__metatable");
        lua_pushvalue(L, -1);
        lua_rawsetp(L, LUA_REGISTRYINDEX, &kFunctionBoxMeta);
    }
    lua_setmetatable(L, -2);
    return box;
}

void PushBoxClosure(lua_State* L) { lua_pushcclosure(L, FunctionBoxTrampoline, 1); }

FunctionBox* ToFunctionBox(lua_State* L, int idx) noexcept {
    if (lua_tocfunction(L, idx) != FunctionBoxTrampoline) return nullptr;
    if (!lua_getupvalue(L, idx, 1)) return nullptr;
    auto* box = static_cast<FunctionBox*>(lua_touserdata(L, -1));
    // The closure's upvalue keeps the box alive, so the pointer holds for as long as the closure
    // does.
    lua_pop(L, 1);
    return box;
}

}  // namespace detail

namespace {

int CallOverloads(const Method& m, lua_State* L, int first, int nargs, bool atTop) noexcept {
    if (nargs < 0) nargs = 0;
    // Invoke is not told nargs, so values left above the arguments could be read as optional ones.
    // With first 3 and nargs 2 the top becomes 4.
    if (!atTop) lua_settop(L, first + nargs - 1);
    if (m.overloads.size() == 1) {
        Overload& o = *m.overloads.front();
        if (o.Score(L, first, nargs) > kNoMatch) return o.Invoke(L, first, m);
        return detail::ReportMismatch(L, m, first, nargs);
    }
    Overload* best = nullptr;
    int bestScore = kNoMatch;
    for (const auto& o : m.overloads) {
        int s = o->Score(L, first, nargs);
        // Strictly greater keeps the earlier overload on a tie: scores 3, 5, 5 pick the second.
        if (s > bestScore) {
            bestScore = s;
            best = o.get();
        }
    }
    if (!best) return detail::ReportMismatch(L, m, first, nargs);
    return best->Invoke(L, first, m);
}

}  // namespace

int Method::Call(lua_State* L, int first, int nargs, bool atTop) const noexcept {
    // Every bound C++ function runs as native work: past the memory limit its
    // allocations go ahead and the script gets the error once it returns.
    detail::NativeWork work(L);
    int n = CallOverloads(*this, L, first, nargs, atTop);
    // Checked after the call, so its C++ effects stand even when the script gets this error.
    // Results or an earlier message stay unused below it.
    if (work.Overdrawn()) {
        lua_pushliteral(L, "not enough memory");
        return kRaise;
    }
    return n;
}

}  // namespace vanta::lua
