// Lua behaviour tests: each script of tests/lua/scripts runs as the main script
// of the real host (VantaLua.Run with every registration), with the harness
// loaded first. The runner steps frames until the script reports done.
#include <fstream>
#include <sstream>

#include "support/host_world.h"
#include "platform/lua/lua_binding.h"

namespace vanta::test {

// Runs Lua scripts in the host and turns the globals they leave behind into test results.
// ReadSource fetches a script from the source tree, and the test writes it into the fixture's
// script root behind a line that loads the harness. The first callback of Run puts the folder
// paths and the sdk_ hooks into the state before the main script needs them. Frames are then
// stepped until TEST_DONE, and the logged errors are matched against TEST_EXPECTED_ERRORS.
// SecondRun covers a Run in a state that is already up.
static std::string ReadSource(const std::string& name) {
    std::ifstream in(std::string(VANTA_SOURCE_DIR) + "/tests/lua/scripts/" + name, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

namespace {

// Test hooks into the simulated SDK, as globals of the test scripts:
//   sdk_configure(json)  -> true, or false with the error logged
//   sdk_send(text [, frames]): the native side sends text to the receiver, later
//   sdk_calls(method)    -> the recorded call texts of one native method
// C++ work finishes before any Lua error is raised.
int SdkConfigure(lua_State* L) {
    std::size_t n = 0;
    // A wrong argument raises a Lua error here, which leaves the function at once, so no C++
    // object that needs a destructor may exist yet. The length in n keeps zero bytes inside the
    // text.
    const char* json = luaL_checklstring(L, 1, &n);
    bool ok = false;
    try {
        // An exception must not travel through Lua's own C frames. It is swallowed here, and ok is
        // still false, so the script sees a plain false.
        ok = native_sdk::NativeSdk::LoadConfigText(std::string_view(json, n), "test");
    } catch (...) {
    }
    lua_pushboolean(L, ok ? 1 : 0);
    return 1;
}

int SdkSend(lua_State* L) {
    std::size_t n = 0;
    const char* text = luaL_checklstring(L, 1, &n);
    const int frames = static_cast<int>(luaL_optinteger(L, 2, 1));
    bool ok = true;
    try {
        native_sdk::NativeSdk::SendAnswer(std::string(text, n), frames);
    } catch (...) {
        ok = false;
    }
    // luaL_error does not return, so it is raised after the try block, when the temporary string
    // has been destroyed.
    if (!ok) return luaL_error(L, "sdk_send failed");
    return 0;
}

int SdkCalls(lua_State* L) {
    const char* member = luaL_checkstring(L, 1);
    std::vector<std::string> texts;
    try {
        for (const native_sdk::CallRecord& c : native_sdk::Java::CallsTo(member)) texts.push_back(c.text);
    } catch (...) {
    }
    lua_createtable(L, static_cast<int>(texts.size()), 0);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        lua_pushlstring(L, texts[i].data(), texts[i].size());
        // Lua lists start at 1, so texts[0] goes to index 1. The call pops the text and leaves the
        // table on top, ready to be the one return value.
        lua_rawseti(L, -2, static_cast<lua_Integer>(i + 1));
    }
    return 1;
}

void InstallSdkHooks(lua_State* L) {
    lua_pushcfunction(L, &SdkConfigure);
    lua_setglobal(L, "sdk_configure");
    lua_pushcfunction(L, &SdkSend);
    lua_setglobal(L, "sdk_send");
    lua_pushcfunction(L, &SdkCalls);
    lua_setglobal(L, "sdk_calls");
}

struct ScriptCase {
    const char* script;  // file in tests/lua/scripts
    int maxFrames;
};

class LuaBehaviour : public HostWorld, public ::testing::WithParamInterface<ScriptCase> {};

TEST_P(LuaBehaviour, Passes) {
    const ScriptCase& c = GetParam();
    const std::string module = std::string(c.script).substr(0, std::string(c.script).size() - 4);
    // The test script and the harness live under the root; "Game" is the package path.
    WriteFile(root() / "Tests" / "harness.lua", ReadSource("harness.lua"));
    WriteFile(root() / "Tests" / (module + ".lua"),
              "dofile('Tests.harness')\n" + ReadSource(c.script));
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::AddPackagePath("Game");

    bool preloaded = false;
    game::VantaLua::Run("Tests." + module, Action([&] {
                            lua::LuaState* G = game::VantaLua::G();
                            G->SetGlobal("TEST_ROOT", root().string());
                            G->SetGlobal("TEST_RESOURCES", resources().string());
                            InstallSdkHooks(G->L());
                            preloaded = true;
                        }),
                        nullptr, nullptr, nullptr);
    // Run must have called the callback before returning: without it the script would have no
    // paths and no hooks.
    ASSERT_TRUE(preloaded);
    lua::LuaState* G = game::VantaLua::G();
    int frames = 0;
    // TEST_DONE is read before each step, so a script that finishes inside Run costs no frame, and
    // one with maxFrames 5 gets at most five.
    while (frames < c.maxFrames && !G->GetGlobal("TEST_DONE").As<bool>()) {
        Frames(1);
        ++frames;
    }
    EXPECT_TRUE(G->GetGlobal("TEST_DONE").As<bool>()) << c.script << " did not finish in " << c.maxFrames << " frames";
    for (const std::string& f : G->GetGlobal("TEST_FAILURES").As<std::vector<std::string>>()) ADD_FAILURE() << f;

    std::vector<std::string> expected = G->GetGlobal("TEST_EXPECTED_ERRORS").As<std::vector<std::string>>();
    std::vector<std::string> errors = Failures();
    // Each expected part uses up the first error that contains it, so an error logged twice must
    // be listed twice. Order matters when parts overlap: with errors "bad key x" and "bad y",
    // listing "bad" before "bad key" takes the first error and leaves "bad key" without a match.
    for (const std::string& part : expected) {
        auto it = std::find_if(errors.begin(), errors.end(), [&](const std::string& e) { return e.find(part) != std::string::npos; });
        if (it == errors.end()) {
            ADD_FAILURE() << "expected a logged error containing '" << part << "'";
        } else {
            errors.erase(it);
        }
    }
    for (const std::string& e : errors) ADD_FAILURE() << "unexpected logged error: " << e;
}

INSTANTIATE_TEST_SUITE_P(Scripts, LuaBehaviour,
                         ::testing::Values(ScriptCase{"loader_order.lua", 5}, ScriptCase{"import_wrap.lua", 5},
                                           ScriptCase{"reload_chunk.lua", 10}, ScriptCase{"scheduler.lua", 20},
                                           ScriptCase{"callback_error.lua", 10}, ScriptCase{"list_int.lua", 5},
                                           ScriptCase{"general_classes.lua", 5}, ScriptCase{"surface.lua", 5},
                                           ScriptCase{"routines.lua", 20},
                                           ScriptCase{"sdk_login.lua", 30}, ScriptCase{"sdk_messages.lua", 30},
                                           ScriptCase{"sdk_track_event.lua", 10}, ScriptCase{"locale.lua", 10},
                                           ScriptCase{"tween.lua", 60}, ScriptCase{"tween_targets.lua", 30}),
                         [](const ::testing::TestParamInfo<ScriptCase>& i) {
                             std::string n = i.param.script;
                             // GoogleTest allows letters, digits and underscores in these names,
                             // so the dot must go: "sdk_login.lua" becomes "sdk_login".
                             return n.substr(0, n.size() - 4);
                         });

}  // namespace
}  // namespace vanta::test

namespace vanta::test {
namespace {

class SecondRun : public HostWorld {};

TEST_F(SecondRun, RunsTheMainScriptAgainAtOnce) {
    WriteFile(root() / "Tests" / "harness.lua", ReadSource("harness.lua"));
    WriteFile(root() / "Tests" / "second_run.lua", "dofile('Tests.harness')\n" + ReadSource("second_run.lua"));
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Tests.second_run", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    ASSERT_NE(G, nullptr);
    // Wait for the state: registration may take frames.
    for (int i = 0; i < 1000 && G->GetGlobal("RUNS").type() == LUA_TNIL; ++i) Frames(1);
    ASSERT_EQ(G->GetGlobal("RUNS").As<int>(), 1);
    std::vector<std::string> order;
    game::VantaLua::Run("Tests.second_run", Action([&] { order.push_back("preload"); }),
                        ActionOf<int>([&](int p) { order.push_back(std::to_string(p)); }),
                        Action([&] { order.push_back("prerun"); }), Action([&] { order.push_back("postrun"); }));
    // No frame is stepped between Run and this check, so a callback put off to a later frame would
    // be missing from the list.
    EXPECT_EQ(order, (std::vector<std::string>{"preload", "100", "prerun", "postrun"})) << "all at once, in order";
    EXPECT_EQ(game::VantaLua::G(), G);
    // The count going from 1 to 2 shows that the script ran again in the same state; a new state
    // would have lost the first count.
    EXPECT_EQ(G->GetGlobal("RUNS").As<int>(), 2);
    for (const std::string& f : G->GetGlobal("TEST_FAILURES").As<std::vector<std::string>>()) ADD_FAILURE() << f;
    EXPECT_TRUE(Failures().empty());
}

}  // namespace
}  // namespace vanta::test
