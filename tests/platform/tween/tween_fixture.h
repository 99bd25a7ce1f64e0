// A clean engine and tween engine per test, frames stepped by hand (0.25 s,
// exact in binary, so positions land on loop boundaries exactly).
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/tween/tween_manager.h"
#include "platform/tween/tween_property.h"

namespace vanta::tween::test {

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
    }
    void TearDown() override { TestResets::RunAll(); }

    static void Frames(int n, float dt = 0.25f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }

    // A float the tweens write into.
    float value = 0;
    Tweener* Float(float start, float end, float duration) {
        return TweenManager::ToFloat([this](float v) { value = v; }, start, end, duration);
    }
    std::vector<std::string> log;
    Action Note(std::string what) {
        return [this, what] { log.push_back(what); };
    }

    static engine::Transform* NewTransform(const char* name = "t") { return engine::SceneObject::Create(name)->transform(); }
    static TweenAccessor LocalPosition() {
        using engine::Transform;
        return Property<Transform, &Transform::localPosition, &Transform::set_localPosition>();
    }
};

}  // namespace vanta::tween::test
