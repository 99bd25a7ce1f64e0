// A clean engine per test with the UI cycle installed, a 200x100 screen, and
// helpers that build rectangles and canvases. Drawing tests share one headless
// GL ES device and skip without one.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"

namespace vanta::ui::test {

// Surrounds each UI test with a reset engine: SetUp clears state, routes logged errors into
// `errors`, fixes the screen size, then registers the component types and installs the UI;
// TearDown resets again and undoes the log changes. Tests build their scene with the static
// helpers and advance it with Frame. The graphics device alone outlives a test: it sits in a
// function-local static, is detached at both ends of a test, and is attached only by RequireGpu.
inline constexpr int kScreenW = 200;
inline constexpr int kScreenH = 100;

struct UiGpu {
    std::unique_ptr<render::GraphicsDevice> device;
    // Tells "not attempted yet" from "attempted and failed", since `device` is null in both cases.
    bool tried = false;
};
inline UiGpu& SharedGpu() {
    static UiGpu g;
    return g;
}

class UiTest : public ::testing::Test {
protected:
    void SetUp() override {
        vanta::TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        m_Handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(m);
        });
        engine::Log::AddHandler(m_Handler);
        engine::Screen::HostSetSize(kScreenW, kScreenH);
        render::RegisterComponentTypes();
        Install();
        if (SharedGpu().device) SharedGpu().device->set_attached(false);
    }
    void TearDown() override {
        if (SharedGpu().device) SharedGpu().device->set_attached(false);
        vanta::TestResets::RunAll();
        // The handler captures `this`, so it must be gone before the fixture is destroyed.
        engine::Log::RemoveHandler(m_Handler);
        engine::Log::set_consoleEnabled(true);
    }

    // The shared device attached to the render phase, or null (the test skips).
    render::GraphicsDevice* RequireGpu() {
        auto& g = SharedGpu();
        if (!g.tried) {
            // Set before the attempt, so a machine without a GPU pays for one failed creation, not
            // one per test. Only GpuUnavailableException turns into a skip; another exception
            // escapes to the test.
            g.tried = true;
            try {
                g.device = std::make_unique<render::GraphicsDevice>(render::CreateHeadlessContext(kScreenW, kScreenH));
            } catch (const render::GpuUnavailableException&) {
            }
        }
        if (g.device) g.device->set_attached(true);
        return g.device.get();
    }

    static RectTransform* Rect(const char* name, engine::Transform* parent = nullptr) {
        auto* o = engine::SceneObject::Create(name);
        auto* rt = o->AddComponent<RectTransform>();
        if (parent) rt->SetParent(parent, false);
        return rt;
    }
    // A screen overlay canvas (it takes the screen's size at the next frame).
    static Canvas* MakeCanvas(const char* name = "Canvas") {
        auto* o = engine::SceneObject::Create(name);
        o->AddComponent<RectTransform>();
        return o->AddComponent<Canvas>();
    }
    template <class T>
    static T* Add(const char* name, engine::Transform* parent, vanta::Rect placement) {
        RectTransform* rt = Rect(name, parent);
        // With both anchors and the pivot at the bottom left corner, the size delta is the size
        // itself and the placement reads in the parent's space: {10, 70, 100, 20} covers x
        // 10..110, y 70..90.
        rt->set_anchorMin({0, 0});
        rt->set_anchorMax({0, 0});
        rt->set_pivot({0, 0});
        rt->set_anchoredPosition(placement.position());
        rt->set_sizeDelta(placement.size());
        return rt->sceneObject()->AddComponent<T>();
    }
    static void Frame() { engine::Engine::Step(1.0f / 60); }

    // Messages logged as Error or Exception. The fixture only collects them; a test that cares
    // must check the list.
    std::vector<std::string> errors;

private:
    engine::Log::Handler m_Handler;
};

}  // namespace vanta::ui::test
