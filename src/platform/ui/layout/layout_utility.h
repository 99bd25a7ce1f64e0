// What layout reads from and writes to rectangles: the sizes their components
// report, and a child's place along one axis of its parent.
#pragma once

#include "platform/ui/layout/layout_math.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

class LayoutUtility {
public:
    // The sizes the rectangle's enabled layout sources report on `axis` (0
    // across, 1 down): per value the highest priority that sets one (>= 0)
    // wins, equal priorities take the largest. Preferred is at least min;
    // flexible is 0 when nothing sets it.
    static float GetMinSize(const RectTransform* rect, int axis);
    static float GetPreferredSize(const RectTransform* rect, int axis);
    static float GetFlexibleSize(const RectTransform* rect, int axis);
    static AxisSizes GetSizes(const RectTransform* rect, int axis);
    static float GetMinWidth(const RectTransform* r) { return GetMinSize(r, 0); }
    static float GetMinHeight(const RectTransform* r) { return GetMinSize(r, 1); }
    static float GetPreferredWidth(const RectTransform* r) { return GetPreferredSize(r, 0); }
    static float GetPreferredHeight(const RectTransform* r) { return GetPreferredSize(r, 1); }
    static float GetFlexibleWidth(const RectTransform* r) { return GetFlexibleSize(r, 0); }
    static float GetFlexibleHeight(const RectTransform* r) { return GetFlexibleSize(r, 1); }

    // An enabled LayoutElement on the rectangle says ignoreLayout.
    static bool IgnoresLayout(const RectTransform* rect);

    // Anchors `child` to its parent's left (axis 0) or top (axis 1) edge and
    // places it `pos` from that edge with `size`.
    static void SetChildAlongAxis(RectTransform* child, int axis, float pos, float size);
    // The rectangle's size on `axis`, keeping its anchors.
    static void SetSizeAlongAxis(RectTransform* rect, int axis, float size);
};

}  // namespace vanta::ui
