// The UI toolkit's entry: registers the component types (so templates can name
// them) and hooks the per-frame UI cycle onto the engine's phases and the
// renderer's collection events. Idempotent; tools and tests call it before use.
#pragma once

namespace vanta::ui {

// Types and hooks; safe to call any number of times.
void Install();
void RegisterComponentTypes();

}  // namespace vanta::ui
