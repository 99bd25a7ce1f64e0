/*
 * Exposes asset loading, scene object pooling and scene switching to Lua. The Stack specialisation
 * turns a script's type argument into an AssetType, and the asset loading methods rely on it for
 * their second parameter. The Bind functions then register class tables whose lambdas mostly
 * forward to C++, filling in omitted callbacks and choosing between overloads. The specialisation
 * has to stay above BindAssets, since the templates instantiated there look it up.
 */
#include "vanta/script/assets_bind.h"

#include <string>

#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/object_type.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/lua/lua_binding.h"
#include "vanta/assets/scene_helper.h"
#include "vanta/assets/assets.h"
#include "vanta/pool/disposable.h"
#include "vanta/assets/scene_object_pool.h"

namespace vanta::lua {

// The type argument of Assets.LoadAsset: a bound engine class table (TextAsset,
// SceneObject, a component class), a type name, or nil for any object.
template <>
struct Stack<vanta::AssetType> {
    // Ranks an argument for overload matching: a bound class table is exact, while a string, nil
    // or an absent argument only converts. A plain table with no class behind it does not match,
    // and neither does a number, although Lua itself could turn one into a string.
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TTABLE) return ClassOfTable(L, idx) ? kExact : kNoMatch;
        if (t == LUA_TSTRING) return kConvert;
        // LUA_TNONE is -1 and LUA_TNIL is 0, so this one comparison covers both an absent argument
        // and an explicit nil.
        return t <= LUA_TNIL ? kConvert : kNoMatch;
    }
    // Resolves the argument in the order absent or nil, string, class table. Values that Score
    // rejects can still end in the exception below, so a direct caller gets an error instead of a
    // default type.
    static vanta::AssetType Get(lua_State* L, int idx) {
        int t = lua_type(L, idx);
        if (t <= LUA_TNIL) return vanta::AssetType();
        if (t == LUA_TSTRING) return ByName(lua_tostring(L, idx));
        ClassInfo* c = ClassOfTable(L, idx);
        if (!c) throw ArgumentException("The type is not a bound class.", "type");
        // Object types are tried before component types, the same order ByName uses, so a class
        // gives the same result by table or by name when both lookups know it.
        if (const engine::ObjectType* o = engine::ObjectType::Find(c->type)) return vanta::AssetType::From(*o);
        for (const engine::ComponentType* ct : engine::ComponentTypes::All())
            if (ct->typeIndex() == c->type) return vanta::AssetType::From(engine::ObjectType::ForComponent(*ct));
        throw ArgumentException("'" + c->name + "' is not an asset or component type.", "type");
    }
    // The conversion is one-way: whatever type is passed, Lua receives nil, which Get would read
    // back as the default AssetType.
    static void Push(lua_State* L, const vanta::AssetType&) { lua_pushnil(L); }
    static std::string Name(lua_State*) { return "type"; }
    static constexpr const char* kScriptType = "table|string|nil";

private:
    // An unknown name throws instead of falling back to the default type, so a misspelt name is
    // not treated like nil.
    static vanta::AssetType ByName(const std::string& name) {
        if (const engine::ObjectType* o = engine::ObjectType::Find(name)) return vanta::AssetType::From(*o);
        if (const engine::ComponentType* ct = engine::ComponentTypes::Find(name))
            return vanta::AssetType::From(engine::ObjectType::ForComponent(*ct));
        throw ArgumentException("'" + name + "' names no asset or component type.", "type");
    }
};

}  // namespace vanta::lua

namespace vanta::script {

namespace {
// Supplies a distinct C++ type for the class table; the functions registered on it come from
// SceneHelper.
struct SceneHelperFacade {};
}  // namespace

void BindAssets(lua::LuaState& s) {
    lua::Class<Assets>(s, "Vanta.Assets")
        .StaticMethod("Initialize", [](Assets::ResourceLocation l) { Assets::Initialize(l); }).Args("location")
        .StaticMethod("LoadAsset", [](std::string_view path, AssetType type) { return Assets::LoadAsset(path, type); })
        .Args("path", "type")
        .StaticMethod("LoadAssetAsync", [](std::string_view path, AssetType type, Assets::LoadCallback callback) {
            // The script gets no return value from this form, so the callback is its only link to
            // the outcome.
            Assets::LoadAssetAsync(path, type, std::move(callback));
        }).Args("path", "type", "callback")
        .StaticMethod("LoadScene", [](std::string_view path) { Assets::LoadScene(path); }).Args("path")
        .StaticMethod("LoadBytes", [](std::string_view path) { return Assets::LoadBytes(path); }).Args("path")
        .StaticMethod("UnloadAllAssets", [] { Assets::UnloadAllAssets(); })
        .StaticMethod("UnloadUnusedAssets", [] { Assets::UnloadUnusedAssets(); });
}

void BindResourceLocation(lua::LuaState& s) {
    using L = Assets::ResourceLocation;
    lua::Enum<L>(s, "Vanta.Assets.ResourceLocation")
        .Value("Local", L::Local)
        .Value("HotUpdate", L::HotUpdate)
        .Value("PkgUpdate", L::PkgUpdate);
}

// The constructor forms differ by argument count: a name, a name and a flag, or a name, a parent
// and a flag. Giving a parent therefore means giving the flag as well. Each factory returns a
// shared_ptr, so the pool lives as long as some handle to it does.
void BindSceneObjectPool(lua::LuaState& s) {
    using P = SceneObjectPool;
    using A = P::ObjectAction;
    lua::Class<P>(s, "Vanta.SceneObjectPool")
        .Base<Disposable>()
        .Factory([](std::string name) { return std::make_shared<P>(std::move(name)); },
                 [](std::string name, bool dontDestroyOnLoad) { return std::make_shared<P>(std::move(name), dontDestroyOnLoad); })
        .Args("name", "dontDestroyOnLoad")
        .Factory([](std::string name, engine::Transform* parent, bool dontDestroyOnLoad) {
            return std::make_shared<P>(std::move(name), parent, dontDestroyOnLoad);
        }).Args("name", "parent", "dontDestroyOnLoad")
        .Method("BorrowObject", [](P& p, std::string_view path, std::optional<A> onReset) {
            // An omitted onReset becomes an empty action, since the C++ method takes an action and
            // not an optional.
            return p.BorrowObject(path, onReset ? std::move(*onReset) : A());
        }).Args("path", "onReset")
        .Method("BorrowObjectAsync", [](P& p, std::string_view path, A onComplete) { p.BorrowObjectAsync(path, std::move(onComplete)); })
        .Args("path", "onComplete")
        .Method("BorrowObjectAsync", [](P& p, std::string_view path, A onReset, A onComplete) {
            // The position of a callback depends on the count: in (path, f) f is onComplete, but
            // in (path, f, g) f is onReset and g is onComplete.
            p.BorrowObjectAsync(path, std::move(onReset), std::move(onComplete));
        }).Args("path", "onReset", "onComplete")
        .Method("ReturnObject", [](P& p, engine::SceneObject* go) { p.ReturnObject(go); }).Args("go");
}

// LoadScene and LoadSceneAsync are each registered twice, with and without the additive flag
// before the callback.
void BindSceneHelper(lua::LuaState& s) {
    using H = SceneHelper;
    lua::Class<SceneHelperFacade>(s, "Vanta.SceneHelper")
        .StaticMethod("GetActiveScene", &H::GetActiveScene)
        .StaticMethod("CreateScene", [](std::string_view name) { return H::CreateScene(name); }).Args("sceneName")
        .StaticMethod("IsSceneLoaded", [](std::string_view name) { return H::IsSceneLoaded(name); }).Args("sceneName")
        .StaticMethod("LoadScene", [](std::string_view path, Action done) { H::LoadScene(path, std::move(done)); })
        .Args("scenePath", "onComplete")
        .StaticMethod("LoadScene", [](std::string_view path, bool additive, Action done) { H::LoadScene(path, additive, std::move(done)); })
        .Args("scenePath", "additive", "onComplete")
        .StaticMethod("LoadSceneAsync", [](std::string_view path, Action done) { H::LoadSceneAsync(path, std::move(done)); })
        .Args("scenePath", "onComplete")
        .StaticMethod("LoadSceneAsync", [](std::string_view path, bool additive, Action done) {
            H::LoadSceneAsync(path, additive, std::move(done));
        }).Args("scenePath", "additive", "onComplete")
        .StaticMethod("UnloadScene", [](std::string_view name) { return H::UnloadScene(name); }).Args("sceneName")
        .StaticMethod("UnloadSceneAsync", [](std::string_view name, Action done) { H::UnloadSceneAsync(name, std::move(done)); })
        .Args("sceneName", "onComplete")
        .StaticMethod("CheckSceneOrLoadAsset", [](std::string_view path, std::string_view name) {
            H::CheckSceneOrLoadAsset(path, name);
        }).Args("scenePath", "sceneName");
}

}  // namespace vanta::script
