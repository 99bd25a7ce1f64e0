/*
 * Keeps a rectangle described by anchors, pivot, size and anchored position in step with the
 * transform's local position, in both directions. Setters store a value and call Apply, which
 * writes the local position and, if the rectangle itself changed, tells listeners and then
 * reapplies the children. When the local position is moved directly, the anchored position is
 * worked back from it; m_Applying and m_AppliedLocal tell the two directions apart. The utility
 * half turns screen points into points on a rectangle's plane.
 */
#include "platform/ui/rect_transform.h"

#include <cmath>
#include <vector>

#include "platform/engine/objects/scene_object.h"
#include "platform/render/camera.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

namespace {
bool SameXY(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y; }
}  // namespace

void RectTransform::set_anchorMin(Vector2 v) {
    m_AnchorMin = v;
    Apply();
}
// Anchored position and sizeDelta stay as they are, so the rectangle moves or stretches: under a
// parent 400 wide, widening the anchors from 0..0 to 0..1 adds 400 to the width.
void RectTransform::set_anchorMax(Vector2 v) {
    m_AnchorMax = v;
    Apply();
}
void RectTransform::set_pivot(Vector2 v) {
    m_Pivot = v;
    Apply();
}
void RectTransform::set_anchoredPosition(Vector2 v) {
    m_AnchoredPosition = v;
    Apply();
}
void RectTransform::set_anchoredPosition3D(Vector3 v) {
    m_AnchoredPosition = {v.x, v.y};
    Vector3 lp = localPosition();
    if (lp.z != v.z) {
        // The flag keeps the placement callback from working the anchored position back from the
        // old x and y while z is set.
        m_Applying = true;
        set_localPosition({lp.x, lp.y, v.z});
        m_Applying = false;
    }
    Apply();
}
void RectTransform::set_sizeDelta(Vector2 v) {
    m_SizeDelta = v;
    Apply();
}

Vector2 RectTransform::offsetMin() const noexcept { return m_AnchoredPosition - Vector2::Scale(m_SizeDelta, m_Pivot); }
Vector2 RectTransform::offsetMax() const noexcept {
    return m_AnchoredPosition + Vector2::Scale(m_SizeDelta, Vector2::one() - m_Pivot);
}

// Moves one corner and keeps the opposite one. With sizeDelta 100, pivot 0.5 and position 0 the
// offsets are -50 and 50; setting the lower to -30 gives sizeDelta 80 and position 10, and the
// upper stays 50.
void RectTransform::set_offsetMin(Vector2 v) {
    Vector2 offset = v - offsetMin();
    m_SizeDelta -= offset;
    m_AnchoredPosition += Vector2::Scale(offset, Vector2::one() - m_Pivot);
    Apply();
}

void RectTransform::set_offsetMax(Vector2 v) {
    Vector2 offset = v - offsetMax();
    m_SizeDelta += offset;
    m_AnchoredPosition += Vector2::Scale(offset, m_Pivot);
    Apply();
}

Rect RectTransform::parentRect() const {
    if (auto* p = RectTransform::Of(parent())) return p->rect();
    return {};
}

Rect RectTransform::rect() const {
    Rect p = parentRect();
    // Size is the anchors' share of the parent plus sizeDelta: a parent 400 wide, anchors 0 to 1
    // and sizeDelta -20 give 380. The origin is the pivot, so pivot 0.5 puts the left edge at
    // -190.
    Vector2 size = Vector2::Scale(m_AnchorMax - m_AnchorMin, p.size()) + m_SizeDelta;
    return {-m_Pivot.x * size.x, -m_Pivot.y * size.y, size.x, size.y};
}

Vector2 RectTransform::AnchorReference() const {
    Rect p = parentRect();
    // The reference is the point between the anchors at the pivot's fraction: anchors 0 and 0.5
    // with pivot 0.5 give 0.25, which is -100 in a parent running from -200 to 200.
    Vector2 a = m_AnchorMin + Vector2::Scale(m_AnchorMax - m_AnchorMin, m_Pivot);
    return p.position() + Vector2::Scale(a, p.size());
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    Rect r = rect();
    return {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
            Vector3{r.xMax(), r.yMin(), 0}};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
    std::array<Vector3, 4> c = GetLocalCorners();
    const Matrix4x4& m = localToWorldMatrix();
    for (Vector3& v : c) v = m.MultiplyPoint3x4(v);
    return c;
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size) {
    int i = static_cast<int>(axis);
    Rect p = parentRect();
    float parentSize = i == 0 ? p.width : p.height;
    float span = i == 0 ? m_AnchorMax.x - m_AnchorMin.x : m_AnchorMax.y - m_AnchorMin.y;
    (i == 0 ? m_SizeDelta.x : m_SizeDelta.y) = size - parentSize * span;
    Apply();
}

void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size) {
    bool vertical = edge == Edge::Top || edge == Edge::Bottom;
    bool fromEnd = edge == Edge::Top || edge == Edge::Right;
    float anchor = fromEnd ? 1.0f : 0.0f;
    float& amin = vertical ? m_AnchorMin.y : m_AnchorMin.x;
    float& amax = vertical ? m_AnchorMax.y : m_AnchorMax.x;
    float& sd = vertical ? m_SizeDelta.y : m_SizeDelta.x;
    float& ap = vertical ? m_AnchoredPosition.y : m_AnchoredPosition.x;
    float pv = vertical ? m_Pivot.y : m_Pivot.x;
    amin = amax = anchor;
    sd = size;
    // Inset runs inwards from either edge: right edge, inset 10, size 100 and pivot 0.5 give -60,
    // so the right side lies 10 inside the parent.
    ap = fromEnd ? -inset - size * (1 - pv) : inset + size * pv;
    Apply();
}

void RectTransform::ForceUpdateRectTransforms() { Apply(); }

void RectTransform::Apply() {
    Vector2 ref = AnchorReference();
    Vector3 lp = localPosition();
    Vector3 want{ref.x + m_AnchoredPosition.x, ref.y + m_AnchoredPosition.y, lp.z};
    m_AppliedLocal = want;
    if (!SameXY(lp, want)) {
        m_Applying = true;
        set_localPosition(want);
        m_Applying = false;
    }
    // Runs even if the position stood still, as the size may have changed alone.
    NotifyRectChanged();
}

void RectTransform::NotifyRectChanged() {
    Rect r = rect();
    // The rectangle is in local space, so a plain move ends here and children follow through the
    // transform. Storing it before the listeners run also stops a nested call with the same
    // rectangle.
    if (r == m_LastRect) return;
    m_LastRect = r;
    engine::SceneObject* obj = sceneObject();
    if (!obj) return;
    // The list can change under a listener: walk by index over live components.
    for (int i = 1; i < obj->componentCount(); ++i)
        if (auto* l = dynamic_cast<RectChangeListener*>(obj->GetComponentAt(i))) l->OnRectTransformDimensionsChange();
    // Iterates over a copy, since reapplying a child can run listeners that change the child list.
    for (engine::Transform* c : std::vector<engine::Transform*>(children()))
        if (auto* rc = RectTransform::Of(c)) rc->Apply();
}

void RectTransform::OnLocalPlacementChanged() {
    if (m_Applying) return;
    Vector3 lp = localPosition();
    if (SameXY(lp, m_AppliedLocal)) return;  // rotation, scale or z only
    Vector2 ref = AnchorReference();
    // The inverse of Apply. The rectangle's size is untouched by a move, so no listener is told.
    m_AnchoredPosition = {lp.x - ref.x, lp.y - ref.y};
    m_AppliedLocal = lp;
}

void RectTransform::OnTransformParentChanged() {
    // Anchored values stay; the rectangle follows the new parent.
    Apply();
}

void RectTransform::OnWorldPlacementChanged() {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    for (int i = 1; i < o->componentCount(); ++i)
        if (auto* g = dynamic_cast<Graphic*>(o->GetComponentAt(i))) g->OnTransformMoved();
}

void RectTransform::OnTransformChildrenChanged() {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    if (Canvas* c = o->GetComponentInParent<Canvas>())
        if (Canvas* u = c->drawUnit()) u->MarkOrderDirty();
}

void RectTransform::CopyFromReplaced(const engine::Transform& old) {
    Vector3 lp = old.localPosition();
    Vector2 ref = AnchorReference();
    m_AnchoredPosition = {lp.x - ref.x, lp.y - ref.y};
    m_AppliedLocal = lp;
    m_LastRect = rect();
}

void RectTransform::BindType(engine::ComponentTypeBuilder<RectTransform>& b) {
    // The anchored position last: it is applied against the anchors and pivot.
    b.Name("RectTransform")
        .Base<engine::Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition);
}

// ---- screen points ----

Ray RectTransformUtility::ScreenPointToRay(const render::Camera* cam, Vector2 screenPoint) {
    if (cam) return cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0});
    // Without a camera, world x and y are screen pixels, so the ray runs straight along z.
    return {{screenPoint.x, screenPoint.y, -100}, {0, 0, 1}};
}

Vector2 RectTransformUtility::WorldToScreenPoint(const render::Camera* cam, Vector3 worldPoint) {
    if (!cam) return {worldPoint.x, worldPoint.y};
    Vector3 s = cam->WorldToScreenPoint(worldPoint);
    return {s.x, s.y};
}

bool RectTransformUtility::ScreenPointToWorldPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const render::Camera* cam, Vector3& worldPoint) {
    worldPoint = {};
    Ray ray = ScreenPointToRay(cam, screenPoint);
    Vector3 normal = rect.rotation() * Vector3{0, 0, -1};
    float denom = Vector3::Dot(ray.direction, normal);
    if (std::fabs(denom) < 1e-6f) return false;  // parallel to the plane
    // The normal's sign cancels between the two products. From z -100 straight towards a plane at
    // z 50, t is 150.
    float t = Vector3::Dot(rect.position() - ray.origin, normal) / denom;
    // Without a camera the "ray" is the line through the pixel: any z hits.
    if (cam && t < 0) return false;
    worldPoint = ray.GetPoint(t);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(const RectTransform& rect, Vector2 screenPoint,
                                                              const render::Camera* cam, Vector2& localPoint) {
    localPoint = {};
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world)) return false;
    Vector3 l = rect.InverseTransformPoint(world);
    localPoint = {l.x, l.y};
    return true;
}

bool RectTransformUtility::RectangleContainsScreenPoint(const RectTransform& rect, Vector2 screenPoint,
                                                        const render::Camera* cam) {
    Vector2 local;
    if (!ScreenPointToLocalPointInRectangle(rect, screenPoint, cam, local)) return false;
    // The local point is measured from the pivot, as rect() is, so the two compare directly even
    // for a rotated or scaled rectangle.
    return rect.rect().Contains(local);
}

}  // namespace vanta::ui
