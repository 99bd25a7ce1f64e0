// Lifecycle messages: Awake/OnEnable/Start/Update/LateUpdate/OnDisable/OnDestroy and
// the application notifications, and the destruction of subtrees.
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
    std::vector<SceneObject*> stack{&root};
    while (!stack.empty()) {
        SceneObject* o = stack.back();
        stack.pop_back();
        for (int i = 0; i < o->componentCount(); ++i)
            if (auto* b = dynamic_cast<Behaviour*>(o->GetComponentAt(i))) out.emplace_back(b);
        const auto& kids = o->transform()->children();
        for (auto it = kids.rbegin(); it != kids.rend(); ++it) stack.push_back((*it)->sceneObject());
    }
}

// Objects of a subtree, children before their parent.
void CollectPostOrder(SceneObject& o, std::vector<SceneObject*>& out) {
    for (Transform* c : o.transform()->children()) CollectPostOrder(*c->sceneObject(), out);
    out.push_back(&o);
}

}  // namespace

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
    CallGuard guard;
    try {
        f();
    } catch (...) {
        Report("a lifecycle call");
    }
}

bool Lifecycle::ShouldRun(const SceneObject& o) noexcept { return o.isLive() && o.activeInHierarchy(); }

void Lifecycle::RefreshOne(Behaviour& b) {
    SceneObject* o = b.m_SceneObject;
    if (!o || !b.alive()) return;
    bool run = !b.m_Dying && ShouldRun(*o);
    if (run && !b.m_Awoken) {
        b.m_Awoken = true;
        b.m_UpdateSlot = static_cast<int>(State().behaviours.size());
        State().behaviours.push_back(&b);
        Call(b, [&] { b.Awake(); });
        if (!b.alive()) return;
        run = !b.m_Dying && ShouldRun(*o);
    }
    bool want = run && b.m_Enabled;
    if (want && !b.m_EnableSent) {
        b.m_EnableSent = true;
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
    std::vector<ObjRef<Behaviour>> list;
    CollectBehaviours(root, list);
    for (auto& ref : list)
        if (Behaviour* b = ref.get()) RefreshOne(*b);
}

void Lifecycle::RunStart() {
    auto& list = State().behaviours;
    // Behaviours woken by a Start call start in this same pass.
    for (std::size_t i = 0; i < list.size(); ++i) {
        Behaviour* b = list[i];
        if (!b || !b->m_EnableSent || b->m_Started) continue;
        b->m_Started = true;
        Call(*b, [&] { b->Start(); });
    }
}

void Lifecycle::RunUpdate() {
    auto& list = State().behaviours;
    std::size_t n = list.size();  // added during Update: next frame
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->m_EnableSent && b->m_Started) Call(*b, [&] { b->Update(); });
    }
}

void Lifecycle::RunLateUpdate() {
    auto& list = State().behaviours;
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->m_EnableSent && b->m_Started) Call(*b, [&] { b->LateUpdate(); });
    }
}

namespace {
template <class F>
void ForActive(F&& f) {
    auto& list = State().behaviours;
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b && b->awoken() && b->sceneObject() && Lifecycle::ShouldRun(*b->sceneObject())) f(*b);
    }
}
}  // namespace

void Lifecycle::ApplicationQuit() {
    ForActive([](Behaviour& b) { Call(b, [&] { b.OnApplicationQuit(); }); });
}
void Lifecycle::ApplicationPause(bool paused) {
    ForActive([paused](Behaviour& b) { Call(b, [&] { b.OnApplicationPause(paused); }); });
}
void Lifecycle::ApplicationFocus(bool focused) {
    ForActive([focused](Behaviour& b) { Call(b, [&] { b.OnApplicationFocus(focused); }); });
}

void Lifecycle::Unregister(Behaviour& b) {
    auto& st = State();
    if (b.m_UpdateSlot >= 0 && b.m_UpdateSlot < static_cast<int>(st.behaviours.size()) &&
        st.behaviours[b.m_UpdateSlot] == &b) {
        st.behaviours[b.m_UpdateSlot] = nullptr;
        st.behaviourHoles = true;
    }
    b.m_UpdateSlot = -1;
}

void Lifecycle::CompactBehaviours() {
    auto& st = State();
    if (!st.behaviourHoles) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < st.behaviours.size(); ++r) {
        if (Behaviour* b = st.behaviours[r]) {
            b->m_UpdateSlot = static_cast<int>(w);
            st.behaviours[w++] = b;
        }
    }
    st.behaviours.resize(w);
    st.behaviourHoles = false;
}

void Lifecycle::DestroyBehaviour(Behaviour& b) {
    if (b.m_Dying || !b.alive()) return;
    CallGuard guard;
    ObjRef<Behaviour> self(&b);
    b.m_Dying = true;
    RefreshOne(b);  // OnDisable, routines stop
    if (!self) return;
    if (b.m_Awoken && !b.m_DestroySent) {
        b.m_DestroySent = true;
        Call(b, [&] { b.OnDestroy(); });
    }
    if (!self) return;  // its scene object went with it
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

    std::vector<ObjRef<Behaviour>> list;
    CollectBehaviours(root, list);
    for (auto& ref : list) {
        Behaviour* b = ref.get();
        if (!b || !b->m_Awoken || b->m_DestroySent) continue;
        b->m_Dying = true;
        b->m_DestroySent = true;
        Call(*b, [&] { b->OnDestroy(); });
    }
    if (!self) return;

    Transform* t = root.transform();
    Transform* parent = t->parent();
    t->RemoveFromSiblings();
    t->m_Parent = nullptr;

    std::vector<SceneObject*> objects;
    CollectPostOrder(root, objects);
    for (SceneObject* o : objects) {
        for (auto& c : o->m_Components) {
            if (auto* b = dynamic_cast<Behaviour*>(c.get())) {
                Routines::StopAll(*b);
                Unregister(*b);
            }
            ObjectAccess::MarkDestroyed(*c);
        }
        ObjectAccess::MarkDestroyed(*o);
    }
    for (SceneObject* o : objects) internal::Bury(o->m_Scene->Release(o));

    if (parent && parent->alive()) parent->NotifyChildrenChanged();
}

}  // namespace vanta::engine
