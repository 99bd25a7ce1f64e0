/*
 * Computes a scale from the screen size or DPI and pushes it, with the reference pixels per unit,
 * onto the canvas of the same object. Handle reads the canvas's pixel rectangle, asks ScaleFor for
 * the scale and writes only values that differ. Disabling the scaler puts the canvas back to its
 * defaults.
 */
#include "platform/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/ui/canvas.h"

namespace vanta::ui {

void CanvasScaler::set_referenceResolution(Vector2 r) noexcept {
    // A zero design size would divide by zero: the smallest size stands in.
    m_ReferenceResolution = {std::max(r.x, 0.00001f), std::max(r.y, 0.00001f)};
}

void CanvasScaler::set_matchWidthOrHeight(float v) noexcept { m_Match = std::clamp(v, 0.0f, 1.0f); }

// Returns screen pixels per canvas unit. It changes no state, so it can be called for any size and
// DPI.
float CanvasScaler::ScaleFor(Vector2 size, float dpi) const {
    switch (m_Mode) {
        case ScaleMode::ConstantPixelSize:
            return m_ScaleFactor;
        case ScaleMode::ScaleWithScreenSize: {
            // Limited again here because BindType exposes the field itself, and a value stored
            // that way does not pass through the setter.
            Vector2 ref{std::max(m_ReferenceResolution.x, 0.00001f), std::max(m_ReferenceResolution.y, 0.00001f)};
            // An empty screen would give log2 of zero, so the neutral scale is returned.
            if (size.x <= 0 || size.y <= 0) return 1;
            float kx = size.x / ref.x, ky = size.y / ref.y;
            switch (m_MatchMode) {
                case ScreenMatchMode::MatchWidthOrHeight: {
                    // On a log scale, so that halving one side and doubling the other cancel out.
                    float lw = std::log2(kx), lh = std::log2(ky);
                    // With 800x600 as reference, a 1600x600 screen gives logs 1 and 0; a match of
                    // 0.5 yields 2^0.5, about 1.41. At 1600x300 the logs are 1 and -1, and the
                    // scale is 1.
                    return std::pow(2.0f, lw + (lh - lw) * m_Match);
                }
                case ScreenMatchMode::Expand:
                    // The smaller ratio keeps the canvas at least as large as the reference on
                    // both sides: 1600x600 against 800x600 gives scale 1 and 1600x600 units.
                    return std::min(kx, ky);
                case ScreenMatchMode::Shrink:
                    // The larger ratio keeps it no larger than the reference: the same screen
                    // gives scale 2 and 800x300 units.
                    return std::max(kx, ky);
            }
            return 1;
        }
        case ScaleMode::ConstantPhysicalSize: {
            float d = dpi > 0 ? dpi : m_FallbackDpi;
            // Units per inch, indexed by Unit, so the entries must keep the order of that enum. 96
            // DPI in points gives 96 / 72, about 1.33 pixels per unit.
            static constexpr float kPerInch[5] = {2.54f, 25.4f, 1, 72, 6};
            return d / kPerInch[static_cast<int>(m_Unit)];
        }
    }
    return 1;
}

void CanvasScaler::Handle() {
    engine::SceneObject* o = sceneObject();
    Canvas* c = o ? o->GetComponent<Canvas>() : nullptr;
    // Nested canvases follow their root, and world canvases are not sized by the screen, so both
    // are left alone.
    if (!c || !c->isRootCanvas() || c->renderMode() == RenderMode::WorldSpace) return;
    vanta::Rect px = c->pixelRect();
    float k = ScaleFor(px.size(), engine::Screen::dpi());
    // A zero, negative or non-finite scale is dropped and the canvas keeps its last one.
    if (k > 0 && std::isfinite(k) && k != c->scaleFactor()) c->set_scaleFactor(k);
    float ppu = m_ReferencePixelsPerUnit;
    if (m_Mode == ScaleMode::ConstantPhysicalSize) {
        static constexpr float kPerInch[5] = {2.54f, 25.4f, 1, 72, 6};
        // With the defaults, points give 100 * 72 / 96 = 75.
        ppu = m_ReferencePixelsPerUnit * kPerInch[static_cast<int>(m_Unit)] / m_SpriteDpi;
    }
    if (ppu != c->referencePixelsPerUnit()) c->set_referencePixelsPerUnit(ppu);
}

void CanvasScaler::OnDisable() {
    engine::SceneObject* o = sceneObject();
    if (Canvas* c = o ? o->GetComponent<Canvas>() : nullptr) {
        // These are the starting values of Canvas, so no scale outlives the scaler that set it.
        c->set_scaleFactor(1);
        c->set_referencePixelsPerUnit(100);
    }
}

void CanvasScaler::BindType(engine::ComponentTypeBuilder<CanvasScaler>& b) {
    b.Name("CanvasScaler")
        .Base<engine::Behaviour>()
        .Field("uiScaleMode", &CanvasScaler::m_Mode)
        .Field("scaleFactor", &CanvasScaler::m_ScaleFactor)
        .Field("referencePixelsPerUnit", &CanvasScaler::m_ReferencePixelsPerUnit)
        .Field("referenceResolution", &CanvasScaler::m_ReferenceResolution)
        .Field("screenMatchMode", &CanvasScaler::m_MatchMode)
        .Field("matchWidthOrHeight", &CanvasScaler::m_Match)
        .Field("physicalUnit", &CanvasScaler::m_Unit)
        .Field("fallbackScreenDPI", &CanvasScaler::m_FallbackDpi)
        .Field("defaultSpriteDPI", &CanvasScaler::m_SpriteDpi);
}

}  // namespace vanta::ui
