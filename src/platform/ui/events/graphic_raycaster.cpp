/*
 * Finds which graphics of one canvas lie under a pointer and appends them to a shared result list.
 * Raycast first narrows the canvas's graphics to those that contain the point, sorts them by
 * depth, then drops the ones that are turned away, behind the camera or behind a 3D collider.
 * Overlay canvases are tested directly in screen pixels and report distance 0, while camera
 * canvases are tested through a ray. The priority methods and rootRaycaster supply the values for
 * ranking one raycaster against others.
 */
#include "platform/ui/events/graphic_raycaster.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/physics/physics.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

namespace {
// Overlay canvases lie in screen pixels: the rectangle's corners, taken to world
// space, bound the point directly (no inverse matrix per graphic). A rectangle
// seen edge on holds nothing.
bool OverlayContains(const RectTransform& rt, Vector2 p) {
    const Rect r = rt.rect();
    const Matrix4x4& m = rt.localToWorldMatrix();
    // The corners go round the rectangle in order, so each one and the next form an edge in the
    // loop below.
    const Vector3 c[4] = {m.MultiplyPoint3x4({r.x, r.y, 0}), m.MultiplyPoint3x4({r.x, r.y + r.height, 0}),
                          m.MultiplyPoint3x4({r.x + r.width, r.y + r.height, 0}), m.MultiplyPoint3x4({r.x + r.width, r.y, 0})};
    float area = 0;
    bool pos = false, neg = false;
    for (int i = 0; i < 4; ++i) {
        const Vector3& a = c[i];
        const Vector3& b = c[(i + 1) & 3];
        // The sign tells on which side of the edge the point lies. For corners (0,0), (0,10),
        // (10,10), (10,0), the point (5,5) gives -50 on all four edges and is inside; (15,5) gives
        // -150 on the first and +50 on the third, so it is outside. A zero, on an edge, counts as
        // inside, and either winding is accepted.
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        area += a.x * b.y - b.x * a.y;
        if (cross > 0) pos = true;
        if (cross < 0) neg = true;
    }
    // The sum is twice the signed area. Without this test a rectangle collapsed to a point would
    // give zero for each edge and seem to hold every position.
    if (std::abs(area) < 1e-6f) return false;
    return !(pos && neg);
}
}  // namespace

Canvas* GraphicRaycaster::canvas() const { return GetComponent<Canvas>(); }

render::Camera* GraphicRaycaster::eventCamera() const {
    Canvas* c = canvas();
    return c ? c->eventCamera() : nullptr;
}

int GraphicRaycaster::sortOrderPriority() const {
    Canvas* c = canvas();
    if (c && c->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay) return c->sortingOrder();
    // The lowest int ranks a canvas that is not an overlay below any overlay's sorting order.
    return INT_MIN;
}

int GraphicRaycaster::renderOrderPriority() const {
    Canvas* c = canvas();
    if (c && c->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay) return c->rootCanvas()->renderOrder();
    return INT_MIN;
}

const BaseRaycaster* GraphicRaycaster::rootRaycaster() const {
    Canvas* c = canvas();
    Canvas* root = c ? c->rootCanvas() : nullptr;
    // A nested canvas defers to the raycaster on its root canvas and stands for itself when the
    // root has none.
    if (!root || root == c) return this;
    if (auto* r = root->GetComponent<GraphicRaycaster>()) return r;
    return this;
}

void GraphicRaycaster::Raycast(PointerEventData& data, std::vector<RaycastResult>& results) {
    Canvas* c = canvas();
    if (!c || !c->isActiveAndEnabled()) return;
    const std::vector<Graphic*>& graphics = c->graphics();
    if (graphics.empty()) return;
    render::Camera* cam = eventCamera();
    const Vector2 p = data.position;

    // Outside the camera's view nothing of this canvas is under the pointer.
    if (cam) {
        const Rect view = cam->pixelRect();
        if (p.x < view.x || p.y < view.y || p.x > view.x + view.width || p.y > view.y + view.height) return;
    }

    // A 3D collider nearer than a graphic hides it.
    float hitDistance = std::numeric_limits<float>::infinity();
    const Ray ray = RectTransformUtility::ScreenPointToRay(cam, p);
    if (cam && (m_Blocking == BlockingObjects::ThreeD || m_Blocking == BlockingObjects::All)) {
        engine::RaycastHit hit;
        const float maxDist = cam->farClipPlane() - cam->nearClipPlane();
        if (engine::Physics::Raycast(ray, hit, maxDist, m_BlockingMask)) hitDistance = hit.distance;
    }

    const bool overlay = !cam || c->effectiveRenderMode() == RenderMode::ScreenSpaceOverlay;
    m_Hits.clear();
    for (Graphic* g : graphics) {
        // -1: not drawn yet (the canvas orders its graphics when it draws).
        if (!g->raycastTarget() || g->depth() == -1) continue;
        RectTransform* rt = g->rectTransform();
        if (!rt) continue;
        if (overlay ? !OverlayContains(*rt, p) : !RectTransformUtility::RectangleContainsScreenPoint(*rt, p, cam)) continue;
        if (!g->Raycast(p, cam)) continue;
        m_Hits.push_back(g);
    }
    // Greatest depth comes first, and the stable sort keeps the canvas's own order between equal
    // depths.
    std::stable_sort(m_Hits.begin(), m_Hits.end(), [](const Graphic* a, const Graphic* b) { return a->depth() > b->depth(); });

    for (Graphic* g : m_Hits) {
        engine::Transform* t = g->transform();
        const Vector3 forward = t->forward();
        if (m_IgnoreReversed) {
            const Vector3 viewDir = cam ? cam->transform()->forward() : Vector3(0, 0, 1);
            // A graphic seen exactly edge on gives 0 and is skipped too. Without a camera the view
            // is taken to look along +z.
            if (Vector3::Dot(viewDir, forward) <= 0) continue;
        }
        float distance = 0;
        if (cam && c->effectiveRenderMode() != RenderMode::ScreenSpaceOverlay) {
            // Along the ray to the graphic's plane.
            const float denom = Vector3::Dot(forward, ray.direction);
            // The ray runs parallel to the graphic's plane, so it has no single crossing point and
            // the division below would be by zero.
            if (denom == 0) continue;
            // With the ray starting at z = 0 along +z and an unrotated graphic at z = 10, this
            // gives 10 / 1 = 10. A collider hit at 8 then hides the graphic, as does one at
            // exactly 10.
            distance = Vector3::Dot(forward, t->position() - ray.origin) / denom;
            if (distance < 0 || distance >= hitDistance) continue;
        }
        RaycastResult r;
        r.sceneObject = g->sceneObject();
        r.module = this;
        r.distance = distance;
        // The index counts on from results already in the list, since this method appends and
        // never clears it.
        r.index = static_cast<float>(results.size());
        r.depth = g->depth();
        r.sortingLayer = 0;
        r.sortingOrder = c->sortingOrder();
        r.worldPosition = ray.origin + ray.direction * distance;
        r.worldNormal = -forward;
        r.screenPosition = p;
        results.push_back(r);
    }
    // The list is a member so that its storage is reused by the next cast; clearing it leaves no
    // raw graphic pointers behind between casts.
    m_Hits.clear();
}

void GraphicRaycaster::BindType(engine::ComponentTypeBuilder<GraphicRaycaster>& b) {
    b.Name("GraphicRaycaster")
        .Base<BaseRaycaster>()
        .Field("m_IgnoreReversedGraphics", &GraphicRaycaster::m_IgnoreReversed)
        .Field("m_BlockingObjects", &GraphicRaycaster::m_Blocking)
        .Field("m_BlockingMask", &GraphicRaycaster::m_BlockingMask);
}

}  // namespace vanta::ui
