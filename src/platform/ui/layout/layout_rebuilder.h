// The layout pass. A rectangle marked for rebuild queues its layout root (the
// outermost rectangle above it whose parents are all layout groups) in the UI
// frame's layout queue, deepest roots first. A root's rebuild works out sizes
// children first and sets rectangles parents first, the horizontal axis before
// the vertical (heights may depend on widths).
#pragma once

#include <cstddef>

#include "platform/engine/objects/object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_interfaces.h"

namespace vanta::ui {

// Components that set rectangles. Self controllers (fitters) size their own
// rectangle and go before the groups of the same rectangle.
class LayoutController {
public:
    virtual ~LayoutController() = default;
    virtual void SetLayoutHorizontal() = 0;
    virtual void SetLayoutVertical() = 0;
    virtual bool controlsSelf() const noexcept { return false; }
};

class LayoutRebuilder final : public CanvasElement {
public:
    // Queues the layout root above `rect`; nothing when that root is `rect`
    // itself and nothing on it controls layout. Graphics whose sizes changed
    // reach this through the UI frame's mark event.
    static void MarkLayoutForRebuild(RectTransform* rect);
    // Rebuilds `rect`'s subtree now, whatever is queued.
    static void ForceRebuildLayoutImmediate(RectTransform* rect);
    // The layout root MarkLayoutForRebuild would queue for `rect`.
    static RectTransform* LayoutRootOf(RectTransform* rect);

    void Rebuild(CanvasUpdate phase) override;
    engine::Transform* elementTransform() const override { return m_Root.get(); }

private:
    explicit LayoutRebuilder(RectTransform* root) : m_Root(root) {}
    friend struct RebuilderPool;

    engine::ObjRef<RectTransform> m_Root;
};

}  // namespace vanta::ui
