// The graphics the controls drive (tint target, sprite swap, text of an input
// field), named in one place so the controls follow where the graphic classes live.
#pragma once

#include "platform/engine/objects/graphic.h"

namespace vanta::ui {

using Graphic = engine::Graphic;
using Image = engine::Image;
using Text = engine::Text;
// What an image shows.
using SpriteAsset = engine::Asset;

}  // namespace vanta::ui
