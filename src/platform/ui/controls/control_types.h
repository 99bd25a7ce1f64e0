// Registers the control component types (templates name them; the schema lists them).
#pragma once

namespace vanta::ui {

void RegisterControlComponentTypes();

}  // namespace vanta::ui
