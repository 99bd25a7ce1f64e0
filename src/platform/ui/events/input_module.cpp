/*
 * Turns polled touch, mouse and keyboard state into pointer, drag, selection and navigation events
 * on scene objects. Process drives it: the selected object is updated first, then touches are
 * handled, or the mouse when there are none, and last the navigation keys. Each pointer keeps a
 * data object in m_PointerData from call to call, holding its press, drag and hover state. For
 * each pointer the position and raycast are set before ProcessPress, ProcessMove and ProcessDrag
 * run. Handlers may end the module on the way, so the event system is checked again after each
 * pointer.
 */
#include "platform/ui/events/input_module.h"

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/time.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

using engine::Input;
using engine::KeyCode;
using engine::SceneObject;

namespace {
// Mouse buttons share m_PointerData with touches, which are keyed by fingerId; the negative ids
// keep the two apart as long as finger ids are not negative.
constexpr int kMouseLeft = -1;
constexpr int kMouseRight = -2;
constexpr int kMouseMiddle = -3;

bool ShouldStartDrag(Vector2 press, Vector2 now, float threshold, bool useThreshold) {
    if (!useThreshold) return true;
    const Vector2 d = press - now;
    // Squared lengths are compared, which saves a square root. With a threshold of 10, a move of
    // (6, 8) gives 36 + 64 = 100 and starts the drag.
    return d.x * d.x + d.y * d.y >= threshold * threshold;
}
}  // namespace

PointerEventData& InputModule::Pointer(int id, bool& created) {
    auto& slot = m_PointerData[id];
    // Data made for a different event system is replaced as well as missing data. Callers use the
    // flag to start with a zero delta, as the new object has no earlier position.
    created = !slot || slot->eventSystem() != eventSystem();
    if (created) {
        slot = std::make_shared<PointerEventData>(eventSystem());
        slot->pointerId = id;
    }
    // The map owns the object, so the reference dies when ReleaseAll clears the map. Callers that
    // go on to run handlers take a shared_ptr of their own.
    return *slot;
}

PointerEventData* InputModule::GetPointerData(int pointerId) const {
    auto it = m_PointerData.find(pointerId);
    return it == m_PointerData.end() ? nullptr : it->second.get();
}

SceneObject* InputModule::GetCurrentObject(int pointerId) const {
    PointerEventData* d = GetPointerData(pointerId);
    return d ? d->pointerCurrentRaycast.sceneObject.get() : nullptr;
}

bool InputModule::IsPointerOverGameObject(int pointerId) const {
    PointerEventData* d = GetPointerData(pointerId);
    return d && d->pointerEnter;
}

void InputModule::Raycast(PointerEventData& data) {
    if (EventSystem* es = eventSystem()) es->RaycastAll(data, m_RaycastResults);
    else m_RaycastResults.clear();
    data.pointerCurrentRaycast = FindFirstRaycast(m_RaycastResults);
    // The list is only scratch space for one cast; the first hit has already been stored in the
    // data.
    m_RaycastResults.clear();
}

void InputModule::UpdateModule() {
    const Vector3 m = Input::mousePosition();
    // Only the first position is taken here, to give the first mouse delta a starting point. After
    // that ProcessMouseEvent keeps it up to date.
    if (!m_HasMousePosition) {
        m_LastMousePosition = Vector2(m.x, m.y);
        m_HasMousePosition = true;
    }
}

void InputModule::ActivateModule() {
    EventSystem* es = eventSystem();
    if (!es) return;
    SceneObject* toSelect = es->currentSelectedGameObject();
    if (!toSelect) toSelect = es->firstSelectedGameObject();
    es->SetSelectedGameObject(toSelect, &GetBaseEventData());
}

void InputModule::DeactivateModule() { ReleaseAll(); }

// Pointers held when the module stops are let go where they are.
void InputModule::ReleaseAll() {
    for (auto& [id, data] : m_PointerData) {
        PointerEventData& d = *data;
        if (d.pointerPress() || d.pointerDrag) {
            // Pointer up runs while the press is still recorded, so the handler can read it. End
            // drag is sent only if the drag really began: pointerDrag is already set at the press,
            // before any movement.
            ExecuteEvents::Execute(d.pointerPress(), d, Events::pointerUp);
            if (d.pointerDrag && d.dragging) ExecuteEvents::Execute(d.pointerDrag.get(), d, Events::endDrag);
            d.set_pointerPress(nullptr);
            d.rawPointerPress = nullptr;
            d.pointerDrag = nullptr;
            d.dragging = false;
            d.eligibleForClick = false;
        }
        // Moving to a null target takes the pointer off whatever it was hovering, including for
        // pointers with nothing pressed.
        HandlePointerExitAndEnter(d, nullptr);
    }
    m_PointerData.clear();
}

void InputModule::Process() {
    if (!eventSystem()) return;
    bool used = SendUpdateEventToSelectedObject();
    // Any touch in this call, even one that is ending, keeps the mouse from being processed.
    if (!ProcessTouchEvents() && Input::mousePresent()) ProcessMouseEvent();
    if (eventSystem() && eventSystem()->sendNavigationEvents()) {
        // A handler that uses the update event holds back both move and submit, and one that uses
        // the move event holds back submit.
        if (!used) used = SendMoveEventToSelectedObject();
        if (!used) SendSubmitEventToSelectedObject();
    }
}

bool InputModule::ProcessTouchEvents() {
    const int n = Input::touchCount();
    for (int i = 0; i < n; ++i) {
        const engine::Touch t = Input::GetTouch(i);
        m_MouseFollowsTouch = true;
        m_LastTouchPosition = t.position;
        bool created = false;
        PointerEventData& d = Pointer(t.fingerId, created);
        // A finger without data counts as pressed in whatever phase it is first seen, so a touch
        // whose beginning was missed still gets its press.
        const bool pressed = created || t.phase == engine::TouchPhase::Began;
        const bool released = t.phase == engine::TouchPhase::Ended || t.phase == engine::TouchPhase::Canceled;
        d.Reset();
        // This must come before the position is overwritten. On a press the old position may
        // belong to an earlier touch with the same id, so the delta is zero.
        d.delta = pressed ? Vector2() : t.position - d.position;
        d.position = t.position;
        d.button = PointerEventData::InputButton::Left;
        d.scrollDelta = Vector2();
        // A cancelled touch is left with no object under it, so its release does not match the
        // pressed object and sends no click.
        if (t.phase == engine::TouchPhase::Canceled) d.pointerCurrentRaycast.Clear();
        else Raycast(d);
        // Handlers may end the module (disable it, destroy the system): hold the data.
        std::shared_ptr<PointerEventData> hold = m_PointerData[t.fingerId];
        ProcessPress(d, pressed, released, true);
        // On release ProcessPress has already taken the finger off its hovered object; ProcessMove
        // would make it enter again.
        if (!released) {
            ProcessMove(d);
            ProcessDrag(d);
        }
        if (!eventSystem()) break;
    }
    return n > 0;
}

void InputModule::ProcessMouseEvent() {
    const Vector3 m3 = Input::mousePosition();
    const Vector2 pos(m3.x, m3.y);
    // The mouse position may simply repeat the last touch. After a touch at (100, 200), a mouse at
    // that point with no button held or released is ignored; at (101, 200) it takes over again.
    if (m_MouseFollowsTouch) {
        const bool moved = pos.x != m_LastTouchPosition.x || pos.y != m_LastTouchPosition.y;
        if (!moved && !Input::GetMouseButton(0) && !Input::GetMouseButton(1) && !Input::GetMouseButton(2) &&
            !Input::GetMouseButtonUp(0) && !Input::GetMouseButtonUp(1) && !Input::GetMouseButtonUp(2)) {
            // The position is still recorded, so the first delta after the mouse takes over does
            // not include a jump.
            m_LastMousePosition = pos;
            return;
        }
        m_MouseFollowsTouch = false;
    }
    const Vector2 delta = m_HasMousePosition ? pos - m_LastMousePosition : Vector2();
    m_LastMousePosition = pos;
    m_HasMousePosition = true;

    bool created = false;
    PointerEventData& left = Pointer(kMouseLeft, created);
    std::shared_ptr<PointerEventData> hold = m_PointerData[kMouseLeft];
    left.Reset();
    left.delta = created ? Vector2() : delta;
    left.position = pos;
    // Only the left pointer carries the scroll, and the other two get zero, so one wheel movement
    // is sent once.
    left.scrollDelta = Input::mouseScrollDelta();
    left.button = PointerEventData::InputButton::Left;
    Raycast(left);

    // Right and middle share the left button's hit.
    struct Button {
        int id;
        int button;
        PointerEventData::InputButton kind;
    };
    // Left must stay first: its data is complete when the loop starts, and the others copy their
    // hit from it.
    static constexpr Button kButtons[] = {{kMouseLeft, 0, PointerEventData::InputButton::Left},
                                          {kMouseRight, 1, PointerEventData::InputButton::Right},
                                          {kMouseMiddle, 2, PointerEventData::InputButton::Middle}};
    for (const Button& b : kButtons) {
        PointerEventData* d = &left;
        std::shared_ptr<PointerEventData> holdOther;
        if (b.id != kMouseLeft) {
            bool made = false;
            d = &Pointer(b.id, made);
            holdOther = m_PointerData[b.id];
            d->Reset();
            d->delta = made ? Vector2() : left.delta;
            d->position = pos;
            d->scrollDelta = Vector2();
            d->button = b.kind;
            d->pointerCurrentRaycast = left.pointerCurrentRaycast;
        }
        ProcessPress(*d, Input::GetMouseButtonDown(b.button), Input::GetMouseButtonUp(b.button), false);
        // Hover belongs to the left pointer alone; otherwise an object would hear enter and exit
        // once per button.
        if (b.id == kMouseLeft) ProcessMove(*d);
        ProcessDrag(*d);
        if (!eventSystem()) return;
    }

    if (left.IsScrolling()) {
        SceneObject* handler = ExecuteEvents::GetEventHandler<IScrollHandler>(left.pointerCurrentRaycast.sceneObject.get());
        ExecuteEvents::ExecuteHierarchy(handler, left, Events::scroll);
    }
}

void InputModule::DeselectIfSelectionChanged(SceneObject* currentOverGo, BaseEventData& data) {
    EventSystem* es = eventSystem();
    if (!es) return;
    SceneObject* selectHandler = ExecuteEvents::GetEventHandler<ISelectHandler>(currentOverGo);
    // Pressing within the selected object keeps the selection. Any other press clears it before
    // pointer down is sent, so a pointer down handler can select something new without it being
    // cleared afterwards.
    if (selectHandler != es->currentSelectedGameObject()) es->SetSelectedGameObject(nullptr, &data);
}

void InputModule::ProcessPress(PointerEventData& d, bool pressed, bool released, bool isTouch) {
    SceneObject* over = d.pointerCurrentRaycast.sceneObject.get();
    // Press and release can both be true in one call, as in a very short tap. The press part runs
    // first, so the release below finds its state filled in.
    if (pressed) {
        d.eligibleForClick = true;
        d.delta = Vector2();
        d.dragging = false;
        d.useDragThreshold = true;
        d.pressPosition = d.position;
        d.pointerPressRaycast = d.pointerCurrentRaycast;

        DeselectIfSelectionChanged(over, d);
        // A touch has no hover before it lands, so enter is sent here to come ahead of pointer
        // down.
        if (isTouch && d.pointerEnter.get() != over) HandlePointerExitAndEnter(d, over);
        over = d.pointerCurrentRaycast.sceneObject.get();  // handlers may have destroyed it

        SceneObject* newPressed = ExecuteEvents::ExecuteHierarchy(over, d, Events::pointerDown);
        // An object that handles clicks but not pointer down still becomes the pressed object, or
        // it could never match at release.
        if (!newPressed) newPressed = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);

        const float now = engine::Time::unscaledTime();
        // A second press on the same object 0.1 seconds after the first makes the count 2,
        // provided kClickInterval is longer than that. Another object or a longer wait starts
        // again at 1.
        if (newPressed && newPressed == d.lastPress() && now - d.clickTime < kClickInterval) ++d.clickCount;
        else d.clickCount = 1;
        d.clickTime = now;

        d.set_pointerPress(newPressed);
        d.rawPointerPress = over;

        // The drag target is fixed at the press, but dragging stays false until ProcessDrag sees
        // enough movement.
        d.pointerDrag = ExecuteEvents::GetEventHandler<IDragHandler>(over);
        if (d.pointerDrag) ExecuteEvents::Execute(d.pointerDrag.get(), d, Events::initializePotentialDrag);
    }

    if (released) {
        ExecuteEvents::Execute(d.pointerPress(), d, Events::pointerUp);
        // The pointer up handler may have destroyed the object, so it is fetched again before it
        // is used.
        over = d.pointerCurrentRaycast.sceneObject.get();
        SceneObject* upHandler = ExecuteEvents::GetEventHandler<IPointerClickHandler>(over);
        // A click needs the same click handler under the pointer as at the press, and no drag in
        // between, since ProcessDrag clears the eligibility. If it is not a click but a drag was
        // running, the object underneath gets the drop, ahead of the end drag sent below.
        if (d.pointerPress() && d.pointerPress() == upHandler && d.eligibleForClick)
            ExecuteEvents::Execute(d.pointerPress(), d, Events::pointerClick);
        else if (d.pointerDrag && d.dragging)
            ExecuteEvents::ExecuteHierarchy(over, d, Events::drop);

        d.eligibleForClick = false;
        d.set_pointerPress(nullptr);
        d.rawPointerPress = nullptr;

        if (d.pointerDrag && d.dragging) ExecuteEvents::Execute(d.pointerDrag.get(), d, Events::endDrag);
        d.dragging = false;
        d.pointerDrag = nullptr;

        if (isTouch) {
            HandlePointerExitAndEnter(d, nullptr);
        } else if (d.button == PointerEventData::InputButton::Left) {
            over = d.pointerCurrentRaycast.sceneObject.get();
            // If the release changed what lies under the pointer, hover is taken down completely
            // and built again for the new object.
            if (over != d.pointerEnter.get()) {
                HandlePointerExitAndEnter(d, nullptr);
                HandlePointerExitAndEnter(d, over);
            }
        }
    }
}

void InputModule::ProcessMove(PointerEventData& d) { HandlePointerExitAndEnter(d, d.pointerCurrentRaycast.sceneObject.get()); }

void InputModule::ProcessDrag(PointerEventData& d) {
    if (!d.IsPointerMoving() || !d.pointerDrag) return;
    EventSystem* es = eventSystem();
    const float threshold = es ? static_cast<float>(es->pixelDragThreshold()) : 0.0f;
    if (!d.dragging && ShouldStartDrag(d.pressPosition, d.position, threshold, d.useDragThreshold)) {
        // The flag is set after the call, so a begin drag handler still sees dragging as false.
        ExecuteEvents::Execute(d.pointerDrag.get(), d, Events::beginDrag);
        d.dragging = true;
    }
    if (!d.dragging) return;
    // A drag ends the click: the press hears up now when another object drags.
    d.eligibleForClick = false;
    // Clearing the press after this early pointer up keeps ProcessPress from sending a second one
    // to the same object at release.
    if (d.pointerPress() && d.pointerPress() != d.pointerDrag.get()) {
        ExecuteEvents::Execute(d.pointerPress(), d, Events::pointerUp);
        d.set_pointerPress(nullptr);
        d.rawPointerPress = nullptr;
    }
    ExecuteEvents::Execute(d.pointerDrag.get(), d, Events::drag);
}

bool InputModule::SendUpdateEventToSelectedObject() {
    EventSystem* es = eventSystem();
    SceneObject* sel = es ? es->currentSelectedGameObject() : nullptr;
    if (!sel) return false;
    BaseEventData& data = GetBaseEventData();
    ExecuteEvents::Execute(sel, data, Events::updateSelected);
    return data.used();
}

bool InputModule::SendMoveEventToSelectedObject() {
    const float now = engine::Time::unscaledTime();
    Vector2 move;
    // Opposite keys cancel out: left and right held together give x = 0, which counts as no
    // horizontal move.
    if (Input::GetKey(KeyCode::LeftArrow)) move.x -= 1;
    if (Input::GetKey(KeyCode::RightArrow)) move.x += 1;
    if (Input::GetKey(KeyCode::DownArrow)) move.y -= 1;
    if (Input::GetKey(KeyCode::UpArrow)) move.y += 1;
    if (move.x == 0 && move.y == 0) {
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    const bool newPress = Input::GetKeyDown(KeyCode::LeftArrow) || Input::GetKeyDown(KeyCode::RightArrow) ||
                          Input::GetKeyDown(KeyCode::DownArrow) || Input::GetKeyDown(KeyCode::UpArrow);
    // The dot product is positive for directions less than 90 degrees apart: after (1, 0), a move
    // of (1, 1) gives 1 and is similar, while (0, 1) gives 0 and is not.
    const bool similarDir = move.x * m_LastMoveVector.x + move.y * m_LastMoveVector.y > 0;
    bool allow = newPress;
    if (!allow) {
        // The longer wait applies only before the first repeat. With a delay of 0.5 and 10 actions
        // per second, a held key moves at once, again after 0.5 seconds, then every 0.1 seconds. A
        // fresh key press skips the wait.
        const float wait = similarDir && m_ConsecutiveMoveCount == 1 ? m_RepeatDelay : 1.0f / m_ActionsPerSecond;
        allow = now >= m_PrevActionTime + wait;
    }
    if (!allow) return false;
    AxisEventData& data = GetAxisEventData(move.x, move.y, 0.6f);
    if (data.moveDir == MoveDirection::None) {
        m_ConsecutiveMoveCount = 0;
        return false;
    }
    // The event system is used without a check here because Process tests it just before calling.
    ExecuteEvents::Execute(eventSystem()->currentSelectedGameObject(), data, Events::move);
    // A turn sets the count back, so it becomes 1 below and the new direction has its own
    // first-repeat delay.
    if (!similarDir) m_ConsecutiveMoveCount = 0;
    ++m_ConsecutiveMoveCount;
    m_PrevActionTime = now;
    m_LastMoveVector = move;
    return data.used();
}

bool InputModule::SendSubmitEventToSelectedObject() {
    EventSystem* es = eventSystem();
    SceneObject* sel = es ? es->currentSelectedGameObject() : nullptr;
    if (!sel) return false;
    BaseEventData& data = GetBaseEventData();
    // Submit and cancel share one data object, so if both keys go down together both are sent, and
    // the result tells whether the data was used by either.
    if (Input::GetKeyDown(m_SubmitKey)) ExecuteEvents::Execute(sel, data, Events::submit);
    if (Input::GetKeyDown(m_CancelKey)) ExecuteEvents::Execute(sel, data, Events::cancel);
    return data.used();
}

void InputModule::BindType(engine::ComponentTypeBuilder<InputModule>& b) {
    // The first field is registered under a different name from its member, so data must use
    // m_InputActionsPerSecond.
    b.Name("InputModule")
        .Base<BaseInputModule>()
        .Field("m_InputActionsPerSecond", &InputModule::m_ActionsPerSecond)
        .Field("m_RepeatDelay", &InputModule::m_RepeatDelay)
        .Field("m_SubmitKey", &InputModule::m_SubmitKey)
        .Field("m_CancelKey", &InputModule::m_CancelKey);
}

}  // namespace vanta::ui
