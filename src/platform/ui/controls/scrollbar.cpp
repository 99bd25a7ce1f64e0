/*
 * Turns presses, drags and arrow moves into a value from 0 to 1 and shows it through the anchors
 * of a handle inside its parent rect. The input handlers work out a new value and pass it to Set,
 * which clamps, snaps, redraws and notifies. OnBeginDrag has to run before OnDrag, since it
 * records the grab offset and the dragging flag that OnDrag reads.
 */
#include "platform/ui/controls/scrollbar.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

// Snaps again on reading, because m_Value is also bound as a plain field and may hold a number
// that did not pass through Set.
float Scrollbar::value() const noexcept {
    float v = m_Value;
    if (m_NumberOfSteps > 1) v = std::round(v * (m_NumberOfSteps - 1)) / (m_NumberOfSteps - 1);
    return v;
}

void Scrollbar::Set(float v, bool notify) {
    float n = std::clamp(v, 0.0f, 1.0f);
    // Comparing after this snap means a request that lands on the current position neither redraws
    // nor notifies. With 5 steps, 0.3 becomes round(1.2) / 4 = 0.25.
    if (m_NumberOfSteps > 1) n = std::round(n * (m_NumberOfSteps - 1)) / (m_NumberOfSteps - 1);
    if (n == m_Value) return;
    m_Value = n;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(n);
}

void Scrollbar::set_size(float s) {
    m_Size = std::clamp(s, 0.0f, 1.0f);
    UpdateVisuals();
}
void Scrollbar::set_numberOfSteps(int n) {
    m_NumberOfSteps = std::max(n, 0);
    // Moves the value onto the new steps and may notify. Set returns early when the value stays
    // the same, hence the separate redraw.
    Set(m_Value, true);
    UpdateVisuals();
}
void Scrollbar::set_direction(Direction d) {
    m_Direction = d;
    UpdateVisuals();
}
void Scrollbar::set_handleRect(RectTransform* r) {
    m_HandleRect = r;
    UpdateVisuals();
}

void Scrollbar::OnEnable() {
    Selectable::OnEnable();
    UpdateVisuals();
}

void Scrollbar::UpdateVisuals() {
    RectTransform* handle = m_HandleRect.get();
    if (!handle) return;
    // The handle's start travels over the part of the track that the handle leaves free. Size 0.2
    // and value 0.25 give anchors 0.2 to 0.4, or 0.6 to 0.8 when reversed.
    const float movement = value() * (1 - m_Size);
    float lo = movement, hi = movement + m_Size;
    if (reverse()) {
        lo = 1 - movement - m_Size;
        hi = 1 - movement;
    }
    Vector2 amin(0, 0), amax(1, 1);
    (axis() == 0 ? amin.x : amin.y) = lo;
    (axis() == 0 ? amax.x : amax.y) = hi;
    handle->set_anchorMin(amin);
    handle->set_anchorMax(amax);
}

RectTransform* Scrollbar::track() const {
    RectTransform* handle = m_HandleRect.get();
    return handle ? dynamic_cast<RectTransform*>(handle->parent()) : nullptr;
}

bool Scrollbar::MayDrag(const PointerEventData& e) const {
    return isActiveAndEnabled() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

void Scrollbar::OnPointerDown(PointerEventData& e) {
    Selectable::OnPointerDown(e);
    if (!MayDrag(e)) return;
    RectTransform* handle = m_HandleRect.get();
    render::Camera* cam = e.pressEventCamera();
    if (!handle || RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position, cam)) return;
    // Beside the handle: one page toward the press.
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position, cam, local)) return;
    const float along = axis() == 0 ? local.x : local.y;
    const bool towardEnd = (along > 0) != reverse();
    set_value(value() + (towardEnd ? m_Size : -m_Size));
}

void Scrollbar::OnBeginDrag(PointerEventData& e) {
    m_Dragging = false;
    if (!MayDrag(e)) return;
    RectTransform* handle = m_HandleRect.get();
    if (!handle) return;
    // A zero offset stands for the handle's centre and remains if the press missed the handle.
    m_Offset = Vector2();
    render::Camera* cam = e.pressEventCamera();
    // A drag that starts beside the handle moves it with its centre under the pointer.
    if (RectTransformUtility::RectangleContainsScreenPoint(*handle, e.pressPosition, cam)) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.pressPosition, cam, local))
            m_Offset = local - handle->rect().center();
    }
    m_Dragging = true;
}

void Scrollbar::OnDrag(PointerEventData& e) {
    if (!m_Dragging || !MayDrag(e)) return;
    RectTransform* t = track();
    if (!t) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*t, e.position, e.pressEventCamera(), local)) return;
    const Rect r = t->rect();
    const float length = axis() == 0 ? r.width : r.height;
    const float room = length * (1 - m_Size);
    // A handle as long as its track has nowhere to go, and the division below needs a positive
    // room.
    if (room <= 0) return;
    // The handle's start along the track, with the spot taken kept under the pointer.
    const float centre = (axis() == 0 ? local.x - r.x - m_Offset.x : local.y - r.y - m_Offset.y);
    // Length 200 and size 0.2 leave a room of 160, so a centre 100 along gives (100 - 20) / 160 =
    // 0.5. Set clamps any overshoot.
    float v = (centre - length * m_Size * 0.5f) / room;
    set_value(reverse() ? 1 - v : v);
}

void Scrollbar::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

void Scrollbar::OnMove(AxisEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // The step is negated when reversed so that the handle follows the arrow. At the end of the
    // range the move is still used up, though Set changes nothing.
    if (const float d = AxisStep(e, axis(), reverse() ? -stepSize() : stepSize()); d != 0) return set_value(value() + d);
    Selectable::OnMove(e);
}

void Scrollbar::BindType(engine::ComponentTypeBuilder<Scrollbar>& b) {
    b.Name("Scrollbar")
        .Base<Selectable>()
        .Field("m_HandleRect", &Scrollbar::m_HandleRect)
        .Field("m_Direction", &Scrollbar::m_Direction)
        .Field("m_Value", &Scrollbar::m_Value)
        .Field("m_Size", &Scrollbar::m_Size)
        .Field("m_NumberOfSteps", &Scrollbar::m_NumberOfSteps);
}

}  // namespace vanta::ui
