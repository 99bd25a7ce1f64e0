// Asset bundles: loaded bundle files. A bundle reads its file's header and
// table when it is loaded and decodes each stored object on first request; the
// objects it made belong to the engine's stores and outlive the bundle when it
// is unloaded without them.
//
// Loading a bundle that is missing, truncated or damaged logs an error naming
// the file and gives null; an object whose body is damaged logs an error naming
// the file and the object, and its load gives null. Nothing of a failed load
// stays behind.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/object_type.h"
#include "platform/engine/objects/routine.h"

namespace vanta::engine {

class AssetBundle;
class ByteReader;
class SceneAsset;
struct StoredRef;

// Where a stored object came from: its bundle, its name there and its type.
struct AssetOrigin {
    std::string bundle;
    std::string name;
    std::string type;
};

// An asynchronous load from a bundle; completes on a later frame.
class AssetBundleRequest final : public AsyncOperation {
public:
    // The first object loaded (null when nothing matched or the bundle went away).
    Object* asset() const noexcept { return m_Assets.empty() ? nullptr : m_Assets.front().get(); }
    std::vector<Object*> allAssets() const;

private:
    friend class AssetBundle;
    void Step() override;

    ObjRef<AssetBundle> m_Bundle;
    std::string m_Name;  // empty: every object of the type
    const ObjectType* m_Type = nullptr;
    bool m_All = false;
    int m_FramesLeft = 1;
    std::vector<ObjRef<Object>> m_Assets;
};

class AssetBundle final : public Object {
public:
    // Decodes one stored object. The reader covers the body; `bundle` resolves
    // references to other stored objects.
    struct DecodeContext {
        AssetBundle& bundle;
        const BundleEntry& entry;
        ByteReader& reader;
        const std::string& what;  // "bundle 'ui.awb' object 'UI/Login.template'"
    };
    using Decoder = std::function<Object*(DecodeContext&)>;

    ~AssetBundle() override;

    // Null (and an error logged, naming the file) when the file cannot be read, is
    // not a complete bundle of a known version, or a bundle of the same name is
    // loaded already. Reads the header and table; the file stays open until the
    // bundle is unloaded, and each body is read from it when its object loads.
    static AssetBundle* LoadFromFile(const std::string& path);
    // The same from bytes in memory; `source` names them in messages.
    static AssetBundle* LoadFromMemory(std::vector<std::uint8_t> bytes, const std::string& source);
    static std::vector<AssetBundle*> GetAllLoadedAssetBundles();
    // The loaded bundle of that name, or null.
    static AssetBundle* GetLoaded(std::string_view name);
    static void UnloadAllAssetBundles(bool unloadAllObjects);

    // How stored objects of a type are read: table entries whose type is
    // `type.name()` are decoded by `decoder`, which makes an object of that type.
    // The engine's own types are registered on first use; a later registration
    // for the same name replaces the earlier one.
    static void RegisterDecoder(const ObjectType& type, Decoder decoder);
    template <class T>
    static void RegisterDecoder(Decoder decoder) {
        RegisterDecoder(ObjectType::Of<T>(), std::move(decoder));
    }
    // The bundle an object was decoded from (null for objects made otherwise).
    static const AssetOrigin* OriginOf(const Object* obj);

    const std::string& path() const noexcept { return m_Path; }
    const std::vector<std::string>& dependencies() const noexcept { return m_Table.dependencies; }
    bool Contains(std::string_view name) const;
    // Names of the stored objects other than scenes, each once, in table order.
    std::vector<std::string> GetAllAssetNames() const;
    // Paths of the stored scenes.
    std::vector<std::string> GetAllScenePaths() const;
    bool isStreamedSceneAssetBundle() const;
    const std::vector<BundleEntry>& entries() const noexcept { return m_Table.entries; }

    // The first stored object of that name whose type is `type` or derives from it;
    // for a component type, the component of that type on a stored template's root.
    // Null when there is none or it cannot be decoded (logged).
    Object* LoadAsset(std::string_view name, const ObjectType& type);
    template <class T>
    T* LoadAsset(std::string_view name) {
        return static_cast<T*>(LoadAsset(name, ObjectType::Of<T>()));
    }
    // Every object stored under that name that fits the type.
    std::vector<Object*> LoadAssetWithSubAssets(std::string_view name, const ObjectType& type);
    std::vector<Object*> LoadAllAssets(const ObjectType& type);
    template <class T>
    std::vector<T*> LoadAllAssets() {
        std::vector<T*> out;
        for (Object* o : LoadAllAssets(ObjectType::Of<T>())) out.push_back(static_cast<T*>(o));
        return out;
    }
    std::shared_ptr<AssetBundleRequest> LoadAssetAsync(std::string_view name, const ObjectType& type);
    std::shared_ptr<AssetBundleRequest> LoadAllAssetsAsync(const ObjectType& type);
    // The stored scene with that path, or whose name (file name without extension) it is.
    SceneAsset* LoadScene(std::string_view nameOrPath);

    // Unloads the bundle (its file data goes); with unloadAllLoadedObjects every
    // object decoded from it is destroyed too (even where still in use).
    void Unload(bool unloadAllLoadedObjects);
    // Objects decoded from this bundle that still exist.
    int loadedObjectCount() const;

    // Resolves a reference from a stored object of this bundle.
    Object* ResolveReference(const StoredRef& ref);

private:
    AssetBundle() = default;
    void DestroyObject() override;
    Object* LoadEntry(std::size_t index);
    bool Fits(const BundleEntry& e, const ObjectType& type) const;
    Object* Select(Object* loaded, const ObjectType& type) const;
    class File;
    static AssetBundle* Open(BundleTable table, std::unique_ptr<File> file, std::vector<std::uint8_t> memory,
                             const std::string& path);

    std::string m_Path;
    // Where the bodies are: the open file (read as objects load) or the bytes
    // handed over from memory.
    std::unique_ptr<File> m_Source;
    std::vector<std::uint8_t> m_Memory;
    BundleTable m_Table;
    std::unordered_map<std::string, std::vector<std::size_t>> m_ByName;
    std::vector<ObjRef<Object>> m_Loaded;  // per entry
    std::vector<std::uint8_t> m_Decoding;  // per entry: being decoded (cycle guard)
};

}  // namespace vanta::engine

namespace vanta::engine::internal {
// Every object decoded from a bundle that still exists.
void ForEachStoredObject(void (*fn)(Object*, void*), void* ctx);
}  // namespace vanta::engine::internal
