/*
 * Builds the world a test runs in: a temporary game folder, a reset engine and framework pointed
 * at it, and a log handler that collects messages for Failures. SetUp makes the folders before
 * Reset points the engine at them, and TearDown resets again before it deletes them. ScriptWorld
 * goes on from there by running a boot script and stepping frames until it has taken effect. Eval
 * and ErrorOf need the Lua state that this leaves behind.
 */
#include "support/host_world.h"

#include <cstdint>
#include <fstream>
#include <random>

#include "platform/core/test_resets.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/services/application.h"

namespace vanta::test {

void HostWorld::SetUp() {
    std::random_device rd;
    // Two random numbers in the name keep test processes that run at the same time out of each
    // other's folders.
    m_Dir = std::filesystem::temp_directory_path() / ("vanta-lua-" + std::to_string(rd()) + "-" + std::to_string(rd()));
    std::filesystem::create_directories(m_Dir / "package" / "Resources");
    std::filesystem::create_directories(m_Dir / "persistent");
    std::filesystem::create_directories(root());
    Reset();
}

void HostWorld::TearDown() {
    Reset();
    // With an error_code, remove_all reports a file it cannot delete instead of throwing out of
    // the clean-up.
    std::error_code ec;
    std::filesystem::remove_all(m_Dir, ec);
}

void HostWorld::Reset() {
    TestResets::RunAll();
    // Registration ends in the first frame, so each script's timeline of frames
    // starts at once.
    game::VantaLua::set_registrationsPerFrame(SIZE_MAX);
    engine::Log::set_consoleEnabled(false);
    logged.clear();
    engine::Log::AddHandler(engine::Log::Handler([this](engine::LogType t, const std::string& m, const std::string&) {
        logged.push_back({t, m});
    }));
    engine::Application::set_persistentDataPath((m_Dir / "persistent").string());
    engine::Application::set_packagePath((m_Dir / "package").string());
    engine::PackageResources::Install();
    script::Install();
    external::VantaSDKReceiver::CreateReceiverObject(std::string(native_sdk::kDefaultReceiverName));
}

void HostWorld::WriteFile(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary);
    out << text;
}

std::vector<std::string> HostWorld::Failures() const {
    std::vector<std::string> out;
    for (const LoggedEntry& e : logged)
        if (e.type == engine::LogType::Error || e.type == engine::LogType::Exception || e.type == engine::LogType::Assert)
            out.push_back(e.message);
    return out;
}

void ScriptWorld::SetUp() {
    HostWorld::SetUp();
    BootScripts();
}

void ScriptWorld::BootScripts() {
    WriteFile(root() / "Boot.lua", "BOOTED = true");
    game::VantaLua::set_rootPath(root().string());
    game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
    // The state may not exist yet, so G() is checked before BOOTED is read from it.
    auto booted = [] { return game::VantaLua::G() && !game::VantaLua::G()->GetGlobal("BOOTED").isNil(); };
    // The script may need some frames before it runs, so up to 30 are stepped; the loop ends as
    // soon as BOOTED is set.
    for (int i = 0; i < 30 && !booted(); ++i) Frames(1);
    ASSERT_TRUE(booted()) << (Failures().empty() ? "the boot script never ran" : Failures().front());
}

std::string ScriptWorld::Eval(const std::string& code) {
    try {
        lua::LuaRef r = G().Load(code, "=case").Call<lua::LuaRef>();
        // Lua's own tostring does the conversion, so a chunk that returns nil gives "nil" and one
        // that returns true gives "true".
        return lua::LuaFunctionRef(G().GetGlobal("tostring")).Call<std::string>(r);
    } catch (const ScriptError& e) {
        ADD_FAILURE() << code << ": " << e.what();
        return "";
    }
}

std::string ScriptWorld::ErrorOf(const std::string& code) {
    try {
        G().DoString(code, "=case");
    } catch (const ScriptError& e) {
        return e.what();
    }
    return "";
}

}  // namespace vanta::test
