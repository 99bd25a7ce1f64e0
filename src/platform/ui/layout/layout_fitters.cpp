/*
 * Sizes a rectangle from its content or from an aspect ratio. ContentSizeFitter only marks the
 * layout for rebuild when something changes, and sets the size when the layout pass calls Fit for
 * each axis. AspectRatioFitter applies its mode at once through UpdateRect, on changes as well as
 * in the layout pass.
 */
#include "platform/ui/layout/layout_fitters.h"

#include <algorithm>

#include "platform/ui/layout/layout_utility.h"

namespace vanta::ui {

namespace {
// Null when the component sits on another kind of transform; the callers test for that.
RectTransform* RectOf(engine::Component& c) { return dynamic_cast<RectTransform*>(c.transform()); }
}  // namespace

// ---- ContentSizeFitter ----

void ContentSizeFitter::SetDirty() {
    if (RectTransform* r = RectOf(*this)) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void ContentSizeFitter::set_horizontalFit(FitMode m) {
    if (m_HorizontalFit == m) return;
    m_HorizontalFit = m;
    SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode m) {
    if (m_VerticalFit == m) return;
    m_VerticalFit = m;
    SetDirty();
}

void ContentSizeFitter::Fit(int axis) {
    const FitMode mode = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    RectTransform* r = RectOf(*this);
    // An unconstrained axis keeps its size, so the two axes can be fitted independently.
    if (mode == FitMode::Unconstrained || !r) return;
    LayoutUtility::SetSizeAlongAxis(r, axis, mode == FitMode::MinSize ? LayoutUtility::GetMinSize(r, axis) : LayoutUtility::GetPreferredSize(r, axis));
}

void ContentSizeFitter::BindType(engine::ComponentTypeBuilder<ContentSizeFitter>& b) {
    b.Name("ContentSizeFitter")
        .Base<engine::Behaviour>()
        .Property("horizontalFit", &ContentSizeFitter::horizontalFit, &ContentSizeFitter::set_horizontalFit)
        .Property("verticalFit", &ContentSizeFitter::verticalFit, &ContentSizeFitter::set_verticalFit);
}

// ---- AspectRatioFitter ----

void AspectRatioFitter::set_aspectMode(AspectMode m) {
    if (m_AspectMode == m) return;
    m_AspectMode = m;
    UpdateRect();
}

void AspectRatioFitter::set_aspectRatio(float r) {
    // The ratio divides a width in UpdateRect, so it must not reach zero.
    r = std::max(0.001f, r);
    if (m_AspectRatio == r) return;
    m_AspectRatio = r;
    UpdateRect();
}

void AspectRatioFitter::UpdateRect() {
    RectTransform* r = RectOf(*this);
    // Setting the size below can lead back here through OnRectTransformDimensionsChange; the flag
    // ends that inner call.
    if (!r || !isActiveAndEnabled() || m_Updating) return;
    m_Updating = true;
    // Clears the flag on whichever return is taken.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{m_Updating};
    const Rect rc = r->rect();
    switch (m_AspectMode) {
        case AspectMode::None: return;
        case AspectMode::WidthControlsHeight:
            LayoutUtility::SetSizeAlongAxis(r, 1, rc.width / m_AspectRatio);
            return;
        case AspectMode::HeightControlsWidth:
            LayoutUtility::SetSizeAlongAxis(r, 0, rc.height * m_AspectRatio);
            return;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent: {
            auto* parent = dynamic_cast<RectTransform*>(r->parent());
            if (!parent) return;
            const Rect pr = parent->rect();
            // Stretched over the parent, then narrowed (fit) or widened (envelope) on one axis.
            r->set_anchorMin({0, 0});
            r->set_anchorMax({1, 1});
            r->set_anchoredPosition({0, 0});
            Vector2 sd{0, 0};
            // Take a parent of 200 by 100 and a ratio of 1, so wider is true. Fit sets sd.x to 100
            // - 200 = -100, giving 100 by 100 inside the parent; envelope sets sd.y to 200 - 100 =
            // 100, giving 200 by 200 over it.
            const bool wider = pr.height * m_AspectRatio < pr.width;
            if (wider != (m_AspectMode == AspectMode::FitInParent))
                sd.y = pr.width / m_AspectRatio - pr.height;
            else
                sd.x = pr.height * m_AspectRatio - pr.width;
            r->set_sizeDelta(sd);
            return;
        }
    }
}

void AspectRatioFitter::BindType(engine::ComponentTypeBuilder<AspectRatioFitter>& b) {
    // Property writes use the setters, so the ratio's minimum holds and the rectangle updates.
    b.Name("AspectRatioFitter")
        .Base<engine::Behaviour>()
        .Property("aspectMode", &AspectRatioFitter::aspectMode, &AspectRatioFitter::set_aspectMode)
        .Property("aspectRatio", &AspectRatioFitter::aspectRatio, &AspectRatioFitter::set_aspectRatio);
}

}  // namespace vanta::ui
