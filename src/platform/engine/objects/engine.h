// The engine's frame loop and object operations.
//
// Engine::Step(dt) runs one frame in this order:
//   1. time advances (Time), pending resolution changes apply (Screen)
//   2. input: queued InputSource events for this frame become the input state
//   3. Start of behaviours that are active and enabled and not started yet
//   3a. onFixedUpdate, once per fixed step due (see kFixedStep)
//   4. Update, then onUpdate
//   5. routines resume
//   6. LateUpdate, then onLateUpdate
//   7. onLayoutRebuild
//   8. willRenderCanvases
//   9. onRender (when a renderer listens)
//  10. deferred destruction (Destroy), then onEndOfFrame
// Tests drive frames by hand with a fixed dt.
#pragma once

#include <type_traits>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {

class SceneObject;
class Transform;
class Component;

class Engine {
public:
    // One frame of dt seconds (unscaled). Throws ArgumentOutOfRangeException for a
    // negative or non-finite dt and InvalidOperationException when called from
    // inside a frame.
    static void Step(float dt);
    static bool inFrame() noexcept;

    // Destroys the object at the end of the current frame (or of the next frame when
    // called outside one). Destroying a scene object destroys its components and
    // children; destroying a Transform is refused with an error log. Null and
    // already destroyed objects are ignored.
    static void Destroy(Object* obj);
    template <class T>
    static void Destroy(const ObjRef<T>& ref) {
        Destroy(static_cast<Object*>(ref.get()));
    }
    // Destroys at once: OnDisable for everything that was enabled, then OnDestroy,
    // children after their parent; handles read null afterwards.
    static void DestroyImmediate(Object* obj);
    template <class T>
    static void DestroyImmediate(const ObjRef<T>& ref) {
        DestroyImmediate(static_cast<Object*>(ref.get()));
    }

    // Deep copy of a scene object tree with its components (authored fields copied
    // through the type registry, references inside the tree remapped to the copy).
    // Without a parent the copy is a root of the active scene at the original's world
    // placement; with a parent it keeps the original's local placement under it
    // (worldPositionStays keeps the world placement instead). The copy is named
    // "<name>(Clone)"; its Awake/OnEnable run before this returns.
    static SceneObject* Instantiate(const SceneObject* original, Transform* parent = nullptr,
                                    bool worldPositionStays = false);
    static SceneObject* Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation,
                                    Transform* parent = nullptr);
    // Copies the component's scene object tree and returns the copy's matching component.
    template <class T>
        requires(!std::is_same_v<T, SceneObject> && std::is_base_of_v<Component, T>)
    static T* Instantiate(const T* component, Transform* parent = nullptr, bool worldPositionStays = false) {
        return static_cast<T*>(InstantiateComponent(component, parent, worldPositionStays));
    }
    // A copy of the tree kept outside every scene (for templates built at run time).
    static SceneObject* InstantiateDetached(const SceneObject* original);

    // Moves a root scene object (or the object of a component) to the
    // DontDestroyOnLoad scene; for a non-root object it logs a warning and does nothing.
    static void DontDestroyOnLoad(Object* obj);

    // Everything back to a clean start: destroys every scene object (without
    // lifecycle messages beyond OnDisable/OnDestroy), scene, asset and resource;
    // resets time, input, screen, application settings, prefs cache, log counters,
    // and recreates the built-in assets. Phase hook handlers are kept.
    static void ResetForTests();

    // Phase hooks for later subsystems (canvas layout, rendering).
    static inline vanta::Event<> onBeginFrame;   // after input, before Start
    static inline vanta::Event<> onLayoutRebuild;
    static inline vanta::Event<> willRenderCanvases;
    static inline vanta::Event<> onRender;
    static inline vanta::Event<> onEndOfFrame;

    // Fixed-step phase: scaled time accumulates frame by frame and is spent in
    // steps of kFixedStep seconds, at most kMaxFixedSteps a frame (a long frame
    // drops the rest, so a stall never snowballs into more work).
    static constexpr float kFixedStep = 0.02f;
    static constexpr int kMaxFixedSteps = 5;
    static inline vanta::Event<> onFixedUpdate;  // after Start, before Update, once per step
    // Update and late-update phases for subsystems that are not behaviours.
    static inline vanta::Event<> onUpdate;      // after every behaviour's Update
    static inline vanta::Event<> onLateUpdate;  // after every behaviour's LateUpdate
    // Steps the fixed phase ran this frame.
    static int fixedStepsThisFrame() noexcept;

private:
    static Component* InstantiateComponent(const Component* c, Transform* parent, bool worldPositionStays);
};

}  // namespace vanta::engine
