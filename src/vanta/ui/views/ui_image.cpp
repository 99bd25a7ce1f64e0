/*
 * Keeps an image's sprite in step with its atlas and sprite name, both of whose setters end in
 * UpdateSprite when the value differs.
 */
#include "vanta/ui/views/ui_image.h"

namespace vanta {

void UIImage::Awake() {
    ui::Image::Awake();
    if (!sprite() && m_Atlas && !m_SpriteName.empty()) UpdateSprite();
}

void UIImage::set_atlas(UIAtlas* a) {
    // Sprites changed inside the same atlas are not noticed here; they need a call to
    // UpdateSprite.
    if (m_Atlas.get() == a) return;
    m_Atlas = a;
    UpdateSprite();
}

void UIImage::set_spriteName(std::string name) {
    if (m_SpriteName == name) return;
    m_SpriteName = std::move(name);
    UpdateSprite();
}

void UIImage::UpdateSprite() {
    if (!m_Atlas || m_SpriteName.empty()) {
        set_sprite(nullptr);
        return;
    }
    engine::Sprite* s = m_Atlas->GetSprite(m_SpriteName);
    // A name the atlas cannot answer clears the sprite and leaves the size alone.
    set_sprite(s);
    if (m_ForceNativeSize && s) SetNativeSize();
}

void UIImage::BindType(engine::ComponentTypeBuilder<UIImage>& b) {
    b.Name("UIImage")
        .Base<ui::Image>()
        .Field("m_Atlas", &UIImage::m_Atlas)
        .Field("m_SpriteName", &UIImage::m_SpriteName)
        .Field("m_ForceNativeSize", &UIImage::m_ForceNativeSize);
}

}  // namespace vanta
