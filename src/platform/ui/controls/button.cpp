/*
 * Implements a push button, an on/off toggle and the group that keeps toggles exclusive. Clicks
 * and submits pass an interactable check, then raise the button's event or flip the toggle. A
 * toggle registers with its group while enabled and reports turning on; the group then turns the
 * other members off, which leads back into the toggles. That loop ends because setting a toggle to
 * the value it already has does nothing.
 */
#include "platform/ui/controls/button.h"

#include <algorithm>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/time.h"
#include "platform/ui/events/invokable.h"

namespace vanta::ui {

// ---- Button

void Button::Press() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    onClick.Invoke();
}

void Button::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    Press();
}

// The click handlers run first and may disable the button, so its state is checked again before
// the pressed look is shown.
void Button::OnSubmit(BaseEventData&) {
    Press();
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    DoStateTransition(SelectionState::Pressed, false);
    m_SubmitFlash = true;
    // A submit has no release to end the pressed look, so a timer does. With a fade of 0.1, a
    // submit at 5.0 ends on the first Update at or after 5.1; another submit moves the end later.
    m_SubmitFlashEnd = engine::Time::unscaledTime() + colors().fadeDuration;
}

void Button::Update() {
    Selectable::Update();
    if (m_SubmitFlash && engine::Time::unscaledTime() >= m_SubmitFlashEnd) {
        m_SubmitFlash = false;
        // Returns to the state that holds now, not the one before the submit, as selection may
        // have moved meanwhile.
        DoStateTransition(currentSelectionState(), false);
    }
}

void Button::BindType(engine::ComponentTypeBuilder<Button>& b) {
    b.Name("Button").Base<Selectable>();
    // A click from an authored trigger: the click handlers, when the button takes clicks.
    InvokableMethods::Register({"Button.Press", InvokableMethods::Argument::None, [](engine::Object* t, const std::string&) {
                                    auto* button = dynamic_cast<Button*>(t);
                                    // The result tells whether the target was a Button, not
                                    // whether the press was accepted: a disabled button still
                                    // returns true.
                                    if (!button) return false;
                                    button->Press();
                                    return true;
                                }});
}

// ---- Toggle

Toggle::~Toggle() = default;

void Toggle::set_group(ToggleGroup* g) {
    SetGroup(g, true);
    PlayEffect();
}

void Toggle::set_graphic(Graphic* g) {
    m_Graphic = g;
    PlayEffect();
}

// Moves the registration from the stored group to g. With setMemberValue false the stored group is
// kept, which lets OnDisable leave the group and OnEnable rejoin it.
void Toggle::SetGroup(ToggleGroup* g, bool setMemberValue) {
    if (ToggleGroup* old = m_Group.get()) old->UnregisterToggle(this);
    if (setMemberValue) m_Group = g;
    const bool active = isActiveAndEnabled();
    if (g && active) g->RegisterToggle(this);
    // Must follow the registration, because the group ignores toggles it does not hold. Joining
    // while on turns the other members off.
    if (g && m_IsOn && active) g->NotifyToggleOn(this);
}

// Applies the value, lets the group correct it, then updates the graphic and raises the event, so
// listeners see the final state.
void Toggle::Set(bool v, bool notify) {
    if (m_IsOn == v) return;
    const bool was = m_IsOn;
    // Stored before the group is asked. If A is on and B turns on, A is then told to turn off, and
    // AnyTogglesOn already finds B, so A may go off. If B is later turned off alone, nothing is on
    // and B is set back.
    m_IsOn = v;
    ToggleGroup* g = m_Group.get();
    if (g && g->isActiveAndEnabled() && isActiveAndEnabled()) {
        // The last toggle on in a group that may not be empty stays on.
        if (m_IsOn || (!g->AnyTogglesOn() && !g->allowSwitchOff())) {
            m_IsOn = true;
            g->NotifyToggleOn(this, notify);
        }
    }
    PlayEffect();
    // The last toggle of a group that keeps one on did not change: no event.
    if (notify && m_IsOn != was) onValueChanged.Invoke(m_IsOn);
}

void Toggle::InternalToggle() {
    if (!isActiveAndEnabled() || !IsInteractable()) return;
    set_isOn(!m_IsOn);
}

void Toggle::PlayEffect() {
    if (Graphic* g = m_Graphic.get()) g->set_enabled(m_IsOn);
}

void Toggle::OnPointerClick(PointerEventData& e) {
    if (e.button != PointerEventData::InputButton::Left) return;
    InternalToggle();
}

void Toggle::OnSubmit(BaseEventData&) { InternalToggle(); }

void Toggle::OnEnable() {
    Selectable::OnEnable();
    SetGroup(m_Group.get(), false);
    PlayEffect();
}

void Toggle::OnDisable() {
    // Leaves the group but keeps m_Group for the next enable.
    SetGroup(nullptr, false);
    Selectable::OnDisable();
}

void Toggle::Start() { PlayEffect(); }

void Toggle::BindType(engine::ComponentTypeBuilder<Toggle>& b) {
    // The fields are bound directly, so a stored m_IsOn does not go through Set; OnEnable brings
    // the group and the graphic into line with it.
    b.Name("Toggle")
        .Base<Selectable>()
        .Field("m_IsOn", &Toggle::m_IsOn)
        .Field("m_Group", &Toggle::m_Group)
        .Field("graphic", &Toggle::m_Graphic)
        .Field("toggleTransition", &Toggle::m_ToggleTransition);
    InvokableMethods::Register({"Toggle.isOn", InvokableMethods::Argument::Bool, [](engine::Object* t, const std::string& a) {
                                    auto* toggle = dynamic_cast<Toggle*>(t);
                                    if (!toggle) return false;
                                    // Only the exact text "true" turns the toggle on; any other
                                    // argument turns it off.
                                    toggle->set_isOn(a == "true");
                                    return true;
                                }});
}

// ---- ToggleGroup

void ToggleGroup::RegisterToggle(Toggle* t) {
    if (!t) return;
    if (std::find(m_Toggles.begin(), m_Toggles.end(), engine::ObjRef<Toggle>(t)) == m_Toggles.end())
        m_Toggles.emplace_back(t);
}

// Also drops references to destroyed toggles. The others keep their order, on which
// GetFirstActiveToggle depends.
void ToggleGroup::UnregisterToggle(Toggle* t) {
    const engine::ObjRef<Toggle> ref(t);
    m_Toggles.erase(std::remove_if(m_Toggles.begin(), m_Toggles.end(),
                                   [&](const engine::ObjRef<Toggle>& x) { return x == ref || !x; }),
                    m_Toggles.end());
}

// Turns off every other member, with or without their events. A toggle that is not registered has
// no effect on the group.
void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback) {
    if (std::find(m_Toggles.begin(), m_Toggles.end(), engine::ObjRef<Toggle>(toggle)) == m_Toggles.end()) return;
    // A copy, because the callbacks may register or unregister toggles while the loop runs.
    const std::vector<engine::ObjRef<Toggle>> list = m_Toggles;
    for (const auto& ref : list) {
        Toggle* t = ref.get();
        if (!t || t == toggle) continue;
        if (sendCallback) t->set_isOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
}

bool ToggleGroup::AnyTogglesOn() const {
    for (const auto& ref : m_Toggles)
        if (Toggle* t = ref.get(); t && t->isOn()) return true;
    return false;
}

// The pointers are a snapshot in registration order and do not track later destruction, so they
// should not be stored.
std::vector<Toggle*> ToggleGroup::ActiveToggles() const {
    std::vector<Toggle*> out;
    for (const auto& ref : m_Toggles)
        if (Toggle* t = ref.get(); t && t->isOn()) out.push_back(t);
    return out;
}

Toggle* ToggleGroup::GetFirstActiveToggle() const {
    for (const auto& ref : m_Toggles)
        if (Toggle* t = ref.get(); t && t->isOn()) return t;
    return nullptr;
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback) {
    const bool old = m_AllowSwitchOff;
    // Without this, Toggle::Set would turn the last member back on. The group can therefore end
    // with none on even when m_AllowSwitchOff is false.
    m_AllowSwitchOff = true;
    const std::vector<engine::ObjRef<Toggle>> list = m_Toggles;
    for (const auto& ref : list) {
        Toggle* t = ref.get();
        if (!t) continue;
        if (sendCallback) t->set_isOn(false);
        else t->SetIsOnWithoutNotify(false);
    }
    m_AllowSwitchOff = old;
}

// Repairs both rules in turn: at least one on, unless switching off is allowed, then at most one
// on. With A off and B and C on, B stays and C goes off.
void ToggleGroup::EnsureValidState() {
    if (!m_AllowSwitchOff && !AnyTogglesOn() && !m_Toggles.empty()) {
        if (Toggle* first = m_Toggles.front().get()) {
            first->set_isOn(true);
            // Toggle::Set tells the group only when toggle and group are both active; this call
            // covers the other cases.
            NotifyToggleOn(first);
        }
    }
    const std::vector<Toggle*> on = ActiveToggles();
    if (on.size() > 1) {
        Toggle* keep = GetFirstActiveToggle();
        for (Toggle* t : on)
            if (t != keep) t->set_isOn(false);
    }
}

void ToggleGroup::BindType(engine::ComponentTypeBuilder<ToggleGroup>& b) {
    // The member list is not a field: toggles fill it by registering when they are enabled.
    b.Name("ToggleGroup").Base<engine::Behaviour>().Field("m_AllowSwitchOff", &ToggleGroup::m_AllowSwitchOff);
}

}  // namespace vanta::ui
