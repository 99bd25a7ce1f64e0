// Fitters size their own rectangle: to its content's minimum or preferred
// size, or to an aspect ratio.
#pragma once

#include "platform/engine/objects/component.h"
#include "platform/ui/layout/layout_rebuilder.h"

namespace vanta::ui {

class ContentSizeFitter final : public engine::Behaviour, public LayoutController, public RectChangeListener {
public:
    enum class FitMode { Unconstrained, MinSize, PreferredSize };

    ContentSizeFitter() = default;
    FitMode horizontalFit() const noexcept { return m_HorizontalFit; }
    void set_horizontalFit(FitMode m);
    FitMode verticalFit() const noexcept { return m_VerticalFit; }
    void set_verticalFit(FitMode m);

    void SetLayoutHorizontal() override { Fit(0); }
    void SetLayoutVertical() override { Fit(1); }
    bool controlsSelf() const noexcept override { return true; }
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    static void BindType(engine::ComponentTypeBuilder<ContentSizeFitter>& b);

protected:
    void OnEnable() override { SetDirty(); }
    void OnDisable() override { SetDirty(); }

private:
    void Fit(int axis);
    void SetDirty();

    FitMode m_HorizontalFit = FitMode::Unconstrained;
    FitMode m_VerticalFit = FitMode::Unconstrained;
};

class AspectRatioFitter final : public engine::Behaviour, public LayoutController, public RectChangeListener {
public:
    enum class AspectMode { None, WidthControlsHeight, HeightControlsWidth, FitInParent, EnvelopeParent };

    AspectRatioFitter() = default;
    AspectMode aspectMode() const noexcept { return m_AspectMode; }
    void set_aspectMode(AspectMode m);
    // Width / height; kept above a small positive minimum.
    float aspectRatio() const noexcept { return m_AspectRatio; }
    void set_aspectRatio(float r);

    void SetLayoutHorizontal() override { UpdateRect(); }
    void SetLayoutVertical() override { UpdateRect(); }
    bool controlsSelf() const noexcept override { return true; }
    void OnRectTransformDimensionsChange() override { UpdateRect(); }
    // Applies the mode now (the layout pass and every change call it).
    void UpdateRect();

    static void BindType(engine::ComponentTypeBuilder<AspectRatioFitter>& b);

protected:
    void OnEnable() override { UpdateRect(); }

private:
    AspectMode m_AspectMode = AspectMode::None;
    float m_AspectRatio = 1;
    bool m_Updating = false;  // its own size change calls it back
};

}  // namespace vanta::ui
