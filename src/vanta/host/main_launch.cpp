/*
 * Starts the game's Lua side and reports how far the launch has come. Start prepares the screen,
 * key and paths, then Launch hands VantaLua the launcher script and four hooks. The preload hook
 * publishes build flags and paths as Lua globals, and the post-run hook records success.
 * launchState joins that record with the state of the Lua server, since script errors do not come
 * back to Start.
 */
#include "vanta/host/main_launch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>

#include "platform/engine/services/application.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/screen.h"
#include "platform/lua/lua_binding.h"
#include "platform/native/build_key.h"
#include "platform/native/native_library.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace vanta::game {

namespace {

// One state for the whole process, written by Start and the post-run hook and read by launchState.
Main::LaunchState s_LaunchState = Main::LaunchState::NotStarted;

void Preload() {
    lua::LuaState* G = VantaLua::G();
    if (!G) throw InvalidOperationException("the preload hook runs only inside VantaLua.Run");
    G->SetGlobal("__FINAL", Main::kFinal);
    G->SetGlobal("__USESDK", Main::kUseSdk);
    G->SetGlobal("__GOOGLEPLAY", Main::kGooglePlay);
    G->SetGlobal("__VERCODE", Main::kVerCode);
    // The table has to exist before the App.* fields below are set. The leading = in the chunk
    // name makes Lua show it as plain App in messages.
    G->DoString("App = {}", "=App");
    G->SetGlobal("App.version", engine::Application::version());
    G->SetGlobal("App.dataPath", VantaHelper::dataPath());
    G->SetGlobal("App.assetsPath", VantaHelper::assetsPath());
    G->SetGlobal("App.staticAssetsPath", VantaHelper::staticAssetsPath());
    G->SetGlobal("App.persistentDataPath", VantaHelper::persistentDataPath());
    G->SetGlobal("App.obbPath", external::VantaSDKUtil::GetObbPath());  // nil when there is none
    engine::Log::Info("lua preload.");
    // Runs last, so the script finds the globals above already set.
    G->DoFile(std::string(Main::kPreloadScript));
}

}  // namespace

void Main::BindType(engine::ComponentTypeBuilder<Main>& b) { b.Name("Main").Base<engine::Behaviour>(); }

// Scales the long side down to the cap and keeps the aspect ratio, with the short side returned as
// the width whatever the input order. If the cap were 1000, a 3000 x 1500 screen would have ratio
// 2 and give width 500, height 1000.
Main::Size Main::CappedResolution(int width, int height) noexcept {
    const int longSide = std::max(width, height);
    const int shortSide = std::min(width, height);
    const int cap = std::min(longSide, kResolutionCap);
    // An empty Size means no change, which AdjustResolution sees as width 0. It covers screens
    // already within the cap, and a short side of 0 that would otherwise be a divisor.
    if (cap == longSide || shortSide <= 0) return {};
    const float ratio = static_cast<float>(longSide) / static_cast<float>(shortSide);
    return {static_cast<int>(std::ceil(static_cast<float>(cap) / ratio)), cap};
}

void Main::AdjustResolution() {
    engine::Resolution current = engine::Screen::currentResolution();
    Size s = CappedResolution(current.width, current.height);
    if (s.width == 0) return;
    engine::Screen::SetResolution(s.width, s.height, engine::Screen::fullScreen(), 0);
}

const Action& Main::preloadHook() {
    static const Action hook(&Preload);
    return hook;
}

const ActionOf<int>& Main::progressHook() {
    static const ActionOf<int> hook([](int) {});
    return hook;
}

const Action& Main::preRunHook() {
    static const Action hook([] { engine::Log::Info("lua precomplete."); });
    return hook;
}

const Action& Main::postRunHook() {
    static const Action hook([] {
        // The one place that records Done; without this hook a finished launch would be reported
        // as Failed.
        s_LaunchState = LaunchState::Done;
        engine::Log::Info("lua completed.");
    });
    return hook;
}

Main::LaunchState Main::launchState() noexcept {
    // Just Running needs the second look at the server. The Failed found below is worked out on
    // each call and not stored, and a missing server still counts as Running.
    if (s_LaunchState != LaunchState::Running) return s_LaunchState;
    // The launcher's errors reach the script host's error handler, not us: a
    // server that stopped registering without the post-run hook having run failed.
    lua::LuaServer* server = VantaLua::server();
    if (server && !server->initializing()) return LaunchState::Failed;
    return LaunchState::Running;
}

void Main::Launch() {
    VantaLua::Run(std::string(kLauncherScript), preloadHook(), progressHook(), preRunHook(), postRunHook());
}

void Main::OnReload() {
    engine::Log::Info("Reload");
    // Without a Lua state a reload is logged and nothing more.
    if (lua::LuaState* G = VantaLua::G()) G->DoFile(std::string(kReloadScript));
}

void Main::Start() {
    // Set before Launch, not after it: if the scripts finish inside that call, the post-run hook
    // has already stored Done, and a later store would overwrite it.
    s_LaunchState = LaunchState::Running;
    try {
        AdjustResolution();
        luaX_initKey(native::kBuildKeyType, native::kBuildKey);
        VantaHelper::onReload.Add(Action(&Main::OnReload));
        VantaLua::set_rootPath(VantaHelper::assetsPath() + "/Lua");
        // Both paths are set before Launch because it starts the scripts.
        VantaLua::AddPackagePath(kPackagePath);
        Launch();
    } catch (...) {
        s_LaunchState = LaunchState::Failed;
        throw;  // the engine logs it, once
    }
    // Reached when Launch returns without throwing, which does not prove that the scripts are
    // done. It stands outside the try, so an error in tracking does not mark the launch as Failed.
    external::VantaSDK::TrackEventOnce("PhoneType",
                                       external::VantaSDK::EventValues{{"deviceModel", engine::Application::deviceModel()}});
    external::VantaSDK::TrackEventOnce("OpenApp", external::VantaSDK::EventValues{});
}

}  // namespace vanta::game
