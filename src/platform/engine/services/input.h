// Input state for the current frame: keys, mouse buttons and position, wheel and
// touches. Devices (the player, tests) queue events on the InputSource; the input
// phase of each Engine::Step applies the events due for that frame.
//
// Down/up flags hold for exactly one frame. When one frame's events contain two
// transitions of the same key, button or finger (a tap: down then up), the second
// and everything queued after it wait for the next frame, so no press is lost and
// event order is kept.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace vanta::engine {

// Same numbering as the key codes the game's scripts use.
enum class KeyCode : int {
    None = 0,
    Backspace = 8,
    Tab = 9,
    Return = 13,
    Escape = 27,
    Space = 32,
    Alpha0 = 48, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    A = 97, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Delete = 127,
    UpArrow = 273,
    DownArrow = 274,
    RightArrow = 275,
    LeftArrow = 276,
    Menu = 319,
    Mouse0 = 323, Mouse1, Mouse2, Mouse3, Mouse4, Mouse5, Mouse6,
};
inline constexpr int kKeyCodeLimit = 512;

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    Vector2 position;
    Vector2 rawPosition;     // where the touch began
    Vector2 deltaPosition;   // since the previous frame
    float deltaTime = 0;     // since the touch last changed
    int tapCount = 1;
    TouchPhase phase = TouchPhase::Began;
    float pressure = 1;
};

struct InputEvent {
    enum class Type { KeyDown, KeyUp, MouseMove, MouseDown, MouseUp, Scroll, TouchDown, TouchMove, TouchUp, TouchCancel, Text };
    InputEvent() = default;
    InputEvent(Type t, KeyCode k, int i, Vector2 p, std::string s = {})
        : type(t), key(k), id(i), position(p), text(std::move(s)) {}
    Type type = Type::KeyDown;
    KeyCode key = KeyCode::None;  // keys
    int id = 0;                   // mouse button or finger id
    Vector2 position;             // mouse and touch positions, scroll delta
    std::string text;             // typed text (UTF-8)
};

// Event queue filled by devices. Events carry the frame they belong to: by default
// the next frame to run.
class InputSource {
public:
    void Queue(const InputEvent& e);
    // For frame `frame` (Time::frameCount() during that frame); a past frame means the next.
    void QueueAt(int frame, const InputEvent& e);

    void KeyDown(KeyCode k);
    void KeyUp(KeyCode k);
    // Down now, up in the following frame.
    void KeyPress(KeyCode k);
    void MouseMove(Vector2 p);
    void MouseDown(int button, Vector2 p);
    void MouseUp(int button, Vector2 p);
    void Scroll(Vector2 delta);
    void TouchDown(int finger, Vector2 p);
    void TouchMove(int finger, Vector2 p);
    void TouchUp(int finger, Vector2 p);
    void TouchCancel(int finger, Vector2 p);
    // Typed text (UTF-8), as a window's text input or an input script delivers it.
    void Text(std::string utf8);

    bool empty() const noexcept { return m_Events.empty(); }
    std::size_t pending() const noexcept { return m_Events.size(); }
    void Clear() noexcept { m_Events.clear(); }

private:
    friend class Input;
    struct Timed {
        int frame;
        InputEvent event;
    };
    std::deque<Timed> m_Events;
    std::deque<Timed> m_Later;  // scratch of the input phase, reused every frame
};

class Input {
public:
    static InputSource& source() noexcept;

    static bool GetKey(KeyCode k) noexcept;
    static bool GetKeyDown(KeyCode k) noexcept;
    static bool GetKeyUp(KeyCode k) noexcept;
    static bool anyKey() noexcept;
    static bool anyKeyDown() noexcept;

    // 0 left, 1 right, 2 middle.
    static bool GetMouseButton(int button) noexcept;
    static bool GetMouseButtonDown(int button) noexcept;
    static bool GetMouseButtonUp(int button) noexcept;
    // Pixels, origin bottom left.
    static Vector3 mousePosition() noexcept;
    static Vector2 mouseScrollDelta() noexcept;
    static bool mousePresent() noexcept;

    // The text typed this frame (UTF-8), empty when none.
    static const std::string& inputString() noexcept;

    static int touchCount() noexcept;
    // Throws ArgumentOutOfRangeException("index") outside [0, touchCount).
    static Touch GetTouch(int index);
    static bool touchSupported() noexcept;
    static void set_touchSupported(bool v) noexcept;
    static bool multiTouchEnabled() noexcept;
    static void set_multiTouchEnabled(bool v) noexcept;
    // The first touch also drives mouse button 0 and the mouse position.
    static bool simulateMouseWithTouches() noexcept;
    static void set_simulateMouseWithTouches(bool v) noexcept;

private:
    friend class Engine;
    // Input phase of a frame.
    static void BeginFrame(int frame, float unscaledDt);
    static void Reset();
};

}  // namespace vanta::engine
