/*
 * Creates scene objects, manages their component lists and answers component searches over the
 * hierarchy. An object starts with a plain Transform in slot 0 of its list and is then adopted by
 * a scene, or by the detached store, and entered in that owner's roots. Attached components go to
 * the end of the list, and behaviours are then handed to Lifecycle, which also hears of activation
 * changes and tree destruction. A new transform type swaps into slot 0 instead. Searches walk the
 * Transform links and test each component with a matcher function.
 */
#include "platform/engine/objects/scene_object.h"

#include <algorithm>
#include <unordered_set>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

using internal::State;

// The transform is put in by hand because AttachComponent refuses transforms. It must be the first
// entry: ReplaceTransform swaps slot 0 without searching for it.
SceneObject::SceneObject(std::string name) : m_ObjectName(std::move(name)) {
    auto t = std::make_unique<Transform>();
    t->m_SceneObject = this;
    t->m_Calls = ComponentTypes::Of<Transform>().calls();
    m_Transform = t.get();
    m_Components.push_back(std::move(t));
}

SceneObject::~SceneObject() = default;

const std::string SceneObject::kUntaggedTag = "Untagged";

void SceneObject::set_tag(std::string tag) {
    // The default tag reuses the static string, so it never enters the set below.
    if (tag == kUntaggedTag) {
        m_Tag = &kUntaggedTag;
        return;
    }
    // Nodes never move, so the pointers stay valid; tags are never dropped (a game
    // has a handful of them).
    static std::unordered_set<std::string> tags;
    // Inserting a tag that is already there yields the existing node, so two objects tagged
    // "Enemy" hold the same pointer.
    m_Tag = &*tags.insert(std::move(tag)).first;
}

SceneObject* SceneObject::Create(std::string name) { return Create(std::move(name), nullptr); }

SceneObject* SceneObject::Create(std::string name, Scene* scene) {
    auto& st = State();
    if (!scene) scene = st.active;
    // Also catches a null argument when there is no active scene.
    if (!scene || !scene->alive() || !scene->isLoaded())
        throw InvalidOperationException("Scene objects can only be created in a loaded scene.");
    std::unique_ptr<SceneObject> obj(new SceneObject(std::move(name)));
    SceneObject* p = obj.get();
    // Ownership passes to the scene here, which is why the raw pointer was taken first. The
    // transform has no parent yet, so it must also be listed among the roots, where Siblings()
    // looks for it.
    scene->Adopt(std::move(obj));
    scene->m_Roots.Add(p->m_Transform);
    return p;
}

SceneObject* SceneObject::CreateDetached(std::string name) {
    auto& st = State();
    std::unique_ptr<SceneObject> obj(new SceneObject(std::move(name)));
    SceneObject* p = obj.get();
    st.detached->Adopt(std::move(obj));
    st.detached->m_Roots.Add(p->m_Transform);
    return p;
}

Scene* SceneObject::scene() const noexcept {
    return m_Scene && m_Scene != State().detached.get() ? m_Scene : nullptr;
}

bool SceneObject::isLive() const noexcept { return m_Scene && m_Scene->isLoaded(); }

// Walks up to the root on each call, so the cost grows with depth. An ancestor being destroyed
// counts as inactive, which makes its whole subtree inactive at once.
bool SceneObject::activeInHierarchy() const noexcept {
    for (const Transform* t = m_Transform; t; t = t->parent()) {
        const SceneObject* o = t->sceneObject();
        if (!o->m_ActiveSelf || o->m_Destroying) return false;
    }
    return true;
}

void SceneObject::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    m_ActiveSelf = active;
    // Runs after the flag has changed, so the refresh sees the new state. A destroyed object only
    // records the flag.
    if (alive()) Lifecycle::Refresh(*this);
}

Component* SceneObject::AddComponent(const ComponentType& type) {
    auto c = type.Create();
    // Catches types derived from Transform too. AttachComponent would throw for them, so they go
    // to the replacement path, with ownership moved over to a pointer of the right type.
    if (auto* t = dynamic_cast<Transform*>(c.get())) {
        c.release();
        return ReplaceTransform(std::unique_ptr<Transform>(t));
    }
    return AttachComponent(std::move(c));
}

// Takes ownership even on failure: when a check throws, the component is freed with the argument.
Component* SceneObject::AttachComponent(std::unique_ptr<Component> component) {
    if (!component) throw ArgumentNullException("component");
    if (!alive()) throw NullReferenceException("The scene object has been destroyed but you are still trying to access it.");
    if (component->m_SceneObject) throw InvalidOperationException("The component already belongs to a scene object.");
    if (ObjectAccess::IsTransform(*component))
        throw InvalidOperationException("A scene object has exactly one transform; add a transform type to replace it.");
    Component* c = component.get();
    c->m_SceneObject = this;
    c->m_Calls = ComponentTypes::CallsOf(*c);
    m_Components.push_back(std::move(component));
    // Done last, once the component is in the list with its owner and call mask set, so its own
    // lifecycle methods can already find it through GetComponent.
    if (Behaviour* b = ObjectAccess::AsBehaviour(c)) {
        internal::CallGuard guard;
        Lifecycle::RefreshOne(*b);
    }
    return c;
}

Transform* SceneObject::ReplaceTransform(std::unique_ptr<Transform> t) {
    Transform* old = m_Transform;
    const Transform& fresh = *t;
    const Transform& current = *old;
    // An object that already has exactly this transform type keeps it, and the new instance is
    // dropped. Callers therefore may get back a different pointer from the one they passed in.
    if (typeid(fresh) == typeid(current)) return old;
    t->m_SceneObject = this;
    t->m_Calls = ComponentTypes::CallsOf(*t);
    t->m_LocalPosition = old->m_LocalPosition;
    t->m_LocalRotation = old->m_LocalRotation;
    t->m_LocalScale = old->m_LocalScale;
    t->m_HasChanged = true;
    t->m_Parent = old->m_Parent;
    t->m_Children = std::move(old->m_Children);
    // Moving a SiblingList copies its gap counters as they are, so the old list is reset to make
    // its count and its contents agree again.
    old->m_Children.Clear();
    for (Transform* c : t->m_Children.items()) c->m_Parent = t.get();
    // Takes over the same slot, so the sibling index is kept. The old transform must still have
    // its parent and scene object here, since Siblings() reads them.
    old->Siblings().Replace(old, t.get());
    t->CopyFromReplaced(*old);
    t->MarkWorldChanged();
    Transform* p = t.get();
    // Swapped in place rather than erased and appended, so the transform stays component 0 and the
    // others keep their indices.
    std::unique_ptr<Component> oldPtr = std::move(m_Components[0]);
    m_Components[0] = std::move(t);
    m_Transform = p;
    ObjectAccess::MarkDestroyed(*oldPtr);
    internal::Bury(std::move(oldPtr));
    return p;
}

void SceneObject::RemoveComponent(Component* c) {
    auto it = std::find_if(m_Components.begin(), m_Components.end(), [c](const auto& p) { return p.get() == c; });
    if (it == m_Components.end()) return;
    // Taken out of its slot before the erase, which would otherwise destroy the component before
    // it is marked and buried.
    std::unique_ptr<Component> owned = std::move(*it);
    m_Components.erase(it);
    ObjectAccess::MarkDestroyed(*owned);
    internal::Bury(std::move(owned));
}

void SceneObject::DestroyObject() { Lifecycle::DestroyTree(*this); }

Component* SceneObject::GetComponentAt(int index) const {
    if (index < 0 || index >= componentCount()) throw ArgumentOutOfRangeException("index");
    return m_Components[static_cast<std::size_t>(index)].get();
}

int SceneObject::GetComponentIndex(const Component* c) const noexcept {
    for (std::size_t i = 0; i < m_Components.size(); ++i)
        if (m_Components[i].get() == c) return static_cast<int>(i);
    return -1;
}

Component* SceneObject::FindComponent(Matcher m) const {
    for (const auto& c : m_Components)
        if (m(c.get())) return c.get();
    return nullptr;
}

// Iterates the live list, so a visitor must not add or remove components on this object; Append
// only writes to the caller's vector.
void SceneObject::ForEachComponent(Matcher m, Visitor v, void* ctx) const {
    for (const auto& c : m_Components)
        if (m(c.get())) v(c.get(), ctx);
}

Component* SceneObject::FindComponentInChildren(Matcher m, bool includeInactive) const {
    // An inactive object ends the search for its whole branch, as its descendants are inactive in
    // the hierarchy as well.
    if (!includeInactive && !activeInHierarchy()) return nullptr;
    if (Component* c = FindComponent(m)) return c;
    for (Transform* t : m_Transform->children())
        if (Component* c = t->sceneObject()->FindComponentInChildren(m, includeInactive)) return c;
    return nullptr;
}

void SceneObject::ForEachComponentInChildren(Matcher m, bool includeInactive, Visitor v, void* ctx) const {
    if (!includeInactive && !activeInHierarchy()) return;
    ForEachComponent(m, v, ctx);
    for (Transform* t : m_Transform->children()) t->sceneObject()->ForEachComponentInChildren(m, includeInactive, v, ctx);
}

Component* SceneObject::FindComponentInParent(Matcher m, bool includeInactive) const {
    for (const Transform* t = m_Transform; t; t = t->parent()) {
        const SceneObject* o = t->sceneObject();
        // Skips rather than stops: with an inactive child under an active parent, the parent is
        // still searched.
        if (!includeInactive && !o->activeInHierarchy()) continue;
        if (Component* c = o->FindComponent(m)) return c;
    }
    return nullptr;
}

void SceneObject::ForEachComponentInParent(Matcher m, bool includeInactive, Visitor v, void* ctx) const {
    for (const Transform* t = m_Transform; t; t = t->parent()) {
        const SceneObject* o = t->sceneObject();
        if (!includeInactive && !o->activeInHierarchy()) continue;
        o->ForEachComponent(m, v, ctx);
    }
}

std::vector<Component*> SceneObject::GetComponents(const ComponentType& type) const {
    std::vector<Component*> out;
    ForEachComponent(type.matcher(), &Append<Component>, &out);
    return out;
}

std::vector<Component*> SceneObject::GetComponentsInChildren(const ComponentType& type, bool includeInactive) const {
    std::vector<Component*> out;
    ForEachComponentInChildren(type.matcher(), includeInactive, &Append<Component>, &out);
    return out;
}

}  // namespace vanta::engine
