/*
 * Resolves an asset path to an object by trying the weak cache, then the bundle the index names,
 * then the built-in resources. LoadAsset does this within one call, while LoadRoutine spreads the
 * same steps over frames on a host component. Both use GetAssetName first, because the name it
 * returns is the cache key. Cache entries do not keep objects alive, so SweepRoutine clears out
 * the dead ones and then lets the bundles end their use. EnsureInitialised has to run before a
 * load, since it registers the component types and the built-in loader and subscribes the unload
 * hooks.
 */
#include "vanta/assets/assets.h"

#include <filesystem>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/package_resources.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/native/native_library.h"
#include "vanta/app/vanta_helper.h"
#include "vanta/assets/assets_internal.h"
#include "platform/core/test_resets.h"

namespace vanta {

using engine::Object;
using engine::SceneObject;
using namespace assets_internal;

namespace assets_internal {

namespace {
// Fixes the second argument so that the native call fits the FileReader signature.
std::optional<Bytes> ReadThroughNativeLibrary(const std::string& path) { return native::GetFileData(path, 0); }
}  // namespace

State& S() {
    // Allocated once and never deleted, so it stays valid for code that still runs during program
    // exit. The reader is set here because LoadBytes works without EnsureInitialised.
    static State* s = [] {
        auto* st = new State;
        st->fileReader = Assets::FileReader(&ReadThroughNativeLibrary);
        return st;
    }();
    return *s;
}

}  // namespace assets_internal

namespace {

// The final path component has a dot that is not its last character.
bool HasExtension(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "a.b/c" has no extension, "a/b.png" has
    // one, and "a/b." fails the next test because nothing follows the dot.
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return false;
    return dot + 1 < path.size();
}

// Drops the final component's extension, its dot included.
std::string_view RemoveExtension(std::string_view path) {
    std::size_t slash = path.rfind('/');
    std::size_t dot = path.rfind('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash)) return path;
    // Cuts at the last dot only: "ui/icon.png" gives "ui/icon" and "a/b.c.d" gives "a/b.c".
    return path.substr(0, dot);
}

}  // namespace

bool AssetType::IsSceneObject() const noexcept { return m_Type == &engine::ObjectType::Of<SceneObject>(); }

void Assets::EnsureInitialised() {
    State& s = S();
    if (s.initialised) return;
    // Set first, so a call made from within the steps below returns at once instead of starting
    // over.
    s.initialised = true;
    engine::ComponentTypes::Register<TemplateObject>();
    engine::ComponentTypes::Register<AssetsBehaviour>();
    // Built-in resources come from the package folder.
    engine::PackageResources::Install();
    s.m_AssetsBehaviour = game::VantaHelper::CreateModule<AssetsBehaviour>();
    // Every scene unload ends with a sweep; a script reload starts from scratch.
    if (!s.onSceneUnloaded) s.onSceneUnloaded = [](engine::Scene*) { Assets::UnloadUnusedAssets(); };
    if (!s.onInternalReload) s.onInternalReload = [] { Assets::UnloadAllAssets(); };
    // Removing before adding leaves exactly one subscription however often this runs. It works
    // because the delegates are kept in the state and the same ones are passed each time.
    engine::SceneManager::sceneUnloaded.Remove(s.onSceneUnloaded);
    engine::SceneManager::sceneUnloaded.Add(s.onSceneUnloaded);
    game::VantaHelper::onInternalReload.Remove(s.onInternalReload);
    game::VantaHelper::onInternalReload.Add(s.onInternalReload);
}

Assets::AssetsBehaviour* Assets::assetsBehaviour() {
    EnsureInitialised();
    State& s = S();
    // The host object may have gone (an engine reset): make the module again.
    if (!s.m_AssetsBehaviour) s.m_AssetsBehaviour = game::VantaHelper::CreateModule<AssetsBehaviour>();
    // Still null when the host object itself is gone, since CreateModule then has nothing to add
    // to; callers have to check.
    return s.m_AssetsBehaviour.get();
}

// ---- stored-asset table ----

std::string Assets::GetAssetPath(const StoredAsset& entry) {
    // The two kinds differ in the slash: "a.awb" below the asset folder gets one here, while a
    // packaged path such as "/a.awb" brings its own.
    if (entry.underAssetsPath) return game::VantaHelper::assetsPath() + "/" + entry.path;
    return game::VantaHelper::staticAssetsPath() + entry.path;
}

void Assets::AddStoredAsset(std::string name, std::string path, bool underAssetsPath) {
    auto& table = S().m_StoredAssets;
    // Checked before anything is moved, so the message can still use the name and the first entry
    // stays as it was.
    if (table.count(name))
        throw ArgumentException("An item with the same key has already been added. Key: " + name, "key");
    table.emplace(std::move(name), StoredAsset{std::move(path), underAssetsPath});
}

const Assets::StoredAsset* Assets::FindStoredAsset(std::string_view name) {
    auto& table = S().m_StoredAssets;
    auto it = table.find(std::string(name));
    // The pointer stays valid while other names are added, but not after this entry is removed or
    // the table is cleared.
    return it == table.end() ? nullptr : &it->second;
}

const Assets::StoredAssetTable& Assets::storedAssets() { return S().m_StoredAssets; }

void Assets::ClearStoredAssets() { S().m_StoredAssets.clear(); }

// ---- weak references and the cache ----

std::shared_ptr<Assets::WeakRef> Assets::TakeRef(Object* target) {
    std::shared_ptr<WeakRef> ref = S().m_ObjRefPool.Get();
    ref->target = target;
    return ref;
}

// Takes over the caller's reference. It must have left the cache by then, or the pool could hand
// it out for another object while an entry still points to it.
void Assets::ReleaseRef(std::shared_ptr<WeakRef> ref) {
    if (ref) S().m_ObjRefPool.Release(std::move(ref));
}

Object* Assets::TryGetCacheValue(const std::string& name, const AssetType& type) {
    State& s = S();
    // The type is part of the key, so one asset asked for as two types has two entries.
    auto it = s.m_AssetTypeReferences.find(CacheKey{name, type.id()});
    if (it == s.m_AssetTypeReferences.end()) return nullptr;
    if (IsAlive(it->second.get())) return it->second->target.get();
    // Moved out before the erase, which would destroy the entry and lose the reference to the
    // pool.
    std::shared_ptr<WeakRef> dead = std::move(it->second);
    s.m_AssetTypeReferences.erase(it);
    ReleaseRef(std::move(dead));
    return nullptr;
}

void Assets::TrySetCacheValue(const std::string& name, const AssetType& type, Object* obj) {
    // A failed load is not remembered, so the next request for it searches again.
    if (!obj || !obj->alive()) return;
    State& s = S();
    std::shared_ptr<WeakRef> ref = TakeRef(obj);
    auto [it, added] = s.m_AssetTypeReferences.try_emplace(CacheKey{name, type.id()}, ref);
    // When the key exists, the new reference takes the old one's place and the old one goes back
    // to the pool.
    if (!added) ReleaseRef(std::exchange(it->second, std::move(ref)));
}

bool Assets::IsAlive(const WeakRef* reference) noexcept {
    if (!reference) return false;
    Object* o = reference->target.get();
    // Both tests are needed, because the handle can still lead to an object the engine counts as
    // destroyed.
    return o && o->alive();
}

// ---- unloading ----

void Assets::UnloadAllAssets() {
    State& s = S();
    // Stopped first, so that no load resumes later and puts an object into the emptied cache.
    if (engine::Behaviour* host = s.m_AssetsBehaviour.get()) host->StopAllRoutines();
    auto refs = std::move(s.m_AssetTypeReferences);
    // A moved-from map has no guaranteed content, so it is cleared explicitly.
    s.m_AssetTypeReferences.clear();
    for (auto& [key, ref] : refs) ReleaseRef(std::move(ref));
    // Only the contents go; the bundle references keep their places, so the bundle numbers in the
    // index still fit.
    for (auto& b : s.m_ManifestBundles)
        if (b) b->Clear();
}

engine::Routine Assets::SweepRoutine() {
    auto op = engine::Resources::UnloadUnusedAssets();
    // Waits until the engine has freed unused objects, so that those count as dead in the checks
    // below.
    co_await op;
    State& s = S();
    for (auto it = s.m_AssetTypeReferences.begin(); it != s.m_AssetTypeReferences.end();) {
        if (IsAlive(it->second.get())) {
            ++it;
            continue;
        }
        std::shared_ptr<WeakRef> dead = std::move(it->second);
        it = s.m_AssetTypeReferences.erase(it);
        ReleaseRef(std::move(dead));
    }
    // By index: Unref may reach other references through dependencies.
    for (std::size_t i = 0; i < s.m_ManifestBundles.size(); ++i)
        if (BundleReference* b = s.m_ManifestBundles[i].get()) b->Unref(true);
}

void Assets::UnloadUnusedAssets() {
    EnsureInitialised();
    // Runs on the VantaHelper component and not on the loader's own host, so the StopAllRoutines
    // in UnloadAllAssets does not cancel a sweep.
    game::VantaHelper::StartRoutine(SweepRoutine());
}

// ---- loads ----

Assets::BundleReference* Assets::BundleAt(std::int32_t index) {
    auto& list = S().m_ManifestBundles;
    // A number outside the list gives null, which the loads treat like an asset without a bundle
    // and serve from the built-in resources.
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return nullptr;
    return list[static_cast<std::size_t>(index)].get();
}

std::string Assets::GetAssetName(std::string& path, BundleReference*& bundle) {
    bundle = nullptr;
    if (!HasExtension(path)) path.append(kTemplateExtension);
    std::size_t marker = path.rfind(kVantaAssetsMarker);
    // The caller's string is changed too: "x/VantaAssets/ui/main" has become
    // "x/VantaAssets/ui/main.template" above and is now "ui/main.template", the form the index is
    // searched with.
    if (marker != std::string::npos) path.erase(0, marker + kVantaAssetsMarker.size());
    State& s = S();
    auto it = s.m_ManifestAssets.find(path);
    if (it == s.m_ManifestAssets.end()) return path;
    auto [dir, number] = it->second;
    bundle = BundleAt(number);
    // Directory numbers start at 1: with directories "a/" and "b/", number 2 turns "x.png" into
    // "b/x.png". A number outside the list leaves the path without a prefix.
    if (dir >= 1 && static_cast<std::size_t>(dir) <= s.m_ManifestAssetDirectories.size())
        return s.m_ManifestAssetDirectories[static_cast<std::size_t>(dir) - 1] + path;
    return path;
}

std::string Assets::BuiltinResourcePath(std::string_view path) {
    std::size_t marker = path.rfind(kResourcesMarker);
    // "Mod/Resources/ui/a.png" gives "ui/a", but "/Resources/ui/a.png" has its marker at position
    // 0 and gives "/Resources/ui/a".
    if (marker != std::string_view::npos && marker > 0) path.remove_prefix(marker + kResourcesMarker.size());
    return std::string(RemoveExtension(path));
}

Object* Assets::LoadBuiltin(const std::string& normalised, const AssetType& type) {
    std::string path = BuiltinResourcePath(normalised);
    // A path the engine refuses, or a file it cannot read, is a missing asset.
    try {
        if (type.IsComponent()) {
            // A component comes from the root of a template resource.
            auto* so = engine::Resources::Load<SceneObject>(path);
            return so ? so->GetComponent(*type.objectType().componentType()) : nullptr;
        }
        Object* o = engine::Resources::LoadMatching(path, type.matcher());
        // Checked again because a type known only at run time may have no matcher to pass to the
        // engine.
        return type.IsInstance(o) ? o : nullptr;
    } catch (const Exception& e) {
        engine::Log::Error("Assets.LoadAsset(\"" + normalised + "\"): " + e.what());
        return nullptr;
    }
}

Object* Assets::LoadAsset(std::string_view path, const AssetType& type) {
    EnsureInitialised();
    std::string normalised(path);
    BundleReference* bundle = nullptr;
    std::string assetName = GetAssetName(normalised, bundle);
    if (Object* cached = TryGetCacheValue(assetName, type)) return cached;

    // Errors thrown by the bundle reach the caller, while a built-in resource that cannot be read
    // is logged and comes back as null.
    Object* result = bundle ? bundle->LoadAsset(normalised, assetName, type) : LoadBuiltin(normalised, type);
    TrySetCacheValue(assetName, type, result);
    return result;
}

engine::Routine Assets::LoadRoutine(std::string path, AssetType type, LoadCallback callback) {
    int frames = std::uniform_int_distribution<int>(1, 4)(S().random);
    // At least one frame passes, so the callback cannot run before LoadAssetAsync has returned to
    // its caller.
    for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};

    BundleReference* bundle = nullptr;
    std::string assetName = GetAssetName(path, bundle);
    // Looked up after the wait, because another load may have brought in the same asset meanwhile.
    Object* obj = TryGetCacheValue(assetName, type);
    // Handles, not pointers, across frames: what was loaded may go meanwhile.
    engine::ObjRef<Object> result(obj);
    if (!obj) {
        if (bundle) {
            // The lambda may write to the local by reference, since this routine stays suspended
            // here until the bundle's load has ended.
            co_await bundle->LoadAssetAsync(path, assetName, type, [&result](Object* o) { result = o; });
        } else if (type.IsComponent()) {
            auto req = engine::Resources::LoadAsync<SceneObject>(BuiltinResourcePath(path));
            co_await req;
            auto* so = dynamic_cast<SceneObject*>(req->asset());
            result = so ? so->GetComponent(*type.objectType().componentType()) : nullptr;
        } else {
            auto req = engine::Resources::LoadAsyncMatching(BuiltinResourcePath(path), type.matcher());
            co_await req;
            result = req->asset();
        }
    }
    obj = result.get();
    // Skips the write when the cache holds this very object already, as after a cache hit.
    if (obj && obj != TryGetCacheValue(assetName, type)) TrySetCacheValue(assetName, type, obj);
    if (callback) callback(type.IsInstance(obj) ? obj : nullptr);
}

void Assets::LoadAssetAsync(std::string_view path, const AssetType& type, LoadCallback callback) {
    AssetsBehaviour* host = assetsBehaviour();
    // Thrown at once, because without a host the routine could not run and the callback would
    // never come.
    if (!host) throw InvalidOperationException("The asset loader has no routine host (the host object is gone).");
    host->StartRoutine(LoadRoutine(std::string(path), type, std::move(callback)));
}

std::shared_ptr<Assets::Async<Object>> Assets::LoadAssetAsync(std::string_view path, const AssetType& type) {
    auto handle = std::make_shared<Async<Object>>();
    std::weak_ptr<Async<Object>> weak = handle;
    // The weak pointer lets a caller drop the handle early: the load still finishes and its result
    // is ignored.
    LoadAssetAsync(path, type, LoadCallback([weak](Object* o) {
                       if (auto h = weak.lock()) h->Finish(o);
                   }));
    return handle;
}

void Assets::LoadScene(std::string_view path) {
    EnsureInitialised();
    std::string normalised(path);
    BundleReference* bundle = nullptr;
    // Called for the bundle it finds; the returned name is not needed. A scene the index does not
    // place in a bundle needs no further work.
    GetAssetName(normalised, bundle);
    if (bundle) bundle->Ref(true);
}

std::optional<Bytes> Assets::LoadBytes(std::string_view path) {
    State& s = S();
    std::string root = game::VantaHelper::assetsPath();
    std::string file;
    // The slash after the root matters: with root "/d/assets", "/d/assets/a.bin" is looked up as
    // "a.bin", while "/d/assets2/a.bin" counts as an ordinary file.
    if (path.size() > root.size() && path.compare(0, root.size(), root) == 0 && path[root.size()] == '/') {
        const StoredAsset* entry = FindStoredAsset(path.substr(root.size() + 1));
        // A file below the asset folder that the table does not list is not read, even if it
        // exists on disk.
        if (!entry) return std::nullopt;
        file = GetAssetPath(*entry);
    } else {
        std::error_code ec;
        file = std::string(path);
        // With the error code, a path that cannot be examined counts as no file instead of
        // throwing.
        if (path.empty() || !std::filesystem::is_regular_file(file, ec)) return std::nullopt;
    }
    return s.fileReader(file);
}

void Assets::SetFileReader(FileReader reader) {
    S().fileReader = reader ? std::move(reader) : FileReader(&assets_internal::ReadThroughNativeLibrary);
}

// ---- inspection ----

const std::vector<std::unique_ptr<Assets::BundleReference>>& Assets::bundleReferences() { return S().m_ManifestBundles; }

Assets::BundleReference* Assets::FindBundleReference(std::string_view name) {
    for (auto& b : S().m_ManifestBundles)
        if (b && b->name() == name) return b.get();
    return nullptr;
}

const std::vector<std::string>& Assets::directories() { return S().m_ManifestAssetDirectories; }

const std::pair<std::int32_t, std::int32_t>* Assets::FindManifestAsset(std::string_view path) {
    auto& m = S().m_ManifestAssets;
    auto it = m.find(std::string(path));
    return it == m.end() ? nullptr : &it->second;
}

void Assets::ResetForTests() {
    State& s = S();
    // Runs before the tables and the host handle are dropped, because it needs both to stop the
    // loads and clear the bundles.
    UnloadAllAssets();
    s.m_ManifestBundles.clear();
    s.m_ManifestAssets.clear();
    s.m_ManifestAssetDirectories.clear();
    s.m_Manifest = {};
    s.m_StoredAssets.clear();
    s.fileReader = FileReader(&assets_internal::ReadThroughNativeLibrary);
    // The delegates stay in the state after being unsubscribed, and the next EnsureInitialised
    // adds the same ones again.
    if (s.onSceneUnloaded) engine::SceneManager::sceneUnloaded.Remove(s.onSceneUnloaded);
    if (s.onInternalReload) game::VantaHelper::onInternalReload.Remove(s.onInternalReload);
    s.m_AssetsBehaviour = nullptr;
    s.initialised = false;
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("Assets", 400, &Assets::ResetForTests);
}  // namespace

}  // namespace vanta
