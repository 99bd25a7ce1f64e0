// Start of the player to the launcher script running: a fresh engine, the first
// scene with Main, the Lua state, every binder list registered, Launch.Preload
// and Launch.Launcher read from the package. Target: at most 50 ms.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/lua/lua_state.h"
#include "platform/native_sdk/java.h"
#include "player.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/time_helper.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/assets/assets.h"
#include "vanta/locale/locale.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace {

namespace fs = std::filesystem;
using namespace vanta;

// The temporary stream is destroyed at the end of its statement, so the file is flushed and closed
// before the player reads it.
void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// Clears state that outlives an iteration. A Lua state kept from the previous one would still hold
// LAUNCHED and end the wait after a single step.
void ResetWorld() {
    game::VantaLua::ResetForTests();
    Scheduler::ResetForTests();
    game::VantaHelper::ResetForTests();
    Assets::ResetForTests();
    Locale::ResetForTests();
    TimeHelper::ResetForTests();
    external::VantaSDK::ResetForTests();
    external::VantaSDKUtil::ResetForTests();
    native_sdk::Java::Reset();
    engine::Engine::ResetForTests();
    engine::Log::Reset();
}

void BM_PlayerStartToLauncher(benchmark::State& state) {
    std::random_device rd;
    // The random suffix keeps runs that share the temp directory apart.
    fs::path dir = fs::temp_directory_path() / ("vanta-bench-player-" + std::to_string(rd()));
    Write(dir / "package/Resources/Game/Launch/Preload.lua.bytes", "PRELOADED = true");
    // The comparison stores a boolean, and false is not nil either, so the wait below ends once
    // this line has run, whatever its result.
    Write(dir / "package/Resources/Game/Launch/Launcher.lua.bytes", "LAUNCHED = Vanta.Scheduler ~= nil and ListInt ~= nil");
    fs::create_directories(dir / "persistent");
    player::Options o;
    o.gameDir = dir;
    o.quiet = true;
    int frames = 0;
    for (auto _ : state) {
        // Only the reset is left out of the time; Prepare and every step up to LAUNCHED count.
        state.PauseTiming();
        ResetWorld();
        state.ResumeTiming();
        player::Prepare(o, dir / "persistent");
        int f = 0;
        for (;;) {
            engine::Engine::Step(1.0f / 60.0f);
            ++f;
            lua::LuaState* G = game::VantaLua::G();
            if (G && !G->GetGlobal("LAUNCHED").isNil()) break;
            // Gives up on step 601, about ten seconds of engine time at 1/60 s a step.
            if (f > 600) {
                state.SkipWithError("the launcher did not run");
                break;
            }
        }
        frames = f;
    }
    // The step count of the last iteration, not an average.
    state.counters["frames"] = frames;
    ResetWorld();
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(dir, ec);
}
BENCHMARK(BM_PlayerStartToLauncher)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
