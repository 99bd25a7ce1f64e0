/*
 * Registers the engine's controls, then the event listener, button and toggle, whose bindings name
 * engine types as their bases.
 */
#include "vanta/ui/views/input_views.h"

#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/controls.h"
#include "vanta/ui/views/event_trigger_listener.h"
#include "vanta/ui/views/ui_button.h"

namespace vanta::game {

void RegisterInputViewTypes() {
    ui::RegisterControlTypes();
    using engine::ComponentTypes;
    ComponentTypes::Register<EventTriggerListener>();
    ComponentTypes::Register<UIButton>();
    ComponentTypes::Register<UIToggleButton>();
}

}  // namespace vanta::game
