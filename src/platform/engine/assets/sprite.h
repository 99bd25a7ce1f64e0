// Sprites: a rectangle of a texture with a pivot, a nine-slice border, the
// padding left by tight packing and a pixels-per-unit scale.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"

namespace vanta::engine {

class Sprite final : public Asset {
public:
    // rect: pixels of the texture (x, y from the bottom left); pivot: normalised
    // within rect; border and padding: left, bottom, right, top in pixels. Throws
    // ArgumentException when rect leaves the texture or pixelsPerUnit is not positive.
    static Sprite* Create(Texture* texture, Rect rect, Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100,
                          Vector4 border = {}, Vector4 padding = {});

    Texture* texture() const noexcept { return m_Texture.get(); }
    Rect rect() const noexcept { return m_Rect; }
    // Pivot in pixels from the rect's bottom left corner.
    Vector2 pivot() const noexcept { return {m_Pivot.x * m_Rect.width, m_Pivot.y * m_Rect.height}; }
    Vector2 normalizedPivot() const noexcept { return m_Pivot; }
    float pixelsPerUnit() const noexcept { return m_PixelsPerUnit; }
    Vector4 border() const noexcept { return m_Border; }
    Vector4 padding() const noexcept { return m_Padding; }
    // The drawn part of the texture: rect without the padding.
    Rect textureRect() const noexcept;
    // UV rectangle of textureRect (xMin, yMin, xMax, yMax); 0..1 without a texture.
    Vector4 outerUV() const noexcept;
    // UV rectangle inside the border.
    Vector4 innerUV() const noexcept;
    // Size in world units (rect / pixelsPerUnit).
    Vector2 size() const noexcept { return {m_Rect.width / m_PixelsPerUnit, m_Rect.height / m_PixelsPerUnit}; }

    void CollectReferences(std::vector<Object*>& out) const override;

private:
    Sprite() = default;

    ObjRef<Texture> m_Texture;
    Rect m_Rect;
    Vector2 m_Pivot{0.5f, 0.5f};
    float m_PixelsPerUnit = 100;
    Vector4 m_Border;
    Vector4 m_Padding;
};

}  // namespace vanta::engine
