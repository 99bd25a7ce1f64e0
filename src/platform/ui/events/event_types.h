// Registers the event system's component types (templates name them; the schema lists them).
#pragma once

namespace vanta::ui {

void RegisterEventComponentTypes();

}  // namespace vanta::ui
