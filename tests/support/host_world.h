// A fresh engine, framework and script host per test, with a temporary game
// folder: package/Resources for text assets, a script root outside the assets
// folder, and a persistent folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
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

struct LoggedEntry {
    engine::LogType type;
    std::string message;
};

class HostWorld : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Every subsystem back to a clean start, then the game folders and the SDK
    // receiver object the player's first scene has.
    void Reset();
    std::filesystem::path root() const { return m_Dir / "scripts"; }
    std::filesystem::path resources() const { return m_Dir / "package" / "Resources"; }

    static void WriteFile(const std::filesystem::path& p, const std::string& text);
    static void Frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) engine::Engine::Step(dt);
    }
    // Messages logged at Error, Exception or Assert level.
    std::vector<std::string> Failures() const;

    std::filesystem::path m_Dir;
    std::vector<LoggedEntry> logged;
};

// A host world whose script host has started (a boot script run to its end), for
// suites that run Lua chunks against the registered classes.
class ScriptWorld : public HostWorld {
protected:
    void SetUp() override;
    // Starts the script host; SetUp calls it (suites that must prepare something
    // first override SetUp and call HostWorld::SetUp, then this).
    void BootScripts();
    static lua::LuaState& G() { return *game::VantaLua::G(); }
    // The chunk's result through tostring; a Lua error fails the test and gives "".
    static std::string Eval(const std::string& code);
    // The error a chunk raises, "" when it raises none.
    static std::string ErrorOf(const std::string& code);
};

}  // namespace vanta::test
