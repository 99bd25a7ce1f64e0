// The engine tests use the UI graphics as ordinary components with authored
// fields; their types are registered before any test runs (ui_components.cpp).
#pragma once

#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/text_graphic.h"

namespace vanta::engine::test {
using ui::Graphic;
using ui::Image;
using ui::Text;
}  // namespace vanta::engine::test
