/*
 * Keeps one glyph texture per live font and rasterises glyphs into it the first time they are
 * asked for. ForFont finds or builds the atlas; Get looks a glyph up by face, index, size and
 * style, and on a miss renders it, finds room on a shelf and writes its texels. When there is no
 * room the texture grows or is emptied, which raises the generation and sets a flag. FlushRebuilt
 * turns that flag into one event, so callers of Get must flush once their batch is done. Glyphs
 * are stored in texels and turned into UVs on demand, since the same texel has another UV after
 * growth.
 */
#include "platform/ui/text/glyph_atlas.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/test_resets.h"
#include "platform/core/utf.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"

namespace vanta::ui {

using engine::Font;
using engine::Material;
using engine::Shader;
using engine::Texture2D;

// Every atlas, one per live font; entries of destroyed fonts go on the next lookup.
struct AtlasRegistry {
    // Held by pointer, so an atlas keeps its address when the vector grows; ForFont hands out that
    // address.
    std::vector<std::unique_ptr<GlyphAtlas>> atlases;
    engine::ObjRef<Font> defaultFont;
    // The atlas of the latest lookup, a shortcut for runs of requests for the same font. It must
    // be cleared before atlases are erased, or it would dangle.
    GlyphAtlas* last = nullptr;

    static AtlasRegistry& Get() {
        static AtlasRegistry r;
        return r;
    }

    // The atlas refers to its texture and material without owning them through its destructor, so
    // they have to be destroyed before the atlas is dropped.
    static void Release(GlyphAtlas& a) {
        if (a.m_Texture) engine::Engine::DestroyImmediate(a.m_Texture);
        if (a.m_Material) engine::Engine::DestroyImmediate(a.m_Material);
    }

    // Runs when a lookup finds no atlas, just before a new one is added. Atlas pointers of
    // destroyed fonts become invalid here.
    void Purge() {
        last = nullptr;
        std::erase_if(atlases, [](std::unique_ptr<GlyphAtlas>& a) {
            if (a->m_Font) return false;
            Release(*a);
            return true;
        });
    }
};

namespace {
int g_MaxSize = GlyphAtlas::kMaxSize;
// Registers the reset during static initialisation; ForFont mentions the constant so that it
// counts as used.
const bool kReset = vanta::TestResets::Add("GlyphAtlas", 890, &GlyphAtlas::ResetAll);
}  // namespace

int GlyphAtlas::maxSize() noexcept { return g_MaxSize; }
// The limit is read when a glyph is added, so lowering it does not shrink existing textures.
void GlyphAtlas::set_maxSize(int side) noexcept { g_MaxSize = std::clamp(side, kInitialSize, kMaxSize); }

// Pointers from ForFont and DefaultFont are invalid afterwards, and listeners of textureRebuilt
// are dropped as well, so they must subscribe again.
void GlyphAtlas::ResetAll() {
    g_MaxSize = kMaxSize;
    auto& r = AtlasRegistry::Get();
    for (auto& a : r.atlases) AtlasRegistry::Release(*a);
    r.atlases.clear();
    r.last = nullptr;
    if (r.defaultFont) engine::Engine::DestroyImmediate(r.defaultFont);
    r.defaultFont = nullptr;
    textureRebuilt.Clear();
}

Font* GlyphAtlas::DefaultFont() {
    auto& r = AtlasRegistry::Get();
    if (Font* f = r.defaultFont.get()) return f;
    auto bytes = DefaultFaces::LatinBytes();
    if (bytes.empty()) return nullptr;
    r.defaultFont = Font::Create("DejaVu Sans", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    return r.defaultFont.get();
}

GlyphAtlas* GlyphAtlas::ForFont(Font* font) {
    (void)kReset;
    auto& r = AtlasRegistry::Get();
    if (!font) font = DefaultFont();
    if (!font) return nullptr;
    if (r.last && r.last->m_Font.get() == font) return r.last;
    for (auto& a : r.atlases) {
        if (a->m_Font.get() == font) return r.last = a.get();
    }
    r.Purge();
    std::unique_ptr<GlyphAtlas> a(new GlyphAtlas());
    a->m_Font = font;
    const auto& chain = DefaultFaces::Chain();
    // The default font is made from the Latin face's bytes, and that face already leads the chain,
    // so parsing them again would only duplicate it.
    if (font == r.defaultFont.get()) {
        a->m_Faces = chain;
    } else {
        // A font that cannot be parsed still gets an atlas when default faces exist; face 0 is
        // then the first default face.
        try {
            a->m_Own = FontFace::Load(font->data(), font->name());
            a->m_Faces.push_back(a->m_Own.get());
        } catch (const Exception& e) {
            engine::Log::Warning(std::string(e.what()) + " Its texts use the default fonts.");
        }
        for (FontFace* f : chain) a->m_Faces.push_back(f);
    }
    if (a->m_Faces.empty()) return nullptr;
    r.atlases.push_back(std::move(a));
    return r.last = r.atlases.back().get();
}

// Replaces the texture, with an old one copied in or blank when old is null. New texels are white
// with zero alpha, so filtering at glyph edges blends the alpha and not the colour.
void GlyphAtlas::MakeTexture(int w, int h, const Texture2D* old) {
    Texture2D* t = Texture2D::Create("Font Texture " + (m_Font ? m_Font->name() : std::string()), w, h);
    t->set_filterMode(engine::FilterMode::Bilinear);
    t->set_wrapMode(engine::TextureWrapMode::Clamp);
    if (old) {
        // Glyphs keep their texel positions: copy the old texture into the bottom-left.
        engine::PixelBuffer px(static_cast<std::size_t>(w) * h, Color32(255, 255, 255, 0));
        const int ow = old->width(), oh = old->height();
        const auto& src = old->pixels();
        for (int y = 0; y < oh && y < h; ++y)
            std::copy_n(src.begin() + static_cast<std::ptrdiff_t>(y) * ow, std::min(ow, w),
                        px.begin() + static_cast<std::ptrdiff_t>(y) * w);
        t->SetPixels32(px);
    } else {
        engine::PixelBuffer px(static_cast<std::size_t>(w) * h, Color32(255, 255, 255, 0));
        t->SetPixels32(px);
    }
    Texture2D* previous = m_Texture.get();
    m_Texture = t;
    m_Width = w;
    m_Height = h;
    // The material is pointed at the new texture before the previous one is destroyed, so it does
    // not keep a dead one. The previous texture may be old itself, which is why it goes last,
    // after the copy.
    if (Material* m = m_Material.get()) m->set_mainTexture(t);
    if (previous) engine::Engine::DestroyImmediate(previous);
}

// Recovery empties the index and shelves along with the texture, because their positions describe
// texels that are gone. A rebuild is flagged only if glyphs were lost; a first creation has no
// texts to refresh.
Texture2D* GlyphAtlas::texture() {
    if (!m_Texture) {
        // Destroyed from outside (or never made): start over, texts rebuild.
        const bool had = !m_Glyphs.empty();
        m_Glyphs.clear();
        m_Index.Clear();
        m_Shelves.clear();
        MakeTexture(kInitialSize, kInitialSize, nullptr);
        if (had) {
            ++m_Generation;
            m_Rebuilt = true;
        }
    }
    return m_Texture.get();
}

Material* GlyphAtlas::material() {
    if (!m_Material) {
        Shader* s = Shader::Find("UI/Default Font");
        if (!s) s = Shader::Create("UI/Default Font");
        Material* m = Material::Create(s);
        m->set_name("Font Material " + (m_Font ? m_Font->name() : std::string()));
        m_Material = m;
    }
    // Set on every call, since texture() may just have made a new texture.
    m_Material->set_mainTexture(texture());
    return m_Material.get();
}

// Shelf packing: glyphs stand side by side in rows stacked from the bottom up. The size includes
// one empty texel to the right and above, so bilinear filtering does not pick up a neighbour.
// Returns false, changing nothing, when there is no room.
bool GlyphAtlas::Place(int w, int h, int& x, int& y) {
    // Texel (0, 0) stays transparent: a quad with all UVs at (0, 0) draws nothing.
    constexpr int kPad = 1;
    const int needW = w + kPad, needH = h + kPad;
    Shelf* best = nullptr;
    for (Shelf& s : m_Shelves) {
        // A shelf may be at most about half again as tall as needed, so small glyphs do not waste
        // tall rows: a glyph 19 texels high needs 20 and accepts shelves from 20 to 32. The lowest
        // fitting one wins.
        if (s.height >= needH && s.x + needW <= m_Width && s.height <= needH + needH / 2 + 2) {
            if (!best || s.height < best->height) best = &s;
        }
    }
    if (!best) {
        // Shelves are added in rising order, so the last one marks the top of the used area.
        const int top = m_Shelves.empty() ? kPad : m_Shelves.back().y + m_Shelves.back().height;
        if (top + needH > m_Height || kPad + needW > m_Width) return false;
        m_Shelves.push_back({top, needH, kPad});
        best = &m_Shelves.back();
    }
    x = best->x;
    y = best->y;
    best->x += needW;
    return true;
}

// Doubles the shorter side, width first: 256x256 becomes 512x256, then 512x512. Texels and shelves
// stay valid, but UVs change: x = 128 goes from 0.5 to 0.25.
void GlyphAtlas::Grow() {
    int w = m_Width, h = m_Height;
    if (w <= h) w *= 2; else h *= 2;
    MakeTexture(w, h, texture());
    ++m_Generation;
    m_Rebuilt = true;
}

// Forgets every glyph but keeps the texture size. Glyph pointers and references from before are
// invalid.
void GlyphAtlas::Repack() {
    m_Glyphs.clear();
    m_Index.Clear();
    m_Shelves.clear();
    MakeTexture(m_Width, m_Height, nullptr);
    ++m_Generation;
    m_Rebuilt = true;
}

const GlyphAtlas::Glyph* GlyphAtlas::Find(int face, std::uint32_t glyph, int size, FontStyle style) const {
    const std::uint32_t* i = m_Index.Find(Key(face, glyph, size, style));
    return i ? &m_Glyphs[*i] : nullptr;
}

// The reference points into m_Glyphs, so another Get that adds a glyph may invalidate it. Copy
// what is needed before asking for the next one.
const GlyphAtlas::Glyph& GlyphAtlas::Get(int face, std::uint32_t glyph, int size, FontStyle style) {
    if (!m_Texture) texture();  // destroyed from outside: every glyph goes
    const std::uint64_t key = Key(face, glyph, size, style);
    if (const std::uint32_t* i = m_Index.Find(key)) return m_Glyphs[*i];
    Texture2D* tex = m_Texture.get();
    GlyphBitmap bm;
    Glyph g;
    if (face >= 0 && face < static_cast<int>(m_Faces.size()) && m_Faces[face]->Render(glyph, size, style, bm) &&
        bm.width > 0 && bm.height > 0) {
        // The 2 covers the border texel and the padding. A glyph that passes fits an empty texture
        // at the size limit, so the loop below ends after a repack at the latest.
        if (bm.width + 2 > g_MaxSize || bm.height + 2 > g_MaxSize) {
            bm.width = bm.height = 0;  // absurdly large: drawn as nothing
        } else {
            int x = 0, y = 0;
            while (!Place(bm.width, bm.height, x, y)) {
                if (m_Width < g_MaxSize || m_Height < g_MaxSize) {
                    Grow();
                } else {
                    Repack();
                }
                // Growing and repacking destroy the old texture, so the pointer must be fetched
                // again before texels are written.
                tex = m_Texture.get();
            }
            g.x = x;
            g.y = y;
            g.width = bm.width;
            g.height = bm.height;
            g.left = bm.left;
            g.top = bm.top;
            for (int r = 0; r < bm.height; ++r) {
                const std::uint8_t* row = bm.coverage.data() + static_cast<std::size_t>(r) * bm.width;
                // With y = 1 and a height of 10, the bitmap's first row lands on texture row 10
                // and its last on row 1.
                const int ty = y + bm.height - 1 - r;  // texture rows go bottom first
                for (int c = 0; c < bm.width; ++c) tex->SetPixel(x + c, ty, Color32(255, 255, 255, row[c]));
            }
        }
    }
    // Blank, failed and oversized glyphs are stored with no area, so later requests find them
    // instead of rendering again.
    if (bm.width <= 0 || bm.height <= 0) {
        g = Glyph{};
        g.left = bm.left;
        g.top = bm.top;
    }
    // The index is taken after placement because a repack empties m_Glyphs; a position read
    // earlier would be wrong.
    m_Index.Insert(key, static_cast<std::uint32_t>(m_Glyphs.size()));
    m_Glyphs.push_back(g);
    return m_Glyphs.back();
}

// The result depends on the current texture size, so UVs must be computed again when the
// generation changes.
void GlyphAtlas::Uvs(const Glyph& g, GlyphRecord& out) const {
    if (g.width <= 0 || g.height <= 0) {
        out.uvTopLeft = out.uvTopRight = out.uvBottomRight = out.uvBottomLeft = Vector2{0, 0};
        out.rotated = false;
        return;
    }
    const float iw = 1.0f / static_cast<float>(m_Width), ih = 1.0f / static_cast<float>(m_Height);
    const float u0 = g.x * iw, u1 = (g.x + g.width) * iw;
    const float v0 = g.y * ih, v1 = (g.y + g.height) * ih;
    out.uvTopLeft = {u0, v1};
    out.uvTopRight = {u1, v1};
    out.uvBottomRight = {u1, v0};
    out.uvBottomLeft = {u0, v0};
    out.rotated = false;
}

void GlyphAtlas::FindGlyph(char32_t cp, int& face, std::uint32_t& glyph) const {
    for (std::size_t i = 0; i < m_Faces.size(); ++i) {
        if (std::uint32_t g = m_Faces[i]->GlyphIndex(cp)) {
            face = static_cast<int>(i);
            glyph = g;
            return;
        }
    }
    face = 0;
    glyph = 0;
}

void GlyphAtlas::RequestCharacters(std::string_view characters, int size, FontStyle style) {
    if (size <= 0) return;
    // Decoding moves i past the character it reads, so the loop has no step of its own.
    for (std::size_t i = 0; i < characters.size();) {
        const char32_t cp = utf::DecodeUtf8(characters, i);
        int face = 0;
        std::uint32_t glyph = 0;
        FindGlyph(cp, face, glyph);
        if (glyph == 0) WarnMissing(cp);
        Get(face, glyph, size, style);
    }
    FlushRebuilt();
}

// Looks up without rasterising, so it cannot move other glyphs.
bool GlyphAtlas::GetCharacterInfo(char32_t ch, GlyphRecord& out, int size, FontStyle style) {
    int face = 0;
    std::uint32_t glyph = 0;
    FindGlyph(ch, face, glyph);
    const Glyph* g = Find(face, glyph, size, style);
    if (!g) return false;
    Uvs(*g, out);
    out.minX = g->left;
    out.maxX = g->left + g->width;
    out.maxY = g->top;
    // With top 12 and height 14 the bottom is at -2, two pixels below the baseline.
    out.minY = g->top - g->height;
    out.size = size;
    out.style = style;
    out.advance = m_Faces[face]->Advance(glyph, size);
    // Added only where Render also thickens the outline; a face that is bold by design keeps its
    // own advance.
    if (HasBold(style) && !m_Faces[face]->isBold()) out.advance += FontFace::EmboldenAdvance(size);
    return true;
}

void GlyphAtlas::FlushRebuilt() {
    if (!m_Rebuilt) return;
    // Cleared before the event, so a listener that requests glyphs can flag a new rebuild without
    // its being lost.
    m_Rebuilt = false;
    textureRebuilt.Invoke(m_Font.get());
}

void GlyphAtlas::WarnMissing(char32_t cp) {
    if (!m_Warned.Insert(static_cast<std::uint64_t>(cp))) return;
    // Large enough for any value: two characters, up to eight hex digits and the terminator take
    // 11 bytes.
    char code[16];
    std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(cp));
    std::string ch;
    utf::AppendUtf8(ch, cp);
    engine::Log::Warning("Font '" + (m_Font ? m_Font->name() : std::string()) + "' has no glyph for " + code + " '" +
                         ch + "' in any face of its fallback chain; it draws the missing-glyph box.");
}

}  // namespace vanta::ui
