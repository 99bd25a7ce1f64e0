/*
 * Enters the event component types and seven control types in the engine's type registry with one
 * call; ScrollView and Dropdown are not among them.
 */
#include "platform/ui/controls/control_types.h"

#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/input_field.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/events/event_types.h"

namespace vanta::ui {

void RegisterControlComponentTypes() {
    RegisterEventComponentTypes();
    using engine::ComponentTypes;
    // Selectable goes in ahead of Button and Toggle, which derive from it.
    ComponentTypes::Register<Selectable>();
    ComponentTypes::Register<Button>();
    ComponentTypes::Register<Toggle>();
    ComponentTypes::Register<ToggleGroup>();
    ComponentTypes::Register<Slider>();
    ComponentTypes::Register<Scrollbar>();
    ComponentTypes::Register<InputField>();
}

}  // namespace vanta::ui
