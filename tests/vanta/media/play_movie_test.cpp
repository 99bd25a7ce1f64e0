// AudioManager.PlayMovie from scripts: the routine waits for the playback's end,
// then one frame, then calls onComplete. The clip is made with the ffmpeg command.
#include <cstdlib>

#include "platform/engine/services/input.h"
#include "platform/engine/services/time.h"
#include "platform/lua/lua_stack.h"
#include "platform/media/movie_player.h"
#include "support/host_world.h"

namespace vanta::test {
namespace {

namespace fs = std::filesystem;

// Plays a short generated movie through the script call and compares the frame in which playback
// ends with the frame in which the callback runs.
class PlayMovie : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        fs::path movies = m_Dir / "package" / "StaticAssets" / "Movies";
        fs::create_directories(movies);
        // Half a second at 10 frames per second gives five small pictures, so playback ends after
        // roughly 32 steps of 1/64 s.
        std::string cmd = "ffmpeg -v error -y -f lavfi -i \"color=c=blue:s=32x16:r=10:d=0.5\" -c:v ffv1 \"" +
                          (movies / "intro.mkv").string() + "\" >/dev/null 2>&1";
        // Skipping here leaves out the test body, but TearDown still runs, so it has to work
        // without a booted script host.
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the ffmpeg command cannot make the test clip";
        game::VantaLua::set_rootPath(root().string());
        WriteFile(root() / "Boot.lua", "BOOTED = true");
        game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        Frames(1, kDt);
    }
    void TearDown() override {
        // A movie that is still playing is stopped before the host around it is taken down.
        media::MoviePlayer::StopCurrent();
        HostWorld::TearDown();
    }
    static constexpr float kDt = 1.0f / 64;
    lua::LuaState& G() { return *game::VantaLua::G(); }
    // Steps until the playback is over; the frame (Time.frameCount) it ended in.
    int RunToEnd(int limit = 200) {
        // Playback is checked after each step, so the result is the frame that has just run. The
        // default limit of 200 steps is about 3 s, well beyond the clip; -1 means that it never
        // ended.
        for (int i = 0; i < limit; ++i) {
            Frames(1, kDt);
            if (!media::MoviePlayer::current()) return engine::Time::frameCount();
        }
        return -1;
    }
};

TEST_F(PlayMovie, OnCompleteRunsOneFrameAfterTheEnd) {
    G().DoString("AudioManager.PlayMovie('Movies/intro.mkv', false, function() DONE = Time.frameCount end)", "t");
    // The movie is current as soon as the script call returns, before a frame has been stepped.
    ASSERT_NE(media::MoviePlayer::current(), nullptr);
    int ended = RunToEnd();
    ASSERT_GT(ended, 0);
    EXPECT_TRUE(G().GetGlobal("DONE").isNil()) << "not in the frame the movie ended";
    Frames(1, kDt);
    EXPECT_EQ(G().GetGlobal("DONE").As<int>(), ended + 1);
    EXPECT_TRUE(Failures().empty()) << Failures().front();
}

TEST_F(PlayMovie, ATouchSkipsAndOnCompleteStillRuns) {
    G().DoString("AudioManager.PlayMovie('Movies/intro.mkv', true, function() DONE = Time.frameCount end)", "t");
    Frames(3, kDt);
    // Three frames are about 0.05 s of a 0.5 s clip, so an end within the next two steps can come
    // only from the touch.
    engine::Input::source().TouchDown(0, {4, 4});
    int ended = RunToEnd(2);
    // This also rules out the -1 that RunToEnd gives when the limit is reached.
    EXPECT_EQ(ended, engine::Time::frameCount());
    Frames(1, kDt);
    EXPECT_EQ(G().GetGlobal("DONE").As<int>(), ended + 1);
}

TEST_F(PlayMovie, WithoutOnCompleteOrWithAMissingFile) {
    G().DoString("AudioManager.PlayMovie('Movies/intro.mkv', false)", "t");
    EXPECT_GT(RunToEnd(), 0);
    // Steps past the frame where a callback would run, to show that leaving it out raises no
    // error.
    Frames(2, kDt);
    EXPECT_TRUE(Failures().empty()) << Failures().front();
    // A missing movie is an error in the log; the game goes on and onComplete runs.
    G().DoString("AudioManager.PlayMovie('Movies/none.mkv', true, function() MISSING_DONE = true end)", "t");
    Frames(2, kDt);
    EXPECT_TRUE(G().GetGlobal("MISSING_DONE").As<bool>());
    // The missing file is logged exactly once, and the callback adds no failure of its own.
    ASSERT_EQ(Failures().size(), 1u);
    EXPECT_NE(Failures()[0].find("Movies/none.mkv"), std::string::npos) << Failures()[0];
}

}  // namespace
}  // namespace vanta::test
