// The registration lists: order, what resolves after start, what is left out,
// and SDK events assigned from scripts.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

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

// A build may leave names of the list out, but not add or reorder any. Each index in
// kFrameworkOrder is compared with the one before: "Vanta.Locale" (2) followed by "Vanta.Language"
// (1) fails because 1 < 2.
TEST(ScriptLists, FrameworkClassesFollowTheListOrder) {
    std::vector<std::string> names = script::FrameworkClassNames();
    ASSERT_FALSE(names.empty());
    std::size_t last = 0;
    for (const std::string& n : names) {
        auto it = std::find(kFrameworkOrder.begin(), kFrameworkOrder.end(), n);
        // Fatal, because an unknown name would get the list's size as its index and make the names
        // after it look out of order.
        ASSERT_NE(it, kFrameworkOrder.end()) << n << " is not a framework class";
        std::size_t at = static_cast<std::size_t>(it - kFrameworkOrder.begin());
        EXPECT_GE(at, last) << n << " is out of order";
        last = at;
    }
    std::vector<lua::BinderList> lists = script::BinderLists();
    ASSERT_EQ(lists.size(), 4u);
    EXPECT_EQ(lists[0].order, 0) << "the engine core list";
    EXPECT_EQ(lists[1].order, 1) << "the engine UI list";
    // The order value is not the position in the vector: position 2 holds order 3, and order 2 is
    // unused.
    EXPECT_EQ(lists[2].order, 3) << "the framework list";
    EXPECT_EQ(lists[3].order, 4) << "the extension list, last: it patches engine classes";
    EXPECT_EQ(lists[3].binders.size(), 3u) << "transform, UI rectangle and input patches";
    // One binder per class name, so a framework class added on one side only shows up here.
    EXPECT_EQ(lists[2].binders.size(), names.size());
}

// Fixture for tests that need a running script host. Start has to come first in a test, since
// TypeAt and the test bodies dereference VantaLua::G() directly.
class Surface : public HostWorld {
protected:
    // Boots the host from a one-line script. Boot.lua is on disk before Run asks for "Boot", and
    // the global it sets is the signal that scripts have run.
    void Start() {
        WriteFile(root() / "Boot.lua", "BOOTED = true");
        game::VantaLua::set_rootPath(root().string());
        game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        // Booting may take several frames, so this advances one at a time and stops as soon as
        // BOOTED is set, giving up after 30.
        for (int i = 0; i < 30 && !Booted(); ++i) Frames(1);
        ASSERT_TRUE(Booted());
    }
    static bool Booted() {
        lua::LuaState* G = game::VantaLua::G();
        return G && !G->GetGlobal("BOOTED").isNil();
    }
    // Takes dotted paths such as "Vanta.Tweening.Ease". A path with nothing registered yields
    // "nil" rather than an error, which the test below relies on.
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
    // In the GetText('two', 1) row the text has two placeholders but gets one value, so {1} cannot
    // be filled and the call must raise. The last row is a refused assignment, whose error is only
    // required to name the member.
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
            // The leading '=' makes Lua use the rest, "case", as the chunk name in messages
            // exactly as written.
            G.DoString(c.code, "=case");
            ADD_FAILURE() << c.code << " raised nothing";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.part), std::string::npos) << c.code << ": " << e.what();
        }
    }
}

// Optional parameters replaced one form per argument count: every form still
// answers as before, and the two where nil meant something else kept their forms.
TEST_F(Surface, FormsWithLeftOutArgumentsAnswerAsBefore) {
    Start();
    lua::LuaState& G = *game::VantaLua::G();
    // expect is the text tostring gives, so it also pins the kind of number: an integer prints as
    // "5", a float as "1.0".
    struct Case {
        const char* code;
        const char* expect;
    };
    // String positions count from 0. IndexOf('abcabc', 'c', 3) starts at the second 'a' and finds
    // 'c' at 5; with 98, the code of 'b', start 2 and count 3 it looks at positions 2 to 4 and
    // finds 4. LastIndexOf with start 2 searches backwards from there, so it passes over the 'a'
    // at 3 and gives 0. In the last row the child stays at world x 0 under a parent at 10, hence
    // local -10.0.
    const Case cases[] = {
        {"return String.IndexOf('abcabc', 'c', 3)", "5"},
        {"return String.IndexOf('abcabc', 98, 2, 3)", "4"},
        {"return String.LastIndexOf('abcabc', 'a')", "3"},
        {"return String.LastIndexOf('abcabc', 'a', 2)", "0"},
        {"return String.LastIndexOfAny('abcabc', 'ab', 3)", "3"},
        {"return String.IndexOfAny('abcabc', 'cb', 2)", "2"},
        {"return String.PadLeft('7', 3)", "  7"},
        {"return String.PadLeft('7', 3, '0')", "007"},
        {"return String.Substring('hello', 1)", "ello"},
        {"return String.Substring('hello', 1, 2)", "el"},
        {"return String.Remove('hello', 3)", "hel"},
        {"return String.Trim('  x  ')", "x"},
        {"return String.Trim('xxyxx', 'x')", "y"},
        {"return #String.Split('a b c')", "3"},
        {"return String.Split('a,,b', ',', 1)[2]", "b"},
        {"return #String.Split('a,b,c', ',', 2, 0)", "2"},
        {"return String.EndsWith('abc', 'C', 5)", "true"},
        {"return String.Compare('a', 'A', true)", "0"},
        {"return String('abc'):Contains('B')", "false"},
        {"return ListInt({3, 1, 2}):IndexOf(2, 1)", "2"},
        {"return ListInt({3, 1, 2}):LastIndexOf(3)", "0"},
        {"return Prefs.GetInt('none', 5) + Prefs.GetInt('none')", "5"},
        {"return Color(1, 0, 0).a", "1.0"},
        {"return Vector3(1, 2).z", "0.0"},
        {"return Vanta.Scheduler.Timeout(function() end, 1, nil) > 0", "true"},
        // Sort(nil) is a null comparison, not Sort().
        {"local l = ListInt({2, 1}) return (pcall(l.Sort, l, nil))", "false"},
        // SetParent(p, nil) does not keep the world position; SetParent(p) does.
        {"local p = SceneObject('p') p.transform:SetPosition(10, 0, 0) local c = SceneObject('c') "
         "c.transform:SetParent(p.transform, nil) return (c.transform:GetLocalPosition())",
         "0.0"},
        {"local p = SceneObject('p') p.transform:SetPosition(10, 0, 0) local c = SceneObject('c') "
         "c.transform:SetParent(p.transform) return (c.transform:GetLocalPosition())",
         "-10.0"},
    };
    for (const Case& c : cases) {
        try {
            // Taking the result as a LuaRef lets one loop handle strings, numbers and booleans
            // alike; Lua's own tostring then makes them comparable.
            lua::LuaRef r = G.Load(c.code, "=case").Call<lua::LuaRef>();
            EXPECT_EQ(lua::LuaFunctionRef(G.GetGlobal("tostring")).Call<std::string>(r), c.expect) << c.code;
        } catch (const ScriptError& e) {
            ADD_FAILURE() << c.code << ": " << e.what();
        }
    }
    // The messages docs/scripting.md shows.
    const Case errors[] = {
        {"Vanta.Scheduler.Remove('x')", "no overload of 'Vanta.Scheduler.Remove' takes (string); expected (integer) | (function or nil)"},
        {"Vanta.Scheduler.Timeout('x')", "bad argument #1 to 'Vanta.Scheduler.Timeout' (function expected, got string)"},
    };
    // Here expect is a piece of the error text, not a result. A function with several forms lists
    // them all, while one with a single form can name the bad argument.
    for (const Case& c : errors) {
        try {
            G.DoString(c.code, "=case");
            ADD_FAILURE() << c.code << " raised nothing";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expect), std::string::npos) << c.code << ": " << e.what();
        }
    }
}

// Framework code reaches the device's Java side through the seam (java.h), never
// through the simulated SDK's own header.
TEST(FrameworkSeam, NoFrameworkFileIncludesTheSimulatedSdk) {
    // The check reads the sources from disk when the test runs, so VANTA_SOURCE_DIR must point at
    // a source tree that is present then.
    const std::filesystem::path src = std::filesystem::path(VANTA_SOURCE_DIR) / "src" / "vanta";
    int files = 0;
    for (const auto& e : std::filesystem::recursive_directory_iterator(src)) {
        if (!e.is_regular_file() || (e.path().extension() != ".cpp" && e.path().extension() != ".h")) continue;
        ++files;
        std::ifstream in(e.path());
        std::stringstream text;
        text << in.rdbuf();
        // The whole text is searched, so even a comment that mentions this path fails the test.
        EXPECT_EQ(text.str().find("platform/native_sdk/native_sdk.h"), std::string::npos) << e.path();
    }
    // Without this, a directory holding no sources would pass with nothing checked.
    EXPECT_GT(files, 0);
}

// Follows one message from the receiver to the Lua function assigned to the event. The counter
// goes from 0 to 1 on the first logout; after nil is assigned, a second logout must leave it at 1.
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

// An op without its own event reaches scripts as the op string and a table of the message. Arrays
// count from 1, so data.list[2] is "b", and n must arrive as an integer, since a float would join
// as "7.0". The flag needs tostring because '..' refuses booleans.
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
    // Raises the event straight from C++ without a receiver. The vector must arrive as a Lua
    // sequence of length 2 whose elements still expose the fields of Server.
    external::VantaSDK::onGetServerList(std::vector<external::VantaSDK::Server>{s, s});
    EXPECT_EQ(G.GetGlobal("COUNT").As<int>(), 2);
    EXPECT_EQ(G.GetGlobal("HOST").As<std::string>(), "127.0.0.1");
}

}  // namespace
}  // namespace vanta::test
