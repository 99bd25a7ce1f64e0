// A clean engine, native side and SDK bridge per test, with a receiver object
// where the native side sends its answers and the log captured.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/native_sdk/java.h"
#include "platform/native_sdk/native_sdk.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_receiver.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace vanta::test {

class SdkWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_Dir = std::filesystem::temp_directory_path() / ("vanta-sdk-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_Dir);
        Reset();
    }
    void TearDown() override {
        Clean();
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    static void Clean() { TestResets::RunAll(); }
    // Back to a clean world inside one test (table rows that need one each).
    void Reset() {
        Clean();
        engine::Log::set_consoleEnabled(false);
        engine::Log::AddHandler(m_Capture);
        logs.clear();
        receiver = external::VantaSDKReceiver::CreateReceiverObject(std::string(native_sdk::kDefaultReceiverName));
    }
    void Configure(const std::string& json) {
        ASSERT_TRUE(native_sdk::NativeSdk::LoadConfigText(json, "test")) << json;
    }
    static void Frame() { engine::Engine::Step(1.0f / 60.0f); }
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    // A message as if the native side had sent it, handed over at once.
    void Send(const std::string& message) { receiver->OnMessageReceived(message); }

    // Texts of the recorded calls of one method.
    static std::vector<std::string> Calls(std::string_view member) {
        std::vector<std::string> out;
        for (const auto& c : native_sdk::Java::CallsTo(member)) out.push_back(c.text);
        return out;
    }
    static std::string LastCall() {
        const auto& calls = native_sdk::Java::calls();
        return calls.empty() ? std::string() : calls.back().text;
    }
    bool Logged(engine::LogType type, const std::string& part) const {
        for (const auto& [t, m] : logs)
            if (t == type && m.find(part) != std::string::npos) return true;
        return false;
    }
    int LogCount(engine::LogType type) const {
        int n = 0;
        for (const auto& entry : logs) n += entry.first == type;
        return n;
    }

    std::filesystem::path m_Dir;
    external::VantaSDKReceiver* receiver = nullptr;
    std::vector<std::pair<engine::LogType, std::string>> logs;
    engine::Log::Handler m_Capture = [this](engine::LogType t, const std::string& m, const std::string&) {
        logs.emplace_back(t, m);
    };
};

}  // namespace vanta::test
