// Counts heap allocations of engine hot paths once their scratch storage is warm.
#include <gtest/gtest.h>

#include <vector>

#include "support/alloc_counter.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"

namespace {

using namespace vanta::engine;

long Count(const std::function<void()>& f) { return vanta::test::CountAllocations(f); }

// The update count proves that the measured frames really ran the behaviour.
class Counted : public Behaviour {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};
// Has no Update override, so a frame also meets behaviours with nothing to run.
class Idle : public Behaviour {};

class EngineAlloc : public ::testing::Test {
protected:
    // The reset gives each test an empty scene; objects left by another test would be updated by
    // Step and disturb the counts.
    void SetUp() override {
        Log::set_consoleEnabled(false);
        Engine::ResetForTests();
    }
    void TearDown() override { Engine::ResetForTests(); }
};

TEST_F(EngineAlloc, ReparentingASubtreeAllocatesNothing) {
    // 1 + 4 + 16 objects, each with behaviours, moved between two parents.
    Transform* a = SceneObject::Create("a")->transform();
    Transform* b = SceneObject::Create("b")->transform();
    Transform* root = SceneObject::Create("root")->transform();
    root->sceneObject()->AddComponent<Counted>();
    for (int i = 0; i < 4; ++i) {
        auto* c = SceneObject::Create("c");
        c->AddComponent<Idle>();
        c->transform()->SetParent(root, false);
        for (int j = 0; j < 4; ++j) {
            auto* g = SceneObject::Create("g");
            g->AddComponent<Counted>();
            g->transform()->SetParent(c->transform(), false);
        }
    }
    root->SetParent(a, false);
    root->SetParent(b, true);  // warm
    // The warm-up ends under b and the loop starts with a, so each of the ten moves changes the
    // parent. The tenth goes to b again, which lets the second pass start from the same state.
    for (bool stays : {false, true}) {
        EXPECT_EQ(Count([&] {
                      for (int i = 0; i < 10; ++i) root->SetParent(i % 2 ? b : a, stays);
                  }),
                  0)
            << "worldPositionStays " << stays;
    }
    EXPECT_EQ(Count([&] { root->SetParent(nullptr, true); }), 0);
    EXPECT_EQ(Count([&] { root->SetSiblingIndex(0); }), 0);
}

TEST_F(EngineAlloc, AFrameOfIdleAndUpdatingBehavioursAllocatesNothing) {
    std::vector<Counted*> counted;
    for (int i = 0; i < 200; ++i) {
        auto* o = SceneObject::Create("o");
        o->AddComponent<Idle>();
        counted.push_back(o->AddComponent<Counted>());
    }
    // The hook is kept in a variable because Remove needs the same action that was added.
    vanta::Action hook = [] {};
    Engine::onEndOfFrame.Add(hook);
    // These two frames let scratch storage grow before counting starts.
    Engine::Step(0.016f);
    Engine::Step(0.016f);
    EXPECT_EQ(Count([] {
                  for (int i = 0; i < 10; ++i) Engine::Step(0.016f);
              }),
              0);
    // Two warm frames plus ten counted ones.
    EXPECT_EQ(counted.front()->updates, 12);
    Engine::onEndOfFrame.Remove(hook);
}

}  // namespace

// The zero counts above mean something only if the counter sees allocations.
TEST(AllocationCounter, SeesAnAllocation) {
    // Being static, the vector keeps its buffer if the test is repeated in one process. Asking for
    // 1024 more than the current capacity therefore forces a new allocation on each run.
    static std::vector<int> kept;
    EXPECT_GT(vanta::test::CountAllocations([] { kept.reserve(kept.capacity() + 1024); }), 0);
}
