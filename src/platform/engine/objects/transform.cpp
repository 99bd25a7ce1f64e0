/*
 * Computes world placement from local position, rotation and scale, and maintains the parent,
 * child and sibling links. Setters write local values and mark the subtree stale; the matrix is
 * rebuilt only when read, parents first. Sibling order lives in SiblingList, whose removals leave
 * gaps that a later read closes. Reparenting unlinks the transform, relinks it, optionally
 * recomputes local values to hold the world placement, and only then notifies components and
 * refreshes lifecycle state.
 */
#include "platform/engine/objects/transform.h"

#include <algorithm>
#include <string>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

Transform::Transform() { AddKind(kTransform); }
Transform::~Transform() = default;

// Binds the setters, not the fields, so a write through a property marks world data stale just as
// a direct call does.
void Transform::BindType(ComponentTypeBuilder<Transform>& b) {
    b.Name("Transform")
        .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
        .Property("localScale", &Transform::localScale, &Transform::set_localScale);
}

void Transform::OnCloned(const Component&, const CloneMap&) {}

void Transform::MarkWorldChanged() {
    // A set mark means this transform and all its descendants are already dirty and flagged as
    // changed. Moving a node with 1000 descendants twice, with no read in between, therefore walks
    // the subtree once. Reading any descendant clears the marks on the way up, so the next change
    // spreads again.
    if (m_SubtreeStale) return;
    m_SubtreeStale = true;
    m_WorldDirty = true;
    m_HasChanged = true;
    OnWorldPlacementChanged();
    for (Transform* c : m_Children.items()) c->MarkWorldChanged();
}

// Setting true touches only this flag. Setting false leaves m_WorldDirty alone, so a pending
// matrix rebuild still happens.
void Transform::set_hasChanged(bool v) noexcept {
    m_HasChanged = v;
    // The ancestors' marks vouch for this one's hasChanged too. A clear mark above
    // a clear one is never set, so the walk stops at the first.
    if (!v)
        for (Transform* t = this; t && t->m_SubtreeStale; t = t->m_Parent) t->m_SubtreeStale = false;
}

void Transform::LocalChanged() {
    MarkWorldChanged();
    // Called after the marks are set, so an override that reads world placement gets it rebuilt
    // from the new local values.
    OnLocalPlacementChanged();
}

void Transform::set_localPosition(Vector3 p) {
    m_LocalPosition = p;
    LocalChanged();
}
void Transform::set_localRotation(Quaternion q) {
    // Kept at unit length because the matrix and the children's world rotations are built from it.
    m_LocalRotation = q.normalized();
    LocalChanged();
}
void Transform::set_localScale(Vector3 s) {
    m_LocalScale = s;
    LocalChanged();
}
// Writes both values before a single LocalChanged, so the local placement hook runs once instead
// of twice.
void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    m_LocalPosition = p;
    m_LocalRotation = q.normalized();
    LocalChanged();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (m_WorldDirty) {
        Matrix4x4 local = Matrix4x4::TRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
        if (m_Parent) {
            // Must come before the rotation line: this call refreshes the parent's cached
            // rotation, which the next line reads directly.
            m_World.v.localToWorld = m_Parent->localToWorldMatrix() * local;
            m_World.v.rotation = m_Parent->m_World.v.rotation * m_LocalRotation;
        } else {
            m_World.v.localToWorld = local;
            m_World.v.rotation = m_LocalRotation;
        }
        m_WorldDirty = false;
        // Cleared together with the dirty flag. If it stayed set, the next change would stop at
        // MarkWorldChanged's early return and this cache would keep old values.
        m_SubtreeStale = false;
    }
    return m_World.v.localToWorld;
}

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m.m03, m.m13, m.m23};
}

void Transform::set_position(Vector3 p) {
    // Stored in the parent's space: under an unrotated, unscaled parent at x = 10, a world x of 12
    // becomes a local x of 2.
    m_LocalPosition = m_Parent ? m_Parent->InverseTransformPoint(p) : p;
    LocalChanged();
}

Quaternion Transform::rotation() const {
    localToWorldMatrix();  // brings the cached world rotation up to date
    return m_World.v.rotation;
}

void Transform::set_rotation(Quaternion q) {
    // Solves parent * local = q for the local rotation, hence the inverse on the left.
    m_LocalRotation = (m_Parent ? Quaternion::Inverse(m_Parent->rotation()) * q : q).normalized();
    LocalChanged();
}

void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
    m_LocalPosition = m_Parent ? m_Parent->InverseTransformPoint(p) : p;
    m_LocalRotation = (m_Parent ? Quaternion::Inverse(m_Parent->rotation()) * q : q).normalized();
    LocalChanged();
}

Vector3 Transform::lossyScale() const {
    // Undo the world rotation; what remains on the diagonal is the scale.
    Matrix4x4 rs = Matrix4x4::Rotate(Quaternion::Inverse(rotation())) * localToWorldMatrix();
    return {rs.m00, rs.m11, rs.m22};
}

void Transform::Translate(Vector3 d, Space relativeTo) {
    if (relativeTo == Space::World)
        set_position(position() + d);
    else
        set_position(position() + TransformDirection(d));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
    Quaternion e = Quaternion::Euler(eulers);
    // Multiplying on the right turns about the transform's own axes; multiplying the world
    // rotation on the left turns about the world axes.
    if (relativeTo == Space::Self)
        set_localRotation(m_LocalRotation * e);
    else
        set_rotation(e * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
    // Closer than about 1e-6 units there is no usable direction, so the rotation is left as it is.
    if (dir.sqrMagnitude() < 1e-12f) return;
    set_rotation(Quaternion::LookRotation(dir, worldUp));
}

Transform* Transform::root() const noexcept {
    const Transform* t = this;
    while (t->m_Parent) t = t->m_Parent;
    return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
    if (index < 0 || index >= childCount())
        throw ArgumentOutOfRangeException("index", "Transform child out of bounds");
    return m_Children.items()[static_cast<std::size_t>(index)];
}

// SiblingList

int SiblingList::IndexOf(const Transform* t) const {
    // The stored index is only a hint until the slot it names is seen to hold t, since t may
    // belong to another list.
    if (!t || t->m_SiblingIndex < 0) return -1;
    auto i = static_cast<std::size_t>(t->m_SiblingIndex);
    if (i >= m_Items.size() || m_Items[i] != t) return -1;
    Close();
    // Read again from the transform, because Close() may just have lowered it: in [A, null, C], C
    // goes from 2 to 1.
    return t->m_SiblingIndex;
}

void SiblingList::Add(Transform* t) {
    // This is a slot number that counts gaps; Close() turns it into the real sibling index.
    t->m_SiblingIndex = static_cast<int>(m_Items.size());
    m_Items.push_back(t);
}

void SiblingList::Remove(Transform* t) {
    if (!t || t->m_SiblingIndex < 0) return;
    auto i = static_cast<std::size_t>(t->m_SiblingIndex);
    if (i >= m_Items.size() || m_Items[i] != t) return;
    t->m_SiblingIndex = -1;
    if (i + 1 == m_Items.size()) {
        m_Items.pop_back();
        // Gaps left at the end go too, so the last slot is never null. From [A, null, C], removing
        // C leaves [A] with no gaps.
        while (!m_Items.empty() && !m_Items.back()) {
            m_Items.pop_back();
            --m_Holes;
        }
        if (m_Holes == 0) m_FirstHole = SIZE_MAX;
        return;
    }
    m_Items[i] = nullptr;
    ++m_Holes;
    // The lowest gap is where Close() starts, as everything before it is already in place.
    if (i < m_FirstHole) m_FirstHole = i;
}

void SiblingList::Move(Transform* t, int index) {
    int cur = IndexOf(t);  // closes the list
    if (cur < 0) return;
    // The upper bound is at least 0 here, because t was found in the list.
    index = std::clamp(index, 0, size() - 1);
    if (cur == index) return;
    auto first = m_Items.begin();
    // Shifts only the slots between the two positions. In [A, B, C, D], moving D to 1 gives [A, D,
    // B, C], and moving A to 2 gives [B, C, A, D].
    if (index < cur)
        std::rotate(first + index, first + cur, first + cur + 1);
    else
        std::rotate(first + cur, first + cur + 1, first + index + 1);
    for (int i = std::min(cur, index); i <= std::max(cur, index); ++i) m_Items[static_cast<std::size_t>(i)]->m_SiblingIndex = i;
}

void SiblingList::Replace(Transform* old, Transform* fresh) {
    if (!old || old->m_SiblingIndex < 0) return;
    auto i = static_cast<std::size_t>(old->m_SiblingIndex);
    if (i >= m_Items.size() || m_Items[i] != old) return;
    m_Items[i] = fresh;
    fresh->m_SiblingIndex = old->m_SiblingIndex;
    old->m_SiblingIndex = -1;
}

void SiblingList::Clear() noexcept {
    m_Items.clear();
    m_Holes = 0;
    m_FirstHole = SIZE_MAX;
}

// Slides the remaining entries down in order and renumbers them. With [A, null, C, D], writing
// starts at 1: C takes index 1, D takes 2, and the list shrinks to 3.
void SiblingList::Close() const {
    if (m_Holes == 0) return;
    std::size_t w = m_FirstHole;
    for (std::size_t r = m_FirstHole; r < m_Items.size(); ++r) {
        if (Transform* t = m_Items[r]) {
            t->m_SiblingIndex = static_cast<int>(w);
            m_Items[w++] = t;
        }
    }
    m_Items.resize(w);
    m_Holes = 0;
    m_FirstHole = SIZE_MAX;
}

// A transform without a parent needs an owning scene or detached store, since its siblings are
// that owner's roots.
SiblingList& Transform::Siblings() {
    if (m_Parent) return m_Parent->m_Children;
    return m_SceneObject->m_Scene->m_Roots;
}

int Transform::GetSiblingIndex() const noexcept {
    if (!m_SceneObject || !m_SceneObject->m_Scene) return 0;
    int i = const_cast<Transform*>(this)->Siblings().IndexOf(this);
    return i < 0 ? 0 : i;
}

void Transform::SetSiblingIndex(int index) {
    auto& sib = Siblings();
    int cur = sib.IndexOf(this);
    if (cur < 0) return;
    sib.Move(this, index);
    // A clamped request can end where it began: index 99 for the last child moves nothing, so no
    // one is notified.
    if (sib.IndexOf(this) == cur) return;
    if (m_Parent) m_Parent->NotifyChildrenChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(Siblings().size() - 1); }

void Transform::RemoveFromSiblings() { Siblings().Remove(this); }

void Transform::NotifyChildrenChanged() {
    if (!m_SceneObject) return;
    ObjRef<SceneObject> owner(m_SceneObject);
    internal::CallGuard guard;
    // The owner and the count are checked on every pass because a handler may destroy the object
    // or change its component list.
    for (int i = 0; owner && i < m_SceneObject->componentCount(); ++i) {
        Component* raw = m_SceneObject->GetComponentAt(i);
        if (!(raw->m_Calls & Calls::TransformChildrenChanged)) continue;
        ObjRef<Component> c(raw);
        try {
            c->OnTransformChildrenChanged();
        } catch (...) {
            Lifecycle::Report("OnTransformChildrenChanged");
        }
    }
}

// Gathers parents before children, and components in attach order within each object.
void Transform::CollectParentListeners(Transform& t, std::vector<ObjRef<Component>>& out) {
    for (auto& c : t.m_SceneObject->m_Components)
        if (c->m_Calls & Calls::TransformParentChanged) out.emplace_back(c.get());
    for (Transform* c : t.m_Children.items()) CollectParentListeners(*c, out);
}

void Transform::NotifyParentChanged() {
    // This object and every descendant hear about it.
    internal::Scratch<ObjRef<Component>> list(internal::State().componentScratch);
    // The listeners are collected before any is called, so handlers may reparent or destroy
    // objects without upsetting the walk. References to components destroyed meanwhile come back
    // null and are skipped.
    CollectParentListeners(*this, list.v);
    if (list.v.empty()) return;
    internal::CallGuard guard;
    for (auto& ref : list.v) {
        if (Component* c = ref.get()) {
            try {
                c->OnTransformParentChanged();
            } catch (...) {
                Lifecycle::Report("OnTransformParentChanged");
            }
        }
    }
}

// A transform counts as a child of itself, which SetParent relies on to reject self-parenting
// along with cycles.
bool Transform::IsChildOf(const Transform* parent) const noexcept {
    if (!parent) return false;
    for (const Transform* t = this; t; t = t->m_Parent)
        if (t == parent) return true;
    return false;
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    if (parent == m_Parent) return;
    if (parent && parent->IsChildOf(this))
        throw ArgumentException("Cannot make a transform a child of itself or of one of its descendants.", "parent");
    SceneObject* obj = m_SceneObject;
    Scene* oldScene = obj->m_Scene;
    // Unparenting keeps the object in its current scene, where it becomes a root.
    Scene* newScene = parent ? parent->m_SceneObject->m_Scene : oldScene;

    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    // Captured before any link changes, since these values are computed through the old parent.
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }

    Transform* oldParent = m_Parent;
    RemoveFromSiblings();
    if (newScene != oldScene) {
        // The object has to be a root while it changes scene. The second removal then takes it out
        // of the new scene's roots, ready to be added under its parent.
        m_Parent = nullptr;
        internal::MoveRootToScene(obj, newScene);  // adds it to newScene's roots
        RemoveFromSiblings();
    }
    m_Parent = parent;
    Siblings().Add(this);

    if (worldPositionStays) {
        if (parent) {
            m_LocalPosition = parent->InverseTransformPoint(worldPos);
            m_LocalRotation = (Quaternion::Inverse(parent->rotation()) * worldRot).normalized();
            Vector3 ps = parent->lossyScale();
            // World scale 6 under a parent of scale 2 gives local scale 3. A parent axis of about
            // zero gives 0 instead of an infinite value.
            auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            m_LocalScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            m_LocalPosition = worldPos;
            m_LocalRotation = worldRot;
            m_LocalScale = worldScale;
        }
    }
    // Needed even when the local values were kept, as the cached matrix was built through the old
    // parent.
    MarkWorldChanged();
    OnLocalPlacementChanged();

    // The handlers called below may destroy this object, so the lifecycle refresh runs only if the
    // reference still holds.
    ObjRef<SceneObject> self(obj);
    NotifyParentChanged();
    if (oldParent && oldParent->alive()) oldParent->NotifyChildrenChanged();
    if (parent && parent->alive()) parent->NotifyChildrenChanged();
    if (self) Lifecycle::Refresh(*obj);
}

// Works from the back, where removal pops the slot instead of leaving a gap to close.
void Transform::DetachChildren() {
    while (!m_Children.empty()) m_Children.items().back()->SetParent(nullptr, true);
}

// Follows names separated by slashes, with ".." for the parent, so "../Panel/Icon" looks for a
// sibling Panel and its child Icon. An empty path returns this transform; an empty part, as in
// "a//b" or "a/", gives null, and so does stepping above the root.
Transform* Transform::Find(std::string_view path) const {
    const Transform* cur = this;
    std::size_t pos = 0;
    if (path.empty()) return const_cast<Transform*>(this);
    while (cur) {
        std::size_t slash = path.find('/', pos);
        std::string_view part = path.substr(pos, slash == std::string_view::npos ? std::string_view::npos : slash - pos);
        if (part.empty()) return nullptr;
        if (part == "..") {
            cur = cur->m_Parent;
        } else {
            const Transform* next = nullptr;
            for (Transform* c : cur->m_Children.items()) {
                if (c->m_SceneObject->name() == part) {
                    // The first match in sibling order is final. If two children are named "a" and
                    // only the second contains "b", the path "a/b" finds nothing.
                    next = c;
                    break;
                }
            }
            cur = next;
        }
        if (slash == std::string_view::npos) break;
        pos = slash + 1;
    }
    return const_cast<Transform*>(cur);
}

}  // namespace vanta::engine
