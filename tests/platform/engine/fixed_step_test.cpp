// The fixed-step phase: scaled time spent in 0.02 s steps, at most five a frame,
// before Update; the update and late-update hooks run after the behaviours' own.
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace vanta::engine::test {
namespace {

struct FixedCase {
    const char* name;
    float timeScale;
    std::vector<float> frames;  // dt of each frame
    std::vector<int> steps;     // fixed steps each frame runs
};

class FixedStepTest : public EngineTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedStepTest, StepsPerFrame) {
    const FixedCase& c = GetParam();
    Time::set_timeScale(c.timeScale);
    int count = 0;
    Action h = [&count] { ++count; };
    Engine::onFixedUpdate.Add(h);
    std::vector<int> seen;
    for (float dt : c.frames) {
        count = 0;
        Engine::Step(dt);
        EXPECT_EQ(count, Engine::fixedStepsThisFrame());
        seen.push_back(count);
    }
    Engine::onFixedUpdate.Remove(h);
    EXPECT_EQ(seen, c.steps);
}

INSTANTIATE_TEST_SUITE_P(Frames, FixedStepTest,
                         ::testing::Values(
                             FixedCase{"OneStepAFrame", 1, {0.02f, 0.02f, 0.02f}, {1, 1, 1}},
                             // 1/60 s frames: the remainder carries over, the first frame has no step
                             FixedCase{"SixtyHertz", 1, {1 / 60.f, 1 / 60.f, 1 / 60.f, 1 / 60.f, 1 / 60.f},
                                       {0, 1, 1, 1, 1}},
                             FixedCase{"TwoStepsAFrame", 1, {0.04f, 0.04f}, {2, 2}},
                             // a stall of one second runs five steps and drops the rest
                             FixedCase{"CatchUpCapped", 1, {1.0f, 0.02f}, {5, 1}},
                             FixedCase{"ZeroFrame", 1, {0.0f, 0.0f}, {0, 0}},
                             FixedCase{"HalfTimeScale", 0.5f, {0.02f, 0.02f, 0.02f, 0.02f}, {0, 1, 0, 1}},
                             FixedCase{"Paused", 0, {0.1f, 0.1f}, {0, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct PhaseRecorder : Behaviour {
    void Update() override { Events().push_back("Update"); }
    void LateUpdate() override { Events().push_back("LateUpdate"); }
};

TEST_F(EngineTest, PhaseHooksRunAroundTheBehaviours) {
    auto* go = SceneObject::Create("phases");
    go->AddComponent<PhaseRecorder>();
    Action fixed = [] { Events().push_back("fixed"); };
    Action update = [] { Events().push_back("onUpdate"); };
    Action late = [] { Events().push_back("onLateUpdate"); };
    Engine::onFixedUpdate.Add(fixed);
    Engine::onUpdate.Add(update);
    Engine::onLateUpdate.Add(late);
    Engine::Step(0.02f);
    Engine::onFixedUpdate.Remove(fixed);
    Engine::onUpdate.Remove(update);
    Engine::onLateUpdate.Remove(late);
    EXPECT_EQ(Events(), (std::vector<std::string>{"fixed", "Update", "onUpdate", "LateUpdate", "onLateUpdate"}));
}

}  // namespace
}  // namespace vanta::engine::test
