// Counts heap allocations of the scheduler's hot path once its pools are warm.
#include <gtest/gtest.h>

#include <vector>

#include "support/alloc_counter.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"

namespace {

using namespace vanta;

using Counted = vanta::test::AllocationCount;

class SchedulerAllocations : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    // Shared by SetUp, TearDown and the rows of the test. The console is switched off after
    // Log::Reset, which might otherwise switch it on again.
    static void Reset() {
        Scheduler::ResetForTests();
        game::VantaHelper::ResetForTests();
        engine::Engine::ResetForTests();
        engine::Log::Reset();
        engine::Log::set_consoleEnabled(false);
    }
};

}  // namespace

TEST_F(SchedulerAllocations, TenThousandTimeoutsAllocateNothingOnceWarm) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas in the table capture nothing, so
        // calling through it allocates nothing of its own.
        std::int32_t (*schedule)(const Action&);
    };
    const Case cases[] = {
        {"next step", [](const Action& a) { return Scheduler::Timeout(a); }},
        {"game clock", [](const Action& a) { return Scheduler::Timeout(a, 0.1f); }},
        {"real clock", [](const Action& a) { return Scheduler::Timeout(a, 0.1f, true); }},
        {"every frame, 2 runs", [](const Action& a) { return Scheduler::Update(a, 2); }},
    };
    constexpr int kTasks = 10'000;
    for (const auto& c : cases) {
        // Starts the row with cold pools, so that memory warmed by the previous row cannot hide
        // what this one needs.
        Reset();
        int fired = 0;
        std::vector<Action> actions;
        // The actions are built before any counter exists, so their own allocations are not
        // charged to the scheduler.
        actions.reserve(kTasks);
        for (int i = 0; i < kTasks; ++i) actions.emplace_back([&fired] { ++fired; });

        // What two engine frames allocate on their own, without any task.
        auto framesAlone = [] {
            // Steps two frames because the firing part of `round` does so too, which makes the two
            // counts comparable.
            Counted counted;
            engine::Engine::Step(0.25f);
            engine::Engine::Step(0.25f);
            return counted.count();
        };
        auto round = [&](long* scheduleAllocs, long* stepAllocs) {
            fired = 0;
            {
                Counted counted;
                for (const Action& a : actions) c.schedule(a);
                *scheduleAllocs = counted.count();
            }
            // Fire and recycle, in whole engine frames (the scheduler steps in Update).
            {
                Counted counted;
                // Two steps are needed for the row with two runs, which runs once a frame.
                engine::Engine::Step(0.25f);
                engine::Engine::Step(0.25f);
                *stepAllocs = counted.count();
            }
        };
        long s = 0, f = 0;
        round(&s, &f);  // warms the pools, heaps, queue and maps
        // The first result is thrown away: this call only warms the engine, and the next one is
        // the baseline.
        framesAlone();
        long baseline = framesAlone();
        round(&s, &f);
        EXPECT_EQ(s, 0) << c.what << ": allocations in " << kTasks << " schedule calls";
        EXPECT_EQ(baseline, 0) << "an engine frame without input allocates nothing";
        EXPECT_EQ(f - baseline, 0) << c.what << ": allocations of the scheduler in the frames that fired them ("
                                   << baseline << " made by the engine itself)";
        // The row with two runs fires 20,000 times for 10,000 tasks, so the count is a lower
        // bound. `round` clears `fired`, so the warming round is not included.
        EXPECT_GE(fired, kTasks) << c.what;
        EXPECT_EQ(Scheduler::liveCount(), 0u) << c.what;
    }
}
