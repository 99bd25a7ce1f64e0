// Controls built on Selectable: Button (a click event), Toggle and ToggleGroup.
#pragma once

#include <vector>

#include "platform/core/delegate.h"
#include "platform/ui/controls/selectable.h"

namespace vanta::ui {

class Button : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    Button() = default;

    // Runs on a left click or a submit while interactable.
    vanta::Event<> onClick;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Button>& b);

protected:
    void Update() override;

private:
    void Press();
    // A submit shows the pressed state for the fade's length.
    bool m_SubmitFlash = false;
    float m_SubmitFlashEnd = 0;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler, public ISubmitHandler {
public:
    enum class ToggleTransition { None = 0, Fade = 1 };

    Toggle() = default;
    ~Toggle() override;

    bool isOn() const noexcept { return m_IsOn; }
    // Sends onValueChanged when the value changes.
    void set_isOn(bool v) { Set(v, true); }
    void SetIsOnWithoutNotify(bool v) { Set(v, false); }
    ToggleGroup* group() const noexcept { return m_Group.get(); }
    void set_group(ToggleGroup* g);
    // The checkmark: shown (enabled) while on.
    Graphic* graphic() const noexcept { return m_Graphic.get(); }
    void set_graphic(Graphic* g);
    ToggleTransition toggleTransition() const noexcept { return m_ToggleTransition; }
    void set_toggleTransition(ToggleTransition t) noexcept { m_ToggleTransition = t; }

    vanta::Event<bool> onValueChanged;

    void OnPointerClick(PointerEventData& e) override;
    void OnSubmit(BaseEventData& e) override;

    static void BindType(engine::ComponentTypeBuilder<Toggle>& b);

protected:
    void OnEnable() override;
    void OnDisable() override;
    void Start() override;

private:
    friend class ToggleGroup;
    void Set(bool v, bool notify);
    void InternalToggle();
    void PlayEffect();
    void SetGroup(ToggleGroup* g, bool setMemberValue);

    bool m_IsOn = true;
    engine::ObjRef<ToggleGroup> m_Group;
    engine::ObjRef<Graphic> m_Graphic;
    ToggleTransition m_ToggleTransition = ToggleTransition::Fade;
};

// At most one toggle of a group is on; with allowSwitchOff none may be, else
// exactly one (once any toggle is in the group).
class ToggleGroup : public engine::Behaviour {
public:
    ToggleGroup() = default;

    bool allowSwitchOff() const noexcept { return m_AllowSwitchOff; }
    void set_allowSwitchOff(bool v) noexcept { m_AllowSwitchOff = v; }

    // Turns the others off (with their events) as `toggle` turns on.
    void NotifyToggleOn(Toggle* toggle, bool sendCallback = true);
    void RegisterToggle(Toggle* toggle);
    void UnregisterToggle(Toggle* toggle);
    bool AnyTogglesOn() const;
    std::vector<Toggle*> ActiveToggles() const;
    Toggle* GetFirstActiveToggle() const;
    void SetAllTogglesOff(bool sendCallback = true);
    // Without allowSwitchOff and with none on, turns the first toggle on.
    void EnsureValidState();
    const std::vector<engine::ObjRef<Toggle>>& toggles() const noexcept { return m_Toggles; }

    static void BindType(engine::ComponentTypeBuilder<ToggleGroup>& b);

protected:
    void Start() override { EnsureValidState(); }
    void OnEnable() override { EnsureValidState(); }

private:
    bool m_AllowSwitchOff = false;
    std::vector<engine::ObjRef<Toggle>> m_Toggles;
};

}  // namespace vanta::ui
