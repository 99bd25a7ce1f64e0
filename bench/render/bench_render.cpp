// 10,000 sprites sharing one material and texture, drawn by one camera.
//   RenderPhaseCpu/batched      our CPU work up to the GL calls (collect, sort,
//                               merge into batches), batching on
//   RenderPhaseCpu/per_sprite   the same scene with one draw per sprite
//   FullFrame/...               a whole Engine::Step on the headless GL ES device
//                               (llvmpipe rasterises on the CPU, so this includes
//                               the driver; skipped without a GPU)
//   ParticlesCpu/billboards     10,000 live particles of one system: camera-facing
//                               quads built, sorted back to front and batched
//   ParticlesCpu/as_sprites     the same 10,000 points as sprite renderers (the
//                               peer: what a particle costs drawn as a sprite)
//   TrailsCpu                   100 trails of 50 points each, ribbons built per camera
// Counters: draws = draw calls per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/effects/particle_system.h"
#include "platform/render/line_renderers.h"
#include "platform/render/particle_renderer.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"

namespace {

using namespace vanta;
using namespace vanta::render;

constexpr int kSprites = 10000;

struct Scene {
    Camera* camera = nullptr;
};

Scene Build() {
    engine::Engine::ResetForTests();
    engine::Screen::HostSetSize(1080, 1920);
    RegisterComponentTypes();
    Scene s;
    auto* co = engine::SceneObject::Create("camera");
    co->transform()->set_position({0, 0, -10});
    s.camera = co->AddComponent<Camera>();
    s.camera->set_orthographic(true);
    s.camera->set_orthographicSize(10);
    auto* tex = engine::Texture2D::Create("t", 8, 8);
    auto* sprite = engine::Sprite::Create(tex, Rect(0, 0, 8, 8), {0.5f, 0.5f}, 32);
    engine::Material* mat = SpriteRenderer::defaultMaterial();
    for (int i = 0; i < kSprites; ++i) {
        auto* o = engine::SceneObject::Create("s");
        o->transform()->set_position({(i % 100) * 0.1f - 5, (i / 100) * 0.1f - 5, 0});
        auto* r = o->AddComponent<SpriteRenderer>();
        r->set_sprite(sprite);
        r->set_sharedMaterial(mat);
    }
    return s;
}

// The device is made once; without a GPU only the CPU benchmarks run.
GraphicsDevice* Device() {
    static std::unique_ptr<GraphicsDevice> dev = [] {
        engine::Log::set_consoleEnabled(false);
        try {
            return std::make_unique<GraphicsDevice>(CreateHeadlessContext(1080, 1920));
        } catch (const GpuUnavailableException&) {
            return std::unique_ptr<GraphicsDevice>();
        }
    }();
    if (dev) dev->set_attached(false);
    return dev.get();
}

void RenderPhaseCpu(benchmark::State& state, bool batching) {
    GraphicsDevice* dev = Device();
    Scene s = Build();
    DrawList list;
    int draws = 0;
    for (auto _ : state) {
        if (dev) {
            dev->set_batching(batching);
            dev->Collect(*s.camera, list);
        } else {
            engine::Transform* t = s.camera->transform();
            list.Begin(t->position(), t->forward());
            for (Renderer* r : Renderer::enabledRenderers()) r->Collect(list);
            list.Build(batching);
        }
        draws = static_cast<int>(list.batches().size());
        benchmark::DoNotOptimize(list.vertices().data());
    }
    state.counters["draws"] = draws;
    state.counters["sprites"] = kSprites;
}

void FullFrame(benchmark::State& state, bool batching) {
    GraphicsDevice* dev = Device();
    if (!dev) {
        state.SkipWithError("no GL ES context (EGL could not initialise)");
        return;
    }
    Build();
    dev->set_batching(batching);
    dev->set_attached(true);
    engine::Engine::Step(1.0f / 60);  // first frame creates the GPU objects
    for (auto _ : state) engine::Engine::Step(1.0f / 60);
    state.counters["draws"] = dev->lastFrame().drawCalls;
    dev->set_attached(false);
}

// The CPU side of one camera, as the device collects it.
void CollectCpu(Camera& cam, DrawList& list) {
    engine::Transform* t = cam.transform();
    list.Begin(t->position(), t->forward());
    list.SetView(t->up(), cam.orthographic());
    for (Renderer* r : Renderer::enabledRenderers()) r->Collect(list);
    list.Build(true);
}

Camera* BareScene() {
    engine::Engine::ResetForTests();
    engine::Screen::HostSetSize(1080, 1920);
    RegisterComponentTypes();
    auto* co = engine::SceneObject::Create("camera");
    co->transform()->set_position({0, 0, -10});
    return co->AddComponent<Camera>();
}

void ParticlesCpu(benchmark::State& state, bool billboards) {
    Device();
    Camera* cam = BareScene();
    int count = 0;
    if (billboards) {
        auto* o = engine::SceneObject::Create("fx");
        auto* ps = o->AddComponent<engine::ParticleSystem>();
        o->AddComponent<ParticleSystemRenderer>();
        ps->set_maxParticles(kSprites);
        ps->set_emissionRate(static_cast<float>(kSprites));
        ps->set_startLifetime(10);
        ps->set_coneAngle(60);
        ps->Simulate(1.0f);
        count = ps->particleCount();
    } else {
        auto* tex = engine::Texture2D::Create("t", 8, 8);
        auto* sprite = engine::Sprite::Create(tex, Rect(0, 0, 8, 8), {0.5f, 0.5f}, 32);
        for (int i = 0; i < kSprites; ++i) {
            auto* o = engine::SceneObject::Create("s");
            o->transform()->set_position({(i % 100) * 0.1f - 5, (i / 100) * 0.1f - 5, static_cast<float>(i % 7)});
            o->AddComponent<SpriteRenderer>()->set_sprite(sprite);
        }
        count = kSprites;
    }
    DrawList list;
    for (auto _ : state) {
        CollectCpu(*cam, list);
        benchmark::DoNotOptimize(list.vertices().data());
    }
    state.counters["draws"] = static_cast<double>(list.batches().size());
    state.counters["particles"] = count;
}

void TrailsCpu(benchmark::State& state) {
    Device();
    Camera* cam = BareScene();
    std::vector<engine::SceneObject*> heads;
    for (int i = 0; i < 100; ++i) {
        auto* o = engine::SceneObject::Create("trail");
        auto* t = o->AddComponent<TrailRenderer>();
        t->set_time(100);
        t->set_minVertexDistance(0.01f);
        heads.push_back(o);
    }
    for (int f = 0; f < 50; ++f) {
        for (int i = 0; i < 100; ++i) heads[i]->transform()->set_position({i * 0.1f - 5, f * 0.1f - 2.5f, 0});
        engine::Engine::Step(1.0f / 60);
    }
    DrawList list;
    for (auto _ : state) {
        CollectCpu(*cam, list);
        benchmark::DoNotOptimize(list.vertices().data());
    }
    state.counters["draws"] = static_cast<double>(list.batches().size());
    state.counters["vertices"] = static_cast<double>(list.vertices().size());
}

BENCHMARK_CAPTURE(RenderPhaseCpu, batched, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderPhaseCpu, per_sprite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullFrame, batched, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullFrame, per_sprite, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ParticlesCpu, billboards, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(ParticlesCpu, as_sprites, false)->Unit(benchmark::kMicrosecond);
BENCHMARK(TrailsCpu)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
