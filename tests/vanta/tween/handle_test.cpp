// The handle pool and the stale-reference check.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/audio/audio_source.h"
#include "platform/render/camera.h"
#include "platform/render/line_renderers.h"
#include "platform/ui/rect_transform.h"
#include "vanta/tween/tween_handle.h"
#include "vanta/tween/vanta_tween.h"

namespace vanta::tweening {
namespace {

// Runs tweens through an engine stepped by hand and checks two things: how a finished tween's
// handle is pooled and wrapped around the next tween, and where the component shortcuts start,
// pass and end. Each test resets the shared state, creates tweens through VantaTween, steps the
// engine in tenths of a second and reads the component or the handle back. Warnings reach the
// fixture through a log handler, which is how the stale-reference test counts them. Tweens last a
// fraction of a second or one second, so step counts map directly to progress.
class Handles : public ::testing::Test {
protected:
    // The handle pool and the list of active tweens are shared by the whole process, so exact
    // counts such as a pool size of 1 hold only from a fresh start.
    void SetUp() override {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        // The handler is kept in a member because RemoveHandler needs the same one again in
        // TearDown.
        m_Handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Warning) warnings.push_back(m);
        });
        engine::Log::AddHandler(m_Handler);
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to leave the log before the fixture is
        // destroyed.
        engine::Log::RemoveHandler(m_Handler);
        TestResets::RunAll();
    }
    // One step is 0.1 s: Frames(5) is the middle of a one-second tween, and eleven steps run one
    // past its end.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(0.1f);
    }
    std::vector<std::string> warnings;
    engine::Log::Handler m_Handler;
};

TEST_F(Handles, AKilledTweensHandleIsReusedAndItsKillCallbackRunsOnce) {
    int kills = 0;
    auto h = VantaTween::ToFloat([](float) {}, 0, 1, 0.1f);
    // Kept only as an address to compare with later; it is not dereferenced after the reset below.
    Tweener* first = h.get();
    h->OnKill([&kills] { ++kills; });
    // Dropping the caller's reference does not stop the tween: it still runs to its end and fires
    // the kill callback once.
    h.reset();
    // Three steps are 0.3 s against a duration of 0.1 s, enough for the tween to complete, be
    // killed and leave its handle in the pool.
    Frames(3);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(Tween::PoolSize<Tweener>(), 1u);
    auto next = VantaTween::ToFloat([](float) {}, 0, 1, 1);
    EXPECT_EQ(next.get(), first) << "the pooled handle wraps the next tween";
    EXPECT_FALSE(next->hasOnKill()) << "the kill callback went with the old tween";
    // The new tween took the one pooled handle, so the count goes from 1 back to 0.
    EXPECT_EQ(Tween::PoolSize<Tweener>(), 0u);
    // Sequences have a pool of their own.
    auto s = VantaTween::NewSequence();
    // The two pointers have different types, so both are cast to the common base before their
    // addresses are compared.
    EXPECT_NE(static_cast<Tween*>(s.get()), static_cast<Tween*>(next.get()));
}

TEST_F(Handles, AStaleReferenceSteersNothingAndWarnsOnce) {
    // This reference is held for the whole test, yet the handle is wrapped around another tween
    // below: holding the pointer keeps the handle alive, not the tween in it.
    auto h = VantaTween::ToFloat([](float) {}, 0, 1, 0.1f);
    TweenerRef old(h);
    ASSERT_NE(old.tween(), nullptr);
    Frames(3);  // completed and auto-killed
    EXPECT_TRUE(old.stale());
    auto next = VantaTween::ToFloat([](float) {}, 0, 1, 1);
    ASSERT_EQ(next.get(), h.get()) << "the same handle, wrapping the next tween";
    TweenerRef fresh(next);
    EXPECT_FALSE(fresh.stale());
    // Both references point at the same handle, so the address alone cannot tell them apart; a
    // reference also has to know which wrap it was made for.
    EXPECT_TRUE(old.stale()) << "made for the earlier wrap";
    // Live takes the name of the calling method, returns null for a stale reference and puts the
    // name in the warning. The second call below also gets null but adds no warning.
    EXPECT_EQ(old.Live("SetLoops"), nullptr);
    EXPECT_EQ(old.Live("SetDelay"), nullptr);
    ASSERT_EQ(warnings.size(), 1u) << "one warning per reference";
    EXPECT_NE(warnings[0].find("Tween.SetLoops"), std::string::npos);
    EXPECT_EQ(fresh.Live("SetLoops"), next->tween());
}

TEST_F(Handles, ShortcutsHaveTheirComponentAsTarget) {
    auto* tr = engine::SceneObject::Create("t")->transform();
    auto* cam = engine::SceneObject::Create("c")->AddComponent<render::Camera>();
    VantaTween::DOMove(tr, {1, 0, 0}, 1);
    VantaTween::DOScaleAxis(tr, 1, 2, 1);
    VantaTween::DOShakePosition(tr, 1, {{1, 1, 1}});
    VantaTween::DOFieldOfView(cam, 30, 1);
    VantaTween::DOShakePosition(cam, 1, {{3, 3, 3}});
    // The key is made from the address as an Object pointer, so the cast comes first; a lookup has
    // to use the same base type.
    TweenKey t = TweenKey::Pointer(static_cast<engine::Object*>(tr));
    TweenKey c = TweenKey::Pointer(static_cast<engine::Object*>(cam));
    // Kill returns how many tweens it hit: the move, the scale and the shake of the transform. The
    // camera's shake is not among them, although it moves a transform too.
    EXPECT_EQ(VantaTween::Kill(TweenFilter::Of(t)), 3);
    // Complete counts the field of view tween and the camera shake, and jumps to the end values at
    // once, so 30 is read below without any step.
    EXPECT_EQ(VantaTween::Complete(TweenFilter::Of(c)), 2);
    EXPECT_FLOAT_EQ(cam->fieldOfView(), 30);
    EXPECT_THROW(VantaTween::DOMove(nullptr, {}, 1), ArgumentNullException);
}

TEST_F(Handles, CameraShakeDefaultsMoveItsTransformByUpToThree) {
    auto* cam = engine::SceneObject::Create("c")->AddComponent<render::Camera>();
    VantaTween::DOShakePosition(cam, 1, {{VantaTween::kCameraShakePosition, VantaTween::kCameraShakePosition,
                                          VantaTween::kCameraShakePosition}});
    // The largest absolute coordinate seen. A shake swings both ways, so it is sampled after each
    // step and not just once.
    float most = 0;
    for (int i = 0; i < 10; ++i) {
        Frames(1);
        Vector3 p = cam->transform()->localPosition();
        most = std::max({most, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    }
    // The lower limit proves that the camera moved at all; the upper one is the strength per axis.
    EXPECT_GT(most, 0.5f);
    EXPECT_LE(most, 3.0f);
}

// The float shortcuts of cameras, audio sources and trails: each starts from the
// value the component has, passes QuadOut's three quarters at half time, ends
// on its end value and has the component as its target.
TEST_F(Handles, ComponentFloatShortcutsRunFromTheirValueToTheEnd) {
    // Lambdas without captures convert to plain function pointers. The casts in make and read are
    // unchecked, so all three functions of a row must agree on the component type that add
    // creates.
    struct Case {
        const char* name;
        float start, end;
        engine::Component* (*add)(engine::SceneObject*, float start);
        std::shared_ptr<Tweener> (*make)(engine::Component*, float end);
        float (*read)(const engine::Component*);
    };
    using C = engine::Component;
    using render::Camera;
    using render::TrailRenderer;
    using audio::AudioSource;
    const Case cases[] = {
        {"aspect", 2, 1,
         [](engine::SceneObject* o, float v) -> C* { auto* c = o->AddComponent<Camera>(); c->set_aspect(v); return c; },
         [](C* c, float e) { return VantaTween::DOAspect(static_cast<Camera*>(c), e, 1); },
         [](const C* c) { return static_cast<const Camera*>(c)->aspect(); }},
        {"near clip", 0.3f, 2.3f,
         [](engine::SceneObject* o, float v) -> C* { auto* c = o->AddComponent<Camera>(); c->set_nearClipPlane(v); return c; },
         [](C* c, float e) { return VantaTween::DONearClipPlane(static_cast<Camera*>(c), e, 1); },
         [](const C* c) { return static_cast<const Camera*>(c)->nearClipPlane(); }},
        {"fade", 1, 0,
         [](engine::SceneObject* o, float v) -> C* { auto* a = o->AddComponent<AudioSource>(); a->set_volume(v); return a; },
         [](C* c, float e) { return VantaTween::DOFade(static_cast<AudioSource*>(c), e, 1); },
         [](const C* c) { return static_cast<const AudioSource*>(c)->volume(); }},
        {"pitch", 1, 2,
         [](engine::SceneObject* o, float v) -> C* { auto* a = o->AddComponent<AudioSource>(); a->set_pitch(v); return a; },
         [](C* c, float e) { return VantaTween::DOPitch(static_cast<AudioSource*>(c), e, 1); },
         [](const C* c) { return static_cast<const AudioSource*>(c)->pitch(); }},
        {"trail time", 5, 1,
         [](engine::SceneObject* o, float v) -> C* { auto* t = o->AddComponent<TrailRenderer>(); t->set_time(v); return t; },
         [](C* c, float e) { return VantaTween::DOTime(static_cast<TrailRenderer*>(c), e, 1); },
         [](const C* c) { return static_cast<const TrailRenderer*>(c)->time(); }},
    };
    for (const Case& c : cases) {
        // Each row starts from a fresh world, so tweens and objects of the row before cannot
        // interfere.
        TestResets::RunAll();
        C* comp = c.add(engine::SceneObject::Create("o"), c.start);
        c.make(comp, c.end);
        // Creating the tween writes nothing yet; the component keeps its start value until the
        // first step.
        EXPECT_FLOAT_EQ(c.read(comp), c.start) << c.name;
        Frames(5);
        // QuadOut at half time is 1 - 0.5 * 0.5 = 0.75. The near clip plane is then at 0.3 + 2 *
        // 0.75 = 1.8, and the trail time, which falls, at 5 - 4 * 0.75 = 2.
        EXPECT_NEAR(c.read(comp), c.start + (c.end - c.start) * 0.75f, 1e-3f) << c.name;
        Frames(6);
        EXPECT_NEAR(c.read(comp), c.end, 1e-5f) << c.name;
    }
}

TEST_F(Handles, ComponentShortcutsRefuseANullOrDeadTargetAndOutliveNone) {
    EXPECT_THROW(VantaTween::DOFade(nullptr, 0, 1), ArgumentNullException);
    EXPECT_THROW(VantaTween::DOPitch(nullptr, 0, 1), ArgumentNullException);
    EXPECT_THROW(VantaTween::DOTime(nullptr, 0, 1), ArgumentNullException);
    EXPECT_THROW(VantaTween::DOAspect(nullptr, 0, 1), ArgumentNullException);
    auto* o = engine::SceneObject::Create("o");
    auto* a = o->AddComponent<audio::AudioSource>();
    VantaTween::DOFade(a, 0, 1);
    VantaTween::DOPitch(a, 2, 1);
    // One step lets both tweens run before their target goes away.
    Frames(1);
    engine::Engine::DestroyImmediate(o);
    Frames(2);  // the dead source is never written: both are killed
    EXPECT_EQ(tween::TweenManager::TotalActiveTweens(), 0);
}

TEST_F(Handles, RectangleShortcutsEndWhereTheySay) {
    struct Case {
        const char* name;
        std::shared_ptr<Tweener> (*make)(ui::RectTransform*);
        Vector2 (*read)(const ui::RectTransform&);
        Vector2 want;
    };
    // Shared by the rows that read the anchored position.
    auto pos = [](const ui::RectTransform& r) { return r.anchoredPosition(); };
    // The rows rely on a new rectangle having anchored position (0, 0) and pivot (0.5, 0.5): an
    // axis shortcut leaves the other coordinate there. Punch and shake come back to where they
    // began, and the jump lands on its end point with nothing left of its height.
    const Case cases[] = {
        {"anchor pos", [](ui::RectTransform* r) { return VantaTween::DOAnchorPos(r, {10, 20}, 1); }, pos, {10, 20}},
        {"anchor pos y", [](ui::RectTransform* r) { return VantaTween::DOAnchorPosAxis(r, 1, -5, 1); }, pos, {0, -5}},
        {"jump", [](ui::RectTransform* r) { return VantaTween::DOJumpAnchorPos(r, {30, 0}, 50, 2, 1); }, pos, {30, 0}},
        {"punch", [](ui::RectTransform* r) { return VantaTween::DOPunchAnchorPos(r, {40, 0}, 1); }, pos, {0, 0}},
        {"shake", [](ui::RectTransform* r) { return VantaTween::DOShakeAnchorPos(r, 1, {{100, 100, 0}}); }, pos, {0, 0}},
        {"anchor min", [](ui::RectTransform* r) { return VantaTween::DOAnchorMin(r, {0.25f, 0.25f}, 1); },
         [](const ui::RectTransform& r) { return r.anchorMin(); }, {0.25f, 0.25f}},
        {"anchor max", [](ui::RectTransform* r) { return VantaTween::DOAnchorMax(r, {0.75f, 1}, 1); },
         [](const ui::RectTransform& r) { return r.anchorMax(); }, {0.75f, 1}},
        {"pivot x", [](ui::RectTransform* r) { return VantaTween::DOPivotAxis(r, 0, 1, 1); },
         [](const ui::RectTransform& r) { return r.pivot(); }, {1, 0.5f}},
        {"size delta", [](ui::RectTransform* r) { return VantaTween::DOSizeDelta(r, {200, 50}, 1, true); },
         [](const ui::RectTransform& r) { return r.sizeDelta(); }, {200, 50}},
    };
    for (const Case& c : cases) {
        TestResets::RunAll();
        auto* r = engine::SceneObject::Create("r")->AddComponent<ui::RectTransform>();
        c.make(r);
        for (int i = 0; i < 11; ++i) Frames(1);
        Vector2 got = c.read(*r);
        EXPECT_NEAR(got.x, c.want.x, 1e-3) << c.name;
        EXPECT_NEAR(got.y, c.want.y, 1e-3) << c.name;
    }
}

TEST_F(Handles, ARectangleShakeWithoutAStrengthMovesUpToAHundred) {
    auto* r = engine::SceneObject::Create("r")->AddComponent<ui::RectTransform>();
    VantaTween::DOShakeAnchorPos(r, 1, {{VantaTween::kRectShakeAnchorPos, VantaTween::kRectShakeAnchorPos, 0}});
    VantaTween::DOSizeDelta(r, {10, 10}, 1);
    float most = 0;
    // Nine steps are 0.9 s, so both one-second tweens are still alive when Kill counts them below.
    for (int i = 0; i < 9; ++i) {
        Frames(1);
        most = std::max({most, std::fabs(r->anchoredPosition().x), std::fabs(r->anchoredPosition().y)});
    }
    EXPECT_GT(most, 10.0f);
    EXPECT_LE(most, 100.0f);
    EXPECT_EQ(VantaTween::Kill(TweenFilter::Of(TweenKey::Pointer(static_cast<engine::Object*>(r)))), 2)
        << "both have the rectangle as their target";
}

}  // namespace
}  // namespace vanta::tweening
