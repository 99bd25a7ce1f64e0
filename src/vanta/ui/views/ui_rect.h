// An invisible hit area: a maskable graphic with no geometry that still
// receives pointer input as a raycast target (the view root's input blocker).
#pragma once

#include "platform/ui/graphic.h"

namespace vanta {

class UIRect : public ui::MaskableGraphic {
public:
    UIRect() = default;
    static void BindType(engine::ComponentTypeBuilder<UIRect>& b);

protected:
    void OnPopulateMesh(ui::VertexHelper& vh) override;
};

}  // namespace vanta
