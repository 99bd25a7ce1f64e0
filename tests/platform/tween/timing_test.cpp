// Loops, delays, yoyo with From, incremental vectors, speed-based durations,
// relative ends, snapping, update types, time scales: frame-stepped cases.
#include <cmath>

#include "platform/engine/services/time.h"
#include "tween_fixture.h"

namespace vanta::tween::test {
namespace {

// Steps tweens through whole frames and compares the written value with one worked out by hand.
// Frames advances the engine by 0.25 s a frame unless a length is given, so four frames make one
// second of unscaled time. Float tweens write into the fixture's value, and callbacks made by Note
// add their word to its log, which is how order is checked. Most cases select ease 1, the linear
// curve, so that the expected numbers are simple fractions. Table loops inside one test call
// TestResets::RunAll before each row, so that no tween from the row before keeps writing.
struct LoopCase {
    const char* name;
    // A value of -1 repeats without end, so such a row can never expect complete to be true.
    int loops;
    LoopType type;
    int frames;  // of 0.25 s, over a linear 0 -> 10 tween of 1 s
    float want;
    bool complete;
};

// Adds the parameter to TweenTest by a second base, which keeps the fixture's value and helpers
// available to the parameterised test.
class Loops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loops, ValueAfterFrames) {
    const LoopCase& c = GetParam();
    Tweener* t = Float(0, 10, 1);
    // Auto-kill is off because t is asked for isComplete after the tween may have ended; a tween
    // that completes is otherwise killed.
    t->SetEase(1).SetLoops(c.loops, c.type).SetAutoKill(false);
    Frames(c.frames);
    EXPECT_FLOAT_EQ(value, c.want);
    EXPECT_EQ(t->isComplete(), c.complete);
}

// Elapsed time is frames * 0.25 s. IncrementalThird is at 2.5 s: two finished loops add 20 and
// half a loop adds 5, giving 25. InfiniteYoyo is at 5.75 s, three quarters through its sixth loop,
// which runs backwards, so the value is 10 - 7.5 = 2.5.
INSTANTIATE_TEST_SUITE_P(
    Tweens, Loops,
    ::testing::Values(LoopCase{"OneLoopHalfway", 1, LoopType::Restart, 2, 5, false},
                      LoopCase{"OneLoopEnd", 1, LoopType::Restart, 4, 10, true},
                      LoopCase{"OneLoopPastEnd", 1, LoopType::Restart, 9, 10, true},
                      LoopCase{"RestartSecondLoop", 3, LoopType::Restart, 5, 2.5f, false},
                      LoopCase{"RestartLastEnd", 3, LoopType::Restart, 12, 10, true},
                      LoopCase{"YoyoBackHalf", 2, LoopType::Yoyo, 6, 5, false},
                      LoopCase{"YoyoEndsAtStart", 2, LoopType::Yoyo, 8, 0, true},
                      LoopCase{"YoyoThreeEndsAtEnd", 3, LoopType::Yoyo, 12, 10, true},
                      LoopCase{"IncrementalThird", 3, LoopType::Incremental, 10, 25, false},
                      LoopCase{"IncrementalEnd", 3, LoopType::Incremental, 12, 30, true},
                      LoopCase{"InfiniteNeverCompletes", -1, LoopType::Restart, 41, 2.5f, false},
                      LoopCase{"InfiniteYoyo", -1, LoopType::Yoyo, 23, 2.5f, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, StepCompleteOncePerLoopAndCompleteOnce) {
    Tweener* t = Float(0, 1, 0.5f);
    t->SetLoops(3).OnStepComplete(Note("step")).OnComplete(Note("complete")).OnKill(Note("kill"));
    // Three loops of 0.5 s end after six frames. The other four show that no callback fires again
    // once the tween is dead.
    Frames(10);
    EXPECT_EQ(log, (std::vector<std::string>{"step", "step", "step", "complete", "kill"}));
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

// Each row runs to the middle of the tween and then starts it over, by Restart or by Rewind and
// Play. With the delay included, two frames pass at 0 and the third gives 2.5; without it the
// three frames give 2.5, 5 and 7.5.
TEST_F(TweenTest, DelayWaitsThenRestartAndRewindIncludeItOrNot) {
    struct Case {
        const char* name;
        bool restart;  // else rewind then play
        bool includeDelay;
        float wantAfterOneFrame;
        float wantAfterTwoFrames;  // the delay of 0.5 s ends after the second
    };
    const Case cases[] = {{"restart with delay", true, true, 0, 0}, {"restart without delay", true, false, 2.5f, 5},
                          {"rewind with delay", false, true, 0, 0}, {"rewind without delay", false, false, 2.5f, 5}};
    for (const Case& c : cases) {
        TestResets::RunAll();
        // Lies outside the 0 to 10 range, so any write made during the delay would be noticed.
        value = -1;
        Tweener* t = Float(0, 10, 1);
        t->SetEase(1).SetDelay(0.5f).SetAutoKill(false);
        Frames(1);
        EXPECT_FLOAT_EQ(value, -1) << c.name << ": still in the delay";
        // One second has now passed in all: 0.5 s of delay and 0.5 s of tween, hence 5.
        Frames(3);
        EXPECT_FLOAT_EQ(value, 5) << c.name;
        if (c.restart) {
            EXPECT_TRUE(t->Restart(c.includeDelay));
        } else {
            // Rewind writes the start value at once and leaves the tween paused, so Play is needed
            // before frames move it again.
            EXPECT_TRUE(t->Rewind(c.includeDelay));
            EXPECT_FLOAT_EQ(value, 0) << c.name << ": rewound";
            EXPECT_FALSE(t->isPlaying());
            EXPECT_TRUE(t->Play());
        }
        Frames(1);
        EXPECT_FLOAT_EQ(value, c.wantAfterOneFrame) << c.name;
        Frames(1);
        EXPECT_FLOAT_EQ(value, c.wantAfterTwoFrames) << c.name;
        Frames(1);
        EXPECT_FLOAT_EQ(value, c.includeDelay ? 2.5f : 7.5f) << c.name;
    }
}

TEST_F(TweenTest, YoyoWithFromStartsAtTheFromValueAndComesBack) {
    auto* tr = NewTransform();
    tr->set_localPosition({1, 1, 1});
    // Gives no start value, so the tween takes the position of the transform, x = 1, as its other
    // end. From then swaps the ends, and x runs 5 to 1 and back.
    Tweener* t = TweenManager::To(LocalPosition(), tr, nullptr, ValueKind::Vector3, TweenValue::Of(Vector3{5, 1, 1}), 1);
    t->SetEase(1).SetLoops(2, LoopType::Yoyo);
    t->From();
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5) << "the from value applies at once";
    Frames(4);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 1);
    Frames(2);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 3);
    Frames(2);
    EXPECT_FLOAT_EQ(tr->localPosition().x, 5);
}

TEST_F(TweenTest, FromRelativeIsAnOffsetFromNow) {
    // The setter-only tween can't read this variable. The offset is applied to the given start
    // instead: 4 + 2 = 6, and the tween plays back to 4.
    value = 0;
    Tweener* t = TweenManager::To([this](const TweenValue& v) { value = v.v[0]; }, ValueKind::Float,
                                  TweenValue::Of(4.0f), TweenValue::Of(2.0f), 1);
    t->SetEase(1);
    t->From(true);
    EXPECT_FLOAT_EQ(value, 6);
    Frames(4);
    EXPECT_FLOAT_EQ(value, 4);
}

// One loop changes the position by (1, 2, 0), so three loops take (1, 2, 3) to (4, 8, 3). The
// unchanged z shows that axes accumulate separately.
TEST_F(TweenTest, IncrementalOnVectorsAddsTheWholeChangeEachLoop) {
    auto* tr = NewTransform();
    tr->set_localPosition({1, 2, 3});
    Tweener* t = TweenManager::To(LocalPosition(), tr, nullptr, ValueKind::Vector3, TweenValue::Of(Vector3{2, 4, 3}), 1);
    t->SetEase(1).SetLoops(3, LoopType::Incremental);
    Frames(12);
    Vector3 p = tr->localPosition();
    EXPECT_FLOAT_EQ(p.x, 4);
    EXPECT_FLOAT_EQ(p.y, 8);
    EXPECT_FLOAT_EQ(p.z, 3);
}

TEST_F(TweenTest, SpeedBasedRelativeAndSnapping) {
    struct Case {
        const char* name;
        bool speed, relative, snap;
        // With speed set, duration is read as units per second; with relative set, end is an
        // offset, so 3 and 2 finish at 5.
        float start, end, duration;
        int frames;
        float want;
    };
    const Case cases[] = {
        // 8 units at 4 units/s: 2 s; after 1 s halfway
        {"speed based halfway", true, false, false, 0, 8, 4, 4, 4},
        {"speed based end", true, false, false, 0, 8, 4, 8, 8},
        {"relative end", false, true, false, 3, 2, 1, 4, 5},
        {"relative halfway", false, true, false, 3, 2, 1, 2, 4},
        {"snapping rounds", false, false, true, 0, 1, 1, 1, 0},
        {"snapping rounds up", false, false, true, 0, 1, 1, 3, 1},
    };
    for (const Case& c : cases) {
        TestResets::RunAll();
        Tweener* t = TweenManager::To([this](const TweenValue& v) { value = v.v[0]; }, ValueKind::Float,
                                      TweenValue::Of(c.start), TweenValue::Of(c.end), c.duration);
        t->SetEase(1).SetSpeedBased(c.speed).SetRelative(c.relative);
        t->SetSnapping(c.snap);
        Frames(c.frames);
        EXPECT_FLOAT_EQ(value, c.want) << c.name;
    }
}

TEST_F(TweenTest, IntTweensSetIntegersEndingAtTheEnd) {
    std::vector<int> seen;
    TweenManager::ToInt([&seen](int v) { seen.push_back(v); }, 0, 10, 1);
    // Twenty frames of 0.05 s add up to the full second, so the last value written must be exactly
    // 10.
    Frames(20, 0.05f);
    // Stops the test here when nothing was written, because back() on an empty vector is
    // undefined.
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 10);
}

TEST_F(TweenTest, UpdateTypesAndTimeScales) {
    struct Case {
        const char* name;
        UpdateType type;
        // True makes the tween ignore the engine's time scale, so it still moves when that scale
        // is 0.
        bool independent;
        float tweenScale;
        float engineScale;
        float want;  // after 2 frames of 0.25 s, linear 0 -> 1 over 1 s
    };
    const Case cases[] = {
        {"normal", UpdateType::Normal, false, 1, 1, 0.5f},
        {"late", UpdateType::Late, false, 1, 1, 0.5f},
        // five fixed steps of 0.02 s a frame at most: 0.1 s a frame
        {"fixed caps catch-up", UpdateType::Fixed, false, 1, 1, 0.2f},
        {"own time scale", UpdateType::Normal, false, 0.5f, 1, 0.25f},
        {"engine time scale", UpdateType::Normal, false, 1, 0.5f, 0.25f},
        {"independent of engine scale", UpdateType::Normal, true, 1, 0.5f, 0.5f},
        {"paused engine, independent", UpdateType::Late, true, 1, 0, 0.5f},
    };
    for (const Case& c : cases) {
        TestResets::RunAll();
        // Set for each row, even when it is 1, so that a row doesn't depend on the scale used
        // before it.
        engine::Time::set_timeScale(c.engineScale);
        Tweener* t = Float(0, 1, 1);
        t->SetEase(1).SetUpdate(c.type, c.independent);
        t->set_timeScale(c.tweenScale);
        Frames(2);
        // A tolerance is used because the fixed row sums ten steps of 0.02 s, which rounding keeps
        // from being exactly 0.2.
        EXPECT_NEAR(value, c.want, 1e-5) << c.name;
    }
}

TEST_F(TweenTest, LateTweensRunAfterNormalOnesInAFrame) {
    // Created first on purpose: if creation order decided, the log would begin with late.
    Tweener* late = Float(0, 1, 1);
    late->SetUpdate(UpdateType::Late).OnUpdate(Note("late"));
    Tweener* normal = Float(0, 1, 1);
    normal->OnUpdate(Note("normal"));
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"normal", "late"}));
}

}  // namespace
}  // namespace vanta::tween::test
