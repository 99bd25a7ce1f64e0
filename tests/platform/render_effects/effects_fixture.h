// A clean engine per test, log entries captured, and a component that takes an
// animated colour.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/log.h"
#include "platform/render/effects/color_target.h"

namespace vanta::engine::test {

class EffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestResets::RunAll();
        Log::set_consoleEnabled(false);
        // Only warnings are kept; other log types pass by unrecorded. The lambda captures this, so
        // TearDown has to remove the handler before the fixture is destroyed.
        m_Handler = Log::Handler([this](LogType t, const std::string& m, const std::string&) {
            if (t == LogType::Warning) warnings.push_back(m);
        });
        Log::AddHandler(m_Handler);
    }
    void TearDown() override {
        TestResets::RunAll();
        Log::RemoveHandler(m_Handler);
        Log::set_consoleEnabled(true);
    }

    std::vector<std::string> warnings;

private:
    // Kept as a member so that RemoveHandler is given the same handler that AddHandler received.
    Log::Handler m_Handler;
};

class Tint final : public Behaviour, public ColorTarget {
public:
    Color color() const override { return m_Color; }
    void set_color(Color c) override {
        m_Color = c;
        // Counts each call, even one that sets the colour already held.
        ++writes;
    }
    int writes = 0;

private:
    Color m_Color = Color::white();
};

// Compares each axis on its own with an absolute tolerance and without stopping the test, so one
// run shows which components are off.
inline void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

}  // namespace vanta::engine::test
