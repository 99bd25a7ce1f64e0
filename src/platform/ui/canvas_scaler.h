// Sets a root canvas's scale factor each frame: a fixed number of pixels per
// canvas unit, a scale that follows the screen against a design resolution
// (matching its width, its height or a mix of both on a log scale; or the
// larger / smaller ratio), or a fixed physical size from the screen's DPI.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::ui {

class CanvasScaler : public engine::Behaviour {
public:
    enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1, ConstantPhysicalSize = 2 };
    enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };
    enum class Unit { Centimeters = 0, Millimeters = 1, Inches = 2, Points = 3, Picas = 4 };

    CanvasScaler() = default;

    ScaleMode uiScaleMode() const noexcept { return m_Mode; }
    void set_uiScaleMode(ScaleMode m) noexcept { m_Mode = m; }
    // Constant pixel size: pixels per canvas unit.
    float scaleFactor() const noexcept { return m_ScaleFactor; }
    void set_scaleFactor(float f) noexcept { m_ScaleFactor = f > 0.0001f ? f : 0.0001f; }
    float referencePixelsPerUnit() const noexcept { return m_ReferencePixelsPerUnit; }
    void set_referencePixelsPerUnit(float v) noexcept { m_ReferencePixelsPerUnit = v; }
    // Scale with screen size: the design resolution and how to match it.
    Vector2 referenceResolution() const noexcept { return m_ReferenceResolution; }
    void set_referenceResolution(Vector2 r) noexcept;
    ScreenMatchMode screenMatchMode() const noexcept { return m_MatchMode; }
    void set_screenMatchMode(ScreenMatchMode m) noexcept { m_MatchMode = m; }
    // 0 matches the width, 1 the height (clamped).
    float matchWidthOrHeight() const noexcept { return m_Match; }
    void set_matchWidthOrHeight(float v) noexcept;
    // Constant physical size.
    Unit physicalUnit() const noexcept { return m_Unit; }
    void set_physicalUnit(Unit u) noexcept { m_Unit = u; }
    float fallbackScreenDPI() const noexcept { return m_FallbackDpi; }
    void set_fallbackScreenDPI(float v) noexcept { m_FallbackDpi = v; }
    float defaultSpriteDPI() const noexcept { return m_SpriteDpi; }
    void set_defaultSpriteDPI(float v) noexcept { m_SpriteDpi = v > 1 ? v : 1; }

    // The scale for a screen of `size` pixels at `dpi` (0: unknown).
    float ScaleFor(Vector2 size, float dpi) const;
    // Applies to the canvas on this object (the canvas cycle calls it each frame).
    void Handle();

    static void BindType(engine::ComponentTypeBuilder<CanvasScaler>& b);

protected:
    void OnDisable() override;

private:
    ScaleMode m_Mode = ScaleMode::ConstantPixelSize;
    float m_ScaleFactor = 1;
    float m_ReferencePixelsPerUnit = 100;
    Vector2 m_ReferenceResolution{800, 600};
    ScreenMatchMode m_MatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float m_Match = 0;
    Unit m_Unit = Unit::Points;
    float m_FallbackDpi = 96;
    float m_SpriteDpi = 96;
};

}  // namespace vanta::ui
