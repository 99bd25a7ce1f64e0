// SDL events to the engine's input events, kept apart from the window so it can
// be fed synthetic events without a display. Positions are drawable pixels from
// the bottom left: window points are scaled by drawable / window size (high-DPI
// displays) and touch coordinates (0..1 from the top left) by the drawable size.
#pragma once

#include <SDL2/SDL_events.h>

#include <optional>
#include <vector>

#include "platform/engine/services/input.h"

namespace vanta::render {

class SdlInputMapping {
public:
    // The drawable's size in pixels and the window's in points.
    void SetSize(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight) noexcept;

    // The engine event for `e`, or nothing (key repeats, unknown keys, events
    // that are not input).
    std::optional<engine::InputEvent> Map(const SDL_Event& e);

    static engine::KeyCode KeyOf(SDL_Keycode k) noexcept;

private:
    Vector2 Pixel(int x, int y) const noexcept;
    Vector2 Normalised(float x, float y) const noexcept;
    static int Button(Uint8 b) noexcept;
    int Finger(SDL_FingerID id);

    int m_W = 1, m_H = 1, m_WinW = 1, m_WinH = 1;
    static constexpr std::size_t kMaxFingers = 32;
    struct FingerSlot {
        SDL_FingerID id = 0;
        bool used = false;
    };
    std::vector<FingerSlot> m_Fingers;
};

}  // namespace vanta::render
