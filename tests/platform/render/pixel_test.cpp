// Scenes drawn on the real GL ES path and compared with reviewed PNGs in
// tests/platform/render/expected. Tolerance: 3 per channel (llvmpipe gives the
// same bytes every run; the slack is for other drivers' rounding).
// VANTA_WRITE_EXPECTED=1 writes the images instead of comparing (review them!).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/engine/assets/texture2d.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"
#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {


using engine::Engine;

constexpr int kTolerance = 3;

struct PixelCase {
    const char* name;
    std::function<void()> build;
};

void ColouredQuad() {
    OrthoCamera(1);
    MeshObject(QuadMesh(), Unlit(Color::red()), {0, 0, 0});
}

// Texture 2x1: left red, right blue; pivot at the bottom left, 2 pixels per unit.
void SpritePivotFlip() {
    OrthoCamera(1, Color(0.2f, 0.2f, 0.2f, 1));
    auto* t = engine::Texture2D::Create("two", 2, 1);
    t->SetPixel(0, 0, Color32(255, 0, 0, 255));
    t->SetPixel(1, 0, Color32(0, 0, 255, 255));
    t->set_filterMode(engine::FilterMode::Point);
    auto* s = engine::Sprite::Create(t, Rect(0, 0, 2, 1), {0, 0}, 2);
    SpriteObject(s, {0, 0.25f, 0});                       // up right of the centre: red | blue
    SpriteObject(s, {0, -0.75f, 0})->set_flipX(true);     // mirrored to the left: blue | red
}

// A 6x6 texture with a 2-pixel red border and a white middle, sliced to a wide
// and a tall panel: the border stays 2 pixels (at 4 pixels per unit) thick.
void SlicedSprite() {
    OrthoCamera(1);
    auto* t = SolidTexture(6, 6, Color32(255, 0, 0, 255));
    for (int y = 2; y < 4; ++y)
        for (int x = 2; x < 4; ++x) t->SetPixel(x, y, Color32(255, 255, 255, 255));
    auto* s = engine::Sprite::Create(t, Rect(0, 0, 6, 6), {0.5f, 0.5f}, 16, {2, 2, 2, 2});
    auto* wide = SpriteObject(s, {0, 0.5f, 0});
    wide->set_drawMode(SpriteDrawMode::Sliced);
    wide->set_size({1.6f, 0.6f});
    auto* tall = SpriteObject(s, {-0.5f, -0.4f, 0}, Color(0.5f, 1, 1, 1));
    tall->set_drawMode(SpriteDrawMode::Sliced);
    tall->set_size({0.5f, 1.0f});
}

// Three overlapping sprites: order in layer decides, then the sorting layer wins over it.
void SortingOrder() {
    SortingLayers::Set({"Background", "Front"});
    OrthoCamera(1);
    auto* s = engine::Sprite::Create(SolidTexture(4, 4, Color32(255, 255, 255, 255)), Rect(0, 0, 4, 4), {0.5f, 0.5f}, 4);
    SpriteObject(s, {-0.25f, 0.25f, 0}, Color::red())->set_sortingOrder(2);
    SpriteObject(s, {0, 0, 0}, Color::green())->set_sortingOrder(0);
    SpriteObject(s, {0.25f, -0.25f, 0}, Color::blue())->set_sortingOrder(1);
    // On the "Front" layer with the lowest order: still on top of all.
    auto* w = SpriteObject(s, {0.5f, 0.5f, 0}, Color(1, 1, 0, 1));
    w->set_sortingOrder(-5);
    w->set_sortingLayerName("Front");
}

// A near green quad in front of a larger far red one; the far one is created
// last, so only the depth test keeps it behind.
void PerspectiveDepth() {
    PerspectiveCamera(60, {0, 0, -5});
    MeshObject(QuadMesh(), Unlit(Color::green()), {0.3f, 0, 0}, {1.5f, 1.5f, 1});
    MeshObject(QuadMesh(), Unlit(Color::red()), {0, 0, 5}, {5, 5, 1});
}

// Half-transparent red over opaque blue on white.
void AlphaBlending() {
    OrthoCamera(1, Color::white());
    MeshObject(QuadMesh(), Unlit(Color::blue()), {-0.25f, 0, 0}, {1, 1, 1});
    MeshObject(QuadMesh(), Transparent(Color(1, 0, 0, 0.5f)), {0.25f, 0.25f, -1}, {1, 1, 1});
}

// The camera leaves out layer 8: only the green quad on layer 0 shows.
void CulledLayer() {
    Camera* c = OrthoCamera(1);
    c->set_cullingMask(~(1 << 8));
    MeshObject(QuadMesh(), Unlit(Color::green()), {-0.5f, 0, 0}, {0.8f, 0.8f, 1}, 0);
    MeshObject(QuadMesh(), Unlit(Color::red()), {0.5f, 0, 0}, {0.8f, 0.8f, 1}, 8);
}

// A zigzag line with round ends narrowing from red to a fading blue, over a local-space square
// outline (a closed line) that moves and turns with its object.
void LineRenderers() {
    OrthoCamera(1, Color(0.1f, 0.1f, 0.1f, 1));
    auto* o = engine::SceneObject::Create("zigzag");
    auto* zig = o->AddComponent<LineRenderer>();
    zig->SetPositions({{-0.8f, -0.6f, 0}, {-0.3f, 0.6f, 0}, {0.2f, -0.6f, 0}, {0.7f, 0.6f, 0}});
    zig->set_startWidth(0.25f);
    zig->set_endWidth(0.05f);
    zig->set_startColor(Color::red());
    zig->set_endColor(Color(0, 0, 1, 0.4f));
    zig->set_numCapVertices(6);
    auto* sq = engine::SceneObject::Create("square");
    sq->transform()->set_position({0.45f, -0.45f, 0});
    sq->transform()->set_eulerAngles({0, 0, 30});
    auto* box = sq->AddComponent<LineRenderer>();
    box->set_useWorldSpace(false);
    box->set_loop(true);
    box->SetPositions({{-0.25f, -0.25f, 0}, {0.25f, -0.25f, 0}, {0.25f, 0.25f, 0}, {-0.25f, 0.25f, 0}});
    box->set_startWidth(0.06f);
    box->set_endWidth(0.06f);
    box->set_startColor(Color::green());
    box->set_endColor(Color::green());
    box->set_sortingOrder(1);
}

// A trail drawn by an object moving on an arc over eight frames at 30 per
// second, its points living 0.4 s: wide and yellow at its head, thinner and
// fading to red towards its tail.
void TrailRenderers() {
    OrthoCamera(1);
    auto* o = engine::SceneObject::Create("comet");
    auto* t = o->AddComponent<TrailRenderer>();
    t->set_time(0.4f);
    t->set_minVertexDistance(0.05f);
    t->set_startWidth(0.3f);
    t->set_endWidth(0.02f);
    t->set_startColor(Color(1, 1, 0, 1));
    t->set_endColor(Color(1, 0, 0, 0.2f));
    for (int i = 0; i <= 8; ++i) {
        float a = 3.3f - i * 0.25f;
        o->transform()->set_position({0.7f * std::cos(a), 0.7f * std::sin(a) - 0.2f, 0});
        Engine::Step(1.0f / 30);
    }
}

// A burst of soft particles rising in a cone under a little gravity, from a
// fixed seed, simulated to 0.8 s; colour fades from orange to purple.
void Particles() {
    PerspectiveCamera(60, {0, 0.4f, -3}, Color(0.05f, 0.05f, 0.15f, 1));
    auto* o = engine::SceneObject::Create("fountain");
    o->transform()->set_position({0, -0.8f, 0});
    o->transform()->set_eulerAngles({-90, 0, 0});  // the cone's +z points up
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    o->AddComponent<ParticleSystemRenderer>();
    ps->set_randomSeed(7);
    ps->set_startSpeed(2.2f);
    ps->set_startSize(0.35f);
    ps->set_startLifetime(2);
    ps->set_emissionRate(30);
    ps->set_coneAngle(30);
    ps->set_gravityModifier(0.1f);
    ps->SetColorOverLifetime(true, Color(1, 0.6f, 0.1f, 1), Color(0.6f, 0.2f, 1, 0.3f));
    ps->Simulate(0.8f);
}

const PixelCase kCases[] = {
    {"coloured_quad", ColouredQuad},   {"sprite_pivot_flip", SpritePivotFlip}, {"sorting_order", SortingOrder},
    {"perspective_depth", PerspectiveDepth}, {"alpha_blending", AlphaBlending}, {"culled_layer", CulledLayer},
    {"sliced_sprite", SlicedSprite},   {"line_renderers", LineRenderers},      {"trail_renderer", TrailRenderers},
    {"particles", Particles},
};

class PixelTest : public RenderTest, public ::testing::WithParamInterface<PixelCase> {};

std::filesystem::path ExpectedDir() { return std::filesystem::path(VANTA_SOURCE_DIR) / "tests/platform/render/expected"; }

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

TEST_P(PixelTest, MatchesTheReviewedImage) {
    VANTA_REQUIRE_GPU(device);
    GetParam().build();
    Engine::Step(1.0f / 60);
    std::vector<Color32> px = device->ReadPixels();
    ASSERT_EQ(px.size(), 64u * 64u);
    EXPECT_TRUE(errors.empty()) << errors.front();
    auto expectedPath = ExpectedDir() / (std::string(GetParam().name) + ".png");
    auto png = engine::EncodePNG(64, 64, px);
    if (std::getenv("VANTA_WRITE_EXPECTED")) {
        WriteFile(expectedPath, png);
        GTEST_SKIP() << "wrote " << expectedPath;
    }
    auto bytes = ReadFile(expectedPath);
    ASSERT_FALSE(bytes.empty()) << "missing " << expectedPath;
    engine::PngImage want = engine::DecodePNG(bytes);
    ASSERT_EQ(want.width, 64);
    ASSERT_EQ(want.height, 64);
    int worst = 0, bad = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const Color32 a = px[i], b = want.pixels[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        worst = std::max(worst, d);
        if (d > kTolerance) ++bad;
    }
    if (bad) WriteFile(std::filesystem::path(VANTA_BINARY_DIR) / (std::string(GetParam().name) + ".actual.png"), png);
    EXPECT_EQ(bad, 0) << "pixels off by more than " << kTolerance << " (worst " << worst << "); the image is in the build folder";
}

INSTANTIATE_TEST_SUITE_P(Scenes, PixelTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PixelCase>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vanta::render::test
