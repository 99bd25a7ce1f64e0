// The graphics the controls drive (tint target, sprite swap, text of an input
// field), named in one place.
#pragma once

#include "platform/engine/assets/sprite.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/text_graphic.h"

namespace vanta::ui {

// What an image shows.
using SpriteAsset = engine::Sprite;

}  // namespace vanta::ui
