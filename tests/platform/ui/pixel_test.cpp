// Small UI scenes drawn on the real GL ES path (200 x 100) and compared with
// reviewed PNGs in tests/platform/ui/expected. Tolerance: 3 per channel.
// VANTA_WRITE_EXPECTED=1 writes the images instead of comparing (review them!).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/mesh_effects.h"
#include "ui_fixture.h"

namespace vanta::ui::test {
namespace {

constexpr int kTolerance = 3;

// A camera that clears to dark grey, so the overlay draws on a known background.
render::Camera* Background() {
    auto* o = engine::SceneObject::Create("Camera");
    o->transform()->set_position({0, 0, -10});
    auto* cam = o->AddComponent<render::Camera>();
    cam->set_orthographic(true);
    cam->set_backgroundColor({0.2f, 0.2f, 0.2f, 1});
    cam->set_cullingMask(0);
    return cam;
}

// 16 x 16: a 4-pixel red frame with a yellow corner mark around a white centre.
engine::Sprite* FrameSprite() {
    auto* t = engine::Texture2D::Create("frame", 16, 16);
    std::vector<Color32> px(256);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool border = x < 4 || y < 4 || x >= 12 || y >= 12;
            px[static_cast<std::size_t>(y * 16 + x)] = border ? Color32(220, 30, 30, 255) : Color32(255, 255, 255, 255);
            if (x < 2 && y < 2) px[static_cast<std::size_t>(y * 16 + x)] = Color32(255, 220, 0, 255);
        }
    t->SetPixels32(px);
    return engine::Sprite::Create(t, {0, 0, 16, 16}, {0.5f, 0.5f}, 100, {4, 4, 4, 4});
}

// A screen overlay canvas; children placed with Place() below are in screen
// pixels from the bottom left.
Canvas* PixelCanvas() {
    auto* o = engine::SceneObject::Create("Canvas");
    o->AddComponent<RectTransform>();
    return o->AddComponent<Canvas>();
}

template <class T>
T* Place(Canvas* c, engine::Transform* parent, vanta::Rect r) {
    // Canvas space is the screen's, origin at the bottom left.
    auto* o = engine::SceneObject::Create("G");
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetParent(parent ? parent : c->transform(), false);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta(r.size());
    rt->set_anchoredPosition(r.position());
    return o->AddComponent<T>();
}

void Tinted() {
    Background();
    Canvas* c = PixelCanvas();
    Place<Image>(c, nullptr, {10, 10, 80, 80})->set_color({0.1f, 0.4f, 0.9f, 1});
    Place<Image>(c, nullptr, {50, 30, 80, 40})->set_color({1, 0.5f, 0, 0.5f});
    auto* groupObj = Place<Image>(c, nullptr, {140, 10, 50, 80});
    groupObj->set_color({0, 0.8f, 0.2f, 1});
    groupObj->sceneObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
    auto* shadowed = Place<Image>(c, nullptr, {100, 75, 30, 15});
    shadowed->sceneObject()->AddComponent<Shadow>()->set_effectDistance({3, -3});
}

void Sliced() {
    Background();
    Canvas* c = PixelCanvas();
    engine::Sprite* s = FrameSprite();
    auto* a = Place<Image>(c, nullptr, {10, 10, 80, 40});
    a->set_sprite(s);
    a->set_type(Image::Type::Sliced);
    auto* b = Place<Image>(c, nullptr, {100, 10, 90, 80});
    b->set_sprite(s);
    b->set_type(Image::Type::Sliced);
    b->set_fillCenter(false);
    auto* t = Place<Image>(c, nullptr, {10, 60, 64, 32});
    t->set_sprite(s);
    t->set_type(Image::Type::Tiled);
    t->set_pixelsPerUnitMultiplier(0.5f);  // 32-unit tiles
}

void Filled() {
    Background();
    Canvas* c = PixelCanvas();
    struct F {
        vanta::Rect r;
        Image::FillMethod m;
        int origin;
        bool cw;
        float amount;
        Color color;
    };
    const F fills[] = {
        {{10, 10, 50, 50}, Image::FillMethod::Radial360, 2, true, 0.3f, {1, 0.8f, 0, 1}},
        {{70, 10, 50, 50}, Image::FillMethod::Radial90, 0, false, 0.7f, {0.2f, 0.9f, 0.3f, 1}},
        {{130, 10, 60, 30}, Image::FillMethod::Radial180, 0, true, 0.5f, {0.3f, 0.5f, 1, 1}},
        {{10, 70, 180, 20}, Image::FillMethod::Horizontal, 0, true, 0.6f, {0.9f, 0.2f, 0.6f, 1}},
    };
    for (const F& f : fills) {
        auto* im = Place<Image>(c, nullptr, f.r);
        im->set_type(Image::Type::Filled);
        im->set_fillMethod(f.m);
        im->set_fillOrigin(f.origin);
        im->set_fillClockwise(f.cw);
        im->set_fillAmount(f.amount);
        im->set_color(f.color);
    }
}

void Masked() {
    Background();
    Canvas* c = PixelCanvas();
    // A stencil mask (its graphic shown) with a child sticking out, and a mask
    // nested in it that hides its graphic.
    auto* mask = Place<Image>(c, nullptr, {10, 10, 80, 60});
    mask->set_color({0.3f, 0.3f, 0.6f, 1});
    mask->sceneObject()->AddComponent<Mask>();
    auto* child = Place<Image>(c, mask->transform(), {40, 20, 80, 70});
    child->set_color({1, 0.6f, 0.1f, 1});
    auto* inner = Place<Image>(c, mask->transform(), {-20, -20, 40, 40});
    inner->sceneObject()->AddComponent<Mask>()->set_showMaskGraphic(false);
    Place<Image>(c, inner->transform(), {0, 0, 80, 80})->set_color({0.9f, 0.1f, 0.9f, 1});
    // A rectangular clip with a child across its edge; drawn after the masks.
    auto* clip = Place<Image>(c, nullptr, {110, 20, 60, 60});
    clip->set_color({0.15f, 0.15f, 0.15f, 1});
    clip->sceneObject()->AddComponent<RectMask>();
    Place<Image>(c, clip->transform(), {30, 10, 60, 20})->set_color({0.2f, 1, 1, 1});
}

struct PixelCase {
    const char* name;
    void (*build)();
};

const PixelCase kCases[] = {{"ui_tinted", Tinted}, {"ui_sliced", Sliced}, {"ui_filled", Filled}, {"ui_masked", Masked}};

class UiPixels : public UiTest, public ::testing::WithParamInterface<PixelCase> {};

std::filesystem::path ExpectedDir() { return std::filesystem::path(VANTA_SOURCE_DIR) / "tests/platform/ui/expected"; }

TEST_P(UiPixels, MatchesTheReviewedImage) {
    render::GraphicsDevice* device = RequireGpu();
    if (!device) GTEST_SKIP() << "no GL ES context";
    GetParam().build();
    Frame();
    std::vector<Color32> px = device->ReadPixels();
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenW * kScreenH));
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto png = engine::EncodePNG(kScreenW, kScreenH, px);
    auto expected = ExpectedDir() / (std::string(GetParam().name) + ".png");
    if (std::getenv("VANTA_WRITE_EXPECTED")) {
        std::filesystem::create_directories(ExpectedDir());
        std::ofstream(expected, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                        static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "wrote " << expected;
    }
    std::ifstream in(expected, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << "missing " << expected;
    engine::PngImage want = engine::DecodePNG(bytes);
    ASSERT_EQ(want.width, kScreenW);
    ASSERT_EQ(want.height, kScreenH);
    int worst = 0, bad = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const Color32 a = px[i], b = want.pixels[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        worst = std::max(worst, d);
        if (d > kTolerance) ++bad;
    }
    if (bad)
        std::ofstream(std::filesystem::path(VANTA_BINARY_DIR) / (std::string(GetParam().name) + ".actual.png"), std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(bad, 0) << "pixels off by more than " << kTolerance << " (worst " << worst << "); the image is in the build folder";
}

INSTANTIATE_TEST_SUITE_P(Scenes, UiPixels, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

// The same canvas drawn by a camera instead of as an overlay lands on the same pixels.
TEST_F(UiTest, CameraCanvasCoversTheCameraView) {
    render::GraphicsDevice* device = RequireGpu();
    if (!device) GTEST_SKIP() << "no GL ES context";
    render::Camera* cam = Background();
    cam->set_cullingMask(-1);
    Canvas* c = PixelCanvas();
    c->set_renderMode(RenderMode::ScreenSpaceCamera);
    c->set_worldCamera(cam);
    c->set_planeDistance(5);
    Place<Image>(c, nullptr, {20, 20, 40, 40})->set_color(Color::red());
    Frame();
    std::vector<Color32> px = device->ReadPixels();
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * kScreenW + x)]; };
    EXPECT_EQ(at(40, 40), Color32(255, 0, 0, 255)) << "inside the image";
    EXPECT_EQ(at(21, 21), Color32(255, 0, 0, 255));
    EXPECT_NE(at(18, 40), Color32(255, 0, 0, 255)) << "left of it";
    EXPECT_NE(at(62, 40), Color32(255, 0, 0, 255)) << "right of it";
    EXPECT_EQ(device->lastFrame().drawCalls, 1);
}

// A world canvas is drawn by every camera that sees its layer, by the same
// rules as the camera's other renderers.
TEST_F(UiTest, WorldCanvasIsDrawnByTheCamerasThatSeeItsLayer) {
    render::GraphicsDevice* device = RequireGpu();
    if (!device) GTEST_SKIP() << "no GL ES context";
    render::Camera* cam = Background();
    cam->set_orthographicSize(5);  // 10 units over 100 pixels
    cam->set_cullingMask(1 << 5);
    Canvas* c = PixelCanvas();
    c->sceneObject()->set_layer(5);
    c->set_renderMode(RenderMode::WorldSpace);
    auto* rt = dynamic_cast<RectTransform*>(c->transform());
    rt->set_sizeDelta({100, 100});
    rt->set_localScale({0.02f, 0.02f, 0.02f});  // 2 x 2 world units at the origin
    Place<Image>(c, nullptr, {0, 0, 50, 100})->set_color(Color::green());  // its left half
    Frame();
    std::vector<Color32> px = device->ReadPixels();
    auto at = [&](int x, int y) { return px[static_cast<std::size_t>(y * kScreenW + x)]; };
    // The screen's centre is (100, 50); 10 pixels per unit: the image spans x 90..100, y 40..60.
    EXPECT_EQ(at(95, 50), Color32(0, 255, 0, 255));
    EXPECT_NE(at(105, 50), Color32(0, 255, 0, 255));
    EXPECT_NE(at(95, 65), Color32(0, 255, 0, 255));
    cam->set_cullingMask(1);
    Frame();
    px = device->ReadPixels();
    EXPECT_NE(at(95, 50), Color32(0, 255, 0, 255)) << "its layer is not seen";
}

}  // namespace
}  // namespace vanta::ui::test
