/*
 * Validates and stores a rectangle of a texture with its border and padding, then derives texture
 * coordinates from them on request. Create checks the geometry before it allocates, and the UV
 * methods divide by the texture's current size each time, so they follow the texture rather than a
 * cached size.
 */
#include "platform/engine/assets/sprite.h"

#include <cmath>

namespace vanta::engine {

Sprite* Sprite::Create(Texture* texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border, Vector4 padding) {
    // Written as a negated comparison so that NaN fails too. Infinity needs the separate isfinite
    // test.
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        throw ArgumentException("Pixels per unit must be positive.", "pixelsPerUnit");
    if (!(rect.width >= 0 && rect.height >= 0 && rect.x >= 0 && rect.y >= 0))
        throw ArgumentException("The sprite rectangle must not be negative.", "rect");
    // The 0.001 tolerance absorbs float rounding at the edge. Without a texture there is no size
    // to check against.
    if (texture && (rect.x + rect.width > texture->width() + 0.001f || rect.y + rect.height > texture->height() + 0.001f))
        throw ArgumentException("The sprite rectangle lies outside the texture.", "rect");
    if (border.x < 0 || border.y < 0 || border.z < 0 || border.w < 0 || border.x + border.z > rect.width + 0.001f ||
        border.y + border.w > rect.height + 0.001f)
        throw ArgumentException("The sprite border does not fit its rectangle.", "border");
    if (padding.x < 0 || padding.y < 0 || padding.z < 0 || padding.w < 0 || padding.x + padding.z > rect.width + 0.001f ||
        padding.y + padding.w > rect.height + 0.001f)
        throw ArgumentException("The sprite padding does not fit its rectangle.", "padding");
    std::unique_ptr<Sprite> s(new Sprite());
    s->m_Texture = texture;
    s->m_Rect = rect;
    s->m_Pivot = pivot;
    s->m_PixelsPerUnit = pixelsPerUnit;
    s->m_Border = border;
    s->m_Padding = padding;
    s->set_name(texture ? texture->name() : std::string());
    return Adopt(std::move(s));
}

// Padding x and y trim the low edges, z and w the high ones. A rectangle at x 10 of width 50 with
// padding 2 and 4 becomes x 12, width 44.
Rect Sprite::textureRect() const noexcept {
    return {m_Rect.x + m_Padding.x, m_Rect.y + m_Padding.y, m_Rect.width - m_Padding.x - m_Padding.z,
            m_Rect.height - m_Padding.y - m_Padding.w};
}

Vector4 Sprite::outerUV() const noexcept {
    Texture* t = m_Texture.get();
    // A missing or empty texture gives the full unit square, which also avoids dividing by zero.
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    Rect r = textureRect();
    float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    return {r.x / w, r.y / h, (r.x + r.width) / w, (r.y + r.height) / h};
}

// Insets the border from the full rectangle, not from the padded one. With x 10, width 50, borders
// of 5 and a texture 100 wide, u runs from 0.15 to 0.55.
Vector4 Sprite::innerUV() const noexcept {
    Texture* t = m_Texture.get();
    if (!t || t->width() <= 0 || t->height() <= 0) return {0, 0, 1, 1};
    float w = static_cast<float>(t->width()), h = static_cast<float>(t->height());
    return {(m_Rect.x + m_Border.x) / w, (m_Rect.y + m_Border.y) / h, (m_Rect.x + m_Rect.width - m_Border.z) / w,
            (m_Rect.y + m_Rect.height - m_Border.w) / h};
}

// Reports the texture only while it exists, so the list receives no null.
void Sprite::CollectReferences(std::vector<Object*>& out) const {
    if (Texture* t = m_Texture.get()) out.push_back(t);
}

}  // namespace vanta::engine
