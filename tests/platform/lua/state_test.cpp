// The state's host hooks: the file loader behind require / dofile / loadfile /
// DoFile, import, dotted globals, print, and what is not loaded.
#include <map>
#include <string>
#include <vector>

#include "lua_test_util.h"

namespace vanta::lua::test {
namespace {

// Runs short scripts in a LuaState and compares their results or error text with expected strings;
// other checks use the C++ interface on the same state. File requests reach a loader that looks
// names up in an in-memory map, so no file on disk is needed. That loader is static but captures
// the fixture, so SetUp installs it and TearDown clears it before the fixture dies. The second
// fixture gives its state a small memory budget and registers native functions that overrun it, to
// show when the failure reaches the script.
class State : public ::testing::Test {
protected:
    void SetUp() override {
        LuaState::SetFileLoader([this](const std::string& name) -> std::optional<std::string> {
            asked.push_back(name);
            // A loader that fails by itself: its message must reach the script instead of the
            // "cannot find" text that std::nullopt leads to.
            if (name == "throws") throw IOException("Can't find throws.lua");
            auto it = files.find(name);
            if (it == files.end()) return std::nullopt;
            return it->second;
        });
    }
    void TearDown() override { LuaState::SetFileLoader(nullptr); }

    std::map<std::string, std::string> files{
        {"mod.a", "return {value = 'A', args = select('#', ...)}"},
        {"runme", "ran = (ran or 0) + 1 return 'result'"},
        {"bom", "\xEF\xBB\xBFreturn 'with mark'"},
        {"broken", "return ("},
        {"fails", "error('module failed')"},
    };
    std::vector<std::string> asked;
    LuaState s;
};

// The cases share one state, so their order matters: dofile leaves ran at 1 and loadfile at 2. The
// chunk loaded with env {} counts in that table, so the global still reads 2, and s.DoFile then
// brings it to 3. A new case that runs runme shifts the later numbers.
TEST_F(State, TheFileLoaderServesEveryFileRequest) {
    const Case cases[] = {
        {"require", "return require('mod.a').value", "A"},
        {"require caches", "return require('mod.a') == require('mod.a')", "true"},
        {"dofile", "return dofile('runme')", "result"},
        {"loadfile", "return loadfile('runme')()", "result"},
        {"loadfile with env", "local f = loadfile('runme', 't', {}) f() return ran", "2"},
        {"loadfile failure", "local f, e = loadfile('nope') return tostring(f) .. ' ' .. e", "nil cannot find 'nope'"},
        {"loader error is the require error", "return require('throws')", "error: Can't find throws.lua"},
        {"missing file", "return require('nope')", "error: cannot find 'nope'"},
        {"syntax error", "return require('broken')", "error: broken:1:"},
        {"runtime error", "return require('fails')", "error: module failed"},
        {"byte order mark skipped", "return dofile('bom')", "with mark"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
    s.DoFile("runme");
    EXPECT_EQ(Eval(s, "return ran"), "3");
    EXPECT_THROW(s.DoFile("nope"), ScriptError);
    EXPECT_EQ(s.Require("mod.a").As<LuaTableRef>().Get<std::string>("value"), "A");
}

TEST_F(State, NativeCodeAndBytecodeAreNotLoaded) {
    const Case cases[] = {
        {"no loadlib", "return package.loadlib", "nil"},
        {"no C path", "return package.cpath", ""},
        {"no C searchers", "return #package.searchers", "3"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
    files["binary"] = "\x1bLua\x53";
    ExpectResult(Eval(s, "return require('binary')"), "error: attempt to load a binary chunk", "binary file");
    lua_State* L = s.L();
    luaL_loadstring(L, "return 1");
    std::string dumped;
    // Dumps a function Lua has just compiled, so the refusals below cannot come from malformed
    // bytes. lua_dump leaves the function on the stack, hence the lua_pop after it; the writer
    // returns 0 to keep the dump going.
    lua_dump(
        L, [](lua_State*, const void* p, size_t n, void* ud) {
            static_cast<std::string*>(ud)->append(static_cast<const char*>(p), n);
            return 0;
        },
        &dumped, 0);
    lua_pop(L, 1);
    EXPECT_THROW(s.Load(dumped, "dumped"), ScriptError);
    EXPECT_THROW(s.DoString(dumped, "dumped"), ScriptError);
}

TEST_F(State, ImportMakesTheFieldsOfANamespaceGlobal) {
    s.DoString("Vanta = {UIViewRoot = 'root', Scheduler = 'sched', [1] = 'skip'}", "setup");
    EXPECT_EQ(Eval(s, "import('Vanta') return UIViewRoot .. Scheduler"), "rootsched");
    EXPECT_EQ(Eval(s, "return rawget(_G, 1)"), "nil");
    ExpectResult(Eval(s, "import('Nope.Thing')"), "error: import: 'Nope.Thing' is not a namespace or class", "missing");
}

// SetGlobal creates the tables App and App.paths on its way, and GetGlobal gives nil when a step
// is missing. A step that holds something other than a table is an error and is not replaced:
// Blocker stays 1.
TEST_F(State, DottedGlobals) {
    s.SetGlobal("App.version", std::string("3.3.1"));
    s.SetGlobal("App.paths.data", std::string("/d"));
    s.SetGlobal("__ANDROID", true);
    EXPECT_EQ(Eval(s, "return App.version .. App.paths.data .. tostring(__ANDROID)"), "3.3.1/dtrue");
    EXPECT_EQ(s.GetGlobal("App.version").As<std::string>(), "3.3.1");
    EXPECT_TRUE(s.GetGlobal("App.missing.deeper").isNil());
    s.DoString("Blocker = 1", "setup");
    EXPECT_THROW(s.SetGlobal("Blocker.x", 2), InvalidOperationException);
    EXPECT_EQ(Eval(s, "return Blocker"), "1");
}

TEST_F(State, PrintGoesToTheHandler) {
    std::vector<std::string> lines;
    s.SetPrintHandler([&](std::string_view l) { lines.emplace_back(l); });
    s.DoString("print('a', 1, nil, true) print()", "p");
    // One handler call per print: arguments are joined by tabs, nil keeps its place, and print()
    // without arguments still gives an empty line.
    EXPECT_EQ(lines, (std::vector<std::string>{"a\t1\tnil\ttrue", ""}));
    s.SetPrintHandler([](std::string_view) { throw IOException("sink full"); });
    ExpectResult(Eval(s, "print('x')"), "error: sink full", "failing handler");
}

TEST_F(State, TablesAndFunctionsThroughReferences) {
    LuaTableRef t = s.NewTable();
    t.Set("x", 5);
    t.RawSet(1, std::string("one"));
    EXPECT_EQ(t.Get<int>("x"), 5);
    EXPECT_EQ(t.RawGet<std::string>(1), "one");
    EXPECT_EQ(t.RawLength(), 1u);
    s.SetGlobal("T", t);
    // T and t are the same table, so the metatable set here changes what t reads: a missing key
    // now gives its name plus '!'.
    s.DoString("setmetatable(T, {__index = function(_, k) return k .. '!' end}) function T.twice(x) return 2 * x end", "setup");
    EXPECT_EQ(t.Get<std::string>("y"), "y!") << "Get indexes normally";
    EXPECT_EQ(t.CallField<int>("twice", 4), 8);
    // A normal read of this key gives the string 'absent!' and a raw one gives nil; neither can be
    // called.
    EXPECT_THROW(t.CallField("absent"), ScriptError);
    EXPECT_THROW(LuaTableRef(s.GetGlobal("print")), ScriptError);
    EXPECT_THROW(LuaFunctionRef(s.GetGlobal("T.x")), ScriptError);
    EXPECT_THROW(t.Get<int>("y"), ScriptError) << "a string is not an integer";
    // The reference operations, failed ones included, must leave the Lua stack balanced.
    EXPECT_EQ(lua_gettop(s.L()), 0);
}

}  // namespace
}  // namespace vanta::lua::test

namespace vanta::lua::test {
namespace {

// The memory limit: script allocations past it fail with Lua's catchable error;
// a bound function's allocations go ahead and the error comes when it returns.
class MemoryLimit : public ::testing::Test {
protected:
    void SetUp() override {
        // Collecting first keeps garbage out of the baseline; the limit then leaves 8 << 20 =
        // 8388608 bytes above what the state really uses.
        s.CollectGarbage();
        s.SetMemoryLimit(s.MemoryBytes() + (8u << 20));
        RegisterFunction(s, "BigString", [this](int mb) {
            std::string big(static_cast<std::size_t>(mb) << 20, 'x');
            finished = false;
            return big;
        });
        RegisterFunction(s, "FillTable", [this](LuaTableRef t, int n) {
            for (int i = 1; i <= n; ++i) t.Set(i, std::string(64, static_cast<char>('a' + i % 26)) + std::to_string(i));
            finished = true;  // the C++ side ran to its end: nothing unwound it
        });
    }
    LuaState s;
    bool finished = false;
};

// The cases all need more than the 8 MiB of headroom: 64 MiB at once, a table of up to 1e8 tables,
// and a string that reaches 2^23 = 8388608 bytes at its 23rd doubling.
TEST_F(MemoryLimit, ScriptAllocationsPastTheLimitRaiseACatchableError) {
    const Case cases[] = {
        {"string.rep", "return select(2, pcall(string.rep, 'x', 64 << 20))", "not enough memory"},
        {"a growing table", "return select(2, pcall(function() local t = {} for i = 1, 1e8 do t[i] = {} end end))",
         "not enough memory"},
        {"concatenation", "return select(2, pcall(function() local s = 'x' for i = 1, 40 do s = s .. s end end))",
         "not enough memory"},
    };
    for (const Case& c : cases) {
        std::string got = Eval(s, c.code);
        EXPECT_EQ(got.rfind(c.expect, 0), 0u) << c.name << ": " << got;  // string.rep adds "for buffer allocation"
        // Frees what the failed case left behind, so the next one starts with room again.
        s.CollectGarbage();
        EXPECT_EQ(Eval(s, "return 1 + 1"), "2") << c.name << ": the state goes on";
    }
    EXPECT_LE(s.MemoryBytes(), s.memoryLimit());
}

TEST_F(MemoryLimit, NativeCallsFinishAndTheErrorComesWhenTheyReturn) {
    ExpectResult(Eval(s, "return select(2, pcall(BigString, 16))"), "not enough memory", "a big result");
    s.CollectGarbage();
    // 200000 strings of at least 65 characters make 13 MB or more, past the headroom, yet the loop
    // must reach its end before pcall sees the error.
    ExpectResult(Eval(s, "local ok, e = pcall(FillTable, {}, 200000) return tostring(ok) .. ' ' .. e"),
                 "false not enough memory", "filling a table from C++");
    EXPECT_TRUE(finished);
    s.CollectGarbage();
    EXPECT_EQ(Eval(s, "return BigString(1):len()"), "1048576") << "under the limit nothing is raised";
}

TEST_F(MemoryLimit, NewStatesStartWithTheDefault) {
    EXPECT_EQ(LuaState::DefaultMemoryLimit(), LuaState::kDefaultMemoryLimit);
    LuaState::SetDefaultMemoryLimit(64u << 20);
    LuaState small;
    EXPECT_EQ(small.memoryLimit(), 64u << 20);
    // The default is static: without this, states built later in the process would start with 64
    // MiB.
    LuaState::SetDefaultMemoryLimit(LuaState::kDefaultMemoryLimit);
    LuaState big;
    EXPECT_EQ(big.memoryLimit(), std::size_t(1) << 30);
}

}  // namespace
}  // namespace vanta::lua::test
