/*
 * Looks up two sprites by name, putting the normal one on the button's image and the pressed one
 * in its sprite-swap state. Awake prepares the button and marks the sprites dirty, Start does the
 * first lookups, and from then on the name setters look up at once.
 */
#include "vanta/ui/views/ui_image_button.h"

#include "platform/engine/objects/scene_object.h"

namespace vanta::game {

void UIImageButton::Awake() {
    Button::Awake();
    set_targetGraphic(GetComponent<ui::Image>());
    set_transition(Transition::SpriteSwap);
    // Set without regard to the setters, so that authored names are looked up in Start too.
    m_SpriteDirty = true;
}

void UIImageButton::Start() {
    Button::Start();
    if (m_SpriteDirty) {
        UpdateNormalSprite();
        UpdatePressedSprite();
        m_SpriteDirty = false;
    }
    m_IsStarted = true;
}

void UIImageButton::set_normalSpriteName(std::string name) {
    if (m_NormalSpriteName == name) return;
    m_NormalSpriteName = std::move(name);
    if (m_IsStarted)
        UpdateNormalSprite();
    else
        m_SpriteDirty = true;
}

void UIImageButton::set_pressedSpriteName(std::string name) {
    if (m_PressedSpriteName == name) return;
    m_PressedSpriteName = std::move(name);
    if (m_IsStarted)
        UpdatePressedSprite();
    else
        m_SpriteDirty = true;
}

engine::Sprite* UIImageButton::Lookup(const std::string& name) const {
    // The atlas is dereferenced unchecked, so callers test it first, as both update methods do.
    return name.empty() ? nullptr : m_Atlas->GetSprite(name);
}

void UIImageButton::UpdateNormalSprite() {
    if (!m_Atlas) return;
    if (ui::Image* img = image()) img->set_sprite(Lookup(m_NormalSpriteName));
}

void UIImageButton::UpdatePressedSprite() {
    if (!m_Atlas) return;
    // The state is taken as a copy, changed in one member and written back through the setter.
    ui::SpriteState state = spriteState();
    state.pressedSprite = Lookup(m_PressedSpriteName);
    set_spriteState(state);
}

void UIImageButton::BindType(engine::ComponentTypeBuilder<UIImageButton>& b) {
    b.Name("UIImageButton")
        .Base<ui::Button>()
        .Field("m_Atlas", &UIImageButton::m_Atlas)
        .Field("m_NormalSpriteName", &UIImageButton::m_NormalSpriteName)
        .Field("m_PressedSpriteName", &UIImageButton::m_PressedSpriteName);
}

}  // namespace vanta::game
