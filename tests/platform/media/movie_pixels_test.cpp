// What a movie looks like on screen, read back from a headless GL ES device: the
// picture fills the screen keeping its aspect and crops the rest, over black,
// above what the cameras drew. Skips without a GL ES driver.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/media/movie_player.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"

namespace vanta::media::test {
namespace {

namespace fs = std::filesystem;

// One device for the binary, as the renderer's tests keep theirs: the GL driver
// does not free everything when a context goes.
render::GraphicsDevice* Device(std::string& failure) {
    static std::unique_ptr<render::GraphicsDevice> device;
    static std::string why;
    static bool tried = false;
    if (!tried) {
        tried = true;
        try {
            device = std::make_unique<render::GraphicsDevice>(render::CreateHeadlessContext(90, 60));
        } catch (const render::GpuUnavailableException& e) {
            why = e.what();
        }
    }
    failure = why;
    return device.get();
}

class MoviePixels : public ::testing::Test {
protected:
    void SetUp() override {
        m_Dir = fs::temp_directory_path() / ("vanta-movie-px-" + std::to_string(std::random_device{}()));
        fs::create_directories(m_Dir);
        // 40 x 20: four upright stripes, red, lime, blue and white, 10 pixels each.
        m_Clip = m_Dir / "stripes.mkv";
        std::string cmd =
            "ffmpeg -v error -y -f lavfi -i \"color=c=red:s=40x20:r=10:d=0.3,"
            "drawbox=x=10:y=0:w=10:h=20:color=lime:t=fill,drawbox=x=20:y=0:w=10:h=20:color=blue:t=fill,"
            "drawbox=x=30:y=0:w=10:h=20:color=white:t=fill\" -c:v ffv1 -pix_fmt rgb24 \"" +
            m_Clip.string() + "\" >/dev/null 2>&1";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "the ffmpeg command cannot make the test clip";
        engine::Engine::ResetForTests();
        render::RegisterComponentTypes();
        std::string failure;
        m_Device = Device(failure);
        if (!m_Device) GTEST_SKIP() << failure;
        m_Device->set_attached(true);
    }
    void TearDown() override {
        MoviePlayer::StopCurrent();
        if (m_Device) m_Device->set_attached(false);
        engine::Engine::ResetForTests();
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    Color32 At(const std::vector<Color32>& px, int x, int y) const { return px[std::size_t(y) * engine::Screen::width() + x]; }

    fs::path m_Dir, m_Clip;
    render::GraphicsDevice* m_Device = nullptr;
};

void ExpectColor(Color32 got, Color32 want, const char* where) {
    EXPECT_NEAR(got.r, want.r, 8) << where;
    EXPECT_NEAR(got.g, want.g, 8) << where;
    EXPECT_NEAR(got.b, want.b, 8) << where;
}

TEST_F(MoviePixels, AspectFillCropsTheSidesOfAWidePicture) {
    engine::Screen::HostSetSize(90, 60);
    // A camera clearing to grey: the movie covers it.
    auto* cam = engine::SceneObject::Create("cam")->AddComponent<render::Camera>();
    cam->set_backgroundColor(Color(0.5f, 0.5f, 0.5f, 1));
    std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(m_Clip.string(), false);
    engine::Engine::Step(1.0f / 60);
    std::vector<Color32> px = m_Device->ReadPixels();
    // Scale 3 (the height decides): 120 x 60 from x = -15, so red shows on
    // 0..15, lime on 15..45, blue on 45..75 and white on 75..90; a stretched
    // picture would put red up to 22. Probes keep clear of the stripes' edges,
    // which the bilinear filter blends.
    struct Probe {
        int x;
        Color32 color;
        const char* name;
    } probes[] = {{2, {255, 0, 0, 255}, "red"},    {20, {0, 255, 0, 255}, "lime, not red"},
                  {40, {0, 255, 0, 255}, "lime"},  {50, {0, 0, 255, 255}, "blue"},
                  {80, {255, 255, 255, 255}, "white"}, {88, {255, 255, 255, 255}, "white edge"}};
    for (const Probe& p : probes)
        for (int y : {1, 30, 58}) ExpectColor(At(px, p.x, y), p.color, p.name);
    // After the end the scene shows again.
    for (int i = 0; i < 40 && !m->isDone(); ++i) engine::Engine::Step(1.0f / 60);
    ASSERT_TRUE(m->isDone());
    engine::Engine::Step(1.0f / 60);
    px = m_Device->ReadPixels();
    ExpectColor(At(px, 45, 30), {128, 128, 128, 255}, "the camera's grey");
}

TEST_F(MoviePixels, ANarrowScreenShowsOnlyTheMiddleStripes) {
    engine::Screen::HostSetSize(40, 80);
    std::shared_ptr<MoviePlayback> m = MoviePlayer::PlayFullScreen(m_Clip.string(), false);
    engine::Engine::Step(1.0f / 60);
    std::vector<Color32> px = m_Device->ReadPixels();
    // Scale 4 (the height decides): 160 x 80 from x = -60: only lime and blue show, split at x = 20.
    for (int y : {0, 40, 79}) {
        ExpectColor(At(px, 5, y), {0, 255, 0, 255}, "lime");
        ExpectColor(At(px, 35, y), {0, 0, 255, 255}, "blue");
    }
}

}  // namespace
}  // namespace vanta::media::test
