/*
 * Checks the Scheduler by scheduling callables, stepping engine frames and comparing which
 * callables ran, when and in what order. Scheduler, clock and log are global, so tests that loop
 * over a table of cases call Reset before each case to start again at time 0. The later parts
 * cover callables that change the schedule while it runs, proxies that own a group of tasks, and
 * the numbering of tasks. One test replays random schedules against a simple model of the same
 * rules.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/services/time.h"
#include "world.h"

using namespace vanta;
using vanta::engine::Log;
using vanta::engine::LogType;
using vanta::engine::Time;

namespace {

// The expected times rest on default frames of 0.25 s counted from 0, so the first frame runs at
// 0.25. Quarters are exact in binary, which lets the tests compare times for equality.
class SchedulerTest : public vanta::test::World {};

// Counts runs and remembers the game time of each.
struct Probe {
    std::vector<double> runs;
    // The lambda holds the address of this Probe, so a Probe must stay where it was built while
    // its action is scheduled; a copy would carry an action that still records into the original.
    Action action = [this] { runs.push_back(Time::timeAsDouble()); };
    int count() const { return static_cast<int>(runs.size()); }
};

}  // namespace

TEST_F(SchedulerTest, TimeoutRunsOnceInTheNextStepAndKeepsOneTaskPerCallable) {
    Probe p;
    std::int32_t id = Scheduler::Timeout(p.action);
    // The callable already has a live task, so its identifier comes back and no second task is
    // made.
    EXPECT_EQ(Scheduler::Timeout(p.action), id);
    EXPECT_EQ(Scheduler::Interval(p.action, 5.0f), id);  // new timing is ignored
    EXPECT_EQ(Scheduler::liveCount(), 1u);
    // Scheduling alone does not run the callable, not even for a timeout without a delay.
    EXPECT_EQ(p.count(), 0);
    Frame();
    EXPECT_EQ(p.count(), 1);
    Frames(3);
    EXPECT_EQ(p.count(), 1);
    EXPECT_FALSE(Scheduler::IsScheduled(id));
    // Once ended, the callable gets a new task with a new identifier.
    EXPECT_GT(Scheduler::Timeout(p.action), id);
}

TEST_F(SchedulerTest, FirstRunTimes) {
    struct Case {
        const char* what;
        std::int32_t (*schedule)(Action);
        double firstRun;
        double secondRun;  // 0: no second run within 6 s
    };
    // The first run is due at interval plus delay, and later ones follow at the interval alone.
    // Interval 1 with delay 2 runs at 3 and 4; interval 2 with delay -1.5 runs at 0.5 and 2.5.
    const Case cases[] = {
        {"Timeout()", [](Action a) { return Scheduler::Timeout(a); }, 0.25, 0},
        {"Update()", [](Action a) { return Scheduler::Update(a); }, 0.25, 0.5},
        {"Timeout(1.5)", [](Action a) { return Scheduler::Timeout(a, 1.5f); }, 1.5, 0},
        {"Interval(0.5)", [](Action a) { return Scheduler::Interval(a, 0.5f); }, 0.5, 1.0},
        {"Interval(1, 0, 2): interval plus delay", [](Action a) { return Scheduler::Interval(a, 1.0f, 0, 2.0f); }, 3.0, 4.0},
        {"Interval(0, 0, 1): delayed, then every frame", [](Action a) { return Scheduler::Interval(a, 0.0f, 0, 1.0f); },
         1.0, 1.25},
        {"Interval(2, 0, -1.5): negative delay", [](Action a) { return Scheduler::Interval(a, 2.0f, 0, -1.5f); }, 0.5, 2.5},
    };
    for (const auto& c : cases) {
        // The times count from 0, so the clock must start again for each case.
        Reset();
        Probe p;
        c.schedule(p.action);
        Frames(24);
        ASSERT_GE(p.count(), 1) << c.what;
        EXPECT_DOUBLE_EQ(p.runs[0], c.firstRun) << c.what;
        // The exact count matters here: a one-shot task that ran again later in the 6 s would show
        // up.
        if (c.secondRun == 0) {
            EXPECT_EQ(p.count(), 1) << c.what;
        } else {
            ASSERT_GE(p.count(), 2) << c.what;
            EXPECT_DOUBLE_EQ(p.runs[1], c.secondRun) << c.what;
        }
    }
}

TEST_F(SchedulerTest, DelayedEveryFrameTaskWithRepeatEnds) {
    Probe p;
    // The delayed first run counts towards the repeat of 3, so the runs are at 1.0, 1.25 and 1.5.
    // The 12 frames go on to 3 s, which leaves room for a fourth run to show.
    std::int32_t id = Scheduler::Interval(p.action, 0.0f, 3, 1.0f);
    Frames(12);
    EXPECT_EQ(p.runs, (std::vector<double>{1.0, 1.25, 1.5}));
    EXPECT_FALSE(Scheduler::IsScheduled(id));
}

TEST_F(SchedulerTest, GameClockStopsAtTimeScaleZeroRealClockDoesNot) {
    struct Case {
        bool ignoreTimeScale;
        int expected;
    };
    for (const Case& c : {Case{false, 0}, Case{true, 4}}) {
        Reset();
        Probe interval, timeout;
        Time::set_timeScale(0);
        if (c.ignoreTimeScale) {
            // The bool picks the real clock. Taken as a repeat count of 1 instead, it would leave
            // the task on the stopped game clock and the count at 0.
            Scheduler::Interval(interval.action, 1.0f, true);
            Scheduler::Timeout(timeout.action, 1.0f, true);
        } else {
            Scheduler::Interval(interval.action, 1.0f);
            Scheduler::Timeout(timeout.action, 1.0f);
        }
        // Four frames of 1 s bring the real clock to 4, so the interval runs four times and the
        // timeout once, while the game clock stays at 0.
        Frames(4, 1.0f);
        EXPECT_EQ(interval.count(), c.expected) << c.ignoreTimeScale;
        EXPECT_EQ(timeout.count(), c.expected ? 1 : 0) << c.ignoreTimeScale;
    }
}

TEST_F(SchedulerTest, EachClockFollowsItsOwnTime) {
    // At scale 2 a frame of 0.25 s moves the game clock by 0.5 s. The game timeout of 1 s is
    // therefore due after two frames, at 0.5 s of real time, and the real one after four.
    Time::set_timeScale(2);
    std::vector<std::string> order;
    Scheduler::Timeout([&] { order.push_back("game@" + std::to_string(engine::Time::unscaledTimeAsDouble())); }, 1.0f);
    Scheduler::Timeout([&] { order.push_back("real@" + std::to_string(engine::Time::unscaledTimeAsDouble())); }, 1.0f, true);
    Frames(8);
    EXPECT_EQ(order, (std::vector<std::string>{"game@0.500000", "real@1.000000"}));
}

TEST_F(SchedulerTest, MissedPeriodsCatchUpWithinOneStep) {
    Probe p;
    // Due times follow from the previous due time, not from the frame that ran the task; that is
    // how one long frame comes to owe three runs.
    Scheduler::Interval(p.action, 0.5f);
    Frame(0.5f);
    ASSERT_EQ(p.count(), 1);  // last due time 0.5
    Frame(1.6f);              // 1.6 s later: due at 1.0, 1.5 and 2.0
    EXPECT_EQ(p.count(), 4);
    Frame(0.3f);  // t = 2.4: next due 2.5
    EXPECT_EQ(p.count(), 4);
}

TEST_F(SchedulerTest, TasksDueTogetherRunInCreationOrder) {
    std::vector<int> order;
    std::vector<Action> actions;
    for (int i = 0; i < 30; ++i) actions.push_back([&order, i] { order.push_back(i); });
    // Three groups of due times, created interleaved.
    for (int i = 0; i < 30; ++i) Scheduler::Timeout(actions[i], static_cast<float>(1 + (i * 7) % 3));
    // 16 frames reach 4 s, past the last group at 3 s.
    Frames(16);
    std::vector<int> expected;
    // Since 7 % 3 is 1, the delay works out as 1 + i % 3. Group 1 is thus 0, 3, 6 up to 27, then
    // group 2 starts with 1, 4, 7; within a group the creation order must hold.
    for (int group = 1; group <= 3; ++group)
        for (int i = 0; i < 30; ++i)
            if (1 + (i * 7) % 3 == group) expected.push_back(i);
    EXPECT_EQ(order, expected);
}

TEST_F(SchedulerTest, UpdateWithRepeatRunsInConsecutiveFramesThenIsForgotten) {
    Probe p;
    std::int32_t id = Scheduler::Update(p.action, 3);
    Frame();
    EXPECT_TRUE(Scheduler::IsScheduled(id));
    Frames(2);
    EXPECT_EQ(p.runs, (std::vector<double>{0.25, 0.5, 0.75}));
    EXPECT_FALSE(Scheduler::IsScheduled(id));
    std::int32_t copy = id;
    // A Remove that finds nothing returns false and leaves the caller's variable as it was; only a
    // successful one sets it to 0.
    EXPECT_FALSE(Scheduler::Remove(copy));
    EXPECT_EQ(copy, id);
    Frames(3);
    EXPECT_EQ(p.count(), 3);
}

TEST_F(SchedulerTest, NegativeRepeatMeansWithoutEnd) {
    Probe p;
    std::int32_t id = Scheduler::Update(p.action, -5);
    // Eight frames are more than five, so a repeat of -5 that was treated as 5 would be noticed.
    Frames(8);
    EXPECT_EQ(p.count(), 8);
    EXPECT_TRUE(Scheduler::IsScheduled(id));
}

TEST_F(SchedulerTest, RemoveByIdClearsTheCallersIdOnce) {
    Probe p;
    std::int32_t id = Scheduler::Interval(p.action, 1.0f);
    // Remove writes 0 into the variable it is given, so the number is kept here for a second try
    // with the same identifier.
    std::int32_t old = id;
    EXPECT_TRUE(Scheduler::Remove(id));
    EXPECT_EQ(id, 0);
    EXPECT_FALSE(Scheduler::Remove(old));
    EXPECT_EQ(old, old);
    std::int32_t unknown = 12345;
    EXPECT_FALSE(Scheduler::Remove(unknown));
    EXPECT_EQ(unknown, 12345);
    Frames(8);
    EXPECT_EQ(p.count(), 0);
    // The heap task went back to the pool at once.
    EXPECT_EQ(Scheduler::stats().pooledTasks, 1u);
}

TEST_F(SchedulerTest, RemoveByCallable) {
    Probe p, other;
    Scheduler::Update(p.action);
    EXPECT_FALSE(Scheduler::Remove(other.action));
    // An empty callable is simply not found here, whereas scheduling one throws.
    EXPECT_FALSE(Scheduler::Remove(Action()));
    EXPECT_TRUE(Scheduler::Remove(p.action));
    EXPECT_FALSE(Scheduler::Remove(p.action));
    // The callable is forgotten at once, even though its queue entry is still there.
    EXPECT_EQ(Scheduler::TaskIdOf(p.action), 0);
    // A queued task stays in the queue until the step meets it.
    EXPECT_EQ(Scheduler::stats().everyFrame, 1u);
    // The step meets the removed entry, drops it without running it and returns the task to the
    // pool.
    Frame();
    EXPECT_EQ(p.count(), 0);
    EXPECT_EQ(Scheduler::stats().everyFrame, 0u);
    EXPECT_EQ(Scheduler::stats().pooledTasks, 1u);
}

TEST_F(SchedulerTest, RejectsBadArgumentsAndSchedulesNothing) {
    Probe p;
    // Comparisons with NaN are false, so a plain "less than 0" check would let it through; it
    // needs a check of its own.
    const float nan = std::nanf("");
    EXPECT_THROW(Scheduler::Timeout(Action()), ArgumentNullException);
    EXPECT_THROW(Scheduler::Interval(p.action, -1.0f), ArgumentOutOfRangeException);
    EXPECT_THROW(Scheduler::Interval(p.action, nan), ArgumentOutOfRangeException);
    EXPECT_THROW(Scheduler::Timeout(p.action, nan), ArgumentOutOfRangeException);
    EXPECT_THROW(Scheduler::Interval(p.action, 1.0f, 0, nan, true), ArgumentOutOfRangeException);
    // Each of these infinities is accepted by itself, but infinity plus minus infinity is NaN,
    // which leaves no usable due time.
    EXPECT_THROW(Scheduler::Interval(p.action, INFINITY, 0, -INFINITY), ArgumentOutOfRangeException);
    // The arguments are checked before anything is registered, so a refused call leaves no task
    // behind.
    EXPECT_EQ(Scheduler::liveCount(), 0u);
    Frames(4);
    EXPECT_EQ(p.count(), 0);
}

TEST_F(SchedulerTest, ExtremeTimingsNeverHang) {
    struct Case {
        const char* what;
        std::int32_t (*schedule)(Action);
        std::vector<double> runs;  // within 4 frames
    };
    // The delay of -1e30 is brought up to the current time, 0. The first frame, at 0.25, then
    // covers the due times 0 and 0.25 and runs the task twice; after that it runs once a frame.
    // Without this the missed periods would be practically endless.
    const Case cases[] = {
        {"infinite interval never comes due", [](Action a) { return Scheduler::Interval(a, INFINITY); }, {}},
        {"infinite delay never comes due", [](Action a) { return Scheduler::Timeout(a, INFINITY); }, {}},
        {"delay far in the past is due now, without a burst",
         [](Action a) { return Scheduler::Interval(a, 0.25f, 0, -1e30f); }, {0.25, 0.25, 0.5, 0.75, 1.0}},
        {"minus infinite delay is due now", [](Action a) { return Scheduler::Timeout(a, -INFINITY); }, {0.25}},
    };
    for (const auto& c : cases) {
        Reset();
        Probe p;
        c.schedule(p.action);
        Frames(4);
        EXPECT_EQ(p.runs, c.runs) << c.what;
    }
}

// Identifiers over many pages of the identifier table: removal by id, lookups of
// removed and never-issued ids, and a RemoveAll that empties the table.
TEST_F(SchedulerTest, ManyTasksAreFoundByIdUntilTheyEnd) {
    std::vector<Action> actions;
    // The lambdas are identical code, yet each Action made here counts as a callable of its own;
    // otherwise they would all share one task.
    for (int i = 0; i < 5000; ++i) actions.emplace_back([] {});
    std::vector<std::int32_t> ids;
    for (const Action& a : actions) ids.push_back(Scheduler::Timeout(a, 100.0f));
    for (std::size_t i = 0; i < ids.size(); i += 3) {
        // Remove clears its argument, so it gets a copy and ids keeps the number for the lookups
        // below.
        std::int32_t id = ids[i];
        EXPECT_TRUE(Scheduler::Remove(id));
        EXPECT_EQ(id, 0);
    }
    std::size_t live = 0;
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(Scheduler::IsScheduled(ids[i]), i % 3 != 0) << i;
        // Every third of the 5,000 is gone, from 0 to 4,998, which makes 1,667 removed and 3,333
        // live.
        live += i % 3 != 0;
    }
    EXPECT_EQ(Scheduler::liveCount(), live);
    // One past the last identifier issued, then 0 and a negative number: none of them may match a
    // task or disturb the table lookup.
    EXPECT_FALSE(Scheduler::IsScheduled(ids.back() + 1));
    EXPECT_FALSE(Scheduler::IsScheduled(0));
    EXPECT_FALSE(Scheduler::IsScheduled(-5));
    Scheduler::RemoveAll();
    EXPECT_EQ(Scheduler::liveCount(), 0u);
    for (std::int32_t id : ids) EXPECT_FALSE(Scheduler::IsScheduled(id));
    std::int32_t again = Scheduler::Timeout(actions[0], 1.0f);
    // RemoveAll does not restart the numbering, so an old identifier cannot suddenly mean the new
    // task.
    EXPECT_GT(again, ids.back());
    EXPECT_TRUE(Scheduler::IsScheduled(again));
}

// A tiny interval runs at most kMaxRunsPerStep times in one frame and drops the
// periods it missed beyond that; one below the clock's resolution runs every frame.
TEST_F(SchedulerTest, IntervalCatchUpIsBoundedPerFrame) {
    struct Case {
        const char* what;
        float interval;
        std::vector<int> runsPerFrame;
    };
    const int cap = Scheduler::kMaxRunsPerStep;
    // With frames of 0.25 s, 1e-6 asks for about 250,000 runs and is cut to the cap, while 2^-10
    // asks for 0.25 * 1024 = 256 and must fit under it. A new cap has to stay between these two
    // for the table to hold.
    const Case cases[] = {
        {"below the clock's resolution: every frame", 1e-30f, {1, 1, 1}},
        {"1e-6 s: capped", 1e-6f, {cap, cap, cap}},
        {"2^-10 s: 256 periods a frame, all caught up", 0.0009765625f, {256, 256, 256}},
    };
    for (const auto& c : cases) {
        Reset();
        Frame();  // the clock at 0.25 s: 1e-30 no longer moves it
        int runs = 0;
        Action a = [&] { ++runs; };
        Scheduler::Interval(a, c.interval);
        std::vector<int> got;
        for (std::size_t i = 0; i < c.runsPerFrame.size(); ++i) {
            // Cleared before each frame, so the entries are runs per frame and not a running
            // total.
            runs = 0;
            Frame();
            got.push_back(runs);
        }
        EXPECT_EQ(got, c.runsPerFrame) << c.what;
    }
}

TEST_F(SchedulerTest, IntervalPastTheCapIsNextDueAfterTheFrame) {
    std::vector<double> due;  // due time of the first run in each frame
    int lastFrame = -1;
    Action a = [&] {
        // Only the first run in a frame is noted; its due time shows where the scheduler picked up
        // again.
        if (engine::Time::frameCount() != lastFrame) {
            lastFrame = engine::Time::frameCount();
            due.push_back(Scheduler::current()->time);
        }
    };
    // The cap has to lie below 2,500 runs a frame, or no period is dropped and the test shows
    // nothing.
    Scheduler::Interval(a, 1e-4f);  // 2,500 periods in a frame of 0.25 s
    Frames(3);
    ASSERT_EQ(due.size(), 3u);
    // Without dropping, the second frame would start where the first stopped (0.1 s).
    EXPECT_GT(due[1], 0.25);
    EXPECT_GT(due[2], 0.5);
}

// ---- re-entrancy ----

TEST_F(SchedulerTest, TaskRemovingItselfRunsNoMoreAndIsPooledAfterTheCall) {
    struct Case {
        const char* what;
        bool timed;
    };
    for (const Case& c : {Case{"every frame", false}, Case{"interval", true}}) {
        Reset();
        // The use count of this pointer tells how many copies of the callable's captures are
        // alive, and so whether the task has let go of it.
        auto alive = std::make_shared<int>(0);
        std::int32_t id = 0;
        // A start value that cannot be mistaken for the expected 0 if the callable never runs.
        std::size_t pooledDuringCall = 99;
        bool runningDuringCall = false;
        Action self = [&, alive] {
            Scheduler::Remove(id);
            ++*alive;  // the callable's captures outlive its own removal
            pooledDuringCall = Scheduler::stats().pooledTasks;
            runningDuringCall = Scheduler::current() && Scheduler::current()->running();
        };
        // The callable holds id by reference, because the number is known only after the callable
        // has been made.
        id = c.timed ? Scheduler::Interval(self, 0.25f) : Scheduler::Update(self);
        self = nullptr;  // only the task holds it now
        Frame();
        EXPECT_EQ(*alive, 1) << c.what;
        EXPECT_EQ(id, 0) << c.what;
        // The running task must not be in the pool yet: pooling clears the callable, which would
        // destroy the captures while the code is still using them.
        EXPECT_EQ(pooledDuringCall, 0u) << c.what;
        EXPECT_TRUE(runningDuringCall) << c.what;
        EXPECT_EQ(Scheduler::stats().pooledTasks, 1u) << c.what;
        EXPECT_EQ(alive.use_count(), 1) << c.what;  // the pool cleared the callable
        EXPECT_EQ(Scheduler::current(), nullptr);
        Frames(3);
        EXPECT_EQ(*alive, 1) << c.what;
    }
}

TEST_F(SchedulerTest, RemovingFromTheMiddleOfAHeapKeepsDueOrder) {
    // Heap after creation: [A .5, P 10.5, B 1.5, X 11.5, Y 12.5, C 2.5, L 2.6].
    // A removes X: L moves into X's slot under P and must climb above it; A also
    // schedules far tasks so that L is not the heap's last entry afterwards.
    std::vector<std::pair<std::string, double>> ran;
    std::map<std::string, Action> a;
    std::map<std::string, std::int32_t> ids;
    auto make = [&](const std::string& name) {
        a[name] = [&ran, name] { ran.emplace_back(name, Time::timeAsDouble()); };
    };
    for (const char* n : {"P", "B", "X", "Y", "C", "L", "Z1", "Z2", "Z3"}) make(n);
    a["A"] = [&] {
        ran.emplace_back("A", Time::timeAsDouble());
        // X is due at 11.5 and L at 2.625, so the entry that fills the gap is earlier than the
        // parent P at 10.5. Moving it only downwards would leave L behind P.
        Scheduler::Remove(ids["X"]);
        for (const char* z : {"Z1", "Z2", "Z3"}) Scheduler::Timeout(a[z], 20.0f);
    };
    const std::pair<const char*, float> plan[] = {{"A", 0.5f},   {"P", 10.5f}, {"B", 1.5f}, {"X", 11.5f},
                                                  {"Y", 12.5f}, {"C", 2.5f},  {"L", 2.625f}};
    // The order of creation produces the heap layout described above, so the plan must not be
    // reordered.
    for (auto [name, delay] : plan) ids[name] = Scheduler::Timeout(a[name], delay);
    Frames(12);  // to t = 3
    // L is due at 2.625 and runs in the first frame past that, at 2.75. Stuck under P it would be
    // missing here. The Z tasks, 20 s away, are not expected.
    EXPECT_EQ(ran, (std::vector<std::pair<std::string, double>>{{"A", 0.5}, {"B", 1.5}, {"C", 2.5}, {"L", 2.75}}));
}

TEST_F(SchedulerTest, RunningIntervalRemovingAnotherTimedTaskKeepsItsOwnSchedule) {
    Probe top;
    std::vector<std::int32_t> others;
    // Sized once and not grown afterwards, since the actions point at their own Probe.
    std::vector<Probe> probes(9);
    int removed = 0;
    Action remover = [&] {
        top.action();
        // The index runs through 4 to 8 over the five runs, so the tasks taken out come from the
        // later half of the others while the remover itself is running.
        if (removed < static_cast<int>(others.size())) Scheduler::Remove(others[4 + removed++ % 5]);
    };
    Scheduler::Interval(remover, 1.0f);
    for (auto& p : probes) others.push_back(Scheduler::Interval(p.action, 100.0f));
    Frames(20);  // to t = 5
    EXPECT_EQ(top.runs, (std::vector<double>{1, 2, 3, 4, 5}));
    // The remover and nine others, less the five removed, leave 5.
    EXPECT_EQ(Scheduler::stats().scaled, 1u + 9u - 5u);
}

TEST_F(SchedulerTest, RemoveAllFromARunningCallableLetsItFinishAndStopsTheFrame) {
    struct Case {
        const char* caller;  // which task calls RemoveAll
    };
    for (const char* caller : {"U1", "T1"}) {
        Reset();
        std::vector<std::string> ran;
        bool finished = false;
        Probe late;
        std::map<std::string, Action> a;
        for (const char* n : {"U1", "U2", "T1", "T2", "R1"}) {
            std::string name = n;
            a[name] = [&, name] {
                ran.push_back(name);
                if (name == caller) {
                    Scheduler::RemoveAll();
                    finished = true;
                    Scheduler::Update(late.action);  // scheduled afterwards: next frame
                }
            };
        }
        Scheduler::Update(a["U1"]);
        Scheduler::Update(a["U2"]);
        Scheduler::Timeout(a["T1"], 0.25f);
        Scheduler::Timeout(a["T2"], 0.25f);
        Scheduler::Timeout(a["R1"], 0.25f, true);
        Frame();
        // When U1 clears the schedule nothing else runs. When T1 does, U1 and U2 have already run,
        // but T2 and R1, due in the same frame, must not.
        std::vector<std::string> expected =
            std::string(caller) == "U1" ? std::vector<std::string>{"U1"} : std::vector<std::string>{"U1", "U2", "T1"};
        EXPECT_EQ(ran, expected) << caller;
        EXPECT_TRUE(finished) << caller;
        EXPECT_EQ(late.count(), 0) << caller;
        EXPECT_EQ(Scheduler::current(), nullptr);
        // The one live task is late, scheduled after the clearing, which therefore must not be
        // swept away with the rest.
        EXPECT_EQ(Scheduler::liveCount(), 1u) << caller;
        Frame();
        EXPECT_EQ(late.count(), 1) << caller;
        EXPECT_EQ(ran.size(), expected.size()) << caller;
        // Five tasks existed at first. The one for late is taken from those already returned, so
        // when the caller's own comes back the pool holds 4.
        auto st = Scheduler::stats();
        EXPECT_EQ(st.scaled + st.unscaled, 0u) << caller;
        EXPECT_EQ(st.pooledTasks, 4u) << caller;  // every other task, and the caller, went back
    }
}

TEST_F(SchedulerTest, CallablesSchedulingNewTasksWaitForTheNextFrame) {
    struct Case {
        const char* from;
        bool timed;
    };
    for (const Case& c : {Case{"every-frame task", false}, Case{"timed task", true}}) {
        Reset();
        Probe fresh;
        Action spawner = [&] { Scheduler::Update(fresh.action); };
        if (c.timed)
            Scheduler::Timeout(spawner, 0.25f);
        else
            Scheduler::Timeout(spawner);
        // In the first case the new task joins while the every-frame tasks are being run, so the
        // step must not go on to entries added during it.
        Frame();
        EXPECT_EQ(fresh.count(), 0) << c.from;
        Frame();
        EXPECT_EQ(fresh.count(), 1) << c.from;
    }
}

TEST_F(SchedulerTest, LastRunMayScheduleItsOwnCallableAgain) {
    std::vector<std::int32_t> ids;
    Action again;
    again = [&] {
        // The task has to count as ended before its last run. Otherwise the callable would still
        // have a live task, and Timeout would return that old identifier and schedule nothing.
        if (ids.size() < 4) ids.push_back(Scheduler::Timeout(again));
    };
    ids.push_back(Scheduler::Timeout(again));
    // Three frames bring the list to four identifiers and the fourth runs without scheduling
    // again, so six frames are enough.
    Frames(6);
    ASSERT_EQ(ids.size(), 4u);
    for (std::size_t i = 1; i < ids.size(); ++i) EXPECT_GT(ids[i], ids[i - 1]);
    again = nullptr;
}

TEST_F(SchedulerTest, ACallableCannotNestAFrameStep) {
    Probe other;
    int runs = 0;
    Scheduler::Update([&] {
        ++runs;
        // The inner call must do nothing. If it ran the tasks, this callable would call itself
        // again without end and the other would run twice in a frame.
        Scheduler::Step();
    });
    Scheduler::Update(other.action);
    Frame();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(other.count(), 1);
}

TEST_F(SchedulerTest, ThrowingCallableIsLoggedAndTheRestOfTheFrameRuns) {
    struct Case {
        const char* what;
        std::int32_t (*schedule)(Action);
        int runsAfterThreeFrames;
        bool liveAfter;
    };
    // Each case throws at a different point of the bookkeeping. The delayed every-frame task runs
    // at 0.25 as a timed task and at 0.5 and 0.75 from the queue, so it has to change over
    // although its first run threw.
    const Case cases[] = {
        {"every-frame task stays queued", [](Action a) { return Scheduler::Update(a); }, 3, true},
        {"last run stays ended", [](Action a) { return Scheduler::Timeout(a); }, 1, false},
        {"interval keeps its schedule", [](Action a) { return Scheduler::Interval(a, 0.25f); }, 3, true},
        {"delayed every-frame task moves to the queue", [](Action a) { return Scheduler::Interval(a, 0.0f, 0, 0.25f); }, 3,
         true},
    };
    for (const auto& c : cases) {
        Reset();
        int faultyRuns = 0;
        Probe before, after, timedAfter;
        std::vector<std::string> logged;
        Log::AddHandler([&](LogType type, const std::string& msg, const std::string&) {
            if (type == LogType::Exception) logged.push_back(msg);
        });
        Scheduler::Update(before.action);
        std::int32_t id = c.schedule([&] {
            ++faultyRuns;
            throw InvalidOperationException("boom");
        });
        // The faulty task sits between others, so a step that broke off at the exception would
        // leave these two short of three runs.
        Scheduler::Update(after.action);
        Scheduler::Interval(timedAfter.action, 0.25f);
        Frames(3);
        EXPECT_EQ(faultyRuns, c.runsAfterThreeFrames) << c.what;
        EXPECT_EQ(before.count(), 3) << c.what;
        EXPECT_EQ(after.count(), 3) << c.what;
        EXPECT_EQ(timedAfter.count(), 3) << c.what;
        EXPECT_EQ(Scheduler::IsScheduled(id), c.liveAfter) << c.what;
        EXPECT_EQ(Scheduler::current(), nullptr) << c.what;
        // One message per throw: the exception is neither lost nor logged twice.
        ASSERT_EQ(static_cast<int>(logged.size()), c.runsAfterThreeFrames) << c.what;
        EXPECT_NE(logged[0].find("boom"), std::string::npos) << logged[0];
    }
}

TEST_F(SchedulerTest, NonStandardExceptionIsCaughtToo) {
    Probe after;
    // An int does not derive from std::exception, so only a catch-all handler stops it; the next
    // task must still run and the log must still show one exception.
    Scheduler::Timeout([] { throw 42; });
    Scheduler::Timeout(after.action);
    Frame();
    EXPECT_EQ(after.count(), 1);
    EXPECT_EQ(Log::Count(LogType::Exception), 1);
}

// Random due times and removals from inside callables, against a model that
// runs due tasks frame by frame in (due time, creation) order.
TEST_F(SchedulerTest, MatchesAModelUnderRandomRemovalAndInsertion) {
    for (unsigned seed = 1; seed <= 20; ++seed) {
        Reset();
        // A fixed seed gives the same plan in every run, so the seed in the failure message is
        // enough to repeat a case.
        std::mt19937 rng(seed);
        struct Plan {
            float delay;
            int removes = -1;    // label of a task it removes
            float spawns = 0;    // delay of a task it creates, 0 for none
        };
        std::vector<Plan> plans;
        const int initial = 120;
        auto randomPlan = [&](int labels) {
            Plan s;
            // Delays are multiples of 0.125 from 0.125 to 10 s. They are exact in binary, they
            // often coincide, which tests the creation order, and half of the values fall between
            // two frames.
            s.delay = 0.125f * static_cast<float>(1 + rng() % 80);
            // The label may belong to a task that has already run, or to the task itself; removing
            // it then has no effect in the model or in the scheduler.
            if (rng() % 3 == 0) s.removes = static_cast<int>(rng() % labels);
            if (rng() % 4 == 0) s.spawns = 0.125f * static_cast<float>(1 + rng() % 40);
            return s;
        };
        for (int i = 0; i < initial; ++i) plans.push_back(randomPlan(initial));

        // Model.
        std::vector<std::pair<int, double>> expected;
        {
            // The set sorts by time and then creation, so its first element is the next task to
            // run. byLabel keeps each key so that a removal can find its element.
            std::set<std::tuple<double, int, int>> due;  // (time, creation, label)
            std::map<int, std::tuple<double, int, int>> byLabel;
            int creation = 0;
            auto add = [&](int label, double t) {
                auto key = std::make_tuple(t, creation++, label);
                due.insert(key);
                byLabel[label] = key;
            };
            std::vector<Plan> ms = plans;
            for (int i = 0; i < initial; ++i) add(i, ms[i].delay);
            // Both halves draw from generators with the same seed, so the nth child gets the same
            // target in each as long as the run order agrees.
            std::mt19937 spawnRng(seed * 7919);
            // 60 frames are 15 s: the longest first delay of 10 s plus the longest child delay of
            // 5 s. A task that is not removed therefore gets to run.
            for (int frame = 1; frame <= 60; ++frame) {
                double t = 0.25 * frame;
                while (!due.empty() && std::get<0>(*due.begin()) <= t) {
                    auto [time, c, label] = *due.begin();
                    due.erase(due.begin());
                    byLabel.erase(label);
                    // Records the time of the frame and not the due time, because that is what a
                    // callable reads from the clock.
                    expected.emplace_back(label, t);
                    // A copy, because the push_back below may move the vector's elements.
                    const Plan s = ms[label];
                    if (s.removes >= 0 && byLabel.count(s.removes)) {
                        due.erase(byLabel[s.removes]);
                        byLabel.erase(s.removes);
                    }
                    if (s.spawns > 0) {
                        int child = static_cast<int>(ms.size());
                        Plan cs;
                        // A child has no spawns of its own, so there is one generation and the
                        // schedule comes to an end.
                        cs.delay = s.spawns;
                        cs.removes = static_cast<int>(spawnRng() % ms.size());
                        ms.push_back(cs);
                        // The child's delay counts from the frame's time. It is at least 0.125 s,
                        // so the child cannot become due within the same frame.
                        add(child, t + s.spawns);
                    }
                }
            }
        }

        // Scheduler.
        std::vector<std::pair<int, double>> actual;
        std::vector<Plan> rs = plans;
        std::map<int, std::int32_t> ids;
        std::map<int, Action> actions;
        std::mt19937 spawnRng(seed * 7919);
        // A std::function held by name, so that a callable can make the callable of its child.
        std::function<Action(int)> makeAction = [&](int label) {
            return Action([&, label] {
                actual.emplace_back(label, Time::timeAsDouble());
                const Plan s = rs[label];
                if (s.removes >= 0 && ids.count(s.removes)) Scheduler::Remove(ids[s.removes]);
                if (s.spawns > 0) {
                    int child = static_cast<int>(rs.size());
                    Plan cs;
                    cs.delay = s.spawns;
                    cs.removes = static_cast<int>(spawnRng() % rs.size());
                    rs.push_back(cs);
                    actions[child] = makeAction(child);
                    ids[child] = Scheduler::Timeout(actions[child], s.spawns);
                }
            });
        };
        for (int i = 0; i < initial; ++i) {
            actions[i] = makeAction(i);
            ids[i] = Scheduler::Timeout(actions[i], plans[i].delay);
        }
        Frames(60);
        ASSERT_EQ(actual, expected) << "seed " << seed;
    }
}

// ---- proxies ----

TEST_F(SchedulerTest, ReleasingAProxyRemovesExactlyItsTasks) {
    Probe mine1, mine2, mine3, theirs1, theirs2;
    auto proxy = Scheduler::Proxy::Get();
    proxy->Update(mine1.action);
    proxy->Timeout(mine2.action, 0.5f);
    proxy->Interval(mine3.action, 0.25f, true);
    Scheduler::Update(theirs1.action);
    auto other = Scheduler::Proxy::Get();
    other->Interval(theirs2.action, 0.25f);
    EXPECT_NE(proxy, other);
    // Releasing removes the proxy's tasks of all three kinds, every-frame, game clock and real
    // clock, and leaves alone those of the other proxy and those scheduled directly.
    Scheduler::Proxy::Release(proxy);
    Frames(4);
    EXPECT_EQ(mine1.count() + mine2.count() + mine3.count(), 0);
    EXPECT_EQ(theirs1.count(), 4);
    EXPECT_EQ(theirs2.count(), 4);
    EXPECT_EQ(proxy->trackedCount(), 0u);
    // The pooled proxy comes back empty and works again.
    auto again = Scheduler::Proxy::Get();
    // The same object is handed out again, so whoever released it must not go on using the old
    // pointer.
    EXPECT_EQ(again, proxy);
    again->Timeout(mine1.action);
    Frame();
    EXPECT_EQ(mine1.count(), 1);
    EXPECT_THROW(Scheduler::Proxy::Release(nullptr), ArgumentNullException);
}

TEST_F(SchedulerTest, ProxyRemoveOnlyTouchesItsOwnTasks) {
    Probe mine, theirs, idle;
    auto proxy = Scheduler::Proxy::Get();
    std::int32_t myId = proxy->Interval(mine.action, 1.0f);
    std::int32_t theirId = Scheduler::Interval(theirs.action, 1.0f);

    std::int32_t t = theirId;
    EXPECT_FALSE(proxy->Remove(t));  // not its task
    EXPECT_EQ(t, theirId);
    EXPECT_TRUE(proxy->Remove(theirs.action));  // known callable, not its task: true, nothing removed
    EXPECT_TRUE(Scheduler::IsScheduled(theirId));
    // Differs from the case above: this callable has no live task anywhere, so the answer is
    // false.
    EXPECT_FALSE(proxy->Remove(idle.action));  // no live task

    std::int32_t m = myId;
    EXPECT_TRUE(proxy->Remove(m));
    EXPECT_EQ(m, 0);
    EXPECT_FALSE(Scheduler::IsScheduled(myId));
    EXPECT_FALSE(proxy->Owns(myId));

    // The callable may be scheduled again after its removal and gets a new task, this time to be
    // removed by callable and not by identifier.
    myId = proxy->Interval(mine.action, 1.0f);
    EXPECT_TRUE(proxy->Remove(mine.action));
    EXPECT_FALSE(Scheduler::IsScheduled(myId));
    proxy->RemoveAll();
    // RemoveAll on the proxy is limited to what the proxy owns, unlike the Scheduler's own
    // RemoveAll.
    EXPECT_TRUE(Scheduler::IsScheduled(theirId));
    Scheduler::Proxy::Release(proxy);
}

TEST_F(SchedulerTest, LongLivedProxyDoesNotKeepEndedTasks) {
    auto proxy = Scheduler::Proxy::Get();
    Probe keep;
    std::int32_t live = proxy->Interval(keep.action, 1000.0f);
    std::vector<Action> actions(64);
    for (int round = 0; round < 50; ++round) {
        for (auto& a : actions) {
            // A fresh callable in each slot and round makes 50 * 64 = 3,200 short tasks in all,
            // each over after one frame.
            a = [] {};
            proxy->Timeout(a);
        }
        Frame();
    }
    // The bound is 2 * 64 + 1 = 129, so the proxy has to forget ended tasks as it goes, yet need
    // not do so at once.
    EXPECT_LE(proxy->trackedCount(), 2u * actions.size() + 1);
    // Clearing out ended tasks must not take the live one along; its first run is due only at
    // 1,000 s.
    EXPECT_TRUE(proxy->Owns(live));
    Scheduler::Proxy::Release(proxy);
    EXPECT_FALSE(Scheduler::IsScheduled(live));
}

// ---- identifiers ----

TEST_F(SchedulerTest, IdentifiersStartAtOneAndWrapPastLiveTasks) {
    Probe a, b, c;
    EXPECT_EQ(Scheduler::Update(a.action), 1);
    // The next identifier is the largest int32. After it the numbering starts again at 1, which
    // the first task still holds, so the search goes on to 2. 0 is not issued, as it stands for no
    // task.
    Scheduler::SetLastIdForTests(INT32_MAX - 1);
    EXPECT_EQ(Scheduler::Update(b.action), INT32_MAX);
    EXPECT_EQ(Scheduler::Update(c.action), 2);  // 1 is still live
}

TEST_F(SchedulerTest, ResettingOnlyTheSchedulerKeepsOneStepPerFrame) {
    Scheduler::EnsureInitialised();
    // Only the scheduler is reset while its hooks in the engine and the helper remain, so starting
    // it again must not add them a second time.
    Scheduler::ResetForTests();
    Probe p;
    Scheduler::Update(p.action);
    Frames(3);
    // Two steps per frame would give 6 runs here.
    EXPECT_EQ(p.count(), 3);
    EXPECT_EQ(game::VantaHelper::onInternalReload.size(), 1u);
}
