// The tween engine against a minimal tween written the plain way (std::function
// setter, one `new` per tween, a vector of pointers), doing the same work:
//   Advance      10,000 running float tweens advanced one frame (ns per tween)
//   Lifecycle    create 1,000 tweens, play them to the end, recycle or free them
// Ours write the float the plain way an engine float is tweened: the context's
// floats, stored directly (TweenAccessor::ContextFloats); the _Accessor rows
// write through a get/set pair of functions instead, as property shortcuts do.
#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/log.h"
#include "platform/tween/ease.h"
#include "platform/tween/tween_manager.h"

namespace {

using namespace vanta;
using namespace vanta::tween;

// The peer: what a tween takes when written without pools or accessors.
struct PlainTween {
    std::function<void(float)> setter;
    float from, to, duration, elapsed = 0;
    bool done = false;
    void Update(float dt) {
        elapsed += dt;
        float t = elapsed >= duration ? 1 : elapsed / duration;
        float u = 1 - t;
        setter(from + (to - from) * (1 - u * u));  // quad out, as our default
        done = t >= 1;
    }
};
struct PlainManager {
    std::vector<PlainTween*> tweens;
    ~PlainManager() { Clear(); }
    void Clear() {
        for (PlainTween* t : tweens) delete t;
        tweens.clear();
    }
    void Update(float dt) {
        std::size_t w = 0;
        for (PlainTween* t : tweens) {
            t->Update(dt);
            if (t->done)
                delete t;
            else
                tweens[w++] = t;
        }
        tweens.resize(w);
    }
};

// Where every tween writes: one float each.
std::vector<float> g_Values;

constexpr int kRunning = 10'000;
constexpr int kCycle = 1'000;

struct Quiet {
    Quiet() {
        engine::Log::set_consoleEnabled(false);
        TestResets::RunAll();
    }
    ~Quiet() { TestResets::RunAll(); }
};

// A get/set pair writing the float at the context pointer.
TweenAccessor FloatAt() {
    return {[](const Tweener& t, TweenValue& v) { v = TweenValue::Of(*static_cast<float*>(t.context())); },
            [](const Tweener& t, const TweenValue& v) { *static_cast<float*>(t.context()) = v.v[0]; }};
}

void Advance(benchmark::State& state, TweenAccessor accessor) {
    Quiet quiet;
    g_Values.assign(kRunning, 0);
    for (int i = 0; i < kRunning; ++i)
        TweenManager::To(accessor, nullptr, &g_Values[static_cast<std::size_t>(i)], ValueKind::Float, TweenValue::Of(1.0f), 1e9f);
    for (auto _ : state) {
        TweenManager::Update(UpdateType::Normal, 0.016f, 0.016f);
        benchmark::ClobberMemory();
    }
    state.counters["ns/tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRunning,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Advance_Ours(benchmark::State& state) { Advance(state, TweenAccessor::ContextFloats()); }
void Advance_Ours_Accessor(benchmark::State& state) { Advance(state, FloatAt()); }

void Advance_Plain(benchmark::State& state) {
    g_Values.assign(kRunning, 0);
    PlainManager m;
    for (int i = 0; i < kRunning; ++i) {
        float* dst = &g_Values[static_cast<std::size_t>(i)];
        m.tweens.push_back(new PlainTween{[dst](float v) { *dst = v; }, 0, 1, 1e9f});
    }
    for (auto _ : state) {
        m.Update(0.016f);
        benchmark::ClobberMemory();
    }
    state.counters["ns/tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * kRunning,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Lifecycle(benchmark::State& state, TweenAccessor accessor) {
    Quiet quiet;
    g_Values.assign(kCycle, 0);
    for (auto _ : state) {
        for (int i = 0; i < kCycle; ++i)
            TweenManager::To(accessor, nullptr, &g_Values[static_cast<std::size_t>(i)], ValueKind::Float, TweenValue::Of(1.0f), 0.05f);
        for (int f = 0; f < 4; ++f) TweenManager::Update(UpdateType::Normal, 0.016f, 0.016f);
    }
    state.counters["ns/tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCycle,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void Lifecycle_Ours(benchmark::State& state) { Lifecycle(state, TweenAccessor::ContextFloats()); }
void Lifecycle_Ours_Accessor(benchmark::State& state) { Lifecycle(state, FloatAt()); }

void Lifecycle_Plain(benchmark::State& state) {
    g_Values.assign(kCycle, 0);
    PlainManager m;
    for (auto _ : state) {
        for (int i = 0; i < kCycle; ++i) {
            float* dst = &g_Values[static_cast<std::size_t>(i)];
            m.tweens.push_back(new PlainTween{[dst](float v) { *dst = v; }, 0, 1, 0.05f});
        }
        for (int f = 0; f < 4; ++f) m.Update(0.016f);
    }
    state.counters["ns/tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * kCycle,
                                                    benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(Advance_Ours);
BENCHMARK(Advance_Ours_Accessor);
BENCHMARK(Advance_Plain);
BENCHMARK(Lifecycle_Ours);
BENCHMARK(Lifecycle_Ours_Accessor);
BENCHMARK(Lifecycle_Plain);

}  // namespace

BENCHMARK_MAIN();
