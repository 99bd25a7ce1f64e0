// Registers the sprite picker and hit area component types of the views.
#pragma once

namespace vanta {

void RegisterUIViewTypes();

}  // namespace vanta
