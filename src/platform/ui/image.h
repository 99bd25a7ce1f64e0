// Images: a sprite (or plain colour) drawn as simple, sliced (nine-patch, with
// or without its centre), tiled or filled (part of it, horizontally, vertically
// or radially around a corner, an edge or the centre). RawImage draws a whole
// texture with a UV rectangle.
#pragma once

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/sprite.h"
#include "platform/ui/graphic.h"

namespace vanta::ui {

class Image : public MaskableGraphic {
public:
    enum class Type { Simple = 0, Sliced = 1, Tiled = 2, Filled = 3 };
    enum class FillMethod { Horizontal = 0, Vertical = 1, Radial90 = 2, Radial180 = 3, Radial360 = 4 };
    // Origins per method: horizontal Left/Right, vertical Bottom/Top, radial 90
    // a corner (BottomLeft, TopLeft, TopRight, BottomRight), radial 180 an edge
    // (Bottom, Left, Top, Right), radial 360 where the sweep starts (same).
    enum class OriginHorizontal { Left = 0, Right = 1 };
    enum class OriginVertical { Bottom = 0, Top = 1 };
    enum class Origin90 { BottomLeft = 0, TopLeft = 1, TopRight = 2, BottomRight = 3 };
    enum class Origin180 { Bottom = 0, Left = 1, Top = 2, Right = 3 };
    enum class Origin360 { Bottom = 0, Right = 1, Top = 2, Left = 3 };

    Image() = default;

    engine::Sprite* sprite() const noexcept { return m_Sprite.get(); }
    void set_sprite(engine::Sprite* s);
    // Drawn instead of sprite while set (controls swap sprites this way).
    engine::Sprite* overrideSprite() const noexcept { return m_OverrideSprite.get(); }
    void set_overrideSprite(engine::Sprite* s);
    // The sprite drawn: the override, else the sprite (null draws plain colour).
    engine::Sprite* activeSprite() const;
    Type type() const noexcept { return m_Type; }
    void set_type(Type t);
    bool preserveAspect() const noexcept { return m_PreserveAspect; }
    void set_preserveAspect(bool v);
    bool fillCenter() const noexcept { return m_FillCenter; }
    void set_fillCenter(bool v);
    FillMethod fillMethod() const noexcept { return m_FillMethod; }
    void set_fillMethod(FillMethod m);
    float fillAmount() const noexcept { return m_FillAmount; }
    // Clamped to [0, 1].
    void set_fillAmount(float v);
    bool fillClockwise() const noexcept { return m_FillClockwise; }
    void set_fillClockwise(bool v);
    // One of the origin enums above as int, for the current fill method.
    int fillOrigin() const noexcept { return m_FillOrigin; }
    void set_fillOrigin(int o);
    float pixelsPerUnitMultiplier() const noexcept { return m_PixelsPerUnitMultiplier; }
    void set_pixelsPerUnitMultiplier(float v);

    // Canvas units per sprite pixel: the sprite's pixels per unit over the canvas's reference.
    float pixelsPerUnit() const;
    bool hasBorder() const;
    engine::Texture* mainTexture() const override;
    // The sprite's own size in canvas units (its pixels over pixelsPerUnit).
    void SetNativeSize() override;

    // Layout: the sprite's size (sliced and tiled: the borders as minimum).
    float minWidth() const override;
    float preferredWidth() const override;
    float minHeight() const override;
    float preferredHeight() const override;

    static void BindType(engine::ComponentTypeBuilder<Image>& b);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    // The rectangle drawn (aspect kept when asked) and the sprite's padding removed.
    Rect DrawingRect(bool shouldPreserveAspect) const;
    void GenerateSimple(VertexHelper& vh, bool preserveAspect) const;
    void GenerateSliced(VertexHelper& vh) const;
    void GenerateTiled(VertexHelper& vh) const;
    void GenerateFilled(VertexHelper& vh) const;

    engine::ObjRef<engine::Sprite> m_Sprite;
    engine::ObjRef<engine::Sprite> m_OverrideSprite;
    Type m_Type = Type::Simple;
    bool m_PreserveAspect = false;
    bool m_FillCenter = true;
    FillMethod m_FillMethod = FillMethod::Radial360;
    float m_FillAmount = 1;
    bool m_FillClockwise = true;
    int m_FillOrigin = 0;
    float m_PixelsPerUnitMultiplier = 1;
};

class RawImage : public MaskableGraphic {
public:
    RawImage() = default;

    engine::Texture* texture() const noexcept { return m_Texture.get(); }
    void set_texture(engine::Texture* t);
    // The part of the texture drawn, in UV (0..1 is all of it; larger tiles).
    Rect uvRect() const noexcept { return m_UVRect; }
    void set_uvRect(Rect r);
    engine::Texture* mainTexture() const override;
    // The texture's size times the UV rectangle's.
    void SetNativeSize() override;

    static void BindType(engine::ComponentTypeBuilder<RawImage>& b);

protected:
    void OnPopulateMesh(VertexHelper& vh) override;

private:
    engine::ObjRef<engine::Texture> m_Texture;
    Rect m_UVRect{0, 0, 1, 1};
};

}  // namespace vanta::ui
