// The event system's component types, registered so templates can name them.
#pragma once

namespace vanta::ui {

// EventSystem, InputModule, EventTrigger, GraphicRaycaster, PhysicsRaycaster.
void RegisterEventTypes();

}  // namespace vanta::ui
