// Bundle references: reference counting, loads from one bundle, and the template
// marker that keeps a bundle in use while instances of its templates live.
#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "vanta/assets/assets.h"
#include "vanta/assets/assets_internal.h"

namespace vanta {

using engine::Object;
using engine::SceneObject;
using namespace assets_internal;

namespace {
// The size test comes first, since the unsigned subtraction would wrap for a text shorter than the
// suffix.
bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
}  // namespace

Assets::BundleReference::BundleReference(engine::AssetsManifest::Bundle bundle) : m_Bundle(std::move(bundle)) {}

// Hands the remaining weak references back through ReleaseRef. The list is created on first use,
// so it may be null.
Assets::BundleReference::~BundleReference() {
    if (m_LoadedAssets)
        for (auto& r : *m_LoadedAssets) Assets::ReleaseRef(std::move(r));
}

engine::AssetBundle* Assets::BundleReference::bundleFile() const noexcept { return m_BundleFile.get(); }

// With used set, the caller loads from this bundle itself, which counts once however many loads
// follow; without it, a dependent bundle takes a hold, and each hold counts. If A depends on B,
// two loads from A leave both counts at 1. Dependencies are referenced first, so their files are
// opened before this one.
void Assets::BundleReference::Ref(bool used) {
    if (!used || !m_Used) {
        for (std::int32_t d : m_Bundle.depends)
            if (BundleReference* dep = Assets::BundleAt(d)) dep->Ref(false);
        ++m_ReferenceCount;
        if (used) {
            m_Used = true;
            if (!m_LoadedAssets) m_LoadedAssets = std::make_unique<std::deque<std::shared_ptr<WeakRef>>>();
        }
    }
    // Reached on repeated uses too: UnloadUnusedBundle may have closed the file while the count
    // stayed up, and the code below then reopens it without counting again.
    if (m_BundleFile) return;
    const StoredAsset* entry = Assets::FindStoredAsset(m_Bundle.name);
    if (!entry) throw Exception("Can't Find AssetBundle By Bundle. [" + m_Bundle.name + "]");
    m_BundleFile = engine::AssetBundle::LoadFromFile(Assets::GetAssetPath(*entry));
    // The m_Shaders test keeps a reopened file from adding the extra count a second time.
    if (m_BundleFile && m_Bundle.name == kShaderBundleName && !m_Shaders) {
        // Held for good: the shared shader bundle never drops to zero through Unref.
        ++m_ReferenceCount;
        m_Shaders = std::make_unique<std::vector<engine::Held<engine::Shader>>>();
        for (engine::Shader* s : m_BundleFile->LoadAllAssets<engine::Shader>()) m_Shaders->emplace_back(s);
    }
}

// Counterpart of Ref. With used set it is only an attempt: a request in flight, a live loaded
// object or a loaded scene of this bundle each leave the use in place. Otherwise the single use
// count is given up, and each dependency loses one hold.
void Assets::BundleReference::Unref(bool used) {
    if (used) {
        if (!m_Used) return;
        if (m_Requests && !m_Requests->empty()) return;
        if (m_LoadedAssets) {
            // One pass: live references go back to the end, dead ones to the pool.
            for (std::size_t n = m_LoadedAssets->size(); n > 0; --n) {
                std::shared_ptr<WeakRef> r = std::move(m_LoadedAssets->front());
                m_LoadedAssets->pop_front();
                if (Assets::IsAlive(r.get()))
                    m_LoadedAssets->push_back(std::move(r));
                else
                    Assets::ReleaseRef(std::move(r));
            }
            if (!m_LoadedAssets->empty()) return;
        }
        // Scenes are matched by name against those the engine has loaded now.
        if (!m_Bundle.scenes.empty()) {
            for (int i = 0; i < engine::SceneManager::sceneCount(); ++i) {
                const std::string& scene = engine::SceneManager::GetSceneAt(i)->name();
                if (std::find(m_Bundle.scenes.begin(), m_Bundle.scenes.end(), scene) != m_Bundle.scenes.end()) return;
            }
        }
        // Cleared so that the next Ref(true) counts again and takes new holds on the dependencies.
        m_Used = false;
    }
    // After Clear the count is zero; a late call must neither push it below zero nor take holds
    // from the dependencies.
    if (m_ReferenceCount <= 0) return;  // nothing of this bundle is held
    if (--m_ReferenceCount == 0) UnloadBundleFile(true);
    for (std::int32_t d : m_Bundle.depends)
        if (BundleReference* dep = Assets::BundleAt(d)) dep->Unref(false);
}

// Templates are requested as SceneObject whatever type the caller wants, and LoadObjectFromAsset
// then picks the component. If no file could be opened, the asset stays null and so does the
// result.
Object* Assets::BundleReference::LoadAsset(const std::string& path, const std::string& assetName, const AssetType& type) {
    Ref(true);
    engine::AssetBundle* file = m_BundleFile.get();
    Object* asset = nullptr;
    if (file) {
        const AssetType request = EndsWith(assetName, kTemplateExtension) ? AssetType::Of<SceneObject>() : type;
        asset = file->LoadAsset(assetName, request.objectType());
    }
    return LoadObjectFromAsset(path, type, asset);
}

// Turns the raw asset into the requested type, or null if it does not fit. A scene object gets a
// TemplateObject marker carrying its path, which Awake later uses to find the bundle. For a
// component type and a path such as "ui/card.template", the result is that component on the
// template's object. Any other asset must already be an instance of the type.
Object* Assets::BundleReference::LoadObjectFromAsset(const std::string& path, const AssetType& type, Object* asset) {
    Object* result = nullptr;
    if (type.IsSceneObject()) {
        if (auto* so = dynamic_cast<SceneObject*>(asset)) {
            auto* marker = so->GetComponent<TemplateObject>();
            if (!marker) marker = so->AddComponent<TemplateObject>();
            marker->path = path;
            result = so;
        }
    } else if (EndsWith(path, kTemplateExtension)) {
        auto* so = dynamic_cast<SceneObject*>(asset);
        if (so && type.IsComponent()) result = so->GetComponent(*type.objectType().componentType());
    } else {
        result = type.IsInstance(asset) ? asset : nullptr;
    }
    // A null result is not collected, yet the file may still be closed below.
    if (result) CollectObject(result);
    UnloadUnusedBundle(result);
    return result;
}

// Adds a weak reference that Unref(true) tests later: the bundle stays in use while the object
// lives. Loaded assets and, through TemplateObject::Awake, template instances both arrive here.
void Assets::BundleReference::CollectObject(Object* obj) {
    if (!obj) return;
    if (!m_LoadedAssets) m_LoadedAssets = std::make_unique<std::deque<std::shared_ptr<WeakRef>>>();
    m_LoadedAssets->push_back(Assets::TakeRef(obj));
}

// Closes the file early when its only asset has been loaded and no other bundle depends on it.
// Loaded objects survive and the reference count does not change, so Unref still has to balance
// Ref. A pending request keeps the file open.
void Assets::BundleReference::UnloadUnusedBundle(Object* obj) {
    if (m_Requests && !m_Requests->empty()) return;
    if (m_Bundle.assets.size() != 1 || m_Bundle.dependents != 0) return;
    // A streaming clip reads from its bundle while it plays.
    if (auto* clip = dynamic_cast<engine::AudioClip*>(obj); clip && clip->streaming()) return;
    UnloadBundleFile(false);
}

void Assets::BundleReference::UnloadBundleFile(bool unloadAllLoadedObjects) {
    if (engine::AssetBundle* file = m_BundleFile.get()) file->Unload(unloadAllLoadedObjects);
    m_BundleFile = nullptr;
}

// Resets the bundle whatever its count. The dependencies' counts are not touched here.
void Assets::BundleReference::Clear() {
    m_Used = false;
    m_ReferenceCount = 0;
    m_Requests.reset();
    m_Shaders.reset();
    UnloadBundleFile(true);
    if (m_LoadedAssets) {
        // The list is moved out first, so a change to m_LoadedAssets during the destroy calls
        // cannot disturb the loop.
        auto list = std::move(*m_LoadedAssets);
        m_LoadedAssets->clear();
        // What was loaded from a file unloaded early (a single-asset bundle) goes
        // too: an explicit unload destroys everything it loaded, held or not.
        for (auto& r : list) {
            if (Assets::IsAlive(r.get())) {
                Object* o = r->target.get();
                // For a component, the whole hierarchy it sits in is destroyed, starting from the
                // root object.
                if (auto* c = dynamic_cast<engine::Component*>(o); c && c->sceneObject())
                    o = c->sceneObject()->transform()->root()->sceneObject();
                if (engine::AssetBundle::OriginOf(o)) engine::Engine::DestroyImmediate(o);
            }
            Assets::ReleaseRef(std::move(r));
        }
    }
}

// Strings, type and callback are taken by value because the coroutine goes on using them after the
// caller's arguments may be gone.
engine::Routine Assets::BundleReference::LoadAssetAsync(std::string path, std::string assetName, AssetType type,
                                                        LoadCallback callback) {
    Ref(true);
    if (!m_Requests) m_Requests = std::make_unique<decltype(m_Requests)::element_type>();
    // Uses the type the caller asked for, so two component types from one template make two
    // requests.
    RequestKey key{assetName, type.id()};
    std::shared_ptr<engine::AssetBundleRequest> request;
    auto found = m_Requests->find(key);
    if (found != m_Requests->end()) {
        request = found->second;  // shared with the load already in flight
    } else {
        if (engine::AssetBundle* file = m_BundleFile.get()) {
            const AssetType ask = EndsWith(assetName, kTemplateExtension) ? AssetType::Of<SceneObject>() : type;
            request = file->LoadAssetAsync(assetName, ask.objectType());
        }
        // While this entry exists, Unref(true) and UnloadUnusedBundle both leave the bundle alone,
        // which keeps the file open during the wait. The entry is stored even if the request is
        // null.
        m_Requests->emplace(key, request);
    }
    engine::ObjRef<Object> obj(Assets::TryGetCacheValue(assetName, type));
    // The cache is checked each frame, so a load of the same asset that finishes elsewhere ends
    // the wait early.
    while (!obj && request && !request->isDone()) {
        co_await engine::NextFrame{};
        obj = Assets::TryGetCacheValue(assetName, type);
    }
    // Erased before the object is built, since LoadObjectFromAsset ends in UnloadUnusedBundle,
    // which does nothing while a request is listed. The null test covers a Clear during the wait.
    if (m_Requests) m_Requests->erase(key);
    if (!obj) {
        obj = Assets::TryGetCacheValue(assetName, type);
        if (!obj) {
            obj = LoadObjectFromAsset(path, type, request ? request->asset() : nullptr);
            Assets::TrySetCacheValue(assetName, type, obj.get());
        } else {
            // LoadObjectFromAsset is skipped for a cached object, so the early close has to be
            // tried here.
            UnloadUnusedBundle(obj.get());
        }
    } else {
        UnloadUnusedBundle(obj.get());
    }
    // Also runs after a failed load, with a null object.
    if (callback) callback(obj.get());
}

// ---- components ----

void Assets::TemplateObject::BindType(engine::ComponentTypeBuilder<TemplateObject>& b) {
    b.Name("TemplateObject")
        .Base<engine::Behaviour>()
        .Field("path", &TemplateObject::path)
        .Field("m_Template", &TemplateObject::m_Template);
}

// Registers the object with the bundle its path belongs to, so that bundle stays in use while the
// object lives. With no bundle for the path nothing is recorded. m_Template is null if the
// template is not in the cache.
void Assets::TemplateObject::Awake() {
    std::string p = path;
    BundleReference* bundle = nullptr;
    std::string assetName = Assets::GetAssetName(p, bundle);
    if (!bundle) return;
    m_Template = dynamic_cast<SceneObject*>(Assets::TryGetCacheValue(assetName, AssetType::Of<SceneObject>()));
    bundle->CollectObject(sceneObject());
}

void Assets::AssetsBehaviour::BindType(engine::ComponentTypeBuilder<AssetsBehaviour>& b) {
    b.Name("AssetsBehaviour").Base<engine::Behaviour>();
}

}  // namespace vanta
