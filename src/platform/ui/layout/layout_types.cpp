/*
 * Enters the layout elements, groups and fitters into the engine's component type registry in one
 * call. A layout component added later needs a line here as well before templates can name it.
 */
#include "platform/ui/layout/layout_types.h"

#include "platform/ui/layout/layout_element.h"
#include "platform/ui/layout/layout_fitters.h"
#include "platform/ui/layout/layout_group.h"

namespace vanta::ui {

void RegisterLayoutComponentTypes() {
    using engine::ComponentTypes;
    ComponentTypes::Register<LayoutElement>();
    ComponentTypes::Register<LayoutGroup>();
    ComponentTypes::Register<HorizontalOrVerticalLayoutGroup>();
    ComponentTypes::Register<HorizontalLayoutGroup>();
    ComponentTypes::Register<VerticalLayoutGroup>();
    ComponentTypes::Register<GridLayoutGroup>();
    ComponentTypes::Register<ContentSizeFitter>();
    ComponentTypes::Register<AspectRatioFitter>();
}

}  // namespace vanta::ui
