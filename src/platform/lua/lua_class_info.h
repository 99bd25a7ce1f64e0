// The binder's registry: what a bound class is at run time, how its values sit
// in userdata, and the per-state tables behind them. Used by the templates of
// lua_stack.h / lua_function.h / lua_class.h; scripts never see these types.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/engine/objects/object.h"
#include "platform/lua/lua_api.h"

namespace vanta::lua {

class LuaState;
struct ClassInfo;
struct Method;

// How a userdata holds its C++ value.
enum class Holder : std::uint8_t {
    Value,   // a copy stored inside the userdata
    Shared,  // a std::shared_ptr owning the object
    Engine,  // an engine object owned by the engine, held weakly
};

// Common head of every bound userdata. `ptr` points at the value as the C++
// type of `cls` (never a base subobject), so reaching a base goes through the
// toBase casts of the class chain.
struct Box {
    ClassInfo* cls;
    void* ptr;
    Holder holder;
};

struct SharedBox : Box {
    std::shared_ptr<void> owner;
};

struct EngineBox : Box {
    engine::ObjRef<engine::Object> ref;
    bool alive() const noexcept { return ref.get() != nullptr; }
};

template <class T>
struct ValueBox : Box {
    alignas(T) unsigned char storage[sizeof(T)];
};

// Kind of a registered class: its values are engine objects, shared objects or
// value copies. Enumerations are tables and have no ClassInfo.
enum class ClassKind : std::uint8_t { Engine, Shared, Value };

// --- what an API reference needs (recorded at registration; calls never read it) ---

// The Lua Language Server type of a C++ type ("integer", "Vector3",
// "fun(width: integer, height: integer)"), computed when asked: class and
// enumeration names are known only once everything is registered.
using ScriptTypeFn = std::string (*)(lua_State* L);

// One script-visible parameter of an overload.
struct ParamInfo {
    ScriptTypeFn type = nullptr;
    bool optional = false;  // may be left out
    bool nilable = false;   // takes nil (object pointers)
    bool rest = false;      // takes every remaining argument
};

// One callable C++ function behind a script name (one of possibly many
// overloads). None of these throw or raise.
struct Overload {
    virtual ~Overload() = default;
    // Match quality of the arguments first..first+nargs-1: 0 = no match, higher
    // is better (an exact type scores above a conversion).
    virtual int Score(lua_State* L, int first, int nargs) const noexcept = 0;
    // Converts the arguments, calls, pushes the results. Returns their count, or
    // kRaise with the error message pushed.
    virtual int Invoke(lua_State* L, int first, const Method& m) noexcept = 0;
    // "(integer, string)" for messages.
    virtual std::string Signature(lua_State* L, bool skipSelf) const = 0;
    // Offset (0-based, from the first argument) of the first argument that its
    // parameter rejects, with what that parameter expects; -1 when all fit.
    virtual int FirstMismatch(lua_State* L, int first, int nargs, std::string& expected) const = 0;
    int minArgs = 0;
    int maxArgs = 0;  // -1: any number

    // For references, from the C++ signature: parameters (self first for
    // instance methods) and results; parameter names (self excluded) from
    // .Args (string literals), possibly fewer than the parameters. Empty when
    // not described.
    std::span<const ParamInfo> params;
    std::span<const ScriptTypeFn> results;
    std::vector<const char*> names;
};

// An overload set under one qualified script name ("ListInt.Insert").
struct Method {
    std::string name;
    bool instance = false;  // the first argument is self
    bool meta = false;      // a metamethod ("Vector2.__add")
    std::vector<std::unique_ptr<Overload>> overloads;
    // A hand-written function (RawMethod) has no overloads; .Args and .Returns
    // say what it takes and gives ("key: string", "...").
    lua_CFunction raw = nullptr;
    std::vector<const char*> rawParams;
    std::vector<const char*> rawResults;

    // Picks the overload for the nargs arguments starting at first and calls it.
    // Returns the result count or kRaise (message pushed). `atTop`: the
    // arguments already end at the stack top.
    int Call(lua_State* L, int first, int nargs, bool atTop = false) const noexcept;
};

struct Property {
    std::string name;  // qualified
    std::unique_ptr<Method> get;  // (self) or ()
    std::unique_ptr<Method> set;  // (self, value) or (value)
    bool event = false;           // write-only multicast field
    bool isStatic = false;        // a member of the class table
    // Events: the handler's argument types, and their names from .Args.
    std::span<const ScriptTypeFn> eventArgs;
    std::vector<const char*> eventArgNames;
};

// A registered enumeration: its values in registration order.
struct EnumInfo {
    std::string name;
    std::type_index type = typeid(void);
    std::vector<std::pair<std::string, lua_Integer>> values;
};

struct ClassInfo {
    std::string name;     // script name, "Vanta.UIViewRoot"
    std::string cppName;  // for messages about unregistered bases
    std::type_index type = typeid(void);
    ClassKind kind = ClassKind::Shared;
    ClassInfo* base = nullptr;
    void* (*toBase)(void*) = nullptr;
    // Engine classes: Object* -> pointer as this class, and the dynamic type test.
    void* (*fromObject)(engine::Object*) = nullptr;
    bool (*isInstance)(const engine::Object*) = nullptr;
    // Value boxes: destroys the stored value.
    void (*destroyValue)(void*) = nullptr;
    // Text classes ("String") convert to Lua strings where text is expected.
    bool (*asText)(const void*, std::string&) = nullptr;

    int metatableRef = LUA_NOREF;   // userdata metatable
    int classTableRef = LUA_NOREF;  // the script-visible class table
    int membersRef = LUA_NOREF;     // own instance members: name -> function | Property*
    int staticsRef = LUA_NOREF;     // own static properties: name -> Property*
    const void* metatablePtr = nullptr;
    std::uint64_t cacheVersion = 0;
    int indexFnRef = LUA_NOREF;  // the __index function (the metatable may hold a table instead)
    bool tableIndex = false;     // __index is the flattened method table

    Method* ctor = nullptr;
    Property* indexer = nullptr;
    std::vector<std::unique_ptr<Method>> methods;  // typed, raw and meta, in registration order
    std::vector<std::unique_ptr<Property>> properties;  // the indexer too
    // Members RemoveMember took out: kept, since a script may still hold a
    // function that points at its method.
    std::vector<std::unique_ptr<Method>> removedMethods;
    std::vector<std::unique_ptr<Property>> removedProperties;

    bool IsA(const ClassInfo* other) const noexcept {
        for (const ClassInfo* c = this; c; c = c->base)
            if (c == other) return true;
        return false;
    }
    // Pointer of this class's value (p) as `target`, which must be in the chain.
    static void* Upcast(const ClassInfo* from, void* p, const ClassInfo* target) noexcept {
        for (const ClassInfo* c = from; c && c != target; c = c->base) p = c->toBase(p);
        return p;
    }
};

struct StateData {
    LuaState* owner = nullptr;
    std::uint64_t serial = 0;        // unique per state for the life of the process
    std::uint64_t memberVersion = 1;  // bumped whenever any class gains a member
    std::vector<std::unique_ptr<ClassInfo>> classes;
    std::unordered_map<std::type_index, ClassInfo*> byType;
    // Dynamic types of engine and shared objects already seen -> class to use.
    std::unordered_map<std::type_index, ClassInfo*> dynamicTypes;
    std::unordered_map<std::string, ClassInfo*> byName;
    std::vector<std::unique_ptr<EnumInfo>> enums;
    std::unordered_map<std::type_index, EnumInfo*> enumsByType;
    // Script names of classes and enumerations, in the order they were first
    // registered (the server reads which names each binder added).
    std::vector<std::string> registered;
    int engineCacheRef = LUA_NOREF;  // weak: instance id -> userdata
    int sharedCacheRef = LUA_NOREF;  // weak: object address -> userdata
    int tracebackRef = LUA_NOREF;
    std::function<void(std::string_view)> print;
    std::size_t memory = 0;  // bytes the state has allocated
    // The last userdata ToBox verified; cleared by its __gc, so an address
    // reused by another userdata is never taken for it.
    void* lastBox = nullptr;
    std::vector<ClassInfo*> tableIndexed;  // classes whose __index is a table now
    std::vector<std::unique_ptr<Method>> functions;  // free functions registered by name
};

inline StateData* GetStateData(lua_State* L) noexcept {
    return *static_cast<StateData**>(lua_getextraspace(L));
}

// Per-type cache of the class lookup, keyed by the state's serial.
template <class T>
struct ClassSlot {
    static inline std::uint64_t serial = 0;
    static inline ClassInfo* info = nullptr;
};

template <class T>
ClassInfo* FindClass(lua_State* L) noexcept {
    StateData* sd = GetStateData(L);
    if (ClassSlot<T>::serial == sd->serial) return ClassSlot<T>::info;
    auto it = sd->byType.find(typeid(T));
    if (it == sd->byType.end()) return nullptr;
    ClassSlot<T>::serial = sd->serial;
    ClassSlot<T>::info = it->second;
    return it->second;
}

// --- userdata access (never raise) ---

// The box at idx when it is a bound userdata of this state, else null.
Box* ToBox(lua_State* L, int idx) noexcept;
// The box at idx when its class is `cls` or derives from it.
inline Box* ToBoxOf(lua_State* L, int idx, const ClassInfo* cls) noexcept {
    Box* b = ToBox(L, idx);
    return b && cls && b->cls->IsA(cls) ? b : nullptr;
}
// Readable name of the Lua value at idx: a bound class name or the Lua type.
const char* ValueTypeName(lua_State* L, int idx) noexcept;

// --- pushing boxes (never raise; allocation failure ends the process) ---

void PushEngineObject(lua_State* L, engine::Object* obj, ClassInfo* staticCls);
void PushSharedObject(lua_State* L, std::shared_ptr<void> owner, void* ptr, ClassInfo* cls,
                      const void* identity);
// Allocates a value box for cls, with its metatable set; the caller constructs
// the value in `storage` right after (size is the box's full size).
void* NewValueBox(lua_State* L, ClassInfo* cls, std::size_t size);
// Dynamic class of an engine object: its exact registered type, else the most
// derived registered class it is an instance of (at least staticCls).
ClassInfo* ResolveEngineClass(lua_State* L, engine::Object* obj, ClassInfo* staticCls);
ClassInfo* ResolveSharedClass(lua_State* L, const std::type_info& dynamic, ClassInfo* staticCls);

// Builds "name: message" style texts; defined in lua_function.cpp.
std::string DemangledName(const std::type_info& t);

}  // namespace vanta::lua
