// Helpers for the binding layer tests: run a chunk and see its result or error
// as text, and compare against a table of expectations.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/lua/lua_binding.h"

namespace vanta::lua::test {

// The chunk's first result through tostring, or "error: <first line>".
inline std::string Eval(LuaState& s, const std::string& code) {
    try {
        LuaFunctionRef fn = s.Load(code, "=case");
        LuaRef r = fn.Call<LuaRef>();
        LuaFunctionRef tostr(s.GetGlobal("tostring"));
        return tostr.Call<std::string>(r);
    } catch (const ScriptError& e) {
        std::string m = e.what();
        return "error: " + m.substr(0, m.find('\n'));
    }
}

// `expect` is the exact result, or "error: <text the message contains>".
inline void ExpectResult(const std::string& got, const std::string& expect, const std::string& name) {
    if (expect.rfind("error: ", 0) == 0) {
        EXPECT_EQ(got.rfind("error: ", 0), 0u) << name << ": expected an error, got " << got;
        EXPECT_NE(got.find(expect.substr(7)), std::string::npos) << name << ": " << got;
    } else {
        EXPECT_EQ(got, expect) << name;
    }
}

struct Case {
    const char* name;
    const char* code;
    const char* expect;
};

}  // namespace vanta::lua::test
