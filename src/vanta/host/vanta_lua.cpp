#include "vanta/host/vanta_lua.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>

#include "platform/engine/services/application.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/lua/lua_binding.h"
#include "platform/native/asset_manager.h"
#include "platform/native/native_library.h"
#include "platform/native_sdk/java.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets.h"
#include "platform/core/test_resets.h"

namespace vanta::game {

namespace {

// The engine's version as scripts see it in "__KILN_VERSION".
constexpr std::string_view kEngineVersion = "1.0.0";

// Wraps `import` so that a strict _G (a metatable that refuses unknown globals)
// does not stop it, and so that a failing import is not fatal. What it uses is
// captured now: a script that clears `debug` or `pcall` must not break it.
constexpr std::string_view kInitChunk = R"lua(
local rawImport, pcall, _G = import, pcall, _G
local getmetatable, setmetatable = debug.getmetatable, debug.setmetatable
import = function(name)
    local mt = getmetatable(_G)
    setmetatable(_G, nil)
    pcall(rawImport, name)
    setmetatable(_G, mt)
end
__vanta_reload_global = {}
)lua";

// Forgets every loaded module and clears the globals scripts listed for reload.
constexpr std::string_view kReloadChunk = R"lua(
local loaded = package.loaded
for k in pairs(loaded) do loaded[k] = nil end
local list = rawget(_G, "__vanta_reload_global")
if type(list) == "table" then
    local names = {}
    for k in pairs(list) do names[#names + 1] = k end
    for _, k in ipairs(names) do
        rawset(_G, k, nil)
        list[k] = nil
    end
end
)lua";

struct HostState {
    bool initialised = false;
    std::unique_ptr<lua::LuaServer> server;
    std::vector<std::string> packagePaths;
    std::string rootPath;
    VantaLua::BinderListProvider provider;
    Action reloadHook;
};

std::atomic<std::size_t> s_RegistrationsPerFrame{VantaLua::kDefaultRegistrationsPerFrame};

HostState& S() {
    static HostState* s = new HostState;  // outlives every static that may use it
    return *s;
}

native_sdk::JavaObjectRef CurrentActivity() {
    native_sdk::JavaClassRef player = native_sdk::Java::FindClass(native_sdk::kPlayerClass);
    if (!player) return nullptr;
    return native_sdk::Java::GetStatic(player, native_sdk::kCurrentActivityField).ToObject();
}

void InitChatSdk() {
    native_sdk::JavaObjectRef activity = CurrentActivity();
    native_sdk::JavaValue context;
    if (activity) context = native_sdk::Java::Call(activity, "getApplicationContext");
    native_sdk::Java::CallStatic(native_sdk::kChatClass, "init",
                                 {context, native_sdk::JavaValue(engine::Application::deviceUniqueIdentifier())});
}

std::optional<std::string> LoaderHook(const std::string& name) {
    Bytes b = VantaLua::LoadFile(name);
    return std::string(b.begin(), b.end());
}

}  // namespace

void VantaLua::EnsureInitialised() {
    HostState& s = S();
    if (s.initialised) return;
    s.initialised = true;
    for (int t = 0; t < engine::kLogTypeCount; ++t) engine::Log::SetStackTraceLogType(static_cast<engine::LogType>(t), false);
    s.reloadHook = Action(&VantaLua::RunReloadChunk);
    VantaHelper::onInternalReload.Add(s.reloadHook);
    try {
        InitChatSdk();
    } catch (const std::exception& e) {
        // The chat SDK is optional; the game runs without it.
        engine::Log::Warning(std::string("VantaLua: chat SDK not initialised: ") + e.what());
    }
    lua::LuaState::SetFileLoader(&LoaderHook);
}

void VantaLua::set_registrationsPerFrame(std::size_t n) noexcept { s_RegistrationsPerFrame = n; }

std::size_t VantaLua::registrationsPerFrame() noexcept { return s_RegistrationsPerFrame.load(); }

void VantaLua::SetBinderListProvider(BinderListProvider provider) { S().provider = std::move(provider); }

lua::LuaState* VantaLua::G() noexcept {
    HostState& s = S();
    return s.server ? &s.server->state() : nullptr;
}

lua::LuaServer* VantaLua::server() noexcept { return S().server.get(); }

std::string VantaLua::rootPath() {
    EnsureInitialised();
    HostState& s = S();
    return s.rootPath.empty() ? VantaHelper::assetsPath() + "/Lua" : s.rootPath;
}

void VantaLua::set_rootPath(std::string path) {
    EnsureInitialised();
    S().rootPath = std::move(path);
}

void VantaLua::AddPackagePath(std::string_view path) {
    EnsureInitialised();
    auto& list = S().packagePaths;
    if (path.empty() || std::find(list.begin(), list.end(), path) != list.end()) return;
    list.emplace_back(path);
}

const std::vector<std::string>& VantaLua::packagePaths() { return S().packagePaths; }

void VantaLua::Run(std::string main, Action onPreload, ActionOf<int> onProgress, Action onPreRun, Action onPostRun) {
    EnsureInitialised();
    HostState& s = S();
    Action complete([main, onPreRun, onPostRun] {
        if (onPreRun) onPreRun();
        S().server->Start(main);
        if (onPostRun) onPostRun();
    });
    if (s.server) {
        if (onPreload) onPreload();
        if (onProgress) onProgress(100);
        complete();
        return;
    }
    s.server = std::make_unique<lua::LuaServer>();
    s.server->set_bindersPerFrame(registrationsPerFrame());
    lua::LuaState& G = s.server->state();
    // Script output belongs in the engine log, beside everything else the game says.
    G.SetPrintHandler([](std::string_view text) { engine::Log::Info(text); });
    G.DoString(kInitChunk, kInitChunkName);
    G.SetGlobal("__ANDROID", true);
    G.SetGlobal("__USE_LUA_SCHEDULER", true);
    G.SetGlobal("__KILN_VERSION", std::string(kEngineVersion));
    if (onPreload) onPreload();
    std::vector<lua::BinderList> lists;
    if (s.provider) lists = s.provider();
    // A binder or main script that fails is logged; the game goes on without it.
    s.server->set_onError(ActionOf<const std::exception&>([](const std::exception& e) { engine::Log::Exception(e); }));
    s.server->Init(std::move(lists), std::move(onProgress), std::move(complete), true);
}

lua::LuaTableRef VantaLua::CreateInstance(const lua::LuaRef& t) { return lua::LuaTableRef(t.Call<lua::LuaRef>()); }

namespace {

// The script file at path under the root, else the built-in text asset
// "<path>.bytes". `from` gets the place that had it.
std::optional<Bytes> LoadScriptBytes(std::string_view path, std::string* from) {
    std::string full = VantaLua::rootPath() + "/" + std::string(path);
    if (std::optional<Bytes> b = Assets::LoadBytes(full)) {
        if (from) *from = std::move(full);
        return b;
    }
    std::string asset = std::string(path) + ".bytes";
    auto* text = Assets::LoadAsset<engine::TextAsset>(asset);
    if (!text) return std::nullopt;
    if (from) *from = "built-in resource " + asset;
    return native::DecodeScript(text->bytes());
}

}  // namespace

std::optional<Bytes> VantaLua::LoadBytes(std::string_view path) { return LoadScriptBytes(path, nullptr); }

Bytes VantaLua::LoadFile(std::string_view fileName) {
    std::string name(fileName);
    std::replace(name.begin(), name.end(), '.', '/');
    name += ".lua";
    // A NUL would cut the path short below and load another file.
    if (name.find('\0') != std::string::npos) {
        std::string shown;
        for (char c : name) shown += c == '\0' ? std::string("\\0") : std::string(1, c);
        throw FileNotFoundException("Can't find " + shown);
    }
    std::vector<std::string> searched;
    auto tryAt = [&](const std::string& path) -> std::optional<Bytes> {
        std::string from;
        std::optional<Bytes> b = LoadScriptBytes(path, &from);
        if (b)
            lua::LuaState::ReportLoadedPath(std::move(from));
        else
            searched.push_back(rootPath() + "/" + path + " and built-in resource " + path + ".bytes");
        return b;
    };
    for (const std::string& p : S().packagePaths)
        if (std::optional<Bytes> b = tryAt(p + "/" + name)) return std::move(*b);
    if (std::optional<Bytes> b = tryAt(name)) return std::move(*b);
    // The error keeps its exact text; where it looked goes on a line of its own.
    std::string where = "Searched for " + name + ":";
    for (const std::string& p : searched) where += "\n\t" + p;
    engine::Log::Warning(where);
    throw FileNotFoundException("Can't find " + name);
}

void VantaLua::InitAndroidAssetManager() {
    native_sdk::JavaObjectRef activity = CurrentActivity();
    if (activity) native_sdk::Java::Call(activity, "getAssets");
    // Here the package is a folder: its asset manager names that folder.
    native::AssetManager manager(engine::Application::packagePath());
    luaX_setAssetManager(&manager);
}

void VantaLua::RunReloadChunk() {
    if (lua::LuaState* G = VantaLua::G()) G->DoString(kReloadChunk, kReloadChunkName);
}

void VantaLua::ResetForTests() {
    HostState& s = S();
    if (s.reloadHook) VantaHelper::onInternalReload.Remove(s.reloadHook);
    lua::LuaState::SetFileLoader(nullptr);
    s.server.reset();
    s.packagePaths.clear();
    s.rootPath.clear();
    s.reloadHook = nullptr;
    s.initialised = false;
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("VantaLua", 100, &VantaLua::ResetForTests);
}  // namespace

}  // namespace vanta::game
