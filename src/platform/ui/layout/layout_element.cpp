/*
 * Stores layout sizes set by hand and asks for a new layout when one changes. The setters come
 * from one macro: each compares, stores and then calls SetDirty, which enabling and disabling the
 * component also do.
 */
#include "platform/ui/layout/layout_element.h"

namespace vanta::ui {

void LayoutElement::SetDirty() {
    // The cast gives null for a transform that is not a RectTransform, and then nothing is marked.
    if (auto* r = dynamic_cast<RectTransform*>(transform())) LayoutRebuilder::MarkLayoutForRebuild(r);
}

// decltype takes the parameter type from the member, so one body serves bool, float and int.
// Storing an equal value returns early and causes no rebuild.
#define VANTA_LAYOUT_SETTER(name, member) \
    void LayoutElement::set_##name(decltype(member) v) { \
        if (member == v) return;                          \
        member = v;                                       \
        SetDirty();                                       \
    }
VANTA_LAYOUT_SETTER(ignoreLayout, m_IgnoreLayout)
VANTA_LAYOUT_SETTER(minWidth, m_MinWidth)
VANTA_LAYOUT_SETTER(minHeight, m_MinHeight)
VANTA_LAYOUT_SETTER(preferredWidth, m_PreferredWidth)
VANTA_LAYOUT_SETTER(preferredHeight, m_PreferredHeight)
VANTA_LAYOUT_SETTER(flexibleWidth, m_FlexibleWidth)
VANTA_LAYOUT_SETTER(flexibleHeight, m_FlexibleHeight)
VANTA_LAYOUT_SETTER(layoutPriority, m_LayoutPriority)
#undef VANTA_LAYOUT_SETTER

void LayoutElement::BindType(engine::ComponentTypeBuilder<LayoutElement>& b) {
    // Bound through getters and setters, so a write through a property requests a rebuild too.
    b.Name("LayoutElement")
        .Base<engine::Behaviour>()
        .Property("ignoreLayout", &LayoutElement::ignoreLayout, &LayoutElement::set_ignoreLayout)
        .Property("minWidth", &LayoutElement::minWidth, &LayoutElement::set_minWidth)
        .Property("minHeight", &LayoutElement::minHeight, &LayoutElement::set_minHeight)
        .Property("preferredWidth", &LayoutElement::preferredWidth, &LayoutElement::set_preferredWidth)
        .Property("preferredHeight", &LayoutElement::preferredHeight, &LayoutElement::set_preferredHeight)
        .Property("flexibleWidth", &LayoutElement::flexibleWidth, &LayoutElement::set_flexibleWidth)
        .Property("flexibleHeight", &LayoutElement::flexibleHeight, &LayoutElement::set_flexibleHeight)
        .Property("layoutPriority", &LayoutElement::layoutPriority, &LayoutElement::set_layoutPriority);
}

}  // namespace vanta::ui
