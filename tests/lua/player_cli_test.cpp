// The built `vanta` as a user runs it: launch failures without --frames,
// signals, --stats, `vanta new` and byte-for-byte repeatable output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "player_process.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;

class PlayerCli : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_Dir = fs::temp_directory_path() / ("vanta-cli-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        fs::create_directories(m_Dir);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    static void WriteFile(const fs::path& p, const std::string& text) {
        fs::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    // A game folder; a null script is left out.
    fs::path Game(const std::string& name, const char* preload, const char* launcher) {
        fs::path g = m_Dir / name;
        fs::create_directories(g / "package/Resources/Game/Launch");
        if (preload) WriteFile(g / "package/Resources/Game/Launch/Preload.lua.bytes", preload);
        if (launcher) WriteFile(g / "package/Resources/Game/Launch/Launcher.lua.bytes", launcher);
        return g;
    }
    // Whether any .persistent-* folder is left in the game folder.
    static bool PersistentLeft(const fs::path& g) {
        std::error_code ec;
        for (const auto& e : fs::directory_iterator(g, ec))
            if (e.path().filename().string().rfind(".persistent-", 0) == 0) return true;
        return false;
    }
    fs::path m_Dir;
};

// Every way a launch can fail ends the run at once with status 1 and the
// error logged once; none of these runs has --frames, so a player that kept
// stepping would be killed by the safety timeout (-1).
TEST_F(PlayerCli, LaunchFailuresExitWithOne) {
    struct Case {
        const char* name;
        const char* preload;   // nullptr: missing
        const char* launcher;  // nullptr: missing
        bool noResources;
        const char* error;     // logged exactly once
    };
    const Case cases[] = {
        {"missing launcher", "", nullptr, false, "Can't find Launch/Launcher.lua"},
        {"missing preload", nullptr, "", false, "Can't find Launch/Preload.lua"},
        {"syntax error in the launcher", "", "local x = = 1", false, "Launch.Launcher:1:"},
        {"syntax error in the preload", "x = = 1", "", false, "Launch.Preload:1:"},
        {"top-level error in the launcher", "", "error('launcher broke')", false, "launcher broke"},
        {"top-level error in the preload", "error('preload broke')", "", false, "preload broke"},
        {"a package without Resources", "", "", true, "Can't find Launch/Preload.lua"},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path g = Game("game" + std::to_string(i++), c.preload, c.launcher);
        if (c.noResources) fs::remove_all(g / "package/Resources");
        VantaProcess p({"run", g.string(), "--quiet"}, g / "log");
        EXPECT_EQ(p.Wait(), 1);
        const std::string err = p.err();
        EXPECT_EQ(CountOf(err, c.error), 1) << err;
        EXPECT_EQ(CountOf(err, "[Exception]"), 1) << err;
        EXPECT_NE(err.find("vanta: the game did not start"), std::string::npos) << err;
        EXPECT_FALSE(PersistentLeft(g)) << "the temporary persistent folder was removed";
    }
}

// SIGINT and SIGTERM end the frame loop; the run cleans up (the temporary
// persistent folder goes) and exits with 128 + the signal.
TEST_F(PlayerCli, SignalsEndTheRunAndCleanUp) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        fs::path g = Game("game" + std::to_string(sig), "",
                          "Debug.LogError('running') Vanta.Scheduler.Interval(function() end, 1)");
        VantaProcess p({"run", g.string(), "--quiet"}, g / "log");
        ASSERT_TRUE(p.WaitForErr("[Error] running")) << p.err();
        EXPECT_TRUE(PersistentLeft(g));
        p.Signal(sig);
        EXPECT_EQ(p.Wait(), 128 + sig);
        EXPECT_FALSE(PersistentLeft(g)) << "the temporary persistent folder was removed";
    }
}

// A frame that never ends (a script in an endless loop) cannot reach the
// frame boundary: the second Ctrl-C ends the process at once.
TEST_F(PlayerCli, SecondInterruptEndsAtOnce) {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer holds a signal back until the thread next enters the C
    // library, which a script spinning in Lua never does.
    GTEST_SKIP() << "signals wait for a safe point under ThreadSanitizer";
#endif
    fs::path g = Game("game", "", "Vanta.Scheduler.Timeout(function() Debug.LogError('spinning') while true do end end)");
    VantaProcess p({"run", g.string(), "--quiet"}, g / "log");
    ASSERT_TRUE(p.WaitForErr("[Error] spinning")) << p.err();
    p.Signal(SIGINT);
    // Two signals sent back to back may merge into one pending signal: repeat
    // the second until the process has gone.
    int status = -1;
    for (int i = 0; i < 200 && status == -1; ++i) {
        p.Signal(SIGINT);
        status = p.Poll(0.05);
    }
    EXPECT_EQ(status, 128 + SIGINT);
}

TEST_F(PlayerCli, StatsPrintOncePerSecondOfGameTime) {
    fs::path g = Game("game", "", "");
    VantaProcess p({"run", g.string(), "--quiet", "--stats", "--frames", "25", "--fps", "10"}, g / "log");
    EXPECT_EQ(p.Wait(), 0) << p.err();
    const std::string err = p.err();
    EXPECT_EQ(CountOf(err, "[stats] frame "), 2) << err;
    EXPECT_NE(err.find("draw calls - | Lua "), std::string::npos) << err;
    EXPECT_NE(err.find(" refs | objects "), std::string::npos) << err;
}

TEST_F(PlayerCli, NewWritesAGameThatRuns) {
    const fs::path g = m_Dir / "fresh";
    {
        VantaProcess p({"new", g.string()}, m_Dir / "log-new");
        EXPECT_EQ(p.Wait(), 0) << p.err();
    }
    {
        VantaProcess p({"run", g.string(), "--frames", "130"}, m_Dir / "log-run");
        EXPECT_EQ(p.Wait(), 0) << p.err();
        const std::string out = p.out();
        EXPECT_NE(out.find("[main] hello from Main"), std::string::npos) << out;
        EXPECT_NE(out.find("[main] 2 s"), std::string::npos) << out;
        EXPECT_EQ(p.err(), "");
    }
    {
        // A second `new` into the same folder refuses and leaves the files alone.
        WriteFile(g / "package/Resources/Game/Main.lua.bytes", "-- mine");
        VantaProcess p({"new", g.string()}, m_Dir / "log-again");
        EXPECT_EQ(p.Wait(), 1);
        EXPECT_NE(p.err().find("exists already; nothing was written"), std::string::npos) << p.err();
        std::ifstream in(g / "package/Resources/Game/Main.lua.bytes");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text, "-- mine");
    }
    VantaProcess usage({"new"}, m_Dir / "log-usage");
    EXPECT_EQ(usage.Wait(), 2);
}

// Same input, same output: the demo twice, and a game whose SDK event carries
// many keys (their traversal order follows a per-state hash seed).
TEST_F(PlayerCli, OutputIsTheSameOnEveryRun) {
    std::string keys;
    for (int k = 0; k < 24; ++k) keys += "k" + std::to_string(k) + " = " + std::to_string(k) + ", ";
    fs::path g = Game("game", "", ("Vanta.External.VantaSDK.TrackEvent('Many', { " + keys + "})").c_str());
    const std::pair<fs::path, std::vector<std::string>> runs[] = {
        {fs::path(VANTA_SOURCE_DIR) / "examples/demo", {"--frames", "600", "--input", VANTA_SOURCE_DIR "/examples/demo/input.txt"}},
        {g, {"--frames", "5"}},
    };
    for (const auto& [dir, extra] : runs) {
        SCOPED_TRACE(dir.string());
        std::string first;
        for (int run = 0; run < 2; ++run) {
            // One persistent folder, emptied between the runs: the output may name it.
            fs::remove_all(m_Dir / "p");
            std::vector<std::string> args{"run", dir.string(), "--persistent", (m_Dir / "p").string()};
            args.insert(args.end(), extra.begin(), extra.end());
            VantaProcess p(args, m_Dir / ("log" + std::to_string(run)));
            EXPECT_EQ(p.Wait(), 0) << p.err();
            if (run == 0) first = p.out();
            else EXPECT_EQ(p.out(), first);
        }
    }
}

}  // namespace
}  // namespace vanta::test
