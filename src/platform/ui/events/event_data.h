// Event data of the UI event system: what a handler is told about the event it
// receives. Pointer data lives as long as its pointer is tracked by the input
// module (a press, a drag); handlers that keep it past the call hold a
// shared_ptr (shared_from_this), the form scripts receive.
#pragma once

#include <memory>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/objects/object.h"

namespace vanta::engine {
class SceneObject;
}
namespace vanta::render {
class Camera;
}

namespace vanta::ui {

class BaseRaycaster;
class BaseInputModule;
class EventSystem;

// Event kinds in the numbering scripts receive (2 down, 3 up, 4 click, 13 begin
// drag, 14 end drag, ...); EventTrigger entries are keyed by them.
enum class PointerEventKind : int {
    PointerEnter = 0,
    PointerExit = 1,
    PointerDown = 2,
    PointerUp = 3,
    PointerClick = 4,
    Drag = 5,
    Drop = 6,
    Scroll = 7,
    UpdateSelected = 8,
    Select = 9,
    Deselect = 10,
    Move = 11,
    InitializePotentialDrag = 12,
    BeginDrag = 13,
    EndDrag = 14,
    Submit = 15,
    Cancel = 16,
};
inline constexpr int kPointerEventKindCount = 17;
// "PointerEnter", "PointerExit", ... ; "?" outside the range.
const char* PointerEventKindName(PointerEventKind kind) noexcept;

enum class MoveDirection { Left = 0, Up = 1, Right = 2, Down = 3, None = 4 };

// What a raycaster found under a screen point.
struct RaycastResult {
    engine::ObjRef<engine::SceneObject> sceneObject;
    engine::ObjRef<BaseRaycaster> module;
    float distance = 0;     // from the ray's origin (graphics: along the camera's forward)
    float index = 0;        // position in the raycaster's own result list
    int depth = 0;          // graphics: draw order within the canvas, higher on top
    int sortingLayer = 0;
    int sortingOrder = 0;
    Vector3 worldPosition;
    Vector3 worldNormal;
    Vector2 screenPosition;
    int displayIndex = 0;

    // A hit from a raycaster that still exists, on an object that still exists.
    bool isValid() const noexcept;
    void Clear() noexcept { *this = RaycastResult(); }
};

class BaseEventData : public std::enable_shared_from_this<BaseEventData> {
public:
    explicit BaseEventData(EventSystem* eventSystem);
    virtual ~BaseEventData();

    EventSystem* eventSystem() const noexcept;
    BaseInputModule* currentInputModule() const noexcept;
    // The event system's selected object; writing selects (with select/deselect events).
    engine::SceneObject* selectedObject() const noexcept;
    void set_selectedObject(engine::SceneObject* go);

    // A handler marks the event used; the input module resets the flag before each event.
    bool used() const noexcept { return m_Used; }
    void Use() noexcept { m_Used = true; }
    void Reset() noexcept { m_Used = false; }

private:
    engine::ObjRef<EventSystem> m_EventSystem;
    bool m_Used = false;
};

class AxisEventData : public BaseEventData {
public:
    using BaseEventData::BaseEventData;

    Vector2 moveVector;
    MoveDirection moveDir = MoveDirection::None;
};

class PointerEventData : public BaseEventData {
public:
    enum class InputButton { Left = 0, Right = 1, Middle = 2 };

    using BaseEventData::BaseEventData;

    // The object that received the down event; writing keeps the previous one in lastPress.
    engine::SceneObject* pointerPress() const noexcept { return m_PointerPress.get(); }
    void set_pointerPress(engine::SceneObject* go);
    engine::SceneObject* lastPress() const noexcept { return m_LastPress.get(); }

    engine::ObjRef<engine::SceneObject> pointerEnter;     // innermost object under the pointer that got enter
    engine::ObjRef<engine::SceneObject> rawPointerPress;  // the object hit at press time
    engine::ObjRef<engine::SceneObject> pointerDrag;      // the drag handler of the press
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // Objects that got enter and not exit yet, innermost first.
    std::vector<engine::ObjRef<engine::SceneObject>> hovered;

    bool eligibleForClick = false;
    int pointerId = -1;        // touches: the finger id; mouse: -1 left, -2 right, -3 middle
    Vector2 position;          // pixels from the bottom left
    Vector2 delta;             // since the previous frame
    Vector2 pressPosition;
    float clickTime = 0;       // unscaled time of the last press
    int clickCount = 0;        // presses in a row on the same object, each within the click interval
    Vector2 scrollDelta;
    bool useDragThreshold = true;
    bool dragging = false;
    InputButton button = InputButton::Left;

    render::Camera* enterEventCamera() const noexcept;
    render::Camera* pressEventCamera() const noexcept;
    bool IsPointerMoving() const noexcept { return delta.x * delta.x + delta.y * delta.y > 0; }
    bool IsScrolling() const noexcept { return scrollDelta.x * scrollDelta.x + scrollDelta.y * scrollDelta.y > 0; }

private:
    engine::ObjRef<engine::SceneObject> m_PointerPress;
    engine::ObjRef<engine::SceneObject> m_LastPress;
};

}  // namespace vanta::ui
