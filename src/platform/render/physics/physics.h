// Ray casts against every collider that takes part: the first hit or all hits,
// nearest first, filtered by the render layer of the collider's scene object and
// a maximum distance. A ray's direction need not be unit length; distances are in
// world units along it.
#pragma once

#include <limits>
#include <vector>

#include "platform/core/math.h"
#include "platform/render/physics/collider.h"

namespace vanta::engine {

// An infinite plane: points p with Dot(normal, p) + distance == 0.
struct Plane {
    Vector3 normal{0, 1, 0};
    float distance = 0;

    Plane() = default;
    // `normal` is normalised here; a zero normal leaves a plane nothing hits.
    Plane(Vector3 inNormal, Vector3 inPoint);
    Plane(Vector3 inNormal, float d);

    float GetDistanceToPoint(Vector3 p) const { return Vector3::Dot(normal, p) + distance; }
    bool GetSide(Vector3 p) const { return GetDistanceToPoint(p) > 0; }
    // True when the ray meets the plane in front of its origin; `enter` is the
    // distance along the ray. Parallel: false and 0. Behind: false and the
    // (negative) distance to the crossing behind.
    bool Raycast(const Ray& ray, float& enter) const;
};

class Physics {
public:
    static constexpr int kAllLayers = -1;
    static constexpr float kInfinity = std::numeric_limits<float>::infinity();

    // The nearest hit within maxDistance on a layer in layerMask.
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = kInfinity, int layerMask = kAllLayers);
    // Every collider hit (its nearest point), nearest first; equal distances keep
    // creation order.
    static std::vector<RaycastHit> RaycastAll(const Ray& ray, float maxDistance = kInfinity, int layerMask = kAllLayers);
    // The same into `out` (cleared first), reusing its storage; returns the count.
    static int RaycastAll(const Ray& ray, std::vector<RaycastHit>& out, float maxDistance = kInfinity,
                          int layerMask = kAllLayers);
};

}  // namespace vanta::engine
