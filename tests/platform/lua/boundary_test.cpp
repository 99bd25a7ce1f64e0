// The C++ exception / Lua error boundary: exceptions from bound functions reach
// scripts as errors, Lua errors reach C++ as ScriptError, and neither skips a
// C++ destructor or leaves the stack unbalanced.
#include <stdexcept>
#include <string>

#include "lua_test_util.h"

namespace vanta::lua::test {
namespace {

// Counts live instances, so a skipped destructor shows.
struct Tracker {
    // The count is shared by the whole test process, so SetUp sets it back to zero before each
    // test.
    static inline int live = 0;
    Tracker() { ++live; }
    // Copies must be counted because their destructors also decrement. Without this, passing a
    // Tracker by value would drive the count below zero. Declaring it also suppresses the implicit
    // move constructor, so moves count as copies.
    Tracker(const Tracker&) { ++live; }
    ~Tracker() { --live; }
};

// Empty tag type: it only gives the static methods a class name in Lua, and no instance is made.
struct Api {};

class Boundary : public ::testing::Test {
protected:
    void SetUp() override {
        Tracker::live = 0;
        Class<Api>(s, "Api")
            .StaticMethod("Throw", [](const std::string& kind) -> int {
                // Built before the first throw, so each exit, whether by exception or by return,
                // has to run its destructor.
                Tracker local;
                std::string owned(1000, 'x');  // heap memory a longjmp would leak
                if (kind == "argument") throw ArgumentException("bad thing", "what");
                if (kind == "runtime") throw std::runtime_error("runtime trouble");
                // The script is expected to see the second argument, the message key, and not the
                // parameter name "buffer".
                if (kind == "null") throw ArgumentNullException("buffer", "ArgumentNull_Buffer");
                // An int has no what() to read, so the boundary has to supply its own text, naming
                // the bound method.
                if (kind == "other") throw 42;
                return static_cast<int>(owned.size());
            })
            .StaticMethod("CallBack", [](const Delegate<std::string(int)>& f, int x) {
                Tracker local;
                std::string prefix = "got ";
                // When f(x) throws, prefix and local are unwound before the exception reaches Lua
                // again as an error.
                return prefix + f(x);
            })
            .StaticMethod("Recurse", [](const Delegate<int(int)>& f, int depth) { return f(depth); })
            .StaticMethod("TakeTracker", [](Tracker) {});
        // Lets scripts build a Tracker with Tracker() and pass it to TakeTracker.
        ValueClass<Tracker>(s, "Tracker").Ctor<>();
    }

    LuaState s;
};

TEST_F(Boundary, ExceptionsFromBoundFunctionsArriveAsLuaErrorsWithTheirMessage) {
    // Errors raised from the chunk carry its position, "case:1:". The pcall row has none, because
    // pcall is itself a C function and calls Api.Throw directly, which leaves no Lua line to name.
    const Case cases[] = {
        {"framework exception", "return Api.Throw('argument')", "error: case:1: bad thing"},
        {"message key", "return Api.Throw('null')", "error: case:1: ArgumentNull_Buffer"},
        {"standard exception", "return Api.Throw('runtime')", "error: case:1: runtime trouble"},
        {"anything else", "return Api.Throw('other')", "error: case:1: Api.Throw: unknown C++ exception"},
        {"no exception", "return Api.Throw('none')", "1000"},
        {"caught by pcall", "local ok, e = pcall(Api.Throw, 'argument') return tostring(ok) .. ' ' .. e", "false bad thing"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
    EXPECT_EQ(Tracker::live, 0) << "locals of the throwing functions were destroyed";
}

TEST_F(Boundary, LuaErrorsInCallbacksArriveInCppAsScriptError) {
    // A loaded chunk is a vararg function, so x receives the argument given to Call. The leading
    // '=' makes Lua use "cb" unchanged as the chunk name in messages.
    LuaFunctionRef f = s.Load("local x = ... if x < 0 then error('negative ' .. x) end return x * 2", "=cb");
    EXPECT_EQ(f.Call<int>(4), 8);
    try {
        f.Call<int>(-1);
        FAIL() << "no error";
    } catch (const ScriptError& e) {
        std::string m = e.what();
        // A substring search is used because what() also holds the traceback that the next check
        // looks for.
        EXPECT_NE(m.find("cb:1: negative -1"), std::string::npos) << m;
        EXPECT_NE(m.find("stack traceback:"), std::string::npos) << m;
    }
    // Covers both the successful call and the failed one: neither may leave a value behind.
    EXPECT_EQ(lua_gettop(s.L()), 0) << "the stack is left as it was";
}

TEST_F(Boundary, ErrorsCrossBothWaysThroughNestedCalls) {
    // Lua -> C++ (CallBack) -> Lua (the callback errors) -> C++ -> back to Lua.
    std::string r = Eval(s, R"(
        local ok, e = pcall(Api.CallBack, function(x) error('inner boom ' .. x) end, 3)
        return e)");
    EXPECT_NE(r.find("inner boom 3"), std::string::npos) << r;
    EXPECT_EQ(Tracker::live, 0);
    // The callback gets 1 and returns "2", to which CallBack adds its prefix, giving "got 2".
    EXPECT_EQ(Eval(s, "return Api.CallBack(function(x) return tostring(x + 1) end, 1)"), "got 2");
    // And the error keeps going up when nobody catches it.
    EXPECT_THROW(s.DoString("Api.CallBack(function() error('up') end, 0)", "chunk"), ScriptError);
    EXPECT_EQ(Tracker::live, 0);
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

TEST_F(Boundary, DeepRecursionThroughTheBoundaryFailsCleanly) {
    // There is no base case. Each level adds a Lua call and a C++ call, n only grows, and the
    // recursion ends when a limit is hit.
    s.DoString("function deep(n) return Api.Recurse(deep, n + 1) end", "setup");
    std::string r = Eval(s, "return deep(0)");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(r.rfind("error: ", 0), 0u) << r;
    EXPECT_NE(r.find("overflow"), std::string::npos) << r;
    EXPECT_EQ(Eval(s, "return 1 + 1"), "2") << "the state is still usable";
}

TEST_F(Boundary, ErrorObjectsThatAreNotStrings) {
    // Lua's error() adds a position to string messages only, so no row expects "case:1:". A table
    // without __tostring and nil are described by type, while the number is converted to text.
    const Case cases[] = {
        {"table", "error({})", "error: (error object is a table value)"},
        {"with __tostring", "error(setmetatable({}, {__tostring = function() return 'custom' end}))", "error: custom"},
        {"nil", "error(nil)", "error: (error object is a nil value)"},
        {"number", "error(12, 0)", "error: 12"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
}

TEST_F(Boundary, ArgumentsAreReleasedWhenTheCallFails) {
    EXPECT_EQ(Eval(s, "return Api.TakeTracker(Tracker())"), "nil");
    // The number 5 can't be converted to a Tracker, so the call fails before the bound lambda
    // runs.
    EXPECT_EQ(Eval(s, "return Api.TakeTracker(5)").rfind("error: ", 0), 0u);
    // The Tracker created by the script belongs to Lua and lives until it is collected, so the
    // count can be checked only after this.
    s.CollectGarbage();
    EXPECT_EQ(Tracker::live, 0);
}

TEST_F(Boundary, SyntaxAndRuntimeErrorsOfChunks) {
    EXPECT_THROW(s.DoString("this is not lua", "bad"), ScriptError);
    // Load compiles without running, so this error comes from the parser alone. The next chunk
    // compiles and fails only when it indexes nil.
    EXPECT_THROW(s.Load("return (", "bad"), ScriptError);
    EXPECT_THROW(s.DoString("local t = nil; t.x = 1", "bad"), ScriptError);
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

}  // namespace
}  // namespace vanta::lua::test
