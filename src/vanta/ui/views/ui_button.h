// UIButton: a button that plays the UI button sound when pressed.
// UIToggleButton: a toggle that shows one of two child objects for its state.
#pragma once

#include "platform/ui/controls/button.h"

namespace vanta::game {

class UIButton : public ui::Button {
public:
    UIButton() = default;

    void OnPointerDown(ui::PointerEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<UIButton>& b);
};

}  // namespace vanta::game

namespace vanta {

class UIToggleButton : public ui::Toggle {
public:
    UIToggleButton() = default;

    // On shows m_OnState and hides m_OffState; off the other way round (each only when set).
    void ChangeState(bool isOn);
    engine::SceneObject* onState() const noexcept { return m_OnState.get(); }
    void set_onState(engine::SceneObject* go) noexcept { m_OnState = go; }
    engine::SceneObject* offState() const noexcept { return m_OffState.get(); }
    void set_offState(engine::SceneObject* go) noexcept { m_OffState = go; }

    static void BindType(engine::ComponentTypeBuilder<UIToggleButton>& b);

protected:
    void Awake() override;
    void Start() override;

private:
    engine::ObjRef<engine::SceneObject> m_OnState;
    engine::ObjRef<engine::SceneObject> m_OffState;
};

}  // namespace vanta
