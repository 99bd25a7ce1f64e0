// The per-frame UI cycle. Elements queue themselves for a layout rebuild or a
// graphic rebuild; each frame the engine's layout phase runs the layout queue
// (deepest rectangles first), and the phase before canvases draw runs what the
// layout queued since, then the graphic queue, then Canvas::willRenderCanvases,
// then every canvas batches what changed. An element queued twice is rebuilt once.
#pragma once

#include <vector>

#include "platform/core/delegate.h"

#include "platform/engine/objects/object.h"
#include "platform/engine/objects/transform.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

class RectTransform;

class CanvasUpdateRegistry {
public:
    // False when already queued, or (graphics) while the graphic queue runs.
    static bool RegisterForLayoutRebuild(CanvasElement* e);
    static bool RegisterForGraphicRebuild(CanvasElement* e);
    static bool TryRegisterForGraphicRebuild(CanvasElement* e) { return RegisterForGraphicRebuild(e); }
    // Takes the element off both queues (destruction, disabling).
    static void UnregisterCanvasElementForRebuild(CanvasElement* e);
    static bool IsRebuildingLayout() noexcept;
    static bool IsRebuildingGraphics() noexcept;
    static bool QueuedForLayout(const CanvasElement* e) noexcept;
    static bool QueuedForGraphics(const CanvasElement* e) noexcept;

    // The two phases (the engine hooks call them; tests may too).
    static void PerformLayoutUpdate();
    static void PerformGraphicUpdate();

    static void ResetForTests();

    // A rectangle's layout needs rebuilding (a graphic's size inputs changed); the
    // layout system listens and queues the layout root above it.
    static inline vanta::Event<RectTransform*> onMarkLayoutForRebuild;
};

}  // namespace vanta::ui
