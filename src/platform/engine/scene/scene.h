// Scenes: named sets of root scene objects. One scene is active (new objects go
// there); a separate "DontDestroyOnLoad" scene holds objects that survive scene
// changes. Loading scene content from bundles builds on CreateScene/UnloadScene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/objects/sibling_list.h"

namespace vanta::engine {

class SceneObject;
class Transform;
class SceneAsset;
class SceneLoadOperation;
namespace internal {
struct SceneAccess;
}

enum class LoadSceneMode { Single, Additive };

class Scene final : public Object {
public:
    ~Scene() override;

    const std::string& path() const noexcept { return m_Path; }
    // Position in the loaded-scene list, -1 for the DontDestroyOnLoad scene.
    int buildIndex() const noexcept;
    bool isLoaded() const noexcept { return m_Loaded; }
    bool isDontDestroyOnLoad() const noexcept { return m_DontDestroyOnLoad; }

    int rootCount() const noexcept { return m_Roots.size(); }
    std::vector<SceneObject*> GetRootObjects() const;
    void GetRootObjects(std::vector<SceneObject*>& out) const;
    Transform* GetRoot(int index) const;
    // Every object of the scene, roots and descendants, in no particular order.
    int objectCount() const noexcept { return static_cast<int>(m_Objects.size()) - m_ObjectHoles; }

private:
    friend class SceneManager;
    friend class SceneObject;
    friend class Transform;
    friend class Engine;
    friend class Lifecycle;
    friend class Cloner;
    friend struct internal::SceneAccess;

    Scene(std::string name, std::string path, bool live);
    void DestroyObject() override;
    void Adopt(std::unique_ptr<SceneObject> obj);
    std::unique_ptr<SceneObject> Release(SceneObject* obj);

    std::string m_Path;
    bool m_Loaded = true;   // live: lifecycle runs for its objects
    bool m_DontDestroyOnLoad = false;
    // Owned objects; a released one leaves a null slot (moving the last one in
    // would touch an object far from the one being destroyed). Compacted once
    // half the slots are empty.
    std::vector<std::unique_ptr<SceneObject>> m_Objects;
    int m_ObjectHoles = 0;
    SiblingList m_Roots;
};

class SceneManager {
public:
    // A new empty loaded scene (not made active).
    static Scene* CreateScene(std::string name, std::string path = {});
    static Scene* GetActiveScene();
    // False (and no change) for a null, unloaded or DontDestroyOnLoad scene.
    static bool SetActiveScene(Scene* scene);
    // Loaded scenes, the DontDestroyOnLoad scene not counted.
    static int sceneCount();
    static Scene* GetSceneAt(int index);
    static Scene* GetSceneByName(std::string_view name);
    static Scene* GetSceneByPath(std::string_view path);
    // Destroys every object of the scene at once (OnDisable/OnDestroy) and drops the
    // scene, then raises sceneUnloaded. When it was active, the last loaded scene
    // becomes active. The last loaded scene cannot be unloaded
    // (InvalidOperationException), nor the DontDestroyOnLoad scene.
    static void UnloadScene(Scene* scene);
    // Moves a root object (with its subtree) into another loaded scene.
    static void MoveSceneObjectToScene(SceneObject* obj, Scene* scene);
    static Scene* dontDestroyOnLoadScene();

    static inline vanta::Event<Scene*, LoadSceneMode> sceneLoaded;
    static inline vanta::Event<Scene*> sceneUnloaded;
    // (previous, new)
    static inline vanta::Event<Scene*, Scene*> activeSceneChanged;

    // Raises sceneLoaded (scene loaders call it once the scene content is in place).
    static void NotifySceneLoaded(Scene* scene, LoadSceneMode mode);

    // Stored scenes (scene_loading.cpp). A scene is found by path or by name in the
    // loaded bundles. Single mode unloads every other loaded scene and makes the new
    // one active; additive mode adds it. Throws ArgumentException naming the scene
    // when no loaded bundle holds it, FormatException when its data cannot be built
    // (the loaded scenes are then left as they were).
    static Scene* LoadScene(std::string_view nameOrPath, LoadSceneMode mode = LoadSceneMode::Single);
    static Scene* LoadScene(const SceneAsset& asset, LoadSceneMode mode = LoadSceneMode::Single);
    // The same over frames: the scene appears when the operation completes (on the
    // second frame at the earliest, and not before allowSceneActivation is true).
    // Throws at once for a scene no loaded bundle holds.
    static std::shared_ptr<SceneLoadOperation> LoadSceneAsync(std::string_view nameOrPath,
                                                                    LoadSceneMode mode = LoadSceneMode::Single);
    // Unloads the loaded scene with that name (or path); false when there is none or
    // it is the last loaded scene.
    static bool UnloadScene(std::string_view nameOrPath);
    // The same over frames (the scene goes when the operation completes, on the next
    // frame). Throws ArgumentException when no such scene is loaded and
    // InvalidOperationException when it is the last loaded one.
    static std::shared_ptr<AsyncOperation> UnloadSceneAsync(std::string_view nameOrPath);
    // The loaded scene with that name or path (the name wins), or null.
    static Scene* FindLoadedScene(std::string_view nameOrPath);
    // The loaded scene whose handle (instance id) it is, or null.
    static Scene* GetSceneByHandle(int handle);
};

}  // namespace vanta::engine
