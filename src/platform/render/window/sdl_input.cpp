/*
 * Translates SDL key, mouse, wheel and touch events into engine input events. Map picks the case
 * by event type and leaves key codes, button numbers, positions and finger indices to the helpers.
 * The position helpers scale by the sizes last given to SetSize, so it has to be called again when
 * the window or drawable changes size. Finger slots carry over from one Map call to the next, so a
 * finger's events must all go through the same mapping object.
 */
#include "platform/render/window/sdl_input.h"

namespace vanta::render {

using engine::InputEvent;
using engine::KeyCode;

// Letters and digits map by offset, which relies on both enums keeping them consecutive: SDLK_c is
// 2 past SDLK_a and gives the code 2 past KeyCode::A.
engine::KeyCode SdlInputMapping::KeyOf(SDL_Keycode k) noexcept {
    if (k >= SDLK_a && k <= SDLK_z) return static_cast<KeyCode>(static_cast<int>(KeyCode::A) + (k - SDLK_a));
    if (k >= SDLK_0 && k <= SDLK_9) return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (k - SDLK_0));
    switch (k) {
        case SDLK_BACKSPACE: return KeyCode::Backspace;
        case SDLK_TAB: return KeyCode::Tab;
        case SDLK_RETURN: return KeyCode::Return;
        case SDLK_ESCAPE: return KeyCode::Escape;
        case SDLK_SPACE: return KeyCode::Space;
        case SDLK_DELETE: return KeyCode::Delete;
        case SDLK_UP: return KeyCode::UpArrow;
        case SDLK_DOWN: return KeyCode::DownArrow;
        case SDLK_RIGHT: return KeyCode::RightArrow;
        case SDLK_LEFT: return KeyCode::LeftArrow;
        case SDLK_MENU: return KeyCode::Menu;
        default: return KeyCode::None;
    }
}

void SdlInputMapping::SetSize(int drawableWidth, int drawableHeight, int windowWidth, int windowHeight) noexcept {
    m_W = drawableWidth;
    m_H = drawableHeight;
    m_WinW = windowWidth;
    m_WinH = windowHeight;
}

// Scales points to pixels, then counts y from the bottom. With a 200x100 drawable in a 100x50
// window, (10, 10) scales to (20, 20) and becomes (20, 79). A window size of zero leaves the scale
// at 1.
Vector2 SdlInputMapping::Pixel(int x, int y) const noexcept {
    float sx = m_WinW > 0 ? static_cast<float>(m_W) / m_WinW : 1, sy = m_WinH > 0 ? static_cast<float>(m_H) / m_WinH : 1;
    return {x * sx, m_H - 1 - y * sy};
}

Vector2 SdlInputMapping::Normalised(float x, float y) const noexcept { return {x * m_W, (1 - y) * m_H}; }

int SdlInputMapping::Button(Uint8 b) noexcept {
    return b == SDL_BUTTON_LEFT ? 0 : b == SDL_BUTTON_RIGHT ? 1 : b == SDL_BUTTON_MIDDLE ? 2 : 3;
}

// Finger ids are 64-bit and arbitrary; the engine keeps small ints, as a phone
// does: the lowest free slot, freed again when the finger lifts.
int SdlInputMapping::Finger(SDL_FingerID id) {
    // The scan goes on past a free slot because the finger may already hold a later one: with slot
    // 0 freed, a finger in slot 1 must keep getting 1.
    int free = -1;
    for (std::size_t i = 0; i < m_Fingers.size(); ++i) {
        if (m_Fingers[i].used && m_Fingers[i].id == id) return static_cast<int>(i);
        if (!m_Fingers[i].used && free < 0) free = static_cast<int>(i);
    }
    if (free < 0) {
        if (m_Fingers.size() >= kMaxFingers) return static_cast<int>(kMaxFingers) - 1;  // more fingers than a screen reports
        m_Fingers.push_back({});
        free = static_cast<int>(m_Fingers.size() - 1);
    }
    m_Fingers[static_cast<std::size_t>(free)] = {id, true};
    return free;
}

std::optional<InputEvent> SdlInputMapping::Map(const SDL_Event& e) {
    using T = InputEvent::Type;
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // SDL repeats the key-down while a key is held; just the first press passes.
            if (e.type == SDL_KEYDOWN && e.key.repeat) return std::nullopt;
            KeyCode k = KeyOf(e.key.keysym.sym);
            if (k == KeyCode::None) return std::nullopt;
            return InputEvent{e.type == SDL_KEYDOWN ? T::KeyDown : T::KeyUp, k, 0, {}};
        }
        case SDL_MOUSEMOTION:
            return InputEvent{T::MouseMove, KeyCode::None, 0, Pixel(e.motion.x, e.motion.y)};
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            return InputEvent{e.type == SDL_MOUSEBUTTONDOWN ? T::MouseDown : T::MouseUp, KeyCode::None,
                              Button(e.button.button), Pixel(e.button.x, e.button.y)};
        case SDL_MOUSEWHEEL: {
            // "Flipped" wheels report the opposite sign; the engine wants up positive.
            float k = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
            return InputEvent{T::Scroll, KeyCode::None, 0, {k * e.wheel.x, k * e.wheel.y}};
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            T t = e.type == SDL_FINGERDOWN ? T::TouchDown : e.type == SDL_FINGERMOTION ? T::TouchMove : T::TouchUp;
            // Taken before the slot is released below, so a TouchUp still carries the finger's
            // index.
            int id = Finger(e.tfinger.fingerId);
            InputEvent out{t, KeyCode::None, id, Normalised(e.tfinger.x, e.tfinger.y)};
            // A lifted finger frees its slot for the next one.
            if (t == T::TouchUp) m_Fingers[static_cast<std::size_t>(id)].used = false;
            return out;
        }
        default:
            return std::nullopt;
    }
}

}  // namespace vanta::render
