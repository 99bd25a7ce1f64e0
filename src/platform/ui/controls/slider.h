// Slider: a value between a minimum and a maximum, shown by a fill rectangle
// and a handle whose anchors follow the value, set by pressing or dragging
// along the track and by the arrows while selected.
#pragma once

#include "platform/core/delegate.h"
#include "platform/ui/controls/selectable.h"

namespace vanta::ui {

class RectTransform;

class Slider : public Selectable, public IDragHandler, public IInitializePotentialDragHandler {
public:
    enum class Direction { LeftToRight = 0, RightToLeft = 1, BottomToTop = 2, TopToBottom = 3 };

    Slider() = default;

    float minValue() const noexcept { return m_MinValue; }
    void set_minValue(float v);
    float maxValue() const noexcept { return m_MaxValue; }
    void set_maxValue(float v);
    bool wholeNumbers() const noexcept { return m_WholeNumbers; }
    void set_wholeNumbers(bool v);
    float value() const noexcept;
    // Clamped to the range (and rounded for whole numbers); onValueChanged when it changed.
    void set_value(float v) { Set(v, true); }
    void SetValueWithoutNotify(float v) { Set(v, false); }
    float normalizedValue() const noexcept;
    void set_normalizedValue(float v);
    Direction direction() const noexcept { return m_Direction; }
    void set_direction(Direction d);
    RectTransform* fillRect() const noexcept { return m_FillRect.get(); }
    void set_fillRect(RectTransform* r);
    RectTransform* handleRect() const noexcept { return m_HandleRect.get(); }
    void set_handleRect(RectTransform* r);

    vanta::Event<float> onValueChanged;

    void OnPointerDown(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnMove(AxisEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Slider>& b);

protected:
    void OnEnable() override;

private:
    void Set(float v, bool notify);
    float ClampValue(float v) const;
    void UpdateVisuals();
    void UpdateDrag(PointerEventData& e, render::Camera* cam);
    bool MayDrag(const PointerEventData& e) const;
    int axis() const noexcept { return m_Direction == Direction::LeftToRight || m_Direction == Direction::RightToLeft ? 0 : 1; }
    bool reverse() const noexcept { return m_Direction == Direction::RightToLeft || m_Direction == Direction::TopToBottom; }
    float stepSize() const noexcept { return m_WholeNumbers ? 1.0f : (m_MaxValue - m_MinValue) * 0.1f; }

    engine::ObjRef<RectTransform> m_FillRect;
    engine::ObjRef<RectTransform> m_HandleRect;
    Direction m_Direction = Direction::LeftToRight;
    float m_MinValue = 0;
    float m_MaxValue = 1;
    bool m_WholeNumbers = false;
    float m_Value = 0;
    // Where in the handle the press landed: dragging keeps that spot under the pointer.
    Vector2 m_Offset;
};

}  // namespace vanta::ui
