#include "ui_components.h"

#include "platform/ui/ui.h"

namespace {
// Templates in these tests name "Image" and "Text" before any test touches the classes.
const bool kRegistered = (vanta::ui::RegisterComponentTypes(), true);
}  // namespace
