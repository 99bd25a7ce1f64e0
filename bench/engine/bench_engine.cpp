// Engine costs that must follow the work rather than the number of objects: a frame
// with many behaviours that do nothing, creating and destroying many root objects,
// reparenting a subtree, and placement reads down a chain. Ratios between the large
// and the small runs are what matters (a frame with 100,000 idle behaviours against
// one with 100; 40,000 objects created and destroyed against 10,000). Allocations per
// operation are counted by replacing the global allocation functions in this binary.
// The create/destroy runs also take 2,500 objects: from 10,000 to 40,000 the working
// set outgrows what a shared L3 keeps, so that ratio also measures the cache, and the
// 2,500 -> 10,000 ratio shows the work alone. An object with only its transform
// touches about 270 bytes (scene object 128, transform 224 of which the 80-byte
// world cache stays untouched until read, no separate component list).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/services/log.h"

namespace {
long g_Allocations = 0;
void* Allocate(std::size_t n) {
    ++g_Allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

using namespace vanta::engine;

// Overrides nothing: it costs the frame loop only what bookkeeping it needs.
class IdleBehaviour final : public Behaviour {};

// Overrides Update, for the frame with work in it.
class Ticker final : public Behaviour {
public:
    long ticks = 0;

protected:
    void Update() override { ++ticks; }
};

void Fresh() {
    Log::set_consoleEnabled(false);
    Engine::ResetForTests();
}

void AddAllocCounter(benchmark::State& state, long allocations) {
    state.counters["allocs_per_op"] =
        benchmark::Counter(static_cast<double>(allocations) / static_cast<double>(state.iterations()));
}

// One frame with N idle behaviours (one per root object), plus 100 that update.
void BM_FrameIdleBehaviours(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    for (int i = 0; i < n; ++i) SceneObject::Create("idle")->AddComponent<IdleBehaviour>();
    std::vector<Ticker*> tickers;
    for (int i = 0; i < 100; ++i) tickers.push_back(SceneObject::Create("ticker")->AddComponent<Ticker>());
    for (int i = 0; i < 3; ++i) Engine::Step(0.016f);  // every Start is behind us
    long before = g_Allocations;
    for (auto _ : state) Engine::Step(0.016f);
    AddAllocCounter(state, g_Allocations - before);
    benchmark::DoNotOptimize(tickers.front()->ticks);
    Fresh();
}
BENCHMARK(BM_FrameIdleBehaviours)->Arg(100)->Arg(100000)->Unit(benchmark::kMicrosecond);

// N root objects created, each destroyed (Destroy), and the frame that carries it out.
void BM_CreateDestroyRoots(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    std::vector<SceneObject*> objects(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (auto& o : objects) o = SceneObject::Create("o");
        for (auto* o : objects) Engine::Destroy(o);
        Engine::Step(0.016f);
    }
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}
BENCHMARK(BM_CreateDestroyRoots)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The same with DestroyImmediate, first created first destroyed.
void BM_CreateDestroyImmediateRoots(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    std::vector<SceneObject*> objects(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (auto& o : objects) o = SceneObject::Create("o");
        for (auto* o : objects) Engine::DestroyImmediate(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}
BENCHMARK(BM_CreateDestroyImmediateRoots)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// N children of one parent, destroyed with DestroyImmediate in order.
void BM_CreateDestroyChildren(benchmark::State& state) {
    Fresh();
    const int n = static_cast<int>(state.range(0));
    Transform* parent = SceneObject::Create("content")->transform();
    std::vector<SceneObject*> objects(static_cast<std::size_t>(n));
    for (auto _ : state) {
        for (auto& o : objects) {
            o = SceneObject::Create("row");
            o->transform()->SetParent(parent, false);
        }
        for (auto* o : objects) Engine::DestroyImmediate(o);
    }
    state.SetItemsProcessed(state.iterations() * n);
    Fresh();
}
BENCHMARK(BM_CreateDestroyChildren)->Arg(2500)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// A 21-object subtree (1 + 4 + 16) moved back and forth between two parents.
void BM_ReparentSubtree(benchmark::State& state) {
    Fresh();
    Transform* a = SceneObject::Create("a")->transform();
    Transform* b = SceneObject::Create("b")->transform();
    Transform* root = SceneObject::Create("root")->transform();
    for (int i = 0; i < 4; ++i) {
        Transform* c = SceneObject::Create("c")->transform();
        c->SetParent(root, false);
        for (int j = 0; j < 4; ++j) SceneObject::Create("g")->transform()->SetParent(c, false);
    }
    root->SetParent(a, false);
    root->SetParent(b, false);
    root->SetParent(a, false);
    bool toB = true;
    long before = g_Allocations;
    for (auto _ : state) {
        root->SetParent(toB ? b : a, false);
        toB = !toB;
    }
    AddAllocCounter(state, g_Allocations - before);
    Fresh();
}
BENCHMARK(BM_ReparentSubtree);

// A 10-deep chain: set the top's local position, read the bottom's world position.
void BM_TransformChainSetRead(benchmark::State& state) {
    Fresh();
    std::vector<Transform*> chain;
    for (int i = 0; i < 10; ++i) {
        Transform* t = SceneObject::Create("link")->transform();
        if (!chain.empty()) t->SetParent(chain.back(), false);
        t->set_localPosition({1, 0, 0});
        chain.push_back(t);
    }
    float x = 0;
    for (auto _ : state) {
        chain.front()->set_localPosition({x, 0, 0});
        x += 1;
        benchmark::DoNotOptimize(chain.back()->position());
        benchmark::DoNotOptimize(chain.back()->rotation());
    }
    Fresh();
}
BENCHMARK(BM_TransformChainSetRead);

// Many sets before one read: later sets find the subtree dirty already.
void BM_TransformChainSetTwiceRead(benchmark::State& state) {
    Fresh();
    std::vector<Transform*> chain;
    for (int i = 0; i < 10; ++i) {
        Transform* t = SceneObject::Create("link")->transform();
        if (!chain.empty()) t->SetParent(chain.back(), false);
        chain.push_back(t);
    }
    float x = 0;
    for (auto _ : state) {
        chain.front()->set_localPosition({x, 0, 0});
        chain.front()->set_localRotation(vanta::Quaternion::Euler({0, x, 0}));
        chain.front()->set_localScale({1, 1, 1});
        x += 1;
        benchmark::DoNotOptimize(chain.back()->position());
    }
    Fresh();
}
BENCHMARK(BM_TransformChainSetTwiceRead);

// Handle copies: what every ObjRef held in a list or a field costs (index and
// generation into the handle table).
void BM_ObjRefCopy(benchmark::State& state) {
    Fresh();
    SceneObject* o = SceneObject::Create("o");
    ObjRef<SceneObject> ref(o);
    for (auto _ : state) {
        ObjRef<SceneObject> copy = ref;
        benchmark::DoNotOptimize(copy.get());
    }
    Fresh();
}
BENCHMARK(BM_ObjRefCopy);

// Peer of the above: the handle as it was before the handle table, a pointer beside
// a shared control block that the object clears when it is destroyed.
struct SharedLife {
    void* object;
};
struct SharedRef {
    std::shared_ptr<SharedLife> life;
    void* ptr;
    void* get() const noexcept { return life && life->object ? ptr : nullptr; }
};
void BM_SharedBlockHandleCopy(benchmark::State& state) {
    int dummy = 0;
    SharedRef ref{std::make_shared<SharedLife>(SharedLife{&dummy}), &dummy};
    for (auto _ : state) {
        SharedRef copy = ref;
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_SharedBlockHandleCopy);

// What each object paid for that control block when it was made and freed.
void BM_SharedBlockMakeDrop(benchmark::State& state) {
    for (auto _ : state) {
        auto life = std::make_shared<SharedLife>();
        benchmark::DoNotOptimize(life.get());
    }
}
BENCHMARK(BM_SharedBlockMakeDrop);

// A scene found by its handle among 100 loaded scenes.
void BM_SceneByHandle(benchmark::State& state) {
    Fresh();
    std::vector<int> handles;
    for (int i = 0; i < 100; ++i) handles.push_back(SceneManager::CreateScene("s")->GetInstanceID());
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SceneManager::GetSceneByHandle(handles[i]));
        i = (i + 37) % handles.size();
    }
    Fresh();
}
BENCHMARK(BM_SceneByHandle);

// An empty frame with handlers on every phase hook.
void BM_FrameHooks(benchmark::State& state) {
    Fresh();
    long calls = 0;
    std::vector<vanta::Action> handlers;
    for (int i = 0; i < 8; ++i) handlers.emplace_back([&calls] { ++calls; });
    for (auto& h : handlers) {
        Engine::onBeginFrame.Add(h);
        Engine::onLayoutRebuild.Add(h);
        Engine::willRenderCanvases.Add(h);
        Engine::onEndOfFrame.Add(h);
    }
    Engine::Step(0.016f);
    long before = g_Allocations;
    for (auto _ : state) Engine::Step(0.016f);
    AddAllocCounter(state, g_Allocations - before);
    for (auto& h : handlers) {
        Engine::onBeginFrame.Remove(h);
        Engine::onLayoutRebuild.Remove(h);
        Engine::willRenderCanvases.Remove(h);
        Engine::onEndOfFrame.Remove(h);
    }
    benchmark::DoNotOptimize(calls);
    Fresh();
}
BENCHMARK(BM_FrameHooks);

}  // namespace

BENCHMARK_MAIN();
