#include "platform/lua/lua_state.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/lua/lua_binding.h"

namespace vanta::lua {

namespace detail {
void PushGlobalPath(lua_State* L, std::string_view path);
void PushGlobalPathParent(lua_State* L, std::string_view path);
}  // namespace detail

namespace {

std::atomic<std::uint64_t> s_NextSerial{0};

FileLoader& Loader() {
    static FileLoader s_Loader;
    return s_Loader;
}

std::atomic<std::size_t> s_DefaultMemoryLimit{LuaState::kDefaultMemoryLimit};

// The state's allocator, with its limit (see MemoryAccount). A system allocation
// failure during C++ code still ends the process: code there relies on pushes
// not raising.
void* Alloc(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto* m = static_cast<MemoryAccount*>(ud);
    const std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        m->used -= old;
        std::free(ptr);
        return nullptr;
    }
    if (nsize > old && m->used - old + nsize > m->limit) {
        if (m->nativeDepth == 0) return nullptr;  // Lua collects, retries once, then raises
        m->overdrawn = true;
    }
    void* p = std::realloc(ptr, nsize);
    if (!p) {
        if (m->nativeDepth == 0) return nullptr;
        std::abort();
    }
    m->used = m->used - old + nsize;
    return p;
}

// An error outside any protected call: nothing can continue from here.
int Panic(lua_State*) { std::abort(); }

// What the file loader reported for the file it is returning (see ReportLoadedPath).
std::optional<std::string>& LoadedPath() {
    static std::optional<std::string> s_Path;
    return s_Path;
}

// The file of the chunk whose position starts the message ("Launch.Launcher:5:
// ..."), when it is known. Allocates nothing.
const std::string* FileOfMessage(lua_State* L, std::string_view msg) noexcept {
    const LuaState* owner = LuaState::From(L);
    if (!owner) return nullptr;
    for (std::size_t colon = msg.find(':'); colon != std::string_view::npos; colon = msg.find(':', colon + 1)) {
        std::size_t digits = colon + 1;
        while (digits < msg.size() && msg[digits] >= '0' && msg[digits] <= '9') ++digits;
        if (digits > colon + 1 && digits < msg.size() && msg[digits] == ':') return owner->SourcePathOf(msg.substr(0, colon));
    }
    return nullptr;
}

int Traceback(lua_State* L) {
    // The report of an error must not fail for want of memory: it counts as
    // native work. No C++ object here (a __tostring may raise); the protected
    // call that installed this handler restores the depth in any case.
    MemoryAccount* m = detail::AccountOf(L);
    const int depth = m ? m->nativeDepth : 0;
    if (m) m->nativeDepth = depth + 1;
    const char* msg = lua_tostring(L, 1);
    if (!msg) {
        if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING)
            msg = lua_tostring(L, -1);
        else
            msg = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
    if (const std::string* path = FileOfMessage(L, msg)) msg = lua_pushfstring(L, "%s\n\tin file %s", msg, path->c_str());
    luaL_traceback(L, L, msg, 1);
    if (m) m->nativeDepth = depth;
    return 1;
}

// Compiles the file the loader returns for `name` and pushes the chunk;
// kRaise with the message pushed when there is no such file or it does not compile.
int LoadThroughLoaderWork(lua_State* L, std::string_view name) noexcept {
    try {
        const FileLoader& loader = Loader();
        if (!loader) return detail::RaiseMessage(L, "no file loader is installed");
        LoadedPath().reset();
        std::optional<std::string> bytes = loader(std::string(name));
        std::optional<std::string> path = std::move(LoadedPath());
        LoadedPath().reset();
        if (!bytes) return detail::RaiseMessage(L, ("cannot find '" + std::string(name) + "'").c_str());
        std::string_view code = *bytes;
        if (code.substr(0, 3) == "\xEF\xBB\xBF") code.remove_prefix(3);  // editors write UTF-8 marks
        if (path)
            if (LuaState* owner = LuaState::From(L)) owner->SetSourcePath(std::string(name), *path);
        std::string chunk = "@" + std::string(name);
        if (luaL_loadbufferx(L, code.data(), code.size(), chunk.c_str(), "t") != LUA_OK) {
            if (path) {
                std::string note = "\n\tin file " + *path;
                lua_pushlstring(L, note.data(), note.size());
                lua_concat(L, 2);
            }
            return kRaise;
        }
        return 0;
    } catch (const std::exception& e) {
        return detail::RaiseMessage(L, e.what());
    } catch (...) {
        return detail::RaiseMessage(L, "the file loader failed");
    }
}

int LoadThroughLoader(lua_State* L, std::string_view name) noexcept {
    detail::NativeWork work(L);
    int r = LoadThroughLoaderWork(L, name);
    if (work.Overdrawn()) {
        lua_pushliteral(L, "not enough memory");
        return kRaise;
    }
    return r;
}

std::string_view ArgName(lua_State* L, int idx) {
    std::size_t n = 0;
    const char* s = lua_tolstring(L, idx, &n);
    return std::string_view(s, n);
}

// package.searchers entry: require goes through the file loader. When one is
// installed its failure ("Can't find ...") is the failure of the require.
int LoaderSearcher(lua_State* L) {
    std::size_t len = 0;
    const char* name = luaL_checklstring(L, 1, &len);
    if (!Loader()) {
        lua_pushliteral(L, "\n\tno file loader is installed");
        return 1;
    }
    if (LoadThroughLoader(L, std::string_view(name, len)) < 0) return lua_error(L);
    lua_pushlstring(L, name, len);
    return 2;
}

// Calls upvalue 1 (the base library's own function) with every argument.
int CallLuasOwn(lua_State* L) {
    int n = lua_gettop(L);
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, n, LUA_MULTRET);
    return lua_gettop(L);
}

// require(name). Lua's own passes names on as C strings, so a name with a NUL
// would become the shorter name before it and load another module: such a name
// goes to the file loader whole, which cannot find it. Upvalue 1: Lua's own.
int RequireWrapper(lua_State* L) {
    std::size_t n = 0;
    const char* name = lua_type(L, 1) == LUA_TSTRING ? lua_tolstring(L, 1, &n) : nullptr;
    if (!name || std::memchr(name, '\0', n) == nullptr) return CallLuasOwn(L);
    if (Loader() && LoadThroughLoader(L, std::string_view(name, n)) < 0) return lua_error(L);
    lua_settop(L, 1);
    lua_pushliteral(L, "cannot find a module whose name holds a NUL");
    return lua_error(L);
}

// dofile(name): through the loader when one is installed. Upvalue 1: Lua's own.
int DoFileFn(lua_State* L) {
    if (!Loader() || lua_type(L, 1) != LUA_TSTRING) return CallLuasOwn(L);
    lua_settop(L, 1);
    if (LoadThroughLoader(L, ArgName(L, 1)) < 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

// loadfile(name [, mode [, env]]): chunk, or nil and the message.
int LoadFileFn(lua_State* L) {
    if (!Loader() || lua_type(L, 1) != LUA_TSTRING) return CallLuasOwn(L);
    const bool hasEnv = !lua_isnone(L, 3);
    if (LoadThroughLoader(L, ArgName(L, 1)) < 0) {
        lua_pushnil(L);
        lua_insert(L, -2);
        return 2;
    }
    if (hasEnv) {
        lua_pushvalue(L, 3);
        if (!lua_setupvalue(L, -2, 1)) lua_pop(L, 1);
    }
    return 1;
}

// The run-file of the host: like dofile, but the loader is required.
int RunFile(lua_State* L) {
    luaL_checkstring(L, 1);
    if (LoadThroughLoader(L, ArgName(L, 1)) < 0) return lua_error(L);
    lua_call(L, 0, 0);
    return 0;
}

int RequireFn(lua_State* L) {
    lua_getglobal(L, "require");
    lua_pushvalue(L, 1);
    lua_call(L, 1, 1);
    return 1;
}

// import(name): the fields of the namespace or class table at the dotted path
// become globals (import("Vanta") makes Vanta.UIViewRoot reachable as UIViewRoot).
int Import(lua_State* L) {
    std::size_t n = 0;
    const char* name = luaL_checklstring(L, 1, &n);
    detail::PushGlobalPath(L, std::string_view(name, n));
    if (!lua_istable(L, -1)) return luaL_error(L, "import: '%s' is not a namespace or class", name);
    const int t = lua_gettop(L);
    lua_pushglobaltable(L);
    const int g = lua_gettop(L);
    lua_pushnil(L);
    while (lua_next(L, t)) {
        if (lua_type(L, -2) == LUA_TSTRING) {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_settable(L, g);  // normal assignment: a strict _G sees it
        } else {
            lua_pop(L, 1);
        }
    }
    lua_pushvalue(L, t);
    return 1;
}

int CallPrintHandler(lua_State* L, const char* s, std::size_t n) noexcept {
    try {
        GetStateData(L)->print(std::string_view(s, n));
        return 0;
    } catch (const std::exception& e) {
        return detail::RaiseMessage(L, e.what());
    } catch (...) {
        return detail::RaiseMessage(L, "print handler failed");
    }
}

// print(...) to the host's handler. Upvalue 1: Lua's own print.
int PrintFn(lua_State* L) {
    StateData* sd = GetStateData(L);
    const int n = lua_gettop(L);
    if (!sd->print) {
        lua_pushvalue(L, lua_upvalueindex(1));
        lua_insert(L, 1);
        lua_call(L, n, 0);
        return 0;
    }
    luaL_checkstack(L, 2 * n + 1, "too many arguments to print");
    for (int i = 1; i <= n; ++i) {
        if (i > 1) lua_pushliteral(L, "\t");
        luaL_tolstring(L, i, nullptr);
    }
    if (n == 0) lua_pushliteral(L, "");
    lua_concat(L, n == 0 ? 1 : 2 * n - 1);
    std::size_t len = 0;
    const char* s = lua_tolstring(L, -1, &len);
    if (CallPrintHandler(L, s, len) < 0) return lua_error(L);
    return 0;
}

void ReplaceGlobalKeepingOld(lua_State* L, const char* name, lua_CFunction f) {
    lua_getglobal(L, name);
    lua_pushcclosure(L, f, 1);
    lua_setglobal(L, name);
}

void InstallLoaderHooks(lua_State* L) {
    // package.searchers: preload, the file loader, Lua files on package.path.
    // The C searchers and package.loadlib go: native code is never loaded
    // from paths that scripts choose.
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "searchers");
    lua_rawgeti(L, -1, 1);
    lua_rawgeti(L, -2, 2);
    lua_createtable(L, 3, 0);
    lua_insert(L, -3);  // new, preload, lua
    lua_rawseti(L, -3, 3);
    lua_rawseti(L, -2, 1);
    lua_pushcfunction(L, LoaderSearcher);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -3, "searchers");
    lua_pop(L, 1);
    lua_pushnil(L);
    lua_setfield(L, -2, "loadlib");
    lua_pushliteral(L, "");
    lua_setfield(L, -2, "cpath");
    lua_pop(L, 1);

    ReplaceGlobalKeepingOld(L, "require", RequireWrapper);
    ReplaceGlobalKeepingOld(L, "dofile", DoFileFn);
    ReplaceGlobalKeepingOld(L, "loadfile", LoadFileFn);
    ReplaceGlobalKeepingOld(L, "print", PrintFn);
    lua_pushcfunction(L, Import);
    lua_setglobal(L, "import");
}

}  // namespace

namespace detail {

int PushTraceback(lua_State* L) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, GetStateData(L)->tracebackRef);
    return lua_gettop(L);
}

MemoryAccount* AccountOf(lua_State* L) noexcept {
    StateData* sd = GetStateData(L);
    return sd && sd->owner ? &sd->owner->memoryAccount() : nullptr;
}

int ScriptCall(lua_State* L, int nargs, int nresults, int errIdx, lua_State* from) noexcept {
    MemoryAccount* m = AccountOf(L);
    if (!m) return from ? lua_resume(L, from, nargs) : lua_pcall(L, nargs, nresults, errIdx);
    const int depth = m->nativeDepth;
    const bool overdrawn = m->overdrawn;
    m->nativeDepth = 0;
    m->overdrawn = false;
    int status = from ? lua_resume(L, from, nargs) : lua_pcall(L, nargs, nresults, errIdx);
    m->nativeDepth = depth;
    m->overdrawn = overdrawn;
    return status;
}

void PCall(lua_State* L, int nargs, int nresults, int errIdx, bool script) {
    if ((script ? ScriptCall(L, nargs, nresults, errIdx) : lua_pcall(L, nargs, nresults, errIdx)) == LUA_OK) return;
    std::size_t n = 0;
    const char* s = lua_tolstring(L, -1, &n);
    throw ScriptError(s ? std::string(s, n) : std::string("(error object is not a string)"));
}

[[noreturn]] void ThrowConversion(lua_State* L, int idx, const std::string& expected, const char* what) {
    throw ScriptError(std::string(what) + " must be " + expected + ", got " + ValueTypeName(L, idx));
}

lua_State* RequireState(const LuaRef& r) {
    lua_State* L = r.state();
    if (L) return L;
    throw ScriptError(r.core() ? "the Lua state has been closed" : "attempt to use an empty Lua reference");
}

}  // namespace detail

LuaState::LuaState() : m_Core(std::make_shared<StateCore>()), m_Data(std::make_unique<StateData>()) {
    m_Data->owner = this;
    m_Data->serial = ++s_NextSerial;
    m_Memory.limit = s_DefaultMemoryLimit;
    lua_State* L = lua_newstate(Alloc, &m_Memory);
    if (!L) std::abort();
    *static_cast<StateData**>(lua_getextraspace(L)) = m_Data.get();
    lua_atpanic(L, Panic);
    m_Core->L = L;
    luaL_openlibs(L);

    lua_pushcfunction(L, Traceback);
    m_Data->tracebackRef = luaL_ref(L, LUA_REGISTRYINDEX);
    auto weak = [L] {
        lua_newtable(L);
        lua_createtable(L, 0, 1);
        lua_pushliteral(L, "v");
        lua_setfield(L, -2, "__mode");
        lua_setmetatable(L, -2);
        return luaL_ref(L, LUA_REGISTRYINDEX);
    };
    m_Data->engineCacheRef = weak();
    m_Data->sharedCacheRef = weak();
    InstallLoaderHooks(L);
}

LuaState::~LuaState() {
    lua_State* L = m_Core->L;
    // References released while the state closes (by finalisers) must not
    // touch it any more.
    m_Core->L = nullptr;
    lua_close(L);
}

LuaState* LuaState::From(lua_State* L) noexcept {
    if (!L) return nullptr;
    StateData* sd = GetStateData(L);
    return sd ? sd->owner : nullptr;
}

void LuaState::DoString(std::string_view code, std::string_view chunkName) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    std::string name(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") != LUA_OK)
        throw ScriptError(lua_tostring(L, -1));
    detail::PCall(L, 0, 0, h);
}

LuaFunctionRef LuaState::Load(std::string_view code, std::string_view chunkName) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    std::string name(chunkName);
    if (luaL_loadbufferx(L, code.data(), code.size(), name.c_str(), "t") != LUA_OK)
        throw ScriptError(lua_tostring(L, -1));
    return LuaFunctionRef(LuaRef::Pop(L));
}

void LuaState::DoFile(const std::string& name) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    lua_pushcfunction(L, RunFile);
    lua_pushlstring(L, name.data(), name.size());
    detail::PCall(L, 1, 0, h);
}

LuaRef LuaState::Require(const std::string& name) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    lua_pushcfunction(L, RequireFn);
    lua_pushlstring(L, name.data(), name.size());
    detail::PCall(L, 1, 1, h);
    return LuaRef::FromStack(L, -1);
}

LuaRef LuaState::GetGlobal(std::string_view path) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    detail::PushGlobalPath(L, path);
    return LuaRef::FromStack(L, -1);
}

void LuaState::SetGlobal(std::string_view path, const LuaRef& value) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) {
        lua_pushglobaltable(L);
    } else {
        detail::PushGlobalPathParent(L, path.substr(0, dot));
    }
    std::string_view leaf = dot == std::string_view::npos ? path : path.substr(dot + 1);
    if (leaf.empty()) throw ArgumentException("invalid global path '" + std::string(path) + "'", "path");
    lua_pushlstring(L, leaf.data(), leaf.size());
    value.Push(L);
    lua_rawset(L, -3);
}

LuaTableRef LuaState::Globals() {
    lua_State* L = this->L();
    lua_pushglobaltable(L);
    return LuaTableRef(LuaRef::Pop(L));
}

LuaTableRef LuaState::NewTable() {
    lua_State* L = this->L();
    lua_newtable(L);
    return LuaTableRef(LuaRef::Pop(L));
}

void LuaState::CollectGarbage() { lua_gc(L(), LUA_GCCOLLECT, 0); }

std::size_t LuaState::MemoryBytes() const noexcept { return m_Memory.used; }

void LuaState::SetDefaultMemoryLimit(std::size_t bytes) noexcept { s_DefaultMemoryLimit = bytes; }

std::size_t LuaState::DefaultMemoryLimit() noexcept { return s_DefaultMemoryLimit; }

void LuaState::SetPrintHandler(std::function<void(std::string_view)> handler) { m_Data->print = std::move(handler); }

void LuaState::SetFileLoader(FileLoader loader) { Loader() = std::move(loader); }

const FileLoader& LuaState::GetFileLoader() noexcept { return Loader(); }

void LuaState::ReportLoadedPath(std::string path) { LoadedPath() = std::move(path); }

const std::string* LuaState::SourcePathOf(std::string_view chunk) const noexcept {
    auto it = m_SourcePaths.find(chunk);
    return it == m_SourcePaths.end() ? nullptr : &it->second;
}

void LuaState::SetSourcePath(std::string chunk, std::string path) { m_SourcePaths[std::move(chunk)] = std::move(path); }

}  // namespace vanta::lua
