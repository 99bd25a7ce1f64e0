// The UI rectangle: a Transform whose local position follows from anchors
// (fractions of the parent rectangle), a pivot (fraction of its own rectangle),
// an anchored position (pivot relative to the anchor reference point) and a size
// delta (size beyond the anchors' span). The anchored values are the truth: when
// the parent rectangle changes, children keep them and move; setting the local
// position directly recomputes the anchored position.
#pragma once

#include <array>
#include <typeinfo>

#include "platform/core/math.h"
#include "platform/engine/objects/transform.h"

namespace vanta::render {
class Camera;
}

namespace vanta::ui {

class RectTransform final : public engine::Transform {
public:
    // The transform as a rectangle, or null. The class is final, so comparing the
    // dynamic type is enough: far cheaper than dynamic_cast on the raycast and
    // layout paths, which ask for every graphic and every parent.
    static RectTransform* Of(engine::Transform* t) noexcept {
        return t && typeid(*t) == typeid(RectTransform) ? static_cast<RectTransform*>(t) : nullptr;
    }
    static const RectTransform* Of(const engine::Transform* t) noexcept {
        return t && typeid(*t) == typeid(RectTransform) ? static_cast<const RectTransform*>(t) : nullptr;
    }

    enum class Edge { Left = 0, Right = 1, Top = 2, Bottom = 3 };
    enum class Axis { Horizontal = 0, Vertical = 1 };

    RectTransform() = default;

    Vector2 anchorMin() const noexcept { return m_AnchorMin; }
    void set_anchorMin(Vector2 v);
    Vector2 anchorMax() const noexcept { return m_AnchorMax; }
    void set_anchorMax(Vector2 v);
    Vector2 pivot() const noexcept { return m_Pivot; }
    void set_pivot(Vector2 v);
    Vector2 anchoredPosition() const noexcept { return m_AnchoredPosition; }
    void set_anchoredPosition(Vector2 v);
    // The anchored position with the local z.
    Vector3 anchoredPosition3D() const noexcept { return {m_AnchoredPosition.x, m_AnchoredPosition.y, localPosition().z}; }
    void set_anchoredPosition3D(Vector3 v);
    Vector2 sizeDelta() const noexcept { return m_SizeDelta; }
    void set_sizeDelta(Vector2 v);
    // Lower left and upper right corners relative to the lower left and upper right anchors.
    Vector2 offsetMin() const noexcept;
    void set_offsetMin(Vector2 v);
    Vector2 offsetMax() const noexcept;
    void set_offsetMax(Vector2 v);

    // The rectangle in local space (the pivot at the origin).
    Rect rect() const;
    // Corners in local or world space: bottom left, top left, top right, bottom right.
    std::array<Vector3, 4> GetLocalCorners() const;
    std::array<Vector3, 4> GetWorldCorners() const;

    // Sets the size along one axis, keeping the anchors (the size delta absorbs it).
    void SetSizeWithCurrentAnchors(Axis axis, float size);
    // Anchors to one parent edge with `inset` from it and `size` along that axis.
    void SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size);
    // Re-applies the anchored placement (after the parent rectangle changed).
    void ForceUpdateRectTransforms();

    // The parent's rectangle; a zero rectangle when the parent is no RectTransform.
    Rect parentRect() const;

    static void BindType(engine::ComponentTypeBuilder<RectTransform>& b);

protected:
    void OnLocalPlacementChanged() override;
    void OnTransformParentChanged() override;
    // Moved (itself or an ancestor): the graphics here draw somewhere else.
    void OnWorldPlacementChanged() override;
    // Children reordered, added or removed: the canvas above draws in a new order.
    void OnTransformChildrenChanged() override;
    void CopyFromReplaced(const engine::Transform& old) override;

private:
    // The anchor reference point in the parent's space for the current pivot.
    Vector2 AnchorReference() const;
    // Moves the local position to match the anchored values, then tells the
    // object's listeners and the children when the rectangle changed.
    void Apply();
    void NotifyRectChanged();

    Vector2 m_AnchorMin{0.5f, 0.5f};
    Vector2 m_AnchorMax{0.5f, 0.5f};
    Vector2 m_Pivot{0.5f, 0.5f};
    Vector2 m_AnchoredPosition;
    Vector2 m_SizeDelta{100, 100};
    // What Apply last produced: a local position change that differs is the
    // user's (or a parent change keeping the world place).
    Vector3 m_AppliedLocal;
    Rect m_LastRect{-50, -50, 100, 100};
    bool m_Applying = false;
};

// Screen point helpers. cam: the camera of a camera or world canvas, null for
// screen overlay canvases (screen pixels are then world units).
class RectTransformUtility {
public:
    // Where the ray through the screen point meets the rectangle's plane, in world
    // space; false when it runs parallel to the plane or the plane is behind.
    static bool ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const render::Camera* cam, Vector3& worldPoint);
    // The same point in the rectangle's local space (x, y).
    static bool ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                   const render::Camera* cam, Vector2& localPoint);
    static bool RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                             const render::Camera* cam = nullptr);
    static Vector2 WorldToScreenPoint(const render::Camera* cam, Vector3 worldPoint);
    static Ray ScreenPointToRay(const render::Camera* cam, Vector2 screenPoint);
};

}  // namespace vanta::ui
