// One sprite drawn in the world as a four-vertex mesh through the object's mesh
// renderer. Its vertices carry (0, 1) in the second UV channel (text meshes carry
// (1, 0)), so one material can draw sprites and text: the sprite texture is its
// main texture, the font texture "_FontTex".
#pragma once

#include "platform/engine/assets/mesh.h"
#include "platform/render/renderers.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta {

class CombinedSpriteRenderer : public engine::Behaviour {
public:
    CombinedSpriteRenderer() = default;

    // Setters store a different value and mark the mesh for rebuilding; an equal
    // value does nothing. With an atlas, a new atlas or name looks the sprite up
    // again (none for an empty name); `sprite` is ignored while an atlas is set.
    UIAtlas* atlas() const { return m_Atlas.get(); }
    void set_atlas(UIAtlas* a);
    const std::string& spriteName() const noexcept { return m_SpriteName; }
    void set_spriteName(std::string name);
    engine::Sprite* sprite() const { return m_Sprite.get(); }
    void set_sprite(engine::Sprite* s);
    Color color() const noexcept { return m_Color; }
    void set_color(Color c);
    bool flipX() const noexcept { return m_FlipX; }
    void set_flipX(bool v);
    bool flipY() const noexcept { return m_FlipY; }
    void set_flipY(bool v);
    engine::Material* material() const { return m_Material.get(); }
    void set_material(engine::Material* m);

    // The sprite's size in world units; 0 without a sprite.
    float preferredWidth() const;
    float preferredHeight() const;

    engine::Mesh* mesh() const { return m_Mesh.get(); }
    bool meshDirty() const noexcept { return m_MeshDirty; }
    // Builds the mesh now when it is dirty (the frame does it in LateUpdate).
    void Rebuild();

    void Reset() {}

    static void BindType(engine::ComponentTypeBuilder<CombinedSpriteRenderer>& b);

protected:
    void Awake() override;
    void LateUpdate() override { Rebuild(); }
    void OnDestroy() override;

private:
    void LookUpSprite();
    void BuildMesh();

    engine::ObjRef<UIAtlas> m_Atlas;
    std::string m_SpriteName;
    engine::ObjRef<engine::Sprite> m_Sprite;
    Color m_Color = Color::white();
    bool m_FlipX = false;
    bool m_FlipY = false;
    engine::ObjRef<engine::Material> m_Material;
    engine::ObjRef<engine::Mesh> m_Mesh;
    bool m_MeshDirty = true;
    engine::ObjRef<render::MeshFilter> m_MeshFilter;
    engine::ObjRef<render::MeshRenderer> m_MeshRenderer;
};

}  // namespace vanta
