// 10,000 sprites sharing one material and texture, drawn by one camera.
//   RenderPhaseCpu/batched      our CPU work up to the GL calls (collect, sort,
//                               merge into batches), batching on
//   RenderPhaseCpu/per_sprite   the same scene with one draw per sprite
//   FullFrame/...               a whole Engine::Step on the headless GL ES device
//                               (llvmpipe rasterises on the CPU, so this includes
//                               the driver; skipped without a GPU)
// Counters: draws = draw calls per frame.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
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

BENCHMARK_CAPTURE(RenderPhaseCpu, batched, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RenderPhaseCpu, per_sprite, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FullFrame, batched, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(FullFrame, per_sprite, false)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
