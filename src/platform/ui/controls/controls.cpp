/*
 * Fills the engine's component type registry with the event system's types and then nine control
 * types, so a caller needs one call for both. Compared with RegisterControlComponentTypes, the set
 * also has ScrollView and Dropdown.
 */
#include "platform/ui/controls/controls.h"

#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/dropdown.h"
#include "platform/ui/controls/input_field.h"
#include "platform/ui/controls/scroll_view.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/events/events.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

void RegisterControlTypes() {
    RegisterEventTypes();
    using engine::ComponentTypes;
    // The base goes in ahead of Button, Toggle and Dropdown, which derive from it.
    ComponentTypes::Register<Selectable>();
    ComponentTypes::Register<Button>();
    ComponentTypes::Register<Toggle>();
    ComponentTypes::Register<ToggleGroup>();
    ComponentTypes::Register<Slider>();
    ComponentTypes::Register<Scrollbar>();
    ComponentTypes::Register<ScrollView>();
    ComponentTypes::Register<Dropdown>();
    ComponentTypes::Register<InputField>();
}

}  // namespace vanta::ui
