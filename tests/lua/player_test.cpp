// The player: command line, input scripts, and whole runs of game folders.
#include <algorithm>
#include <chrono>
#include <functional>

#include "frame_stats.h"
#include "support/host_world.h"
#include "input_script.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/time.h"
#include "player.h"
#include "vanta/host/main_launch.h"

namespace vanta::test {
namespace {

using player::Options;
using player::ParseArgs;

// Checks the player from its parsers up to whole games. Tables feed argument lists to ParseArgs
// and script text to ParseInputScript, and FormatStats gets a filled sample; these tests use no
// fixture. PlayerRun builds on HostWorld: Game writes the launch scripts, RunGame fills Options
// and calls player::Run inside the test process, and the tests judge the run by its exit status
// and by the lines gathered in logged. Some reach into a running game through Options::afterFrame,
// to change a script or load a scene between frames.
struct ArgCase {
    std::vector<std::string> args;
    const char* error;  // part of the message; nullptr: parses
};

TEST(PlayerArgs, UsageTable) {
    const ArgCase cases[] = {
        {{"run", "game"}, nullptr},
        {{"run", "game", "--frames", "600", "--fps", "30", "--screen", "1080x2340"}, nullptr},
        {{"run", "--persistent", "p", "game", "--input", "in.txt", "--quiet"}, nullptr},
        {{"run", "game", "--fast", "--watch", "--stats"}, nullptr},
        {{}, "missing command"},
        {{"play", "game"}, "unknown command 'play'"},
        {{"run"}, "run needs a game folder"},
        {{"run", "a", "b"}, "more than one game folder"},
        {{"run", "game", "--frames"}, "--frames needs"},
        {{"run", "game", "--frames", "-1"}, "--frames needs a whole number"},
        {{"run", "game", "--frames", "1.5"}, "--frames needs a whole number"},
        {{"run", "game", "--fps", "0"}, "--fps needs a number above 0"},
        {{"run", "game", "--fps", "nan"}, "--fps needs a number above 0"},
        {{"run", "game", "--screen", "1080"}, "--screen needs WIDTHxHEIGHT"},
        {{"run", "game", "--screen", "0x100"}, "--screen needs WIDTHxHEIGHT"},
        {{"run", "game", "--screen", "10x10x"}, "--screen needs WIDTHxHEIGHT"},
        {{"run", "game", "--bogus"}, "unknown option '--bogus'"},
        {{"run", "game", "--lua-memory", "0"}, "--lua-memory needs a whole number of MB"},
        {{"run", "game", "--lua-memory", "1.5"}, "--lua-memory needs a whole number of MB"},
        {{"run", "game", "--lua-memory"}, "--lua-memory needs a size in MB"},
    };
    for (const ArgCase& c : cases) {
        std::string error;
        bool help = false;
        std::optional<Options> o = ParseArgs(c.args, error, help);
        // Bad input is an error and not a request for help, and that includes an empty argument
        // list.
        EXPECT_FALSE(help);
        if (!c.error) {
            EXPECT_TRUE(o.has_value()) << error;
        } else {
            EXPECT_FALSE(o.has_value());
            EXPECT_NE(error.find(c.error), std::string::npos) << "'" << error << "' lacks '" << c.error << "'";
        }
    }
    std::string error;
    bool help = false;
    std::optional<Options> o = ParseArgs({"run", "g", "--frames", "7", "--fps", "30", "--screen", "800x600"}, error, help);
    ASSERT_TRUE(o);
    EXPECT_EQ(o->frames, 7);
    EXPECT_EQ(o->fps, 30.0f);
    EXPECT_EQ(o->screenWidth, 800);
    EXPECT_EQ(o->screenHeight, 600);
    // No --lua-memory was given, so this is the default; the next parse shows that the option
    // replaces it.
    EXPECT_EQ(o->luaMemoryMB, 1024);
    o = ParseArgs({"run", "g", "--lua-memory", "64"}, error, help);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->luaMemoryMB, 64);
    // A help request yields no Options, just as an error does, so a caller has to look at the help
    // flag to tell the two apart.
    EXPECT_FALSE(ParseArgs({"--help"}, error, help));
    EXPECT_TRUE(help);
    EXPECT_FALSE(ParseArgs({"run", "g", "--help"}, error, help));
    EXPECT_TRUE(help);
    EXPECT_NE(player::HelpText().find("key down|up|press"), std::string::npos) << "help documents the input script";
    o = ParseArgs({"run", "g", "--fast", "--watch", "--stats"}, error, help);
    ASSERT_TRUE(o);
    EXPECT_TRUE(o->fast && o->watch && o->stats);
    // Every option of run is in the usage lines and described below them.
    const std::string text = player::HelpText();
    // The usage lines end at the first blank line. An option counts as listed there when it
    // follows an opening bracket, and as described when two spaces stand before it and one after
    // it, so changing the layout of the help text breaks these checks.
    const std::string usage = text.substr(0, text.find("\n\n"));
    for (const char* opt : {"--frames", "--fps", "--fast", "--screen", "--persistent", "--input", "--quiet", "--watch", "--stats"}) {
        EXPECT_NE(usage.find(std::string("[") + opt), std::string::npos) << opt << " is missing from the usage lines";
        EXPECT_NE(text.find(std::string("  ") + opt + " "), std::string::npos) << opt << " is not described";
    }
    EXPECT_NE(usage.find("vanta new DIR"), std::string::npos);
}

TEST(PlayerStats, FormatsEveryField) {
    player::StatsSample s;
    s.meanMs = 1.234;
    s.worstMs = 9.5;
    s.luaBytes = 2048;
    s.luaRefs = 12;
    s.engineObjects = 41;
    // Times are rounded to two decimals, so 1.234 prints as 1.23, and 2048 bytes divided by 1024
    // give 2 KiB. drawCalls has not been set yet, which prints as a dash.
    EXPECT_EQ(player::FormatStats(s), "[stats] frame 1.23 ms mean, 9.50 ms worst | draw calls - | Lua 2 KiB, 12 refs | objects 41");
    s.drawCalls = 7;
    // Without luaBytes the whole Lua part shrinks to a dash: the 12 refs are still in the sample
    // but are not printed.
    s.luaBytes.reset();
    EXPECT_EQ(player::FormatStats(s), "[stats] frame 1.23 ms mean, 9.50 ms worst | draw calls 7 | Lua - | objects 41");
}

TEST(PlayerInput, ParsesEveryForm) {
    using T = engine::InputEvent::Type;
    auto events = player::ParseInputScript(
        "# comment\n"
        "\n"
        "3 key press Escape   # back\n"
        "4 key down A\n"
        "5 key up 97\r\n"
        "6 touch down 1 10.5 20\n"
        "7 mouse down 2 5 6\n"
        "8 mouse move 1 2\n"
        "9 wheel 0 -1\n"
        "2 touch cancel 0 0 0");
    // Ten lines give eight events, because the comment line and the blank line produce none.
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].frame, 3);
    // A press stays a single event with a flag; the parser does not split it into a down and an up
    // event.
    EXPECT_TRUE(events[0].press);
    EXPECT_EQ(events[0].event.key, engine::KeyCode::Escape);
    EXPECT_EQ(events[1].event.type, T::KeyDown);
    EXPECT_EQ(events[1].event.key, engine::KeyCode::A);
    EXPECT_EQ(events[2].event.type, T::KeyUp);
    // The script line says 97: a key can be given by its number as well as by its name. That line
    // also ends in a carriage return, which must not become part of the number.
    EXPECT_EQ(events[2].event.key, engine::KeyCode::A);
    EXPECT_EQ(events[3].event.type, T::TouchDown);
    EXPECT_EQ(events[3].event.id, 1);
    EXPECT_EQ(events[3].event.position.x, 10.5f);
    EXPECT_EQ(events[4].event.type, T::MouseDown);
    EXPECT_EQ(events[4].event.id, 2);
    EXPECT_EQ(events[5].event.type, T::MouseMove);
    EXPECT_EQ(events[6].event.type, T::Scroll);
    // A wheel event has no position of its own and carries its two scroll amounts in that field,
    // here 0 and -1.
    EXPECT_EQ(events[6].event.position.y, -1.0f);
    // This line has the lowest frame, 2, yet comes last: events keep the order of the text and are
    // not sorted by frame.
    EXPECT_EQ(events[7].event.type, T::TouchCancel);
}

TEST(PlayerInput, TextLinesCarryTypedText) {
    // C++ halves the doubled backslashes, so the parser sees single ones. For the pair D83D and
    // DE00 the character is 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, which takes four bytes in
    // UTF-8. D83D alone is written as the three bytes ED A0 BD.
    const std::pair<const char*, std::string> cases[] = {
        {"5 text \"abc\"", "abc"},
        {"5 text \"a # b\"  # the quotes keep their '#'", "a # b"},
        {"5 text \"\\\"q\\\\ \\n\\t\"", "\"q\\ \n\t"},
        {"5 text \"中文\"", "中文"},
        {"5 text \"\\u4E2D\\U0001F600\"", "中\xF0\x9F\x98\x80"},
        // Two escaped halves make one character; a half alone stays a lone surrogate.
        {"5 text \"\\uD83D\\uDE00\"", "\xF0\x9F\x98\x80"},
        {"5 text \"\\uD83Dx\"", "\xED\xA0\xBDx"},
        {"5 text \"\"", ""},
    };
    for (const auto& [line, want] : cases) {
        auto events = player::ParseInputScript(line);
        // The row with empty quotes must give an event too, one that carries an empty text.
        ASSERT_EQ(events.size(), 1u) << line;
        EXPECT_EQ(events[0].frame, 5);
        EXPECT_EQ(events[0].event.type, engine::InputEvent::Type::Text) << line;
        EXPECT_EQ(events[0].event.text, want) << line;
    }
}

TEST(PlayerInput, ErrorsNameTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"x key down A", "line 1: the frame"},
        {"0 key down A", "line 1: the frame"},
        {"1 key down", "line 1: expected"},
        {"1 key hold A", "line 1: a key action"},
        {"1 key down NoSuchKey", "line 1: unknown key"},
        {"1 key down 512", "line 1: unknown key"},
        {"\n\n1 touch down 0 1", "line 3: expected"},
        {"1 touch down 99 1 1", "line 1: the finger"},
        {"1 touch down 0 x 1", "line 1: x must be a number"},
        {"1 mouse click 0 1 1", "line 1: a mouse action"},
        {"1 wheel 1", "line 1: expected"},
        {"1 joystick 1 1", "line 1: unknown device"},
        {"1", "line 1: expected"},
        {"1 text abc", "line 1: expected '<frame> text"},
        {"1 text \"abc", "line 1: the text has no closing quote"},
        {"1 text \"a\\", "line 1: the text ends inside an escape"},
        {"1 text \"\\x\"", "line 1: unknown escape"},
        {"1 text \"\\u12\"", "line 1: \\u takes 4 hex digits"},
        {"1 text \"\\U00110000\"", "line 1: no character beyond"},
        {"1 text \"a\" b", "line 1: nothing may follow"},
        {"0 text \"a\"", "line 1: the frame"},
    };
    for (const auto& [text, part] : cases) {
        try {
            player::ParseInputScript(text);
            // Reached when nothing was thrown. An exception of another type is not caught below,
            // and GoogleTest reports it as a failure of the whole test.
            ADD_FAILURE() << "'" << text << "' parsed";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << text << ": " << e.what();
        }
    }
}

class PlayerRun : public HostWorld {
protected:
    // The preload script is empty but has to exist, since a launch without it fails. The folder
    // name is fixed, so a second call overwrites both scripts and leaves other files in the folder
    // as they are.
    std::filesystem::path Game(const std::string& launcher) {
        std::filesystem::path g = m_Dir / "game";
        WriteFile(g / "package/Resources/Game/Launch/Preload.lua.bytes", "");
        WriteFile(g / "package/Resources/Game/Launch/Launcher.lua.bytes", launcher);
        return g;
    }
    // Returns the exit status of the player. An empty frames sets no limit, so the script must
    // quit by itself or the call does not come back.
    int RunGame(const std::filesystem::path& dir, std::optional<int> frames, std::optional<std::filesystem::path> input = {},
                std::function<void(Options&)> more = {}) {
        Options o;
        o.gameDir = dir;
        o.frames = frames;
        o.quiet = true;
        o.input = input;
        // Lies inside the fixture's folder, so it is removed with it and a test can look into it
        // after the run.
        o.persistent = m_Dir / "run-persistent";
        // Called last, so a test can override the values set above as well as add its own.
        if (more) more(o);
        return player::Run(o);
    }
    // Frame counts of the logged lines that start with `tag` ("<tag> <frame>").
    std::vector<int> FramesOf(const std::string& tag) const {
        std::vector<int> out;
        // For the tag "one" the line "one 12" gives 12. The space after the tag keeps longer words
        // out, and rfind with position 0 matches at the start of the line alone. Text that is not
        // a number after the tag makes stoi throw.
        for (const LoggedEntry& e : logged)
            if (e.message.rfind(tag + " ", 0) == 0) out.push_back(std::stoi(e.message.substr(tag.size() + 1)));
        return out;
    }
    bool Logged(const std::string& part) const {
        for (const LoggedEntry& e : logged)
            if (e.message.find(part) != std::string::npos) return true;
        return false;
    }
};

TEST_F(PlayerRun, TheDemoRunsCleanly) {
    EXPECT_EQ(RunGame(std::filesystem::path(VANTA_SOURCE_DIR) / "examples/demo", 600), 0);
    // The message after the check is evaluated only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(Failures().empty()) << Failures().front();
    // The parts of the demo read from its packed StaticAssets after Assets.Initialize(Local).
    const char* expected[] = {
        "static asset: Welcome to the Vanta demo.",
        "[hall f002] loaded from the asset folder",
        "template Banner from its bundle: 2 children, layer 5",
        "instantiated Banner(Clone) at (0.00, 120.00, 0.00), scale (2.00, 2.00, 2.00); children Title, Frame",
        "Main runs (run 2 of the process",
        "] opened HallScreen(Clone): 欢迎来到星星大厅 / Welcome to the star hall",
    };
    for (const char* part : expected) {
        bool seen = false;
        for (const LoggedEntry& e : logged) seen |= e.message.find(part) != std::string::npos;
        EXPECT_TRUE(seen) << "the demo never logged: " << part;
    }
    bool copied = false;
    std::error_code ec;
    // With the error_code, a missing folder gives an empty loop instead of an exception; copied
    // then stays false and the check below reports it.
    for (const auto& f : std::filesystem::directory_iterator(m_Dir / "run-persistent/assets/Lua/Game", ec))
        copied |= f.path().filename().string().rfind("Hall-", 0) == 0;
    EXPECT_TRUE(copied) << "the packed script (flag 1) was copied into the asset folder";
}

// The demo's input script taps the hall screen's button once; the stage's drag
// before it does not reach the screen.
TEST_F(PlayerRun, TheDemoScreenCountsTheScriptedTap) {
    const std::filesystem::path demo = std::filesystem::path(VANTA_SOURCE_DIR) / "examples/demo";
    EXPECT_EQ(RunGame(demo, 200, demo / "input.txt"), 0);
    EXPECT_TRUE(Failures().empty()) << Failures().front();
    std::vector<std::string> taps;
    // Cuts off the bracketed prefix and the space after it, so the comparison does not depend on
    // what the brackets hold.
    for (const LoggedEntry& e : logged)
        if (e.message.rfind("[screen ", 0) == 0 && e.message.find("button tapped") != std::string::npos)
            taps.push_back(e.message.substr(e.message.find(']') + 2));
    // Comparing the whole list catches a tap that is missing as well as one that is counted twice.
    EXPECT_EQ(taps, (std::vector<std::string>{"button tapped: 点击 Taps: 1"}));
}

TEST_F(PlayerRun, ExitStatusTable) {
    struct Case {
        const char* name;
        const char* launcher;
        std::optional<int> frames;
        int status;
    };
    // Error lines and a nonzero quit code both end in status 1, and Quit(3) shows that the code
    // itself is not passed on. Warnings and running out of frames leave the status at 0.
    const Case cases[] = {
        {"quits by itself", "Vanta.Scheduler.Timeout(function() Application.Quit() end, 0.2)", std::nullopt, 0},
        {"runs out of frames", "", 30, 0},
        {"a script error at start", "error('launcher broke')", 5, 1},
        {"an error in a callback", "Vanta.Scheduler.Timeout(function() error('late') end)", 10, 1},
        {"an error logged by the script", "Debug.LogError('bad')", 5, 1},
        {"a warning is fine", "Debug.LogWarning('careful')", 5, 0},
        {"quit with a code", "Application.Quit(3)", 10, 1},
    };
    for (const Case& c : cases) {
        // All cases run in one process, so state and log lines of the last game would otherwise
        // carry over into the next.
        Reset();
        std::filesystem::remove_all(m_Dir / "game");
        EXPECT_EQ(RunGame(Game(c.launcher), c.frames), c.status) << c.name;
    }
}

TEST_F(PlayerRun, InputScriptReachesTheGame) {
    // The launcher counts back button calls and checks the count when Space arrives. A count other
    // than 1 logs an error, which turns the exit status into 1.
    std::filesystem::path g = Game(
        "BACKS = 0 VantaHelper.onBackButtonPressed = function() BACKS = BACKS + 1 end "
        "Vanta.Scheduler.Update(function() if Input.GetKeyDown(KeyCode.Space) then "
        "Vanta.Scheduler.Timeout(function() if BACKS == 1 then Application.Quit() else Debug.LogError('no back key') end end) end end)");
    WriteFile(m_Dir / "input.txt", "5 key press Escape\n8 key press Space\n");
    EXPECT_EQ(RunGame(g, 60, m_Dir / "input.txt"), 0);
    // Space is pressed in frame 8, and the Timeout set in that frame fires in the next one: 8 + 1
    // = 9.
    EXPECT_EQ(engine::Time::frameCount(), 9) << "quit in the frame after the Space press";
    // An unknown key makes the run fail even though the game folder is the one that has just
    // worked.
    WriteFile(m_Dir / "bad.txt", "5 key press Nothing\n");
    EXPECT_EQ(RunGame(g, 60, m_Dir / "bad.txt"), 1);
}

TEST_F(PlayerRun, MissingFoldersAreErrors) {
    EXPECT_EQ(RunGame(m_Dir / "absent", 5), 1);
    // This folder exists but has no package inside, which is a separate case from a folder that is
    // absent.
    std::filesystem::create_directories(m_Dir / "nopkg");
    EXPECT_EQ(RunGame(m_Dir / "nopkg", 5), 1);
}

// --watch end to end: a changed Main runs within two frames of the change being
// noticed; a change that does not compile is reported and the old code goes on.
TEST_F(PlayerRun, WatchReloadsChangedScripts) {
    std::filesystem::path g = Game("require('Main')");
    const std::filesystem::path main = g / "package/Resources/Game/Main.lua.bytes";
    auto version = [](const char* tag) {
        return std::string("Vanta.Scheduler.Update(function() print('") + tag + " ' .. Time.frameCount) end)\n";
    };
    WriteFile(main, version("one"));
    // Zero stands for "not yet", which is unambiguous because the first change waits for frame 10
    // or later.
    int changedAt = 0, brokenAt = 0;
    const int status = RunGame(g, 80, {}, [&](Options& o) {
        o.watch = true;
        o.afterFrame = [&](int) {
            // Frames before the launch is done are skipped, so the first change meets a Main that
            // is already running.
            if (game::Main::launchState() != game::Main::LaunchState::Done) return;
            const int now = engine::Time::frameCount();
            if (!changedAt && now >= 10) {
                WriteFile(main, version("two"));
                changedAt = now;
            } else if (changedAt && !brokenAt && now >= changedAt + 10) {
                // The first line is valid on its own; the appended second line breaks the file. It
                // comes at least ten frames after the first change, which gives the version "two"
                // time to run and be seen.
                WriteFile(main, version("three") + "local broken = = 1\n");
                brokenAt = now;
            }
        };
    });
    EXPECT_EQ(status, 0) << "a compile error under --watch is a warning, not a failure";
    ASSERT_TRUE(changedAt && brokenAt);
    EXPECT_TRUE(Logged("vanta --watch: frame ")) << "the reload names the frame";
    EXPECT_TRUE(Logged("Game/Main.lua.bytes changed; reloading"));
    const std::vector<int> one = FramesOf("one"), two = FramesOf("two");
    ASSERT_FALSE(one.empty());
    ASSERT_FALSE(two.empty()) << "the changed Main never ran";
    // With a change written in frame 10, "one" may print up to frame 12, and "two" has to start by
    // frame 12.
    EXPECT_LE(one.back(), changedAt + 2) << "the old code stopped after the reload";
    EXPECT_LE(two.front(), changedAt + 2) << "the new behaviour shows within two frames of the change";
    EXPECT_TRUE(Logged("vanta --watch: Game/Main.lua.bytes:2:")) << "the compile error names the file and line";
    // A file that does not compile runs none of its lines, so the valid first line prints nothing
    // either.
    EXPECT_TRUE(FramesOf("three").empty());
    EXPECT_GE(two.back(), brokenAt + 10) << "the old code goes on after the broken change";
    // Two files were written but one reload is expected: the broken version must not trigger a
    // second.
    EXPECT_EQ(std::count_if(logged.begin(), logged.end(), [](const LoggedEntry& e) { return e.message == "Reload"; }), 1);
}

// Without --frames a headless run is paced at --fps in real time: 30 frames
// at 60 fps cannot end in less than half a second (a lower bound only).
TEST_F(PlayerRun, RunsWithoutFramesArePaced) {
    std::filesystem::path g = Game("local n = 0 Vanta.Scheduler.Update(function() n = n + 1 if n == 30 then Application.Quit() end end)");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunGame(g, std::nullopt), 0);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Thirty frames have 29 gaps of 1/60 s between them, about 0.48 s. There is no upper bound,
    // since that would depend on the speed of the machine.
    EXPECT_GE(seconds, 29.0 / 60.0);
    Reset();
    EXPECT_EQ(RunGame(g, std::nullopt, {}, [](Options& o) { o.fast = true; }), 0) << "--fast runs unpaced to the same end";
}

// The SDK's receiver is kept across scene loads: after a single-mode load the
// answers still reach the scripts.
TEST_F(PlayerRun, SdkAnswersSurviveASingleSceneLoad) {
    // The fixture's own receiver would hide the player's: only the player's may answer.
    for (engine::SceneObject* o : engine::SceneManager::dontDestroyOnLoadScene()->GetRootObjects())
        if (o->name() == native_sdk::NativeSdk::receiverObjectName()) engine::Engine::DestroyImmediate(o);
    // The login waits 0.5 s so that the scene load from afterFrame comes first. A failed login
    // logs an error, which makes the status 1.
    std::filesystem::path g = Game(
        "Vanta.Scheduler.Timeout(function() Vanta.External.VantaSDK.Login(function(_, _, name) print('logged in as ' .. name) "
        "Application.Quit() end, function() Debug.LogError('login failed') end) end, 0.5)");
    bool loaded = false;
    const int status = RunGame(g, 120, {}, [&](Options& o) {
        o.afterFrame = [&](int) {
            // afterFrame is called again in later frames, so the flag limits the test to one load,
            // made once the launch is done.
            if (loaded || game::Main::launchState() != game::Main::LaunchState::Done) return;
            auto* next = engine::SceneAsset::Create("Scenes/Next.kiln", engine::StoredTree{});
            engine::SceneManager::LoadScene(*next, engine::LoadSceneMode::Single);
            loaded = true;
        };
    });
    // Without this check a run in which the scene load did not happen could pass as well.
    EXPECT_TRUE(loaded);
    EXPECT_EQ(status, 0);
    // Status 0 alone proves little, because 120 frames without an answer would also end in 0. This
    // line shows that the answer reached the script.
    EXPECT_TRUE(Logged("logged in as player"));
    EXPECT_FALSE(Logged("message dropped"));
}

}  // namespace
}  // namespace vanta::test
