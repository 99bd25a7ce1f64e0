/*
 * Registers four component types, with UIAtlas ahead of SpriteCollection, whose binding names it
 * as its base.
 */
#include "vanta/ui/controls/ui_controls_types.h"

#include "vanta/ui/controls/combined_sprite_renderer.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta {

void RegisterUIControlTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<UIAtlas>();
    ComponentTypes::Register<SpriteCollection>();
    ComponentTypes::Register<UIFont>();
    ComponentTypes::Register<CombinedSpriteRenderer>();
}

}  // namespace vanta
