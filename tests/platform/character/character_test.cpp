// The character model and motion formats, deformation and the motion queue.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>

#include "platform/character/model.h"
#include "platform/character/motion.h"
#include "platform/core/exceptions.h"
#include "platform/core/test_resets.h"

namespace vanta::character {
namespace {

// A triangle on texture 0 moved by one parameter ("Shift": +10 x at 1, -10 x at -1,
// fading to half at 1) and a quad drawn before it.
ModelData Fixture() {
    ModelData d;
    d.canvasWidth = 100;
    d.canvasHeight = 80;
    d.textureCount = 2;
    d.parameters = {{"Shift", -1, 1, 0}, {"Unused", 0, 5, 2}};
    ModelMesh tri;
    tri.name = "Tri";
    tri.texture = 0;
    tri.drawOrder = 5;
    tri.opacity = 1;
    tri.positions = {{0, 0}, {10, 0}, {0, 10}};
    tri.uvs = {{0, 1}, {1, 1}, {0, 0}};
    tri.indices = {0, 1, 2};
    Deformer shift;
    shift.parameter = 0;
    shift.keys = {{-1, 1, {{-10, 0}, {-10, 0}, {-10, 0}}},
                  {0, 1, {{0, 0}, {0, 0}, {0, 0}}},
                  {1, 0.5f, {{10, 0}, {10, 0}, {10, 0}}}};
    tri.deformers = {shift};
    ModelMesh quad;
    quad.name = "Quad";
    quad.texture = 1;
    quad.drawOrder = -1;
    quad.opacity = 0.8f;
    quad.positions = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    quad.indices = {0, 1, 2, 0, 2, 3};
    d.meshes = {tri, quad};
    return d;
}

class CharacterTest : public ::testing::Test {
protected:
    void SetUp() override { TestResets::RunAll(); }
    void TearDown() override { TestResets::RunAll(); }
};

TEST_F(CharacterTest, ModelRoundTripsThroughItsFormat) {
    const auto bytes = Fixture().Write();
    ModelData d = ModelData::Read(bytes);
    EXPECT_EQ(d.canvasWidth, 100);
    EXPECT_EQ(d.textureCount, 2);
    ASSERT_EQ(d.parameters.size(), 2u);
    EXPECT_EQ(d.parameters[1].name, "Unused");
    EXPECT_EQ(d.parameters[1].defaultValue, 2);
    ASSERT_EQ(d.meshes.size(), 2u);
    EXPECT_EQ(d.meshes[0].deformers[0].keys[2].offsets[1].x, 10);
    EXPECT_EQ(d.meshes[1].indices.size(), 6u);
    EXPECT_EQ(d.Write(), bytes);
}

// Every prefix of a valid file is refused with a clear error, never read past.
TEST_F(CharacterTest, EveryTruncationIsAFormatError) {
    const auto bytes = Fixture().Write();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        try {
            ModelData::Read(std::span(bytes.data(), n), "cut");
            ADD_FAILURE() << "read " << n << " of " << bytes.size() << " bytes";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find("character model 'cut': "), std::string::npos) << e.what();
        }
    }
}

struct BadModel {
    const char* name;
    std::function<void(ModelData&)> edit;
    const char* message;  // the error names the field
};

TEST_F(CharacterTest, InconsistentModelsNameTheField) {
    const BadModel cases[] = {
        {"texture", [](ModelData& d) { d.meshes[1].texture = 2; }, "meshes[1].texture: 2 is not below the texture count 2"},
        {"index", [](ModelData& d) { d.meshes[0].indices[2] = 3; }, "meshes[0].indices[2]: 3 is not below the vertex count 3"},
        {"index count", [](ModelData& d) { d.meshes[1].indices.pop_back(); }, "meshes[1].indexCount: 5 is not a positive multiple of 3"},
        {"keys order", [](ModelData& d) { d.meshes[0].deformers[0].keys[1].value = -1; },
         "meshes[0].deformers[0].keys[1].value: not above the previous key's value"},
        {"deformer parameter", [](ModelData& d) { d.meshes[0].deformers[0].parameter = 7; },
         "meshes[0].deformers[0].parameter: 7 is not below the parameter count 2"},
        {"default", [](ModelData& d) { d.parameters[0].defaultValue = 3; }, "parameters[0].default: outside minimum..maximum"},
        {"duplicate", [](ModelData& d) { d.parameters[1].name = "Shift"; }, "parameters[1].name: 'Shift' is used by an earlier parameter"},
        {"opacity", [](ModelData& d) { d.meshes[1].opacity = 1.5f; }, "meshes[1].opacity: outside 0..1"},
        {"nan", [](ModelData& d) { d.meshes[0].positions[1].y = NAN; }, "meshes[0].positions[1]: not a finite number"},
        {"canvas", [](ModelData& d) { d.canvasWidth = 0; }, "canvasWidth: must be above 0"},
        {"textures", [](ModelData& d) { d.textureCount = 0; }, "textureCount: 0 is not in 1..64"},
    };
    for (const BadModel& c : cases) {
        ModelData d = Fixture();
        c.edit(d);
        try {
            ModelData::Read(d.Write(), "m");
            ADD_FAILURE() << c.name << ": accepted";
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    auto bytes = Fixture().Write();
    bytes.push_back(0);
    EXPECT_THROW(ModelData::Read(bytes), FormatException);  // trailing bytes
    bytes = Fixture().Write();
    bytes[3] = '2';
    EXPECT_THROW(ModelData::Read(bytes), FormatException);  // another version
}

// A count read from the file that the rest of the file cannot hold fails before
// anything is reserved for it.
TEST_F(CharacterTest, HugeCountsFailWithoutAllocating) {
    auto bytes = Fixture().Write();
    // The parameter count sits after magic, two floats and the texture count.
    bytes[14] = 0xff;
    bytes[15] = 0xff;
    EXPECT_THROW(ModelData::Read(bytes), FormatException);
}

struct DeformCase {
    float shift;
    float x0;       // the first vertex's x
    float opacity;  // the triangle's
};

TEST_F(CharacterTest, DeformationBlendsTheNearestKeysAndClamps) {
    const DeformCase cases[] = {
        {0, 0, 1}, {0.5f, 5, 0.75f}, {1, 10, 0.5f}, {-0.25f, -2.5f, 1}, {-1, -10, 1},
        {3, 10, 0.5f},    // clamped to the parameter's range
        {NAN, 0, 1},      // NaN falls back to the default
    };
    Model model(Fixture());
    for (const DeformCase& c : cases) {
        model.SetParameter("Shift", c.shift);
        model.Update();
        EXPECT_FLOAT_EQ(model.deformedPositions(0)[0].x, c.x0) << c.shift;
        EXPECT_FLOAT_EQ(model.deformedPositions(0)[2].y, 10) << c.shift;
        EXPECT_FLOAT_EQ(model.deformedOpacity(0), c.opacity) << c.shift;
        EXPECT_FLOAT_EQ(model.deformedOpacity(1), 0.8f);
    }
    EXPECT_FALSE(model.SetParameter("Missing", 1));
    EXPECT_EQ(model.GetParameter(1), 2);
    EXPECT_THROW(model.SetTexture(2, nullptr), ArgumentOutOfRangeException);
}

TEST_F(CharacterTest, TheEngineMeshHoldsTheMeshesInDrawOrder) {
    Model model(Fixture());
    model.SetParameter(0, 1);
    model.Update();
    engine::Mesh* m = model.mesh();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->subMeshCount(), 2);
    // The quad (draw order -1) comes first; its vertices follow the triangle's.
    EXPECT_EQ(m->GetTriangles(0), (std::vector<std::int32_t>{3, 4, 5, 3, 5, 6}));
    EXPECT_EQ(m->GetTriangles(1), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_FLOAT_EQ(m->vertices()[1].x, 20);
    EXPECT_EQ(m->colors32()[0].a, 128);
    EXPECT_EQ(m->colors32()[3].a, 204);
}

// Motions -------------------------------------------------------------------

Motion SampleMotion(bool loop = false) {
    Curve lin{"Shift", 0, -1, {{SegmentKind::Linear, 0, 0, 0, 0, 1, 1}, {SegmentKind::Linear, 0, 0, 0, 0, 2, -1}}};
    Curve step{"Unused", 0, 0, {{SegmentKind::Stepped, 0, 0, 0, 0, 0.5f, 4}, {SegmentKind::Linear, 0, 0, 0, 0, 2, 4}}};
    // Control points at a third and two thirds on a straight line: a plain line.
    Curve bez{"Other", 0.5f, 0, {{SegmentKind::Bezier, 1, 1, 1.5f, 2, 2, 3}}};
    return Motion(2, loop, {lin, step, bez});
}

TEST_F(CharacterTest, CurvesEvaluateEachSegmentKind) {
    Motion m = SampleMotion();
    struct {
        int curve;
        float t, value;
    } cases[] = {
        {0, 0, -1}, {0, 0.5f, 0}, {0, 1, 1}, {0, 1.5f, 0}, {0, 2, -1}, {0, 9, -1},
        {1, 0.25f, 0}, {1, 0.49f, 0}, {1, 0.5f, 4}, {1, 1.9f, 4},
        {2, 0, 0}, {2, 0.5f, 0}, {2, 1.25f, 1.5f}, {2, 2, 3},
    };
    for (auto& c : cases) EXPECT_NEAR(m.curves()[static_cast<std::size_t>(c.curve)].Evaluate(c.t), c.value, 1e-4) << c.curve << " at " << c.t;
    // An eased segment: slow at both ends, through the middle at half time.
    Curve ease{"x", 0, 0, {{SegmentKind::Bezier, 0.5f, 0, 0.5f, 1, 1, 1}}};
    EXPECT_NEAR(ease.Evaluate(0.5f), 0.5f, 1e-4);
    EXPECT_LT(ease.Evaluate(0.1f), 0.1f);
    EXPECT_GT(ease.Evaluate(0.9f), 0.9f);
}

TEST_F(CharacterTest, MotionRoundTripsAndRefusesBadData) {
    const auto bytes = SampleMotion(true).Write();
    auto m = Motion::Load(bytes, "walk");
    EXPECT_TRUE(m->loop());
    EXPECT_EQ(m->Write(), bytes);
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_THROW(Motion::Load(std::span(bytes.data(), n)), FormatException) << n;

    struct {
        const char* name;
        Motion motion;
        const char* message;
    } cases[] = {
        {"time order", Motion(2, false, {Curve{"a", 0, 0, {{SegmentKind::Linear, 0, 0, 0, 0, 1, 1}, {SegmentKind::Linear, 0, 0, 0, 0, 1, 2}}}}),
         "curves[0].segments[1].time: not after the previous point"},
        {"past the end", Motion(2, false, {Curve{"a", 0, 0, {{SegmentKind::Linear, 0, 0, 0, 0, 3, 1}}}}),
         "curves[0].segments[0].time"},
        {"control", Motion(2, false, {Curve{"a", 0, 0, {{SegmentKind::Bezier, -1, 0, 0.5f, 0, 1, 1}}}}),
         "control times must lie within the segment"},
        {"duration", Motion(0, false, {}), "duration: must be above 0"},
    };
    for (auto& c : cases) {
        try {
            Motion::Load(c.motion.Write(), "bad");
            ADD_FAILURE() << c.name;
        } catch (const FormatException& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
    auto b = SampleMotion().Write();
    b[8] = 0x80;  // unknown flag
    EXPECT_THROW(Motion::Load(b), FormatException);
    b = SampleMotion().Write();
    b[27] = 7;  // the first segment's kind
    EXPECT_THROW(Motion::Load(b), FormatException);
}

// Restarting a finished motion at once (as a looping player does every frame)
// continues from the end of the last run: the parameter follows the curve at
// (t mod duration) with no frame lost at the loop point.
TEST_F(CharacterTest, RestartOnFinishLoopsWithoutAGap) {
    Model model(Fixture());
    Motion motion = SampleMotion();
    MotionQueue q;
    const double dt = 1.0 / 30;
    for (int frame = 0; frame < 200; ++frame) {
        const double now = 0.37 + frame * dt;  // the clock need not start at 0
        if (q.IsFinished(now)) q.Start(&motion, false, now);
        ASSERT_TRUE(q.UpdateParameters(model, now));
        const double local = std::fmod(now - 0.37, 2.0);
        EXPECT_NEAR(model.GetParameter(0), motion.curves()[0].Evaluate(static_cast<float>(local)), 1e-3) << "frame " << frame;
    }
}

TEST_F(CharacterTest, QueueFinishingAndRemoval) {
    Model model(Fixture());
    Motion motion = SampleMotion();
    MotionQueue q;
    EXPECT_TRUE(q.IsFinished(0));
    EXPECT_FALSE(q.UpdateParameters(model, 0));
    q.Start(&motion, false, 10);
    EXPECT_FALSE(q.IsFinished(11.9));
    EXPECT_TRUE(q.IsFinished(12));
    // Kept after the end: it holds the last values.
    EXPECT_TRUE(q.UpdateParameters(model, 15));
    EXPECT_FLOAT_EQ(model.GetParameter(0), -1);
    // After a pause longer than a run, a restart begins afresh.
    q.Start(&motion, false, 50);
    q.UpdateParameters(model, 50.5);
    EXPECT_FLOAT_EQ(model.GetParameter(0), 0);
    q.Start(&motion, true, 60);
    EXPECT_FALSE(q.UpdateParameters(model, 62.5));
    EXPECT_TRUE(q.IsFinished(62.5));
    // A looping motion never finishes and wraps its time.
    Motion looping = SampleMotion(true);
    q.Start(&looping, false, 0);
    EXPECT_FALSE(q.IsFinished(1000));
    q.UpdateParameters(model, 4.5);
    EXPECT_FLOAT_EQ(model.GetParameter(0), 0);
}

}  // namespace
}  // namespace vanta::character
