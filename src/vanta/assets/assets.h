// The asset loader: every asset the framework and the scripts use is asked for
// here by path. A path is normalised, looked up in the asset index (which names
// the bundle that holds it) and otherwise served from the engine's built-in
// resources; results are cached weakly by (asset name, type). Raw file bytes come
// through the stored-asset table, which maps asset file names to where the files
// lie on the device.
//
// Initialize(location) fills the stored-asset table from one of three places
// (the packaged list "PxPkgAssets.dat" with a local copy of changed files, or the
// native hot-update / package-update lists) and reads the asset index from the
// bundle "VantaAssetIndex.awb". Bundles are reference-counted: a bundle stays in
// use while an object loaded from it, an instance of one of its templates, a load
// from it or one of its scenes is alive; the sweep (UnloadUnusedAssets, run after
// every scene unload) is what ends use.
//
// Names in the lists come from files on the device: a name or stored path that is
// absolute, has a ".." segment or a backslash, or would otherwise leave the asset
// folder is refused (Initialize throws FormatException naming the record), and
// nothing is copied, deleted or written outside the asset folder.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/assets/asset_hold.h"
#include "platform/engine/assets/assets_manifest.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/object_type.h"
#include "platform/engine/objects/routine.h"
#include "vanta/data/bytes.h"

namespace vanta::engine {
class AssetBundle;
class AssetBundleRequest;
class SceneObject;
class Shader;
}  // namespace vanta::engine

namespace vanta {

// The type a load asks for: an engine object class (or a registered component
// type), compared by identity.
class AssetType {
public:
    using Matcher = bool (*)(const engine::Object*);

    // Any engine object.
    AssetType() : AssetType(Of<engine::Object>()) {}
    template <class T>
    static AssetType Of() {
        return AssetType(&engine::ObjectType::Of<T>(), &Matches<T>);
    }
    // A type named at run time (scripts pass classes).
    static AssetType From(const engine::ObjectType& type) noexcept { return AssetType(&type, type.matcher()); }

    std::type_index id() const noexcept { return m_Type->typeIndex(); }
    // Null for types known only at run time; IsInstance always works.
    Matcher matcher() const noexcept { return m_Matcher; }
    const engine::ObjectType& objectType() const noexcept { return *m_Type; }
    bool IsInstance(const engine::Object* o) const { return o && (m_Matcher ? m_Matcher(o) : m_Type->IsInstance(o)); }
    // The scene-object (template) type.
    bool IsSceneObject() const noexcept;
    // A component type (loaded from a template's root).
    bool IsComponent() const noexcept { return m_Type->componentType() != nullptr; }

    friend bool operator==(const AssetType& a, const AssetType& b) noexcept { return a.id() == b.id(); }

private:
    AssetType(const engine::ObjectType* type, Matcher m) noexcept : m_Type(type), m_Matcher(m) {}
    template <class T>
    static bool Matches(const engine::Object* o) {
        return dynamic_cast<const T*>(o) != nullptr;
    }

    const engine::ObjectType* m_Type;
    Matcher m_Matcher;
};

class Assets {
public:
    enum class ResourceLocation : std::int32_t { Local = 0, HotUpdate = 1, PkgUpdate = 2 };

    // Where a stored asset file lies: below assetsPath (underAssetsPath) or in the
    // package's static assets (then `path` begins with "/").
    struct StoredAsset {
        std::string path;
        bool underAssetsPath = false;
    };
    using StoredAssetTable = std::unordered_map<std::string, StoredAsset>;

    // A pooled weak reference (cache entries, per-bundle object lists).
    struct WeakRef {
        engine::ObjRef<engine::Object> target;
    };

    // A loaded (or loadable) bundle of the asset index.
    class BundleReference;
    // Marks templates loaded from bundles; every instance carries a copy.
    class TemplateObject;
    // Hosts the asynchronous loads.
    class AssetsBehaviour;
    // An asynchronous load's handle; a routine can co_await it.
    template <class T>
    class Async;

    // Reads a whole file; nullopt when it cannot be read. Files inside the
    // application package must be readable through it.
    using FileReader = Delegate<std::optional<Bytes>(const std::string& path)>;
    using LoadCallback = ActionOf<engine::Object*>;

    static constexpr std::string_view kCacheListName = "/CacheLocalIndex";
    static constexpr std::string_view kPackagedListName = "PxPkgAssets.dat";

    // ---- asset index and locations ----

    // Rebuilds the stored-asset table and the index tables from `location`.
    // Throws FormatException naming the record for a record with too few fields, a
    // name listed twice or a name that would leave the asset folder; the tables
    // keep what was added before.
    static void Initialize(ResourceLocation location);

    // ---- stored-asset table ----

    // assetsPath + "/" + path, or staticAssetsPath + path.
    static std::string GetAssetPath(const StoredAsset& entry);
    // Throws ArgumentException when the name is listed already.
    static void AddStoredAsset(std::string name, std::string path, bool underAssetsPath);
    static const StoredAsset* FindStoredAsset(std::string_view name);
    static const StoredAssetTable& storedAssets();
    static void ClearStoredAssets();

    // ---- loads ----

    // Normalises `path` in place (".template" appended when it has no extension,
    // everything up to the last "/VantaAssets/" dropped) and returns the asset's
    // name; `bundle` is the bundle that the index names for it, or null.
    static std::string GetAssetName(std::string& path, BundleReference*& bundle);

    // The built-in resource path for a normalised path: what follows the last
    // "/Resources/" (when it occurs after the first character), without extension.
    static std::string BuiltinResourcePath(std::string_view path);

    // The asset at `path` of `type`, or null. Throws the bundle errors ("Can't Find
    // AssetBundle By Bundle. [name]").
    static engine::Object* LoadAsset(std::string_view path, const AssetType& type);
    // Null also when the object found is not a T.
    template <class T>
    static T* LoadAsset(std::string_view path) {
        return dynamic_cast<T*>(LoadAsset(path, AssetType::Of<T>()));
    }

    // The same load over frames; callback(object or null) runs once, on a later
    // frame (after a random delay of 1 to 4 frames). Loads in flight are abandoned
    // (their callbacks never run) by UnloadAllAssets.
    static void LoadAssetAsync(std::string_view path, const AssetType& type, LoadCallback callback);
    template <class T>
    static void LoadAssetAsync(std::string_view path, ActionOf<T*> callback);
    static std::shared_ptr<Async<engine::Object>> LoadAssetAsync(std::string_view path, const AssetType& type);
    template <class T>
    static std::shared_ptr<Async<T>> LoadAssetAsync(std::string_view path);

    // Makes the bundle that holds the scene at `path` loaded and in use.
    static void LoadScene(std::string_view path);

    // The bytes of a file: below assetsPath only when the stored-asset table lists
    // it (by its name relative to assetsPath), elsewhere when the file exists.
    static std::optional<Bytes> LoadBytes(std::string_view path);

    // Starts the sweep: frees unused objects, drops dead cache entries and ends the
    // use of bundles nothing uses any more.
    static void UnloadUnusedAssets();
    // Stops every load in flight, empties the cache and unloads every bundle with
    // its objects.
    static void UnloadAllAssets();

    // The target exists and is not a destroyed engine object.
    static bool IsAlive(const WeakRef* reference) noexcept;

    // The reader behind LoadBytes; the default is the native library's
    // GetFileData(path, 0). Null restores the default.
    static void SetFileReader(FileReader reader);

    // ---- inspection ----

    // The index's bundles, in index order (empty until an index was read).
    static const std::vector<std::unique_ptr<BundleReference>>& bundleReferences();
    static BundleReference* FindBundleReference(std::string_view name);
    static const std::vector<std::string>& directories();
    // (directory number, bundle number) of a lookup path, null when unlisted.
    static const std::pair<std::int32_t, std::int32_t>* FindManifestAsset(std::string_view path);
    // The routine host of the asynchronous loads (created on first use).
    static AssetsBehaviour* assetsBehaviour();

    // Empties the cache, the tables and the bundle references, and installs the
    // default reader and the package resource loader again.
    static void ResetForTests();

private:
    friend class BundleReference;
    friend class TemplateObject;
    static void EnsureInitialised();
    static engine::Object* TryGetCacheValue(const std::string& name, const AssetType& type);
    static void TrySetCacheValue(const std::string& name, const AssetType& type, engine::Object* obj);
    static void ReleaseRef(std::shared_ptr<WeakRef> ref);
    static std::shared_ptr<WeakRef> TakeRef(engine::Object* target);
    static BundleReference* BundleAt(std::int32_t index);
    static engine::Object* LoadBuiltin(const std::string& normalised, const AssetType& type);
    static engine::Routine LoadRoutine(std::string path, AssetType type, LoadCallback callback);
    static engine::Routine SweepRoutine();
    static void InitializeLocal();
    static void InitializeUpdateList(ResourceLocation location);
    static void ReadIndex();
};

template <class T>
class Assets::Async {
public:
    // Null until done, and when the load found nothing of type T.
    T* asset() const noexcept { return m_Asset.get(); }
    bool isDone() const noexcept { return m_Done; }
    // Back to "not done"; clears asset.
    void Reset() noexcept {
        m_Asset = nullptr;
        m_Done = false;
    }
    void Finish(T* asset) {
        m_Asset = asset;
        m_Done = true;
    }

private:
    engine::ObjRef<T> m_Asset;
    bool m_Done = false;
};

class Assets::BundleReference {
public:
    explicit BundleReference(engine::AssetsManifest::Bundle bundle);
    ~BundleReference();
    BundleReference(const BundleReference&) = delete;
    BundleReference& operator=(const BundleReference&) = delete;

    const std::string& name() const noexcept { return m_Bundle.name; }
    const engine::AssetsManifest::Bundle& bundle() const noexcept { return m_Bundle; }
    engine::AssetBundle* bundleFile() const noexcept;
    std::int32_t referenceCount() const noexcept { return m_ReferenceCount; }
    bool used() const noexcept { return m_Used; }
    // Weak references in m_LoadedAssets (live or not yet swept).
    std::size_t loadedAssetCount() const noexcept { return m_LoadedAssets ? m_LoadedAssets->size() : 0; }
    std::size_t requestCount() const noexcept { return m_Requests ? m_Requests->size() : 0; }
    // The shared shader bundle's shaders, once held.
    std::size_t heldShaderCount() const noexcept { return m_Shaders ? m_Shaders->size() : 0; }

    // Throws Exception("Can't Find AssetBundle By Bundle. [name]") when the
    // stored-asset table does not list the bundle's file.
    void Ref(bool used);
    void Unref(bool used);
    engine::Object* LoadAsset(const std::string& path, const std::string& assetName, const AssetType& type);
    engine::Routine LoadAssetAsync(std::string path, std::string assetName, AssetType type, LoadCallback callback);
    engine::Object* LoadObjectFromAsset(const std::string& path, const AssetType& type, engine::Object* asset);
    void CollectObject(engine::Object* obj);
    void UnloadUnusedBundle(engine::Object* obj);
    void UnloadBundleFile(bool unloadAllLoadedObjects);
    void Clear();

private:
    struct RequestKey {
        std::string name;
        std::type_index type;
        bool operator==(const RequestKey&) const = default;
    };
    struct RequestKeyHash {
        std::size_t operator()(const RequestKey& k) const noexcept {
            return std::hash<std::string>()(k.name) * 31 + k.type.hash_code();
        }
    };

    engine::AssetsManifest::Bundle m_Bundle;
    engine::ObjRef<engine::AssetBundle> m_BundleFile;
    std::int32_t m_ReferenceCount = 0;
    bool m_Used = false;
    std::unique_ptr<std::deque<std::shared_ptr<WeakRef>>> m_LoadedAssets;
    std::unique_ptr<std::unordered_map<RequestKey, std::shared_ptr<engine::AssetBundleRequest>, RequestKeyHash>> m_Requests;
    std::unique_ptr<std::vector<engine::Held<engine::Shader>>> m_Shaders;
};

class Assets::TemplateObject final : public engine::Behaviour {
public:
    std::string path;
    engine::ObjRef<engine::SceneObject> m_Template;

    static void BindType(engine::ComponentTypeBuilder<TemplateObject>& b);

protected:
    void Awake() override;
};

class Assets::AssetsBehaviour final : public engine::Behaviour {
public:
    static void BindType(engine::ComponentTypeBuilder<AssetsBehaviour>& b);
};

template <class T>
void Assets::LoadAssetAsync(std::string_view path, ActionOf<T*> callback) {
    LoadCallback cb;
    if (callback) cb = [callback](engine::Object* o) { callback(dynamic_cast<T*>(o)); };
    LoadAssetAsync(path, AssetType::Of<T>(), std::move(cb));
}

template <class T>
std::shared_ptr<Assets::Async<T>> Assets::LoadAssetAsync(std::string_view path) {
    auto handle = std::make_shared<Async<T>>();
    std::weak_ptr<Async<T>> weak = handle;
    LoadAssetAsync(path, AssetType::Of<T>(), LoadCallback([weak](engine::Object* o) {
                       if (auto h = weak.lock()) h->Finish(dynamic_cast<T*>(o));
                   }));
    return handle;
}

}  // namespace vanta
