// Heap allocations of the tween engine's hot paths once its pools are warm.
#include <gtest/gtest.h>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/tween/tween_manager.h"
#include "platform/tween/tween_property.h"
#include "support/alloc_counter.h"

namespace {

using namespace vanta;
using namespace vanta::tween;
using engine::Transform;

// Both tests work on the static TweenManager, so it is reset before and after each one and no
// tween passes from one test to the next.
class TweenAllocations : public ::testing::Test {
protected:
    void SetUp() override {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
    }
    void TearDown() override { TestResets::RunAll(); }
};

constexpr int kTweens = 1000;

// Creates kTweens transform tweens (and a sequence of two more), plays them to
// their end and lets them go back to the pools.
void Cycle(Transform* tr) {
    const TweenAccessor pos = Property<Transform, &Transform::localPosition, &Transform::set_localPosition>();
    // The ease runs through 1 to 35 and starts over, so the count covers that whole range of ease
    // numbers.
    for (int i = 0; i < kTweens; ++i)
        TweenManager::To(pos, tr, nullptr, ValueKind::Vector3, TweenValue::Of(Vector3{1, 2, 3}), 0.1f)->SetEase(1 + i % 35);
    // Append and Join start both children together, so one loop lasts 0.1 s and two loops 0.2 s.
    // The four steps of 0.05 s below add up to just that.
    Sequence* s = TweenManager::NewSequence();
    s->Append(TweenManager::To(pos, tr, nullptr, ValueKind::Vector3, {}, 0.1f));
    s->Join(TweenManager::Shake(pos, tr, nullptr, ValueKind::Vector3, 0.1f, {1, 1, 1}, 10, 90, true));
    s->SetLoops(2, LoopType::Yoyo);
    for (int f = 0; f < 4; ++f) engine::Engine::Step(0.05f);
}

TEST_F(TweenAllocations, CreateCompleteRecycleAllocatesNothingOnceWarm) {
    Transform* tr = engine::SceneObject::Create("target")->transform();
    Cycle(tr);  // warms the pools and the active list
    // These two checks prove the warm-up is complete: nothing is still running, and the pool holds
    // enough tweeners for the next cycle.
    ASSERT_EQ(TweenManager::TotalActiveTweens(), 0);
    ASSERT_GE(TweenManager::PooledTweeners(), static_cast<std::size_t>(kTweens));
    long n = vanta::test::CountAllocations([tr] { Cycle(tr); });
    EXPECT_EQ(n, 0);
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

TEST_F(TweenAllocations, KillAndCompleteByTargetAllocateNothingOnceWarm) {
    Transform* tr = engine::SceneObject::Create("target")->transform();
    const TweenAccessor pos = Property<Transform, &Transform::localPosition, &Transform::set_localPosition>();
    // The first batch is stepped once and then completed by target, while the second is killed
    // before its first step. The closing step lets the manager take the killed tweens back.
    auto run = [&] {
        for (int i = 0; i < kTweens; ++i) TweenManager::To(pos, tr, nullptr, ValueKind::Vector3, {}, 1);
        engine::Engine::Step(0.1f);
        TweenKey key = TweenKey::Pointer(tr);
        TweenManager::Complete(TweenFilter::Of(key), true);
        for (int i = 0; i < kTweens; ++i) TweenManager::To(pos, tr, nullptr, ValueKind::Vector3, {}, 1);
        TweenManager::Kill(TweenFilter::Of(key));
        engine::Engine::Step(0.1f);
    };
    // The first run may allocate while the pools grow. The second is the one counted.
    run();
    EXPECT_EQ(vanta::test::CountAllocations(run), 0);
}

}  // namespace
