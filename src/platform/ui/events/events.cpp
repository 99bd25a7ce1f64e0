/*
 * Registers the event system's component types, each by its own BindType, in one call.
 */
#include "platform/ui/events/events.h"

#include "platform/engine/objects/component_type.h"
#include "platform/ui/events/event_trigger.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/events/input_module.h"
#include "platform/ui/events/physics_raycaster.h"

namespace vanta::ui {

void RegisterEventTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<EventSystem>();
    // The two base types are registered ahead of the input module and raycasters that name them as
    // their base in BindType.
    ComponentTypes::Register<BaseInputModule>();
    ComponentTypes::Register<InputModule>();
    ComponentTypes::Register<BaseRaycaster>();
    ComponentTypes::Register<GraphicRaycaster>();
    ComponentTypes::Register<PhysicsRaycaster>();
    ComponentTypes::Register<EventTrigger>();
}

}  // namespace vanta::ui
