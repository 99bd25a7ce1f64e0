// VantaLua: the script host. Owns the one Lua state of the process, finds and
// reads script files for it, starts the scripts and calls into script tables.
//
// Script files are Lua modules named with dots ("Launch.Launcher" is
// Launch/Launcher.lua). They are looked up under each package path in the order
// added, then under the root: first as raw files through the asset loader's
// stored-asset table, then as text assets ("<path>.bytes") in bundles or the
// built-in resources. A name that no location has fails with "Can't find <path>".
//
// Main thread only. The state lives for the rest of the process.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_server.h"
#include "vanta/data/bytes.h"

namespace vanta::game {

class VantaLua {
public:
    static constexpr std::string_view kInitChunkName = "VantaLuaInit";
    static constexpr std::string_view kReloadChunkName = "VantaLuaReload";
    static constexpr std::string_view kReloadGlobalName = "__vanta_reload_global";

    // The binder lists registered by the first Run (the script surface supplies
    // them; without a provider the state gets no framework classes).
    using BinderListProvider = std::function<std::vector<lua::BinderList>()>;
    static void SetBinderListProvider(BinderListProvider provider);

    // The global state; null before the first Run.
    static lua::LuaState* G() noexcept;
    // The binding layer's server; null before the first Run.
    static lua::LuaServer* server() noexcept;

    // assetsPath + "/Lua" while no root is stored (or it is empty).
    static std::string rootPath();
    static void set_rootPath(std::string path);

    // How many binders register per frame, for states created from now on: the
    // registration is spread over a few frames so that no frame hitches, and by
    // count rather than time, so a game's timeline of frames is the same on every
    // machine. 64 unless set; kept across ResetForTests.
    static void set_registrationsPerFrame(std::size_t n) noexcept;
    static std::size_t registrationsPerFrame() noexcept;
    static constexpr std::size_t kDefaultRegistrationsPerFrame = 64;

    // Appends a package path unless it is empty or listed already.
    static void AddPackagePath(std::string_view path);
    static const std::vector<std::string>& packagePaths();

    // Creates the state when needed and runs `main` once the binder lists are
    // registered (a later frame); on a started host: onPreload, onProgress(100)
    // and the main script at once. Every hook may be null.
    static void Run(std::string main, Action onPreload, ActionOf<int> onProgress, Action onPreRun, Action onPostRun);

    // Calls the callable table (or function) t without arguments and returns a new
    // reference to its single result.
    static lua::LuaTableRef CreateInstance(const lua::LuaRef& t);

    // Calls t[name](args...) and returns its first result. A missing function is
    // a ScriptError naming it; so is an error inside the call.
    template <class R = lua::LuaRef, class... A>
    static R CallMethod(const lua::LuaTableRef& t, std::string_view name, A&&... args) {
        return t.CallField<R>(name, std::forward<A>(args)...);
    }

    // One location of the loader: `rootPath/path` through the stored-asset table,
    // else the text asset `path.bytes`; nullopt when neither exists.
    static std::optional<Bytes> LoadBytes(std::string_view path);
    // The loader installed for require and run-file. Throws FileNotFoundException
    // "Can't find <converted name>" when no location has the file.
    static Bytes LoadFile(std::string_view fileName);

    // Hands the current activity's asset manager to the native library.
    static void InitAndroidAssetManager();

    // Runs the static initialiser now (log traces, reload hook, chat SDK, loader).
    static void EnsureInitialised();

    // Test support: closes the state, forgets the paths and hooks; the next use
    // initialises again.
    static void ResetForTests();

private:
    static void RunReloadChunk();
};

}  // namespace vanta::game
