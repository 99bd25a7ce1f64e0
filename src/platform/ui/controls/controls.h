// The controls' component types (and the event system's), registered so
// templates can name them.
#pragma once

namespace vanta::ui {

// Selectable, Button, Toggle, ToggleGroup, Slider, Scrollbar, ScrollView,
// Dropdown, InputField, and RegisterEventTypes().
void RegisterControlTypes();

}  // namespace vanta::ui
