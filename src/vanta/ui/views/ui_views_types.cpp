/*
 * Registers the engine's controls, then the view components of both the vanta and vanta::game
 * namespaces. UIToggleButton, UIButton and EventTriggerListener are also registered by
 * RegisterInputViewTypes, so a program that calls both functions registers them twice.
 */
#include "vanta/ui/views/ui_views_types.h"

#include "platform/ui/controls/controls.h"
#include "vanta/ui/views/event_trigger_listener.h"
#include "vanta/ui/views/ui_button.h"
#include "vanta/ui/views/ui_image.h"
#include "vanta/ui/views/ui_image_button.h"
#include "vanta/ui/views/ui_rect.h"
#include "vanta/ui/views/ui_renderer_sprite.h"

namespace vanta {

void RegisterUIViewTypes() {
    ui::RegisterControlTypes();
    using engine::ComponentTypes;
    ComponentTypes::Register<UIImage>();
    ComponentTypes::Register<UIRect>();
    ComponentTypes::Register<UIRendererSprite>();
    ComponentTypes::Register<UIToggleButton>();
    ComponentTypes::Register<game::UIButton>();
    ComponentTypes::Register<game::UIImageButton>();
    ComponentTypes::Register<game::EventTriggerListener>();
}

}  // namespace vanta
