// The player: command line, input scripts, and whole runs of game folders.
#include "support/host_world.h"
#include "input_script.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/time.h"
#include "player.h"

namespace vanta::test {
namespace {

using player::Options;
using player::ParseArgs;

struct ArgCase {
    std::vector<std::string> args;
    const char* error;  // part of the message; nullptr: parses
};

TEST(PlayerArgs, UsageTable) {
    const ArgCase cases[] = {
        {{"run", "game"}, nullptr},
        {{"run", "game", "--frames", "600", "--fps", "30", "--screen", "1080x2340"}, nullptr},
        {{"run", "--persistent", "p", "game", "--input", "in.txt", "--quiet"}, nullptr},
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
    };
    for (const ArgCase& c : cases) {
        std::string error;
        bool help = false;
        std::optional<Options> o = ParseArgs(c.args, error, help);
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
    EXPECT_FALSE(ParseArgs({"--help"}, error, help));
    EXPECT_TRUE(help);
    EXPECT_FALSE(ParseArgs({"run", "g", "--help"}, error, help));
    EXPECT_TRUE(help);
    EXPECT_NE(player::HelpText().find("key down|up|press"), std::string::npos) << "help documents the input script";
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
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].frame, 3);
    EXPECT_TRUE(events[0].press);
    EXPECT_EQ(events[0].event.key, engine::KeyCode::Escape);
    EXPECT_EQ(events[1].event.type, T::KeyDown);
    EXPECT_EQ(events[1].event.key, engine::KeyCode::A);
    EXPECT_EQ(events[2].event.type, T::KeyUp);
    EXPECT_EQ(events[2].event.key, engine::KeyCode::A);
    EXPECT_EQ(events[3].event.type, T::TouchDown);
    EXPECT_EQ(events[3].event.id, 1);
    EXPECT_EQ(events[3].event.position.x, 10.5f);
    EXPECT_EQ(events[4].event.type, T::MouseDown);
    EXPECT_EQ(events[4].event.id, 2);
    EXPECT_EQ(events[5].event.type, T::MouseMove);
    EXPECT_EQ(events[6].event.type, T::Scroll);
    EXPECT_EQ(events[6].event.position.y, -1.0f);
    EXPECT_EQ(events[7].event.type, T::TouchCancel);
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
    };
    for (const auto& [text, part] : cases) {
        try {
            player::ParseInputScript(text);
            ADD_FAILURE() << "'" << text << "' parsed";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(part), std::string::npos) << text << ": " << e.what();
        }
    }
}

class PlayerRun : public HostWorld {
protected:
    std::filesystem::path Game(const std::string& launcher) {
        std::filesystem::path g = m_Dir / "game";
        WriteFile(g / "package/Resources/Game/Launch/Preload.lua.bytes", "");
        WriteFile(g / "package/Resources/Game/Launch/Launcher.lua.bytes", launcher);
        return g;
    }
    int RunGame(const std::filesystem::path& dir, std::optional<int> frames, std::optional<std::filesystem::path> input = {}) {
        Options o;
        o.gameDir = dir;
        o.frames = frames;
        o.quiet = true;
        o.input = input;
        o.persistent = m_Dir / "run-persistent";
        return player::Run(o);
    }
};

TEST_F(PlayerRun, TheDemoRunsCleanly) {
    EXPECT_EQ(RunGame(std::filesystem::path(VANTA_SOURCE_DIR) / "examples/demo", 600), 0);
    EXPECT_TRUE(Failures().empty()) << Failures().front();
    // The parts of the demo read from its packed StaticAssets after Assets.Initialize(Local).
    const char* expected[] = {
        "static asset: Welcome to the Vanta demo.",
        "[hall f002] loaded from the asset folder",
        "template Banner from its bundle: 2 children, layer 5",
        "instantiated Banner(Clone) at (0.00, 120.00, 0.00), scale (2.00, 2.00, 2.00); children Title, Frame",
        "Main runs (run 2 of the process",
    };
    for (const char* part : expected) {
        bool seen = false;
        for (const LoggedEntry& e : logged) seen |= e.message.find(part) != std::string::npos;
        EXPECT_TRUE(seen) << "the demo never logged: " << part;
    }
    bool copied = false;
    std::error_code ec;
    for (const auto& f : std::filesystem::directory_iterator(m_Dir / "run-persistent/assets/Lua/Game", ec))
        copied |= f.path().filename().string().rfind("Hall-", 0) == 0;
    EXPECT_TRUE(copied) << "the packed script (flag 1) was copied into the asset folder";
}

TEST_F(PlayerRun, ExitStatusTable) {
    struct Case {
        const char* name;
        const char* launcher;
        std::optional<int> frames;
        int status;
    };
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
        Reset();
        std::filesystem::remove_all(m_Dir / "game");
        EXPECT_EQ(RunGame(Game(c.launcher), c.frames), c.status) << c.name;
    }
}

TEST_F(PlayerRun, InputScriptReachesTheGame) {
    std::filesystem::path g = Game(
        "BACKS = 0 VantaHelper.onBackButtonPressed = function() BACKS = BACKS + 1 end "
        "Vanta.Scheduler.Update(function() if Input.GetKeyDown(KeyCode.Space) then "
        "Vanta.Scheduler.Timeout(function() if BACKS == 1 then Application.Quit() else Debug.LogError('no back key') end end) end end)");
    WriteFile(m_Dir / "input.txt", "5 key press Escape\n8 key press Space\n");
    EXPECT_EQ(RunGame(g, 60, m_Dir / "input.txt"), 0);
    EXPECT_EQ(engine::Time::frameCount(), 9) << "quit in the frame after the Space press";
    WriteFile(m_Dir / "bad.txt", "5 key press Nothing\n");
    EXPECT_EQ(RunGame(g, 60, m_Dir / "bad.txt"), 1);
}

TEST_F(PlayerRun, MissingFoldersAreErrors) {
    EXPECT_EQ(RunGame(m_Dir / "absent", 5), 1);
    std::filesystem::create_directories(m_Dir / "nopkg");
    EXPECT_EQ(RunGame(m_Dir / "nopkg", 5), 1);
}

}  // namespace
}  // namespace vanta::test
