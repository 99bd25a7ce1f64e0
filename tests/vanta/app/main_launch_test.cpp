// The launch component: resolution cap, start sequence, reload hook, one-time events.
#include "host_fixture.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "vanta/host/main_launch.h"

namespace vanta::test {
namespace {

using game::Main;
using game::VantaLua;

struct CapCase {
    int width, height;
    Main::Size expected;  // (0, 0): left alone
};

// The long side comes down to 1920 and the short side, rounded up, becomes the width. For
// 1080x2340 the ratio is about 2.1667 and 1920 / 2.1667 is about 886.2, which gives 887; rounding
// to the nearest would give 886.
TEST(MainResolution, CapTable) {
    const CapCase cases[] = {
        {1080, 2340, {887, 1920}},  // portrait, long side over the cap
        {2340, 1080, {887, 1920}},  // landscape: the short side still becomes the width
        {1080, 1920, {0, 0}},       // long side equals the cap
        {720, 1280, {0, 0}},        // below the cap
        {1440, 3200, {864, 1920}},  // 1920 / 2.2222223f is 863.99994: rounds up to 864
        {1920, 1920, {0, 0}},       // square at the cap
        {2000, 2000, {1920, 1920}}, // square over the cap: ratio 1
        {1, 4000, {1, 1920}},       // a sliver never becomes 0 wide
    };
    for (const CapCase& c : cases) {
        Main::Size s = Main::CappedResolution(c.width, c.height);
        EXPECT_EQ(s, c.expected) << c.width << "x" << c.height << " gave " << s.width << "x" << s.height;
    }
}

// The scripts count their own runs in Lua globals, so a test reads from the Lua state how often
// the launch ran each of them.
class MainLaunch : public HostFixture {
protected:
    void WriteLaunchScripts() {
        // PRELOAD_SAW_APP notes during the preload whether App was already there; looking at App
        // afterwards could not tell the order.
        WriteGameScript("Launch.Preload", "PRELOADS = (PRELOADS or 0) + 1 PRELOAD_SAW_APP = App ~= nil");
        WriteGameScript("Launch.Launcher", "LAUNCHES = (LAUNCHES or 0) + 1");
        WriteGameScript("Main", "MAIN_RUNS = (MAIN_RUNS or 0) + 1");
    }
    engine::SceneObject* AddMain() {
        auto* go = engine::SceneObject::Create("Main");
        go->AddComponent<Main>();
        return go;
    }
    // A global that was never set reads as 0, so a script that has not run counts as 0 runs. The
    // Lua state must exist by then.
    static int Global(const char* name) {
        lua::LuaRef v = VantaLua::G()->GetGlobal(name);
        return v.isNil() ? 0 : v.As<int>();
    }
    static int TrackCalls(const std::string& event) {
        int n = 0;
        // Goes through the recorded native calls and counts those whose first argument is the
        // event name. The check for empty arguments has to come before args[0].
        for (const native_sdk::CallRecord& r : native_sdk::Java::CallsTo("TrackEvent"))
            if (!r.args.empty() && r.args[0].IsString() && r.args[0].ToString() == event) ++n;
        return n;
    }
};

TEST_F(MainLaunch, StartRunsTheSequence) {
    WriteLaunchScripts();
    // The size is set before the component starts, because the start sequence derives its
    // resolution request from it.
    engine::Screen::HostSetSize(1080, 2340);
    AddMain();
    Frames(1);  // Start: preload runs at once, the launcher after registration
    ASSERT_NE(VantaLua::G(), nullptr);
    EXPECT_EQ(Global("PRELOADS"), 1);
    EXPECT_EQ(VantaLua::rootPath(), game::VantaHelper::assetsPath() + "/Lua");
    EXPECT_EQ(VantaLua::packagePaths(), std::vector<std::string>{"Game"});
    const auto& req = engine::Screen::lastResolutionRequest();
    ASSERT_TRUE(req.has_value());
    // The capped size of 1080x2340, as in the table above.
    EXPECT_EQ(req->width, 887);
    EXPECT_EQ(req->height, 1920);
    EXPECT_EQ(req->refreshRate, 0);
    Frames(2);
    EXPECT_EQ(Global("LAUNCHES"), 1);

    lua::LuaState& G = *VantaLua::G();
    EXPECT_TRUE(G.GetGlobal("__FINAL").As<bool>());
    EXPECT_TRUE(G.GetGlobal("__USESDK").As<bool>());
    EXPECT_TRUE(G.GetGlobal("__GOOGLEPLAY").As<bool>());
    EXPECT_EQ(G.GetGlobal("__VERCODE").As<int>(), 3);
    EXPECT_TRUE(G.GetGlobal("PRELOAD_SAW_APP").As<bool>());
    EXPECT_EQ(G.GetGlobal("App.version").As<std::string>(), engine::Application::version());
    EXPECT_EQ(G.GetGlobal("App.persistentDataPath").As<std::string>(), game::VantaHelper::persistentDataPath());
    EXPECT_EQ(G.GetGlobal("App.staticAssetsPath").As<std::string>(), game::VantaHelper::staticAssetsPath());
    EXPECT_EQ(G.GetGlobal("App.assetsPath").As<std::string>(), game::VantaHelper::assetsPath());
    EXPECT_EQ(G.GetGlobal("App.dataPath").As<std::string>(), game::VantaHelper::dataPath());

    // The log lines of the sequence, in order.
    std::vector<std::string> seq;
    // Other log lines are left out, so the comparison checks both the order of these three and
    // that each came once.
    for (const std::string& l : lines)
        if (l == "Log: lua preload." || l == "Log: lua precomplete." || l == "Log: lua completed.") seq.push_back(l);
    EXPECT_EQ(seq, (std::vector<std::string>{"Log: lua preload.", "Log: lua precomplete.", "Log: lua completed."}));
    EXPECT_EQ(TrackCalls("PhoneType"), 1);
    EXPECT_EQ(TrackCalls("OpenApp"), 1);
    // The streamed front() is evaluated only when the check fails, so it is not called on an empty
    // vector.
    EXPECT_TRUE(Failures().empty()) << Failures().front();
}

TEST_F(MainLaunch, ScreenAtTheCapIsLeftAlone) {
    WriteLaunchScripts();
    engine::Screen::HostSetSize(1080, 1920);
    AddMain();
    Frames(1);
    // At the cap no request is made at all, not even one for the same size.
    EXPECT_FALSE(engine::Screen::lastResolutionRequest().has_value());
}

TEST_F(MainLaunch, ReloadRunsMainAgain) {
    WriteLaunchScripts();
    AddMain();
    Frames(3);
    game::VantaHelper::Reload();
    Frames(1);
    EXPECT_EQ(Count("Log: Reload"), 1);
    // The launch itself does not run this script, so 1 stands for the one reload.
    EXPECT_EQ(Global("MAIN_RUNS"), 1);
    EXPECT_EQ(Global("LAUNCHES"), 1) << "the launcher is not run again";
}

TEST_F(MainLaunch, SecondStartRunsAtOnceAndHooksReloadTwice) {
    WriteLaunchScripts();
    AddMain();
    Frames(3);
    // The second start keeps this state, which is why the script counters below go on from their
    // first values.
    lua::LuaState* first = VantaLua::G();
    std::vector<int> progress;
    AddMain();
    Frames(1);  // the second component's Start
    EXPECT_EQ(VantaLua::G(), first) << "no second state";
    EXPECT_EQ(Global("PRELOADS"), 2) << "the preload hook runs again";
    EXPECT_EQ(Global("LAUNCHES"), 2) << "the launcher runs at once";
    EXPECT_EQ(Count("Log: lua completed."), 2);
    game::VantaHelper::Reload();
    Frames(1);
    EXPECT_EQ(Count("Log: Reload"), 2) << "each start added the handler";
    EXPECT_EQ(Global("MAIN_RUNS"), 2) << "both handlers run the file";
    EXPECT_EQ(TrackCalls("OpenApp"), 1) << "one-time events stay sent";
}

TEST_F(MainLaunch, OneTimeEventsAreNotSentOnASecondLaunch) {
    WriteLaunchScripts();
    AddMain();
    Frames(2);
    // Without this save the next launch could not know which events were already sent.
    engine::Application::HostQuit();  // saves the persistent store
    EXPECT_EQ(TrackCalls("PhoneType"), 1);
    // The reset also empties the record of native calls, so the zeros below speak of the second
    // launch alone.
    Reset(false);  // the same installation, started again
    WriteLaunchScripts();
    AddMain();
    Frames(2);
    EXPECT_EQ(TrackCalls("PhoneType"), 0);
    EXPECT_EQ(TrackCalls("OpenApp"), 0);
}

TEST_F(MainLaunch, MissingLauncherIsReported) {
    // The preload script exists but is empty, so the launch gets past it and fails at the
    // launcher.
    WriteGameScript("Launch.Preload", "");
    AddMain();
    Frames(3);
    bool found = false;
    for (const std::string& f : Failures()) found = found || f.find("Can't find Launch/Launcher.lua") != std::string::npos;
    EXPECT_TRUE(found) << "the loader's error is logged";
    EXPECT_EQ(Count("Log: lua completed."), 0);
}

}  // namespace
}  // namespace vanta::test
