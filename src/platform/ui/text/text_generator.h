// The text generator: shapes a text with HarfBuzz (one run per face, size and
// style), breaks it into lines and lays it out in its box.
//
// The output contract the rich-text effects index by:
// - a character is a UTF-16 unit of the text; the character list has one entry per
//   unit plus one terminal character beyond the text;
// - every character owns exactly four vertices 4c .. 4c+3: top-left, top-right,
//   bottom-right, bottom-left. Characters that draw nothing (spaces, tag units,
//   line breaks, the second unit of a surrogate pair, truncated lines, the
//   terminal) have four vertices on one point with UV (0, 0), a transparent texel;
// - tag units and other invisible characters have a width of 0 or less;
// - the line list gives each line's first character, height and top y.
// Positions are in pixels (y up) relative to the box's pivot.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/ui/text/glyph_atlas.h"
#include "platform/ui/text/rich_text.h"
#include "platform/ui/text/text_settings.h"

namespace vanta::ui {

struct TextVertex {
    Vector3 position;
    Color32 color;
    Vector2 uv0;
};

struct TextCharacter {
    // Pen position before the character, at the top of its line.
    Vector2 cursorPos;
    // Advance; 0 or less for characters that are not drawn.
    float charWidth = 0;
    // 0 draws with the font's material; a material tag or quad gives other indices.
    int material = 0;
};

struct TextLine {
    int startCharIdx = 0;
    float height = 0;
    float topY = 0;
    // Space above the glyphs' ascent (line spacing beyond 1).
    float leading = 0;
};

class TextGenerator {
public:
    TextGenerator() = default;
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Lays out UTF-8 text (invalid bytes are kept as their own units). A call with
    // the same text and settings as the last one does nothing unless the font's
    // atlas was rebuilt since. False when no font face is available at all.
    bool Populate(std::string_view text, const TextSettings& settings);
    // Forgets the cached result: the next Populate lays out again.
    void Invalidate() noexcept { m_Valid = false; }

    // Width of the widest line and height of all lines (vertical overflow, no best
    // fit) at these settings, in the settings' units.
    float GetPreferredWidth(std::string_view text, const TextSettings& settings);
    float GetPreferredHeight(std::string_view text, const TextSettings& settings);

    const std::vector<TextVertex>& verts() const noexcept { return m_Verts; }
    const std::vector<TextCharacter>& characters() const noexcept { return m_Chars; }
    const std::vector<TextLine>& lines() const noexcept { return m_Lines; }
    int vertexCount() const noexcept { return static_cast<int>(m_Verts.size()); }
    int characterCount() const noexcept { return static_cast<int>(m_Chars.size()); }
    int lineCount() const noexcept { return static_cast<int>(m_Lines.size()); }
    // Characters on the kept lines (what fits the box when truncating).
    int characterCountVisible() const noexcept { return m_VisibleChars; }
    // Size used after best fit (the font size without it).
    int fontSizeUsedForBestFit() const noexcept { return m_SizeUsed; }
    // Box of the drawn glyphs.
    Rect rectExtents() const noexcept { return m_Extents; }
    // The atlas the last Populate drew from (null before, or without a font).
    GlyphAtlas* atlas() const noexcept { return m_Atlas; }

private:
    struct Unit {
        char32_t cp = 0;
        float advance = 0;
        float xOffset = 0;
        float yOffset = 0;
        GlyphAtlas::Glyph glyph;
        std::uint32_t glyphId = 0;
        int face = 0;
        int size = 0;  // raster pixels
        std::uint8_t kind = 0;
    };
    struct Line {
        int start = 0;
        int end = 0;  // one past the last unit
        float width = 0;
        float inkMin = 0;
        float inkMax = 0;
        float height = 0;
        float ascent = 0;
        float leading = 0;
        bool forcedBreak = false;  // a word was cut because it did not fit
    };

    bool Prepare(std::string_view text, const TextSettings& s);
    void Shape(const TextSettings& s, int size);
    // Breaks into lines; true when every word fits the width and every line the height.
    bool Break(const TextSettings& s, bool truncate);
    void Emit(const TextSettings& s);

    std::u16string m_Text;
    std::vector<RichUnit> m_Rich;
    std::vector<RichQuad> m_Quads;
    std::vector<Unit> m_Units;
    std::vector<Line> m_LineData;
    std::vector<std::uint8_t> m_BreakBefore;
    GlyphAtlas* m_Atlas = nullptr;
    int m_Kept = 0;  // lines that fit

    std::vector<TextVertex> m_Verts;
    std::vector<TextCharacter> m_Chars;
    std::vector<TextLine> m_Lines;
    int m_VisibleChars = 0;
    int m_SizeUsed = 0;
    Rect m_Extents;

    bool m_Valid = false;
    std::string m_LastText;
    TextSettings m_LastSettings;
    engine::ObjRef<engine::Font> m_LastFont;
    std::uint32_t m_LastGeneration = 0;
    GlyphAtlas* m_LastAtlas = nullptr;
};

}  // namespace vanta::ui
