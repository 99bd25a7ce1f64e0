/*
 * Puts the atlas sprite of a given name on a sprite renderer. Awake settles which renderer that
 * is, and later name changes go through UpdateSprite.
 */
#include "vanta/ui/views/ui_renderer_sprite.h"

#include "platform/engine/objects/scene_object.h"

namespace vanta {

void UIRendererSprite::Awake() {
    if (!m_Renderer) m_Renderer = sceneObject()->GetComponent<render::SpriteRenderer>();
    if (m_Renderer && !m_Renderer->sprite() && m_Atlas && !m_SpriteName.empty()) UpdateSprite();
}

void UIRendererSprite::set_spriteName(std::string name) {
    if (m_SpriteName == name) return;
    m_SpriteName = std::move(name);
    // Before there is a renderer only the name is stored; Awake then does the lookup, provided an
    // atlas is set and the renderer has no sprite.
    UpdateSprite();
}

void UIRendererSprite::UpdateSprite() {
    render::SpriteRenderer* r = m_Renderer.get();
    if (!r) return;
    r->set_sprite(!m_Atlas || m_SpriteName.empty() ? nullptr : m_Atlas->GetSprite(m_SpriteName));
}

void UIRendererSprite::BindType(engine::ComponentTypeBuilder<UIRendererSprite>& b) {
    b.Name("UIRendererSprite")
        .Base<engine::Behaviour>()
        .Field("m_Atlas", &UIRendererSprite::m_Atlas)
        .Field("m_SpriteName", &UIRendererSprite::m_SpriteName)
        .Field("m_Renderer", &UIRendererSprite::m_Renderer);
}

}  // namespace vanta
