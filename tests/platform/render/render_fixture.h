// A clean engine per test and one headless GL ES device for the whole binary.
// Tests that draw call RequireGpu() first: without EGL they skip with the reason.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/graphics_device.h"
#include "platform/render/renderers.h"

namespace vanta::render::test {

// The device lives from the first test that wants it to the end of the binary.
struct GpuHolder {
    std::unique_ptr<GraphicsDevice> device;
    std::string failure;
    bool tried = false;
};
inline GpuHolder& Gpu() {
    static GpuHolder h;
    return h;
}

class RenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        vanta::TestResets::RunAll();
        SortingLayers::Reset();
        engine::Log::set_consoleEnabled(false);
        m_Handler = engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            if (t == engine::LogType::Error || t == engine::LogType::Exception) errors.push_back(m);
        });
        engine::Log::AddHandler(m_Handler);
        engine::Screen::HostSetSize(64, 64);
        RegisterComponentTypes();
        if (GraphicsDevice* d = GraphicsDevice::current()) d->set_batching(true);
    }
    void TearDown() override {
        Camera::onPostRender.Clear();
        GraphicsDevice::onCollect.Clear();
        GraphicsDevice::onCollectOverlay.Clear();
        // A device would otherwise draw the next (pure logic) test's frames.
        Detach();
        vanta::TestResets::RunAll();
        SortingLayers::Reset();
        engine::Log::RemoveHandler(m_Handler);
        engine::Log::set_consoleEnabled(true);
    }

    // The device, attached to the render phase; skips the test without a GPU.
    GraphicsDevice* RequireGpu() {
        auto& g = Gpu();
        if (!g.tried) {
            g.tried = true;
            try {
                g.device = std::make_unique<GraphicsDevice>(CreateHeadlessContext(64, 64));
            } catch (const GpuUnavailableException& e) {
                g.failure = e.what();
            }
        }
        if (!g.device) return nullptr;
        Attach();
        return g.device.get();
    }
    static void Attach() {
        if (Gpu().device) Gpu().device->set_attached(true);
    }
    static void Detach() {
        if (Gpu().device) Gpu().device->set_attached(false);
    }

    std::vector<std::string> errors;

private:
    engine::Log::Handler m_Handler;
};

#define VANTA_REQUIRE_GPU(dev)                                                         \
    GraphicsDevice* dev = RequireGpu();                                                \
    if (!dev) GTEST_SKIP() << "no GL ES context: " << Gpu().failure

}  // namespace vanta::render::test
