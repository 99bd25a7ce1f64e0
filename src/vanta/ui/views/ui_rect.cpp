/*
 * Empties the mesh whenever it is populated, so the graphic adds no vertices of its own.
 */
#include "vanta/ui/views/ui_rect.h"

#include "platform/ui/vertex_helper.h"

namespace vanta {

void UIRect::OnPopulateMesh(ui::VertexHelper& vh) { vh.Clear(); }

void UIRect::BindType(engine::ComponentTypeBuilder<UIRect>& b) { b.Name("UIRect").Base<ui::MaskableGraphic>(); }

}  // namespace vanta
