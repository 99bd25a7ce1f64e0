// A pointer event over a 1,000-element hierarchy: 10 panels of 10 rows of 10
// buttons. Side by side:
//   BM_PointerFrame          one engine frame carrying a touch down or up over one
//                            button, hit areas tested by a plain rectangle raycaster
//                            (raycast over 1,000 areas, sort, dispatch of
//                            enter/down/potential drag or up/click/exit)
//   BM_PointerFrameCanvas    the same over a real overlay canvas of 1,000 images
//                            with the graphic raycaster (rectangles, filters, depth)
//   BM_IdleFrame             a frame of that canvas without input (the floor:
//                            the UI cycle and the hover raycast the mouse does not make)
//   BM_RaycastOnly           the raycast and sort of the first, no dispatch
//   BM_DispatchOnly          ExecuteHierarchy of a click from a leaf, no raycast
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/ui/events/event_handlers.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/events/input_module.h"
#include "platform/engine/services/screen.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"

namespace {

using namespace vanta;
using namespace vanta::ui;
using engine::SceneObject;

class Areas : public BaseRaycaster {
public:
    struct Area {
        SceneObject* go;
        Rect rect;
        int depth;
    };
    std::vector<Area> areas;
    void Raycast(PointerEventData& data, std::vector<RaycastResult>& results) override {
        const Vector2 p = data.position;
        for (const Area& a : areas) {
            if (p.x < a.rect.x || p.y < a.rect.y || p.x >= a.rect.x + a.rect.width || p.y >= a.rect.y + a.rect.height)
                continue;
            if (!a.go->activeInHierarchy()) continue;
            RaycastResult r;
            r.sceneObject = a.go;
            r.module = this;
            r.depth = a.depth;
            r.index = static_cast<float>(results.size());
            results.push_back(r);
        }
    }
};

class Button : public engine::Behaviour, public IPointerDownHandler, public IPointerUpHandler, public IPointerClickHandler,
               public IPointerEnterHandler, public IPointerExitHandler {
public:
    int clicks = 0;
    void OnPointerDown(PointerEventData&) override {}
    void OnPointerUp(PointerEventData&) override {}
    void OnPointerClick(PointerEventData&) override { ++clicks; }
    void OnPointerEnter(PointerEventData&) override {}
    void OnPointerExit(PointerEventData&) override {}
};
class Scroller : public engine::Behaviour, public IInitializePotentialDragHandler, public IDragHandler {
public:
    void OnInitializePotentialDrag(PointerEventData&) override {}
    void OnDrag(PointerEventData&) override {}
};

struct World {
    EventSystem* system = nullptr;
    Areas* caster = nullptr;
    Button* target = nullptr;
    SceneObject* leaf = nullptr;
    World() {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        caster = SceneObject::Create("Canvas")->AddComponent<Areas>();
        SceneObject* root = caster->sceneObject();
        int depth = 0;
        // 10 panels x 10 rows x 10 buttons, each button with a label child: 10 + 100 + 1000 objects,
        // 1,000 of them hit areas (the buttons; labels do not take hits).
        for (int p = 0; p < 10; ++p) {
            SceneObject* panel = SceneObject::Create("Panel");
            panel->transform()->SetParent(root->transform(), false);
            panel->AddComponent<Scroller>();
            for (int r = 0; r < 10; ++r) {
                SceneObject* row = SceneObject::Create("Row");
                row->transform()->SetParent(panel->transform(), false);
                for (int b = 0; b < 10; ++b) {
                    SceneObject* btn = SceneObject::Create("Button");
                    btn->transform()->SetParent(row->transform(), false);
                    auto* button = btn->AddComponent<Button>();
                    // Panels overlap one another; buttons tile a 100 x 100 grid in each.
                    caster->areas.push_back({btn, {float(b * 10 + p), float(r * 10 + p), 10, 10}, depth++});
                    if (p == 9 && r == 5 && b == 5) {
                        target = button;
                        leaf = btn;
                    }
                }
            }
        }
        engine::Engine::Step(0.02f);
    }
    ~World() { TestResets::RunAll(); }
};

// One frame per iteration, a touch going down or up at `at` by turns; every
// second frame must have clicked `target`.
void TapFrames(benchmark::State& state, Vector2 at, const Button* target) {
    auto& src = engine::Input::source();
    bool down = false;
    for (auto _ : state) {
        down = !down;
        if (down) src.TouchDown(0, at);
        else src.TouchUp(0, at);
        engine::Engine::Step(0.02f);
    }
    if (target->clicks * 2 < static_cast<int>(state.iterations()) - 1) state.SkipWithError("clicks were lost");
    state.SetLabel("1 frame, touch down or up");
}

void BM_PointerFrame(benchmark::State& state) {
    World w;
    TapFrames(state, Vector2(5 * 10 + 9 + 5, 5 * 10 + 9 + 5), w.target);
}

// The same hierarchy on an overlay canvas: panels stretch over the 1000 x 1000
// screen, rows of ten 100 x 100 images, each panel offset a pixel so they overlap.
struct CanvasWorld {
    Button* target = nullptr;
    CanvasWorld() {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Screen::HostSetSize(1000, 1000);
        ui::Install();
        SceneObject* es = SceneObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        SceneObject* root = SceneObject::Create("Canvas");
        root->AddComponent<RectTransform>();
        root->AddComponent<Canvas>();
        root->AddComponent<GraphicRaycaster>();
        auto place = [](RectTransform* rt, Rect r) {
            rt->set_anchorMin({0, 0});
            rt->set_anchorMax({0, 0});
            rt->set_pivot({0, 0});
            rt->set_anchoredPosition(r.position());
            rt->set_sizeDelta(r.size());
        };
        for (int p = 0; p < 10; ++p) {
            SceneObject* panel = SceneObject::Create("Panel");
            auto* prt = panel->AddComponent<RectTransform>();
            prt->SetParent(root->transform(), false);
            place(prt, {float(p), float(p), 1000, 1000});
            panel->AddComponent<Scroller>();
            for (int r = 0; r < 10; ++r) {
                SceneObject* row = SceneObject::Create("Row");
                auto* rrt = row->AddComponent<RectTransform>();
                rrt->SetParent(prt, false);
                place(rrt, {0, float(r * 100), 1000, 100});
                for (int b = 0; b < 10; ++b) {
                    SceneObject* btn = SceneObject::Create("Button");
                    auto* brt = btn->AddComponent<RectTransform>();
                    brt->SetParent(rrt, false);
                    place(brt, {float(b * 100), 0, 100, 100});
                    btn->AddComponent<Image>();
                    auto* button = btn->AddComponent<Button>();
                    if (p == 9 && r == 5 && b == 5) target = button;
                }
            }
        }
        engine::Engine::Step(0.02f);
    }
    ~CanvasWorld() { TestResets::RunAll(); }
};

void BM_PointerFrameCanvas(benchmark::State& state) {
    CanvasWorld w;
    TapFrames(state, Vector2(5 * 100 + 9 + 50, 5 * 100 + 9 + 50), w.target);
}

void BM_IdleFrame(benchmark::State& state) {
    CanvasWorld w;
    for (auto _ : state) engine::Engine::Step(0.02f);
}

void BM_RaycastOnly(benchmark::State& state) {
    World w;
    auto data = std::make_shared<PointerEventData>(w.system);
    data->position = Vector2(5 * 10 + 9 + 5, 5 * 10 + 9 + 5);
    std::vector<RaycastResult> results;
    for (auto _ : state) {
        w.system->RaycastAll(*data, results);
        benchmark::DoNotOptimize(BaseInputModule::FindFirstRaycast(results));
    }
    if (BaseInputModule::FindFirstRaycast(results).sceneObject.get() != w.leaf) state.SkipWithError("wrong hit");
}

void BM_DispatchOnly(benchmark::State& state) {
    World w;
    auto data = std::make_shared<PointerEventData>(w.system);
    for (auto _ : state) benchmark::DoNotOptimize(ExecuteEvents::ExecuteHierarchy(w.leaf, *data, Events::pointerClick));
}

}  // namespace

BENCHMARK(BM_PointerFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PointerFrameCanvas)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_IdleFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RaycastOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatchOnly)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
