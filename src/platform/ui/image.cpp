/*
 * Builds the meshes and layout sizes of UI images. Setters store a changed value and mark what
 * depends on it dirty; OnPopulateMesh later clears the helper and picks a generator by type. The
 * generators take their rectangle from GetPixelAdjustedRect or DrawingRect and their UVs from the
 * active sprite, then append quads, tiles or a triangle fan. Sizes pass from sprite pixels to
 * canvas units by dividing by pixelsPerUnit, in the mesh code and in the layout getters alike.
 * RawImage skips the sprite and draws one quad with its own UV rectangle.
 */
#include "platform/ui/image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

namespace {

constexpr float kPi = 3.14159265358979f;
// Tiling stops adding tiles here (about 65,000 vertices) by growing the tile.
constexpr int kMaxTiles = 16000;

void AddQuad(VertexHelper& vh, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Color32 c) {
    // Read before any vertex is added, so the indices stay right when the helper already holds
    // other quads. Corners go bottom-left, top-left, top-right, bottom-right, and the two
    // triangles share the diagonal from the first to the third.
    int base = vh.currentVertCount();
    vh.AddVert({min.x, min.y, 0}, c, {uvMin.x, uvMin.y});
    vh.AddVert({min.x, max.y, 0}, c, {uvMin.x, uvMax.y});
    vh.AddVert({max.x, max.y, 0}, c, {uvMax.x, uvMax.y});
    vh.AddVert({max.x, min.y, 0}, c, {uvMax.x, uvMin.y});
    vh.AddTriangle(base, base + 1, base + 2);
    vh.AddTriangle(base + 2, base + 3, base);
}

// Fills [min, max] with tiles of `tile` size showing [uvMin, uvMax]; the last
// tile of a row or column is cut short (its UV too).
void AddTiles(VertexHelper& vh, Vector2 min, Vector2 max, Vector2 uvMin, Vector2 uvMax, Vector2 tile, Color32 c) {
    if (max.x <= min.x || max.y <= min.y) return;
    // A sprite whose borders use up its whole width or height leaves no tile size. One tile over
    // the full span then avoids dividing by zero below and a loop that never advances.
    if (tile.x <= 0) tile.x = max.x - min.x;
    if (tile.y <= 0) tile.y = max.y - min.y;
    double count = std::ceil((max.x - min.x) / tile.x) * std::ceil((max.y - min.y) / tile.y);
    if (count > kMaxTiles) {
        // The square root spreads the growth over both axes. With 400 by 160 tiles, 64000 / 16000
        // is 4, so each side doubles and 200 by 80 tiles remain.
        float grow = static_cast<float>(std::sqrt(count / kMaxTiles));
        tile = tile * grow;
    }
    // The small margin stops rounding error from adding a sliver of a tile at the far end.
    for (float y = min.y; y < max.y - 1e-4f; y += tile.y) {
        float y2 = std::min(y + tile.y, max.y);
        // A tile cut short shows the same share of its UV range. With tiles of 10 over a span of
        // 25, the third is 5 high and shows half the range, so the picture isn't squeezed.
        float v2 = uvMin.y + (uvMax.y - uvMin.y) * (y2 - y) / tile.y;
        for (float x = min.x; x < max.x - 1e-4f; x += tile.x) {
            float x2 = std::min(x + tile.x, max.x);
            float u2 = uvMin.x + (uvMax.x - uvMin.x) * (x2 - x) / tile.x;
            AddQuad(vh, {x, y}, {x2, y2}, uvMin, {u2, v2}, c);
        }
    }
}

// Borders shrunk in proportion where the rectangle is smaller than both together.
Vector4 AdjustBorders(Vector4 border, Rect r) {
    // Borders are ordered left, bottom, right, top, so b[axis] and b[axis + 2] are opposite sides
    // of one axis. Borders of 30 and 10 in a width of 20 are scaled by 0.5 to 15 and 5, which meet
    // without overlapping.
    float b[4] = {border.x, border.y, border.z, border.w};
    float size[2] = {r.width, r.height};
    for (int axis = 0; axis < 2; ++axis) {
        float combined = b[axis] + b[axis + 2];
        if (size[axis] < combined && combined != 0) {
            float k = size[axis] / combined;
            b[axis] *= k;
            b[axis + 2] *= k;
        }
    }
    return {b[0], b[1], b[2], b[3]};
}

float NormaliseDegrees(float a) {
    // fmod keeps the sign of its input, so -90 stays -90 here and the next line turns it into 270.
    a = std::fmod(a, 360.0f);
    return a < 0 ? a + 360.0f : a;
}

// Where the ray from p (inside the unit square) at `deg` leaves the square.
Vector2 ExitPoint(Vector2 p, float deg) {
    float rad = deg * kPi / 180.0f;
    Vector2 d{std::cos(rad), std::sin(rad)};
    // The ray can leave only through the sides it heads towards, and the nearest of them wins.
    // From (0.5, 0.5) at 0 degrees, t is 0.5 and the exit is (1, 0.5). Directions almost parallel
    // to a side skip that axis, as dividing by a tiny component would give a meaningless distance.
    float t = INFINITY;
    if (d.x > 1e-6f) t = std::min(t, (1 - p.x) / d.x);
    if (d.x < -1e-6f) t = std::min(t, -p.x / d.x);
    if (d.y > 1e-6f) t = std::min(t, (1 - p.y) / d.y);
    if (d.y < -1e-6f) t = std::min(t, -p.y / d.y);
    if (!std::isfinite(t)) t = 0;
    Vector2 q = p + d * t;
    return {std::clamp(q.x, 0.0f, 1.0f), std::clamp(q.y, 0.0f, 1.0f)};
}

}  // namespace

// ---- properties ----

void Image::set_sprite(engine::Sprite* s) {
    if (m_Sprite.get() == s) return;
    m_Sprite = s;
    // The sprite supplies the texture, the UVs and the preferred size, so more than the vertices
    // has to be refreshed.
    SetAllDirty();
}
void Image::set_overrideSprite(engine::Sprite* s) {
    // Passing null ends the override, and activeSprite falls back to the ordinary sprite.
    if (m_OverrideSprite.get() == s) return;
    m_OverrideSprite = s;
    SetAllDirty();
}
engine::Sprite* Image::activeSprite() const {
    engine::Sprite* o = m_OverrideSprite.get();
    return o ? o : m_Sprite.get();
}
void Image::set_type(Type t) {
    if (m_Type == t) return;
    m_Type = t;
    SetVerticesDirty();
}
void Image::set_preserveAspect(bool v) {
    if (m_PreserveAspect == v) return;
    m_PreserveAspect = v;
    SetVerticesDirty();
}
void Image::set_fillCenter(bool v) {
    if (m_FillCenter == v) return;
    m_FillCenter = v;
    SetVerticesDirty();
}
void Image::set_fillMethod(FillMethod m) {
    if (m_FillMethod == m) return;
    m_FillMethod = m;
    // Origin numbers mean different things per method: 1 is Right for Horizontal but TopLeft for
    // Radial90. Callers must therefore set the method first and the origin after it.
    m_FillOrigin = 0;
    SetVerticesDirty();
}
void Image::set_fillAmount(float v) {
    // Clamping comes before the comparison, so going from 1.5 to 2 counts as no change.
    v = std::clamp(v, 0.0f, 1.0f);
    if (m_FillAmount == v) return;
    m_FillAmount = v;
    SetVerticesDirty();
}
void Image::set_fillClockwise(bool v) {
    if (m_FillClockwise == v) return;
    m_FillClockwise = v;
    SetVerticesDirty();
}
void Image::set_fillOrigin(int o) {
    if (m_FillOrigin == o) return;
    m_FillOrigin = o;
    SetVerticesDirty();
}
void Image::set_pixelsPerUnitMultiplier(float v) {
    // The result of pixelsPerUnit is used as a divisor, so the multiplier is kept above zero.
    v = std::max(0.01f, v);
    if (m_PixelsPerUnitMultiplier == v) return;
    m_PixelsPerUnitMultiplier = v;
    SetVerticesDirty();
}

float Image::pixelsPerUnit() const {
    engine::Sprite* s = activeSprite();
    // A missing sprite or canvas counts as 100. A sprite of 200 on a canvas of 100 gives 2 with a
    // multiplier of 1, so 64 sprite pixels cover 32 canvas units.
    float spritePpu = s ? s->pixelsPerUnit() : 100;
    Canvas* c = canvas();
    float ref = c ? c->referencePixelsPerUnit() : 100;
    return spritePpu / ref * m_PixelsPerUnitMultiplier;
}

bool Image::hasBorder() const {
    engine::Sprite* s = activeSprite();
    if (!s) return false;
    Vector4 b = s->border();
    // One side with a border is enough. The answer decides whether a sliced image gets its nine
    // cells and whether a tiled one has separate edges.
    return b.x + b.y + b.z + b.w > 0;
}

engine::Texture* Image::mainTexture() const {
    if (engine::Sprite* s = activeSprite()) {
        engine::Texture* t = s->texture();
        // A sprite without a texture still draws, as a plain area in the image's colour.
        return t ? t : whiteTexture();
    }
    return Graphic::mainTexture();
}

void Image::SetNativeSize() {
    engine::Sprite* s = activeSprite();
    RectTransform* rt = rectTransform();
    if (!s || !rt) return;
    float ppu = pixelsPerUnit();
    // With both anchors at one point, sizeDelta is the size itself. With anchors apart it would be
    // added to the span between them.
    rt->set_anchorMax(rt->anchorMin());
    rt->set_sizeDelta({s->rect().width / ppu, s->rect().height / ppu});
    SetAllDirty();
}

float Image::minWidth() const {
    engine::Sprite* s = activeSprite();
    // These two types keep their borders at a fixed size, so the rectangle must hold at least
    // both. Borders of 8 and 8 pixels at 2 pixels per unit need a width of 8.
    if (!s || (m_Type != Type::Sliced && m_Type != Type::Tiled)) return 0;
    return (s->border().x + s->border().z) / pixelsPerUnit();
}
float Image::preferredWidth() const {
    engine::Sprite* s = activeSprite();
    return s ? s->rect().width / pixelsPerUnit() : 0;
}
float Image::minHeight() const {
    engine::Sprite* s = activeSprite();
    if (!s || (m_Type != Type::Sliced && m_Type != Type::Tiled)) return 0;
    // The y and w parts are the bottom and top borders.
    return (s->border().y + s->border().w) / pixelsPerUnit();
}
float Image::preferredHeight() const {
    engine::Sprite* s = activeSprite();
    return s ? s->rect().height / pixelsPerUnit() : 0;
}

// ---- geometry ----

Rect Image::DrawingRect(bool shouldPreserveAspect) const {
    Rect r = GetPixelAdjustedRect();
    engine::Sprite* s = activeSprite();
    if (!s) return r;
    Vector4 pad = s->padding();
    Vector2 size = s->rect().size();
    // Both the aspect ratio and the padding fractions below divide by the sprite's size.
    if (size.x <= 0 || size.y <= 0) return r;
    if (shouldPreserveAspect && r.width > 0 && r.height > 0) {
        float spriteRatio = size.x / size.y;
        float rectRatio = r.width / r.height;
        RectTransform* rt = rectTransform();
        Vector2 pivot = rt ? rt->pivot() : Vector2{0.5f, 0.5f};
        // The side that fits is kept and the other shrinks, with the spare space shared out by the
        // pivot. A 2:1 sprite in a 100 by 100 rectangle becomes 50 high and moves up by 25 with a
        // pivot of 0.5, or stays at the bottom with 0.
        if (spriteRatio > rectRatio) {
            float old = r.height;
            r.height = r.width / spriteRatio;
            r.y += (old - r.height) * pivot.y;
        } else {
            float old = r.width;
            r.width = r.height * spriteRatio;
            r.x += (old - r.width) * pivot.x;
        }
    }
    // Padding becomes a fraction of the sprite's size, so it scales with the rectangle: 10 pixels
    // of 100 take off a tenth of the drawn width.
    Vector4 v{pad.x / size.x, pad.y / size.y, (size.x - pad.z) / size.x, (size.y - pad.w) / size.y};
    return Rect::MinMaxRect(r.x + r.width * v.x, r.y + r.height * v.y, r.x + r.width * v.z, r.y + r.height * v.w);
}

void Image::OnPopulateMesh(VertexHelper& vh) {
    // The generators only append, so the previous mesh has to go first.
    vh.Clear();
    if (!activeSprite()) {
        // Filled is handled here too, so that a plain colour without a sprite can still be cut to
        // the fill amount.
        if (m_Type == Type::Filled)
            GenerateFilled(vh);
        else
            Graphic::OnPopulateMesh(vh);
        return;
    }
    switch (m_Type) {
        case Type::Simple:
            GenerateSimple(vh, m_PreserveAspect);
            break;
        case Type::Sliced:
            // Without borders there is nothing to slice, and the whole sprite is stretched with
            // its aspect ignored.
            if (hasBorder())
                GenerateSliced(vh);
            else
                GenerateSimple(vh, false);
            break;
        case Type::Tiled:
            GenerateTiled(vh);
            break;
        case Type::Filled:
            GenerateFilled(vh);
            break;
    }
}

void Image::GenerateSimple(VertexHelper& vh, bool preserveAspect) const {
    Rect r = DrawingRect(preserveAspect);
    engine::Sprite* s = activeSprite();
    Vector4 uv = s ? s->outerUV() : Vector4{0, 0, 1, 1};
    AddQuad(vh, r.min(), r.max(), {uv.x, uv.y}, {uv.z, uv.w}, m_Color);
}

void Image::GenerateSliced(VertexHelper& vh) const {
    // Used without a null check: OnPopulateMesh gets here only with an active sprite.
    engine::Sprite* s = activeSprite();
    Vector4 outer = s->outerUV();
    Vector4 inner = s->innerUV();
    float ppu = pixelsPerUnit();
    Vector4 pad = s->padding() * (1 / ppu);
    Rect r = GetPixelAdjustedRect();
    Vector4 border = AdjustBorders(s->border() * (1 / ppu), r);
    // Four grid lines per axis bound three columns and three rows; x and y are read independently.
    // A width of 100 with side borders of 10 and no padding gives x lines at 0, 10, 90 and 100.
    // The UV lines below use the same indices, so corners keep their size while the middle
    // stretches.
    Vector2 vert[4] = {{pad.x, pad.y}, {border.x, border.y}, {r.width - border.z, r.height - border.w},
                       {r.width - pad.z, r.height - pad.w}};
    for (Vector2& v : vert) v += r.position();
    Vector2 uv[4] = {{outer.x, outer.y}, {inner.x, inner.y}, {inner.z, inner.w}, {outer.z, outer.w}};
    for (int x = 0; x < 3; ++x)
        for (int y = 0; y < 3; ++y) {
            if (!m_FillCenter && x == 1 && y == 1) continue;
            Vector2 mn{vert[x].x, vert[y].y}, mx{vert[x + 1].x, vert[y + 1].y};
            if (mx.x <= mn.x || mx.y <= mn.y) continue;  // a border of zero width
            AddQuad(vh, mn, mx, {uv[x].x, uv[y].y}, {uv[x + 1].x, uv[y + 1].y}, m_Color);
        }
}

void Image::GenerateTiled(VertexHelper& vh) const {
    engine::Sprite* s = activeSprite();
    Vector4 outer = s->outerUV();
    Vector4 inner = s->innerUV();
    float ppu = pixelsPerUnit();
    Rect r = GetPixelAdjustedRect();
    Vector4 border = s->border() * (1 / ppu);
    // The repeating part is the sprite without its borders: 64 units wide with borders of 8 gives
    // a tile of 48. It is worked out before AdjustBorders, so a small rectangle shrinks the
    // borders but not the tile.
    Vector2 tile{(s->rect().width / ppu) - border.x - border.z, (s->rect().height / ppu) - border.y - border.w};
    bool bordered = hasBorder();
    if (!bordered) {
        // Without borders the whole sprite repeats, so the outer UVs apply.
        AddTiles(vh, r.min(), r.max(), {outer.x, outer.y}, {outer.z, outer.w}, tile, m_Color);
        return;
    }
    border = AdjustBorders(border, r);
    float x0 = r.xMin(), x1 = r.xMin() + border.x, x2 = r.xMax() - border.z, x3 = r.xMax();
    float y0 = r.yMin(), y1 = r.yMin() + border.y, y2 = r.yMax() - border.w, y3 = r.yMax();
    Color32 c = m_Color;
    if (m_FillCenter) AddTiles(vh, {x1, y1}, {x2, y2}, {inner.x, inner.y}, {inner.z, inner.w}, tile, c);
    // Edges repeat along their length.
    AddTiles(vh, {x0, y1}, {x1, y2}, {outer.x, inner.y}, {inner.x, inner.w}, {x1 - x0, tile.y}, c);
    // Across the edge the tile is as wide as the edge itself, so the pattern repeats in one
    // direction only. An edge of no thickness is dropped by AddTiles.
    AddTiles(vh, {x2, y1}, {x3, y2}, {inner.z, inner.y}, {outer.z, inner.w}, {x3 - x2, tile.y}, c);
    AddTiles(vh, {x1, y0}, {x2, y1}, {inner.x, outer.y}, {inner.z, inner.y}, {tile.x, y1 - y0}, c);
    AddTiles(vh, {x1, y2}, {x2, y3}, {inner.x, inner.w}, {inner.z, outer.w}, {tile.x, y3 - y2}, c);
    // Corners once.
    auto corner = [&](float ax, float ay, float bx, float by, Vector2 uvA, Vector2 uvB) {
        if (bx > ax && by > ay) AddQuad(vh, {ax, ay}, {bx, by}, uvA, uvB, c);
    };
    corner(x0, y0, x1, y1, {outer.x, outer.y}, {inner.x, inner.y});
    corner(x2, y0, x3, y1, {inner.z, outer.y}, {outer.z, inner.y});
    corner(x0, y2, x1, y3, {outer.x, inner.w}, {inner.x, outer.w});
    corner(x2, y2, x3, y3, {inner.z, inner.w}, {outer.z, outer.w});
}

void Image::GenerateFilled(VertexHelper& vh) const {
    // Too little to see, so the mesh stays empty.
    if (m_FillAmount < 0.001f) return;
    Rect r = DrawingRect(m_PreserveAspect);
    engine::Sprite* s = activeSprite();
    Vector4 uv = s ? s->outerUV() : Vector4{0, 0, 1, 1};
    Color32 c = m_Color;
    float a = m_FillAmount;

    if (m_FillMethod == FillMethod::Horizontal || m_FillMethod == FillMethod::Vertical) {
        Vector2 mn = r.min(), mx = r.max();
        Vector2 uvMin{uv.x, uv.y}, uvMax{uv.z, uv.w};
        bool horizontal = m_FillMethod == FillMethod::Horizontal;
        bool fromEnd = m_FillOrigin == 1;  // Right or Top
        // The references let one piece of code serve both axes. Position and UV are cut by the
        // same share: from 0 to 200 at 0.25, filling from the end starts at 150 and shows the last
        // quarter of the UV range, so the sprite is cropped rather than squeezed.
        float& lo = horizontal ? mn.x : mn.y;
        float& hi = horizontal ? mx.x : mx.y;
        float& ulo = horizontal ? uvMin.x : uvMin.y;
        float& uhi = horizontal ? uvMax.x : uvMax.y;
        if (fromEnd) {
            lo = hi - (hi - lo) * a;
            ulo = uhi - (uhi - ulo) * a;
        } else {
            hi = lo + (hi - lo) * a;
            uhi = ulo + (uhi - ulo) * a;
        }
        AddQuad(vh, mn, mx, uvMin, uvMax, c);
        return;
    }

    // Radial: the part of the rectangle swept by a ray turning around a pivot
    // (the centre, the middle of an edge or a corner), in unit-square terms.
    Vector2 pivot;
    float start, range;
    bool cw = m_FillClockwise;
    // The origin indexes the four-entry tables below, and its setter accepts any int.
    int o = std::clamp(m_FillOrigin, 0, 3);
    if (m_FillMethod == FillMethod::Radial360) {
        // Angles are in degrees, counter-clockwise from the right. This table and the Radial180
        // one list the sides in different orders, each matching its own enum.
        static constexpr float kStart[4] = {-90, 0, 90, 180};  // Bottom, Right, Top, Left
        pivot = {0.5f, 0.5f};
        start = kStart[o];
        range = 360;
    } else if (m_FillMethod == FillMethod::Radial180) {
        static constexpr Vector2 kPivot[4] = {{0.5f, 0}, {0, 0.5f}, {0.5f, 1}, {1, 0.5f}};  // Bottom, Left, Top, Right
        static constexpr float kInto[4] = {90, 0, -90, 180};
        pivot = kPivot[o];
        // kInto points from the pivot into the rectangle, and the sweep starts half its range to
        // one side. For Bottom, clockwise runs from 180 down to 0 and counter-clockwise from 0 up
        // to 180.
        start = kInto[o] + (cw ? 90.0f : -90.0f);
        range = 180;
    } else {
        static constexpr Vector2 kPivot[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};  // BL, TL, TR, BR
        static constexpr float kInto[4] = {45, -45, -135, 135};
        pivot = kPivot[o];
        // The same with a quarter turn: BottomLeft clockwise starts at 90, along the left side,
        // and ends at 0, along the bottom.
        start = kInto[o] + (cw ? 45.0f : -45.0f);
        range = 90;
    }
    if (a >= 0.9999f) {
        AddQuad(vh, r.min(), r.max(), {uv.x, uv.y}, {uv.z, uv.w}, c);
        return;
    }
    float sweep = a * range;
    float dir = cw ? -1.0f : 1.0f;
    // Outline of the swept area: where the ray starts, the corners it passes and where it ends.
    // For Radial360 from Bottom, clockwise at 0.25, these are (0.5, 0), the corner (0, 0) at
    // offset 45, and (0, 0.5) at offset 90.
    std::vector<std::pair<float, Vector2>> ring;  // offset along the sweep, point
    ring.emplace_back(0.0f, ExitPoint(pivot, start));
    for (Vector2 corner : {Vector2{0, 0}, Vector2{0, 1}, Vector2{1, 1}, Vector2{1, 0}}) {
        Vector2 d = corner - pivot;
        // A Radial90 pivot is itself a corner and has no angle from itself.
        if (d.sqrMagnitude() < 1e-8f) continue;
        float ang = std::atan2(d.y, d.x) * 180.0f / kPi;
        float off = NormaliseDegrees(dir * (ang - start));
        // Corners that coincide with either end of the sweep are left out, as they would repeat a
        // point and add an empty triangle.
        if (off > 1e-3f && off < sweep - 1e-3f) ring.emplace_back(off, corner);
    }
    ring.emplace_back(sweep, ExitPoint(pivot, start + dir * sweep));
    // Corners were tested in a fixed order, while the fan needs them in the order the ray meets
    // them.
    std::sort(ring.begin(), ring.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    // One fraction places both position and UV, so the visible part of the sprite stays where it
    // would be in the full quad.
    auto place = [&](Vector2 u) -> UIVertex {
        UIVertex v;
        v.position = {r.x + r.width * u.x, r.y + r.height * u.y, 0};
        v.color = c;
        v.uv0 = {uv.x + (uv.z - uv.x) * u.x, uv.y + (uv.w - uv.y) * u.y};
        return v;
    };
    int base = vh.currentVertCount();
    vh.AddVert(place(pivot));
    for (auto& [off, p] : ring) vh.AddVert(place(p));
    // A fan around the pivot at base: n outline points follow it and give n - 1 triangles.
    for (int i = 1; i + 1 < static_cast<int>(ring.size()) + 1; ++i) vh.AddTriangle(base, base + i, base + i + 1);
}

void Image::BindType(engine::ComponentTypeBuilder<Image>& b) {
    // Binds the members directly, without going through the setters. The override sprite is not
    // among them.
    b.Name("Image")
        .Base<MaskableGraphic>()
        .Field("sprite", &Image::m_Sprite)
        .Field("type", &Image::m_Type)
        .Field("preserveAspect", &Image::m_PreserveAspect)
        .Field("fillCenter", &Image::m_FillCenter)
        .Field("fillMethod", &Image::m_FillMethod)
        .Field("fillAmount", &Image::m_FillAmount)
        .Field("fillClockwise", &Image::m_FillClockwise)
        .Field("fillOrigin", &Image::m_FillOrigin)
        .Field("pixelsPerUnitMultiplier", &Image::m_PixelsPerUnitMultiplier);
}

// ---- raw image ----

void RawImage::set_texture(engine::Texture* t) {
    if (m_Texture.get() == t) return;
    m_Texture = t;
    // The mesh depends on the UV rectangle and not on the texture, so the vertices can stay.
    SetMaterialDirty();
}

void RawImage::set_uvRect(Rect r) {
    if (m_UVRect == r) return;
    m_UVRect = r;
    SetVerticesDirty();
}

engine::Texture* RawImage::mainTexture() const {
    if (engine::Texture* t = m_Texture.get()) return t;
    return Graphic::mainTexture();
}

void RawImage::SetNativeSize() {
    engine::Texture* t = m_Texture.get();
    RectTransform* rt = rectTransform();
    if (!t || !rt) return;
    rt->set_anchorMax(rt->anchorMin());
    // Only the part shown counts: a texture 256 wide with a UV width of 0.5 gives 128. Rounding
    // keeps the size whole.
    rt->set_sizeDelta({std::round(t->width() * m_UVRect.width), std::round(t->height() * m_UVRect.height)});
}

void RawImage::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    Rect r = GetPixelAdjustedRect();
    // The UV corners are passed on without clamping, so a rectangle reaching beyond 0..1 keeps its
    // full extent.
    AddQuad(vh, r.min(), r.max(), {m_UVRect.xMin(), m_UVRect.yMin()}, {m_UVRect.xMax(), m_UVRect.yMax()}, m_Color);
}

void RawImage::BindType(engine::ComponentTypeBuilder<RawImage>& b) {
    b.Name("RawImage").Base<MaskableGraphic>().Field("texture", &RawImage::m_Texture).Field("uvRect", &RawImage::m_UVRect);
}

}  // namespace vanta::ui
