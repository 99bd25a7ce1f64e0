// Registers the view component types (sprite pickers, hit area, buttons, toggle,
// input relay) so templates can name them.
#pragma once

namespace vanta {

void RegisterUIViewTypes();

}  // namespace vanta
