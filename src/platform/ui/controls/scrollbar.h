// Scrollbar: a handle of `size` (a part of the track) at `value` (0 at the
// start, 1 at the end). Dragging the handle moves it; a press on the track
// beside the handle pages one handle length toward the press.
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/controls/selectable.h"

namespace vanta::ui {

class RectTransform;

class Scrollbar : public Selectable, public IBeginDragHandler, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Scrollbar() = default;

    float value() const noexcept;
    // Clamped to [0, 1] (and to the steps); onValueChanged when it changed.
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float size() const noexcept { return m_Size; }
    // Clamped to [0, 1].
    void set_size(float s);
    // More than one: the value snaps to that many evenly spaced positions.
    int numberOfSteps() const noexcept { return m_NumberOfSteps; }
    void set_numberOfSteps(int n);
    Direction direction() const noexcept { return m_Direction; }
    void set_direction(Direction d);
    RectTransform* handleRect() const noexcept { return m_HandleRect.get(); }
    void set_handleRect(RectTransform* r);

    vanta::Event<float> onValueChanged;

    void OnPointerDown(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnMove(AxisEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Scrollbar>& b);

protected:
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    bool MayDrag(const PointerEventData& e) const;
    RectTransform* track() const;
    int axis() const noexcept { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1; }
    bool reverse() const noexcept { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
    float stepSize() const noexcept { return m_NumberOfSteps > 1 ? 1.0f / (m_NumberOfSteps - 1) : 0.1f; }

    engine::ObjRef<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    float m_Value = 0;
    float m_Size = 0.2f;
    int m_NumberOfSteps = 0;
    // Where the handle was taken, from its centre.
    Vector2 m_Offset;
    bool m_Dragging = false;
};

}  // namespace vanta::ui
