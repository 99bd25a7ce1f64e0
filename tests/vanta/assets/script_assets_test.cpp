// The asset classes as scripts see them: Vanta.Assets, its ResourceLocation,
// Vanta.SceneObjectPool and Vanta.SceneHelper, on a package made by vanta-pack.
#include "support/host_world.h"
#include "pack.h"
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

}  // namespace
}  // namespace vanta::test
