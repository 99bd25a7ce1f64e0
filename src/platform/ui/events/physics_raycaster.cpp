/*
 * Finds the 3D colliders under a pointer by casting a ray through the camera on the same object.
 * Raycast gives up early when that camera is absent or disabled, or when the pointer lies outside
 * its view. Otherwise it appends one result per hit to the caller's list and leaves the entries
 * already there alone.
 */
#include "platform/ui/events/physics_raycaster.h"

#include "platform/engine/objects/scene_object.h"
#include "platform/render/camera.h"
#include "platform/render/physics/physics.h"

namespace vanta::ui {

render::Camera* PhysicsRaycaster::eventCamera() const { return GetComponent<render::Camera>(); }

void PhysicsRaycaster::Raycast(PointerEventData& data, std::vector<RaycastResult>& results) {
    render::Camera* cam = eventCamera();
    if (!cam || !cam->isActiveAndEnabled()) return;
    const Rect view = cam->pixelRect();
    const Vector2 p = data.position;
    if (p.x < view.x || p.y < view.y || p.x > view.x + view.width || p.y > view.y + view.height) return;
    const Ray ray = cam->ScreenPointToRay(Vector3(p.x, p.y, 0));
    // A layer must be in both masks; an event mask of -1 leaves the culling mask as it is.
    const int mask = cam->cullingMask() & m_EventMask;
    const float dist = cam->farClipPlane() - cam->nearClipPlane();
    engine::Physics::RaycastAll(ray, m_Hits, dist, mask);
    std::size_t n = m_Hits.size();
    if (m_MaxRayIntersections > 0 && n > static_cast<std::size_t>(m_MaxRayIntersections))
        n = static_cast<std::size_t>(m_MaxRayIntersections);
    for (std::size_t i = 0; i < n; ++i) {
        const engine::RaycastHit& h = m_Hits[i];
        RaycastResult r;
        r.sceneObject = h.collider->sceneObject();
        r.module = this;
        r.distance = h.distance;
        // Counts on from results already in the list: with three there, the first hit here gets 3.
        r.index = static_cast<float>(results.size());
        r.worldPosition = h.point;
        r.worldNormal = h.normal;
        r.screenPosition = p;
        results.push_back(r);
    }
    // Drops the collider pointers but keeps the buffer's capacity for the next ray.
    m_Hits.clear();
}

void PhysicsRaycaster::BindType(engine::ComponentTypeBuilder<PhysicsRaycaster>& b) {
    b.Name("PhysicsRaycaster")
        .Base<BaseRaycaster>()
        .Field("m_EventMask", &PhysicsRaycaster::m_EventMask)
        .Field("m_MaxRayIntersections", &PhysicsRaycaster::m_MaxRayIntersections);
}

}  // namespace vanta::ui
