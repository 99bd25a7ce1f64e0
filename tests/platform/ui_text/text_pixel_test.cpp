// Text drawn on the real GL ES path (headless) and compared with reviewed PNGs in
// tests/platform/ui_text/expected: a Latin sample in DejaVu Sans and a Chinese one
// through the Droid Sans Fallback face. Tolerance: 3 per channel (llvmpipe gives
// the same bytes every run; the slack is for other drivers' rounding).
// VANTA_WRITE_EXPECTED=1 writes the images instead of comparing (review them!).
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"
#include "text_fixture.h"

namespace vanta::ui::test {
namespace {

// Renders text on a headless GL device and compares the pixels with a stored PNG. Each test calls
// REQUIRE_GPU, then Draw to build a camera and a mesh from the generator's vertices, then Compare
// to step one frame, read the pixels back and check them. The device is created by the first test
// that needs it and shared by the later ones, attached in SetUp and detached in TearDown. The
// width and height here set the screen, the context, the camera's view and the size the PNG must
// have.
constexpr int kW = 160;
constexpr int kH = 64;
constexpr int kTolerance = 3;

// Holds the shared device or the reason there is none. The tried flag keeps a failed creation from
// being repeated for every test.
struct Gpu {
    std::unique_ptr<render::GraphicsDevice> device;
    std::string failure;
    bool tried = false;
};
Gpu& TheGpu() {
    static Gpu g;
    return g;
}

class TextPixelTest : public TextTest {
protected:
    void SetUp() override {
        TextTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked again
        // here before going on.
        if (IsSkipped()) return;
        engine::Screen::HostSetSize(kW, kH);
        render::RegisterComponentTypes();
        Gpu& g = TheGpu();
        if (!g.tried) {
            g.tried = true;
            try {
                g.device = std::make_unique<render::GraphicsDevice>(render::CreateHeadlessContext(kW, kH));
            } catch (const render::GpuUnavailableException& e) {
                // Only a missing GPU becomes a skip, through REQUIRE_GPU; any other exception
                // still fails the test.
                g.failure = e.what();
            }
        }
        if (g.device) g.device->set_attached(true);
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when there may be no device.
        if (TheGpu().device) TheGpu().device->set_attached(false);
        TextTest::TearDown();
    }

    // The text's vertex list as a mesh under a camera that maps one unit to one pixel.
    void Draw(const std::string& text, const TextSettings& s) {
        auto* camObj = engine::SceneObject::Create("camera");
        camObj->transform()->set_position({0, 0, -10});
        auto* cam = camObj->AddComponent<render::Camera>();
        cam->set_orthographic(true);
        // This is half the view's height: 32 units up and 32 down cover 64 pixels, and the 160 by
        // 64 aspect gives 160 units across, so one unit is one pixel.
        cam->set_orthographicSize(kH / 2.0f);
        cam->set_backgroundColor(Color(0.1f, 0.1f, 0.2f, 1));
        TextGenerator g;
        ASSERT_TRUE(g.Populate(text, s));
        std::vector<Vector3> pos;
        std::vector<Color32> col;
        std::vector<Vector2> uv;
        std::vector<std::int32_t> tri;
        for (const TextVertex& v : g.verts()) {
            pos.push_back(v.position);
            col.push_back(v.color);
            uv.push_back(v.uv0);
        }
        for (int q = 0; q < g.characterCount(); ++q)
            for (int k : {0, 1, 2, 0, 2, 3}) tri.push_back(4 * q + k);
        engine::Mesh* mesh = engine::Mesh::Create("text");
        mesh->SetVertices(std::move(pos));
        mesh->SetColors(std::move(col));
        mesh->SetUVs(0, std::span<const Vector2>(uv));
        mesh->SetTriangles(std::move(tri));
        auto* o = engine::SceneObject::Create("text");
        o->AddComponent<render::MeshFilter>()->set_sharedMesh(mesh);
        o->AddComponent<render::MeshRenderer>()->set_sharedMaterial(g.atlas()->material());
    }

    void Compare(const char* name) {
        // The frame has to be stepped before reading back, as that is what draws the scene.
        engine::Engine::Step(1.0f / 60);
        std::vector<Color32> px = TheGpu().device->ReadPixels();
        ASSERT_EQ(px.size(), static_cast<std::size_t>(kW) * kH);
        EXPECT_TRUE(errors.empty()) << errors.front();
        const auto expected = std::filesystem::path(VANTA_SOURCE_DIR) / "tests/platform/ui_text/expected" / (std::string(name) + ".png");
        auto png = engine::EncodePNG(kW, kH, px);
        auto write = [&](const std::filesystem::path& p) {
            std::ofstream out(p, std::ios::binary);
            out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        };
        if (std::getenv("VANTA_WRITE_EXPECTED")) {
            write(expected);
            // Ends as a skip, so a run that only wrote images is not reported as a passed
            // comparison.
            GTEST_SKIP() << "wrote " << expected;
        }
        std::ifstream in(expected, std::ios::binary);
        std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // A file that can't be opened reads as no bytes, so a missing image stops here and not in
        // the decoder.
        ASSERT_FALSE(bytes.empty()) << "missing " << expected;
        engine::PngImage want = engine::DecodePNG(bytes);
        // The loop indexes the stored pixels by the drawn image's count, so both sizes must agree
        // first.
        ASSERT_EQ(want.width, kW);
        ASSERT_EQ(want.height, kH);
        int worst = 0, bad = 0;
        for (std::size_t i = 0; i < px.size(); ++i) {
            const Color32 a = px[i], b = want.pixels[i];
            // A pixel's error is its largest channel difference, not the sum: (10, 20, 30, 255)
            // against (12, 16, 30, 255) gives 4, which is over the tolerance of 3.
            const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
            worst = std::max(worst, d);
            if (d > kTolerance) ++bad;
        }
        // Goes to the build folder, so a failing run leaves the expected image as it was.
        if (bad) write(std::filesystem::path(VANTA_BINARY_DIR) / (std::string(name) + ".actual.png"));
        EXPECT_EQ(bad, 0) << "pixels off by more than " << kTolerance << " (worst " << worst
                          << "); the image is in the build folder";
    }

    static TextSettings Centred(int size) {
        TextSettings s;
        s.fontSize = size;
        // The box is 152 by 60, a margin of 4 pixels at each side and 2 at top and bottom. The
        // middle pivot centres it on the origin, where the camera points.
        s.generationExtents = {kW - 8, kH - 4};
        s.pivot = {0.5f, 0.5f};
        s.textAnchor = TextAnchor::MiddleCenter;
        return s;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in, which has to be the test body
// itself.
#define REQUIRE_GPU()                                                              \
    if (!TheGpu().device) GTEST_SKIP() << "no GL ES context: " << TheGpu().failure

TEST_F(TextPixelTest, LatinSampleInDejaVu) {
    REQUIRE_GPU();
    Draw("Vanta <b>bold</b> <i>italic</i>\n<color=#ffc040>Quick fox, 42!</color>", Centred(16));
    Compare("text_dejavu");
}

// No Chinese font is named in the settings, so the glyphs can only come through the fallback
// chain.
TEST_F(TextPixelTest, ChineseSampleThroughTheDroidFallback) {
    REQUIRE_GPU();
    Draw("你好，世界！\n中文排版 <color=#80ff80>测试</color>", Centred(20));
    Compare("text_droid_chinese");
}

}  // namespace
}  // namespace vanta::ui::test
