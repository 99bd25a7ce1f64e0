// Pointer hits on 3D objects: a ray from the camera on the same object through
// the pointer, against the colliders on its culling mask (and the event mask),
// nearest first, up to the far clip plane.
#pragma once

#include <vector>

#include "platform/engine/objects/component_type.h"
#include "platform/render/physics/collider.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

class PhysicsRaycaster : public BaseRaycaster {
public:
    PhysicsRaycaster() = default;

    void Raycast(PointerEventData& data, std::vector<RaycastResult>& results) override;
    render::Camera* eventCamera() const override;
    // Layers the ray may hit, on top of the camera's culling mask; -1 is every layer.
    int eventMask() const noexcept { return m_EventMask; }
    void set_eventMask(int mask) noexcept { m_EventMask = mask; }
    // Hits kept per ray; 0 keeps all.
    int maxRayIntersections() const noexcept { return m_MaxRayIntersections; }
    void set_maxRayIntersections(int n) noexcept { m_MaxRayIntersections = n < 0 ? 0 : n; }

    static void BindType(engine::ComponentTypeBuilder<PhysicsRaycaster>& b);

private:
    int m_EventMask = -1;
    int m_MaxRayIntersections = 0;
    std::vector<engine::RaycastHit> m_Hits;
};

}  // namespace vanta::ui
