// Registers the layout component types (templates name them; the schema lists them).
#pragma once

namespace vanta::ui {

void RegisterLayoutComponentTypes();

}  // namespace vanta::ui
