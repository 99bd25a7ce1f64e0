// The registration lists: order, what resolves after start, what is left out,
// and SDK events assigned from scripts.
#include <algorithm>

#include "support/host_world.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "vanta/sdk/vanta_sdk_receiver.h"

namespace vanta::test {
namespace {

// The framework list's full order; the classes of this build must follow it.
const std::vector<std::string> kFrameworkOrder = {
    "Vanta.FileHelper", "Vanta.Language", "Vanta.Locale", "Vanta.Tweening.Ease", "VantaTween",
    "Vanta.Tweening.UpdateType", "Vanta.Tweening.LoopType", "Vanta.Tweening.Tween", "Vanta.Tweening.Tweener",
    "Vanta.Tweening.Sequence", "Vanta.Tweening.RotateMode", "Vanta.Tweening.PathType", "Vanta.Tweening.PathMode",
    "Vanta.CombinedSpriteRenderer", "Vanta.CombinedTextMesh", "Vanta.UIImage", "Vanta.UIRect", "Vanta.UIScroller",
    "Vanta.UITableView", "Vanta.UITableViewCellTrigger", "Vanta.UITableViewCell", "Vanta.UIText",
    "Vanta.UIToggleButton", "Vanta.UIAtlas", "Vanta.UIContext", "Vanta.UIFont", "Vanta.UIScriptableView",
    "Vanta.UIStyle", "Vanta.UIViewRoot", "Vanta.UIViewStack", "Vanta.Assets", "Vanta.Assets.ResourceLocation",
    "Vanta.Disposable", "Vanta.SceneObjectPool", "Vanta.SceneHelper", "Vanta.Scheduler", "Vanta.Scheduler.Proxy",
    "VantaHelper", "Vanta.TimeHelper", "ActorPoint", "ActorPoint.EffectPoint", "ActorPoint.AnimationEffect",
    "EffectController", "EventTriggerListener", "MapObject", "MapGround", "LocalizationController", "ArrowLine",
    "DrawGrid", "Drawline", "MapInfo.MapElementInfoCollection", "MapInfo.MapElementGroupInfoCollection",
    "MapInfo.MapGenerateInfoCollection", "Vanta.External.VantaSDK", "Vanta.External.VantaSDKUtil", "SceneUI",
    "SceneUIManager", "UIButton", "UIImageButton", "UIRendererSprite", "AudioManager", "ScreenNumberManager",
    "SpriteCollection", "ListInt", "DictIntStr", "String"};

TEST(ScriptLists, FrameworkClassesFollowTheListOrder) {
    std::vector<std::string> names = script::FrameworkClassNames();
    ASSERT_FALSE(names.empty());
    std::size_t last = 0;
    for (const std::string& n : names) {
        auto it = std::find(kFrameworkOrder.begin(), kFrameworkOrder.end(), n);
        ASSERT_NE(it, kFrameworkOrder.end()) << n << " is not a framework class";
        std::size_t at = static_cast<std::size_t>(it - kFrameworkOrder.begin());
        EXPECT_GE(at, last) << n << " is out of order";
        last = at;
    }
    std::vector<lua::BinderList> lists = script::BinderLists();
    ASSERT_EQ(lists.size(), 2u);
    EXPECT_EQ(lists[0].order, 0) << "the engine core list";
    EXPECT_EQ(lists[1].order, 3) << "the framework list";
    EXPECT_EQ(lists[1].binders.size(), names.size());
}

class Surface : public HostWorld {
protected:
    void Start() {
        WriteFile(root() / "Boot.lua", "BOOTED = true");
        game::VantaLua::set_rootPath(root().string());
        game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 30 && !Booted(); ++i) Frames(1);
        ASSERT_TRUE(Booted());
    }
    static bool Booted() {
        lua::LuaState* G = game::VantaLua::G();
        return G && !G->GetGlobal("BOOTED").isNil();
    }
    static std::string TypeAt(const std::string& path) { return game::VantaLua::G()->GetGlobal(path).typeName(); }
};

TEST_F(Surface, EveryRegisteredNameResolvesAsATable) {
    Start();
    for (const std::string& n : script::FrameworkClassNames()) EXPECT_EQ(TypeAt(n), "table") << n;
    for (const char* n : {"SceneObject", "Transform", "Component", "Behaviour", "Time", "Screen", "Application", "Input",
                          "KeyCode", "Debug", "Vector2", "Vector3", "Quaternion", "Color", "Resources", "Object"})
        EXPECT_EQ(TypeAt(n), "table") << n;
    for (const char* n : {"ByteStream", "Vanta.ByteStream", "Vanta.ProtoReader", "Vanta.ProtoWriter", "Vanta.JSON",
                          "Vanta.Json", "Vanta.Compression", "Vanta.TcpSock", "Vanta.WebSocket", "Vanta.HttpSock"})
        EXPECT_EQ(TypeAt(n), "nil") << n << " has no registration";
}

TEST_F(Surface, WrongArgumentsAreLuaErrorsNamingTheMember) {
    Start();
    lua::LuaState& G = *game::VantaLua::G();
    struct Case {
        const char* code;
        const char* part;
    };
    const Case cases[] = {
        {"Vanta.Scheduler.Timeout('not a function')", "Vanta.Scheduler.Timeout"},
        {"Vanta.Scheduler.Interval(function() end)", "Vanta.Scheduler.Interval"},
        {"Vanta.TimeHelper.Sync('soon')", "Vanta.TimeHelper.Sync"},
        {"VantaHelper.SetLayer(1, 2)", "VantaHelper.SetLayer"},
        {"Vanta.Locale.GetText(nil)", "Vanta.Locale.GetText"},
        {"Vanta.Locale.language = 'xx' Vanta.Locale.Set('xx', {two = '{0} {1}'}) Vanta.Locale.GetText('two', 1)",
         "Vanta.Locale.GetText"},
        {"VantaHelper.version = '9'", "version"},
    };
    for (const Case& c : cases) {
        try {
            G.DoString(c.code, "=case");
            ADD_FAILURE() << c.code << " raised nothing";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << c.code << ": " << e.what();
        }
    }
}

TEST_F(Surface, LogoutMessageCallsTheAssignedFunctionOnce) {
    Start();
    auto* receiver = engine::SceneObject::Create("VantaSDKReceiver");
    auto* r = receiver->AddComponent<external::VantaSDKReceiver>();
    lua::LuaState& G = *game::VantaLua::G();
    G.DoString("LOGOUTS = 0 Vanta.External.VantaSDK.onLogout = function() LOGOUTS = LOGOUTS + 1 end", "=setup");
    r->OnMessageReceived(R"({"op":"Logout"})");
    EXPECT_EQ(G.GetGlobal("LOGOUTS").As<int>(), 1);
    G.DoString("Vanta.External.VantaSDK.onLogout = nil", "=clear");
    r->OnMessageReceived(R"({"op":"Logout"})");
    EXPECT_EQ(G.GetGlobal("LOGOUTS").As<int>(), 1) << "cleared by assigning nil";
}

TEST_F(Surface, UnhandledMessageReachesScriptsAsTables) {
    Start();
    auto* r = engine::SceneObject::Create("VantaSDKReceiver")->AddComponent<external::VantaSDKReceiver>();
    lua::LuaState& G = *game::VantaLua::G();
    G.DoString("Vanta.External.VantaSDK.onReceiveUnhandledMessage = function(op, data) "
               "GOT = op .. ':' .. data.n .. ':' .. data.list[2] .. ':' .. tostring(data.obj.flag) end",
               "=setup");
    r->OnMessageReceived(R"({"op":"Custom","n":7,"list":["a","b"],"obj":{"flag":true}})");
    EXPECT_EQ(G.GetGlobal("GOT").As<std::string>(), "Custom:7:b:true");
}

TEST_F(Surface, ServerListArrivesAsServerValues) {
    Start();
    lua::LuaState& G = *game::VantaLua::G();
    G.DoString("Vanta.External.VantaSDK.onGetServerList = function(list) COUNT = #list HOST = list[1].serverHost end",
               "=setup");
    external::VantaSDK::Server s;
    s.serverHost = "127.0.0.1";
    external::VantaSDK::onGetServerList(std::vector<external::VantaSDK::Server>{s, s});
    EXPECT_EQ(G.GetGlobal("COUNT").As<int>(), 2);
    EXPECT_EQ(G.GetGlobal("HOST").As<std::string>(), "127.0.0.1");
}

}  // namespace
}  // namespace vanta::test
