// The input module for touch, mouse and keys.
//
// Pointers: every touch is a pointer of its own (id = finger id); without touches
// the mouse is three pointers (-1 left, -2 right, -3 middle). Each frame, for each
// pointer: raycast, then
//   press    DeselectIfSelectionChanged; enter/exit; down up the hierarchy (the
//            object that handled it, else the nearest click handler, becomes
//            pointerPress); click count (same object again within 0.3 s);
//            pointerDrag = nearest drag handler, which gets initialize potential drag
//   release  up to pointerPress; click to pointerPress when the release is over
//            the same click handler and no drag began; drop up the hierarchy from
//            the object under the pointer after a drag; end drag to pointerDrag;
//            a touch then leaves everything it entered
//   move     enter/exit as the object under the pointer changes
//   drag     begin drag once the pointer is the event system's threshold away from
//            its press position (or at once without useDragThreshold); while
//            dragging, the press is released early when it is not the drag
//            object, and drag goes to pointerDrag
//   scroll   up the hierarchy from the object under the mouse
// Keys: update selected to the selected object every frame; arrows send move
// (again after a delay, then at a rate, while held), Return submit, Escape cancel.
#pragma once

#include <map>
#include <memory>

#include "platform/engine/services/input.h"
#include "platform/ui/events/event_system.h"

namespace vanta::ui {

class InputModule : public BaseInputModule {
public:
    InputModule() = default;

    static constexpr float kClickInterval = 0.3f;

    float inputActionsPerSecond() const noexcept { return m_ActionsPerSecond; }
    void set_inputActionsPerSecond(float v) noexcept { m_ActionsPerSecond = v; }
    float repeatDelay() const noexcept { return m_RepeatDelay; }
    void set_repeatDelay(float v) noexcept { m_RepeatDelay = v; }
    engine::KeyCode submitKey() const noexcept { return m_SubmitKey; }
    void set_submitKey(engine::KeyCode k) noexcept { m_SubmitKey = k; }
    engine::KeyCode cancelKey() const noexcept { return m_CancelKey; }
    void set_cancelKey(engine::KeyCode k) noexcept { m_CancelKey = k; }

    void UpdateModule() override;
    void ActivateModule() override;
    void DeactivateModule() override;
    void Process() override;
    bool IsPointerOverGameObject(int pointerId) const override;

    // The tracked pointer, null when there is none with that id.
    PointerEventData* GetPointerData(int pointerId) const;
    // The object under a tracked pointer at its last raycast.
    engine::SceneObject* GetCurrentObject(int pointerId) const;

    static void BindType(engine::ComponentTypeBuilder<InputModule>& b);

private:
    PointerEventData& Pointer(int id, bool& created);
    void Raycast(PointerEventData& data);

    bool ProcessTouchEvents();
    void ProcessMouseEvent();
    void ProcessPress(PointerEventData& data, bool pressed, bool released, bool isTouch);
    void ProcessMove(PointerEventData& data);
    void ProcessDrag(PointerEventData& data);
    void DeselectIfSelectionChanged(engine::SceneObject* currentOverGo, BaseEventData& data);
    void ReleaseAll();

    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();

    std::map<int, std::shared_ptr<PointerEventData>> m_PointerData;
    float m_ActionsPerSecond = 10;
    float m_RepeatDelay = 0.5f;
    engine::KeyCode m_SubmitKey = engine::KeyCode::Return;
    engine::KeyCode m_CancelKey = engine::KeyCode::Escape;
    // Held move: when the last move went out, how many in a row, in which direction.
    float m_PrevActionTime = 0;
    int m_ConsecutiveMoveCount = 0;
    Vector2 m_LastMoveVector;
    Vector2 m_LastMousePosition;
    bool m_HasMousePosition = false;
    // A touch drives the simulated mouse: after touches end, the mouse pointer
    // waits for the mouse itself to move or press, so the last touch point does
    // not stay hovered.
    bool m_MouseFollowsTouch = false;
    Vector2 m_LastTouchPosition;
};

}  // namespace vanta::ui
