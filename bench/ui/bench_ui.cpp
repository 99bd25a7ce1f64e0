// The UI cycle's cost against what changed, and batching.
//   CanvasFrame/one_dirty     a canvas of 1,000 images, one recoloured per frame
//   CanvasFrame/all_dirty     the same canvas, all 1,000 recoloured per frame
//   CanvasFrame/one_moved     one image moved per frame (its batch is rebuilt)
//   CanvasFrame/nothing       no change: the frame's fixed cost
//     (a whole Engine::Step without a device: layout, graphic rebuild, batching)
//   AtlasGrid/canvas          500 images from one atlas in a grid: the canvas's
//                             batches and, with a GPU, the device's draw calls
//   AtlasGrid/per_image       the same grid, one draw call per image (the
//                             device's batching off and each image its own batch)
//   MixedFrame/one_dirty      a canvas of 500 images and 500 labels (one font),
//                             one of the 1,000 changed per frame (an image
//                             recoloured or a label's text rewritten)
//   MixedFrame/all_dirty      the same canvas, all 1,000 changed per frame
//   MixedGrid/canvas          500 atlas images and 500 labels side by side in a
//                             grid, interleaved in the hierarchy and not overlapping:
//                             the batches and, with a GPU, the draw calls
// Counters: draws = draw calls per frame; batches = the canvas's batches.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/core/test_resets.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_graphic.h"
#include "platform/ui/ui.h"

namespace {

using namespace vanta;
using namespace vanta::ui;

struct Grid {
    Canvas* canvas = nullptr;
    std::vector<Image*> images;
};

// n images in a grid on one overlay canvas, each showing a sprite of one atlas.
Grid Build(int n, int width, int height) {
    vanta::TestResets::RunAll();
    engine::Log::set_consoleEnabled(false);
    engine::Screen::HostSetSize(width, height);
    render::RegisterComponentTypes();
    Install();
    Grid g;
    auto* co = engine::SceneObject::Create("Canvas");
    co->AddComponent<RectTransform>();
    g.canvas = co->AddComponent<Canvas>();
    auto* atlas = engine::Texture2D::Create("atlas", 64, 64);
    std::vector<engine::Sprite*> sprites;
    for (int i = 0; i < 16; ++i) sprites.push_back(engine::Sprite::Create(atlas, {(i % 4) * 16.0f, (i / 4) * 16.0f, 16, 16}));
    const int columns = 40;
    for (int i = 0; i < n; ++i) {
        auto* o = engine::SceneObject::Create("I");
        auto* rt = o->AddComponent<RectTransform>();
        rt->SetParent(co->transform(), false);
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({0, 0});
        rt->set_pivot({0, 0});
        rt->set_sizeDelta({12, 12});
        rt->set_anchoredPosition({(i % columns) * 13.0f, (i / columns) * 13.0f});
        auto* im = o->AddComponent<Image>();
        im->set_sprite(sprites[static_cast<std::size_t>(i) % sprites.size()]);
        g.images.push_back(im);
    }
    engine::Engine::Step(1.0f / 60);
    return g;
}

enum Change { kOne, kAll, kMoved, kNothing };

void CanvasFrame(benchmark::State& state, Change change) {
    Grid g = Build(1000, 1080, 1920);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Every pass over the images flips their colour, so each set is a change.
        const int pass = change == kAll ? frame : frame / static_cast<int>(g.images.size());
        Color c{static_cast<float>((pass + 1) % 2), 1, 1, 1};
        switch (change) {
            case kOne:
                g.images[static_cast<std::size_t>(frame) % g.images.size()]->set_color(c);
                break;
            case kAll:
                for (Image* im : g.images) im->set_color(c);
                break;
            case kMoved: {
                RectTransform* rt = g.images[static_cast<std::size_t>(frame) % g.images.size()]->rectTransform();
                rt->set_anchoredPosition(rt->anchoredPosition() + Vector2{frame % 2 ? 1.0f : -1.0f, 0});
                break;
            }
            case kNothing:
                break;
        }
        engine::Engine::Step(1.0f / 60);
    }
    state.counters["batches"] = g.canvas->drawCalls();
    vanta::TestResets::RunAll();
}
BENCHMARK_CAPTURE(CanvasFrame, one_dirty, kOne)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanvasFrame, all_dirty, kAll)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanvasFrame, one_moved, kMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(CanvasFrame, nothing, kNothing)->Unit(benchmark::kMicrosecond);

render::GraphicsDevice* Device() {
    static std::unique_ptr<render::GraphicsDevice> dev = []() -> std::unique_ptr<render::GraphicsDevice> {
        try {
            return std::make_unique<render::GraphicsDevice>(render::CreateHeadlessContext(540, 960));
        } catch (const std::exception&) {
            return nullptr;
        }
    }();
    return dev.get();
}

void AtlasGrid(benchmark::State& state, bool batched) {
    render::GraphicsDevice* dev = Device();
    Grid g = Build(500, 540, 960);
    if (!batched) {
        // Each image its own material copy: nothing can merge.
        for (Image* im : g.images) im->set_material(engine::Material::Create(*Graphic::defaultGraphicMaterial()));
        engine::Engine::Step(1.0f / 60);
    }
    if (dev) {
        dev->set_attached(true);
        dev->set_batching(batched);
    }
    for (auto _ : state) engine::Engine::Step(1.0f / 60);
    state.counters["batches"] = g.canvas->drawCalls();
    if (dev) {
        state.counters["draws"] = dev->lastFrame().drawCalls;
        dev->set_attached(false);
        dev->set_batching(true);
    }
    vanta::TestResets::RunAll();
}
BENCHMARK_CAPTURE(AtlasGrid, canvas, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(AtlasGrid, per_image, false)->Unit(benchmark::kMicrosecond);

// A grid of cells, each an atlas image with a short label to its right, on one
// overlay canvas of 540 x 960; image and label alternate in the hierarchy.
struct Mixed {
    Canvas* canvas = nullptr;
    std::vector<Image*> images;
    std::vector<Text*> labels;
};

RectTransform* Cell(engine::SceneObject* parent, const char* name, Vector2 at, Vector2 size) {
    auto* o = engine::SceneObject::Create(name);
    auto* rt = o->AddComponent<RectTransform>();
    rt->SetParent(parent->transform(), false);
    rt->set_anchorMin({0, 0});
    rt->set_anchorMax({0, 0});
    rt->set_pivot({0, 0});
    rt->set_sizeDelta(size);
    rt->set_anchoredPosition(at);
    return rt;
}

std::string Label(int i, int pass) { return (pass % 2 ? "B" : "A") + std::to_string(1000 + i).substr(1); }

Mixed BuildMixed(int cells) {
    vanta::TestResets::RunAll();
    engine::Log::set_consoleEnabled(false);
    engine::Screen::HostSetSize(540, 960);
    render::RegisterComponentTypes();
    Install();
    Mixed m;
    auto* co = engine::SceneObject::Create("Canvas");
    co->AddComponent<RectTransform>();
    m.canvas = co->AddComponent<Canvas>();
    auto* atlas = engine::Texture2D::Create("atlas", 64, 64);
    std::vector<engine::Sprite*> sprites;
    for (int i = 0; i < 16; ++i) sprites.push_back(engine::Sprite::Create(atlas, {(i % 4) * 16.0f, (i / 4) * 16.0f, 16, 16}));
    const int columns = 10;
    for (int i = 0; i < cells; ++i) {
        const Vector2 at{(i % columns) * 54.0f, (i / columns) * 16.0f};
        auto* im = Cell(co, "I", at, {12, 12})->sceneObject()->AddComponent<Image>();
        im->set_sprite(sprites[static_cast<std::size_t>(i) % sprites.size()]);
        m.images.push_back(im);
        auto* label = Cell(co, "L", at + Vector2{14, 0}, {38, 14})->sceneObject()->AddComponent<Text>();
        label->set_fontSize(10);
        label->set_text(Label(i, 0));
        m.labels.push_back(label);
    }
    engine::Engine::Step(1.0f / 60);
    return m;
}

void MixedFrame(benchmark::State& state, Change change) {
    Mixed m = BuildMixed(500);
    const int cells = static_cast<int>(m.images.size());
    const int elements = 2 * cells;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        if (change == kAll) {
            Color c{static_cast<float>(frame % 2), 1, 1, 1};
            for (Image* im : m.images) im->set_color(c);
            for (int i = 0; i < cells; ++i) m.labels[static_cast<std::size_t>(i)]->set_text(Label(i, frame));
        } else {
            // Element k of the 1,000: even k an image, odd k the label beside it;
            // each pass over them flips every one, so each write is a change.
            const int k = frame % elements, pass = frame / elements, i = k / 2;
            if (k % 2 == 0)
                m.images[static_cast<std::size_t>(i)]->set_color({static_cast<float>((pass + 1) % 2), 1, 1, 1});
            else
                m.labels[static_cast<std::size_t>(i)]->set_text(Label(i, pass + 1));
        }
        engine::Engine::Step(1.0f / 60);
    }
    state.counters["batches"] = m.canvas->drawCalls();
    vanta::TestResets::RunAll();
}
BENCHMARK_CAPTURE(MixedFrame, one_dirty, kOne)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(MixedFrame, all_dirty, kAll)->Unit(benchmark::kMicrosecond);

void MixedGrid(benchmark::State& state) {
    render::GraphicsDevice* dev = Device();
    Mixed m = BuildMixed(500);
    if (dev) dev->set_attached(true);
    for (auto _ : state) engine::Engine::Step(1.0f / 60);
    state.counters["batches"] = m.canvas->drawCalls();
    if (dev) {
        state.counters["draws"] = dev->lastFrame().drawCalls;
        dev->set_attached(false);
    }
    vanta::TestResets::RunAll();
}
BENCHMARK(MixedGrid)->Name("MixedGrid/canvas")->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
