// A clean world for the script host and the launch: engine, framework statics,
// the native SDK and a temporary game folder (package/Resources, persistent).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/lua/lua_state.h"
#include "platform/native_sdk/java.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/assets/assets.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace vanta::test {

// Gives a test its own game folder and a clean engine. SetUp and TearDown both go through Reset,
// and a test may call Reset itself halfway to act out a second launch. Messages are kept as single
// strings with the level in front, and Count and Failures search those strings.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::random_device rd;
        m_Dir = std::filesystem::temp_directory_path() / ("vanta-host-" + std::to_string(rd()) + "-" + std::to_string(rd()));
        std::filesystem::create_directories(m_Dir / "package" / "Resources");
        Reset(true);
    }
    void TearDown() override {
        Reset(true);
        // The error_code overload reports a failed delete here instead of throwing, and the result
        // is ignored.
        std::error_code ec;
        std::filesystem::remove_all(m_Dir, ec);
    }
    // wipePersistent false keeps the persistent folder: a second launch of the
    // same installation.
    void Reset(bool wipePersistent) {
        // RunAll comes first so that it cannot undo the handler and the paths that are set after
        // it.
        TestResets::RunAll();
        game::VantaLua::SetBinderListProvider(nullptr);
        engine::Log::set_consoleEnabled(false);
        lines.clear();
        engine::Log::AddHandler(engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
            // Gives lines such as "Log: Reload". Failures depends on exactly this prefix, so the
            // two must change together.
            lines.push_back(std::string(engine::LogTypeName(t)) + ": " + m);
        }));
        std::error_code ec;
        if (wipePersistent) std::filesystem::remove_all(m_Dir / "persistent", ec);
        // Made again after the optional wipe, so the folder exists in both cases before its path
        // is handed to the engine.
        std::filesystem::create_directories(m_Dir / "persistent");
        engine::Application::set_persistentDataPath((m_Dir / "persistent").string());
        engine::Application::set_packagePath((m_Dir / "package").string());
        engine::PackageResources::Install();
    }
    std::filesystem::path resources() const { return m_Dir / "package" / "Resources"; }
    static void WriteFile(const std::filesystem::path& p, const std::string& text) {
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary);
        out << text;
    }
    // A script the loader finds as a text asset of the package path "Game".
    void WriteGameScript(const std::string& module, const std::string& code) {
        // Dots become folders: "Launch.Preload" is written to
        // Resources/Game/Launch/Preload.lua.bytes.
        std::string rel = module;
        for (char& c : rel)
            if (c == '.') c = '/';
        WriteFile(resources() / "Game" / (rel + ".lua.bytes"), code);
    }
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // Compares the whole line with its level, so "Log: Reload" is found and a bare "Reload" is
    // not.
    int Count(const std::string& line) const {
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    std::vector<std::string> Failures() const {
        std::vector<std::string> out;
        // rfind with position 0 tries only the start of the line, so a message that merely
        // contains "Error: " further on is not a failure.
        for (const std::string& l : lines)
            if (l.rfind("Error: ", 0) == 0 || l.rfind("Exception: ", 0) == 0 || l.rfind("Assert: ", 0) == 0) out.push_back(l);
        return out;
    }

    std::filesystem::path m_Dir;
    std::vector<std::string> lines;
};

}  // namespace vanta::test
