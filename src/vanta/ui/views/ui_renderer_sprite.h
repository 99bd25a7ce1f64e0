// A 2D sprite renderer whose sprite is picked by atlas and name.
#pragma once

#include <string>

#include "platform/render/renderers.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta {

class UIRendererSprite : public engine::Behaviour {
public:
    UIRendererSprite() = default;

    UIAtlas* atlas() const { return m_Atlas.get(); }
    void set_atlas(UIAtlas* a) { m_Atlas = a; }
    render::SpriteRenderer* spriteRenderer() const { return m_Renderer.get(); }
    void set_spriteRenderer(render::SpriteRenderer* r) { m_Renderer = r; }

    // A different name is stored and the renderer's sprite looked up again:
    // none without an atlas or for an empty name, else the atlas's sprite.
    const std::string& spriteName() const noexcept { return m_SpriteName; }
    void set_spriteName(std::string name);

    void Reset() {}

    static void BindType(engine::ComponentTypeBuilder<UIRendererSprite>& b);

protected:
    // Without an authored renderer, the one on the same object; authored with an
    // atlas and a name but no sprite, the sprite comes from the atlas.
    void Awake() override;

private:
    void UpdateSprite();

    engine::ObjRef<UIAtlas> m_Atlas;
    std::string m_SpriteName;
    engine::ObjRef<render::SpriteRenderer> m_Renderer;
};

}  // namespace vanta
