/*
 * Runs the frame and carries out creation, copying and destruction of engine objects on one shared
 * EngineState. Step calls hooks, lifecycle phases and routines in a fixed order, then carries out
 * the destruction that Destroy queued. Dead objects are parked in a graveyard and freed only when
 * neither a frame nor a guarded call is running, so code still on the stack does not lose them.
 * Instantiate builds a copy in the detached scene first and gives it a parent or a live scene only
 * once it is complete.
 */
#include "platform/engine/objects/engine.h"

#include <cmath>
#include <string>

#include "platform/engine/services/application.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/asset_reset.h"
#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/input.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/prefs.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/engine/services/time.h"
#include "platform/engine/objects/transform.h"
#include "platform/core/test_resets.h"

namespace vanta::engine {

namespace internal {

namespace {
// Runs at first use and again from ResetForTests, which has emptied these members by then.
void CreateScenes(EngineState& st) {
    st.dontDestroyOnLoad = SceneAccess::Create("DontDestroyOnLoad", true, true);
    st.detached = SceneAccess::Create("", false, false);
    st.active = SceneManager::CreateScene("Untitled");
}
}  // namespace

EngineState& State() {
    // Never destroyed: objects may still reach it from static destructors.
    static EngineState* s = new EngineState;
    if (!s->initialised) {
        // Set before the setup below, so a nested State() call made by that setup returns s
        // instead of starting over.
        s->initialised = true;
        CreateScenes(*s);
        EnsureBuiltins();
        Application::SetHostMessages(
            {&Lifecycle::ApplicationQuit, &Lifecycle::ApplicationPause, &Lifecycle::ApplicationFocus});
        ComponentTypes::Register<Transform>();
        ComponentTypes::Register<Behaviour>();
    }
    return *s;
}

void EnsureBuiltins() {
    // Looks before creating, so calling this again adds no duplicates.
    for (const char* name : {"UI/Default", "UI/DefaultETC1", "UI/DefaultGray", "UI/DefaultGrayETC1", "UI/Default Font",
                             "Sprites/Default", "Unlit/Texture Color"})
        if (!Shader::Find(name)) Shader::Create(name);
}

void Bury(std::unique_ptr<Object> obj) {
    if (obj) State().graveyard.push_back(std::move(obj));
}

void CollectGraveyard(bool force) {
    auto& st = State();
    // Objects may still be in use further up the stack, so they wait until the call or frame is
    // over; force skips that check.
    if (!force && (st.callDepth > 0 || st.inFrame)) return;
    while (!st.graveyard.empty()) {
        std::vector<std::unique_ptr<Object>> dead;
        // Destructors may bury more objects. The swap makes them push into another vector than the
        // one being cleared, and the loop goes round again for them.
        dead.swap(st.graveyard);
        dead.clear();
        // Keeps the storage for the next burial unless a destructor buried more.
        if (st.graveyard.empty()) st.graveyard.swap(dead);
    }
}

}  // namespace internal

using internal::State;

// Copies scene object trees (Instantiate).
class Cloner {
public:
    static SceneObject* CloneDetached(const SceneObject& original, CloneMap& map) {
        // Checks the whole tree before anything is created, so an uncopyable component far down
        // costs no cleanup.
        CheckCopyable(original);
        std::vector<std::pair<const Component*, Component*>> pairs;
        SceneObject* copy = nullptr;
        try {
            CopyTree(original, nullptr, map, pairs, copy);
            // Fields are copied only after the whole tree exists. A reference from the first
            // object to the last then already finds its copy in map.
            for (auto& [src, dst] : pairs) {
                ComponentTypes::CopyFields(*src, *dst, &map);
                dst->OnCloned(*src, map);
            }
        } catch (...) {
            // No half-made copies stay behind.
            if (copy) Engine::DestroyImmediate(copy);
            throw;
        }
        return copy;
    }

private:
    static void CheckCopyable(const SceneObject& o) {
        // Starts at 1 because slot 0 is the transform, checked below: a plain Transform comes with
        // each new object and needs no factory.
        for (int i = 1; i < o.componentCount(); ++i) {
            const Component& c = *o.GetComponentAt(i);
            const ComponentType* t = ComponentTypes::TypeOf(c);
            if (!t || !t->creatable())
                throw InvalidOperationException("Cannot copy the component of type '" +
                                                std::string(t ? t->name() : typeid(c).name()) + "' on '" + o.name() +
                                                "': its type is not registered with a factory.");
        }
        {
            const Transform& tr = *o.transform();
            if (typeid(tr) != typeid(Transform)) {
                const ComponentType* t = ComponentTypes::TypeOf(tr);
                if (!t || !t->creatable())
                    throw InvalidOperationException("Cannot copy the transform of '" + o.name() +
                                                    "': its type is not registered with a factory.");
            }
        }
        for (Transform* c : o.transform()->children()) CheckCopyable(*c->sceneObject());
    }

    static SceneObject* CopyTree(const SceneObject& src, Transform* parent, CloneMap& map,
                                 std::vector<std::pair<const Component*, Component*>>& pairs, SceneObject*& root) {
        SceneObject* dst = SceneObject::CreateDetached(src.name());
        if (!root) root = dst;
        dst->m_ActiveSelf = src.m_ActiveSelf;
        dst->m_Layer = src.m_Layer;
        dst->m_Tag = src.m_Tag;
        const Transform& st = *src.transform();
        // A special transform type is added before dt is fetched, so dt is the transform the copy
        // ends up with. CheckCopyable has ensured that the lookup is not null.
        if (typeid(st) != typeid(Transform)) dst->AddComponent(*ComponentTypes::TypeOf(st));
        Transform* dt = dst->transform();
        dt->m_LocalPosition = st.m_LocalPosition;
        dt->m_LocalRotation = st.m_LocalRotation;
        dt->m_LocalScale = st.m_LocalScale;
        if (parent) {
            // A new object starts among its scene's roots; a child must leave that list before it
            // is linked to its parent, or it would be in both.
            dst->m_Scene->m_Roots.Remove(dt);
            dt->m_Parent = parent;
            parent->m_Children.Add(dt);
        }
        map.Add(&src, dst);
        map.Add(&st, dt);
        pairs.emplace_back(&st, dt);
        // Attaching in source order gives each copy the same index as its original, which
        // InstantiateComponent relies on.
        for (int i = 1; i < src.componentCount(); ++i) {
            const Component* c = src.GetComponentAt(i);
            Component* copy = dst->AttachComponent(ComponentTypes::TypeOf(*c)->Create());
            map.Add(c, copy);
            pairs.emplace_back(c, copy);
        }
        for (Transform* child : st.children()) CopyTree(*child->sceneObject(), dt, map, pairs, root);
        return dst;
    }
};

namespace {

void CheckDt(float dt) {
    // Zero is allowed and gives a frame in which no time passes; NaN and infinity fail isfinite.
    if (!std::isfinite(dt) || dt < 0) throw ArgumentOutOfRangeException("dt", "Frame time must be a finite value of 0 or more.");
}

bool SameHandlers(const std::vector<vanta::Action>& a, const std::vector<vanta::Action>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].target() != b[i].target()) return false;
    return true;
}

// Runs over the hook's own copy of its handlers, so handlers may add or remove
// handlers meanwhile; the copy is refreshed only when the list has changed.
void RunHook(const vanta::Event<>& e, std::vector<vanta::Action>& copy, const char* what) {
    if (e.empty()) {
        // Drops the stored handlers too, so whatever they hold is not kept alive by a hook that
        // nobody listens to.
        copy.clear();
        return;
    }
    // The comparison goes by target and position, so the same handlers in another order also count
    // as a change.
    if (!SameHandlers(copy, e.handlers())) copy.assign(e.handlers().begin(), e.handlers().end());
    internal::CallGuard guard;
    // Each handler on its own: one failing listener must not starve the others.
    for (const auto& h : copy) {
        try {
            h();
        } catch (...) {
            Lifecycle::Report(what);
        }
    }
}

void RunDeferredDestruction() {
    auto& st = State();
    // Destroy calls made while this runs are carried out in the same pass.
    for (std::size_t i = 0; i < st.pendingDestroy.size(); ++i) {
        Object* o = st.pendingDestroy[i].get();
        // An entry can be null by now, for example when its object was destroyed directly after
        // being queued.
        if (o) {
            ObjectAccess::SetDestroyPending(*o, false);
            Engine::DestroyImmediate(o);
        }
    }
    st.pendingDestroy.clear();
}

}  // namespace

bool Engine::inFrame() noexcept { return State().inFrame; }

void Engine::Step(float dt) {
    // Checked before any state changes, so a bad dt leaves the engine outside a frame.
    CheckDt(dt);
    auto& st = State();
    if (st.inFrame) throw InvalidOperationException("Engine::Step cannot run inside a frame.");
    st.inFrame = true;
    // A destructor does the closing work so that it also happens when a phase throws. It is
    // declared after the nesting check, so a refused inner Step does not end the outer frame.
    struct FrameEnd {
        ~FrameEnd() {
            auto& s = State();
            // Must come first: CollectGraveyard returns at once while inFrame is set.
            s.inFrame = false;
            Lifecycle::CompactBehaviours();
            internal::CollectGraveyard();
        }
    } frameEnd;

    // Time, screen and input are brought up to date before the first hook, so all code in this
    // frame sees the same values.
    Time::BeginFrame(dt);
    Screen::ApplyPending();
    Input::BeginFrame(Time::frameCount(), dt);
    // Each hook owns one fixed slot, so its handler copy and that copy's storage carry over from
    // frame to frame.
    auto& hooks = st.hookHandlers;
    RunHook(onBeginFrame, hooks[0], "onBeginFrame");
    // Start goes before Update, and routines step between Update and LateUpdate, so LateUpdate
    // sees what both have done.
    Lifecycle::RunStart();
    Lifecycle::RunUpdate();
    Routines::StepOperations();
    Routines::StepAll();
    Lifecycle::RunLateUpdate();
    RunHook(onLayoutRebuild, hooks[1], "onLayoutRebuild");
    RunHook(willRenderCanvases, hooks[2], "willRenderCanvases");
    RunHook(onRender, hooks[3], "onRender");
    // Queued objects are still there for rendering and gone by onEndOfFrame. A Destroy call made
    // from onEndOfFrame waits for the next Step.
    RunDeferredDestruction();
    RunHook(onEndOfFrame, hooks[4], "onEndOfFrame");
}

void Engine::Destroy(Object* obj) {
    // The pending flag keeps an object from being queued twice.
    if (!obj || !obj->alive() || obj->destroyPending()) return;
    if (ObjectAccess::IsTransform(*obj)) {
        DestroyImmediate(obj);  // reports the refusal
        return;
    }
    ObjectAccess::SetDestroyPending(*obj, true);
    // Outside a frame the object also waits here, until the next Step.
    State().pendingDestroy.emplace_back(obj);
}

void Engine::DestroyImmediate(Object* obj) {
    if (!obj || !obj->alive()) return;
    if (ObjectAccess::IsTransform(*obj)) {
        auto* t = static_cast<Transform*>(obj);
        Log::Error("Can't destroy the Transform component of '" + t->name() +
                   "'. Destroy the scene object instead; destroying the transform is not allowed.");
        return;
    }
    if (ObjectAccess::IsScene(*obj)) {
        Log::Error("Scenes are unloaded through SceneManager::UnloadScene, not destroyed.");
        return;
    }
    {
        // The braces end the guard before CollectGraveyard below, which does nothing while
        // callDepth is above zero. Inside a frame or an outer guarded call the memory is freed
        // later.
        internal::CallGuard guard;
        ObjectAccess::DestroyObject(*obj);
    }
    internal::CollectGraveyard();
}

SceneObject* Engine::InstantiateDetached(const SceneObject* original) {
    if (!original || !original->alive()) throw ArgumentNullException("original", "The Object you want to instantiate is null.");
    CloneMap map;
    SceneObject* copy = Cloner::CloneDetached(*original, map);
    // Only the root is renamed; children keep their names. Copying "Door" gives "Door(Clone)", and
    // copying that gives "Door(Clone)(Clone)".
    copy->set_name(original->name() + "(Clone)");
    return copy;
}

SceneObject* Engine::Instantiate(const SceneObject* original, Transform* parent, bool worldPositionStays) {
    if (!original || !original->alive()) throw ArgumentNullException("original", "The Object you want to instantiate is null.");
    if (parent && !parent->alive()) throw ArgumentNullException("parent");
    // The world pose is read from the original, because the copy has only local values and no
    // longer sits under the original's parent.
    Vector3 pos = original->transform()->position();
    Quaternion rot = original->transform()->rotation();
    internal::CallGuard guard;
    SceneObject* copy = InstantiateDetached(original);
    Transform* t = copy->transform();
    if (parent) {
        // Take a local position of (1,0,0) under an unrotated, unscaled parent at (10,0,0), so
        // world (11,0,0). Under a similar new parent at (5,0,0), false keeps the local value and
        // lands at (6,0,0); true stays at (11,0,0). The copy is still a root here, so writing the
        // world pose as local is exact.
        if (worldPositionStays) {
            t->m_LocalPosition = pos;
            t->m_LocalRotation = rot;
        }
        t->SetParent(parent, worldPositionStays);
    } else {
        // Without a parent the copy takes the original's world pose whatever worldPositionStays
        // says.
        t->m_LocalPosition = pos;
        t->m_LocalRotation = rot;
        // The fields were written directly, past the setters, so the change has to be announced by
        // hand before the copy goes live.
        t->MarkWorldChanged();
        internal::MoveRootToScene(copy, State().active);
        Lifecycle::Refresh(*copy);
    }
    return copy;
}

SceneObject* Engine::Instantiate(const SceneObject* original, Vector3 position, Quaternion rotation, Transform* parent) {
    SceneObject* copy = Instantiate(original, parent, false);
    // The copy may have been destroyed by code that ran while it was being made, so it is checked
    // before it is moved.
    if (copy && copy->alive()) copy->transform()->SetPositionAndRotation(position, rotation);
    return copy;
}

Component* Engine::InstantiateComponent(const Component* c, Transform* parent, bool worldPositionStays) {
    if (!c || !c->alive() || !c->sceneObject()) throw ArgumentNullException("original", "The Object you want to instantiate is null.");
    const SceneObject* owner = c->sceneObject();
    // The position in the owner's list identifies the component, since the owner may carry several
    // of the same type.
    int index = owner->GetComponentIndex(c);
    SceneObject* copy = Instantiate(owner, parent, worldPositionStays);
    // Code run during Instantiate may have destroyed the copy or removed components from it, so
    // the index is checked against the copy's current count.
    if (!copy || !copy->alive() || index < 0 || index >= copy->componentCount()) return nullptr;
    return copy->GetComponentAt(index);
}

void Engine::DontDestroyOnLoad(Object* obj) {
    if (!obj || !obj->alive()) return;
    SceneObject* o = dynamic_cast<SceneObject*>(obj);
    // A component stands for its scene object; an object that is neither, such as an asset, is
    // ignored.
    if (!o)
        if (auto* c = dynamic_cast<Component*>(obj)) o = c->sceneObject();
    if (!o) return;
    if (o->transform()->parent()) {
        Log::Warning("DontDestroyOnLoad only works for root scene objects or components on root scene objects.");
        return;
    }
    auto& st = State();
    if (o->m_Scene == st.dontDestroyOnLoad.get()) return;
    // Read before the move, which can change the answer. An object that was already live needs no
    // Refresh; one from the detached scene does.
    bool wasLive = o->isLive();
    internal::MoveRootToScene(o, st.dontDestroyOnLoad.get());
    if (!wasLive) Lifecycle::Refresh(*o);
}

void Engine::ResetForTests() {
    auto& st = State();
    if (st.inFrame) throw InvalidOperationException("Engine::ResetForTests cannot run inside a frame.");
    internal::ResetBundles();
    internal::ResetHolds();
    {
        internal::CallGuard guard;
        // By index: an OnDestroy may create scenes meanwhile.
        for (std::size_t i = 0; i < st.scenes.size(); ++i) ObjectAccess::DestroyObject(*st.scenes[i]);
        ObjectAccess::DestroyObject(*st.dontDestroyOnLoad);
        ObjectAccess::DestroyObject(*st.detached);
        Routines::Clear();
        Resources::Clear();
        // Assets last: components above may still have used them while being destroyed.
        while (!st.assets.empty()) {
            Asset* a = st.assets.begin()->second.get();
            ObjectAccess::DestroyObject(*a);
        }
    }
    // Burying keeps the emptied scenes allocated until the lists below that may still refer to
    // their objects have been cleared.
    for (auto& s : st.scenes) internal::Bury(std::move(s));
    st.scenes.clear();
    internal::Bury(std::move(st.dontDestroyOnLoad));
    internal::Bury(std::move(st.detached));
    st.pendingDestroy.clear();
    Lifecycle::ClearLists();
    st.scenesByHandle.clear();
    for (auto& h : st.hookHandlers) h.clear();
    st.steppingOps.clear();
    st.shaders.clear();
    // Forced, so everything buried is gone before the services below are reset.
    internal::CollectGraveyard(true);

    Time::Reset();
    Input::Reset();
    Screen::Reset();
    Application::Reset();
    Prefs::Reset();
    Log::ResetCounts();

    // initialised stays true, so State() will not do this again. Component types need no new
    // registration, because their table is not cleared here.
    internal::CreateScenes(st);
    internal::EnsureBuiltins();
}

namespace {
// Its initialiser adds the reset at program start; the value itself is not read.
[[maybe_unused]] const bool kTestReset = TestResets::Add("Engine", 900, &Engine::ResetForTests);
}  // namespace

}  // namespace vanta::engine
