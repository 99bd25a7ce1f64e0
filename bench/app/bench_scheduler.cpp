// Scheduler costs: a Timeout from schedule to recycle, and a frame step with many
// pending timers none of which is due. Beside it, the same work on the standard
// containers (std::priority_queue + std::unordered_map, tasks allocated per timer),
// the shape a scheduler takes without pools and open-addressing tables.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <queue>
#include <unordered_map>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"

namespace {

using namespace vanta;

// Each scheduler benchmark calls this at both ends, because the scheduler is reached through
// static calls and timers left pending by one run would otherwise be carried into the next. The
// resets come before EnsureInitialised, so it sets up from a cleared state.
void FreshWorld() {
    Scheduler::ResetForTests();
    game::VantaHelper::ResetForTests();
    engine::Engine::ResetForTests();
    engine::Log::set_consoleEnabled(false);
    Scheduler::EnsureInitialised();
    engine::Engine::Step(0.016f);  // starts the scheduler's module
}

// Each action keeps the raw counter pointer, so the counter must outlive the vector. The callers
// declare it first. Building the actions ahead of the timed loop keeps that cost out of the
// figures.
std::vector<Action> MakeActions(int n, std::int64_t* counter) {
    std::vector<Action> actions;
    actions.reserve(n);
    for (int i = 0; i < n; ++i) actions.emplace_back([counter] { ++*counter; });
    return actions;
}

// Timeout(action) then the step that runs it and returns its task to the pool.
void BM_Timeout_ScheduleFireRecycle(benchmark::State& state) {
    FreshWorld();
    const int batch = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    auto actions = MakeActions(batch, &fired);
    for (auto _ : state) {
        for (const Action& a : actions) Scheduler::Timeout(a);
        Scheduler::Step();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    // kIsRate divides the task count by the elapsed time and kInvert turns that over, giving
    // seconds per task. For example, 10,000 tasks in 1 ms come out as 1e-7, printed as 100n.
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(fired);
    FreshWorld();
}
// With a batch of 1 the whole cost of a Step falls on a single task; with 1000 it is shared out,
// leaving mostly the cost per task.
BENCHMARK(BM_Timeout_ScheduleFireRecycle)->Arg(1)->Arg(1000)->Unit(benchmark::kMicrosecond);

// Timeout(action) then the step that runs it, with `pending` long timers waiting
// (a map with thousands of objects holds that many). Identifiers keep rising, so
// the tables see new keys all the time while the long timers stay.
void BM_Timeout_WithPending(benchmark::State& state) {
    FreshWorld();
    const int pending = static_cast<int>(state.range(0));
    const int batch = 1000;
    std::int64_t fired = 0;
    auto waiting = MakeActions(pending, &fired);
    // These deadlines lie so far ahead that the loop below fires its own batch only, and the
    // waiting set keeps its size throughout the run.
    for (const Action& a : waiting) Scheduler::Timeout(a, 1e6f);
    auto actions = MakeActions(batch, &fired);
    for (auto _ : state) {
        for (const Action& a : actions) Scheduler::Timeout(a);
        Scheduler::Step();
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(fired);
    FreshWorld();
}
BENCHMARK(BM_Timeout_WithPending)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// Delayed Timeouts on the game clock, fired by whole engine frames.
void BM_TimeoutDelayed_ScheduleFireRecycle(benchmark::State& state) {
    FreshWorld();
    const int batch = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    auto actions = MakeActions(batch, &fired);
    for (auto _ : state) {
        for (const Action& a : actions) Scheduler::Timeout(a, 0.01f);
        // The frame of 0.016 s is longer than the delay of 0.01 s, so a batch comes due within the
        // one step that follows it. A shorter step would let batches pile up across iterations.
        engine::Engine::Step(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(fired);
    FreshWorld();
}
BENCHMARK(BM_TimeoutDelayed_ScheduleFireRecycle)->Arg(1000)->Unit(benchmark::kMicrosecond);

// One frame step with `pending` timers on each clock, none due.
void BM_FrameStep_PendingNoneDue(benchmark::State& state) {
    FreshWorld();
    const int pending = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    auto actions = MakeActions(pending, &fired);
    // The remainder spreads the deadlines over 977 different whole seconds, and the low bit of i
    // picks the clock. Timer 978, for example, gets a delay of 1,000,001 s and passes false.
    for (int i = 0; i < pending; ++i)
        Scheduler::Timeout(actions[i], 1e6f + static_cast<float>(i % 977), (i & 1) != 0);
    for (auto _ : state) Scheduler::Step();
    // A fired timer would mean the loop had timed more than idle steps, so the run is reported as
    // an error instead of a figure.
    if (fired != 0) state.SkipWithError("a timer fired");
    FreshWorld();
}
BENCHMARK(BM_FrameStep_PendingNoneDue)->Arg(100)->Arg(100000);

// The same, measured as a whole engine frame.
void BM_EngineFrame_PendingNoneDue(benchmark::State& state) {
    FreshWorld();
    const int pending = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    auto actions = MakeActions(pending, &fired);
    for (int i = 0; i < pending; ++i)
        Scheduler::Timeout(actions[i], 1e6f + static_cast<float>(i % 977), (i & 1) != 0);
    // At 0.016 s a frame the earliest deadline is 62.5 million frames away; the check after the
    // loop catches a run that gets that far.
    for (auto _ : state) engine::Engine::Step(0.016f);
    if (fired != 0) state.SkipWithError("a timer fired");
    FreshWorld();
}
BENCHMARK(BM_EngineFrame_PendingNoneDue)->Arg(100)->Arg(100000);

// ---- peer: standard containers ----

struct StdTask {
    // One heap allocation per timer, shared by raw pointer between the queue and both maps of
    // StdScheduler.
    std::int32_t id;
    Action action;
    double time;
};
struct StdLater {
    // std::priority_queue keeps its greatest element on top, so "later" has to count as less
    // urgent to bring the earliest task up. Equal times fall back to the id: of tasks 4 and 5 both
    // due at 0, task 4 runs first, which keeps scheduling order.
    bool operator()(const StdTask* a, const StdTask* b) const {
        return a->time > b->time || (a->time == b->time && a->id > b->id);
    }
};
// A pending task is in all three containers at once, and Step takes it out of all three before
// freeing it. There is no destructor, so whoever drops the scheduler with tasks pending must
// delete them through byId.
struct StdScheduler {
    std::int32_t lastId = 0;
    std::priority_queue<StdTask*, std::vector<StdTask*>, StdLater> heap;
    std::unordered_map<std::int32_t, StdTask*> byId;
    std::unordered_map<const void*, StdTask*> byAction;

    // Here now is the time at which the task falls due. An action whose identity is already
    // pending gets the existing id back, and its old due time stays unchanged.
    std::int32_t Timeout(const Action& a, double now) {
        if (auto it = byAction.find(a.identity()); it != byAction.end()) return it->second->id;
        auto* t = new StdTask{++lastId, a, now};
        heap.push(t);
        byId.emplace(t->id, t);
        byAction.emplace(a.identity(), t);
        return t->id;
    }
    // Runs tasks in order of time until the top one lies in the future. A task due exactly at now
    // is run too, which the benchmarks rely on when they pass 0 for both.
    void Step(double now) {
        while (!heap.empty() && heap.top()->time <= now) {
            StdTask* t = heap.top();
            heap.pop();
            byId.erase(t->id);
            // The map entries go before the action runs, so an action that schedules itself again
            // gets a new task and not the id of this finished one.
            byAction.erase(t->action.identity());
            t->action();
            // Freed only after the call, since the action being run is stored inside the task.
            delete t;
        }
    }
};

void BM_Peer_StdContainers_Timeout(benchmark::State& state) {
    const int batch = static_cast<int>(state.range(0));
    std::int64_t fired = 0;
    auto actions = MakeActions(batch, &fired);
    StdScheduler s;
    for (auto _ : state) {
        for (const Action& a : actions) s.Timeout(a, 0);
        // Everything scheduled at 0 is due at 0, so the scheduler is empty again after each
        // iteration and nothing is left to free at the end.
        s.Step(0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(fired);
}
BENCHMARK(BM_Peer_StdContainers_Timeout)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_Peer_StdContainers_TimeoutWithPending(benchmark::State& state) {
    const int pending = static_cast<int>(state.range(0));
    const int batch = 1000;
    std::int64_t fired = 0;
    StdScheduler s;
    auto waiting = MakeActions(pending, &fired);
    // Due at 1e6 while the loop only steps to 0, so these stay in the heap and the maps for the
    // whole run.
    for (const Action& a : waiting) s.Timeout(a, 1e6);
    auto actions = MakeActions(batch, &fired);
    for (auto _ : state) {
        for (const Action& a : actions) s.Timeout(a, 0);
        s.Step(0);
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.counters["ns_per_task"] = benchmark::Counter(
        static_cast<double>(state.iterations() * batch), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    benchmark::DoNotOptimize(fired);
    // The last Step has erased the batch tasks, so byId holds just the waiting ones, each once.
    for (auto& [id, t] : s.byId) delete t;
}
BENCHMARK(BM_Peer_StdContainers_TimeoutWithPending)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
