// LuaState: owns one Lua 5.3 state with its libraries, the binder's class
// registry and the hooks the script host installs (file loader, print).
//
// Every call into Lua from here is protected and a Lua error comes back as
// vanta::ScriptError carrying the message and the Lua traceback.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

struct lua_State;

namespace vanta::lua {

struct StateData;
class LuaRef;
class LuaTableRef;
class LuaFunctionRef;

// Shared by the state and every reference into it, so a reference that outlives
// the state releases nothing and reads as nil.
struct StateCore {
    lua_State* L = nullptr;  // main thread; null once the state is closed
    std::int64_t liveRefs = 0;
};

// What a state has allocated and may allocate. Above the limit, an allocation
// the VM makes while script code runs fails, so the script gets Lua's usual
// catchable "not enough memory"; one made while C++ code runs (the host, or a
// bound function the script called) goes ahead, and the error is raised when
// the bound function returns to the script. So no Lua error unwinds C++ frames.
struct MemoryAccount {
    std::size_t used = 0;
    std::size_t limit = 0;
    int nativeDepth = 1;     // > 0 while C++ code runs; script code runs at 0
    bool overdrawn = false;  // the running native call went past the limit
};

// Module or file name -> the file's bytes, or nullopt when no location has it.
// A loader may also throw (vanta::Exception); the message becomes the Lua error
// of the require or run-file that asked.
using FileLoader = std::function<std::optional<std::string>(const std::string& name)>;

class LuaState {
public:
    LuaState();
    ~LuaState();
    LuaState(const LuaState&) = delete;
    LuaState& operator=(const LuaState&) = delete;

    lua_State* L() const noexcept { return m_Core->L; }
    // The owner of any thread of a state created here (null for foreign states).
    static LuaState* From(lua_State* L) noexcept;
    StateData& data() noexcept { return *m_Data; }
    const std::shared_ptr<StateCore>& core() const noexcept { return m_Core; }

    // Runs a text chunk; syntax and runtime errors throw ScriptError.
    void DoString(std::string_view code, std::string_view chunkName);
    // Compiles a text chunk without running it. Binary chunks are refused: the VM
    // does not verify bytecode, so only source is loaded.
    LuaFunctionRef Load(std::string_view code, std::string_view chunkName);
    // Runs a script file by module name through the file loader (run-file).
    void DoFile(const std::string& name);
    // require(name); returns the module's value.
    LuaRef Require(const std::string& name);

    // Dotted paths: "A.b" is field b of the global table A. Setting creates
    // missing tables on the way; getting reads nil through missing ones.
    LuaRef GetGlobal(std::string_view path);
    void SetGlobal(std::string_view path, const LuaRef& value);
    template <class T>
        requires(!std::is_base_of_v<LuaRef, std::remove_cvref_t<T>>)
    void SetGlobal(std::string_view path, T&& value);  // lua_stack.h
    LuaTableRef Globals();
    LuaTableRef NewTable();

    // Registry references held from C++ right now (LuaRef and everything built
    // on it: delegates, script routines). Tests compare it with a baseline.
    std::int64_t LiveRefCount() const noexcept { return m_Core->liveRefs; }
    void CollectGarbage();
    std::size_t MemoryBytes() const noexcept;
    // The memory limit of this state (bytes) and the one new states start with
    // (1 GiB unless set, e.g. by the player's --lua-memory).
    void SetMemoryLimit(std::size_t bytes) noexcept { m_Memory.limit = bytes; }
    std::size_t memoryLimit() const noexcept { return m_Memory.limit; }
    static void SetDefaultMemoryLimit(std::size_t bytes) noexcept;
    static std::size_t DefaultMemoryLimit() noexcept;
    static constexpr std::size_t kDefaultMemoryLimit = std::size_t(1) << 30;
    MemoryAccount& memoryAccount() noexcept { return m_Memory; }

    // Hook for `print`; without one, print writes to standard output as Lua does.
    void SetPrintHandler(std::function<void(std::string_view)> handler);

    // The file loader serves require, dofile, loadfile and DoFile of every state.
    static void SetFileLoader(FileLoader loader);
    static const FileLoader& GetFileLoader() noexcept;
    // Called by a file loader to say where the bytes it is returning came from;
    // errors raised in that chunk then name the file as well as the module.
    static void ReportLoadedPath(std::string path);
    // The file a chunk ("Launch.Launcher") was last loaded from, or null.
    const std::string* SourcePathOf(std::string_view chunk) const noexcept;
    void SetSourcePath(std::string chunk, std::string path);

private:
    MemoryAccount m_Memory;
    std::shared_ptr<StateCore> m_Core;
    std::unique_ptr<StateData> m_Data;
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>()(s); }
    };
    // chunk name -> file; looked up without allocating, from the error handler
    std::unordered_map<std::string, std::string, NameHash, std::equal_to<>> m_SourcePaths;
};

}  // namespace vanta::lua
