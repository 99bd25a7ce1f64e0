/*
 * Keeps one stack of idle instances per asset path and creates a new instance from the loaded
 * template when a stack has none to give. Each instance carries a PoolObject marker with its path,
 * which is how a returned object finds its stack again without the caller naming it. Borrowing
 * creates the map entry for a path, and returning accepts only paths that have one. Disposal
 * empties the map and the container reference, and both returns and late asynchronous borrows
 * check these before they touch the pool.
 */
#include "vanta/assets/scene_object_pool.h"

#include <algorithm>

#include "platform/core/exceptions.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "vanta/assets/assets.h"

namespace vanta {

using engine::Engine;
using engine::SceneObject;

void SceneObjectPool::PoolObject::BindType(engine::ComponentTypeBuilder<PoolObject>& b) {
    b.Name("SceneObjectPool.PoolObject").Field("value", &PoolObject::value);
}

SceneObjectPool::SceneObjectPool(std::string name) : SceneObjectPool(std::move(name), nullptr, true) {}

SceneObjectPool::SceneObjectPool(std::string name, bool dontDestroyOnLoad)
    : SceneObjectPool(std::move(name), nullptr, dontDestroyOnLoad) {}

// The marker type is registered first, before MakeInstance or ReturnObject can ask for it. m_Self
// is a shared cell holding this pool's address, which asynchronous borrows watch through a weak
// pointer.
SceneObjectPool::SceneObjectPool(std::string name, engine::Transform* parent, bool dontDestroyOnLoad)
    : m_Name(std::move(name)), m_Self(std::make_shared<SceneObjectPool*>(this)) {
    engine::ComponentTypes::Register<PoolObject>();
    SceneObject* c = SceneObject::Create(std::string(kContainerPrefix) + m_Name);
    // This is what switches idle instances off: ReturnObject only moves them under the container
    // and never deactivates them itself.
    c->SetActive(false);
    if (parent) c->transform()->SetParent(parent, false);
    if (dontDestroyOnLoad) Engine::DontDestroyOnLoad(c);
    m_ObjectContainer = c;
}

// Clears the cell before the members go, so a callback that has locked it finds null instead of a
// dead pool.
SceneObjectPool::~SceneObjectPool() { *m_Self = nullptr; }

std::size_t SceneObjectPool::idleCount(std::string_view assetPath) const {
    // Uses find and not operator[], because a mere query must not create the entry that
    // ReturnObject reads as "borrowed here". Destroyed instances still on the stack are not
    // counted.
    auto it = m_AssetObjects.find(std::string(assetPath));
    if (it == m_AssetObjects.end()) return 0;
    return static_cast<std::size_t>(std::count_if(it->second.begin(), it->second.end(), [](auto& r) { return r.get() != nullptr; }));
}

SceneObject* SceneObjectPool::TakeIdle(std::string_view assetPath) {
    // operator[] is deliberate: it leaves an entry even when nothing is idle, and without it
    // ReturnObject would destroy the instance that is about to be made.
    auto& stack = m_AssetObjects[std::string(assetPath)];
    // Idle instances can be destroyed under the pool (with their container's scene).
    while (!stack.empty()) {
        // Dead references are dropped on the way: with A below a destroyed B, B is popped and
        // discarded, then A is returned.
        engine::ObjRef<SceneObject> top = std::move(stack.back());
        stack.pop_back();
        if (SceneObject* o = top.get()) {
            // Must be cleared on the way out, or the next return would take the object for one
            // that is already idle and not push it.
            if (auto* marker = o->GetComponent<PoolObject>()) marker->idle = false;
            return o;
        }
    }
    return nullptr;
}

SceneObject* SceneObjectPool::MakeInstance(SceneObject* tmpl, std::string_view assetPath) {
    SceneObject* go = Engine::Instantiate(tmpl);
    // A template may already carry a marker, so it is reused and its path overwritten.
    auto* marker = go->GetComponent<PoolObject>();
    if (!marker) marker = go->AddComponent<PoolObject>();
    marker->value = std::string(assetPath);
    return go;
}

SceneObject* SceneObjectPool::BorrowObject(std::string_view assetPath, ObjectAction onReset) {
    if (disposed()) throw ObjectDisposedException("The SceneObjectPool '" + m_Name + "' has been disposed.");
    SceneObject* go = TakeIdle(assetPath);
    if (!go) {
        auto* tmpl = Assets::LoadAsset<SceneObject>(assetPath);
        if (!tmpl) throw InvalidOperationException("SceneObjectPool: the template '" + std::string(assetPath) + "' cannot be loaded.");
        go = MakeInstance(tmpl, assetPath);
    }
    if (onReset) onReset(go);
    return go;
}

void SceneObjectPool::BorrowObjectAsync(std::string_view assetPath, ObjectAction onComplete) {
    BorrowObjectAsync(assetPath, nullptr, std::move(onComplete));
}

void SceneObjectPool::BorrowObjectAsync(std::string_view assetPath, ObjectAction onReset, ObjectAction onComplete) {
    if (disposed()) throw ObjectDisposedException("The SceneObjectPool '" + m_Name + "' has been disposed.");
    // Callbacks run inside this call here, but later from the loader in the other case, so callers
    // must not rely on either order.
    if (SceneObject* go = TakeIdle(assetPath)) {
        if (onReset) onReset(go);
        if (onComplete) onComplete(go);
        return;
    }
    // The callback holds neither the pool nor the caller's view: it gets a weak pointer to the
    // cell and its own copy of the path, as both may be gone when the template arrives.
    std::weak_ptr<SceneObjectPool*> self = m_Self;
    std::string path(assetPath);
    Assets::LoadAssetAsync<SceneObject>(
        assetPath, ActionOf<SceneObject*>([self, path, onReset, onComplete](SceneObject* tmpl) {
            auto alive = self.lock();
            SceneObjectPool* pool = alive ? *alive : nullptr;
            if (!pool || !pool->m_ObjectContainer) return;  // disposed meanwhile
            // Unlike BorrowObject, which throws, a failed load is only logged here, and neither
            // callback runs.
            if (!tmpl) {
                engine::Log::Error("SceneObjectPool: the template '" + path + "' cannot be loaded.");
                return;
            }
            SceneObject* go = pool->MakeInstance(tmpl, path);
            if (onReset) onReset(go);
            if (onComplete) onComplete(go);
        }));
}

// Null and already destroyed objects are ignored. Without a marker, a live container or an entry
// for the marker's path, the object is destroyed, which also covers returns after disposal.
void SceneObjectPool::ReturnObject(SceneObject* go) {
    if (!go || !go->alive()) return;
    auto* marker = go->GetComponent<PoolObject>();
    SceneObject* container = m_ObjectContainer.get();
    if (marker && container) {
        auto it = m_AssetObjects.find(marker->value);
        if (it != m_AssetObjects.end()) {
            auto& stack = it->second;
            // Returned twice: it is idle already and must not be handed out twice.
            if (!marker->idle) {
                marker->idle = true;
                stack.emplace_back(go);
            }
            // Runs on a second return as well, so an object that was moved elsewhere while idle
            // goes back under the container.
            go->transform()->SetParent(container->transform(), false);
            return;
        }
    }
    Engine::Destroy(go);
}

void SceneObjectPool::DisposeManagedObjects() {
    // With the entries gone, an instance that is still borrowed is destroyed when it comes back,
    // not stored.
    m_AssetObjects.clear();
    if (SceneObject* c = m_ObjectContainer.get()) Engine::Destroy(c);
    m_ObjectContainer = nullptr;
}

}  // namespace vanta
