/*
 * Keeps the interaction state of a control, shows it on a target graphic, and finds the neighbour
 * that a directional move should select. Event handlers set the pointer and selection flags, then
 * EvaluateAndTransitionToSelectionState reduces them to one state and hands it to
 * DoStateTransition, which starts a colour fade or swaps a sprite. Update carries a running fade
 * forward. Enabled controls share one static list, filled in OnEnable and emptied in OnDisable or
 * the destructor, and FindSelectable searches it. Subclasses that override OnEnable or OnDisable
 * need to call the base versions to keep that list right.
 */
#include "platform/ui/controls/selectable.h"

#include <algorithm>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/time.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/invokable.h"

namespace vanta::ui {

namespace {
// Holds raw pointers that own nothing, so a control has to leave the list before it dies. The
// function-local static is built on first use, whatever the order of static initialisation
// elsewhere.
std::vector<Selectable*>& List() {
    static std::vector<Selectable*> list;
    return list;
}
}  // namespace

// Covers a control destroyed while still listed; after OnDisable this does nothing, because
// m_Listed is already false.
Selectable::~Selectable() { Unlist(); }

const std::vector<Selectable*>& Selectable::allSelectables() noexcept { return List(); }

void Selectable::Unlist() noexcept {
    if (!m_Listed) return;
    auto& l = List();
    // std::remove keeps the remaining entries in order, so the list stays in the order of
    // enabling.
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    m_Listed = false;
}

// A group above that forbids interaction makes the control non-interactable.
bool Selectable::IsInteractable() const { return m_Interactable && CanvasGroup::AllowsInteraction(transform()); }

void Selectable::set_interactable(bool v) {
    if (m_Interactable == v) return;
    // Changed before the deselection below, so a state computed during that call already comes out
    // as Disabled.
    m_Interactable = v;
    if (!v) {
        EventSystem* es = EventSystem::current();
        if (es && es->currentSelectedGameObject() == sceneObject()) es->SetSelectedGameObject(nullptr);
    }
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_transition(Transition t) {
    if (m_Transition == t) return;
    // Leave the old transition's look before the new one takes over.
    if (m_Transition == Transition::SpriteSwap) DoSpriteSwap(nullptr);
    m_Transition = t;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_colors(const ColorBlock& c) {
    m_Colors = c;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_spriteState(const SpriteState& s) {
    m_SpriteState = s;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::set_targetGraphic(Graphic* g) {
    if (m_TargetGraphic.get() == g) return;
    // Has to run while m_TargetGraphic still names the old graphic; afterwards the old image would
    // keep the override sprite of the last state.
    if (m_Transition == Transition::SpriteSwap) DoSpriteSwap(nullptr);
    m_TargetGraphic = g;
    EvaluateAndTransitionToSelectionState();
}

Image* Selectable::image() const noexcept { return dynamic_cast<Image*>(m_TargetGraphic.get()); }

// The order of the tests is the priority. A control that was clicked and released with the pointer
// still over it shows Selected, not Highlighted, and a non-interactable one shows Disabled
// whatever its other flags say.
Selectable::SelectionState Selectable::currentSelectionState() const noexcept {
    if (!IsInteractable()) return SelectionState::Disabled;
    if (m_PointerDown) return SelectionState::Pressed;
    if (m_HasSelection) return SelectionState::Selected;
    if (m_PointerInside) return SelectionState::Highlighted;
    return SelectionState::Normal;
}

void Selectable::Awake() {
    // A graphic that was assigned beforehand wins; the lookup on the object only fills an empty
    // reference.
    if (!m_TargetGraphic) m_TargetGraphic = GetComponent<Graphic>();
}

void Selectable::OnEnable() {
    // The flag prevents a second entry, which would make FindSelectable weigh the same control
    // twice.
    if (!m_Listed) {
        List().push_back(this);
        m_Listed = true;
    }
    EventSystem* es = EventSystem::current();
    // Asked afresh from the event system, because OnDisable cleared the flag and this object may
    // be the selected one by now.
    m_HasSelection = es && es->currentSelectedGameObject() == sceneObject();
    m_PointerDown = false;
    // Instant, so the control appears in its proper look without fading from whatever colour the
    // graphic had.
    DoStateTransition(currentSelectionState(), true);
}

// Resets the look directly instead of going through EvaluateAndTransitionToSelectionState, which
// returns early for a control that is not active and enabled. Ending the fade here keeps a later
// Update from resuming it after the control is enabled again.
void Selectable::OnDisable() {
    Unlist();
    m_PointerInside = m_PointerDown = m_HasSelection = false;
    m_Fading = false;
    // Back to the plain look: a disabled control does not keep a pressed tint.
    if (Graphic* g = m_TargetGraphic.get(); g && m_Transition == Transition::ColorTint)
        g->set_color(m_Colors.normalColor * m_Colors.colorMultiplier);
    if (m_Transition == Transition::SpriteSwap) DoSpriteSwap(nullptr);
}

void Selectable::Update() {
    if (!m_Fading) return;
    Graphic* g = m_TargetGraphic.get();
    // Progress through the fade: 0.05 seconds into a duration of 0.1 gives 0.5. A duration of zero
    // counts as finished, which also avoids the division.
    const float t = m_FadeDuration > 0 ? (engine::Time::unscaledTime() - m_FadeStart) / m_FadeDuration : 1.0f;
    // The flag drops before the last colour is written, so the finishing frame still sets the
    // graphic. A fade whose graphic has gone also runs out here.
    if (t >= 1) m_Fading = false;
    if (g) g->set_color(Color::Lerp(m_FadeFrom, m_FadeTo, t));
}

void Selectable::EvaluateAndTransitionToSelectionState() {
    // The flags still change on an inactive control; OnEnable works out the state to show later.
    if (!isActiveAndEnabled()) return;
    DoStateTransition(currentSelectionState(), false);
}

void Selectable::DoStateTransition(SelectionState state, bool instant) {
    if (m_Transition == Transition::ColorTint) {
        Color c = m_Colors.normalColor;
        switch (state) {
            case SelectionState::Normal: c = m_Colors.normalColor; break;
            case SelectionState::Highlighted: c = m_Colors.highlightedColor; break;
            case SelectionState::Pressed: c = m_Colors.pressedColor; break;
            case SelectionState::Selected: c = m_Colors.selectedColor; break;
            case SelectionState::Disabled: c = m_Colors.disabledColor; break;
        }
        StartColorTween(c * m_Colors.colorMultiplier, instant);
    } else if (m_Transition == Transition::SpriteSwap) {
        // Null stands for the image's own sprite, so Normal, or a state with no sprite assigned,
        // removes the override.
        SpriteAsset* s = nullptr;
        switch (state) {
            case SelectionState::Normal: break;
            case SelectionState::Highlighted: s = m_SpriteState.highlightedSprite.get(); break;
            case SelectionState::Pressed: s = m_SpriteState.pressedSprite.get(); break;
            case SelectionState::Selected: s = m_SpriteState.selectedSprite.get(); break;
            case SelectionState::Disabled: s = m_SpriteState.disabledSprite.get(); break;
        }
        DoSpriteSwap(s);
    }
}

void Selectable::StartColorTween(Color target, bool instant) {
    Graphic* g = m_TargetGraphic.get();
    if (!g) return;
    if (instant || m_Colors.fadeDuration <= 0) {
        // Without this, a fade already under way would overwrite the target colour on the next
        // Update.
        m_Fading = false;
        m_FadeTo = target;
        g->set_color(target);
        return;
    }
    // Starts from the colour on the graphic now, so a fade interrupted halfway turns toward the
    // new target without a jump.
    m_FadeFrom = g->color();
    m_FadeTo = target;
    m_FadeStart = engine::Time::unscaledTime();
    m_FadeDuration = m_Colors.fadeDuration;
    m_Fading = true;
}

// The state's sprite shows over the image's own; a state without one shows the
// image's own sprite.
void Selectable::DoSpriteSwap(SpriteAsset* sprite) {
    if (Image* img = image()) img->set_overrideSprite(sprite);
}

// Returns 0 for a move across the axis and for one with a neighbour on that side, which the caller
// then treats as navigation. A horizontal control with nothing to its right gets +step for Right.
// In Vertical navigation mode the left and right finders return null, so a horizontal control
// keeps both arrows for its value.
float Selectable::AxisStep(const AxisEventData& e, int axis, float step) const {
    switch (e.moveDir) {
        case MoveDirection::Left: return axis == 0 && !FindSelectableOnLeft() ? -step : 0;
        case MoveDirection::Right: return axis == 0 && !FindSelectableOnRight() ? step : 0;
        case MoveDirection::Up: return axis == 1 && !FindSelectableOnUp() ? step : 0;
        case MoveDirection::Down: return axis == 1 && !FindSelectableOnDown() ? -step : 0;
        case MoveDirection::None: break;
    }
    return 0;
}

void Selectable::Select() {
    EventSystem* es = EventSystem::current();
    // Leaves a selection change that is already in progress alone, for instance when called from a
    // selection handler.
    if (!es || es->alreadySelecting()) return;
    es->SetSelectedGameObject(sceneObject());
}

void Selectable::OnPointerDown(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    if (IsInteractable() && m_Navigation.mode != Navigation::Mode::None && e.eventSystem())
        e.eventSystem()->SetSelectedGameObject(sceneObject(), &e);
    // Recorded even if the control is not interactable; currentSelectionState tests for Disabled
    // first, so the press does not show.
    m_PointerDown = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerUp(PointerEventData& e) {
    // Letting go of another button must not end a press held with the left one.
    if (e.button != PointerEventData::InputButton::Left) return;
    m_PointerDown = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerEnter(PointerEventData&) {
    m_PointerInside = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnPointerExit(PointerEventData&) {
    m_PointerInside = false;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnSelect(BaseEventData&) {
    m_HasSelection = true;
    EvaluateAndTransitionToSelectionState();
}

void Selectable::OnDeselect(BaseEventData&) {
    m_HasSelection = false;
    EvaluateAndTransitionToSelectionState();
}

// Scores the listed controls by direction and distance and returns the best, or null for a zero
// direction or no match. Controls that are not interactable, or whose navigation mode is None, are
// passed over.
Selectable* Selectable::FindSelectable(Vector3 dir) const {
    const float len = dir.magnitude();
    if (len <= 0) return nullptr;
    dir = dir / len;
    const Vector3 pos = transform()->position();
    Selectable* best = nullptr;
    float bestScore = 0;
    Selectable* farthest = nullptr;  // for wrapping around: the farthest one the other way
    float farthestDot = 0;
    for (Selectable* s : List()) {
        if (s == this || !s->IsInteractable() || s->m_Navigation.mode == Navigation::Mode::None) continue;
        const Vector3 v = s->transform()->position() - pos;
        const float dot = Vector3::Dot(dir, v);
        // Controls behind or exactly level with this one are no match, but the one farthest back
        // is remembered for wrapping. A control at the same position also ends here, so the
        // division below has a non-zero length.
        if (dot <= 0) {
            if (-dot > farthestDot) {
                farthestDot = -dot;
                farthest = s;
            }
            continue;
        }
        // Nearer and more in line scores higher.
        const float score = dot / v.sqrMagnitude();
        if (score > bestScore) {
            bestScore = score;
            best = s;
        }
    }
    // Wrapping applies in the two single-axis modes: in a vertical column, Down from the lowest
    // control goes to the highest.
    if (!best && m_Navigation.wrapAround &&
        (m_Navigation.mode == Navigation::Mode::Horizontal || m_Navigation.mode == Navigation::Mode::Vertical))
        return farthest;
    return best;
}

// Explicit mode returns the named neighbour, possibly null, without a search. Otherwise the
// direction is turned by the control's rotation, so left means the control's own left. Vertical
// and None give null.
Selectable* Selectable::FindSelectableOnLeft() const {
    if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnLeft.get();
    if (m_Navigation.mode == Navigation::Mode::Horizontal || m_Navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3(-1, 0, 0));
    return nullptr;
}
Selectable* Selectable::FindSelectableOnRight() const {
    if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnRight.get();
    if (m_Navigation.mode == Navigation::Mode::Horizontal || m_Navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3(1, 0, 0));
    return nullptr;
}
Selectable* Selectable::FindSelectableOnUp() const {
    if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnUp.get();
    if (m_Navigation.mode == Navigation::Mode::Vertical || m_Navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3(0, 1, 0));
    return nullptr;
}
Selectable* Selectable::FindSelectableOnDown() const {
    if (m_Navigation.mode == Navigation::Mode::Explicit) return m_Navigation.selectOnDown.get();
    if (m_Navigation.mode == Navigation::Mode::Vertical || m_Navigation.mode == Navigation::Mode::Automatic)
        return FindSelectable(transform()->rotation() * Vector3(0, -1, 0));
    return nullptr;
}

void Selectable::Navigate(AxisEventData& e, Selectable* next) {
    // Explicit neighbours come without any check, so an inactive one is refused here and the
    // event's selected object stays as it was.
    if (next && next->isActiveAndEnabled()) e.set_selectedObject(next->sceneObject());
}

void Selectable::OnMove(AxisEventData& e) {
    switch (e.moveDir) {
        case MoveDirection::Left: Navigate(e, FindSelectableOnLeft()); break;
        case MoveDirection::Right: Navigate(e, FindSelectableOnRight()); break;
        case MoveDirection::Up: Navigate(e, FindSelectableOnUp()); break;
        case MoveDirection::Down: Navigate(e, FindSelectableOnDown()); break;
        case MoveDirection::None: break;
    }
}

void Selectable::BindType(engine::ComponentTypeBuilder<Selectable>& b) {
    // Values nested in the colour block, sprite state and navigation go through accessor pairs,
    // since a member pointer cannot reach inside a nested struct. These setters only store; the
    // look follows at the next state transition.
    b.Name("Selectable")
        .Base<engine::Behaviour>()
        .Field("m_Interactable", &Selectable::m_Interactable)
        .Field("m_Transition", &Selectable::m_Transition)
        .Field("m_TargetGraphic", &Selectable::m_TargetGraphic)
        .Property("m_NavigationMode", &Selectable::authoredNavigationMode, &Selectable::set_authoredNavigationMode)
        .Property("m_NormalColor", &Selectable::authoredNormalColor, &Selectable::set_authoredNormalColor)
        .Property("m_HighlightedColor", &Selectable::authoredHighlightedColor, &Selectable::set_authoredHighlightedColor)
        .Property("m_PressedColor", &Selectable::authoredPressedColor, &Selectable::set_authoredPressedColor)
        .Property("m_SelectedColor", &Selectable::authoredSelectedColor, &Selectable::set_authoredSelectedColor)
        .Property("m_DisabledColor", &Selectable::authoredDisabledColor, &Selectable::set_authoredDisabledColor)
        .Property("m_FadeDuration", &Selectable::authoredFadeDuration, &Selectable::set_authoredFadeDuration)
        .Property("m_HighlightedSprite", &Selectable::authoredHighlightedSprite, &Selectable::set_authoredHighlightedSprite)
        .Property("m_PressedSprite", &Selectable::authoredPressedSprite, &Selectable::set_authoredPressedSprite)
        .Property("m_DisabledSprite", &Selectable::authoredDisabledSprite, &Selectable::set_authoredDisabledSprite);
    InvokableMethods::Register({"Selectable.interactable", InvokableMethods::Argument::Bool,
                                [](engine::Object* t, const std::string& a) {
                                    auto* s = dynamic_cast<Selectable*>(t);
                                    if (!s) return false;
                                    // Only the exact text "true" enables the control; "True" or
                                    // "1" would disable it.
                                    s->set_interactable(a == "true");
                                    return true;
                                }});
}

}  // namespace vanta::ui
