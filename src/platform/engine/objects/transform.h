// Placement of a scene object: local position, rotation and scale relative to the
// parent, the child order, and world matrices (cached, rebuilt when the transform
// or an ancestor changes). `hasChanged` is set on every change of the transform or
// of an ancestor and only user code clears it.
//
// Transform is the base of RectTransform (UI): derived classes hook the virtuals
// below and replace an object's Transform through AddComponent<Derived>().
#pragma once

#include <string_view>
#include <vector>

#include "platform/engine/objects/block_pool.h"
#include "platform/core/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/engine/objects/sibling_list.h"

namespace vanta::engine {

enum class Space { World, Self };

class Transform : public Component {
public:
    // Scene objects and transforms are the most numerous objects: they come from
    // a pool of fixed-size blocks (block_pool.h).
    static void* operator new(std::size_t n) { return detail::PooledBlocks<Transform>::New(n); }
    static void operator delete(void* p, std::size_t n) noexcept { detail::PooledBlocks<Transform>::Delete(p, n); }

    Transform();
    ~Transform() override;

    // Local placement.
    Vector3 localPosition() const noexcept { return m_LocalPosition; }
    void set_localPosition(Vector3 p);
    Quaternion localRotation() const noexcept { return m_LocalRotation; }
    void set_localRotation(Quaternion q);
    Vector3 localScale() const noexcept { return m_LocalScale; }
    void set_localScale(Vector3 s);
    Vector3 localEulerAngles() const { return m_LocalRotation.eulerAngles(); }
    void set_localEulerAngles(Vector3 e) { set_localRotation(Quaternion::Euler(e)); }
    void SetLocalPositionAndRotation(Vector3 p, Quaternion q);

    // World placement.
    Vector3 position() const;
    void set_position(Vector3 p);
    Quaternion rotation() const;
    void set_rotation(Quaternion q);
    Vector3 eulerAngles() const { return rotation().eulerAngles(); }
    void set_eulerAngles(Vector3 e) { set_rotation(Quaternion::Euler(e)); }
    void SetPositionAndRotation(Vector3 p, Quaternion q);
    // Approximate world scale (exact without skew).
    Vector3 lossyScale() const;
    Vector3 right() const { return rotation() * Vector3::right(); }
    Vector3 up() const { return rotation() * Vector3::up(); }
    Vector3 forward() const { return rotation() * Vector3::forward(); }

    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }
    Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
    Vector3 InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }
    // Rotation only.
    Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
    Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
    // Rotation and scale.
    Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
    Vector3 InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

    void Translate(Vector3 delta, Space relativeTo = Space::Self);
    void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
    void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up());

    // Hierarchy.
    Transform* parent() const noexcept { return m_Parent; }
    void set_parent(Transform* parent) { SetParent(parent, true); }
    // With worldPositionStays the world placement is kept (local values recomputed);
    // without it the local values are kept. Null makes the object a root of its
    // scene. A parent inside this transform's own subtree is rejected with
    // ArgumentException. Moving under an object of another scene moves the subtree
    // into that scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    Transform* root() const noexcept;
    int childCount() const noexcept { return m_Children.size(); }
    // Throws ArgumentOutOfRangeException("index", "Transform child out of bounds").
    Transform* GetChild(int index) const;
    const std::vector<Transform*>& children() const { return m_Children.items(); }
    // Index among the parent's children, or among the scene's roots for a root.
    int GetSiblingIndex() const noexcept;
    // Clamped to the valid range.
    void SetSiblingIndex(int index);
    void SetAsFirstSibling() { SetSiblingIndex(0); }
    void SetAsLastSibling();
    // Path of child names separated by '/', e.g. "Panel/Title"; null when absent.
    // Searches inactive children too.
    Transform* Find(std::string_view path) const;
    // True when this is `parent` or below it.
    bool IsChildOf(const Transform* parent) const noexcept;
    void DetachChildren();

    bool hasChanged() const noexcept { return m_HasChanged; }
    void set_hasChanged(bool v) noexcept;

    static void BindType(ComponentTypeBuilder<Transform>& b);

protected:
    // Called after the local placement changed (the world matrix is already marked stale).
    virtual void OnLocalPlacementChanged() {}
    // Called on each transform of a subtree whose world placement may have changed;
    // once until the placement is read again (or hasChanged is cleared below it).
    virtual void OnWorldPlacementChanged() {}
    // A replacing transform (AddComponent<RectTransform>()) copies what it needs here;
    // placement and hierarchy are already carried over.
    virtual void CopyFromReplaced(const Transform& /*old*/) {}
    void OnCloned(const Component& source, const CloneMap& map) override;

    // Subtree notification: marks world matrices stale and hasChanged.
    void MarkWorldChanged();

private:
    friend class SceneObject;
    friend class Scene;
    friend class Engine;
    friend class Cloner;
    friend class SceneManager;
    friend class Lifecycle;
    friend class SiblingList;

    void LocalChanged();
    void RemoveFromSiblings();
    SiblingList& Siblings();
    void NotifyParentChanged();
    // Components of a subtree that listen for parent changes, parent first.
    static void CollectParentListeners(Transform& t, std::vector<ObjRef<Component>>& out);
    void NotifyChildrenChanged();

    // The hierarchy first, beside the object header: walks of the hierarchy and
    // destroying an object read these and not the placement, so they share the
    // header's cache lines.
    Transform* m_Parent = nullptr;
    SiblingList m_Children;
    int m_SiblingIndex = -1;  // slot in the parent's children or the scene's roots
    Vector3 m_LocalPosition;
    Quaternion m_LocalRotation;
    Vector3 m_LocalScale{1, 1, 1};
    mutable bool m_WorldDirty = true;
    // This transform and its whole subtree are stale with hasChanged set: marking
    // them again changes nothing. Cleared by a read of the placement here and by
    // clearing hasChanged here or below.
    mutable bool m_SubtreeStale = false;
    bool m_HasChanged = true;
    // The world placement, valid while !m_WorldDirty. Left unset until first read:
    // most transforms are made and destroyed without one, and their lines are then
    // never touched.
    union WorldCache {
        WorldCache() noexcept {}
        struct {
            Matrix4x4 localToWorld;
            Quaternion rotation;
        } v;
    };
    mutable WorldCache m_World;
};

}  // namespace vanta::engine
