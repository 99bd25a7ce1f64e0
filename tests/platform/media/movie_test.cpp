// Full-screen movies on short clips the tests make with the ffmpeg command: each
// picture's red level is its number, and the sound is a steady tone.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include "platform/audio/audio_system.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/application.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/media/movie_decoder.h"
#include "platform/media/movie_player.h"

namespace vanta::media::test {
namespace {

namespace fs = std::filesystem;

// Plays generated clips through MoviePlayer and checks frame by frame which picture shows, when a
// movie ends and what the mixer puts out. The clips are made once for the suite, and their
// pictures can be told apart by red level alone. Movie time moves through Engine::Step(kDt); 1/64
// is exact in binary, so 64 steps are exactly one second and frame counts can be compared for
// equality. Player, engine, mixer and log are shared by the whole process, so the fixture resets
// them around each test. The last two tests check the placement arithmetic and the blocking queue
// without a movie.
constexpr float kDt = 1.0f / 64;  // 750 samples at 48 kHz

class Movie : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        s_Dir = fs::temp_directory_path() / ("vanta-movie-" + std::to_string(std::random_device{}()));
        fs::create_directories(s_Dir);
        // 10 pictures a second for 1 s; picture N has red = 20 * N + 10.
        s_Clip = Make("clip.mkv", "color=c=black:s=64x32:r=10:d=1,format=rgb24,geq=r='20*N+10':g=128:b=40", true);
        // 8 pictures a second for 0.5 s make 4 pictures, and there is no sound track to time the
        // end by.
        s_Silent = Make("silent.mkv", "color=c=black:s=40x60:r=8:d=0.5,format=rgb24,geq=r='20*N+10':g=128:b=40", false);
    }
    static void TearDownTestSuite() {
        std::error_code ec;
        fs::remove_all(s_Dir, ec);
    }
    // Returns an empty path when the command fails, which SetUp turns into a skip. The ffv1 codec
    // is lossless and the pixels stay rgb24, so the red levels come back as they were written.
    static fs::path Make(const char* name, const char* video, bool sound) {
        fs::path out = s_Dir / name;
        std::string cmd = std::string("ffmpeg -v error -y -f lavfi -i \"") + video + "\"" +
                          (sound ? " -f lavfi -i \"sine=frequency=600:sample_rate=48000:duration=1\" -c:a pcm_s16le" : "") +
                          " -c:v ffv1 -pix_fmt rgb24 \"" + out.string() + "\" >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) return {};
        return out;
    }

    void SetUp() override {
        if (s_Clip.empty()) GTEST_SKIP() << "the ffmpeg command cannot make the test clips";
        engine::Engine::ResetForTests();
        engine::Log::AddHandler(m_Handler);
    }
    void TearDown() override {
        // The movie is stopped before the engine and the mixer it plays on are reset; the log
        // handler goes last, because it captures this fixture.
        MoviePlayer::StopCurrent();
        engine::Engine::ResetForTests();
        audio::AudioSystem::ResetForTests();
        engine::Log::RemoveHandler(m_Handler);
    }
    // The picture on screen as its number, -1 for none.
    static int PictureNumber(const MoviePlayback& m) {
        engine::Texture2D* t = m.picture();
        if (!t) return -1;
        // Inverts red = 20 * N + 10: a red of 130 gives (130 - 10) / 20 = 6. Rounding tolerates a
        // level that is off by up to 9.
        return static_cast<int>(std::lround((t->GetPixel(1, 1).r - 10) / 20.0));
    }

    static inline fs::path s_Dir, s_Clip, s_Silent;
    std::vector<std::string> errors;
    engine::Log::Handler m_Handler{[this](engine::LogType t, const std::string& m, const std::string&) {
        if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(m);
    }};
};

TEST_F(Movie, PicturesArriveInOrderOnTimeAndTheLastOneShows) {
    for (bool loopback : {true, false}) {
        SCOPED_TRACE(loopback ? "loopback mixer" : "no sound device");
        if (loopback) ASSERT_TRUE(audio::AudioSystem::OpenLoopback(48000));
        else audio::AudioSystem::Close();
        std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(s_Clip.string(), false);
        ASSERT_FALSE(m->isDone());
        EXPECT_EQ(PictureNumber(*m), 0) << "the first picture shows at once";
        std::vector<int> seen{0};
        int frames = 0;
        // The cap turns a movie that never ends into a failed count below instead of a hang.
        while (!m->isDone() && frames < 200) {
            engine::Engine::Step(kDt);
            ++frames;
            if (!m->isDone()) {
                // At frame 6 the clock is at 0.094 s, so picture 0 still shows; at frame 7 it is
                // at 0.109 s and picture 1 is due. Frame 64 computes 10, which min brings back to
                // the last picture, 9.
                int n = PictureNumber(*m);
                // Picture N is due from N / 10 s: the frames' clock picks it exactly.
                EXPECT_EQ(n, std::min(9, static_cast<int>(std::floor(frames * kDt * 10 + 1e-6)))) << "frame " << frames;
                if (n != seen.back()) seen.push_back(n);
            }
        }
        // Repeats were dropped while collecting, so this proves that no picture was left out,
        // shown twice or shown out of order.
        EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
        EXPECT_EQ(m->picturesShown(), 10);
        // The last picture's time is over after 64 frames; the sound's last samples
        // are mixed at the end of frame 64, so frame 65 finds it ended.
        EXPECT_EQ(frames, 65);
        EXPECT_FALSE(m->skipped());
        EXPECT_EQ(MoviePlayer::current(), nullptr);
    }
    // The streamed text is evaluated only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

TEST_F(Movie, TheSoundPlaysOnTheMixerAndTwoRunsMatch) {
    // Starts each run from the same point: a reset engine, a newly opened loopback and an empty
    // capture. Sound left over from the first run would shift the second and break the comparison.
    auto run = [&] {
        engine::Engine::ResetForTests();
        EXPECT_TRUE(audio::AudioSystem::OpenLoopback(48000));
        audio::AudioSystem::set_capture(true);
        audio::AudioSystem::ClearCaptured();
        std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(s_Clip.string(), false);
        std::vector<int> pictures;
        // 70 frames run 6 past the one-second movie, which leaves a silent tail to measure.
        for (int i = 0; i < 70; ++i) {
            engine::Engine::Step(kDt);
            pictures.push_back(PictureNumber(*m));
        }
        return std::make_pair(pictures, audio::AudioSystem::captured());
    };
    auto a = run();
    auto b = run();
    EXPECT_EQ(a.first, b.first);
    EXPECT_TRUE(a.second == b.second) << "the same frames mix the same sound";
    // The tone sounds from the first frame to the end of the movie (1 s = 48000 frames), then stops.
    auto rms = [&](std::size_t from, std::size_t to) {
        double s = 0;
        // Samples are interleaved left and right, so 2 * i reads the left side; dividing by 32768
        // scales 16-bit values to full scale.
        for (std::size_t i = from; i < to; ++i) s += double(a.second[2 * i]) * a.second[2 * i];
        return std::sqrt(s / double(to - from)) / 32768;
    };
    // 70 frames of 750 samples on two sides make 105000 values. The assertion stops the test
    // before rms could read past the end.
    ASSERT_GE(a.second.size(), 2u * 70 * 750);
    // ffmpeg's tone is at 1/8 of full scale, centred: 0.0625 on each side.
    EXPECT_NEAR(rms(0, 750), 0.0625, 0.005);
    // A sine of peak 1/8 has an rms of 0.125 / sqrt(2) = 0.088, and centring divides by sqrt(2)
    // again, giving 0.0625. A 600 Hz period is 80 samples, so a window of 4800 holds 60 whole
    // periods and its rms does not depend on where it starts.
    for (std::size_t f = 750; f + 4800 <= 48000; f += 4800) EXPECT_NEAR(rms(f, f + 4800), 0.0625, 0.005) << f;
    EXPECT_LT(rms(48000 + 750, 70 * 750), 1e-3);
}

TEST_F(Movie, ATouchSkipsOnlyWhenSkippingIsAllowed) {
    for (bool canSkip : {true, false}) {
        SCOPED_TRACE(canSkip);
        std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(s_Clip.string(), canSkip);
        // The touch comes at frame 6 of a 64-frame movie, so an end seen right after it cannot be
        // the natural one.
        for (int i = 0; i < 5; ++i) engine::Engine::Step(kDt);
        engine::Input::source().TouchDown(0, {10, 10});
        engine::Engine::Step(kDt);
        EXPECT_EQ(m->isDone(), canSkip);
        EXPECT_EQ(m->skipped(), canSkip);
        // Lifts the finger so that the next round's TouchDown is a new touch.
        engine::Input::source().TouchUp(0, {10, 10});
        engine::Engine::Step(kDt);
        if (!canSkip) {
            engine::Input::source().MouseDown(0, {5, 5});
            engine::Engine::Step(kDt);
            EXPECT_FALSE(m->isDone()) << "a click does not skip either";
            engine::Input::source().MouseUp(0, {5, 5});
        }
        MoviePlayer::StopCurrent();
    }
}

TEST_F(Movie, ANewMovieEndsTheOneOnScreen) {
    std::shared_ptr<MoviePlayback> a = MoviePlayer::PlayFullScreen(s_Clip.string(), false);
    std::shared_ptr<MoviePlayback> b = MoviePlayer::PlayFullScreen(s_Silent.string(), false);
    EXPECT_TRUE(a->isDone());
    EXPECT_FALSE(b->isDone());
    EXPECT_EQ(MoviePlayer::current(), b.get());
    int frames = 0;
    while (!b->isDone() && frames < 100) {
        engine::Engine::Step(kDt);
        ++frames;
    }
    EXPECT_EQ(b->picturesShown(), 4);
    // 0.5 * 64 = 32: there is no extra frame here, unlike the 65 of the clip with sound, where the
    // mixer has to finish first.
    EXPECT_EQ(frames, 32) << "0.5 s without sound ends on the frames' clock";
}

TEST_F(Movie, UnreadableFilesAreErrorsAndEndAtOnce) {
    fs::path garbage = s_Dir / "garbage.mkv";
    std::ofstream(garbage) << std::string(4000, 'x');
    fs::path cut = s_Dir / "cut.mkv";
    {
        // Keeps the first 200 bytes of a good clip, so the file begins as a real movie and then
        // breaks off, unlike the garbage file.
        std::ifstream in(s_Clip, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::ofstream(cut, std::ios::binary) << bytes.substr(0, 200);
    }
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {{"missing", (s_Dir / "none.mkv").string()}, {"garbage", garbage.string()}, {"cut", cut.string()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(c.path, true);
        // Allows three frames for the failure to show, as it need not be known when PlayFullScreen
        // returns.
        for (int i = 0; i < 3 && !m->isDone(); ++i) engine::Engine::Step(kDt);
        EXPECT_TRUE(m->isDone());
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(c.path), std::string::npos) << errors[0];
    }
}

TEST_F(Movie, RelativePathsAreUnderTheStaticAssets) {
    fs::create_directories(s_Dir / "package" / "StaticAssets" / "Movies");
    fs::copy_file(s_Silent, s_Dir / "package" / "StaticAssets" / "Movies" / "intro.mkv", fs::copy_options::overwrite_existing);
    engine::Application::set_packagePath((s_Dir / "package").string());
    std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen("Movies/intro.mkv", false);
    EXPECT_FALSE(m->isDone());
    EXPECT_EQ(PictureNumber(*m), 0);
}

// The scale is the larger of the two ratios and the overhang is split evenly. For 64 x 32 on 1080
// x 1920 the ratios are 16.875 and 60, so the picture becomes 3840 x 1920 and starts at (1080 -
// 3840) / 2 = -1380. Without a picture size the result is the plain screen.
TEST(AspectFill, FillsTheScreenAndCropsTheRest) {
    struct Case {
        float sw, sh;
        int w, h;
        Rect expected;
    } cases[] = {
        {100, 100, 200, 100, {-50, 0, 200, 100}},    // wide picture: sides cropped
        {100, 100, 100, 200, {0, -50, 100, 200}},    // tall picture: top and bottom cropped
        {1080, 1920, 64, 32, {-1380, 0, 3840, 1920}},
        {200, 100, 20, 10, {0, 0, 200, 100}},        // same aspect: scaled up exactly
        {100, 100, 0, 10, {0, 0, 100, 100}},         // no picture
    };
    for (const Case& c : cases) {
        Rect r = AspectFill(c.sw, c.sh, c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.expected.x);
        EXPECT_FLOAT_EQ(r.y, c.expected.y);
        EXPECT_FLOAT_EQ(r.width, c.expected.width);
        EXPECT_FLOAT_EQ(r.height, c.expected.height);
        EXPECT_LE(r.x, 0);
        EXPECT_GE(r.x + r.width, c.sw);
    }
}

TEST(BoundedQueueTest, PushWaitsWhileFullAndCloseWakesEveryone) {
    BoundedQueue<int> q(1);
    EXPECT_TRUE(q.Push(1));
    // The outcome is the same whichever thread runs first: the push either waits for the Pop below
    // or finds the slot already free.
    std::thread producer([&] { EXPECT_TRUE(q.Push(2)); });  // waits: full
    EXPECT_EQ(q.Pop(), 1);
    // Joining first guarantees that 2 is in the queue before its size is read.
    producer.join();
    EXPECT_EQ(q.size(), 1u);
    EXPECT_EQ(q.Pop(), 2);
    // On a closed, empty queue Pop gives std::nullopt, whether the consumer was already waiting or
    // arrives after Close.
    std::thread consumer([&] { EXPECT_EQ(q.Pop(), std::nullopt); });  // waits: empty
    q.Close();
    consumer.join();
    EXPECT_FALSE(q.Push(3));
}

}  // namespace
}  // namespace vanta::media::test
