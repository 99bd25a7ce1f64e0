#include <cmath>
#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/effects/animator.h"

namespace vanta::engine::test {
namespace {

AnimationCurve Curve(std::string path, AnimatedProperty p, int component, std::vector<Keyframe> keys) {
    AnimationCurve c;
    c.path = std::move(path);
    c.property = p;
    c.component = component;
    c.keys = std::move(keys);
    return c;
}

class AnimatorTest : public EffectsTest {
protected:
    void SetUp() override {
        EffectsTest::SetUp();
        // Move: loops over 1 s, x out to 10 and back, turning 90° about Y.
        move = AnimationClip::Create("Move", 1, true,
                                     {Curve("", AnimatedProperty::LocalPosition, 0, {{0, 0}, {0.5f, 10}, {1, 0}}),
                                      Curve("", AnimatedProperty::LocalEulerAngles, 1, {{0, 0}, {1, 90}})});
        // Grow: once over 2 s; y scale 1 -> 3, alpha 1 -> 0, the child off after 0.5 s.
        grow = AnimationClip::Create("Grow", 2, false,
                                     {Curve("", AnimatedProperty::LocalScale, 1, {{0, 1}, {2, 3}}),
                                      Curve("", AnimatedProperty::Color, 3, {{0, 1}, {2, 0}}),
                                      Curve("Child", AnimatedProperty::Active, 0, {{0, 1}, {1, 0}})});
        lift = AnimationClip::Create("Lift", 1, true, {Curve("", AnimatedProperty::LocalPosition, 1, {{0, 5}})});
        AnimatorController::Layer base{"Base", {{"Move", move, 1}, {"Grow", grow, 0.5f}, {"Empty", nullptr, 1}}, 0};
        AnimatorController::Layer overlay{"Overlay", {{"Lift", lift, 1}, {"Off", nullptr, 1}}, 1};
        controller = AnimatorController::Create("Hero", {base, overlay});

        root = SceneObject::Create("Hero");
        child = SceneObject::Create("Child");
        child->transform()->SetParent(root->transform(), false);
        tint = root->AddComponent<Tint>();
        animator = root->AddComponent<Animator>();
        animator->set_controller(controller);
    }

    float x() const { return root->transform()->localPosition().x; }
    float y() const { return root->transform()->localPosition().y; }

    AnimationClip* move = nullptr;
    AnimationClip* grow = nullptr;
    AnimationClip* lift = nullptr;
    AnimatorController* controller = nullptr;
    SceneObject* root = nullptr;
    SceneObject* child = nullptr;
    Tint* tint = nullptr;
    Animator* animator = nullptr;
};

TEST_F(AnimatorTest, SamplesAtKeyframesAndBetween) {
    struct Case {
        float time;  // seconds into Move
        float x;
        float yaw;
    };
    const Case cases[] = {
        {0, 0, 0},     {0.25f, 5, 22.5f}, {0.5f, 10, 45},  {0.75f, 5, 67.5f},
        {0.9f, 2, 81}, {1.25f, 5, 22.5f}, {2.5f, 10, 45},  // looped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        animator->Play("Move", 0, 0);
        animator->Advance(c.time);
        EXPECT_NEAR(x(), c.x, 1e-4f);
        EXPECT_NEAR(root->transform()->localEulerAngles().y, c.yaw, 1e-3f);
    }
}

TEST_F(AnimatorTest, DefaultStatesStartAtOnceAndLayersStack) {
    // The controller's default states are applied as soon as it is set.
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, Animator::StringToHash("Move"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, Animator::StringToHash("Off"));
    EXPECT_EQ(animator->layerCount(), 2);
    // Lift is on the overlay only; -1 finds it there. It sets y and leaves x to Move.
    animator->Play("Lift");
    animator->Advance(0.25f);
    EXPECT_NEAR(x(), 5, 1e-4f);
    EXPECT_NEAR(y(), 5, 1e-4f);
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(1).shortNameHash, Animator::StringToHash("Lift"));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, Animator::StringToHash("Move"));
    // A later layer wins where both animate the same property.
    root->transform()->set_localPosition({0, 0, 0});
    AnimationClip* sink = AnimationClip::Create("Sink", 1, true, {Curve("", AnimatedProperty::LocalPosition, 0, {{0, -1}})});
    AnimatorController* c2 = AnimatorController::Create(
        "Two", {{"A", {{"Move", move, 1}}, 0}, {"B", {{"Sink", sink, 1}}, 0}});
    animator->set_controller(c2);
    animator->Advance(0.5f);
    EXPECT_NEAR(x(), -1, 1e-4f);
    EXPECT_TRUE(animator->HasState(1, Animator::StringToHash("Sink")));
    EXPECT_FALSE(animator->HasState(0, Animator::StringToHash("Sink")));
    EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(7).shortNameHash, 0);
}

TEST_F(AnimatorTest, NormalizedTimeSpeedsAndLooping) {
    // Grow from half way: 1 s of its 2.
    animator->Play(Animator::StringToHash("Grow"), 0, 0.5f);
    EXPECT_NEAR(root->transform()->localScale().y, 2, 1e-4f);
    // The state's speed (0.5) times the animator's (2): a second moves the clip 1 s.
    animator->set_speed(2);
    animator->Advance(0.5f);
    EXPECT_NEAR(root->transform()->localScale().y, 2.5f, 1e-4f);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0.75f, 1e-5f);
    // A clip that does not loop holds its last frame; normalised time runs on.
    animator->Advance(10);
    EXPECT_NEAR(root->transform()->localScale().y, 3, 1e-4f);
    EXPECT_GT(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1);
    EXPECT_FALSE(animator->GetCurrentAnimatorStateInfo(0).loop);

    // A looping clip counts its loops in the integer part.
    animator->set_speed(1);
    animator->Play("Move", 0, 0);
    animator->Advance(1.25f);
    const AnimatorStateInfo info = animator->GetCurrentAnimatorStateInfo(0);
    EXPECT_NEAR(info.normalizedTime, 1.25f, 1e-5f);
    EXPECT_TRUE(info.loop);
    EXPECT_FLOAT_EQ(info.length, 1);
    EXPECT_NEAR(x(), 5, 1e-4f);

    // Playing the state that plays keeps its time; an explicit time restarts it.
    animator->Play("Move");
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 1.25f, 1e-5f);
    animator->Play("Move", -1, 0);
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);
    // Another state without a time starts from 0.
    animator->Play("Grow");
    EXPECT_NEAR(animator->GetCurrentAnimatorStateInfo(0).normalizedTime, 0, 1e-6f);

    // Speed 0 holds the pose.
    animator->Play("Move", 0, 0.25f);
    animator->set_speed(0);
    animator->Advance(0.3f);
    EXPECT_NEAR(x(), 5, 1e-4f);
    // A negative speed runs a looping clip backwards.
    animator->set_speed(-1);
    animator->Advance(0.5f);
    EXPECT_NEAR(x(), 5, 1e-4f);  // 0.25 - 0.5 wraps to 0.75
}

TEST_F(AnimatorTest, ActiveAndColourCurves) {
    struct Case {
        float time;  // seconds into Grow
        bool childActive;
        float alpha;
    };
    const Case cases[] = {{0, true, 1}, {0.4f, true, 0.8f}, {0.5f, true, 0.75f}, {0.6f, false, 0.7f}, {2, false, 0}};
    animator->set_speed(2);  // Grow's own speed is 0.5
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        animator->Play("Grow", 0, 0);
        animator->Advance(c.time);
        EXPECT_EQ(child->activeSelf(), c.childActive);
        EXPECT_NEAR(tint->color().a, c.alpha, 1e-4f);
        EXPECT_NEAR(tint->color().r, 1, 1e-6f);  // channels without a curve are kept
    }
    // Back to the start turns the child on again.
    animator->Play("Grow", 0, 0);
    EXPECT_TRUE(child->activeSelf());
    // A state without a clip animates nothing.
    tint->set_color({0.2f, 0.2f, 0.2f, 0.2f});
    animator->Play("Empty", 0, 0);
    animator->Advance(1);
    EXPECT_NEAR(tint->color().a, 0.2f, 1e-6f);
    // A curve whose path names nothing is skipped; the rest still apply.
    Engine::DestroyImmediate(child);
    animator->Play("Grow", 0, 0.5f);
    EXPECT_NEAR(root->transform()->localScale().y, 2, 1e-4f);
}

TEST_F(AnimatorTest, UnknownStatesAndLayersChangeNothing) {
    animator->Play("Move", 0, 0.25f);
    const int hash = animator->GetCurrentAnimatorStateInfo(0).shortNameHash;
    struct Case {
        const char* state;
        int layer;
    };
    const Case cases[] = {{"Jump", -1}, {"Lift", 0}, {"Move", 2}, {"Move", -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + " on " + std::to_string(c.layer));
        warnings.clear();
        animator->Play(c.state, c.layer, 0);
        EXPECT_EQ(warnings.size(), 1u);
        EXPECT_EQ(animator->GetCurrentAnimatorStateInfo(0).shortNameHash, hash);
        EXPECT_NEAR(x(), 5, 1e-4f);
    }
    // Without a controller.
    animator->set_controller(nullptr);
    warnings.clear();
    animator->Play("Move");
    EXPECT_EQ(warnings.size(), 1u);
    EXPECT_EQ(animator->layerCount(), 0);
    animator->Advance(1);  // no controller: nothing to do
}

TEST_F(AnimatorTest, FramesDriveItWhileEnabled) {
    animator->Play("Move", 0, 0);
    Engine::Step(0.25f);
    EXPECT_NEAR(x(), 5, 1e-3f);
    animator->set_enabled(false);
    Engine::Step(0.25f);
    EXPECT_NEAR(x(), 5, 1e-3f);
    animator->set_enabled(true);
    Engine::Step(0.25f);
    EXPECT_NEAR(x(), 10, 1e-3f);
    // A controller that goes away stops the animation, nothing breaks.
    Engine::DestroyImmediate(controller);
    Engine::Step(0.25f);
    EXPECT_EQ(animator->layerCount(), 0);
}

TEST_F(AnimatorTest, ClipPlayer) {
    SceneObject* o = SceneObject::Create("Door");
    auto* anim = o->AddComponent<Animation>();
    EXPECT_FALSE(anim->Play());  // no clip
    EXPECT_FALSE(anim->isPlaying());
    anim->set_clip(grow);
    ASSERT_TRUE(anim->Play());
    EXPECT_TRUE(anim->isPlaying());
    anim->Advance(1);
    EXPECT_NEAR(o->transform()->localScale().y, 2, 1e-4f);
    anim->Stop();
    EXPECT_FALSE(anim->isPlaying());
    anim->Advance(1);  // stopped: the pose stays
    EXPECT_NEAR(o->transform()->localScale().y, 2, 1e-4f);
    // Played to its end, a clip that does not loop stops on its last frame.
    anim->Play();
    EXPECT_NEAR(o->transform()->localScale().y, 1, 1e-4f);
    anim->Advance(1.5f);
    EXPECT_TRUE(anim->isPlaying());
    anim->Advance(1.5f);
    EXPECT_FALSE(anim->isPlaying());
    EXPECT_NEAR(o->transform()->localScale().y, 3, 1e-4f);
    // A looping clip plays on; frames drive it.
    anim->set_clip(move);
    anim->Play();
    Engine::Step(0.25f);
    Engine::Step(1.0f);
    EXPECT_TRUE(anim->isPlaying());
    EXPECT_NEAR(o->transform()->localPosition().x, 5, 1e-3f);

    // Playing automatically when enabled.
    SceneObject* inactive = SceneObject::Create("Later");
    inactive->SetActive(false);
    auto* auto_ = inactive->AddComponent<Animation>();
    auto_->set_clip(grow);
    EXPECT_FALSE(auto_->isPlaying());
    inactive->SetActive(true);
    EXPECT_TRUE(auto_->isPlaying());
}

TEST(AnimationClipTest, RefusesBadCurves) {
    TestResets::RunAll();
    struct Case {
        const char* name;
        float length;
        AnimationCurve curve;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"negative length", -1, Curve("", AnimatedProperty::LocalPosition, 0, {{0, 0}})},
        {"no keys", 1, Curve("", AnimatedProperty::LocalPosition, 0, {})},
        {"keys out of order", 1, Curve("", AnimatedProperty::LocalPosition, 0, {{0.5f, 0}, {0.2f, 1}})},
        {"two keys at one time", 1, Curve("", AnimatedProperty::LocalPosition, 0, {{0.5f, 0}, {0.5f, 1}})},
        {"not a number", 1, Curve("", AnimatedProperty::LocalPosition, 0, {{0, nan}})},
        {"w of a position", 1, Curve("", AnimatedProperty::LocalPosition, 3, {{0, 0}})},
        {"y of the active flag", 1, Curve("", AnimatedProperty::Active, 1, {{0, 0}})},
        {"negative component", 1, Curve("", AnimatedProperty::Color, -1, {{0, 0}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(AnimationClip::Create("bad", c.length, false, {c.curve}), ArgumentException);
    }
    EXPECT_THROW(AnimatorController::Create("c", {{"L", {}, 0}}), ArgumentException);
    EXPECT_THROW(AnimatorController::Create("c", {{"L", {{"A", nullptr, 1}}, 1}}), ArgumentException);
    EXPECT_THROW(AnimatorController::Create("c", {{"L", {{"A", nullptr, 1}, {"A", nullptr, 2}}, 0}}), ArgumentException);
    EXPECT_THROW(AnimatorController::Create("c", {{"L", {{"A", nullptr, nan}}, 0}}), ArgumentException);
    TestResets::RunAll();
}

TEST(AnimationClipTest, StateHashIsCrc32) {
    EXPECT_EQ(Animator::StringToHash("123456789"), static_cast<int>(0xCBF43926u));  // the CRC-32 check value
    EXPECT_EQ(Animator::StringToHash(""), 0);
    EXPECT_NE(Animator::StringToHash("Idle"), Animator::StringToHash("idle"));
}

}  // namespace
}  // namespace vanta::engine::test
