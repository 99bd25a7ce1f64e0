// vanta-demo: runs the engine headless for a few hundred frames with scheduler
// timers and prints what fires, through the engine log.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

#include "platform/engine/application.h"
#include "platform/engine/engine.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/time.h"
#include "vanta/app/scheduler.h"
#include "vanta/app/time_helper.h"
#include "vanta/app/vanta_helper.h"

using namespace vanta;
using engine::Log;
using engine::Time;

namespace {

// 400 steps of 1/30 s make about 13.3 s of real time. The game clock runs at half speed from its
// sixth second on, so the 8 s timeout comes due near frame 300 (180 + 120), not 240. Lower this
// and the reload or the key press may drop out of the run.
constexpr int kFrames = 400;
constexpr float kFrameTime = 1.0f / 30.0f;

// At this run's values the text is about 42 characters, so the buffer has room; snprintf would cut
// a longer one, not overrun the buffer.
std::string Stamp() {
    char buf[64];
    std::snprintf(buf, sizeof buf, "[frame %3d  game %6.3f s  real %6.3f s] ", Time::frameCount(), Time::timeAsDouble(),
                  Time::unscaledTimeAsDouble());
    return buf;
}

void Say(const std::string& what) { Log::Info(Stamp() + what); }

int Run(const std::filesystem::path& persistent) {
    engine::Application::set_persistentDataPath(persistent.string());
    engine::Application::set_packagePath((persistent / "package").string());
    Log::set_consoleEnabled(false);
    Log::AddHandler([](engine::LogType type, const std::string& message, const std::string&) {
        // The temporary string behind c_str() lives until the printf call ends, so the pointer
        // must not be stored in a variable first.
        std::printf("%s%s\n", type == engine::LogType::Log ? "" : (std::string(engine::LogTypeName(type)) + ": ").c_str(),
                    message.c_str());
    });

    using game::VantaHelper;
    Log::Info("vanta-demo: Vanta framework " + std::string(VantaHelper::version) + ", " + std::to_string(kFrames) +
              " frames of " + std::to_string(kFrameTime).substr(0, 6) + " s");
    Log::Info("host object \"" + VantaHelper::vantaObject()->name() + "\"; data folder " + VantaHelper::dataPath());

    // The callbacks hold ticks and frames by reference, so the scheduler must not run these tasks
    // after Run has returned.
    int ticks = 0;
    Scheduler::Interval([&] { Say("interval 1 s (game clock): tick " + std::to_string(++ticks)); }, 1.0f);
    Scheduler::Interval([] { Say("interval 2 s (real clock)"); }, 2.0f, true);
    Scheduler::Timeout([] { Say("timeout 2.5 s fired once"); }, 2.5f);
    int frames = 0;
    Scheduler::Update([&] { Say("every frame, 3 runs: run " + std::to_string(++frames)); }, 3);
    Scheduler::Interval([] { Say("interval 0.5 s x4 after a 1 s delay"); }, 0.5f, 4, 1.0f);

    auto proxy = Scheduler::Proxy::Get();
    proxy->Interval([] { Say("proxy interval 1.5 s"); }, 1.5f);
    // The callback captures the proxy by value, so it still has it when the timeout fires; 5 s
    // leaves the 1.5 s interval time for about three runs.
    Scheduler::Timeout([proxy] {
        Scheduler::Proxy::Release(proxy);
        Say("proxy released: its interval stops");
    }, 5.0f);

    Scheduler::Timeout([] {
        Time::set_timeScale(0.5f);
        Say("time scale 0.5: the game clock slows, the real clock does not");
    }, 6.0f);

    VantaHelper::onInternalReload.Add([] { Say("onInternalReload (framework resets; the scheduler empties)"); });
    VantaHelper::onReload.Add([] {
        Say("onReload: scripts would run \"Main\" again; scheduling a fresh timer");
        Scheduler::Interval([] { Say("post-reload interval 1 s"); }, 1.0f);
    });
    Scheduler::Timeout([] {
        Say("Reload() requested twice");
        VantaHelper::Reload();
        VantaHelper::Reload();
    }, 8.0f);

    VantaHelper::onBackButtonPressed.Add([](bool handled) {
        Say(std::string("back key released; handled by a view: ") + (handled ? "yes" : "no"));
    });
    TimeHelper::Sync(1'700'000'000.0);

    for (int i = 0; i < kFrames; ++i) {
        // The key goes down before the step, so this frame's input can see it. By now the reload
        // at about frame 300 is past.
        if (i == 330) engine::Input::source().KeyPress(engine::KeyCode::Escape);
        engine::Engine::Step(kFrameTime);
    }
    Log::Info("done: " + std::to_string(Time::frameCount()) + " frames, " + std::to_string(Scheduler::liveCount()) +
              " tasks live; server clock reads " + std::to_string(TimeHelper::timestamp()));
    return Log::failureCount() == 0 ? 0 : 1;
}

}  // namespace

int main() {
    std::random_device rd;
    // Two random numbers keep parallel runs from sharing a folder, which matters because the
    // folder is deleted at the end.
    std::filesystem::path persistent =
        std::filesystem::temp_directory_path() / ("vanta-demo-" + std::to_string(rd()) + std::to_string(rd()));
    // Stays 1 unless Run returns, so an exception ends in a failing exit code.
    int status = 1;
    try {
        std::filesystem::create_directories(persistent);
        status = Run(persistent);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta-demo: %s\n", e.what());
    }
    // The error_code overload doesn't throw on a failed delete, so the cleanup cannot replace the
    // status of the run.
    std::error_code ec;
    std::filesystem::remove_all(persistent, ec);
    return status;
}
