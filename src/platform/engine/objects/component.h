// Components live on scene objects; behaviours are components with an enabled
// flag and the lifecycle a game engine runs:
//
//   Awake        once, when the component is first on an active object of a live scene
//                (at AddComponent, at activation, at Instantiate)
//   OnEnable     right after Awake, and each time it becomes active and enabled again
//   Start        once, in the Start phase of the first frame in which it is active and
//                enabled (a behaviour added during Update starts next frame)
//   Update, LateUpdate   every frame while active and enabled and started
//   OnDisable    when it stops being active and enabled (disable, deactivation, destroy)
//   OnDestroy    when destroyed, after OnDisable, only if Awake ran
//
// Activation walks the hierarchy parent first and, on each object, its components in
// order, sending Awake and OnEnable pairwise. Exceptions thrown by a lifecycle call
// are logged at Exception level and the engine carries on.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"

namespace vanta::engine {

class SceneObject;
class Transform;
class CloneMap;
template <class>
class ComponentTypeBuilder;

class Component : public Object {
public:
    ~Component() override;

    // The owning scene object; never null while the component is alive.
    SceneObject* sceneObject() const noexcept { return m_SceneObject; }
    Transform* transform() const noexcept;

    const std::string& name() const noexcept override;
    void set_name(std::string name) override;
    const std::string& tag() const noexcept;
    bool CompareTag(std::string_view tag) const noexcept;

    // Shortcuts to the scene object's lookups.
    template <class T>
    T* GetComponent() const;
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T>
    T* GetComponentInParent(bool includeInactive = false) const;

    // Instantiate calls this on each copy after the registered authored fields were
    // copied; `map` maps objects of the original tree to their copies. Override to
    // copy state the type registry does not describe.
    virtual void OnCloned(const Component& source, const CloneMap& map);

    // Objects this component uses outside its registered fields (UnloadUnusedAssets
    // keeps what a live component lists here, as it keeps what its fields refer to).
    virtual void CollectReferences(std::vector<Object*>& /*out*/) const {}

protected:
    Component();
    void DestroyObject() override;

    // Parent or child list of this component's transform changed.
    virtual void OnTransformParentChanged() {}
    virtual void OnTransformChildrenChanged() {}

private:
    friend class SceneObject;
    friend class Transform;
    friend class Engine;
    friend class Lifecycle;
    friend class ComponentTypes;

    SceneObject* m_SceneObject = nullptr;
    std::uint16_t m_Calls = 0;  // Calls bits of its type, set when attached
};

class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool enabled() const noexcept { return m_Enabled; }
    void set_enabled(bool enabled);
    // Enabled, on an object active in the hierarchy, and OnEnable has been sent.
    bool isActiveAndEnabled() const noexcept { return m_EnableSent; }
    bool awoken() const noexcept { return m_Awoken; }
    bool started() const noexcept { return m_Started; }

    // Starts a routine on this behaviour; it runs at once up to its first suspension.
    // Returns null (and logs an error) when the scene object is inactive, the
    // behaviour is destroyed or the routine is empty.
    RoutineHandle StartRoutine(Routine routine);
    // Stops a routine this behaviour hosts; other handles are ignored.
    void StopRoutine(const RoutineHandle& handle);
    void StopAllRoutines();
    int routineCount() const noexcept;

    static void BindType(ComponentTypeBuilder<Behaviour>& b);

protected:
    Behaviour();
    void DestroyObject() override;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationQuit() {}
    virtual void OnApplicationPause(bool /*paused*/) {}
    virtual void OnApplicationFocus(bool /*focused*/) {}

private:
    friend class Lifecycle;
    friend class Engine;
    friend class Routines;
    friend class Application;
    friend class ComponentTypes;
    template <class>
    friend class ComponentTypeBuilder;

    bool m_Enabled = true;
    bool m_Awoken = false;
    bool m_EnableSent = false;
    bool m_Started = false;
    bool m_DestroySent = false;
    bool m_Dying = false;         // destruction started; no more enabling
    bool m_StartQueued = false;   // in the engine's queue of behaviours waiting for Start
    std::uint64_t m_AwakeOrder = 0;
    // Index in each of the engine's per-call lists (update, late update, the
    // application messages), -1 when not in it.
    int m_Slots[5] = {-1, -1, -1, -1, -1};
    std::vector<RoutineHandle> m_Routines;
};

}  // namespace vanta::engine

// SceneObject and the component lookups above are defined there.
#include "platform/engine/objects/scene_object.h"
