#include "vanta/ui/views/ui_views_types.h"

#include "vanta/ui/views/ui_image.h"
#include "vanta/ui/views/ui_rect.h"
#include "vanta/ui/views/ui_renderer_sprite.h"

namespace vanta {

void RegisterUIViewTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<UIImage>();
    ComponentTypes::Register<UIRect>();
    ComponentTypes::Register<UIRendererSprite>();
}

}  // namespace vanta
