// UI graphics: the base of everything a canvas draws (Image, Text, later raw
// images and meshes). A graphic has a colour, a material (its own or the default
// UI material), a main texture and a raycast target flag; changes mark it dirty so
// the canvas rebuilds its geometry or material in the willRenderCanvases phase.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::engine {

class Graphic : public Behaviour {
public:
    // The built-in "Default UI Material" (shader "UI/Default").
    static Material* defaultGraphicMaterial();

    virtual Material* defaultMaterial() const { return defaultGraphicMaterial(); }
    // The assigned material, or defaultMaterial() when none is assigned.
    virtual Material* material() const;
    // Null goes back to the default material.
    virtual void set_material(Material* m);
    // The material as assigned, null when none.
    Material* assignedMaterial() const noexcept { return m_Material.get(); }
    Material* materialForRendering() const { return material(); }

    Color color() const noexcept { return m_Color; }
    virtual void set_color(Color c);
    bool raycastTarget() const noexcept { return m_RaycastTarget; }
    void set_raycastTarget(bool v) noexcept { m_RaycastTarget = v; }
    // The texture drawn: the material's main texture by default.
    virtual Texture* mainTexture() const;
    // Order among graphics drawn by the same canvas (set by the canvas).
    int depth() const noexcept { return m_Depth; }

    virtual void SetAllDirty();
    virtual void SetVerticesDirty();
    virtual void SetMaterialDirty();
    virtual void SetLayoutDirty();
    bool verticesDirty() const noexcept { return m_VerticesDirty; }
    bool materialDirty() const noexcept { return m_MaterialDirty; }
    bool layoutDirty() const noexcept { return m_LayoutDirty; }
    // Called by the canvas once it rebuilt this graphic.
    void ClearDirty() noexcept { m_VerticesDirty = m_MaterialDirty = m_LayoutDirty = false; }

    static void BindType(ComponentTypeBuilder<Graphic>& b);

protected:
    Graphic() = default;
    void OnEnable() override { SetAllDirty(); }
    void OnDisable() override { SetAllDirty(); }

    ObjRef<Material> m_Material;
    Color m_Color = Color::white();
    bool m_RaycastTarget = true;
    int m_Depth = -1;
    bool m_VerticesDirty = true;
    bool m_MaterialDirty = true;
    bool m_LayoutDirty = true;
};

class Image : public Graphic {
public:
    enum class Type { Simple, Sliced, Tiled, Filled };

    Image() = default;

    // The sprite asset (its own class comes with the sprite loader); may be null.
    Asset* sprite() const noexcept { return m_Sprite.get(); }
    void set_sprite(Asset* s);
    Type type() const noexcept { return m_Type; }
    void set_type(Type t);
    bool preserveAspect() const noexcept { return m_PreserveAspect; }
    void set_preserveAspect(bool v);
    float fillAmount() const noexcept { return m_FillAmount; }
    // Clamped to [0, 1].
    void set_fillAmount(float v);

    static void BindType(ComponentTypeBuilder<Image>& b);

private:
    ObjRef<Asset> m_Sprite;
    Type m_Type = Type::Simple;
    bool m_PreserveAspect = false;
    float m_FillAmount = 1;
};

class Text : public Graphic {
public:
    Text() = default;

    const std::string& text() const noexcept { return m_Text; }
    virtual void set_text(std::string t);
    const std::string& fontName() const noexcept { return m_FontName; }
    void set_fontName(std::string f);
    int fontSize() const noexcept { return m_FontSize; }
    void set_fontSize(int s);
    // 3x3 anchor code (0 upper left ... 8 lower right).
    int alignment() const noexcept { return m_Alignment; }
    void set_alignment(int a);
    bool supportRichText() const noexcept { return m_RichText; }
    void set_supportRichText(bool v);
    float lineSpacing() const noexcept { return m_LineSpacing; }
    void set_lineSpacing(float v);

    static void BindType(ComponentTypeBuilder<Text>& b);

protected:
    std::string m_Text;
    std::string m_FontName = "Arial";
    int m_FontSize = 14;
    int m_Alignment = 0;
    bool m_RichText = true;
    float m_LineSpacing = 1;
};

}  // namespace vanta::engine
