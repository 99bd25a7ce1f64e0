#include "platform/engine/objects/transform.h"

#include <algorithm>
#include <string>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

Transform::Transform() = default;
Transform::~Transform() = default;

void Transform::BindType(ComponentTypeBuilder<Transform>& b) {
    b.Name("Transform")
        .Property("localPosition", &Transform::localPosition, &Transform::set_localPosition)
        .Property("localRotation", &Transform::localRotation, &Transform::set_localRotation)
        .Property("localScale", &Transform::localScale, &Transform::set_localScale);
}

void Transform::OnCloned(const Component&, const CloneMap&) {}

void Transform::MarkWorldChanged() {
    m_WorldDirty = true;
    m_HasChanged = true;
    OnWorldPlacementChanged();
    for (Transform* c : m_Children) c->MarkWorldChanged();
}

void Transform::LocalChanged() {
    MarkWorldChanged();
    OnLocalPlacementChanged();
}

void Transform::set_localPosition(Vector3 p) {
    m_LocalPosition = p;
    LocalChanged();
}
void Transform::set_localRotation(Quaternion q) {
    m_LocalRotation = q.normalized();
    LocalChanged();
}
void Transform::set_localScale(Vector3 s) {
    m_LocalScale = s;
    LocalChanged();
}
void Transform::SetLocalPositionAndRotation(Vector3 p, Quaternion q) {
    m_LocalPosition = p;
    m_LocalRotation = q.normalized();
    LocalChanged();
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (m_WorldDirty) {
        Matrix4x4 local = Matrix4x4::TRS(m_LocalPosition, m_LocalRotation, m_LocalScale);
        m_LocalToWorld = m_Parent ? m_Parent->localToWorldMatrix() * local : local;
        m_WorldDirty = false;
    }
    return m_LocalToWorld;
}

Vector3 Transform::position() const {
    const Matrix4x4& m = localToWorldMatrix();
    return {m.m03, m.m13, m.m23};
}

void Transform::set_position(Vector3 p) {
    m_LocalPosition = m_Parent ? m_Parent->InverseTransformPoint(p) : p;
    LocalChanged();
}

Quaternion Transform::rotation() const {
    Quaternion q = m_LocalRotation;
    for (const Transform* t = m_Parent; t; t = t->m_Parent) q = t->m_LocalRotation * q;
    return q;
}

void Transform::set_rotation(Quaternion q) {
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
    if (relativeTo == Space::Self)
        set_localRotation(m_LocalRotation * e);
    else
        set_rotation(e * rotation());
}

void Transform::LookAt(Vector3 target, Vector3 worldUp) {
    Vector3 dir = target - position();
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
    return m_Children[static_cast<std::size_t>(index)];
}

std::vector<Transform*>& Transform::Siblings() {
    if (m_Parent) return m_Parent->m_Children;
    return m_SceneObject->m_Scene->m_Roots;
}

int Transform::GetSiblingIndex() const noexcept {
    if (!m_SceneObject || !m_SceneObject->m_Scene) return 0;
    auto& sib = const_cast<Transform*>(this)->Siblings();
    auto it = std::find(sib.begin(), sib.end(), this);
    return it == sib.end() ? 0 : static_cast<int>(it - sib.begin());
}

void Transform::SetSiblingIndex(int index) {
    auto& sib = Siblings();
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it == sib.end()) return;
    int n = static_cast<int>(sib.size());
    index = std::clamp(index, 0, n - 1);
    int cur = static_cast<int>(it - sib.begin());
    if (cur == index) return;
    sib.erase(it);
    sib.insert(sib.begin() + index, this);
    if (m_Parent) m_Parent->NotifyChildrenChanged();
}

void Transform::SetAsLastSibling() { SetSiblingIndex(static_cast<int>(Siblings().size()) - 1); }

void Transform::RemoveFromSiblings() {
    auto& sib = Siblings();
    auto it = std::find(sib.begin(), sib.end(), this);
    if (it != sib.end()) sib.erase(it);
}

void Transform::NotifyChildrenChanged() {
    if (!m_SceneObject) return;
    ObjRef<SceneObject> owner(m_SceneObject);
    internal::CallGuard guard;
    for (int i = 0; owner && i < m_SceneObject->componentCount(); ++i) {
        ObjRef<Component> c(m_SceneObject->GetComponentAt(i));
        try {
            c->OnTransformChildrenChanged();
        } catch (...) {
            Lifecycle::Report("OnTransformChildrenChanged");
        }
    }
}

void Transform::NotifyParentChanged() {
    // This object and every descendant hear about it.
    std::vector<ObjRef<Component>> list;
    std::vector<Transform*> stack{this};
    while (!stack.empty()) {
        Transform* t = stack.back();
        stack.pop_back();
        for (int i = 0; i < t->m_SceneObject->componentCount(); ++i) list.emplace_back(t->m_SceneObject->GetComponentAt(i));
        for (auto it = t->m_Children.rbegin(); it != t->m_Children.rend(); ++it) stack.push_back(*it);
    }
    internal::CallGuard guard;
    for (auto& ref : list) {
        if (Component* c = ref.get()) {
            try {
                c->OnTransformParentChanged();
            } catch (...) {
                Lifecycle::Report("OnTransformParentChanged");
            }
        }
    }
}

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
    Scene* newScene = parent ? parent->m_SceneObject->m_Scene : oldScene;

    Vector3 worldPos;
    Quaternion worldRot;
    Vector3 worldScale;
    if (worldPositionStays) {
        worldPos = position();
        worldRot = rotation();
        worldScale = lossyScale();
    }

    Transform* oldParent = m_Parent;
    RemoveFromSiblings();
    if (newScene != oldScene) {
        m_Parent = nullptr;
        internal::MoveRootToScene(obj, newScene);  // adds it to newScene's roots
        RemoveFromSiblings();
    }
    m_Parent = parent;
    Siblings().push_back(this);

    if (worldPositionStays) {
        if (parent) {
            m_LocalPosition = parent->InverseTransformPoint(worldPos);
            m_LocalRotation = (Quaternion::Inverse(parent->rotation()) * worldRot).normalized();
            Vector3 ps = parent->lossyScale();
            auto div = [](float a, float b) { return std::fabs(b) > 1e-12f ? a / b : 0.0f; };
            m_LocalScale = {div(worldScale.x, ps.x), div(worldScale.y, ps.y), div(worldScale.z, ps.z)};
        } else {
            m_LocalPosition = worldPos;
            m_LocalRotation = worldRot;
            m_LocalScale = worldScale;
        }
    }
    MarkWorldChanged();
    OnLocalPlacementChanged();

    ObjRef<SceneObject> self(obj);
    NotifyParentChanged();
    if (oldParent && oldParent->alive()) oldParent->NotifyChildrenChanged();
    if (parent && parent->alive()) parent->NotifyChildrenChanged();
    if (self) Lifecycle::Refresh(*obj);
}

void Transform::DetachChildren() {
    while (!m_Children.empty()) m_Children.back()->SetParent(nullptr, true);
}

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
            for (Transform* c : cur->m_Children) {
                if (c->m_SceneObject->name() == part) {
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
