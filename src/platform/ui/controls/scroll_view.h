// ScrollView: moves a content rectangle inside a viewport by dragging and the
// scroll wheel, with inertia after a drag and, at the edges, a clamp or an
// elastic pull back. Scrollbars, when linked, show and set the position.
#pragma once

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

class RectTransform;
class Scrollbar;

class ScrollView : public engine::Behaviour,
                   public IInitializePotentialDragHandler,
                   public IBeginDragHandler,
                   public IDragHandler,
                   public IEndDragHandler,
                   public IScrollHandler {
public:
    enum class MovementType { Unrestricted = 0, Elastic = 1, Clamped = 2 };

    ScrollView() = default;

    RectTransform* content() const noexcept { return m_Content.get(); }
    void set_content(RectTransform* r) noexcept { m_Content = r; }
    // The visible window; its own rectangle when unset.
    RectTransform* viewport() const noexcept;
    void set_viewport(RectTransform* r) noexcept { m_Viewport = r; }
    bool horizontal() const noexcept { return m_Horizontal; }
    void set_horizontal(bool v) noexcept { m_Horizontal = v; }
    bool vertical() const noexcept { return m_Vertical; }
    void set_vertical(bool v) noexcept { m_Vertical = v; }
    MovementType movementType() const noexcept { return m_MovementType; }
    void set_movementType(MovementType t) noexcept { m_MovementType = t; }
    float elasticity() const noexcept { return m_Elasticity; }
    void set_elasticity(float v) noexcept { m_Elasticity = v; }
    bool inertia() const noexcept { return m_Inertia; }
    void set_inertia(bool v) noexcept { m_Inertia = v; }
    // Velocity kept per second after a drag (0 stops at once, 1 never slows).
    float decelerationRate() const noexcept { return m_DecelerationRate; }
    void set_decelerationRate(float v) noexcept { m_DecelerationRate = v; }
    float scrollSensitivity() const noexcept { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float v) noexcept { m_ScrollSensitivity = v; }
    Scrollbar* horizontalScrollbar() const noexcept;
    void set_horizontalScrollbar(Scrollbar* s);
    Scrollbar* verticalScrollbar() const noexcept;
    void set_verticalScrollbar(Scrollbar* s);

    Vector2 velocity() const noexcept { return m_Velocity; }
    void set_velocity(Vector2 v) noexcept { m_Velocity = v; }
    // 0 at the left / bottom end of the content, 1 at the right / top end.
    Vector2 normalizedPosition() const;
    void set_normalizedPosition(Vector2 p);
    float horizontalNormalizedPosition() const { return normalizedPosition().x; }
    void set_horizontalNormalizedPosition(float v) { SetNormalized(0, v); }
    float verticalNormalizedPosition() const { return normalizedPosition().y; }
    void set_verticalNormalizedPosition(float v) { SetNormalized(1, v); }
    void StopMovement() noexcept { m_Velocity = Vector2(); }

    vanta::Event<Vector2> onValueChanged;

    void OnInitializePotentialDrag(PointerEventData& e) override;
    void OnBeginDrag(PointerEventData& e) override;
    void OnDrag(PointerEventData& e) override;
    void OnEndDrag(PointerEventData& e) override;
    void OnScroll(PointerEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<ScrollView>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void LateUpdate() override;

private:
    // Content and viewport bounds in the viewport's local space.
    bool Bounds(Rect& view, Rect& content) const;
    // How far the content lies outside where it may be (0 inside).
    Vector2 Offset(Vector2 delta) const;
    void SetContentPosition(Vector2 p);
    void SetNormalized(int axis, float v);
    void UpdateScrollbars();
    void HookScrollbars();
    void Changed();
    static float RubberDelta(float overStretching, float viewSize);

    engine::ObjRef<RectTransform> m_Content;
    engine::ObjRef<RectTransform> m_Viewport;
    engine::ObjRef<Scrollbar> m_HorizontalScrollbar;
    engine::ObjRef<Scrollbar> m_VerticalScrollbar;
    engine::ObjRef<Scrollbar> m_HookedHorizontal;
    engine::ObjRef<Scrollbar> m_HookedVertical;
    bool m_Horizontal = true;
    bool m_Vertical = true;
    MovementType m_MovementType = MovementType::Elastic;
    float m_Elasticity = 0.1f;
    bool m_Inertia = true;
    float m_DecelerationRate = 0.135f;
    float m_ScrollSensitivity = 1;

    bool m_Dragging = false;
    Vector2 m_PointerStart;       // in the viewport's space
    Vector2 m_ContentStart;       // content anchored position at the drag's start
    Vector2 m_PrevPosition;
    Vector2 m_Velocity;
    bool m_HasPrev = false;
    Vector2 m_LastReported{-1, -1};
    bool m_UpdatingBars = false;
};

}  // namespace vanta::ui
