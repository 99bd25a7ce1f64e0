/*
 * Runs the engine's control registration, then registers BlockEmoji, so one call covers both.
 */
#include "vanta/ui/controls/control_types.h"

#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/controls.h"
#include "vanta/ui/controls/block_emoji.h"

namespace vanta {

void RegisterControlTypes() {
    ui::RegisterControlTypes();
    engine::ComponentTypes::Register<BlockEmoji>();
}

}  // namespace vanta
