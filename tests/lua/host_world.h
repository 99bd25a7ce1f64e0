// A fresh engine, framework and script host per test, with a temporary game
// folder: package/Resources for text assets, a script root outside the assets
// folder, and a persistent folder.
#pragma once

#include <chrono>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/assets/resources.h"
#include "platform/lua/lua_state.h"
#include "platform/native_sdk/java.h"
#include "platform/native_sdk/native_sdk.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/time_helper.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/assets/assets.h"
#include "vanta/locale/locale.h"
#include "vanta/script/script_binders.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_receiver.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace vanta::test {

// Puts each test in its own temporary folder and starts it from reset global state. SetUp makes
// the folders first, because Reset hands their paths to Application; Reset then clears the host,
// the framework, the simulated SDK and the engine, and after that installs resources, bindings and
// the receiver object anew. Log lines flow through a handler into logged, where Failures picks out
// the bad ones. A test may call Reset again to start over in the same folder.
struct LoggedEntry {
    engine::LogType type;
    std::string message;
};

class HostWorld : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        // Two random numbers in the name keep test processes that run at the same time out of each
        // other's folders.
        m_Dir = std::filesystem::temp_directory_path() / ("vanta-lua-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_Dir / "package" / "Resources");
        std::filesystem::create_directories(m_Dir / "persistent");
        std::filesystem::create_directories(root());
        Reset();
    }
    void TearDown() override {
        Reset();
        std::error_code ec;
        // The error_code overload reports a folder that cannot be removed through ec, which is
        // ignored, so leftovers do not fail the test.
        std::filesystem::remove_all(m_Dir, ec);
    }
    void Reset() {
        game::VantaLua::ResetForTests();
        // Registration ends in the first frame however slow the machine (or a
        // sanitizer) is, so each script's timeline of frames is the same.
        game::VantaLua::set_registrationBudget(std::chrono::hours(1));
        Scheduler::ResetForTests();
        game::VantaHelper::ResetForTests();
        Assets::ResetForTests();
        Locale::ResetForTests();
        TimeHelper::ResetForTests();
        external::VantaSDK::ResetForTests();
        external::VantaSDKUtil::ResetForTests();
        native_sdk::NativeSdk::ResetForTests();
        native_sdk::Java::Reset();
        engine::Engine::ResetForTests();
        engine::Log::Reset();
        engine::Log::set_consoleEnabled(false);
        // Emptied after the resets and before the new handler is added, so the list holds just
        // what is logged from here on.
        logged.clear();
        engine::Log::AddHandler(engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            logged.push_back({t, m});
        }));
        engine::Application::set_persistentDataPath((m_Dir / "persistent").string());
        engine::Application::set_packagePath((m_Dir / "package").string());
        engine::PackageResources::Install();
        script::Install();
        // Where the simulated SDK sends its answers, as the player's first scene has it.
        external::VantaSDKReceiver::CreateReceiverObject(std::string(native_sdk::kDefaultReceiverName));
    }
    std::filesystem::path root() const { return m_Dir / "scripts"; }
    std::filesystem::path resources() const { return m_Dir / "package" / "Resources"; }

    static void WriteFile(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // Copies the messages in log order, so a caller can strike entries off its own list while
    // logged stays whole. Warnings and plain lines are left out.
    std::vector<std::string> Failures() const {
        std::vector<std::string> out;
        for (const LoggedEntry& e : logged)
            if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception || e.type == engine::LogType::Assert)
                out.push_back(e.message);
        return out;
    }

    // Chosen in SetUp and kept by Reset, so files written before a Reset are still there after it.
    std::filesystem::path m_Dir;
    std::vector<LoggedEntry> logged;
};

}  // namespace vanta::test
