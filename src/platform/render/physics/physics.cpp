/*
 * Answers ray casts against a plane and against the list of existing colliders. Both Physics
 * queries walk Collider::all(), check each collider's layer first and let the collider work out
 * its own hit. Raycast keeps the nearest hit, while RaycastAll gathers them all and sorts them by
 * distance.
 */
#include "platform/render/physics/physics.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"

namespace vanta::engine {

Plane::Plane(Vector3 inNormal, Vector3 inPoint) : normal(inNormal.normalized()) {
    distance = -Vector3::Dot(normal, inPoint);
}

Plane::Plane(Vector3 inNormal, float d) : normal(inNormal.normalized()), distance(d) {}

bool Plane::Raycast(const Ray& ray, float& enter) const {
    const Vector3 dir = ray.direction.normalized();
    const float along = Vector3::Dot(dir, normal);
    // For an origin 5 above the ground plane and a ray straight down, `from` is -5, `along` is -1
    // and `enter` is 5.
    const float from = -Vector3::Dot(ray.origin, normal) - distance;
    if (along == 0 || normal.sqrMagnitude() == 0) {
        enter = 0;
        return false;
    }
    enter = from / along;
    return enter > 0;
}

namespace {

bool OnLayer(const Collider& c, int layerMask) {
    const int layer = c.sceneObject()->layer();
    // Shifting a 32-bit value by a count outside 0..31 is undefined, so such layers match no mask,
    // not even kAllLayers.
    if (layer < 0 || layer > 31) return false;
    return (static_cast<std::uint32_t>(layerMask) >> layer) & 1u;
}

}  // namespace

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask) {
    // `hit` is written only when a collider is hit; on false it keeps the caller's values.
    bool found = false;
    RaycastHit h;
    for (Collider* c : Collider::all()) {
        if (!OnLayer(*c, layerMask) || !c->Raycast(ray, h, maxDistance)) continue;
        // Strictly nearer only: equal distances keep the earlier collider.
        if (!found || h.distance < hit.distance) {
            hit = h;
            found = true;
        }
    }
    return found;
}

int Physics::RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance, int layerMask) {
    out.clear();
    RaycastHit h;
    for (Collider* c : Collider::all())
        if (OnLayer(*c, layerMask) && c->Raycast(ray, h, maxDistance)) out.push_back(h);
    std::stable_sort(out.begin(), out.end(),
                     [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
    return static_cast<int>(out.size());
}

std::vector<RaycastHit> Physics::RaycastAll(const Ray& ray, float maxDistance, int layerMask) {
    std::vector<RaycastHit> out;
    RaycastAll(ray, out, maxDistance, layerMask);
    return out;
}

}  // namespace vanta::engine
