// Sizes given to a rectangle by hand: each value overrides what the
// rectangle's other components report (a negative value gives none), and
// ignoreLayout takes the rectangle out of its parent group's layout.
#pragma once

#include "platform/engine/objects/component.h"
#include "platform/ui/layout/layout_rebuilder.h"

namespace vanta::ui {

class LayoutElement final : public engine::Behaviour, public LayoutSource {
public:
    LayoutElement() = default;

    bool ignoreLayout() const noexcept { return m_IgnoreLayout; }
    void set_ignoreLayout(bool v);
    float minWidth() const override { return m_MinWidth; }
    void set_minWidth(float v);
    float minHeight() const override { return m_MinHeight; }
    void set_minHeight(float v);
    float preferredWidth() const override { return m_PreferredWidth; }
    void set_preferredWidth(float v);
    float preferredHeight() const override { return m_PreferredHeight; }
    void set_preferredHeight(float v);
    float flexibleWidth() const override { return m_FlexibleWidth; }
    void set_flexibleWidth(float v);
    float flexibleHeight() const override { return m_FlexibleHeight; }
    void set_flexibleHeight(float v);
    // Above the graphics and groups (0) by default.
    int layoutPriority() const override { return m_LayoutPriority; }
    void set_layoutPriority(int v);

    static void BindType(engine::ComponentTypeBuilder<LayoutElement>& b);

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void SetDirty();

    bool m_IgnoreLayout = false;
    float m_MinWidth = -1, m_MinHeight = -1;
    float m_PreferredWidth = -1, m_PreferredHeight = -1;
    float m_FlexibleWidth = -1, m_FlexibleHeight = -1;
    int m_LayoutPriority = 1;
};

}  // namespace vanta::ui
