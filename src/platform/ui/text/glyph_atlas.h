// The glyph atlas of a font: one texture for every size and style of the font
// (and of the fallback faces its text reaches), the main texture of the font's
// material. Glyphs are packed on shelves; a full texture doubles, and one that
// cannot grow any more is cleared and filled again with what is asked next. Both
// move glyphs' UVs, so every text of that font must rebuild: the global
// textureRebuilt event names the font once per request that caused it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/core/math.h"
#include "platform/core/open_hash.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/font.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/ui/text/font_face.h"

namespace vanta::ui {

// What a text needs of one character of a font: its place in the atlas and its
// metrics at the size asked for (pixels, y up, from the pen on the baseline).
struct GlyphRecord {
    Vector2 uvTopLeft;
    Vector2 uvTopRight;
    Vector2 uvBottomRight;
    Vector2 uvBottomLeft;
    // Stored turned a quarter in the texture (corners above already follow it).
    bool rotated = false;
    int minX = 0;
    int maxX = 0;
    int minY = 0;
    int maxY = 0;
    float advance = 0;
    int size = 0;
    FontStyle style = FontStyle::Normal;
};

class GlyphAtlas {
public:
    // A glyph in the texture, in pixels (x, y of its bottom-left texel).
    struct Glyph {
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        int left = 0;  // bitmap left edge from the pen
        int top = 0;   // bitmap top edge above the baseline
    };

    static constexpr int kInitialSize = 256;
    static constexpr int kMaxSize = 4096;
    // The largest texture side (kMaxSize unless lowered, so tests can fill an atlas).
    static int maxSize() noexcept;
    static void set_maxSize(int side) noexcept;

    // The atlas of `font` (null: the default font). Null when the font's data is
    // unusable and no default face exists either.
    static GlyphAtlas* ForFont(engine::Font* font);
    // The default font asset ("DejaVu Sans" over the Debian file), made on first use
    // and again after it was destroyed; null without that file.
    static engine::Font* DefaultFont();
    // Global "font texture rebuilt": the font whose atlas grew or was repacked.
    static inline vanta::Event<engine::Font*> textureRebuilt;
    // Drops every atlas (and their textures and materials).
    static void ResetAll();

    engine::Font* font() const noexcept { return m_Font.get(); }
    // The font's own face first (when its bytes load), then the default chain.
    const std::vector<FontFace*>& faces() const noexcept { return m_Faces; }
    engine::Texture2D* texture();
    // Material with the text shader; its main texture is texture().
    engine::Material* material();
    int width() const noexcept { return m_Width; }
    int height() const noexcept { return m_Height; }
    // Bumped whenever glyph UVs move (growth or repack).
    std::uint32_t generation() const noexcept { return m_Generation; }
    int glyphCount() const noexcept { return static_cast<int>(m_Glyphs.size()); }

    // Puts the characters (UTF-8) at this size and style into the texture.
    void RequestCharacters(std::string_view characters, int size, FontStyle style = FontStyle::Normal);
    // False when the character was never requested at this size and style.
    bool GetCharacterInfo(char32_t ch, GlyphRecord& out, int size, FontStyle style = FontStyle::Normal);

    // --- for the text generator
    // The first face of the chain with a glyph for cp, and that glyph; face 0 and
    // glyph 0 (the missing box) when none has one.
    void FindGlyph(char32_t cp, int& face, std::uint32_t& glyph) const;
    // The glyph at this size and style, rasterised first when needed.
    const Glyph& Get(int face, std::uint32_t glyph, int size, FontStyle style);
    const Glyph* Find(int face, std::uint32_t glyph, int size, FontStyle style) const;
    // UV corners of a glyph in the current texture.
    void Uvs(const Glyph& g, GlyphRecord& out) const;
    // Fires textureRebuilt when the texture was rebuilt since the last call.
    void FlushRebuilt();
    // One warning per font and character.
    void WarnMissing(char32_t cp);

private:
    struct Shelf {
        int y = 0;
        int height = 0;
        int x = 0;
    };

    GlyphAtlas() = default;
    static std::uint64_t Key(int face, std::uint32_t glyph, int size, FontStyle style) noexcept {
        return (static_cast<std::uint64_t>(face & 0xff) << 56) | (static_cast<std::uint64_t>(style) << 54) |
               (static_cast<std::uint64_t>(size & 0x3fffff) << 32) | glyph;
    }
    bool Place(int w, int h, int& x, int& y);
    void Grow();
    void Repack();
    void MakeTexture(int w, int h, const engine::Texture2D* old);

    engine::ObjRef<engine::Font> m_Font;
    std::unique_ptr<FontFace> m_Own;
    std::vector<FontFace*> m_Faces;
    engine::ObjRef<engine::Texture2D> m_Texture;
    engine::ObjRef<engine::Material> m_Material;
    int m_Width = kInitialSize;
    int m_Height = kInitialSize;
    std::vector<Shelf> m_Shelves;
    std::vector<Glyph> m_Glyphs;
    OpenHashMap<std::uint64_t, std::uint32_t> m_Index;
    OpenHashSet<std::uint64_t> m_Warned;
    std::uint32_t m_Generation = 0;
    bool m_Rebuilt = false;

    friend struct AtlasRegistry;
};

}  // namespace vanta::ui
