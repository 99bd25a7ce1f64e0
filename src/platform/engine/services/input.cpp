/*
 * Turns queued device events into the key, mouse and touch state that the Input queries read
 * during a frame. Devices put events tagged with a frame number on the InputSource; BeginFrame
 * resets the per-frame values, hands the due events to Apply in order and keeps the rest. Presses
 * and releases are stored as frame numbers, so the down and up flags lapse by themselves when the
 * frame moves on. Mouse buttons share the key arrays from Mouse0 on, and a touch can press button
 * 0 through the same path.
 */
#include "platform/engine/services/input.h"

#include <algorithm>
#include <array>

#include "platform/core/exceptions.h"
#include "platform/engine/services/time.h"

namespace vanta::engine {

namespace {

// Mouse0 to Mouse6. The last one is key code 329, inside kKeyCodeLimit.
constexpr int kMouseButtons = 7;
// Limits for a touch to continue a series of taps, measured from the time and place of the last
// lift. Both are inclusive.
constexpr float kMultiTapTime = 0.5f;
constexpr float kMultiTapDistance = 40.0f;

struct TouchState {
    Touch touch;
    // Position at the start of the frame, the base for deltaPosition.
    Vector2 previous;
    // Time of the last frame in which the touch changed, the base for deltaTime.
    double lastChange = 0;
};

struct InputState {
    InputSource source;
    std::array<bool, kKeyCodeLimit> held{};
    // Frame of the latest press of each key, 0 for none yet. The queries therefore ignore frame 0.
    std::array<int, kKeyCodeLimit> downFrame{};
    std::array<int, kKeyCodeLimit> upFrame{};
    int frame = 0;
    Vector2 mouse;
    Vector2 scroll;
    std::string inputString;
    bool mouseSeen = false;
    std::vector<TouchState> touches;
    int primaryFinger = -1;  // the touch that drives the simulated mouse
    bool touchSupported = true;
    bool multiTouch = true;
    bool simulateMouse = true;
    // Negative until a first touch has lifted, which keeps that first touch from counting as a
    // repeat.
    double lastTapTime = -1;
    Vector2 lastTapPos;
    int lastTapCount = 0;
    // Scratch of the input phase, kept so that a frame without input allocates nothing.
    std::vector<int> keysChanged, fingersChanged;
};

InputState& S() {
    static InputState* s = new InputState;
    return *s;
}

// Rejects None and codes outside the arrays. Callers must test for -1 before they index.
int KeyIndex(KeyCode k) {
    int i = static_cast<int>(k);
    return i > 0 && i < kKeyCodeLimit ? i : -1;
}

int MouseKey(int button) { return static_cast<int>(KeyCode::Mouse0) + button; }

TouchState* FindTouch(int finger) {
    for (auto& t : S().touches)
        if (t.touch.fingerId == finger) return &t;
    return nullptr;
}

// Applies one event; false when it is a second transition of the same key, button or
// finger within this frame (it then waits for the next frame).
bool Apply(const InputEvent& e, std::vector<int>& keysChanged, std::vector<int>& fingersChanged, double now) {
    InputState& s = S();
    auto changedKey = [&](int k) { return std::find(keysChanged.begin(), keysChanged.end(), k) != keysChanged.end(); };
    auto changedFinger = [&](int f) {
        return std::find(fingersChanged.begin(), fingersChanged.end(), f) != fingersChanged.end();
    };
    // True means the event is used up, even if it had no effect. The test for an earlier change
    // comes first: with down and up in one frame, down sets held and lists the key, then up finds
    // it listed and gets false, so it waits.
    auto press = [&](int k, bool down) -> bool {
        if (k < 0) return true;
        if (changedKey(k)) return false;
        if (s.held[k] == down) return true;  // repeat or stray release
        s.held[k] = down;
        (down ? s.downFrame : s.upFrame)[k] = s.frame;
        keysChanged.push_back(k);
        return true;
    };
    using T = InputEvent::Type;
    switch (e.type) {
        case T::KeyDown: return press(KeyIndex(e.key), true);
        case T::KeyUp: return press(KeyIndex(e.key), false);
        case T::MouseMove:
            s.mouse = e.position;
            s.mouseSeen = true;
            return true;
        case T::MouseDown:
        case T::MouseUp: {
            if (e.id < 0 || e.id >= kMouseButtons) return true;
            // Tested before the position is written, or a click that has to wait would move the
            // mouse a frame early.
            if (changedKey(MouseKey(e.id))) return false;
            s.mouse = e.position;
            s.mouseSeen = true;
            return press(MouseKey(e.id), e.type == T::MouseDown);
        }
        // Several scroll or text events in one frame add up, and none of them makes the queue
        // wait.
        case T::Scroll: s.scroll += e.position; return true;
        case T::Text: s.inputString += e.text; return true;
        case T::TouchDown: {
            // Dropped touches return true, because false would hold up all due events behind them.
            if (!s.touchSupported) return true;
            // Must come before FindTouch. A finger that lifted this frame stays in the list until
            // the next BeginFrame, so its new touch would be taken for a repeat and lost.
            if (changedFinger(e.id)) return false;
            if (FindTouch(e.id)) return true;  // already down
            if (!s.multiTouch && !s.touches.empty()) return true;
            // Button 0 has already changed this frame, for example when the previous primary
            // finger lifted. Waiting here, before anything is recorded, keeps the touch and its
            // simulated press in the same frame.
            if (s.simulateMouse && s.primaryFinger < 0 && changedKey(MouseKey(0))) return false;
            TouchState t;
            t.touch.fingerId = e.id;
            t.touch.position = t.touch.rawPosition = t.previous = e.position;
            t.touch.phase = TouchPhase::Began;
            // Say a first tap lifted at time 1.0. A touch at 1.3 and 20 units away passes both
            // limits and gets tapCount 2, while one at 1.6 is too late and starts again at 1.
            bool nearLast = s.lastTapTime >= 0 && now - s.lastTapTime <= kMultiTapTime &&
                            Vector2::Distance(e.position, s.lastTapPos) <= kMultiTapDistance;
            t.touch.tapCount = nearLast ? s.lastTapCount + 1 : 1;
            t.lastChange = now;
            s.touches.push_back(t);
            fingersChanged.push_back(e.id);
            if (s.simulateMouse && s.primaryFinger < 0) {
                s.primaryFinger = e.id;
                s.mouse = e.position;
                s.mouseSeen = true;
                press(MouseKey(0), true);
            }
            return true;
        }
        case T::TouchMove: {
            TouchState* t = FindTouch(e.id);
            if (!t) return true;
            // The finger lifted earlier this frame, so the move waits. Next frame the old touch is
            // gone, and the move is dropped unless that finger is down again.
            if (t->touch.phase == TouchPhase::Ended || t->touch.phase == TouchPhase::Canceled) return false;
            t->touch.position = e.position;
            // A touch that began this frame keeps phase Began even if it moves, so its start is
            // not hidden. Its position still follows, while rawPosition stays at the starting
            // point.
            if (t->touch.phase != TouchPhase::Began) {
                t->touch.phase = TouchPhase::Moved;
                // Measured from the start of the frame, not from the last event: from x = 100,
                // moves to 110 and then 125 leave a delta of 25.
                t->touch.deltaPosition = e.position - t->previous;
            }
            t->touch.deltaTime = static_cast<float>(now - t->lastChange);
            if (s.simulateMouse && s.primaryFinger == e.id) s.mouse = e.position;
            return true;
        }
        case T::TouchUp:
        case T::TouchCancel: {
            TouchState* t = FindTouch(e.id);
            if (!t) return true;
            if (changedFinger(e.id)) return false;
            // A real mouse event may have changed button 0 this frame. Then the lift waits as a
            // whole, since press would refuse the release and leave the button held.
            if (s.simulateMouse && s.primaryFinger == e.id && changedKey(MouseKey(0))) return false;
            t->touch.position = e.position;
            t->touch.deltaPosition = e.position - t->previous;
            t->touch.deltaTime = static_cast<float>(now - t->lastChange);
            t->touch.phase = e.type == T::TouchUp ? TouchPhase::Ended : TouchPhase::Canceled;
            fingersChanged.push_back(e.id);
            // A canceled touch is no tap and leaves the data of the last one as it was.
            if (e.type == T::TouchUp) {
                s.lastTapTime = now;
                s.lastTapPos = e.position;
                s.lastTapCount = t->touch.tapCount;
            }
            if (s.simulateMouse && s.primaryFinger == e.id) {
                s.mouse = e.position;
                press(MouseKey(0), false);
                // Other fingers still down do not take over the mouse. The next TouchDown that is
                // accepted does.
                s.primaryFinger = -1;
            }
            return true;
        }
    }
    return true;
}

}  // namespace

void InputSource::Queue(const InputEvent& e) { m_Events.push_back({Time::frameCount() + 1, e}); }

void InputSource::QueueAt(int frame, const InputEvent& e) {
    // A past or current frame is raised to the next: during frame 10, 7 becomes 11 and 15 stays
    // 15.
    m_Events.push_back({std::max(frame, Time::frameCount() + 1), e});
}

void InputSource::KeyDown(KeyCode k) { Queue({InputEvent::Type::KeyDown, k, 0, {}}); }
void InputSource::KeyUp(KeyCode k) { Queue({InputEvent::Type::KeyUp, k, 0, {}}); }
void InputSource::KeyPress(KeyCode k) {
    KeyDown(k);
    KeyUp(k);  // a second transition in one frame: applied in the next
}
void InputSource::MouseMove(Vector2 p) { Queue({InputEvent::Type::MouseMove, KeyCode::None, 0, p}); }
void InputSource::MouseDown(int b, Vector2 p) { Queue({InputEvent::Type::MouseDown, KeyCode::None, b, p}); }
void InputSource::MouseUp(int b, Vector2 p) { Queue({InputEvent::Type::MouseUp, KeyCode::None, b, p}); }
void InputSource::Scroll(Vector2 d) { Queue({InputEvent::Type::Scroll, KeyCode::None, 0, d}); }
void InputSource::TouchDown(int f, Vector2 p) { Queue({InputEvent::Type::TouchDown, KeyCode::None, f, p}); }
void InputSource::TouchMove(int f, Vector2 p) { Queue({InputEvent::Type::TouchMove, KeyCode::None, f, p}); }
void InputSource::TouchUp(int f, Vector2 p) { Queue({InputEvent::Type::TouchUp, KeyCode::None, f, p}); }
void InputSource::TouchCancel(int f, Vector2 p) { Queue({InputEvent::Type::TouchCancel, KeyCode::None, f, p}); }

void InputSource::Text(std::string utf8) {
    Queue({InputEvent::Type::Text, KeyCode::None, 0, {}, std::move(utf8)});
}

InputSource& Input::source() noexcept { return S().source; }
const std::string& Input::inputString() noexcept { return S().inputString; }

// The order matters: ended touches go first, the others are reset, and then events are applied on
// top, so a finger without events reads as Stationary.
void Input::BeginFrame(int frame, float) {
    InputState& s = S();
    s.frame = frame;
    s.scroll = {};
    s.inputString.clear();
    double now = Time::unscaledTimeAsDouble();
    // Touches that ended last frame are gone; the rest start the frame stationary.
    s.touches.erase(std::remove_if(s.touches.begin(), s.touches.end(),
                                   [](const TouchState& t) {
                                       return t.touch.phase == TouchPhase::Ended || t.touch.phase == TouchPhase::Canceled;
                                   }),
                    s.touches.end());
    for (auto& t : s.touches) {
        // Taken before any event is applied, so each delta this frame starts from here.
        t.previous = t.touch.position;
        t.touch.phase = TouchPhase::Stationary;
        t.touch.deltaPosition = {};
    }
    std::vector<int>& keysChanged = s.keysChanged;
    std::vector<int>& fingersChanged = s.fingersChanged;
    keysChanged.clear();
    fingersChanged.clear();
    auto& q = s.source.m_Events;
    bool blocked = false;
    auto& later = s.source.m_Later;
    later.clear();
    for (auto& te : q) {
        // Events for later frames go back unchanged and do not block the due ones behind them.
        if (te.frame > frame) {
            later.push_back(te);
            continue;
        }
        // With A down, A up and B down due, A down is applied and A up is refused. B down is then
        // not even tried, and both move to the next frame in their old order.
        if (!blocked && Apply(te.event, keysChanged, fingersChanged, now)) continue;
        // Keeps its place in line, after everything before it.
        blocked = true;
        te.frame = frame + 1;
        later.push_back(te);
    }
    q.swap(later);
    // Done after all events, so that several moves in one frame each take deltaTime from the last
    // change before this frame.
    for (auto& t : s.touches) {
        bool changed = std::find(fingersChanged.begin(), fingersChanged.end(), t.touch.fingerId) != fingersChanged.end() ||
                       t.touch.phase == TouchPhase::Moved;
        if (changed) t.lastChange = now;
    }
}

// The source is part of the state, so queued events are dropped too, and settings such as
// multiTouch return to their defaults.
void Input::Reset() {
    InputState& s = S();
    s = InputState();
}

bool Input::GetKey(KeyCode k) noexcept {
    int i = KeyIndex(k);
    return i >= 0 && S().held[i];
}
// Without the frame > 0 test, all keys would read as just pressed before the first frame, when
// both numbers are 0.
bool Input::GetKeyDown(KeyCode k) noexcept {
    int i = KeyIndex(k);
    return i >= 0 && S().frame > 0 && S().downFrame[i] == S().frame;
}
bool Input::GetKeyUp(KeyCode k) noexcept {
    int i = KeyIndex(k);
    return i >= 0 && S().frame > 0 && S().upFrame[i] == S().frame;
}
// Covers mouse buttons as well, including button 0 held by a touch.
bool Input::anyKey() noexcept {
    for (bool h : S().held)
        if (h) return true;
    return false;
}
bool Input::anyKeyDown() noexcept {
    auto& s = S();
    if (s.frame == 0) return false;
    for (int d : s.downFrame)
        if (d == s.frame) return true;
    return false;
}

// Does no range check, so callers test the button first: 7 would give key code 330, past Mouse6.
static KeyCode ButtonKey(int b) { return static_cast<KeyCode>(MouseKey(b)); }
bool Input::GetMouseButton(int b) noexcept { return b >= 0 && b < kMouseButtons && GetKey(ButtonKey(b)); }
bool Input::GetMouseButtonDown(int b) noexcept { return b >= 0 && b < kMouseButtons && GetKeyDown(ButtonKey(b)); }
bool Input::GetMouseButtonUp(int b) noexcept { return b >= 0 && b < kMouseButtons && GetKeyUp(ButtonKey(b)); }
Vector3 Input::mousePosition() noexcept { return Vector3(S().mouse); }
Vector2 Input::mouseScrollDelta() noexcept { return S().scroll; }
bool Input::mousePresent() noexcept { return S().mouseSeen; }

// Includes touches that ended or were canceled this frame, so that their last phase can be read.
int Input::touchCount() noexcept { return static_cast<int>(S().touches.size()); }
Touch Input::GetTouch(int index) {
    if (index < 0 || index >= touchCount()) throw ArgumentOutOfRangeException("index", "Index out of bounds.");
    return S().touches[static_cast<std::size_t>(index)].touch;
}
bool Input::touchSupported() noexcept { return S().touchSupported; }
// Affects new touches. Those already down still move and lift.
void Input::set_touchSupported(bool v) noexcept { S().touchSupported = v; }
bool Input::multiTouchEnabled() noexcept { return S().multiTouch; }
void Input::set_multiTouchEnabled(bool v) noexcept { S().multiTouch = v; }
bool Input::simulateMouseWithTouches() noexcept { return S().simulateMouse; }
void Input::set_simulateMouseWithTouches(bool v) noexcept { S().simulateMouse = v; }

}  // namespace vanta::engine
