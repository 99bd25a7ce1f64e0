// Engine-private state shared by the engine's own files. Not for other layers.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/objects/routine.h"
#include "platform/engine/scene/scene.h"

namespace vanta::engine {

namespace detail {
struct RoutineState {
    RoutineCoroutine handle;
    ObjRef<Behaviour> host;
    RoutineWait wait;
    int suspendFrame = 0;
    enum class Status { Running, Done, Stopped, Failed } status = Status::Running;
    bool executing = false;
};
}  // namespace detail

// Reaches Object's protected destruction members for the engine's own classes.
struct ObjectAccess {
    static void MarkDestroyed(Object& o) noexcept { o.MarkDestroyed(); }
    static void DestroyObject(Object& o) { o.DestroyObject(); }
    static void SetDestroyPending(Object& o, bool v) noexcept { o.m_DestroyPending = v; }
};

namespace internal {

struct EngineState {
    bool initialised = false;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes, in load order
    std::unique_ptr<Scene> dontDestroyOnLoad;
    std::unique_ptr<Scene> detached;             // templates: no scene, no lifecycle
    Scene* active = nullptr;

    // Behaviours that received Awake, in Awake order; null slots are compacted at frame end.
    std::vector<Behaviour*> behaviours;
    bool behaviourHoles = false;

    std::vector<ObjRef<Object>> pendingDestroy;
    // Freed objects wait here until no engine call is on the stack.
    std::vector<std::unique_ptr<Object>> graveyard;
    int callDepth = 0;
    bool inFrame = false;

    std::vector<std::shared_ptr<detail::RoutineState>> routines;
    std::vector<std::weak_ptr<AsyncOperation>> steppingOps;

    std::unordered_map<const Asset*, std::unique_ptr<Asset>> assets;
    std::vector<ObjRef<Shader>> shaders;  // for Shader::Find, creation order
    ObjRef<Material> defaultUIMaterial;
};

EngineState& State();
void EnsureBuiltins();
// Frees the graveyard when nothing of the engine is running.
void CollectGraveyard(bool force = false);
void Bury(std::unique_ptr<Object> obj);

struct SceneAccess {
    static std::unique_ptr<Scene> Create(std::string name, bool live, bool dontDestroyOnLoad);
    // Moves a root object and its subtree into `scene` (which may be the detached store).
    static void MoveRootToScene(SceneObject* root, Scene* scene);
};
inline void MoveRootToScene(SceneObject* root, Scene* scene) { SceneAccess::MoveRootToScene(root, scene); }

class CallGuard {
public:
    CallGuard() { ++State().callDepth; }
    ~CallGuard() { --State().callDepth; }
    CallGuard(const CallGuard&) = delete;
    CallGuard& operator=(const CallGuard&) = delete;
};

}  // namespace internal

// Lifecycle messages and their bookkeeping.
class Lifecycle {
public:
    // Brings every behaviour of the subtree in line with its object's state: Awake and
    // OnEnable for what became active, OnDisable for what stopped being active.
    static void Refresh(SceneObject& root);
    static void RefreshOne(Behaviour& b);
    static bool ShouldRun(const SceneObject& o) noexcept;

    static void RunStart();
    static void RunUpdate();
    static void RunLateUpdate();
    static void ApplicationQuit();
    static void ApplicationPause(bool paused);
    static void ApplicationFocus(bool focused);

    // Destruction of a whole subtree (root included).
    static void DestroyTree(SceneObject& root);
    static void DestroyBehaviour(Behaviour& b);
    static void Unregister(Behaviour& b);
    static void CompactBehaviours();

    template <class F>
    static void Call(Behaviour& b, F&& f);
    static void Report(const char* what);
};

class Routines {
public:
    static RoutineHandle Start(Behaviour& host, Routine routine);
    static void Stop(detail::RoutineState& s);
    static void StopAll(Behaviour& host);
    static void StepAll();
    static void StepOperations();
    static void Clear();
    static void Resume(detail::RoutineState& s);
};

}  // namespace vanta::engine
