/*
 * Parses the command line of a run, sets up the engine and drives it frame by frame to an exit
 * status. ParseArgs fills the Options that Run takes. Run checks the folders and reads the input
 * script first, then calls Prepare to register component types, route the log and create the first
 * scene, and only then opens output and sound. Its loop steps the engine with a fixed time step
 * until a limit, a signal, a closed window or the game ends it. Failures inside the run mostly
 * travel through the engine log, whose failure count decides the status.
 */
#include "player.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <exception>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>

#include "frame_stats.h"
#include "game_template.h"
#include "input_script.h"
#include "run_control.h"
#include "script_watch.h"
#include "platform/audio/audio_source.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/wav_writer.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/services/prefs.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"
#include "platform/lua/lua_state.h"
#include "platform/native_sdk/native_sdk.h"
#include "platform/render/gpu_context.h"
#include "platform/render/renderers.h"
#include "platform/ui/ui.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/host/main_launch.h"
#include "vanta/media/audio_manager.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/media/character/character_motion_player.h"
#include "platform/ui/layout/layout_types.h"
#include "vanta/ui/controls/control_types.h"
#include "vanta/ui/controls/ui_controls_types.h"
#include "vanta/ui/views/ui_views_types.h"
#include "vanta/ui/views/input_views.h"
#include "vanta/script/script_binders.h"
#include "vanta/sdk/vanta_sdk_receiver.h"

namespace vanta::player {

namespace fs = std::filesystem;

// Joined at run time because the input format text is a separate constant, kept beside its parser
// in input_script.cpp.
std::string HelpText() {
    return std::string(
               "Usage: vanta run DIR [--frames N] [--fps F] [--fast] [--screen WxH] [--persistent PATH]\n"
               "                     [--input FILE] [--quiet] [--watch] [--stats] [--lua-memory MB] [--snapshot FRAME:PATH]...\n"
               "                     [--snapshot-every N:DIR] [--window] [--audio-out FILE.wav]\n"
               "       vanta new DIR\n"
               "       vanta api [--lua-annotations FILE] [--markdown DIR]\n"
               "       vanta --help\n"
               "\n"
               "run: runs the game in DIR headless. DIR/package is the application package: built-in\n"
               "resources in package/Resources (scripts as <Module/Path>.lua.bytes, under Game/ for\n"
               "the game's own), packaged files in package/StaticAssets. DIR/native_sdk.json, when\n"
               "present, drives the simulated native SDK. The first scene carries Main, which starts\n"
               "the scripts (Launch.Preload, then Launch.Launcher once every class is registered).\n"
               "new: writes a minimal game into DIR (preload, launcher and Main) that `vanta run DIR`\n"
               "runs at once; refuses to overwrite any file.\n"
               "api: writes the script API as Lua Language Server annotations and as a Markdown\n"
               "reference, from the same registration that `run` makes (`vanta api --help`).\n"
               "\n"
               "Options of run:\n"
               "  --frames N         stop after N frames, stepped as fast as they run (default: run\n"
               "                     until the game quits, paced at --fps in real time)\n"
               "  --fps F            frames per second; each frame advances 1/F s of game time\n"
               "                     (default 60)\n"
               "  --fast             without --frames: do not pace, step frames as fast as they run\n"
               "  --screen WxH       the device screen in pixels (default 1080x1920)\n"
               "  --persistent PATH  the persistent data folder, kept after the run (default: a\n"
               "                     fresh folder under DIR, removed at the end)\n"
               "  --input FILE       replay the input events of FILE (format below)\n"
               "  --quiet            print only warnings and errors\n"
               "  --watch            when a script under DIR/package/Resources changes, reload at the\n"
               "                     next frame (Main runs again); a script that does not compile is\n"
               "                     reported and the old code goes on\n"
               "  --stats            print frame statistics on standard error every second of game time\n"
               "  --lua-memory MB    the scripts' memory limit (default 1024); past it a script\n"
               "                     gets \"not enough memory\"\n"
               "  --snapshot FRAME:PATH  write what the screen shows after frame FRAME (from 1) to\n"
               "                     PATH as PNG; repeatable; without --frames the run ends after the\n"
               "                     last snapshot; one the run never reaches makes the status 1\n"
               "  --snapshot-every N:DIR  write a PNG of every Nth frame into DIR (frame-000120.png)\n"
               "  --window           show the game in a window, at the display's rate, until the\n"
               "                     window closes (or --frames ends); keys, mouse, wheel and touch\n"
               "                     reach the game as input\n"
               "  --audio-out FILE.wav  write the mixed sound to FILE.wav (stereo, 16-bit, 48 kHz):\n"
               "                     exactly one frame's samples per frame, the same on every run;\n"
               "                     with --window it replaces the sound device\n"
               "Without --snapshot, --snapshot-every or --window no GPU is used at all. They need GL ES 3\n"
               "(the Debian packages libegl-mesa0 and libgl1-mesa-dri); without it the run exits with 1.\n"
               "\n"
               "The log is one line per entry: \"[Log] ...\" and \"[Warning] ...\" on standard output,\n"
               "\"[Error] ...\", \"[Assert] ...\" and \"[Exception] ...\" on standard error; script print()\n"
               "goes to the log. On a terminal, registration progress is shown on standard error.\n"
               "Ctrl-C (SIGINT) or SIGTERM ends the run after the current frame and cleans up; a second\n"
               "one ends it at once.\n"
               "\n") +
           kInputScriptHelp +
           "\n"
           "Exit status: 0 when the run logged no error, assertion or exception; 1 when it did (a\n"
           "script error that escaped is logged as one), when the game quit with a non-zero code,\n"
           "the launch failed or the game could not start; 2 on a usage error; 128 + the signal\n"
           "number when a signal stopped it.\n";
}

namespace {

// The whole string must be a finite number, so "60fps", "inf" and "nan" are refused.
bool ParseFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Makes a new, randomly named folder. create_directory returns true only if this call made it, so
// looking for a free name and claiming it are one step, and two runs on the same game cannot end
// up sharing a folder.
fs::path FreshFolder(const fs::path& under) {
    std::random_device rd;
    std::mt19937_64 rng((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    for (int i = 0; i < 100; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, ".persistent-%08llx", static_cast<unsigned long long>(rng() & 0xffffffffULL));
        fs::path p = under / name;
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
        // A name that is taken leads to another try; any other error would repeat, so it ends the
        // search at once.
        if (ec && ec != std::errc::file_exists) throw IOException("cannot create " + p.string() + ": " + ec.message());
    }
    throw IOException("cannot create a fresh persistent folder under " + under.string());
}

// Binary mode leaves the bytes as they are; carriage returns are dealt with by the input script
// parser.
std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw IOException("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

// Has three outcomes: options; nothing with help set; nothing with error set. It touches no files,
// so a missing game folder is found later by Run. When an option is repeated the last one wins,
// except --snapshot, which adds to a list.
std::optional<Options> ParseArgs(const std::vector<std::string>& args, std::string& error, bool& help) {
    help = false;
    if (args.empty()) {
        error = "missing command";
        return std::nullopt;
    }
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        help = true;
        return std::nullopt;
    }
    if (args[0] != "run") {
        error = "unknown command '" + args[0] + "'";
        return std::nullopt;
    }
    Options o;
    bool haveDir = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Takes the next argument as the option's value and moves i past it, so the loop does not
        // read it again. It does not look at the value: in "--input --quiet" the file name is
        // "--quiet". Returns null with error set when the list has ended.
        auto value = [&](const char* what) -> const std::string* {
            if (i + 1 >= args.size()) {
                error = a + " needs " + what;
                return nullptr;
            }
            return &args[++i];
        };
        if (a == "--help" || a == "-h") {
            help = true;
            return std::nullopt;
        } else if (a == "--frames") {
            const std::string* v = value("a number of frames");
            int n = 0;
            if (!v) return std::nullopt;
            // 0 is allowed: the run then sets everything up and steps no frame.
            if (!ParseInt(*v, n) || n < 0) {
                error = "--frames needs a whole number of at least 0, got '" + *v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--fps") {
            const std::string* v = value("frames per second");
            if (!v) return std::nullopt;
            // Zero must be refused because Run divides by the rate to get the time step.
            if (!ParseFloat(*v, o.fps) || o.fps <= 0 || o.fps > 10000) {
                error = "--fps needs a number above 0 and at most 10000, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--screen") {
            const std::string* v = value("WIDTHxHEIGHT");
            if (!v) return std::nullopt;
            // Splits at the first 'x'. "1080x1920" gives 1080 and 1920; "1080x" fails on the empty
            // height, and "10x20x30" fails because "20x30" is not a whole number.
            std::size_t x = v->find('x');
            int w = 0, h = 0;
            if (x == std::string::npos || !ParseInt(v->substr(0, x), w) || !ParseInt(v->substr(x + 1), h) || w < 1 ||
                h < 1 || w > 16384 || h > 16384) {
                error = "--screen needs WIDTHxHEIGHT in pixels (1 to 16384), got '" + *v + "'";
                return std::nullopt;
            }
            o.screenWidth = w;
            o.screenHeight = h;
        } else if (a == "--persistent") {
            const std::string* v = value("a folder");
            if (!v) return std::nullopt;
            o.persistent = fs::path(*v);
        } else if (a == "--input") {
            const std::string* v = value("a file");
            if (!v) return std::nullopt;
            o.input = fs::path(*v);
        } else if (a == "--snapshot" || a == "--snapshot-every") {
            const std::string* v = value(a == "--snapshot" ? "FRAME:PATH" : "N:DIR");
            if (!v) return std::nullopt;
            Snapshot shot;
            // Both options have the same shape, so shot.frame holds the frame number for one and
            // the interval N for the other.
            if (!ParseFramePath(*v, a.c_str(), shot.frame, shot.path, error)) return std::nullopt;
            if (a == "--snapshot")
                o.output.snapshots.push_back(std::move(shot));
            else
                o.output.every = std::make_pair(shot.frame, shot.path);
        } else if (a == "--window") {
            o.output.window = true;
        } else if (a == "--audio-out") {
            const std::string* v = value("FILE.wav");
            if (!v) return std::nullopt;
            if (v->empty()) {
                error = "--audio-out needs FILE.wav";
                return std::nullopt;
            }
            o.audioOut = fs::path(*v);
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--fast") {
            o.fast = true;
        } else if (a == "--watch") {
            o.watch = true;
        } else if (a == "--stats") {
            o.stats = true;
        } else if (a == "--lua-memory") {
            const std::string* v = value("a size in MB");
            if (!v) return std::nullopt;
            // The upper limit of 1048576 MB becomes 2^40 bytes when Prepare shifts it, which fits
            // a 64-bit size_t.
            if (!ParseInt(*v, o.luaMemoryMB) || o.luaMemoryMB < 1 || o.luaMemoryMB > 1048576) {
                error = "--lua-memory needs a whole number of MB from 1 to 1048576, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (!a.empty() && a[0] == '-') {
            // Reached after the known options have been tried. A game folder whose name starts
            // with a dash has to be given as "./-name".
            error = "unknown option '" + a + "'";
            return std::nullopt;
        } else if (haveDir) {
            error = "more than one game folder ('" + o.gameDir.string() + "' and '" + a + "')";
            return std::nullopt;
        } else {
            o.gameDir = fs::path(a);
            haveDir = true;
        }
    }
    if (!haveDir) {
        error = "run needs a game folder";
        return std::nullopt;
    }
    return o;
}

// Sets up the engine before the first frame: paths and screen, then component types, then the log
// handler, and last the objects of the first scene. Main is added at the end so that the types,
// resources and log it may need are already in place.
void Prepare(const Options& o, const fs::path& persistent) {
    engine::Application::set_packagePath((o.gameDir / "package").string());
    engine::Application::set_persistentDataPath(persistent.string());
    engine::Application::set_platform(engine::RuntimePlatform::Android);
    engine::Screen::HostSetSize(o.screenWidth, o.screenHeight);
    engine::PackageResources::Install();
    // Templates may carry cameras and renderers, drawn or not.
    render::RegisterComponentTypes();
    CharacterMotionPlayer::RegisterComponentType();
    // Screens: canvases, images and the UI frame cycle.
    ui::Install();
    audio::RegisterComponentTypes();
    engine::ComponentTypes::Register<game::AudioManager>();
    // Controls, event systems and input relays in screens.
    vanta::RegisterControlTypes();
    game::RegisterInputViewTypes();
    ui::RegisterLayoutComponentTypes();
    vanta::RegisterUIControlTypes();
    vanta::RegisterUIViewTypes();
    // The shift by 20 turns MB into bytes: the default 1024 becomes 1073741824. It sets a default,
    // so it has to come before the Lua state is created.
    lua::LuaState::SetDefaultMemoryLimit(static_cast<std::size_t>(o.luaMemoryMB) << 20);

    // The handler added below does the printing from here on.
    engine::Log::set_consoleEnabled(false);
    // Copied so that the handler captures a plain bool and holds no reference to the options.
    const bool quiet = o.quiet;
    engine::Log::AddHandler(engine::Log::Handler([quiet](engine::LogType type, const std::string& message, const std::string& trace) {
        // Quiet drops plain log entries only; warnings still go to standard output and the rest to
        // standard error.
        if (quiet && type == engine::LogType::Log) return;
        std::FILE* out = type == engine::LogType::Log || type == engine::LogType::Warning ? stdout : stderr;
        if (out == stderr) std::fflush(stdout);  // keep the order of lines when both go to one terminal
        std::fprintf(out, "[%s] %s\n", engine::LogTypeName(type), message.c_str());
        if (!trace.empty()) std::fprintf(out, "%s\n", trace.c_str());
        if (out == stderr) std::fflush(stderr);
    }));
    script::Install();

    // The first scene: the SDK's receiver, kept across scene loads (every SDK
    // answer goes to it), and the launch component.
    external::VantaSDKReceiver::CreateReceiverObject(std::string(native_sdk::NativeSdk::receiverObjectName()));
    engine::SceneObject* main = engine::SceneObject::Create("Main");
    main->AddComponent<game::Main>();
}

namespace {

// Redraws one line on standard error while the script classes register. lastShown is -1 until
// something was printed, and a percentage is printed only when it changes. The second half of the
// condition lets a started line reach 100 after initialization has finished between two calls; if
// nothing was shown before, nothing is shown now.
void ShowProgress(int& lastShown) {
    lua::LuaServer* server = game::VantaLua::server();
    if (server && (server->initializing() || (server->initialized() && lastShown >= 0 && lastShown < 100))) {
        std::size_t total = server->binderCount();
        // 45 of 180 classes give 25. With no classes at all it is 100, which avoids dividing by
        // zero.
        int p = total ? static_cast<int>(server->registeredCount() * 100 / total) : 100;
        if (p != lastShown) {
            // The carriage return goes back to the start of the line, so the next number
            // overwrites this one; at 100 a newline finishes it.
            std::fprintf(stderr, "\rregistering script classes: %3d%%%s", p, p == 100 ? "\n" : "");
            std::fflush(stderr);
            lastShown = p;
        }
    }
}

// --watch at a frame boundary: compile every changed script first, so a broken
// one leaves the old code running; otherwise the framework's reload runs in
// the next frame.
void ReloadChanged(ScriptWatch& watch, int frame) {
    std::vector<std::string> changed = watch.Poll();
    if (changed.empty()) return;
    std::string list;
    bool ok = true;
    // The loop goes on after a failure, so one save that breaks two scripts reports both.
    for (const std::string& f : changed) {
        list += (list.empty() ? "" : ", ") + f;
        std::string error = CheckScript(watch.root() / f, f);
        if (!error.empty()) {
            engine::Log::Warning("vanta --watch: " + error + " (not reloaded; the old code goes on)");
            ok = false;
        }
    }
    // One script that does not compile holds back the whole reload, so the game never runs a mix
    // of new and old modules from this batch.
    if (!ok) return;
    // The resource cache keeps what it read; drop the changed ones so the reload
    // reads the files again ("Game/Main.lua.bytes" is the resource "Game/Main.lua").
    for (const std::string& f : changed) engine::Resources::Remove(f.substr(0, f.rfind('.')));
    engine::Log::Info("vanta --watch: frame " + std::to_string(frame) + ": " + list + " changed; reloading");
    game::VantaHelper::Reload();
}

}  // namespace

// Returns the exit status. The checks up to the persistent folder print to standard error
// themselves and return 1, as they come before Prepare has set up the log handler.
int Run(const Options& o) {
    std::error_code ec;
    // The error_code overload does not throw, so a path that cannot be examined is treated like a
    // missing folder.
    if (!fs::is_directory(o.gameDir, ec)) {
        std::fprintf(stderr, "vanta: no game folder at %s\n", o.gameDir.string().c_str());
        return 1;
    }
    if (!fs::is_directory(o.gameDir / "package", ec)) {
        std::fprintf(stderr, "vanta: %s has no package folder\n", o.gameDir.string().c_str());
        return 1;
    }
    std::vector<ScriptedInput> input;
    if (o.input) {
        try {
            // Parsed before any folder is created or the engine touched, so a bad line ends the
            // run with nothing to clean up.
            input = ParseInputScript(ReadText(*o.input));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vanta: %s: %s\n", o.input->string().c_str(), e.what());
            return 1;
        }
    }
    std::unique_ptr<ScriptWatch> watch;
    if (o.watch) {
        try {
            watch = std::make_unique<ScriptWatch>(o.gameDir / "package" / "Resources");
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vanta: --watch: %s\n", e.what());
            return 1;
        }
    }

    fs::path persistent;
    // Becomes true only after FreshFolder has succeeded, so a folder named with --persistent is
    // never deleted.
    bool removeAfter = false;
    try {
        if (o.persistent) {
            persistent = *o.persistent;
            fs::create_directories(persistent);
        } else {
            persistent = FreshFolder(o.gameDir);
            removeAfter = true;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "vanta: %s\n", e.what());
        return 1;
    }

    int status = 0;
    bool launchFailed = false;
    bool snapshotMissing = false;
    try {
        Prepare(o, persistent);
        std::unique_ptr<Output> output;
        if (o.output.wanted()) {
            try {
                output = std::make_unique<Output>(o.output, o.screenWidth, o.screenHeight);
            } catch (const render::GpuUnavailableException& e) {
                std::fprintf(stderr, "vanta: %s\n", e.what());
                std::fflush(stdout);
                // This return skips the clean-up at the end of the function, so the fresh folder
                // has to be removed here. The --audio-out failure below does the same.
                if (removeAfter) fs::remove_all(persistent, ec);
                return 1;
            }
        }
        // A window plays on the sound device; everything else mixes frame by frame.
        if (o.output.window && !o.audioOut) {
            audio::AudioSystem::OpenDevice();
        } else if (audio::AudioSystem::OpenLoopback() && o.audioOut) {
            // OpenLoopback stands first in the condition so that it is also called when no file
            // was asked for; with the operands swapped, a run without --audio-out would not open
            // the loopback.
            try {
                audio::AudioSystem::set_wavOutput(
                    std::make_unique<audio::WavWriter>(*o.audioOut, 2, audio::AudioSystem::kLoopbackFrequency));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "vanta: --audio-out: %s\n", e.what());
                audio::AudioSystem::Close();
                if (removeAfter) fs::remove_all(persistent, ec);
                return 1;
            }
        }
        // --snapshot without --frames ends with its last snapshot.
        std::optional<int> frames = o.frames;
        // A window or --snapshot-every keeps the run open-ended. With snapshots at 30 and 120 the
        // limit becomes 120: the loop counts from 0 to 119, and its last pass is reported as frame
        // 120.
        if (!frames && output && !o.output.window && !o.output.every && output->lastSnapshotFrame() > 0)
            frames = output->lastSnapshotFrame();
        QueueInputScript(input);
        // Game time moves by this fixed step whatever the real frame took. At 60 fps that is about
        // 0.0167 s, also when the run is not paced.
        const float dt = 1.0f / o.fps;
        // A window is paced by the display (vsync).
        FramePacer pacer(o.fps, !frames && !o.fast && !(output && output->windowed()));
        std::optional<FrameStats> stats;
        // Rounds to whole frames per line: 29.97 fps gives 30. Rates below 0.5 round to 0, which
        // FrameStats raises to 1.
        if (o.stats) stats.emplace(static_cast<int>(std::lround(o.fps)), stderr);
        int lastShown = -1;
        // The signal is looked at between frames, so a frame that has begun is completed before
        // the loop ends.
        for (int frame = 0; (!frames || frame < *frames) && !StopSignal(); ++frame) {
            // Window events are read first, so the step below already sees them; a closed window
            // ends the run without another step.
            if (output && !output->BeforeFrame()) break;
            // Started after the window events and read before the pacer waits. The measured time
            // covers the step, the snapshot writing and presenting, but not idle time.
            const auto start = std::chrono::steady_clock::now();
            engine::Engine::Step(dt);
            if (output) output->AfterFrame(frame + 1);
            if (stats) stats->Add(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (o.showProgress) ShowProgress(lastShown);
            // Tested after AfterFrame, so the frame in which the game quits still gets its
            // snapshot. The hook, the watch and the pacer below are skipped for it.
            if (engine::Application::quitRequested()) break;
            // Nothing else will ever run: the error is logged already.
            if (game::Main::launchState() == game::Main::LaunchState::Failed) {
                launchFailed = true;
                break;
            }
            if (o.afterFrame) o.afterFrame(frame + 1);
            // Waits for the launch to be done, since a reload runs Main again and needs the
            // framework classes registered. It sits between two steps, so no script is in the
            // middle of a frame when its code is replaced.
            if (watch && game::Main::launchState() == game::Main::LaunchState::Done) ReloadChanged(*watch, frame + 1);
            pacer.Wait();
        }
        // Comes before the audio is closed, so whatever the game does on quitting still finds the
        // sound system open.
        engine::Application::HostQuit();
        try {
            // Has its own try block so that a failure to finish the file is logged as an error,
            // while the audio shutdown and the snapshot check below still run.
            audio::AudioSystem::CloseWavOutput();
        } catch (const std::exception& e) {
            engine::Log::Error(std::string("--audio-out: ") + e.what());
        }
        audio::AudioSystem::Close();
        // A snapshot asked for and never written is a failed run, not a quiet one.
        if (output) {
            for (const Snapshot& s : output->unwritten()) {
                std::fprintf(stderr, "vanta: the run ended before frame %d: no snapshot %s\n", s.frame,
                             s.path.string().c_str());
                snapshotMissing = true;
            }
        }
    } catch (const std::exception& e) {
        // Catches what Prepare or a frame throws, for instance an IOException from a snapshot that
        // cannot be written. Execution then continues below, so the fresh folder is still removed.
        engine::Log::Exception(e);
    }
    // Any one of these is enough for status 1, including a failure that was only logged while the
    // game kept running.
    if (launchFailed || snapshotMissing || engine::Log::failureCount() > 0 || engine::Application::exitCode() != 0)
        status = 1;
    if (launchFailed) std::fprintf(stderr, "vanta: the game did not start\n");
    // Replaces whatever was decided above: SIGINT, number 2, gives 130 even if errors were logged.
    if (int sig = StopSignal()) status = 128 + sig;
    std::fflush(stdout);
    // Uses the error_code overload, so a folder that cannot be removed neither throws nor changes
    // the status.
    if (removeAfter) fs::remove_all(persistent, ec);
    return status;
}

// Takes exactly one folder. The test for a leading dash keeps "vanta new --help" from creating a
// folder of that name. Wrong usage returns 2, a refused or failed write 1.
int New(const std::vector<std::string>& args) {
    if (args.size() != 2 || args[1].empty() || args[1][0] == '-') {
        std::fprintf(stderr, "vanta: new needs one game folder\nTry 'vanta --help'.\n");
        return 2;
    }
    const fs::path dir(args[1]);
    std::string error = WriteGameTemplate(dir);
    if (!error.empty()) {
        std::fprintf(stderr, "vanta: %s\n", error.c_str());
        return 1;
    }
    std::printf("wrote a new game in %s; run it with: vanta run %s\n", dir.string().c_str(), dir.string().c_str());
    return 0;
}

}  // namespace vanta::player
