// The asset classes as scripts see them: Vanta.Assets, its ResourceLocation,
// Vanta.SceneObjectPool and Vanta.SceneHelper, on a package made by vanta-pack.
#include "support/host_world.h"
#include "pack.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/asset_hold.h"
#include "platform/lua/lua_stack.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;

class ScriptAssets : public HostWorld {
protected:
    void Package() {
        fs::path src = m_Dir / "src";
        WriteFile(src / "VantaAssets/UI/Login.template.json", R"({"name": "Login", "children": [{"name": "Title"}]})");
        WriteFile(src / "VantaAssets/Scenes/Battle.kiln.json", R"({"roots": [{"name": "Ground"}]})");
        WriteFile(src / "Lua/Main.lua", "return 'main'");
        WriteFile(m_Dir / "manifest.json", R"({"roots": ["VantaAssets/"], "bundles": [
            {"name": "ui.awb", "files": ["VantaAssets/UI/Login.template.json"]},
            {"name": "scenes.awb", "files": ["VantaAssets/Scenes/Battle.kiln.json"]}],
            "loose": ["Lua/Main.lua"]})");
        pack::Options o;
        o.source = src.string();
        o.manifest = (m_Dir / "manifest.json").string();
        o.out = (m_Dir / "package" / "StaticAssets").string();
        pack::Pack(o);
    }
};

TEST_F(ScriptAssets, TheScriptSurfaceDrivesTheLoader) {
    Package();
    WriteFile(root() / "Boot.lua", R"(
        local L = Vanta.Assets.ResourceLocation
        LOCATIONS = L.Local .. "," .. L.HotUpdate .. "," .. L.PkgUpdate
        Vanta.Assets.Initialize(L.Local)
        local t = Vanta.Assets.LoadAsset("UI/Login", SceneObject)
        TEMPLATE = t and t.name
        MISSING = Vanta.Assets.LoadAsset("UI/None", SceneObject) == nil
        BYTES = Vanta.Assets.LoadBytes(VantaHelper.assetsPath .. "/Lua/Main.lua")
        local pool = Vanta.SceneObjectPool("fx")
        local a = pool:BorrowObject("UI/Login", function(o) RESET = o.name end)
        pool:ReturnObject(a)
        SAME = pool:BorrowObject("UI/Login") == a
        pool:BorrowObjectAsync("UI/Login", function(o) ASYNC_BORROW = o.name end)
        local doomed = Vanta.SceneObjectPool("doomed", false)
        doomed:Dispose()
        Vanta.Assets.LoadAssetAsync("UI/Login", "SceneObject", function(o) ASYNC = o and o.name end)
        Vanta.SceneHelper.LoadScene("Scenes/Battle", true, function() SCENE_ACTIVE = true end)
        LOADED = Vanta.SceneHelper.IsSceneLoaded("Battle")
        Vanta.Assets.UnloadUnusedAssets()
        BOOTED = true
    )");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    for (int i = 0; i < 10; ++i) Frames(1);
    ASSERT_TRUE(G->GetGlobal("BOOTED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    EXPECT_EQ(G->GetGlobal("LOCATIONS").As<std::string>(), "0,1,2");
    EXPECT_EQ(G->GetGlobal("TEMPLATE").As<std::string>(), "Login");
    EXPECT_TRUE(G->GetGlobal("MISSING").As<bool>());
    EXPECT_EQ(G->GetGlobal("BYTES").As<std::string>(), "return 'main'");
    EXPECT_EQ(G->GetGlobal("RESET").As<std::string>(), "Login(Clone)");
    EXPECT_TRUE(G->GetGlobal("SAME").As<bool>());
    EXPECT_EQ(G->GetGlobal("ASYNC_BORROW").As<std::string>(), "Login(Clone)");
    EXPECT_EQ(G->GetGlobal("ASYNC").As<std::string>(), "Login");
    EXPECT_TRUE(G->GetGlobal("LOADED").As<bool>());
    EXPECT_TRUE(G->GetGlobal("SCENE_ACTIVE").As<bool>());
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->name(), "Battle");
    bool doomedLeft = false;
    for (int i = 0; i < engine::SceneManager::sceneCount(); ++i)
        for (auto* r : engine::SceneManager::GetSceneAt(i)->GetRootObjects()) doomedLeft |= r->name() == "#GOP#doomed";
    EXPECT_FALSE(doomedLeft) << "Dispose, inherited from Vanta.Disposable, destroyed the container";
    EXPECT_TRUE(Failures().empty()) << Failures().front();
}

// A template that only a Lua table holds outlives the sweep that a scene unload
// starts; the script letting go (its __gc) hands it back to the next sweep.
TEST_F(ScriptAssets, ATemplateCachedInLuaSurvivesSceneUnloads) {
    Package();
    WriteFile(root() / "Boot.lua", R"(
        Vanta.Assets.Initialize(Vanta.Assets.ResourceLocation.Local)
        CACHE = {login = Vanta.Assets.LoadAsset("UI/Login", SceneObject)}
        Vanta.SceneHelper.LoadScene("Scenes/Battle", true, function()
            UNLOADED = Vanta.SceneHelper.UnloadScene("Battle")
        end)
        BOOTED = true
    )");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    for (int i = 0; i < 12; ++i) Frames(1);
    ASSERT_TRUE(G->GetGlobal("BOOTED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    ASSERT_TRUE(G->GetGlobal("UNLOADED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    engine::Resources::UnloadUnusedAssetsNow();
    G->DoString(R"(
        COPY_OBJ = Object.Instantiate(CACHE.login)
        COPY = COPY_OBJ and COPY_OBJ.name
    )", "instantiate");
    EXPECT_EQ(G->GetGlobal("COPY").As<std::string>(), "Login(Clone)");
    EXPECT_TRUE(Failures().empty()) << Failures().front();

    // Let go: the next sweep frees the template.
    engine::ObjRef<engine::SceneObject> login(lua::LuaTableRef(G->GetGlobal("CACHE")).Get<engine::SceneObject*>("login"));
    ASSERT_TRUE(login);
    EXPECT_EQ(engine::ObjectHolds::Count(login.get()), 1);
    // The instance keeps its template too: destroy it first.
    G->DoString("Object.DestroyImmediate(COPY_OBJ) COPY_OBJ = nil CACHE = nil collectgarbage() collectgarbage()", "release");
    EXPECT_EQ(engine::ObjectHolds::Count(login.get()), 0);
    engine::Resources::UnloadUnusedAssetsNow();
    EXPECT_FALSE(login) << "released templates are swept again";
}

// Explicit unloads still destroy what a script holds; the script sees a destroyed object.
TEST_F(ScriptAssets, UnloadAllAssetsDestroysWhatScriptsHold) {
    Package();
    WriteFile(root() / "Boot.lua", R"(
        Vanta.Assets.Initialize(Vanta.Assets.ResourceLocation.Local)
        CACHE = {login = Vanta.Assets.LoadAsset("UI/Login", SceneObject)}
        Vanta.Assets.UnloadAllAssets()
        OK, ERR = pcall(Object.Instantiate, CACHE.login)
        BOOTED = true
    )");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    for (int i = 0; i < 3; ++i) Frames(1);
    ASSERT_TRUE(G->GetGlobal("BOOTED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    EXPECT_FALSE(G->GetGlobal("OK").As<bool>());
    EXPECT_NE(G->GetGlobal("ERR").As<std::string>().find("destroyed"), std::string::npos)
        << G->GetGlobal("ERR").As<std::string>();
}

// A built-in path the engine refuses ends the request: null, one error, one callback.
TEST_F(ScriptAssets, ARefusedBuiltinPathGivesNullOnce) {
    WriteFile(root() / "Boot.lua", R"(
        CALLS = 0
        SYNC_NIL = Vanta.Assets.LoadAsset("/etc/passwd", "TextAsset") == nil
        Vanta.Assets.LoadAssetAsync("/etc/passwd", "TextAsset", function(o)
            CALLS = CALLS + 1
            ASYNC_NIL = o == nil
        end)
        BOOTED = true
    )");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    for (int i = 0; i < 30; ++i) Frames(1);
    ASSERT_TRUE(G->GetGlobal("BOOTED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    EXPECT_TRUE(G->GetGlobal("SYNC_NIL").As<bool>());
    EXPECT_EQ(G->GetGlobal("CALLS").As<int>(), 1);
    EXPECT_TRUE(G->GetGlobal("ASYNC_NIL").As<bool>());
    ASSERT_EQ(Failures().size(), 2u) << "one error for each load";
    for (const std::string& f : Failures()) EXPECT_NE(f.find("/etc/passwd"), std::string::npos) << f;
}

// Language assets end to end: vanta-pack stores ".lang.asset" files as
// Localizable, the loader finds them by that type and Locale.Load reads them.
TEST_F(ScriptAssets, LanguageAssetsArePackedAndLoadedAsLocalizable) {
    fs::path src = m_Dir / "src";
    WriteFile(src / "VantaAssets/Lang/en.lang.asset",
              R"({"strings": [{"key": "hi", "value": "Hello"}, {"key": "bye", "value": "Bye"}, {"key": "hi", "value": "Hi"}]})");
    WriteFile(src / "VantaAssets/Lang/en.txt", "bye=See you");
    WriteFile(m_Dir / "manifest.json", R"({"roots": ["VantaAssets/"], "bundles": [
        {"name": "lang.awb", "files": ["VantaAssets/Lang/en.lang.asset", "VantaAssets/Lang/en.txt"]}]})");
    pack::Options o;
    o.source = src.string();
    o.manifest = (m_Dir / "manifest.json").string();
    o.out = (m_Dir / "package" / "StaticAssets").string();
    pack::Pack(o);
    WriteFile(root() / "Boot.lua", R"(
        Vanta.Assets.Initialize(Vanta.Assets.ResourceLocation.Local)
        local asset = Vanta.Assets.LoadAsset("Lang/en.lang.asset", "Localizable")
        FOUND = asset ~= nil and asset.name
        NOT_TEXT = Vanta.Assets.LoadAsset("Lang/en.lang.asset", "TextAsset") == nil
        Vanta.Locale.Load("en", {"Lang/en.lang.asset"})
        Vanta.Locale.language = "en"
        HI = Vanta.Locale.GetText("hi")
        BYE = Vanta.Locale.GetText("bye")
        Vanta.Locale.Load("en", {"Lang/en.lang.asset", "Lang/en.txt"})
        BYE_TEXT = Vanta.Locale.GetText("bye")
        BOOTED = true
    )");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    lua::LuaState* G = game::VantaLua::G();
    for (int i = 0; i < 3; ++i) Frames(1);
    ASSERT_TRUE(G->GetGlobal("BOOTED").As<bool>()) << (Failures().empty() ? "" : Failures().front());
    EXPECT_EQ(G->GetGlobal("FOUND").As<std::string>(), "en.lang");
    EXPECT_TRUE(G->GetGlobal("NOT_TEXT").As<bool>()) << "stored as Localizable, not as text";
    EXPECT_EQ(G->GetGlobal("HI").As<std::string>(), "Hi") << "a later entry wins";
    EXPECT_EQ(G->GetGlobal("BYE").As<std::string>(), "Bye");
    EXPECT_EQ(G->GetGlobal("BYE_TEXT").As<std::string>(), "See you") << "the later file wins";
    EXPECT_TRUE(Failures().empty()) << Failures().front();
}

}  // namespace
}  // namespace vanta::test
