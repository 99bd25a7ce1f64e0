// A pool of template instances keyed by asset path: scripts and effects borrow
// scene objects instead of instantiating a template each time. Idle instances
// wait under an inactive container object named "#GOP#" + the pool's name.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/object.h"
#include "vanta/pool/disposable.h"

namespace vanta::engine {
class SceneObject;
class Transform;
}  // namespace vanta::engine

namespace vanta {

class SceneObjectPool : public Disposable {
public:
    using ObjectAction = ActionOf<engine::SceneObject*>;

    // The path an instance was made from.
    class PoolObject final : public engine::Component {
    public:
        std::string value;
        // Waiting in its pool's idle stack (so a second return does not push it twice).
        bool idle = false;
        static void BindType(engine::ComponentTypeBuilder<PoolObject>& b);
    };

    static constexpr std::string_view kContainerPrefix = "#GOP#";

    // No parent; survives scene loads.
    explicit SceneObjectPool(std::string name);
    SceneObjectPool(std::string name, bool dontDestroyOnLoad);
    // parent may be null.
    SceneObjectPool(std::string name, engine::Transform* parent, bool dontDestroyOnLoad);
    ~SceneObjectPool() override;

    // An idle instance of the template at assetPath (most recently returned first),
    // or a new one. onReset runs with it before it is returned. A new instance has
    // no parent; a reused one is still under the inactive container. Throws
    // InvalidOperationException when the template cannot be loaded.
    engine::SceneObject* BorrowObject(std::string_view assetPath, ObjectAction onReset = nullptr);
    // The same without blocking: with an idle instance both callbacks run at once;
    // otherwise the template loads asynchronously, and when it arrives a new
    // instance is made and onReset, then onComplete, run with it, unless the pool
    // has been disposed meanwhile (then neither runs and nothing is made).
    void BorrowObjectAsync(std::string_view assetPath, ObjectAction onComplete);
    void BorrowObjectAsync(std::string_view assetPath, ObjectAction onReset, ObjectAction onComplete);
    // Takes an instance back when it came from a path this pool has borrowed;
    // destroys anything else.
    void ReturnObject(engine::SceneObject* go);

    engine::SceneObject* container() const noexcept { return m_ObjectContainer.get(); }
    const std::string& name() const noexcept { return m_Name; }
    // Idle instances waiting for assetPath.
    std::size_t idleCount(std::string_view assetPath) const;

protected:
    void DisposeManagedObjects() override;

private:
    engine::SceneObject* TakeIdle(std::string_view assetPath);
    engine::SceneObject* MakeInstance(engine::SceneObject* tmpl, std::string_view assetPath);

    std::string m_Name;
    engine::ObjRef<engine::SceneObject> m_ObjectContainer;
    // Late asynchronous borrows check it: the pool object itself may be gone.
    std::shared_ptr<SceneObjectPool*> m_Self;
    std::unordered_map<std::string, std::vector<engine::ObjRef<engine::SceneObject>>> m_AssetObjects;
};

}  // namespace vanta
