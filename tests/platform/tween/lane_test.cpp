// Running tweens in their plain stretch are advanced from the manager's flat
// arrays. Whatever a tween is told mid-run, it must go on exactly as one that
// never runs there (a tween with an update callback takes the general path).
#include <cctype>
#include <string>

#include "platform/engine/services/time.h"
#include "tween_fixture.h"

namespace vanta::tween::test {
namespace {

struct MidRun {
    const char* name;
    void (*apply)(Tweener& t);  // at 0.5 s of a 2 s tween, frames of 0.25 s
};

const MidRun kMidRuns[] = {
    {"nothing", [](Tweener&) {}},
    {"pause", [](Tweener& t) { t.Pause(); }},
    {"pause and play", [](Tweener& t) { t.Pause(); t.Play(); }},
    {"ease", [](Tweener& t) { t.SetEase(static_cast<int>(Ease::CubicInOut)); }},
    {"back ease overshoot", [](Tweener& t) { t.SetEase(static_cast<int>(Ease::BackOut), 3.0f); }},
    {"time scale", [](Tweener& t) { t.set_timeScale(2); }},
    {"goto", [](Tweener& t) { t.Goto(1.5f, true); }},
    {"goto paused", [](Tweener& t) { t.Goto(0.25f); }},
    {"flip", [](Tweener& t) { t.Flip(); }},
    {"play backwards", [](Tweener& t) { t.PlayBackwards(); }},
    {"smooth rewind", [](Tweener& t) { t.SmoothRewind(); }},
    {"restart", [](Tweener& t) { t.Restart(); }},
    {"rewind", [](Tweener& t) { t.Rewind(); }},
    {"complete", [](Tweener& t) { t.Complete(); }},
    {"kill", [](Tweener& t) { t.Kill(); }},
    {"snapping", [](Tweener& t) { t.SetSnapping(); }},
    {"unscaled", [](Tweener& t) { t.SetUpdate(true); }},
    {"late update", [](Tweener& t) { t.SetUpdate(UpdateType::Late); }},
    {"auto-kill off", [](Tweener& t) { t.SetAutoKill(false); }},
};

struct Shape;
class Lane : public TweenTest, public ::testing::WithParamInterface<MidRun> {
protected:
    void Check(const MidRun& c, const Shape& shape);
};

// A float on a cheap curve runs in the loops of simple entries; a vector or
// another curve in the lane's general step.
struct Shape {
    const char* name;
    ValueKind kind;
    Ease ease;
};
const Shape kShapes[] = {
    {"float linear", ValueKind::Float, Ease::Linear},
    {"float quad out", ValueKind::Float, Ease::QuadOut},
    {"float sine", ValueKind::Float, Ease::SineInOut},
    {"vector linear", ValueKind::Vector3, Ease::Linear},
};

TEST_P(Lane, ATweenToldSomethingMidRunGoesOnAsTheGeneralPathDoes) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        TestResets::RunAll();
        Check(GetParam(), shape);
    }
}

void Lane::Check(const MidRun& c, const Shape& shape) {
    engine::Time::set_timeScale(0.5f);  // so that unscaled time differs
    float plain[3] = {0, 0, 0}, general[3] = {0, 0, 0};
    auto make = [&shape](float* at) {
        Tweener* t = TweenManager::To(TweenAccessor::ContextFloats(), nullptr, at, shape.kind,
                                      TweenValue::Of(Vector3{10, -20, 30}), 2);
        t->SetEase(static_cast<int>(shape.ease));
        return t;
    };
    Tweener* a = make(plain);
    Tweener* b = make(general);
    b->OnUpdate([] {});
    // What the tween says of itself as it dies (handles read it then).
    struct AtKill {
        int kills = 0;
        double position = -1;
        int loops = -1;
        bool complete = false, playing = true;
    } killA, killB;
    const KillHook hook{[](void* context, Tween& t) {
                            auto* k = static_cast<AtKill*>(context);
                            *k = {k->kills + 1, t.position(), t.completedLoops(), t.isComplete(), t.isPlaying()};
                        },
                        nullptr};
    a->SetKillHook({hook.fn, &killA});
    b->SetKillHook({hook.fn, &killB});
    const std::uint32_t genA = a->generation(), genB = b->generation();
    auto same = [&](int frame) {
        for (int i = 0; i < 3; ++i) ASSERT_EQ(plain[i], general[i]) << c.name << " frame " << frame << " axis " << i;
        bool aliveA = a->generation() == genA && a->active(), aliveB = b->generation() == genB && b->active();
        ASSERT_EQ(aliveA, aliveB) << c.name << " frame " << frame;
        if (!aliveA) return;
        ASSERT_EQ(a->position(), b->position()) << c.name << " frame " << frame;
        ASSERT_EQ(a->isPlaying(), b->isPlaying()) << c.name << " frame " << frame;
        ASSERT_EQ(a->isComplete(), b->isComplete()) << c.name << " frame " << frame;
    };
    for (int f = 0; f < 4; ++f) {
        Frames(1);
        same(f);
    }
    EXPECT_EQ(a->position(), b->position());
    EXPECT_GT(a->position(), 0) << "it ran";
    c.apply(*a);
    c.apply(*b);
    same(4);
    for (int f = 5; f < 24; ++f) {
        Frames(1);
        same(f);
    }
    // The records live on this stack: tweens still alive drop the hook.
    if (a->generation() == genA && a->active()) a->SetKillHook({});
    if (b->generation() == genB && b->active()) b->SetKillHook({});
    EXPECT_EQ(killA.kills, killB.kills) << c.name;
    EXPECT_EQ(killA.position, killB.position) << c.name;
    EXPECT_EQ(killA.loops, killB.loops) << c.name;
    EXPECT_EQ(killA.complete, killB.complete) << c.name;
    EXPECT_EQ(killA.playing, killB.playing) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Table, Lane, ::testing::ValuesIn(kMidRuns), [](const ::testing::TestParamInfo<MidRun>& i) {
    std::string n;
    for (const char* p = i.param.name; *p; ++p) n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

TEST_F(TweenTest, AFloatsFieldIsWrittenDirectlyAndADeadTargetStillKills) {
    float v = 5;
    auto* tr = NewTransform();
    Tweener* t = TweenManager::To(TweenAccessor::ContextFloats(), nullptr, &v, ValueKind::Float, TweenValue::Of(1.0f), 1);
    t->SetEase(static_cast<int>(Ease::Linear)).SetTarget(tr);
    t->From();  // shows 1 at once, then plays back to 5
    EXPECT_EQ(v, 1);
    Frames(2);
    EXPECT_FLOAT_EQ(v, 3);
    engine::Engine::DestroyImmediate(tr->sceneObject());
    Frames(1);
    EXPECT_FLOAT_EQ(v, 3) << "a dead target's tween writes nothing more";
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

}  // namespace
}  // namespace vanta::tween::test
