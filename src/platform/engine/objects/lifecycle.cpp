// Lifecycle messages: Awake/OnEnable/Start/Update/LateUpdate/OnDisable/OnDestroy and
// the application notifications, and the destruction of subtrees.
#include <algorithm>
#include <exception>
#include <string>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

using internal::CallGuard;
using internal::State;

namespace {

// Behaviours of a subtree, parent first, each object's components in order.
void CollectBehaviours(SceneObject& root, std::vector<ObjRef<Behaviour>>& out) {
    internal::Scratch<SceneObject*> stack(State().objectScratch);
    stack.v.push_back(&root);
    while (!stack.v.empty()) {
        SceneObject* o = stack.v.back();
        stack.v.pop_back();
        for (int i = 0; i < o->componentCount(); ++i)
            if (Behaviour* b = ObjectAccess::AsBehaviour(o->GetComponentAt(i))) out.emplace_back(b);
        const auto& kids = o->transform()->children();
        // Pushed in reverse because the stack pops the last entry first: for children A and B, A's
        // whole subtree is listed before B.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.v.push_back((*it)->sceneObject());
    }
}

// Objects of a subtree, children before their parent.
void CollectPostOrder(SceneObject& o, std::vector<SceneObject*>& out) {
    for (Transform* c : o.transform()->children()) CollectPostOrder(*c->sceneObject(), out);
    out.push_back(&o);
}

using internal::EngineState;
using StartEntry = EngineState::StartEntry;

// The standard heap functions keep the largest element in front; comparing with "greater" turns
// that around, so the smallest Awake order is popped first.
bool LaterAwake(const StartEntry& a, const StartEntry& b) { return a.order > b.order; }

void QueueStart(Behaviour& b, std::uint64_t order, bool& queued) {
    // The flag keeps one entry per behaviour, however often it is disabled and enabled again
    // before its Start.
    if (queued) return;
    queued = true;
    auto& q = State().startQueue;
    q.push_back({order, ObjRef<Behaviour>(&b)});
    std::push_heap(q.begin(), q.end(), LaterAwake);
}

// Which per-call lists a behaviour of these Calls bits belongs to.
constexpr std::uint16_t kListCalls[EngineState::kCallLists] = {Calls::Update, Calls::LateUpdate, Calls::ApplicationQuit,
                                                               Calls::ApplicationPause, Calls::ApplicationFocus};

}  // namespace

// Call only from inside a catch handler: the bare throw rethrows the current exception to recover
// its type, and without one it would terminate the program.
void Lifecycle::Report(const char* what) {
    try {
        throw;
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Exception(std::string("Unknown exception in ") + what);
    }
}

template <class F>
void Lifecycle::Call(Behaviour&, F&& f) {
    // The guard keeps buried objects in memory while the callback runs, and the catch lets the
    // caller's loop go on to the next behaviour after one throws.
    CallGuard guard;
    try {
        f();
    } catch (...) {
        Report("a lifecycle call");
    }
}

bool Lifecycle::ShouldRun(const SceneObject& o) noexcept { return o.isLive() && o.activeInHierarchy(); }

// Compares the wanted state with what was already sent and delivers only the difference, so a
// second call without a change sends nothing.
void Lifecycle::RefreshOne(Behaviour& b) {
    SceneObject* o = b.m_SceneObject;
    if (!o || !b.alive()) return;
    bool run = !b.m_Dying && ShouldRun(*o);
    if (run && !b.m_Awoken) {
        // Set before Awake runs, so a nested refresh from inside Awake cannot send it again.
        b.m_Awoken = true;
        // Orders begin at 1, which leaves 0 free as the "nothing started yet" value in RunStart.
        b.m_AwakeOrder = ++State().awakeCount;
        auto& lists = State().callLists;
        for (int i = 0; i < EngineState::kCallLists; ++i)
            if (b.m_Calls & kListCalls[i]) lists[i].Add(b, b.m_Slots[i]);
        Call(b, [&] { b.Awake(); });
        // Awake may have destroyed the behaviour or deactivated its object, so the state is worked
        // out again before OnEnable is considered.
        if (!b.alive()) return;
        run = !b.m_Dying && ShouldRun(*o);
    }
    bool want = run && b.m_Enabled;
    if (want && !b.m_EnableSent) {
        // Recorded before the call, so that if OnEnable disables the behaviour, the nested refresh
        // sees it as enabled and sends the matching OnDisable.
        b.m_EnableSent = true;
        if (!b.m_Started) QueueStart(b, b.m_AwakeOrder, b.m_StartQueued);
        Call(b, [&] { b.OnEnable(); });
    } else if (!want && b.m_EnableSent) {
        b.m_EnableSent = false;
        Call(b, [&] { b.OnDisable(); });
    }
    // Routines end with their object's activation, not with the behaviour's enabled flag.
    if (b.alive() && !(!b.m_Dying && ShouldRun(*o)) && !b.m_Routines.empty()) Routines::StopAll(b);
}

void Lifecycle::Refresh(SceneObject& root) {
    CallGuard guard;
    // Works on a snapshot of handles, because callbacks may change the tree; a behaviour destroyed
    // on the way reads null and is skipped.
    internal::Scratch<ObjRef<Behaviour>> list(State().behaviourScratch);
    CollectBehaviours(root, list.v);
    for (auto& ref : list.v)
        if (Behaviour* b = ref.get()) RefreshOne(*b);
}

void Lifecycle::RunStart() {
    auto& st = State();
    auto& q = st.startQueue;
    if (q.empty()) return;
    // In Awake order. A behaviour enabled by a Start call starts in this same pass
    // when it woke after the one being started, else next frame (the pass is past it).
    auto& later = st.startLater;
    std::uint64_t at = 0;
    while (!q.empty()) {
        std::pop_heap(q.begin(), q.end(), LaterAwake);
        StartEntry e = std::move(q.back());
        q.pop_back();
        Behaviour* b = e.behaviour.get();
        if (!b) continue;
        // With 3 and 5 queued, if Start of 3 enables 4, it runs before 5; if it enables 2, that
        // entry is set aside. Its m_StartQueued stays true, as it is still waiting.
        if (e.order < at) {
            later.push_back(std::move(e));
            continue;
        }
        at = e.order;
        // Cleared even if Start is skipped below, so a behaviour disabled in the meantime can
        // queue again at its next OnEnable.
        b->m_StartQueued = false;
        if (!b->m_EnableSent || b->m_Started) continue;
        // Set before the call, so a Start that throws is not repeated.
        b->m_Started = true;
        if (b->m_Calls & Calls::Start) Call(*b, [&] { b->Start(); });
    }
    // Put back only after the loop; pushed back earlier, a smaller order would be popped again at
    // once and the loop would not end.
    for (auto& e : later) {
        q.push_back(std::move(e));
        std::push_heap(q.begin(), q.end(), LaterAwake);
    }
    later.clear();
}

void Lifecycle::RunUpdate() {
    auto& list = State().callLists[EngineState::kUpdate].items;
    std::size_t n = list.size();  // added during Update: next frame
    // Indexes instead of iterators, since an Awake during the loop can grow the vector. Removal
    // only nulls a slot, so positions hold as long as CompactBehaviours does not run in here.
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->m_EnableSent && b->m_Started) Call(*b, [&] { b->Update(); });
    }
}

void Lifecycle::RunLateUpdate() {
    auto& list = State().callLists[EngineState::kLateUpdate].items;
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        // A behaviour awoken during Update is already in this list, but m_Started holds it back
        // until its Start has run.
        if (b && b->m_EnableSent && b->m_Started) Call(*b, [&] { b->LateUpdate(); });
    }
}

namespace {
template <class F>
void ForActive(int which, F&& f) {
    auto& list = State().callLists[which].items;
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        // Tests the object's state, not the enabled flag or Start, so a disabled behaviour on an
        // active object still gets these notifications.
        if (b && b->awoken() && b->sceneObject() && Lifecycle::ShouldRun(*b->sceneObject())) f(*b);
    }
}
}  // namespace

void Lifecycle::ApplicationQuit() {
    ForActive(EngineState::kQuit, [](Behaviour& b) { Call(b, [&] { b.OnApplicationQuit(); }); });
}
void Lifecycle::ApplicationPause(bool paused) {
    ForActive(EngineState::kPause, [paused](Behaviour& b) { Call(b, [&] { b.OnApplicationPause(paused); }); });
}
void Lifecycle::ApplicationFocus(bool focused) {
    ForActive(EngineState::kFocus, [focused](Behaviour& b) { Call(b, [&] { b.OnApplicationFocus(focused); }); });
}

// A second call changes nothing, because Remove resets each slot to -1.
void Lifecycle::Unregister(Behaviour& b) {
    auto& lists = State().callLists;
    for (int i = 0; i < EngineState::kCallLists; ++i) lists[i].Remove(b, b.m_Slots[i]);
}

void Lifecycle::CompactBehaviours() {
    auto& lists = State().callLists;
    // In [A, null, C], C moves to index 1 and its stored slot changes from 2 to 1, so a later
    // Remove still finds it. Must not run while a list is being walked.
    for (int i = 0; i < EngineState::kCallLists; ++i)
        lists[i].Compact([i](Behaviour& b) -> int& { return b.m_Slots[i]; });
}

void Lifecycle::ClearLists() {
    auto& st = State();
    for (auto& l : st.callLists) l.Clear();
    st.startQueue.clear();
    st.startLater.clear();
}

void Lifecycle::DestroyBehaviour(Behaviour& b) {
    if (b.m_Dying || !b.alive()) return;
    CallGuard guard;
    ObjRef<Behaviour> self(&b);
    // Makes RefreshOne treat the behaviour as not running, and turns a nested destroy call into a
    // no-op.
    b.m_Dying = true;
    RefreshOne(b);  // OnDisable, routines stop
    if (!self) return;
    // A behaviour that never awoke gets no OnDestroy.
    if (b.m_Awoken && !b.m_DestroySent) {
        b.m_DestroySent = true;
        Call(b, [&] { b.OnDestroy(); });
    }
    if (!self) return;  // its scene object went with it
    // Repeated after RefreshOne to end routines that OnDestroy may have started.
    Routines::StopAll(b);
    Unregister(b);
    b.m_SceneObject->RemoveComponent(&b);
}

void Lifecycle::DestroyTree(SceneObject& root) {
    if (root.m_Destroying || !root.alive()) return;
    CallGuard guard;
    ObjRef<SceneObject> self(&root);
    root.m_Destroying = true;  // the whole subtree now reads as inactive
    Refresh(root);             // OnDisable (parent first), routines stop
    if (!self) return;

    {
        internal::Scratch<ObjRef<Behaviour>> list(State().behaviourScratch);
        // Collected anew, since the OnDisable calls may have changed the subtree.
        CollectBehaviours(root, list.v);
        for (auto& ref : list.v) {
            Behaviour* b = ref.get();
            if (!b || !b->m_Awoken || b->m_DestroySent) continue;
            b->m_Dying = true;
            b->m_DestroySent = true;
            Call(*b, [&] { b->OnDestroy(); });
        }
    }
    if (!self) return;

    Transform* t = root.transform();
    // Remembered before the link is cut, because the parent is notified at the very end.
    Transform* parent = t->parent();
    t->RemoveFromSiblings();
    t->m_Parent = nullptr;

    internal::Scratch<SceneObject*> post(State().objectScratch);
    std::vector<SceneObject*>& objects = post.v;
    // Collected after the last OnDestroy call, so objects added by those callbacks are destroyed
    // too.
    CollectPostOrder(root, objects);
    // The whole subtree is marked destroyed before the first object is released.
    for (SceneObject* o : objects) {
        for (auto& c : o->m_Components) {
            if (Behaviour* b = ObjectAccess::AsBehaviour(c.get())) {
                Routines::StopAll(*b);
                Unregister(*b);
            }
            ObjectAccess::MarkDestroyed(*c);
        }
        ObjectAccess::MarkDestroyed(*o);
    }
    // Ownership passes from the scene to the graveyard, children first; memory is freed later, as
    // callers further up the stack may still hold pointers to these objects.
    for (SceneObject* o : objects) internal::Bury(o->m_Scene->Release(o));

    if (parent && parent->alive()) parent->NotifyChildrenChanged();
}

}  // namespace vanta::engine
