/*
 * Turns scenes stored in loaded asset bundles into live scenes, at once or spread over steps, and
 * takes loaded scenes down again. A name or path is looked up in the bundles to get a SceneAsset,
 * whose object tree is built and then moved into a newly created scene. The asynchronous
 * operations end in the same synchronous calls. Between steps they hold ObjRefs and read them
 * again before use, because the target may be gone by then.
 */
#include "platform/engine/scene/scene_loading.h"

#include <algorithm>

#include "platform/engine/assets/bundle.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/assets/object_tree.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

namespace {

// The first bundle in list order that returns a scene wins, so a name held by two bundles gives
// the earlier one.
SceneAsset* FindStoredScene(std::string_view nameOrPath) {
    for (AssetBundle* b : AssetBundle::GetAllLoadedAssetBundles())
        if (SceneAsset* s = b->LoadScene(nameOrPath)) return s;
    return nullptr;
}

SceneAsset* RequireStoredScene(std::string_view nameOrPath) {
    SceneAsset* s = FindStoredScene(nameOrPath);
    if (!s)
        throw ArgumentException("Scene '" + std::string(nameOrPath) +
                                    "' couldn't be loaded because no loaded AssetBundle holds it.",
                                "sceneName");
    return s;
}

// With no bundle set, or once the bundle is gone, each stored reference resolves to null.
struct BundleResolver final : StoredRefResolver {
    ObjRef<AssetBundle> bundle;
    Object* Resolve(const StoredRef& ref) override {
        AssetBundle* b = bundle.get();
        return b ? b->ResolveReference(ref) : nullptr;
    }
};

}  // namespace

// Name goes before path: a scene whose name matches hides another whose path matches. An empty
// string is tried as a name but not as a path.
Scene* SceneManager::FindLoadedScene(std::string_view nameOrPath) {
    if (Scene* s = GetSceneByName(nameOrPath)) return s;
    return nameOrPath.empty() ? nullptr : GetSceneByPath(nameOrPath);
}

Scene* SceneManager::GetSceneByHandle(int handle) {
    auto& byHandle = internal::State().scenesByHandle;
    auto it = byHandle.find(handle);
    return it == byHandle.end() ? nullptr : it->second;
}

Scene* SceneManager::LoadScene(std::string_view nameOrPath, LoadSceneMode mode) {
    return LoadScene(*RequireStoredScene(nameOrPath), mode);
}

Scene* SceneManager::LoadScene(const SceneAsset& asset, LoadSceneMode mode) {
    if (!asset.alive()) throw ArgumentNullException("asset");
    BundleResolver resolver;
    if (const AssetOrigin* o = AssetBundle::OriginOf(&asset)) resolver.bundle = AssetBundle::GetLoaded(o->bundle);
    // Built detached first: a scene whose data is bad leaves the loaded scenes alone.
    std::vector<SceneObject*> roots;
    if (!asset.tree().nodes.empty()) roots = BuildTree(asset.tree(), &resolver, "Scene '" + asset.path() + "'");
    // Refs rather than raw pointers, because the unloads below run before the move: a root
    // destroyed in between reads as null and is skipped.
    std::vector<ObjRef<SceneObject>> keep(roots.begin(), roots.end());

    Scene* scene = CreateScene(asset.sceneName(), asset.path());
    ObjRef<Scene> handle(scene);
    if (mode == LoadSceneMode::Single) {
        SetActiveScene(scene);
        // Copied first, so the loop does not walk State().scenes while UnloadScene may change it.
        // A scene that went away during an earlier unload reads as null.
        std::vector<ObjRef<Scene>> others;
        for (auto& s : internal::State().scenes)
            if (s.get() != scene) others.emplace_back(s.get());
        for (auto& s : others)
            if (Scene* p = s.get()) UnloadScene(p);
    }
    // Must follow the last unload, since the raw `scene` pointer is used from here on.
    if (!handle) throw InvalidOperationException("The scene '" + asset.sceneName() + "' was unloaded while it loaded.");
    for (auto& r : keep)
        if (SceneObject* o = r.get()) MoveSceneObjectToScene(o, scene);
    // Sent after the move, so listeners find the roots already in place.
    NotifySceneLoaded(scene, mode);
    return scene;
}

// An unknown name throws here, at the call. Failures during the load end up in error() instead.
std::shared_ptr<SceneLoadOperation> SceneManager::LoadSceneAsync(std::string_view nameOrPath, LoadSceneMode mode) {
    SceneAsset* asset = RequireStoredScene(nameOrPath);
    auto op = std::make_shared<SceneLoadOperation>();
    op->m_Asset = asset;
    op->m_Name = std::string(nameOrPath);
    op->m_Mode = mode;
    op->StartStepping();
    return op;
}

void SceneLoadOperation::Step() {
    // One frame to "read", then the scene appears once activation is allowed.
    if (++m_Frames < 2) {
        SetProgress(0.5f);
        return;
    }
    if (!allowSceneActivation()) {
        SetProgress(0.9f);
        return;
    }
    try {
        // The asset may be gone after a long wait for activation. Looking the name up again finds
        // it if a loaded bundle still holds it.
        SceneAsset* a = m_Asset.get();
        if (!a) a = FindStoredScene(m_Name);
        if (!a) throw ArgumentException("Scene '" + m_Name + "' is no longer in a loaded AssetBundle.", "sceneName");
        m_Scene = SceneManager::LoadScene(*a, m_Mode);
    } catch (const std::exception& e) {
        m_Error = e.what();
        Log::Error(m_Error);
    }
    // Also reached after a caught failure, so waiting code goes on and can tell the cases apart by
    // error().
    Complete();
}

bool SceneManager::UnloadScene(std::string_view nameOrPath) {
    Scene* s = FindLoadedScene(nameOrPath);
    if (!s) return false;
    if (sceneCount() == 1) {
        Log::Warning("Unloading the last loaded scene '" + s->name() + "' is not supported.");
        return false;
    }
    UnloadScene(s);
    return true;
}

namespace {
class SceneUnloadOperation final : public AsyncOperation {
public:
    ObjRef<Scene> scene;
    void Begin() { StartStepping(); }

private:
    void Step() override {
        // Counted again because other unloads may have run since the request: of two requests made
        // with two scenes loaded, the second finds one scene left and just completes.
        if (Scene* s = scene.get(); s && SceneManager::sceneCount() > 1) SceneManager::UnloadScene(s);
        Complete();
    }
};
}  // namespace

// Throws where the synchronous UnloadScene by name returns false.
std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(std::string_view nameOrPath) {
    Scene* s = FindLoadedScene(nameOrPath);
    if (!s) throw ArgumentException("Scene to unload is invalid: '" + std::string(nameOrPath) + "' is not loaded.", "sceneName");
    if (sceneCount() == 1) throw InvalidOperationException("Unloading the last loaded scene is not supported.");
    auto op = std::make_shared<SceneUnloadOperation>();
    op->scene = s;
    op->Begin();
    return op;
}

}  // namespace vanta::engine
