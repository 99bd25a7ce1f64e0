// Pointer hits on the graphics of a canvas: every raycast-target graphic whose
// rectangle holds the point and whose raycast filters (masks, groups) let it
// through, topmost (highest draw depth) first. Graphics turned away from the
// camera are skipped unless ignoreReversedGraphics is off; 3D colliders in front
// of a camera canvas can block what lies behind them.
#pragma once

#include <vector>

#include "platform/engine/objects/component_type.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

class Canvas;
class Graphic;

class GraphicRaycaster : public BaseRaycaster {
public:
    enum class BlockingObjects { None = 0, TwoD = 1, ThreeD = 2, All = 3 };

    GraphicRaycaster() = default;

    void Raycast(PointerEventData& data, std::vector<RaycastResult>& results) override;
    render::Camera* eventCamera() const override;
    // Overlay canvases rank by their sorting order, above every camera canvas.
    int sortOrderPriority() const override;
    int renderOrderPriority() const override;
    const BaseRaycaster* rootRaycaster() const override;

    bool ignoreReversedGraphics() const noexcept { return m_IgnoreReversed; }
    void set_ignoreReversedGraphics(bool v) noexcept { m_IgnoreReversed = v; }
    BlockingObjects blockingObjects() const noexcept { return m_Blocking; }
    void set_blockingObjects(BlockingObjects b) noexcept { m_Blocking = b; }
    int blockingMask() const noexcept { return m_BlockingMask; }
    void set_blockingMask(int m) noexcept { m_BlockingMask = m; }

    Canvas* canvas() const;

    static void BindType(engine::ComponentTypeBuilder<GraphicRaycaster>& b);

private:
    bool m_IgnoreReversed = true;
    BlockingObjects m_Blocking = BlockingObjects::None;
    int m_BlockingMask = -1;
    std::vector<Graphic*> m_Hits;
};

}  // namespace vanta::ui
