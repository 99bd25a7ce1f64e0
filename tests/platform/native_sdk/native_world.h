// A clean engine and native side per test, with the log captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/native_sdk/java.h"
#include "platform/native_sdk/message_receiver.h"
#include "platform/native_sdk/native_sdk.h"

namespace vanta::test {

// A component that keeps every "OnMessageReceived" text it is given.
class Inbox : public engine::Behaviour, public native_sdk::NativeMessageReceiver {
public:
    std::vector<std::string> messages;
    // Runs parallel to messages: frames[i] is the frame count at the moment messages[i] arrived.
    std::vector<int> frames;
    bool ReceiveNativeMessage(std::string_view method, const std::string& message) override;
};

// Gives each test its own temporary directory and a log capture. Tests that loop over
// configurations call Reset() between cases, which keeps the directory and its files.
class NativeWorld : public ::testing::Test {
protected:
    void SetUp() override {
        // Random numbers in the name keep test processes that run at the same time out of each
        // other's directory.
        std::random_device rd;
        m_Dir = std::filesystem::temp_directory_path() /
                ("vanta-native-sdk-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_Dir);
        Reset();
    }
    void TearDown() override {
        // The handler captures this fixture, so it must be gone before the fixture is destroyed.
        engine::Log::RemoveHandler(m_Capture);
        TestResets::RunAll();
        // With an error code, remove_all reports a failed cleanup without throwing out of
        // TearDown.
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    void Reset() {
        TestResets::RunAll();
        engine::Log::set_consoleEnabled(false);
        engine::Log::AddHandler(m_Capture);
        // Cleared last, so that a test starts with an empty capture.
        logs.clear();
    }

    // Advances the engine by one step of a sixtieth of a second; queued native answers are
    // delivered during such steps.
    static void Frame() { engine::Engine::Step(1.0f / 60.0f); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // An Inbox on a new active scene object.
    static Inbox* MakeInbox(const std::string& name = std::string(native_sdk::kDefaultReceiverName)) {
        return engine::SceneObject::Create(name)->AddComponent<Inbox>();
    }
    // Matches the level exactly but the text only in part, so tests can name just the telling
    // piece of a message.
    bool Logged(engine::LogType type, const std::string& part) const {
        for (const auto& [t, m] : logs)
            if (t == type && m.find(part) != std::string::npos) return true;
        return false;
    }
    std::filesystem::path WriteFile(const std::string& name, const std::string& text) const;

    std::filesystem::path m_Dir;
    std::vector<std::pair<engine::LogType, std::string>> logs;
    // Keeps the level and the message and drops the third argument.
    engine::Log::Handler m_Capture = [this](engine::LogType t, const std::string& m, const std::string&) {
        logs.emplace_back(t, m);
    };
};

}  // namespace vanta::test
