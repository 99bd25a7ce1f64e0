// Lines, trails and particle billboards on the CPU: the geometry they build for
// a camera, trail points laid and aged, and how they enter the draw list.
#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"
#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {

using engine::Engine;
using engine::SceneObject;

Vector3 Pos(const BatchVertex& v) { return {v.position[0], v.position[1], v.position[2]}; }

// An orthographic camera at z = -10 looking down +z.
const RibbonView kOrtho{{0, 0, -10}, {0, 0, 1}, true};

LineRenderer* Line(std::vector<Vector3> points, Vector3 at = {}) {
    auto* o = SceneObject::Create("line");
    o->transform()->set_position(at);
    auto* l = o->AddComponent<LineRenderer>();
    l->SetPositions(std::move(points));
    return l;
}

// What the device collects for a camera, without a device.
void CollectFor(Camera& cam, DrawList& list) {
    list.Begin(cam.transform()->position(), cam.transform()->forward());
    list.SetView(cam.transform()->up(), cam.orthographic());
    for (Renderer* r : Renderer::enabledRenderers()) r->Collect(list);
    list.Build();
}

class RibbonTest : public RenderTest {
protected:
    std::vector<BatchVertex> v;
    std::vector<std::uint32_t> idx;
};

TEST_F(RibbonTest, TwoVerticesPerPointAndTwoTrianglesPerSegment) {
    struct Case {
        const char* name;
        std::vector<Vector3> points;
        bool loop;
        std::size_t vertices, indices;
    };
    const Case cases[] = {
        {"no points", {}, false, 0, 0},
        {"one point", {{0, 0, 0}}, false, 0, 0},
        {"all in one place", {{1, 1, 0}, {1, 1, 0}, {1, 1, 0}}, false, 0, 0},
        {"one segment", {{0, 0, 0}, {1, 0, 0}}, false, 4, 6},
        {"four points", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}}, false, 8, 18},
        {"closed triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, true, 8, 18},
        {"repeated middle point", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {2, 0, 0}}, false, 8, 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LineRenderer* l = Line(c.points);
        l->set_loop(c.loop);
        l->BuildGeometry(kOrtho, v, idx);
        EXPECT_EQ(v.size(), c.vertices);
        EXPECT_EQ(idx.size(), c.indices);
        for (std::uint32_t i : idx) EXPECT_LT(i, v.size());
        for (const BatchVertex& x : v) EXPECT_TRUE(std::isfinite(x.position[0]) && std::isfinite(x.position[1]));
    }
}

TEST_F(RibbonTest, WidthAndColourRunFromStartToEnd) {
    LineRenderer* l = Line({{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}});
    l->set_startWidth(0.2f);
    l->set_endWidth(0.6f);
    l->set_startColor(Color::red());
    l->set_endColor(Color(0, 0, 1, 0));
    l->BuildGeometry(kOrtho, v, idx);
    ASSERT_EQ(v.size(), 6u);
    // Across the line as the camera sees it: along y, centred on the point.
    const float widths[] = {0.2f, 0.4f, 0.6f};
    for (int i = 0; i < 3; ++i) {
        Vector3 a = Pos(v[2 * i]), b = Pos(v[2 * i + 1]);
        EXPECT_NEAR(std::abs(a.y - b.y), widths[i], 1e-5f) << i;
        EXPECT_NEAR(a.x, b.x, 1e-5f);
        EXPECT_NEAR((a.y + b.y) / 2, 0, 1e-5f);
        EXPECT_NEAR(v[2 * i].uv0[0], i / 2.0f, 1e-5f);
    }
    EXPECT_EQ(v[0].color[0], 255);
    EXPECT_EQ(v[0].color[3], 255);
    EXPECT_EQ(v[5].color[2], 255);
    EXPECT_EQ(v[5].color[3], 0);

    // A curve of keys replaces start and end; the multiplier scales it.
    l->set_widthCurve({{0, 1}, {0.5f, 0}, {1, 1}});
    l->set_widthMultiplier(0.5f);
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_NEAR(std::abs(Pos(v[0]).y - Pos(v[1]).y), 0.5f, 1e-5f);
    EXPECT_NEAR(std::abs(Pos(v[2]).y - Pos(v[3]).y), 0, 1e-5f);
    EXPECT_NEAR(std::abs(Pos(v[4]).y - Pos(v[5]).y), 0.5f, 1e-5f);
    // Setting an end width goes back to start-to-end.
    l->set_endWidth(0.6f);
    EXPECT_TRUE(l->widthCurve().empty());
}

// A right-angle corner keeps both segments' width: its vertices sit on the
// mitre, sqrt(2) times half the width from the corner. A hairpin is held to twice.
TEST_F(RibbonTest, CornersAreMitred) {
    LineRenderer* l = Line({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    l->set_startWidth(0.2f);
    l->set_endWidth(0.2f);
    l->BuildGeometry(kOrtho, v, idx);
    ASSERT_EQ(v.size(), 6u);
    Vector3 a = Pos(v[2]), b = Pos(v[3]);
    EXPECT_NEAR((a - Vector3(1, 0, 0)).magnitude(), 0.1f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR((b - Vector3(1, 0, 0)).magnitude(), 0.1f * std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(std::abs(a.x - 1), std::abs(a.y), 1e-5f);  // on the diagonal
    l->SetPositions({{0, 0, 0}, {1, 0, 0}, {0, 0.01f, 0}});
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_LE((Pos(v[2]) - Pos(v[3])).magnitude(), 0.4f + 1e-4f);
}

// Round ends: a half disc of cap vertices plus a centre at each end, every cap
// vertex half the width from the end point and beyond it.
TEST_F(RibbonTest, CapVerticesRoundTheEnds) {
    LineRenderer* l = Line({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}});
    l->set_startWidth(0.4f);
    l->set_endWidth(0.2f);
    const struct {
        int caps;
        std::size_t vertices, indices;
    } cases[] = {{0, 6, 12}, {1, 10, 24}, {5, 18, 48}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caps);
        l->set_numCapVertices(c.caps);
        l->BuildGeometry(kOrtho, v, idx);
        EXPECT_EQ(v.size(), c.vertices);
        EXPECT_EQ(idx.size(), c.indices);
        for (std::uint32_t i : idx) EXPECT_LT(i, v.size());
        if (c.caps == 0) continue;
        const std::size_t start = 6, end = 6 + c.caps + 1;
        EXPECT_NEAR((Pos(v[start]) - Vector3(0, 0, 0)).magnitude(), 0, 1e-5f);  // the centres
        EXPECT_NEAR((Pos(v[end]) - Vector3(2, 0, 0)).magnitude(), 0, 1e-5f);
        for (int k = 1; k <= c.caps; ++k) {
            Vector3 a = Pos(v[start + k]), b = Pos(v[end + k]);
            EXPECT_NEAR(a.magnitude(), 0.2f, 1e-5f);
            EXPECT_LT(a.x, 0);
            EXPECT_NEAR((b - Vector3(2, 0, 0)).magnitude(), 0.1f, 1e-5f);
            EXPECT_GT(b.x, 2);
        }
    }
    // The tip of a one-vertex cap is straight out along the line.
    l->set_numCapVertices(1);
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_NEAR(Pos(v[7]).x, -0.2f, 1e-5f);
    EXPECT_NEAR(Pos(v[9]).x, 2.1f, 1e-5f);
    l->set_loop(true);  // closed: no ends
    l->SetPositions({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_EQ(v.size(), 8u);
    EXPECT_THROW(l->set_numCapVertices(-1), ArgumentOutOfRangeException);
    EXPECT_THROW(l->set_numCapVertices(91), ArgumentOutOfRangeException);
    EXPECT_EQ(l->numCapVertices(), 1);
}

// A perspective camera: each point's width lies across the view ray to it.
TEST_F(RibbonTest, RibbonsFaceThePerspectiveEye) {
    LineRenderer* l = Line({{0, 0, 0}, {0, 0, 4}, {0, 3, 4}});
    RibbonView eye{{5, 1, -2}, {0, 0, 1}, false};
    l->BuildGeometry(eye, v, idx);
    ASSERT_EQ(v.size(), 6u);
    for (int i = 0; i < 3; ++i) {
        Vector3 a = Pos(v[2 * i]), b = Pos(v[2 * i + 1]);
        Vector3 mid = (a + b) * 0.5f;
        Vector3 side = (b - a).normalized();
        EXPECT_NEAR(Vector3::Dot(side, (mid - eye.eye).normalized()), 0, 1e-4f) << i;
        if (i != 1) {  // the middle is a mitred corner
            EXPECT_NEAR((b - a).magnitude(), 1, 1e-4f) << i;
        }
    }
}

TEST_F(RibbonTest, LocalSpaceLinesMoveWithTheirObject) {
    LineRenderer* l = Line({{0, 0, 0}, {1, 0, 0}}, {3, 2, 0});
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_NEAR(Pos(v[0]).x, 0, 1e-5f);  // world space: the object's place does not matter
    l->set_useWorldSpace(false);
    l->BuildGeometry(kOrtho, v, idx);
    EXPECT_NEAR(Pos(v[0]).x, 3, 1e-5f);
    EXPECT_NEAR((Pos(v[0]).y + Pos(v[1]).y) / 2, 2, 1e-5f);
}

TEST_F(RibbonTest, BadArgumentsAreRefusedAndChangeNothing) {
    LineRenderer* l = Line({{0, 0, 0}, {1, 0, 0}});
    EXPECT_THROW(l->SetPosition(2, {}), ArgumentOutOfRangeException);
    EXPECT_THROW(l->SetPosition(-1, {}), ArgumentOutOfRangeException);
    EXPECT_THROW((void)l->GetPosition(2), ArgumentOutOfRangeException);
    EXPECT_THROW(l->set_positionCount(-1), ArgumentOutOfRangeException);
    EXPECT_EQ(l->positionCount(), 2);
    EXPECT_THROW(l->set_widthCurve({{0.5f, 1}, {0.2f, 1}}), ArgumentException);
    EXPECT_THROW(l->set_widthCurve({{0, NAN}}), ArgumentException);
    EXPECT_TRUE(l->widthCurve().empty());
    l->set_positionCount(3);
    EXPECT_EQ(l->GetPosition(2), Vector3(0, 0, 0));
    l->SetPosition(2, {5, 5, 0});
    EXPECT_EQ(l->GetPosition(2), Vector3(5, 5, 0));
}

// Lines and trails go to the transparent queue with the sprite material, and
// neighbours sharing it merge into one batch; another material breaks the run.
TEST_F(RibbonTest, RibbonsSortAsTransparentAndMergeWhenTheyShareAMaterial) {
    OrthoCamera(1);
    Line({{-1, 0, 0}, {1, 0, 0}});
    Line({{-1, 0.5f, 0}, {1, 0.5f, 0}});
    auto* trailObj = SceneObject::Create("trail");
    auto* trail = trailObj->AddComponent<TrailRenderer>();
    Engine::Step(0.1f);
    trailObj->transform()->set_position({0.5f, 0.5f, 0});
    Engine::Step(0.1f);
    ASSERT_EQ(trail->positionCount(), 2);
    DrawList list;
    CollectFor(*Camera::main(), list);
    ASSERT_EQ(list.items().size(), 3u);
    for (const DrawItem& d : list.items()) {
        EXPECT_GE(d.queue, kTransparentQueue);
        EXPECT_EQ(d.material.get(), SpriteRenderer::defaultMaterial());
    }
    EXPECT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.indices().size(), 18u);

    Line({{-1, -0.5f, 0}, {1, -0.5f, 0}})->set_sortingOrder(1);
    Line({{-1, -0.7f, 0}, {1, -0.7f, 0}})->set_sharedMaterial(Transparent(Color::red()));
    CollectFor(*Camera::main(), list);
    EXPECT_EQ(list.batches().size(), 3u);
    EXPECT_EQ(list.batches().back().items, 1);  // the higher order is drawn last
}

class TrailTest : public RenderTest {
protected:
    TrailRenderer* Trail(float time, float minDistance) {
        obj = SceneObject::Create("trail");
        auto* t = obj->AddComponent<TrailRenderer>();
        t->set_time(time);
        t->set_minVertexDistance(minDistance);
        return t;
    }
    void MoveAndStep(Vector3 p, float dt = 0.1f) {
        obj->transform()->set_position(p);
        Engine::Step(dt);
    }
    SceneObject* obj = nullptr;
    std::vector<BatchVertex> v;
    std::vector<std::uint32_t> idx;
};

TEST_F(TrailTest, PointsAreLaidPastTheMinimumDistance) {
    TrailRenderer* t = Trail(10, 0.5f);
    const struct {
        float x;
        int count;
    } steps[] = {{0, 1}, {0.2f, 1}, {0.4f, 1}, {0.5f, 2}, {0.9f, 2}, {1.0f, 3}, {3.0f, 4}};
    for (const auto& s : steps) {
        MoveAndStep({s.x, 0, 0});
        EXPECT_EQ(t->positionCount(), s.count) << "at x " << s.x;
    }
    EXPECT_EQ(t->GetPosition(0), Vector3(0, 0, 0));
    EXPECT_EQ(t->GetPosition(3), Vector3(3, 0, 0));
    EXPECT_THROW((void)t->GetPosition(4), ArgumentOutOfRangeException);
}

TEST_F(TrailTest, PointsAgeOutAndWidthFollowsAge) {
    TrailRenderer* t = Trail(1.0f, 0.1f);
    t->set_startWidth(1);
    t->set_endWidth(0);
    for (int i = 0; i < 5; ++i) MoveAndStep({i * 1.0f, 0, 0}, 0.25f);  // points born 0.25 s apart
    EXPECT_EQ(t->positionCount(), 4);  // the first one is a full second old
    // Head (the newest point, where the object is) is widest; older ones narrower.
    t->BuildGeometry(kOrtho, v, idx);
    ASSERT_EQ(v.size(), 8u);
    float prev = 2;
    for (int i = 0; i < 4; ++i) {
        float w = std::abs(Pos(v[2 * i]).y - Pos(v[2 * i + 1]).y);
        EXPECT_LT(w, prev) << i;
        prev = w;
    }
    EXPECT_NEAR(Pos(v[0]).x, 4, 1e-5f);  // head first
    // Standing still: the old points go, one stays where the object is, and
    // a single point draws nothing.
    for (int i = 0; i < 4; ++i) Engine::Step(0.25f);
    EXPECT_EQ(t->positionCount(), 1);
    t->BuildGeometry(kOrtho, v, idx);
    EXPECT_TRUE(v.empty());
}

TEST_F(TrailTest, ClearEmptiesAndEmittingOffLaysNothing) {
    TrailRenderer* t = Trail(5, 0.1f);
    for (int i = 0; i < 4; ++i) MoveAndStep({i * 1.0f, 0, 0});
    EXPECT_EQ(t->positionCount(), 4);
    t->Clear();
    EXPECT_EQ(t->positionCount(), 0);
    t->BuildGeometry(kOrtho, v, idx);
    EXPECT_TRUE(v.empty());
    t->set_emitting(false);
    for (int i = 0; i < 3; ++i) MoveAndStep({5.0f + i, 0, 0});
    EXPECT_EQ(t->positionCount(), 0);
    t->set_emitting(true);
    MoveAndStep({9, 0, 0});
    MoveAndStep({10, 0, 0});
    EXPECT_EQ(t->positionCount(), 2);
    // Between points the head follows the object: one more point drawn.
    obj->transform()->set_position({10.05f, 0, 0});
    t->BuildGeometry(kOrtho, v, idx);
    EXPECT_EQ(v.size(), 6u);
    EXPECT_NEAR(Pos(v[0]).x, 10.05f, 1e-5f);
}

// Billboards: a quad per particle facing the camera, farthest first.
TEST_F(RibbonTest, ParticlesBecomeCameraFacingQuadsFarthestFirst) {
    auto* o = SceneObject::Create("fx");
    auto* ps = o->AddComponent<engine::ParticleSystem>();
    auto* r = o->AddComponent<ParticleSystemRenderer>();
    ps->set_startSpeed(2);
    ps->set_startSize(0.5f);
    ps->set_coneAngle(0);  // straight along +z: particles at growing depth
    ps->set_emissionRate(10);
    ps->Simulate(1.0f);
    ASSERT_GT(ps->particleCount(), 3);
    DrawList list;
    list.Begin({0, 0, -10}, {0, 0, 1});
    list.SetView({0, 1, 0}, false);
    r->BuildGeometry(list, v, idx);
    ASSERT_EQ(v.size(), static_cast<std::size_t>(ps->particleCount()) * 4);
    EXPECT_EQ(idx.size(), static_cast<std::size_t>(ps->particleCount()) * 6);
    float lastZ = 1e9f;
    for (std::size_t q = 0; q < v.size() / 4; ++q) {
        Vector3 bl = Pos(v[q * 4]), br = Pos(v[q * 4 + 1]), tl = Pos(v[q * 4 + 3]);
        EXPECT_NEAR((br - bl).magnitude(), 0.5f, 1e-4f);
        EXPECT_NEAR((br - bl).normalized().x, 1, 1e-4f);  // the camera's right
        EXPECT_NEAR((tl - bl).normalized().y, 1, 1e-4f);  // the camera's up
        EXPECT_LE(bl.z, lastZ);
        lastZ = bl.z;
    }
    // A camera turned to look along -x: the quads turn with it.
    list.Begin({10, 0, 0}, {-1, 0, 0});
    r->BuildGeometry(list, v, idx);
    Vector3 across = Pos(v[1]) - Pos(v[0]);
    EXPECT_NEAR(std::abs(across.z), 0.5f, 1e-4f);
    EXPECT_NEAR(across.x, 0, 1e-4f);
}

TEST_F(RibbonTest, ParticleSystemsSharingAMaterialDrawInOneBatch) {
    OrthoCamera(5);
    for (int i = 0; i < 3; ++i) {
        auto* o = SceneObject::Create("fx");
        o->transform()->set_position({i * 1.0f, 0, 0});
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        o->AddComponent<ParticleSystemRenderer>();
        ps->Simulate(0.5f);
    }
    auto* empty = SceneObject::Create("none");
    empty->AddComponent<engine::ParticleSystem>()->set_playOnAwake(false);
    empty->AddComponent<ParticleSystemRenderer>();
    DrawList list;
    CollectFor(*Camera::main(), list);
    EXPECT_EQ(list.items().size(), 3u);  // the system without particles adds nothing
    EXPECT_EQ(list.batches().size(), 1u);
    EXPECT_EQ(list.batches()[0].material, ParticleSystemRenderer::defaultMaterial());
}

}  // namespace
}  // namespace vanta::render::test
