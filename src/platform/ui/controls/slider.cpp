/*
 * Maps a value between two bounds to a position along a track and back, for pointer and arrow
 * input. Values set in code or by input meet in Set, which clamps, rounds, redraws and notifies on
 * a change. UpdateVisuals then turns the normalized value into anchors for the fill and the
 * handle, either of which may be absent.
 */
#include "platform/ui/controls/slider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

float Slider::ClampValue(float v) const {
    // Sorting the bounds lets the minimum exceed the maximum, where std::clamp alone would have
    // undefined behaviour. With bounds 10 and 0, an input of 12 becomes 10.
    v = std::clamp(v, std::min(m_MinValue, m_MaxValue), std::max(m_MinValue, m_MaxValue));
    if (m_WholeNumbers) v = std::round(v);
    return v;
}

float Slider::value() const noexcept { return m_WholeNumbers ? std::round(m_Value) : m_Value; }

float Slider::normalizedValue() const noexcept {
    // Equal bounds would divide by zero. Swapped bounds work: from 10 to 0, the value 7.5 gives
    // -2.5 / -10 = 0.25.
    if (m_MinValue == m_MaxValue) return 0;
    return std::clamp((value() - m_MinValue) / (m_MaxValue - m_MinValue), 0.0f, 1.0f);
}

void Slider::set_normalizedValue(float v) { set_value(m_MinValue + (m_MaxValue - m_MinValue) * std::clamp(v, 0.0f, 1.0f)); }

void Slider::Set(float v, bool notify) {
    const float n = ClampValue(v);
    // Compares the clamped result, so pushing past a bound the value already sits on does not
    // notify again.
    if (m_Value == n) return;
    m_Value = n;
    UpdateVisuals();
    if (notify) onValueChanged.Invoke(n);
}

void Slider::set_minValue(float v) {
    m_MinValue = v;
    Set(m_Value, true);
    // Needed even when Set returns early, because the bounds alone move the handle: 5 is halfway
    // in 0 to 10 but a quarter of the way in 0 to 20.
    UpdateVisuals();
}
void Slider::set_maxValue(float v) {
    m_MaxValue = v;
    Set(m_Value, true);
    UpdateVisuals();
}
void Slider::set_wholeNumbers(bool v) {
    m_WholeNumbers = v;
    Set(m_Value, true);
    UpdateVisuals();
}
void Slider::set_direction(Direction d) {
    m_Direction = d;
    UpdateVisuals();
}
void Slider::set_fillRect(RectTransform* r) {
    m_FillRect = r;
    UpdateVisuals();
}
void Slider::set_handleRect(RectTransform* r) {
    m_HandleRect = r;
    UpdateVisuals();
}

void Slider::OnEnable() {
    Selectable::OnEnable();
    // Brings a value bound straight into the field within the bounds, without telling listeners.
    Set(m_Value, false);
    UpdateVisuals();
}

// The fill spans from the start of the track to the value; the handle sits at the value.
void Slider::UpdateVisuals() {
    const float n = normalizedValue();
    const int a = axis();
    if (RectTransform* fill = m_FillRect.get()) {
        Vector2 lo(0, 0), hi(1, 1);
        // At 0.25 the fill covers 0 to 0.25 of the track, or 0.75 to 1 when reversed.
        if (reverse()) (a == 0 ? lo.x : lo.y) = 1 - n;
        else (a == 0 ? hi.x : hi.y) = n;
        fill->set_anchorMin(lo);
        fill->set_anchorMax(hi);
    }
    if (RectTransform* handle = m_HandleRect.get()) {
        Vector2 lo(0, 0), hi(1, 1);
        // Both anchors take this one position, so along the axis the handle's anchors do not
        // stretch with the track.
        const float at = reverse() ? 1 - n : n;
        (a == 0 ? lo.x : lo.y) = at;
        (a == 0 ? hi.x : hi.y) = at;
        handle->set_anchorMin(lo);
        handle->set_anchorMax(hi);
    }
}

bool Slider::MayDrag(const PointerEventData& e) const {
    return isActiveAndEnabled() && IsInteractable() && e.button == PointerEventData::InputButton::Left;
}

void Slider::UpdateDrag(PointerEventData& e, render::Camera* cam) {
    RectTransform* handle = m_HandleRect.get();
    RectTransform* fill = m_FillRect.get();
    // The handle's parent serves as the track; the fill's parent steps in only when there is no
    // handle. With neither, or a parent that is not a RectTransform, the drag does nothing.
    engine::Transform* container = handle ? handle->parent() : fill ? fill->parent() : nullptr;
    auto* track = dynamic_cast<RectTransform*>(container);
    if (!track) return;
    const Rect r = track->rect();
    const float length = axis() == 0 ? r.width : r.height;
    if (length <= 0) return;
    Vector2 local;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(*track, e.position - m_Offset, cam, local)) return;
    float t = ((axis() == 0 ? local.x - r.x : local.y - r.y)) / length;
    t = std::clamp(t, 0.0f, 1.0f);
    // The fraction runs from the left or bottom edge, so reversed directions count from the other
    // end: 50 along a track of 200 is 0.25, or 0.75 reversed.
    set_normalizedValue(reverse() ? 1 - t : t);
}

void Slider::OnPointerDown(PointerEventData& e) {
    // Tested before the base call, so a press that may not drag neither selects the slider nor
    // marks it as pressed.
    if (!MayDrag(e)) return;
    Selectable::OnPointerDown(e);
    // Keeps an earlier grab from shifting a press beside the handle, which sends the value
    // straight to the pointer.
    m_Offset = Vector2();
    render::Camera* cam = e.pressEventCamera();
    RectTransform* handle = m_HandleRect.get();
    // A press on the handle keeps the value; the drag then moves it from there.
    if (handle && RectTransformUtility::RectangleContainsScreenPoint(*handle, e.position, cam)) {
        Vector2 local;
        if (RectTransformUtility::ScreenPointToLocalPointInRectangle(*handle, e.position, cam, local)) m_Offset = local;
        return;
    }
    UpdateDrag(e, cam);
}

void Slider::OnDrag(PointerEventData& e) {
    if (!MayDrag(e)) return;
    UpdateDrag(e, e.pressEventCamera());
}

void Slider::OnInitializePotentialDrag(PointerEventData& e) { e.useDragThreshold = false; }

// A slider that cannot be changed still passes the move on, so the selection can leave it.
void Slider::OnMove(AxisEventData& e) {
    if (!isActiveAndEnabled() || !IsInteractable()) {
        Selectable::OnMove(e);
        return;
    }
    // Along the slider's axis the arrows change the value; across it they navigate.
    if (const float d = AxisStep(e, axis(), reverse() ? -stepSize() : stepSize()); d != 0) return set_value(value() + d);
    Selectable::OnMove(e);
}

void Slider::BindType(engine::ComponentTypeBuilder<Slider>& b) {
    b.Name("Slider")
        .Base<Selectable>()
        .Field("m_FillRect", &Slider::m_FillRect)
        .Field("m_HandleRect", &Slider::m_HandleRect)
        .Field("m_Direction", &Slider::m_Direction)
        .Field("m_MinValue", &Slider::m_MinValue)
        .Field("m_MaxValue", &Slider::m_MaxValue)
        .Field("m_WholeNumbers", &Slider::m_WholeNumbers)
        .Field("m_Value", &Slider::m_Value);
}

}  // namespace vanta::ui
