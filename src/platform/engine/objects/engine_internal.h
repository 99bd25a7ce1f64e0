// Engine-private state shared by the engine's own files. Not for other layers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/delegate.h"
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
    static bool IsTransform(const Object& o) noexcept { return o.IsKind(Object::kTransform); }
    static bool IsBehaviour(const Object& o) noexcept { return o.IsKind(Object::kBehaviour); }
    static bool IsScene(const Object& o) noexcept { return o.IsKind(Object::kScene); }
    // Null unless o is a Behaviour.
    static Behaviour* AsBehaviour(Object* o) noexcept {
        return o && IsBehaviour(*o) ? static_cast<Behaviour*>(o) : nullptr;
    }
};

namespace internal {

// The awoken behaviours that take one engine call, in Awake order. Leaving one
// leaves a null slot; the frame end closes them from the first hole on.
struct CallList {
    std::vector<Behaviour*> items;
    std::size_t firstHole = SIZE_MAX;

    void Add(Behaviour& b, int& slot) {
        slot = static_cast<int>(items.size());
        items.push_back(&b);
    }
    void Remove(Behaviour& b, int& slot) {
        if (slot >= 0 && static_cast<std::size_t>(slot) < items.size() && items[slot] == &b) {
            items[slot] = nullptr;
            firstHole = std::min(firstHole, static_cast<std::size_t>(slot));
        }
        slot = -1;
    }
    void Clear() {
        items.clear();
        firstHole = SIZE_MAX;
    }
    // Slots move: each behaviour's slot for this list is `slotOf(b)`.
    template <class SlotOf>
    void Compact(SlotOf slotOf) {
        if (firstHole == SIZE_MAX) return;
        std::size_t w = firstHole;
        for (std::size_t r = firstHole; r < items.size(); ++r) {
            if (Behaviour* b = items[r]) {
                slotOf(*b) = static_cast<int>(w);
                items[w++] = b;
            }
        }
        items.resize(w);
        firstHole = SIZE_MAX;
    }
};

// Reusable vectors for the walks of hierarchy operations: once warm, reparenting
// and activation allocate nothing. Nested walks each take their own.
template <class T>
class ScratchVectors {
public:
    std::vector<T> Take() {
        if (m_Free.empty()) return {};
        std::vector<T> v = std::move(m_Free.back());
        m_Free.pop_back();
        return v;
    }
    void Give(std::vector<T>&& v) {
        v.clear();
        m_Free.push_back(std::move(v));
    }
    void Clear() noexcept { m_Free.clear(); }

private:
    std::vector<std::vector<T>> m_Free;
};

template <class T>
class Scratch {
public:
    explicit Scratch(ScratchVectors<T>& pool) : m_Pool(pool), v(pool.Take()) {}
    ~Scratch() { m_Pool.Give(std::move(v)); }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

private:
    ScratchVectors<T>& m_Pool;

public:
    std::vector<T> v;
};

struct EngineState {
    bool initialised = false;
    std::vector<std::unique_ptr<Scene>> scenes;  // loaded scenes, in load order
    std::unique_ptr<Scene> dontDestroyOnLoad;
    std::unique_ptr<Scene> detached;             // templates: no scene, no lifecycle
    Scene* active = nullptr;

    // Per call, the awoken behaviours whose type overrides it, in Awake order (see
    // CallList). Behaviours that override nothing are in none of them.
    enum { kUpdate, kLateUpdate, kQuit, kPause, kFocus, kCallLists };
    CallList callLists[kCallLists];
    // Behaviours enabled and not started yet, earliest Awake first.
    struct StartEntry {
        std::uint64_t order;
        ObjRef<Behaviour> behaviour;
    };
    std::vector<StartEntry> startQueue;  // a min-heap on order
    std::vector<StartEntry> startLater;  // scratch of RunStart
    std::uint64_t awakeCount = 0;

    ScratchVectors<ObjRef<Behaviour>> behaviourScratch;
    ScratchVectors<ObjRef<Component>> componentScratch;
    ScratchVectors<SceneObject*> objectScratch;

    // Scenes by handle (instance id): loaded ones and the DontDestroyOnLoad scene.
    std::unordered_map<int, Scene*> scenesByHandle;

    // Each phase hook's copy of its handlers (Engine::Step runs over it).
    std::vector<vanta::Action> hookHandlers[5];

    std::vector<ObjRef<Object>> pendingDestroy;
    // Freed objects wait here until no engine call is on the stack.
    std::vector<std::unique_ptr<Object>> graveyard;
    int callDepth = 0;
    bool inFrame = false;

    std::vector<std::shared_ptr<detail::RoutineState>> routines;
    std::vector<std::weak_ptr<AsyncOperation>> steppingOps;

    std::unordered_map<const Asset*, std::unique_ptr<Asset>> assets;
    std::vector<ObjRef<Shader>> shaders;  // for Shader::Find, creation order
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
    static void ClearLists();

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
