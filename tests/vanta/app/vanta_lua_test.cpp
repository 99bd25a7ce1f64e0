// The script host: root and package paths, Run and its hooks, the loader, the
// call operations and the reload chunk.
#include "host_fixture.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/lua/lua_binding.h"
#include "platform/native/data_cipher.h"
#include "platform/native/native_library.h"

#include <chrono>
#include <thread>

namespace vanta::test {
namespace {

using game::VantaLua;

// Extends HostFixture with binders that leave a trace. `registered` is a member, so it starts
// empty in each test and shows both the order of registration and any binder that ran twice.
class ScriptHost : public HostFixture {
protected:
    // n binders, one per frame is not guaranteed: each records its index.
    void UseBinders(int n) {
        // The provider is called after UseBinders has returned, so n is captured by value. The
        // binders write through `this`, which ties them to the fixture's lifetime.
        VantaLua::SetBinderListProvider([this, n] {
            lua::BinderList list{3, "test", {}};
            for (int i = 0; i < n; ++i)
                list.binders.push_back([this, i](lua::LuaState&) {
                    registered.push_back(i);
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));  // spans frames with the 4 ms budget
                });
            return std::vector<lua::BinderList>{list};
        });
    }
    std::vector<int> registered;
};

TEST_F(ScriptHost, RootPathDefaultsToTheAssetsFolder) {
    const std::string def = game::VantaHelper::assetsPath() + "/Lua";
    EXPECT_EQ(VantaLua::rootPath(), def);
    VantaLua::set_rootPath("/somewhere/else");
    EXPECT_EQ(VantaLua::rootPath(), "/somewhere/else");
    VantaLua::set_rootPath("");
    EXPECT_EQ(VantaLua::rootPath(), def) << "empty means the default again";
}

TEST_F(ScriptHost, PackagePathsKeepOrderWithoutDuplicates) {
    // The rows build on each other, because the path list is not cleared between them. `after` is
    // the whole list expected once that row has been added.
    struct Step {
        const char* add;
        std::vector<std::string> after;
    };
    // Traced: the second "Game" adds nothing, "" is ignored, "Extra" goes to the end, and the last
    // "Game" neither repeats nor moves the first one. Order matters because the loader searches in
    // this order.
    const Step steps[] = {
        {"Game", {"Game"}}, {"Game", {"Game"}}, {"", {"Game"}}, {"Extra", {"Game", "Extra"}}, {"Game", {"Game", "Extra"}},
    };
    for (const Step& s : steps) {
        VantaLua::AddPackagePath(s.add);
        EXPECT_EQ(VantaLua::packagePaths(), s.after) << "after adding '" << s.add << "'";
    }
}

TEST_F(ScriptHost, RunOrdersHooksAndRegistersOverFrames) {
    // Six binders that sleep at least 2 ms need 12 ms or more in total, which is three times the 4
    // ms frame budget, so registration cannot fit into one frame.
    UseBinders(6);
    WriteGameScript("Start", "STARTED = true");
    VantaLua::AddPackagePath("Game");
    std::vector<std::string> order;
    std::vector<int> progress;
    // The hooks capture the locals by reference, so the frames that fire them have to be stepped
    // while this test body is still running.
    VantaLua::Run("Start", Action([&] {
                      order.push_back("preload");
                      // By the time preload is called the Lua state exists and the host globals
                      // are set, so a preload hook may already use G().
                      EXPECT_TRUE(VantaLua::G()->GetGlobal("__ANDROID").As<bool>());
                      EXPECT_TRUE(VantaLua::G()->GetGlobal("__USE_LUA_SCHEDULER").As<bool>());
                      EXPECT_EQ(VantaLua::G()->GetGlobal("__KILN_VERSION").type(), LUA_TSTRING);
                      EXPECT_EQ(VantaLua::G()->GetGlobal("__vanta_reload_global").type(), LUA_TTABLE);
                  }),
                  ActionOf<int>([&](int p) { progress.push_back(p); }), Action([&] { order.push_back("prerun"); }),
                  Action([&] {
                      order.push_back("postrun");
                      EXPECT_TRUE(VantaLua::G()->GetGlobal("STARTED").As<bool>()) << "the main script ran in between";
                  }));
    EXPECT_EQ(order, std::vector<std::string>{"preload"}) << "the main script runs in a later frame";
    EXPECT_TRUE(registered.empty());
    // The loop stops once all three hooks have fired. The limit of 20 frames turns a hook that
    // never fires into a failed comparison below instead of an endless loop.
    for (int i = 0; i < 20 && order.size() < 3; ++i) Frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"preload", "prerun", "postrun"}));
    EXPECT_EQ(registered, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // This must be an ASSERT: front() and back() on an empty vector are undefined.
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.front(), 0);
    EXPECT_EQ(progress.back(), 100);
    // is_sorted accepts equal neighbours, so the adjacent_find check after it is needed too: 0,
    // 50, 50, 100 passes the first and fails the second.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end()) << "rising, no repeats";
}

TEST_F(ScriptHost, SecondRunReportsHundredAndRunsAtOnce) {
    UseBinders(2);
    // The counter lives in the Lua state: the first run turns nil into 1, the second makes it 2. A
    // state created anew for the second Run would show 1 again.
    WriteGameScript("Count", "RUNS = (RUNS or 0) + 1");
    VantaLua::AddPackagePath("Game");
    VantaLua::Run("Count", nullptr, nullptr, nullptr, nullptr);
    // The first Run spreads its work over frames and has to be finished before the second one,
    // which is expected to take the immediate path.
    Frames(3);
    lua::LuaState* G = VantaLua::G();
    ASSERT_NE(G, nullptr);
    std::vector<std::string> order;
    // No frame is stepped between this call and the comparison below, so all four entries must
    // have been added before Run returned. Progress is reported once, as 100, since no binder is
    // left to register.
    VantaLua::Run("Count", Action([&] { order.push_back("preload"); }),
                  ActionOf<int>([&](int p) { order.push_back("progress " + std::to_string(p)); }),
                  Action([&] { order.push_back("prerun"); }), Action([&] { order.push_back("postrun"); }));
    EXPECT_EQ(order, (std::vector<std::string>{"preload", "progress 100", "prerun", "postrun"}));
    EXPECT_EQ(VantaLua::G(), G) << "the same state";
    EXPECT_EQ(G->GetGlobal("RUNS").As<int>(), 2);
    EXPECT_EQ(registered.size(), 2u) << "nothing registered twice";
}

TEST_F(ScriptHost, LoaderErrorsNameTheConvertedPath) {
    VantaLua::AddPackagePath("Game");
    struct Case {
        const char* module;
        const char* message;
    };
    // Dots become slashes and ".lua" is appended, so "a.b.c" is reported as a/b/c.lua. The package
    // path "Game" is searched as well but does not appear in the message.
    const Case cases[] = {
        {"Launch.Launcher", "Can't find Launch/Launcher.lua"},
        {"a.b.c", "Can't find a/b/c.lua"},
        {"plain", "Can't find plain.lua"},
    };
    for (const Case& c : cases) {
        try {
            // A plain try block is used instead of EXPECT_THROW because the text of the exception
            // is compared too. ADD_FAILURE is reached only when nothing was thrown.
            VantaLua::LoadFile(c.module);
            ADD_FAILURE() << c.module << " was found";
        } catch (const FileNotFoundException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST_F(ScriptHost, AMissingModuleLogsThePlacesSearchedOnALineOfItsOwn) {
    VantaLua::AddPackagePath("Game");
    VantaLua::set_rootPath((m_Dir / "scripts").string());
    // Drops what was logged during setup, so that the count of one below covers this load alone.
    lines.clear();
    EXPECT_THROW(VantaLua::LoadFile("Launch.Launcher"), FileNotFoundException);
    ASSERT_EQ(lines.size(), 1u);
    const std::string root = (m_Dir / "scripts").string();
    // The package path is searched before the bare root, and at both places a file is paired with
    // a built-in resource whose name has ".bytes" added. The whole text is one log entry with line
    // breaks inside, hence a single element in `lines`.
    EXPECT_EQ(lines[0], "Warning: Searched for Launch/Launcher.lua:\n\t" + root +
                            "/Game/Launch/Launcher.lua and built-in resource Game/Launch/Launcher.lua.bytes\n\t" + root +
                            "/Launch/Launcher.lua and built-in resource Launch/Launcher.lua.bytes");
}

// A NUL would cut the path and load another file: refused as not found.
TEST_F(ScriptHost, ModuleNamesWithNulAreNotFound) {
    VantaLua::set_rootPath((m_Dir / "scripts").string());
    // Both files are bait. A path cut at the NUL ends in scripts/Launch, and a name cut before the
    // extension is added gives scripts/Launch.lua. Loading either one would return 'cut short'
    // instead of throwing.
    WriteFile(m_Dir / "scripts" / "Launch", "return 'cut short'");
    WriteFile(m_Dir / "scripts" / "Launch.lua", "return 'cut short'");
    try {
        // The length is given explicitly: 6 letters, the NUL and ".x" make 9. Without it the
        // string would be built from a C string and end after "Launch".
        VantaLua::LoadFile(std::string("Launch\0.x", 9));
        ADD_FAILURE() << "loaded";
    } catch (const FileNotFoundException& e) {
        // The NUL is shown as a backslash and a zero, so the message stays readable as a C string,
        // and the dot after it is still converted to a slash.
        EXPECT_STREQ(e.what(), "Can't find Launch\\0/x.lua");
    }
    // Run is needed here for the Lua state it creates. A first Run leaves the main script to a
    // later frame and none is stepped, so "Main" does not have to exist.
    VantaLua::Run("Main", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = VantaLua::G();
    ASSERT_NE(G, nullptr);
    // The same name now goes through Lua's own require. The doubled backslash leaves \0 for Lua to
    // read, which puts a real NUL into the module name.
    G->DoString("OK, ERR = pcall(require, 'Launch\\0.x')", "test");
    EXPECT_FALSE(G->GetGlobal("OK").As<bool>()) << G->GetGlobal("ERR").As<std::string>();
    // The text is searched for rather than compared whole, because Lua may put text of its own
    // around the loader's message.
    EXPECT_NE(G->GetGlobal("ERR").As<std::string>().find("Can't find Launch\\0/x.lua"), std::string::npos)
        << G->GetGlobal("ERR").As<std::string>();
}

// A script error names the module and, on a line of its own, the file it came from.
TEST_F(ScriptHost, ScriptErrorsNameTheFileThatWasLoaded) {
    VantaLua::set_rootPath((m_Dir / "scripts").string());
    WriteFile(m_Dir / "scripts" / "Launch" / "Launcher.lua", "local x = 1\nerror('boom')\n");
    WriteFile(m_Dir / "scripts" / "Launch" / "Broken.lua", "return = 1\n");
    VantaLua::Run("Main", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = VantaLua::G();
    ASSERT_NE(G, nullptr);
    const std::string file = (m_Dir / "scripts" / "Launch").string();
    struct Case {
        const char* module;
        std::string expect;
    };
    const Case cases[] = {
        {"Launch.Launcher", "Launch.Launcher:2: boom\n\tin file " + file + "/Launcher.lua\nstack traceback:"},
        {"Launch.Broken", "Launch.Broken:1: unexpected symbol near '='\n\tin file " + file + "/Broken.lua"},
    };
    for (const Case& c : cases) {
        try {
            G->Require(c.module);
            ADD_FAILURE() << c.module << " ran";
        } catch (const ScriptError& e) {
            // rfind with position 0 tests for a prefix: the message must begin with the expected
            // text, while the traceback lines after it are left open.
            EXPECT_EQ(std::string(e.what()).rfind(c.expect, 0), 0u) << e.what();
        }
    }
}

TEST_F(ScriptHost, LoadBytesReadsTheStoredAssetTableUnderTheAssetsFolder) {
    // The default root lies under assetsPath: files there count only when listed.
    const std::string assets = game::VantaHelper::assetsPath();
    // Both files exist on disk but only this one is entered in the table below, so the failure of
    // "unlisted" comes from the missing table entry and not from a missing file.
    WriteFile(std::filesystem::path(assets) / "Lua" / "Game" / "listed.lua", "return 1");
    WriteFile(std::filesystem::path(assets) / "Lua" / "unlisted.lua", "return 2");
    Assets::AddStoredAsset("Lua/Game/listed.lua", "Lua/Game/listed.lua", true);
    VantaLua::AddPackagePath("Game");
    // "listed" is found through the package path: Game plus the converted name gives
    // Lua/Game/listed.lua, the key added above.
    Bytes listed = VantaLua::LoadFile("listed");
    EXPECT_EQ(std::string(listed.begin(), listed.end()), "return 1");
    EXPECT_THROW(VantaLua::LoadFile("unlisted"), FileNotFoundException) << "not in the table";
    // A root outside assetsPath is read as plain files.
    VantaLua::set_rootPath((m_Dir / "scripts").string());
    // The content differs from the "return 2" written under the assets folder, so the check also
    // shows which of the two files was read.
    WriteFile(m_Dir / "scripts" / "unlisted.lua", "return 3");
    Bytes plain = VantaLua::LoadFile("unlisted");
    EXPECT_EQ(std::string(plain.begin(), plain.end()), "return 3");
}

TEST_F(ScriptHost, EncryptedTextAssetsAreDecoded) {
    // The decoding side must hold the same two numbers that EncryptData gets in its DataKey below,
    // or the text would not come back.
    luaX_initKey(1, 20190311);
    const std::string code = "return 'secret'";
    std::vector<std::uint8_t> enc =
        native::EncryptData(std::vector<std::uint8_t>(code.begin(), code.end()), native::DataKey{1, 20190311});
    // An ofstream does not create missing folders, so the resource folder has to exist before the
    // file is opened.
    std::filesystem::create_directories(resources());
    {
        // The inner block closes the stream, which writes out its buffer before LoadBytes reads
        // the file. The file name carries an extra ".bytes" that the caller of LoadBytes leaves
        // out.
        std::ofstream out(resources() / "locked.lua.bytes", std::ios::binary);
        out.write(reinterpret_cast<const char*>(enc.data()), static_cast<std::streamsize>(enc.size()));
    }
    std::optional<Bytes> b = VantaLua::LoadBytes("locked.lua");
    ASSERT_TRUE(b.has_value());
    EXPECT_EQ(std::string(b->begin(), b->end()), code);
    // Replaces the key set above, so that later tests do not start with it.
    luaX_initKey(0, 0);
}

// Starts every test with a running host whose Boot script has defined a small class, so that the
// tests can work on G() directly.
class CallOperations : public ScriptHost {
protected:
    // The script and the package path must be in place before Run looks for them, and the frames
    // let the first Run reach the script. A failed ASSERT in SetUp makes gtest skip the test body,
    // so the bodies may dereference G().
    void SetUp() override {
        ScriptHost::SetUp();
        // View is a table made callable by __call, and calling it returns a new table whose
        // metatable is Base. Since Base.__index is Base itself, Greet is found there although the
        // instance only holds `name`. MakeNumber stands for a callable that does not return a
        // table.
        WriteGameScript("Boot", R"lua(
            Base = {}
            Base.__index = Base
            function Base.Greet(self, who) return "hello " .. who .. " from " .. self.name end
            View = setmetatable({}, {__call = function() return setmetatable({name = "view"}, Base) end})
            function MakeNumber() return 42 end
        )lua");
        VantaLua::AddPackagePath("Game");
        VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        Frames(2);
        ASSERT_NE(VantaLua::G(), nullptr);
    }
};

TEST_F(CallOperations, CreateInstanceAndCallMethod) {
    lua::LuaState& G = *VantaLua::G();
    // Taken before any reference is made in this test. The inner block then ends the life of
    // `inst` before the second count, which would otherwise be higher by that reference.
    const auto baseline = G.LiveRefCount();
    {
        lua::LuaTableRef inst = VantaLua::CreateInstance(G.GetGlobal("View"));
        EXPECT_EQ(inst.Get<std::string>("name"), "view");
        // `inst` is passed twice: once as the table to look the method up in, and once as the
        // explicit `self` argument. CallMethod does not add self on its own.
        EXPECT_EQ(VantaLua::CallMethod<std::string>(inst, "Greet", inst, "Ana"), "hello Ana from view")
            << "inherited through the metatable";
        EXPECT_THROW(VantaLua::CallMethod(inst, "Missing"), ScriptError);
        EXPECT_THROW(VantaLua::CreateInstance(G.GetGlobal("MakeNumber")), ScriptError) << "the result must be a table";
        // The global Nothing was never set, so the value to be called is nil and the failure comes
        // from the call, not from the type of its result.
        EXPECT_THROW(VantaLua::CreateInstance(G.GetGlobal("Nothing")), ScriptError);
    }
    G.CollectGarbage();
    EXPECT_EQ(G.LiveRefCount(), baseline) << "references return to the baseline";
}

TEST_F(CallOperations, CallMethodFromInsideABoundFunctionKeepsTheCallersStack) {
    lua::LuaState& G = *VantaLua::G();
    // The bound function is itself being called from Lua on this state, so the nested CallMethod
    // shares the stack that holds `t` and `who`. It has to leave those slots as they were for the
    // second use of `who`.
    lua::RegisterFunction(G, "CallGreet", [](const lua::LuaTableRef& t, std::string_view who) {
        std::string r = VantaLua::CallMethod<std::string>(t, "Greet", t, std::string(who));
        return r + " (" + std::string(who) + ")";  // `who` still points into the caller's frame
    });
    G.DoString("INST = View() RESULT = CallGreet(INST, 'Bo')", "=test");
    EXPECT_EQ(G.GetGlobal("RESULT").As<std::string>(), "hello Bo from view (Bo)");
}

TEST_F(CallOperations, ReloadChunkClearsModulesAndListedGlobals) {
    lua::LuaState& G = *VantaLua::G();
    // The keys of __vanta_reload_global name the globals a reload clears. Gone is listed there and
    // Stays is not, while the package.loaded entry stands for a module that was required before.
    G.DoString("package.loaded.some_mod = true __vanta_reload_global.Gone = true Gone = 1 Stays = 2", "=setup");
    game::VantaHelper::Reload();
    Frames(1);
    EXPECT_TRUE(G.GetGlobal("package.loaded.some_mod").isNil());
    EXPECT_TRUE(G.GetGlobal("Gone").isNil());
    EXPECT_EQ(G.GetGlobal("Stays").As<int>(), 2);
    // next returns nil for an empty table, so this checks that the list itself was emptied along
    // with the globals it named.
    G.DoString("assert(next(__vanta_reload_global) == nil)", "=check");
    EXPECT_FALSE(G.GetGlobal("View").isNil()) << "other globals stay";
}

}  // namespace
}  // namespace vanta::test
