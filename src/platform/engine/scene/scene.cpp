/*
 * Keeps scenes and the objects they own, and moves both between states. A scene holds its objects
 * in a slot array, with each object remembering its slot, and lists its root transforms
 * separately, so a move has to update both. Objects enter the array through Adopt and leave it
 * through Release. The manager half works on shared state: the list of loaded scenes, a handle
 * lookup and the active scene. Handlers of scene events run inside a catch, so one that throws is
 * reported and the operation carries on.
 */
#include "platform/engine/scene/scene.h"

#include <algorithm>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

using internal::State;

Scene::Scene(std::string name, std::string path, bool live) : m_Path(std::move(path)), m_Loaded(live) {
    AddKind(kScene);
    set_name(std::move(name));
}

// Defined here because the header only forward-declares SceneObject, and destroying the owned
// pointers needs the complete type.
Scene::~Scene() = default;

// Found by a linear search, so the index is not a stable id: unloading the scene at 0 turns index
// 2 into 1. It is also -1 once UnloadScene has taken the scene out of the list.
int Scene::buildIndex() const noexcept {
    auto& sc = State().scenes;
    for (std::size_t i = 0; i < sc.size(); ++i)
        if (sc[i].get() == this) return static_cast<int>(i);
    return -1;
}

std::vector<SceneObject*> Scene::GetRootObjects() const {
    std::vector<SceneObject*> out;
    GetRootObjects(out);
    return out;
}

// Fills the caller's vector with a snapshot, so the roots may change while the caller walks it.
// Reusing the same vector avoids a new allocation when its capacity suffices.
void Scene::GetRootObjects(std::vector<SceneObject*>& out) const {
    out.clear();
    const auto& roots = m_Roots.items();
    out.reserve(roots.size());
    for (Transform* t : roots) out.push_back(t->sceneObject());
}

Transform* Scene::GetRoot(int index) const {
    if (index < 0 || index >= rootCount()) throw ArgumentOutOfRangeException("index");
    return m_Roots.items()[static_cast<std::size_t>(index)];
}

// Takes ownership and appends at the end. Compaction happens here and not in Release, and only
// with more than 32 holes that make up over half the slots: 100 slots with 51 holes shrink to 49,
// while 40 slots with 30 holes stay as they are.
void Scene::Adopt(std::unique_ptr<SceneObject> obj) {
    if (m_ObjectHoles > 32 && m_ObjectHoles * 2 > static_cast<int>(m_Objects.size())) {
        std::size_t w = 0;
        for (auto& o : m_Objects) {
            if (!o) continue;
            // The slot is written before the move, which leaves o null. Objects shift towards the
            // front in order, and one that is already in place is moved onto itself, which
            // unique_ptr allows.
            o->m_SceneSlot = static_cast<int>(w);
            m_Objects[w++] = std::move(o);
        }
        m_Objects.resize(w);
        m_ObjectHoles = 0;
    }
    obj->m_Scene = this;
    obj->m_SceneSlot = static_cast<int>(m_Objects.size());
    m_Objects.push_back(std::move(obj));
}

// Hands ownership back to the caller, or returns null when the object's slot does not hold it in
// this scene.
std::unique_ptr<SceneObject> Scene::Release(SceneObject* obj) {
    int slot = obj->m_SceneSlot;
    if (slot < 0 || slot >= static_cast<int>(m_Objects.size()) || m_Objects[slot].get() != obj) return nullptr;
    std::unique_ptr<SceneObject> out = std::move(m_Objects[slot]);
    ++m_ObjectHoles;
    // Empty slots at the end are dropped at once and no longer count as holes. With A, B, C,
    // releasing B leaves one hole; releasing C then pops two slots and leaves only A, with no
    // holes.
    while (!m_Objects.empty() && !m_Objects.back()) {
        m_Objects.pop_back();
        --m_ObjectHoles;
    }
    out->m_Scene = nullptr;
    out->m_SceneSlot = -1;
    return out;
}

void Scene::DestroyObject() {
    internal::CallGuard guard;
    // Roots first to last; each takes its subtree along. Roots made meanwhile come
    // after them.
    // Walks the slots as they are: closing the gaps after each root would make
    // unloading quadratic. A callback that reads the roots closes them, and the walk
    // then starts over from the first.
    std::size_t i = 0;
    while (!m_Roots.empty()) {
        const auto& slots = m_Roots.slots();
        // The slot list can shrink during a callback, so an index past its end wraps to the first
        // slot instead of ending the walk while roots remain.
        if (i >= slots.size()) i = 0;
        Transform* t = slots[i];
        if (!t) {
            ++i;
            continue;
        }
        SceneObject* o = t->sceneObject();
        ObjectAccess::DestroyObject(*o);
        // Already being destroyed further up the stack: take it out of the way.
        if (o->alive() && o->transform()->m_Parent == nullptr) m_Roots.Remove(o->transform());
    }
    MarkDestroyed();
}

namespace internal {

// Makes a scene without entering it in the loaded list or the handle lookup. Uses new because
// make_unique cannot reach the private constructor.
std::unique_ptr<Scene> SceneAccess::Create(std::string name, bool live, bool dontDestroyOnLoad) {
    std::unique_ptr<Scene> s(new Scene(std::move(name), {}, live));
    s->m_DontDestroyOnLoad = dontDestroyOnLoad;
    return s;
}

// Moves ownership of the whole subtree while leaving parent links alone. A transform with a parent
// is in no root list, so both root list updates are skipped for it.
void SceneAccess::MoveRootToScene(SceneObject* root, Scene* scene) {
    Scene* from = root->m_Scene;
    if (from == scene) return;
    Transform* t = root->transform();
    if (!t->parent() && from) from->m_Roots.Remove(t);
    Scratch<SceneObject*> stack(State().objectScratch);
    stack.v.push_back(root);
    while (!stack.v.empty()) {
        SceneObject* o = stack.v.back();
        stack.v.pop_back();
        // Release clears the object's scene and slot, then Adopt sets them for the new scene.
        scene->Adopt(o->m_Scene->Release(o));
        for (Transform* c : o->transform()->children()) stack.v.push_back(c->sceneObject());
    }
    if (!t->parent()) scene->m_Roots.Add(t);
}

}  // namespace internal

Scene* SceneManager::CreateScene(std::string name, std::string path) {
    auto& st = State();
    std::unique_ptr<Scene> s(new Scene(std::move(name), std::move(path), true));
    Scene* p = s.get();
    st.scenes.push_back(std::move(s));
    st.scenesByHandle[p->GetInstanceID()] = p;
    return p;
}

Scene* SceneManager::GetActiveScene() { return State().active; }

bool SceneManager::SetActiveScene(Scene* scene) {
    auto& st = State();
    if (!scene || !scene->alive() || !scene->isLoaded() || scene == st.dontDestroyOnLoad.get()) return false;
    // Rejects a scene that is no longer in the loaded list, such as one being unloaded.
    if (scene->buildIndex() < 0) return false;
    Scene* prev = st.active;
    if (prev == scene) return true;
    // Set before the event, so handlers that ask for the active scene already get the new one.
    // Activating the current scene returns true above without raising it.
    st.active = scene;
    try {
        activeSceneChanged.Invoke(prev, scene);
    } catch (...) {
        Lifecycle::Report("activeSceneChanged");
    }
    return true;
}

int SceneManager::sceneCount() { return static_cast<int>(State().scenes.size()); }

Scene* SceneManager::GetSceneAt(int index) {
    auto& sc = State().scenes;
    if (index < 0 || index >= static_cast<int>(sc.size())) throw ArgumentOutOfRangeException("index");
    return sc[static_cast<std::size_t>(index)].get();
}

// With duplicate names, the scene earliest in the loaded list wins.
Scene* SceneManager::GetSceneByName(std::string_view name) {
    for (auto& s : State().scenes)
        if (s->name() == name) return s.get();
    return nullptr;
}

Scene* SceneManager::GetSceneByPath(std::string_view path) {
    for (auto& s : State().scenes)
        if (s->path() == path) return s.get();
    return nullptr;
}

Scene* SceneManager::dontDestroyOnLoadScene() { return State().dontDestroyOnLoad.get(); }

void SceneManager::UnloadScene(Scene* scene) {
    auto& st = State();
    if (!scene || !scene->alive()) throw ArgumentNullException("scene");
    if (scene == st.dontDestroyOnLoad.get())
        throw InvalidOperationException("The DontDestroyOnLoad scene cannot be unloaded.");
    auto it = std::find_if(st.scenes.begin(), st.scenes.end(), [scene](const auto& p) { return p.get() == scene; });
    if (it == st.scenes.end()) throw InvalidOperationException("The scene is not loaded.");
    if (st.scenes.size() == 1) throw InvalidOperationException("Unloading the last loaded scene is not supported.");
    // Out of the list first, so nothing created meanwhile lands in it.
    std::unique_ptr<Scene> owned = std::move(*it);
    st.scenes.erase(it);
    st.scenesByHandle.erase(scene->GetInstanceID());
    // The list still has a scene here because the last one was refused above. The old scene is not
    // destroyed yet, so handlers of activeSceneChanged can still read it as the previous scene.
    if (st.active == scene) SetActiveScene(st.scenes.back().get());
    {
        internal::CallGuard guard;
        ObjectAccess::DestroyObject(*owned);
    }
    // Handlers get a scene whose objects are destroyed but whose own memory is still held by
    // owned. It is buried only after they return.
    try {
        sceneUnloaded.Invoke(scene);
    } catch (...) {
        Lifecycle::Report("sceneUnloaded");
    }
    internal::Bury(std::move(owned));
    internal::CollectGraveyard();
}

void SceneManager::MoveSceneObjectToScene(SceneObject* obj, Scene* scene) {
    if (!obj || !obj->alive()) throw ArgumentNullException("obj");
    if (!scene || !scene->alive() || !scene->isLoaded()) throw ArgumentException("The scene is not loaded.", "scene");
    if (obj->transform()->parent())
        throw ArgumentException("Only root scene objects can be moved to another scene.", "obj");
    // Read before the move, since the new scene can change the answer. Only an object that was not
    // live gets its lifecycle refreshed; a live one just changes owner.
    bool wasLive = obj->isLive();
    internal::MoveRootToScene(obj, scene);
    if (!wasLive) Lifecycle::Refresh(*obj);
}

void SceneManager::NotifySceneLoaded(Scene* scene, LoadSceneMode mode) {
    try {
        sceneLoaded.Invoke(scene, mode);
    } catch (...) {
        Lifecycle::Report("sceneLoaded");
    }
}

}  // namespace vanta::engine
