// The character motion player on the example character of the demo: where the
// model is placed, the endless loop, both render modes and a reviewed snapshot.
// VANTA_WRITE_EXPECTED=1 writes the expected image instead of comparing.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../platform/render/render_fixture.h"
#include "../../platform/render/scene_helpers.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/services/time.h"
#include "vanta/media/character/character_motion_player.h"

namespace vanta::render::test {
namespace {

using engine::Engine;

constexpr int kTolerance = 3;
const std::filesystem::path kExample = std::filesystem::path(VANTA_SOURCE_DIR) / "examples/demo/assets/VantaAssets/World/Character";

std::vector<std::uint8_t> ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class CharacterPlayerTest : public RenderTest {
protected:
    void SetUp() override {
        RenderTest::SetUp();
        CharacterMotionPlayer::RegisterComponentType();
    }

    CharacterMotionPlayer* Slime(Vector3 pos = {0, 0, 0}, character::RenderMode mode = character::RenderMode::AfterRendering) {
        auto* o = engine::SceneObject::Create("slime");
        o->transform()->set_position(pos);
        auto* p = o->AddComponent<CharacterMotionPlayer>();
        p->set_modelFile(engine::TextAsset::Create("Slime.model", ReadFile(kExample / "Slime.model.bytes")));
        p->set_motionFile(engine::TextAsset::Create("Slime.motion", ReadFile(kExample / "Slime.motion.bytes")));
        auto* tex = engine::Texture2D::CreateFromPNG("Slime", ReadFile(kExample / "Slime.png"));
        p->set_textureFiles({tex});
        m_Mode = mode;
        return p;
    }
    // Steps one frame; the render mode is set once the model exists (at start).
    void Step(CharacterMotionPlayer* p, float dt = 1.0f / 30) {
        Engine::Step(dt);
        if (p->model()) p->model()->set_renderMode(m_Mode);
    }
    character::RenderMode m_Mode = character::RenderMode::AfterRendering;
};

// Templates author the textures as one list field; its items must be textures.
TEST_F(CharacterPlayerTest, TexturesAreOneListField) {
    CharacterMotionPlayer* p = Slime();
    const engine::FieldInfo* f = engine::ComponentTypes::Of<CharacterMotionPlayer>().FindField("textureFiles");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->kind, engine::FieldKind::ObjectRefList);
    engine::Texture* first = p->textureFiles().at(0);
    engine::Texture* second = engine::Texture2D::Create("second", 2, 2);
    using List = std::vector<engine::Object*>;
    constexpr auto kList = static_cast<std::size_t>(engine::FieldKind::ObjectRefList);
    f->set(*p, engine::FieldValue(std::in_place_index<kList>, List{first, second}));
    EXPECT_EQ(p->textureFiles(), (std::vector<engine::Texture*>{first, second}));
    EXPECT_THROW(f->set(*p, engine::FieldValue(std::in_place_index<kList>, List{first, p->sceneObject()})), ArgumentException);
    EXPECT_EQ(p->textureFiles().size(), 2u) << "a refused list changes nothing";
    auto* copy = Engine::Instantiate(p->sceneObject())->GetComponent<CharacterMotionPlayer>();
    EXPECT_EQ(copy->textureFiles(), p->textureFiles());
}

TEST_F(CharacterPlayerTest, TheTransformAtStartFixesWhereTheModelIsDrawn) {
    OrthoCamera(1);
    CharacterMotionPlayer* p = Slime({2, 3, 0});
    Step(p);
    ASSERT_NE(p->model(), nullptr);
    const Matrix4x4 at = p->model()->matrix();
    EXPECT_EQ(at, p->transform()->localToWorldMatrix() * Matrix4x4::Ortho(0, 512, 512, 0, -50, 50));
    // The canvas's top left corner lands at the object's (-1, 1) offset.
    const Vector3 corner = at.MultiplyPoint3x4({0, 0, 0});
    EXPECT_NEAR(corner.x, 1, 1e-4);
    EXPECT_NEAR(corner.y, 4, 1e-4);
    p->transform()->set_position({-5, 0, 0});
    p->transform()->set_localScale({3, 3, 3});
    Step(p);
    EXPECT_EQ(p->model()->matrix(), at);
}

// The motion (2 s, not marked looping) is restarted whenever it ends: the look
// parameter follows its curve at (time mod 2) frame after frame, across every
// loop point. No GPU is needed for the parameters: mode 1 runs the step in Update.
TEST_F(CharacterPlayerTest, TheMotionLoopsWithoutAGap) {
    CharacterMotionPlayer* p = Slime({}, character::RenderMode::Update);
    Step(p);
    ASSERT_NE(p->model(), nullptr);
    const int look = p->model()->ParameterIndex("LookX");
    ASSERT_GE(look, 0);
    const character::Curve* curve = nullptr;
    for (const auto& c : p->motion()->curves())
        if (c.parameter == "LookX") curve = &c;
    ASSERT_NE(curve, nullptr);
    double start = -1;
    for (int frame = 0; frame < 200; ++frame) {
        Step(p);
        const double now = engine::Time::time();
        if (start < 0) start = now;
        const float want = curve->Evaluate(static_cast<float>(std::fmod(now - start, 2.0)));
        ASSERT_NEAR(p->model()->GetParameter(look), want, 2e-3) << "frame " << frame << " at " << now;
    }
}

TEST_F(CharacterPlayerTest, ADamagedModelFileLogsAndShowsNothing) {
    auto* o = engine::SceneObject::Create("broken");
    auto* p = o->AddComponent<CharacterMotionPlayer>();
    std::vector<std::uint8_t> bytes = ReadFile(kExample / "Slime.model.bytes");
    bytes.resize(bytes.size() / 2);
    p->set_modelFile(engine::TextAsset::Create("Cut.model", bytes));
    Engine::Step(1.0f / 30);
    Engine::Step(1.0f / 30);
    EXPECT_EQ(p->model(), nullptr);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("character model 'Cut.model'"), std::string::npos) << errors[0];
    errors.clear();
}

// Both render modes draw the same picture: the example character 0.6 s into
// its motion (squashed by the bounce, looking right of centre).
TEST_F(CharacterPlayerTest, MidMotionSnapshotMatchesTheReviewedImage) {
    VANTA_REQUIRE_GPU(device);
    std::vector<Color32> shots[2];
    for (int mode = 0; mode < 2; ++mode) {
        vanta::TestResets::RunAll();
        engine::Screen::HostSetSize(64, 64);
        RegisterComponentTypes();
        CharacterMotionPlayer::RegisterComponentType();
        Attach();
        OrthoCamera(1, Color(0.1f, 0.12f, 0.2f, 1));
        CharacterMotionPlayer* p = Slime({}, static_cast<character::RenderMode>(mode));
        for (int f = 0; f < 19; ++f) Step(p);
        shots[mode] = device->ReadPixels();
        ASSERT_EQ(shots[mode].size(), 64u * 64u);
    }
    EXPECT_EQ(shots[0], shots[1]);
    const auto expected = std::filesystem::path(VANTA_SOURCE_DIR) / "tests/vanta/media_character/expected/slime_mid_motion.png";
    auto png = engine::EncodePNG(64, 64, shots[0]);
    if (std::getenv("VANTA_WRITE_EXPECTED")) {
        std::ofstream(expected, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "wrote " << expected;
    }
    auto bytes = ReadFile(expected);
    ASSERT_FALSE(bytes.empty()) << "missing " << expected;
    engine::PngImage want = engine::DecodePNG(bytes);
    int bad = 0, worst = 0;
    for (std::size_t i = 0; i < shots[0].size(); ++i) {
        const Color32 a = shots[0][i], b = want.pixels[i];
        int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        worst = std::max(worst, d);
        if (d > kTolerance) ++bad;
    }
    EXPECT_EQ(bad, 0) << "worst difference " << worst;
    EXPECT_TRUE(errors.empty());
}

}  // namespace
}  // namespace vanta::render::test
