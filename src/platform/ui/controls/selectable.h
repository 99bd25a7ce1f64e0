// Selectable: the base of every control. It tracks whether the pointer is inside,
// pressed, and whether the control is selected, and shows the resulting state
// (normal, highlighted, pressed, selected, disabled) on its target graphic by a
// colour tint or a sprite swap. Navigation finds the next selectable for a move:
// explicitly named neighbours, or automatically the nearest one in that direction.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/ui/controls/ui_graphics.h"
#include "platform/ui/events/event_handlers.h"

namespace vanta::ui {

struct ColorBlock {
    Color normalColor = Color::white();
    Color highlightedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color pressedColor{0.7843f, 0.7843f, 0.7843f, 1};
    Color selectedColor{0.9608f, 0.9608f, 0.9608f, 1};
    Color disabledColor{0.7843f, 0.7843f, 0.7843f, 0.502f};
    float colorMultiplier = 1;
    float fadeDuration = 0.1f;
};

struct SpriteState {
    engine::ObjRef<SpriteAsset> highlightedSprite;
    engine::ObjRef<SpriteAsset> pressedSprite;
    engine::ObjRef<SpriteAsset> selectedSprite;
    engine::ObjRef<SpriteAsset> disabledSprite;
};

class Selectable;

struct Navigation {
    enum class Mode { None = 0, Horizontal = 1, Vertical = 2, Automatic = 3, Explicit = 4 };
    Mode mode = Mode::Automatic;
    bool wrapAround = false;
    engine::ObjRef<Selectable> selectOnUp;
    engine::ObjRef<Selectable> selectOnDown;
    engine::ObjRef<Selectable> selectOnLeft;
    engine::ObjRef<Selectable> selectOnRight;
};

class Selectable : public engine::Behaviour,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerEnterHandler,
                   public IPointerExitHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IMoveHandler {
public:
    enum class Transition { None = 0, ColorTint = 1, SpriteSwap = 2 };
    enum class SelectionState { Normal = 0, Highlighted = 1, Pressed = 2, Selected = 3, Disabled = 4 };

    Selectable() = default;
    ~Selectable() override;

    // Active and enabled selectables, in the order they were enabled.
    static const std::vector<Selectable*>& allSelectables() noexcept;

    bool interactable() const noexcept { return m_Interactable; }
    void set_interactable(bool v);
    // Interactable, and no parent group forbids it (the group seam comes with the canvas groups).
    virtual bool IsInteractable() const;

    Transition transition() const noexcept { return m_Transition; }
    void set_transition(Transition t);
    const ColorBlock& colors() const noexcept { return m_Colors; }
    void set_colors(const ColorBlock& c);
    const SpriteState& spriteState() const noexcept { return m_SpriteState; }
    void set_spriteState(const SpriteState& s);
    Graphic* targetGraphic() const noexcept { return m_TargetGraphic.get(); }
    void set_targetGraphic(Graphic* g);
    // The target graphic when it is an image.
    Image* image() const noexcept;
    const Navigation& navigation() const noexcept { return m_Navigation; }
    void set_navigation(const Navigation& n) { m_Navigation = n; }

    SelectionState currentSelectionState() const noexcept;
    bool isPointerInside() const noexcept { return m_PointerInside; }
    bool isPointerDown() const noexcept { return m_PointerDown; }
    bool hasSelection() const noexcept { return m_HasSelection; }

    // Makes this the event system's selected object.
    virtual void Select();

    // The selectable a move in `dir` goes to (null when none).
    Selectable* FindSelectable(Vector3 dir) const;
    virtual Selectable* FindSelectableOnLeft() const;
    virtual Selectable* FindSelectableOnRight() const;
    virtual Selectable* FindSelectableOnUp() const;
    virtual Selectable* FindSelectableOnDown() const;

    void OnPointerDown(PointerEventData& e) override;
    void OnPointerUp(PointerEventData& e) override;
    void OnPointerEnter(PointerEventData& e) override;
    void OnPointerExit(PointerEventData& e) override;
    void OnSelect(BaseEventData& e) override;
    void OnDeselect(BaseEventData& e) override;
    void OnMove(AxisEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Selectable>& b);

protected:
    // For controls with a value along one axis (0 horizontal, 1 vertical): an arrow
    // along the axis changes the value by `step` (down and left take it away) when
    // nothing selectable lies that way. The change, or 0 when the move navigates.
    float AxisStep(const AxisEventData& e, int axis, float step) const;
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Shows a state; `instant` skips the colour fade.
    virtual void DoStateTransition(SelectionState state, bool instant);
    void EvaluateAndTransitionToSelectionState();
    // The colour the target graphic shows now (mid-fade included).
    Color currentColor() const noexcept { return m_FadeTo; }

private:
    // The authored fields inside the colour block, sprite state and navigation.
#define VANTA_AUTHORED(Type, Name, expr)                          \
    Type authored##Name() const { return expr; }                  \
    void set_authored##Name(Type v) { expr = std::move(v); }
    int authoredNavigationMode() const { return static_cast<int>(m_Navigation.mode); }
    void set_authoredNavigationMode(int v) { m_Navigation.mode = static_cast<Navigation::Mode>(v); }
    VANTA_AUTHORED(Color, NormalColor, m_Colors.normalColor)
    VANTA_AUTHORED(Color, HighlightedColor, m_Colors.highlightedColor)
    VANTA_AUTHORED(Color, PressedColor, m_Colors.pressedColor)
    VANTA_AUTHORED(Color, SelectedColor, m_Colors.selectedColor)
    VANTA_AUTHORED(Color, DisabledColor, m_Colors.disabledColor)
    VANTA_AUTHORED(float, FadeDuration, m_Colors.fadeDuration)
    VANTA_AUTHORED(engine::ObjRef<SpriteAsset>, HighlightedSprite, m_SpriteState.highlightedSprite)
    VANTA_AUTHORED(engine::ObjRef<SpriteAsset>, PressedSprite, m_SpriteState.pressedSprite)
    VANTA_AUTHORED(engine::ObjRef<SpriteAsset>, DisabledSprite, m_SpriteState.disabledSprite)
#undef VANTA_AUTHORED

    void Navigate(AxisEventData& e, Selectable* next);
    void StartColorTween(Color target, bool instant);
    void DoSpriteSwap(SpriteAsset* sprite);
    void Unlist() noexcept;

    Navigation m_Navigation;
    Transition m_Transition = Transition::ColorTint;
    ColorBlock m_Colors;
    SpriteState m_SpriteState;
    engine::ObjRef<Graphic> m_TargetGraphic;
    bool m_Interactable = true;

    bool m_PointerInside = false;
    bool m_PointerDown = false;
    bool m_HasSelection = false;
    bool m_Listed = false;
    // Colour fade in unscaled time.
    Color m_FadeFrom;
    Color m_FadeTo = Color::white();
    float m_FadeStart = 0;
    float m_FadeDuration = 0;
    bool m_Fading = false;
};

}  // namespace vanta::ui
