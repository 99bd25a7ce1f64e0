/*
 * Answers what size a rectangle wants by polling the layout sources among its components, and
 * writes the decided place or size back to it. The readers share one priority search, run
 * separately per value, so the minimum may come from one component and the preferred size from
 * another. Writes go through the rectangle's own setters, which apply at once and notify when the
 * rectangle changed.
 */
#include "platform/ui/layout/layout_utility.h"

#include <algorithm>
#include <climits>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/layout/layout_element.h"

namespace vanta::ui {

namespace {

// Per value, the highest priority that gives one (>= 0) wins; equal priorities
// take the largest.
template <class Get>
float Property(const RectTransform* rect, Get get, float fallback) {
    if (!rect) return fallback;
    const engine::SceneObject* o = rect->sceneObject();
    float value = fallback;
    int best = INT_MIN;
    for (int i = 0; i < o->componentCount(); ++i) {
        engine::Component* c = o->GetComponentAt(i);
        auto* s = dynamic_cast<LayoutSource*>(c);
        if (!s) continue;
        if (auto* b = dynamic_cast<engine::Behaviour*>(c); b && !b->isActiveAndEnabled()) continue;
        const int priority = s->layoutPriority();
        // A source below the best priority found so far cannot contribute, so its value is not
        // even asked for.
        if (priority < best) continue;
        const float v = get(*s);
        // A negative value means unset and must leave best alone, or it would shut out lower
        // priorities: with -1 at priority 2 and 80 at priority 1 the result is 80.
        if (v < 0) continue;
        if (priority > best) {
            best = priority;
            value = v;
        } else {
            value = std::max(value, v);
        }
    }
    return value;
}

}  // namespace

float LayoutUtility::GetMinSize(const RectTransform* rect, int axis) {
    return axis == 0 ? Property(rect, [](const LayoutSource& s) { return s.minWidth(); }, 0)
                     : Property(rect, [](const LayoutSource& s) { return s.minHeight(); }, 0);
}

float LayoutUtility::GetPreferredSize(const RectTransform* rect, int axis) {
    const float pref = axis == 0 ? Property(rect, [](const LayoutSource& s) { return s.preferredWidth(); }, 0)
                                 : Property(rect, [](const LayoutSource& s) { return s.preferredHeight(); }, 0);
    // A preferred size below the minimum is raised to it: minimum 100 and preferred 60 give 100.
    return std::max(GetMinSize(rect, axis), pref);
}

float LayoutUtility::GetFlexibleSize(const RectTransform* rect, int axis) {
    return axis == 0 ? Property(rect, [](const LayoutSource& s) { return s.flexibleWidth(); }, 0)
                     : Property(rect, [](const LayoutSource& s) { return s.flexibleHeight(); }, 0);
}

AxisSizes LayoutUtility::GetSizes(const RectTransform* rect, int axis) {
    return {GetMinSize(rect, axis), GetPreferredSize(rect, axis), GetFlexibleSize(rect, axis)};
}

bool LayoutUtility::IgnoresLayout(const RectTransform* rect) {
    const engine::SceneObject* o = rect->sceneObject();
    for (int i = 0; i < o->componentCount(); ++i)
        if (auto* e = dynamic_cast<LayoutElement*>(o->GetComponentAt(i)); e && e->isActiveAndEnabled() && e->ignoreLayout()) return true;
    return false;
}

void LayoutUtility::SetChildAlongAxis(RectTransform* child, int axis, float pos, float size) {
    if (!child) return;
    // Anchored to the parent's left or top edge.
    Vector2 aMin = child->anchorMin(), aMax = child->anchorMax();
    Vector2 sd = child->sizeDelta(), ap = child->anchoredPosition();
    const Vector2 pivot = child->pivot();
    if (axis == 0) {
        // With both anchors on one edge the parent's size drops out, so sizeDelta is the size
        // itself.
        aMin.x = aMax.x = 0;
        sd.x = size;
        ap.x = pos + size * pivot.x;
    } else {
        aMin.y = aMax.y = 1;
        sd.y = size;
        // Positions count down from the top while y points up, hence the signs: pos 10, size 40
        // and pivot 0.5 give -30, which puts the child's top edge at -10.
        ap.y = -pos - size * (1 - pivot.y);
    }
    // Unchanged values are not set again: every set tells the rectangle's listeners.
    if (!(child->anchorMin() == aMin)) child->set_anchorMin(aMin);
    if (!(child->anchorMax() == aMax)) child->set_anchorMax(aMax);
    if (!(child->sizeDelta() == sd)) child->set_sizeDelta(sd);
    if (!(child->anchoredPosition() == ap)) child->set_anchoredPosition(ap);
}

void LayoutUtility::SetSizeAlongAxis(RectTransform* rect, int axis, float size) {
    if (!rect) return;
    rect->SetSizeWithCurrentAnchors(axis == 0 ? RectTransform::Axis::Horizontal : RectTransform::Axis::Vertical, size);
}

}  // namespace vanta::ui
