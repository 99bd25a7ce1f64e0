// A clean engine and framework world per test case.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>

#include "platform/core/test_resets.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"

namespace vanta::test {

// The test body runs between two Resets, so it neither sees state left by an earlier test in the
// process nor leaves its own behind.
class World : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        m_Persistent = std::filesystem::temp_directory_path() /
                       ("vanta-app-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_Persistent);
        Reset();
    }
    void TearDown() override {
        Reset();
        std::error_code ec;
        // The error_code overload does not throw when the folder cannot be removed.
        std::filesystem::remove_all(m_Persistent, ec);
    }
    // Back to a clean world inside one test (table rows that need one each).
    void Reset() {
        // The resets come first, because they could otherwise undo the settings made below.
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Application::set_persistentDataPath(m_Persistent.string());
        engine::Application::set_packagePath((m_Persistent / "package").string());
    }
    static void Frame(float dt = 0.25f) { engine::Engine::Step(dt); }
    // 0.25 is exact in binary, so summing steps adds no rounding error: four frames make exactly
    // 1.
    static void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) Frame(dt);
    }
    static double Now() { return engine::Time::timeAsDouble(); }

    std::filesystem::path m_Persistent;
};

}  // namespace vanta::test
