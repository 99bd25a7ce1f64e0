// Registers the sprite atlas, font reference and sprite mesh component types.
#pragma once

namespace vanta {

void RegisterUIControlTypes();

}  // namespace vanta
