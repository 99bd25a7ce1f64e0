#include "player.h"

#include <charconv>
#include <cmath>
#include <exception>
#include <fstream>
#include <random>
#include <sstream>

#include "input_script.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/services/prefs.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"
#include "platform/lua/lua_state.h"
#include "platform/native_sdk/native_sdk.h"
#include "vanta/host/main_launch.h"
#include "vanta/host/vanta_lua.h"
#include "vanta/script/script_binders.h"
#include "vanta/sdk/vanta_sdk_receiver.h"

namespace vanta::player {

namespace fs = std::filesystem;

std::string HelpText() {
    return std::string(
               "Usage: vanta run DIR [--frames N] [--fps F] [--screen WxH] [--persistent PATH] [--input FILE]\n"
               "       vanta --help\n"
               "\n"
               "Runs the game in DIR headless. DIR/package is the application package: built-in\n"
               "resources in package/Resources (scripts as <Module/Path>.lua.bytes, under Game/ for\n"
               "the game's own), packaged files in package/StaticAssets. DIR/native_sdk.json, when\n"
               "present, drives the simulated native SDK. The first scene carries Main, which starts\n"
               "the scripts (Launch.Preload, then Launch.Launcher once every class is registered).\n"
               "\n"
               "Options:\n"
               "  --frames N         stop after N frames (default: run until the game quits)\n"
               "  --fps F            frames per second of game time; each frame advances 1/F s\n"
               "                     (default 60; frames are stepped as fast as they run)\n"
               "  --screen WxH       the device screen in pixels (default 1080x1920)\n"
               "  --persistent PATH  the persistent data folder, kept after the run (default: a\n"
               "                     fresh folder under DIR, removed at the end)\n"
               "  --input FILE       replay the input events of FILE (format below)\n"
               "  --quiet            print only warnings and errors\n"
               "  --lua-memory MB    the scripts' memory limit (default 1024); past it a script\n"
               "                     gets \"not enough memory\"\n"
               "\n"
               "The log is one line per entry: \"[Log] ...\" and \"[Warning] ...\" on standard output,\n"
               "\"[Error] ...\", \"[Assert] ...\" and \"[Exception] ...\" on standard error; script print()\n"
               "goes to the log. On a terminal, registration progress is shown on standard error.\n"
               "\n") +
           kInputScriptHelp +
           "\n"
           "Exit status: 0 when the run logged no error, assertion or exception; 1 when it did (a\n"
           "script error that escaped is logged as one), when the game quit with a non-zero code\n"
           "or the game could not start; 2 on a usage error.\n";
}

namespace {

bool ParseFloat(const std::string& s, float& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out);
}

bool ParseInt(const std::string& s, int& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

fs::path FreshFolder(const fs::path& under) {
    std::random_device rd;
    std::mt19937_64 rng((static_cast<std::uint64_t>(rd()) << 32) ^ rd());
    for (int i = 0; i < 100; ++i) {
        char name[40];
        std::snprintf(name, sizeof name, ".persistent-%08llx", static_cast<unsigned long long>(rng() & 0xffffffffULL));
        fs::path p = under / name;
        std::error_code ec;
        if (fs::create_directory(p, ec)) return p;
        if (ec && ec != std::errc::file_exists) throw IOException("cannot create " + p.string() + ": " + ec.message());
    }
    throw IOException("cannot create a fresh persistent folder under " + under.string());
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) throw IOException("cannot read " + p.string());
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

}  // namespace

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
            if (!ParseInt(*v, n) || n < 0) {
                error = "--frames needs a whole number of at least 0, got '" + *v + "'";
                return std::nullopt;
            }
            o.frames = n;
        } else if (a == "--fps") {
            const std::string* v = value("frames per second");
            if (!v) return std::nullopt;
            if (!ParseFloat(*v, o.fps) || o.fps <= 0 || o.fps > 10000) {
                error = "--fps needs a number above 0 and at most 10000, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (a == "--screen") {
            const std::string* v = value("WIDTHxHEIGHT");
            if (!v) return std::nullopt;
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
        } else if (a == "--quiet") {
            o.quiet = true;
        } else if (a == "--lua-memory") {
            const std::string* v = value("a size in MB");
            if (!v) return std::nullopt;
            if (!ParseInt(*v, o.luaMemoryMB) || o.luaMemoryMB < 1 || o.luaMemoryMB > 1048576) {
                error = "--lua-memory needs a whole number of MB from 1 to 1048576, got '" + *v + "'";
                return std::nullopt;
            }
        } else if (!a.empty() && a[0] == '-') {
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

void Prepare(const Options& o, const fs::path& persistent) {
    engine::Application::set_packagePath((o.gameDir / "package").string());
    engine::Application::set_persistentDataPath(persistent.string());
    engine::Application::set_platform(engine::RuntimePlatform::Android);
    engine::Screen::HostSetSize(o.screenWidth, o.screenHeight);
    engine::PackageResources::Install();
    lua::LuaState::SetDefaultMemoryLimit(static_cast<std::size_t>(o.luaMemoryMB) << 20);

    engine::Log::set_consoleEnabled(false);
    const bool quiet = o.quiet;
    engine::Log::AddHandler(engine::Log::Handler([quiet](engine::LogType type, const std::string& message, const std::string& trace) {
        if (quiet && type == engine::LogType::Log) return;
        std::FILE* out = type == engine::LogType::Log || type == engine::LogType::Warning ? stdout : stderr;
        if (out == stderr) std::fflush(stdout);  // keep the order of lines when both go to one terminal
        std::fprintf(out, "[%s] %s\n", engine::LogTypeName(type), message.c_str());
        if (!trace.empty()) std::fprintf(out, "%s\n", trace.c_str());
        if (out == stderr) std::fflush(stderr);
    }));
    script::Install();

    // The first scene: the SDK's receiver and the launch component.
    engine::SceneObject* receiver = engine::SceneObject::Create(std::string(native_sdk::NativeSdk::receiverObjectName()));
    receiver->AddComponent<external::VantaSDKReceiver>();
    engine::SceneObject* main = engine::SceneObject::Create("Main");
    main->AddComponent<game::Main>();
}

int Run(const Options& o) {
    std::error_code ec;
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
            input = ParseInputScript(ReadText(*o.input));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "vanta: %s: %s\n", o.input->string().c_str(), e.what());
            return 1;
        }
    }

    fs::path persistent;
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
    try {
        Prepare(o, persistent);
        QueueInputScript(input);
        const float dt = 1.0f / o.fps;
        int lastShown = -1;
        for (int frame = 0; !o.frames || frame < *o.frames; ++frame) {
            engine::Engine::Step(dt);
            if (o.showProgress) {
                lua::LuaServer* server = game::VantaLua::server();
                if (server && (server->initializing() || (server->initialized() && lastShown >= 0 && lastShown < 100))) {
                    std::size_t total = server->binderCount();
                    int p = total ? static_cast<int>(server->registeredCount() * 100 / total) : 100;
                    if (p != lastShown) {
                        std::fprintf(stderr, "\rregistering script classes: %3d%%%s", p, p == 100 ? "\n" : "");
                        std::fflush(stderr);
                        lastShown = p;
                    }
                }
            }
            if (engine::Application::quitRequested()) break;
        }
        engine::Application::HostQuit();
    } catch (const std::exception& e) {
        engine::Log::Exception(e);
    }
    if (engine::Log::failureCount() > 0 || engine::Application::exitCode() != 0) status = 1;
    std::fflush(stdout);
    if (removeAfter) fs::remove_all(persistent, ec);
    return status;
}

}  // namespace vanta::player
