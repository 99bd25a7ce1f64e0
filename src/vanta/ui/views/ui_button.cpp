/*
 * Adds a press sound to the engine's button and a two-object display to its toggle. The toggle
 * updates its objects on value changes, through a listener added in Awake, and once in Start.
 */
#include "vanta/ui/views/ui_button.h"

#include "platform/engine/objects/scene_object.h"
#include "vanta/media/audio_manager.h"

namespace vanta::game {

void UIButton::OnPointerDown(ui::PointerEventData& e) {
    // Played before the base handler, so whatever that handler does with the press has no bearing
    // on the sound.
    AudioManager::PlaySound(AudioManager::kButtonSound);
    Button::OnPointerDown(e);
}

void UIButton::BindType(engine::ComponentTypeBuilder<UIButton>& b) { b.Name("UIButton").Base<ui::Button>(); }

}  // namespace vanta::game

namespace vanta {

void UIToggleButton::ChangeState(bool isOn) {
    if (engine::SceneObject* on = m_OnState.get()) on->SetActive(isOn);
    if (engine::SceneObject* off = m_OffState.get()) off->SetActive(!isOn);
}

void UIToggleButton::Awake() {
    Toggle::Awake();
    onValueChanged.Add([this](bool isOn) { ChangeState(isOn); });
}

void UIToggleButton::Start() {
    Toggle::Start();
    // Shows the starting value, for which no change event need have fired.
    ChangeState(isOn());
}

void UIToggleButton::BindType(engine::ComponentTypeBuilder<UIToggleButton>& b) {
    b.Name("UIToggleButton")
        .Base<ui::Toggle>()
        .Field("m_OnState", &UIToggleButton::m_OnState)
        .Field("m_OffState", &UIToggleButton::m_OffState);
}

}  // namespace vanta
