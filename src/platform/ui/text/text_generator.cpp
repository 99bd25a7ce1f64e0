/*
 * Turns a UTF-8 string and its settings into vertices, characters, lines and extents. Prepare
 * finds the atlas and the style of each UTF-16 unit, Shape fills m_Units with glyphs and advances,
 * Break cuts them into m_LineData, and Emit places the kept lines. Each step reads members the one
 * before it wrote, so the order is fixed. Populate repeats Shape and Break to search for a
 * best-fit size, and reuses its last output when nothing changed; the measuring calls stop after
 * Break. Layout runs in scaled pixels, and results are divided by the scale factor.
 */
#include "platform/ui/text/text_generator.h"

#include <hb.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/core/utf.h"
#include "platform/ui/text/line_breaking.h"

namespace vanta::ui {

namespace {

// What Shape decided about a unit; Break and Emit choose their handling by it. Shape assigns an
// advance only to kGlyph, kTab and kQuad.
enum Kind : std::uint8_t {
    kGlyph,     // shaped, drawn from the atlas
    kMerged,    // shaped into the glyph of an earlier unit (or the second half of a pair)
    kTag,       // rich-text tag unit
    kQuad,      // first unit of a quad tag
    kNewline,
    kTab,
    kControl,   // other control characters: nothing at all
    kNoSize,    // font size 0 or less
};

// Slack in pixels for summed float advances, so that text set into an extent of its own measured
// size does not wrap or overflow through rounding.
constexpr float kFitEpsilon = 0.01f;
// Glyphs are never rasterised larger: a size tag of 99999 must not ask FreeType
// for a bitmap of gigabytes.
constexpr float kMaxRasterSize = 1024;
// A tab is a fixed advance of this many spaces; it does not align to tab stops.
constexpr int kTabSpaces = 4;

// Ligatures would fold several characters into one glyph; every character must
// keep its own quad.
const hb_feature_t kFeatures[] = {
    {HB_TAG('l', 'i', 'g', 'a'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('c', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('d', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('h', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
    {HB_TAG('r', 'l', 'i', 'g'), 0, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END},
};

// One buffer serves all generators and is cleared before each run, so two threads must not shape
// at the same time.
hb_buffer_t* Buffer() {
    static hb_buffer_t* b = hb_buffer_create();
    return b;
}

// Zero-width characters, joiners, direction marks and variation selectors. Fonts often lack them,
// so their absence is not worth a warning.
bool IsIgnorable(char32_t c) {
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x2060 && c <= 0x2064) || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

// Halves go up for negative values too: -2.5 gives -2, where std::round would give -3. Positions
// on both sides of the pivot therefore round in the same direction.
float Round(float v) { return std::floor(v + 0.5f); }

// Pixels to rasterise at: whole, 0 for nothing (NaN included), at most kMaxRasterSize.
int RasterSize(float v) {
    v = Round(v);
    if (!(v > 0)) return 0;
    return static_cast<int>(std::min(v, kMaxRasterSize));
}

}  // namespace

// Fails only when there is no atlas, and then leaves the previous text and styles in place. On
// success m_Rich has exactly one entry per unit of m_Text, which the later steps index without
// checking.
bool TextGenerator::Prepare(std::string_view text, const TextSettings& s) {
    m_Atlas = GlyphAtlas::ForFont(s.font);
    if (!m_Atlas) return false;
    m_Text = utf::Utf8ToUtf16(text);
    const std::size_t n = m_Text.size();
    if (s.richText) {
        ParseRichText(m_Text, s.color, s.fontSize, s.fontStyle, m_Rich, m_Quads);
    } else {
        m_Rich.assign(n, RichUnit{s.color, s.fontSize, 0, s.fontStyle, false, -1});
        m_Quads.clear();
    }
    return true;
}

// Builds m_Units at the given font size, which may be a best-fit trial instead of s.fontSize. It
// first classifies each unit and picks a face, then shapes runs, and last fetches bitmaps and sets
// tab and quad advances.
void TextGenerator::Shape(const TextSettings& s, int size) {
    const std::size_t n = m_Text.size();
    m_Units.assign(n, Unit{});
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    // Size tags shrink along with the base size. With fontSize 20, a trial size of 10 and a scale
    // of 2, a tag of size 30 rasterises at 30 * 0.5 * 2 = 30 pixels.
    const float ratio = s.fontSize > 0 ? static_cast<float>(size) / static_cast<float>(s.fontSize) : 0.0f;
    GlyphAtlas& atlas = *m_Atlas;
    for (std::size_t i = 0; i < n; ++i) {
        Unit& u = m_Units[i];
        const RichUnit& r = m_Rich[i];
        u.size = RasterSize(static_cast<float>(r.size) * ratio * scale);
        const char16_t c = m_Text[i];
        if (size <= 0 || u.size <= 0) {
            u.kind = kNoSize;
            u.size = 0;
        } else if (r.tag) {
            // Only the first unit of a quad tag has an index, so the rest of that tag takes no
            // space.
            u.kind = r.quad >= 0 ? kQuad : kTag;
        } else if (c == u'\n') {
            u.kind = kNewline;
        } else if (c == u'\t') {
            u.kind = kTab;
            u.cp = ' ';
        } else if (c < 0x20 || c == 0x7f) {
            u.kind = kControl;
        } else {
            u.kind = kGlyph;
            u.cp = c;
            if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && m_Text[i + 1] >= 0xDC00 && m_Text[i + 1] <= 0xDFFF &&
                !m_Rich[i + 1].tag) {
                // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
                // 0x1F600. The low half becomes kMerged, and the extra increment keeps the loop
                // from classifying it again.
                u.cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (m_Text[i + 1] - 0xDC00);
                Unit& low = m_Units[i + 1];
                low.kind = kMerged;
                low.size = u.size;
                ++i;
            } else if (c >= 0xD800 && c <= 0xDFFF) {
                // Half of a pair on its own is looked up as the replacement character.
                u.cp = 0xFFFD;
            }
            // This glyph id serves only to choose the face and to warn; shaping overwrites it.
            atlas.FindGlyph(u.cp, u.face, u.glyphId);
            if (u.glyphId == 0 && !IsIgnorable(u.cp)) atlas.WarnMissing(u.cp);
            // After a pair, i already points at the low half, while u still refers to the high
            // one.
            if (i > 0 && m_Units[i].kind == kMerged) m_Units[i].face = u.face;
        }
    }

    // Runs of one face, size and style go to HarfBuzz together.
    hb_buffer_t* buf = Buffer();
    const auto* text16 = reinterpret_cast<const std::uint16_t*>(m_Text.data());
    for (std::size_t i = 0; i < n;) {
        if (m_Units[i].kind != kGlyph) {
            ++i;
            continue;
        }
        const Unit& first = m_Units[i];
        const FontStyle style = m_Rich[i].style;
        std::size_t end = i + 1;
        while (end < n) {
            const Unit& u = m_Units[end];
            // The second half of a pair belongs to the glyph before it and never ends a run.
            if (u.kind == kMerged) {
                ++end;
                continue;
            }
            // A tag unit ends a run even when it changes nothing, so there is no kerning across a
            // tag.
            if (u.kind != kGlyph || u.face != first.face || u.size != first.size || m_Rich[end].style != style) break;
            ++end;
        }
        FontFace& face = *atlas.faces()[first.face];
        for (std::size_t k = i; k < end; ++k) {
            m_Units[k].kind = kMerged;  // until a glyph lands on it
            m_Units[k].glyphId = 0;
        }
        hb_buffer_clear_contents(buf);
        // The whole text is passed with an offset, so HarfBuzz sees the neighbours of the run and
        // its cluster values are direct indices into m_Units.
        hb_buffer_add_utf16(buf, text16, static_cast<int>(n), static_cast<unsigned>(i), static_cast<int>(end - i));
        // Fixed so that glyph order follows text order; Break and Emit add up advances in unit
        // order.
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_set_cluster_level(buf, HB_BUFFER_CLUSTER_LEVEL_MONOTONE_CHARACTERS);
        // Fills in the script and language, which are still unset, from the text just added. It
        // must therefore come after the text and before shaping.
        hb_buffer_guess_segment_properties(buf);
        hb_shape(face.ShapingFont(first.size), buf, kFeatures, std::size(kFeatures));
        unsigned count = 0;
        const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &count);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
        // Synthetic bold makes the glyph wider, so its advance grows as well. A face that is bold
        // by itself already has the right advances.
        const float bold = HasBold(style) && !face.isBold() ? FontFace::EmboldenAdvance(first.size) : 0.0f;
        for (unsigned g = 0; g < count; ++g) {
            const std::size_t c = info[g].cluster;
            if (c < i || c >= end) continue;
            Unit& u = m_Units[c];
            // HarfBuzz positions are read as 64ths of a pixel: 640 is an advance of 10.
            const float adv = static_cast<float>(pos[g].x_advance) / 64.0f;
            if (u.kind == kGlyph) {
                u.advance += adv;  // one character, several glyphs: the first one is drawn
                continue;
            }
            u.kind = kGlyph;
            u.glyphId = info[g].codepoint;
            u.advance = adv + bold;
            u.xOffset = static_cast<float>(pos[g].x_offset) / 64.0f;
            u.yOffset = static_cast<float>(pos[g].y_offset) / 64.0f;
        }
        i = end;
    }

    // Tabs, quads and the glyph bitmaps. A repack while asking clears glyphs
    // fetched earlier in the pass, so the pass repeats until the atlas holds still.
    const auto& faces = atlas.faces();
    // Capped at three passes, so an atlas that repacks each time cannot hold the loop. A pass that
    // leaves the generation unchanged ends it early.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::uint32_t gen = atlas.generation();
        for (std::size_t i = 0; i < n; ++i) {
            Unit& u = m_Units[i];
            switch (u.kind) {
                case kGlyph:
                    u.glyph = atlas.Get(u.face, u.glyphId, u.size, m_Rich[i].style);
                    break;
                case kTab: {
                    int face = 0;
                    std::uint32_t space = 0;
                    atlas.FindGlyph(' ', face, space);
                    u.advance = faces[face]->Advance(space, u.size) * kTabSpaces;
                    break;
                }
                case kQuad: {
                    const RichQuad& q = m_Quads[m_Rich[i].quad];
                    const float qs = static_cast<float>(RasterSize(static_cast<float>(q.size) * ratio * scale));
                    // The width follows the UV rectangle: size 20 with width 0.5 and height 1
                    // advances 10 pixels. A height of zero or less counts as square, and the cap
                    // of 64 bounds very flat rectangles.
                    float aspect = q.uv.height > 0 ? q.uv.width / q.uv.height : 1.0f;
                    aspect = aspect >= 0 ? std::min(aspect, 64.0f) : 0.0f;  // NaN falls to 0 too
                    // Replaces the size of the surrounding text. Being computed from q.size, it
                    // comes out the same when the pass repeats.
                    u.size = static_cast<int>(qs);
                    u.advance = Round(qs * aspect);
                    break;
                }
                default:
                    break;
            }
        }
        if (atlas.generation() == gen) break;
    }
}

// Fills m_LineData and m_Kept, and returns whether the text fits: no word was split and the total
// height is within the extent. Populate uses that result to steer its size search. Truncation
// changes only m_Kept, not the result.
bool TextGenerator::Break(const TextSettings& s, bool truncate) {
    const int n = static_cast<int>(m_Text.size());
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    const bool wrap = s.horizontalOverflow == HorizontalWrapMode::Wrap && s.generationExtents.x > 0;
    const float limit = wrap ? s.generationExtents.x * scale + kFitEpsilon : std::numeric_limits<float>::infinity();

    // Break opportunities, before a unit. Tags sit between the characters they
    // separate: the break goes before the tag, so it moves with what follows.
    m_BreakBefore.assign(static_cast<std::size_t>(n) + 1, 0);
    if (wrap) {
        int prev = -1;
        for (int i = 0; i < n; ++i) {
            const Unit& u = m_Units[i];
            if (u.kind == kNewline) {
                // Forgetting the previous character keeps a break from being recorded across a
                // newline, which ends the line anyway.
                prev = -1;
                continue;
            }
            if (u.kind != kGlyph && u.kind != kTab && u.kind != kQuad) continue;
            const char32_t cp = u.kind == kQuad ? 0xFFFC : u.cp;
            if (prev >= 0) {
                const Unit& p = m_Units[prev];
                const char32_t pc = p.kind == kQuad ? 0xFFFC : p.cp;
                if (linebreak::CanBreakBetween(pc, cp)) {
                    // For "a <b>b" the space is unit 1 and the second letter unit 5. The break
                    // lands on unit 2, the start of the tag. Merged units are skipped first so
                    // that a break never separates them from their glyph.
                    int at = prev + 1;
                    while (at < i && m_Units[at].kind == kMerged) ++at;
                    m_BreakBefore[at] = 1;
                }
            }
            prev = i;
        }
    }

    m_LineData.clear();
    const auto& faces = m_Atlas->faces();
    bool fits = true;
    // Measures the units from start up to end, exclusive, and appends them as a line. A forced
    // break is one inside a word; it marks the whole text as not fitting.
    auto finish = [&](int start, int end, bool forced) {
        Line l;
        l.start = start;
        l.end = end;
        l.forcedBreak = forced;
        float pen = 0, lineHeight = 0;
        bool ink = false;
        for (int i = start; i < end; ++i) {
            const Unit& u = m_Units[i];
            if (u.kind == kGlyph || u.kind == kQuad) {
                const bool space = linebreak::IsSpace(u.cp) && u.kind == kGlyph;
                // Only a visible unit moves the width forward, so trailing spaces do not count and
                // do not shift centred or right-aligned text.
                if (!space) l.width = pen + u.advance;
                float x0 = pen, x1 = pen + u.advance;
                if (u.kind == kGlyph) {
                    // Ink is the extent of the bitmaps, which may start after the pen or reach
                    // past the advance. Emit needs it for alignment by geometry.
                    x0 = pen + u.xOffset + static_cast<float>(u.glyph.left);
                    x1 = x0 + static_cast<float>(u.glyph.width);
                }
                if (!space && (u.kind == kQuad || u.glyph.width > 0)) {
                    l.inkMin = ink ? std::min(l.inkMin, x0) : x0;
                    l.inkMax = ink ? std::max(l.inkMax, x1) : x1;
                    ink = true;
                }
            }
            if (u.kind != kTag && u.kind != kNoSize && u.size > 0) {
                // Line metrics come from the first face even for glyphs of a fallback face, so a
                // foreign character does not change the line height. The largest size on the line
                // decides.
                const FaceMetrics m = faces[0]->Metrics(u.size);
                lineHeight = std::max(lineHeight, m.lineHeight);
                l.ascent = std::max(l.ascent, m.ascender);
                if (u.kind == kQuad) l.ascent = std::max(l.ascent, static_cast<float>(u.size));
            }
            pen += u.advance;
        }
        if (lineHeight <= 0) {
            // A line of tags or an empty line: the size in force where it starts.
            int size = 0;
            // After a final newline, start equals n and the last unit gives the size. Empty text
            // has no unit, so the base font size is used and the line still has a height.
            if (start < n) size = m_Units[start].size;
            else if (n > 0) size = m_Units[n - 1].size;
            else size = RasterSize(static_cast<float>(s.fontSize) * scale);
            if (size > 0) {
                const FaceMetrics m = faces[0]->Metrics(size);
                lineHeight = m.lineHeight;
                l.ascent = m.ascender;
            }
        }
        // With a line height of 20 and a spacing of 1.5 the line is 30 high, of which 10 is
        // leading.
        l.height = lineHeight * s.lineSpacing;
        l.leading = lineHeight * (s.lineSpacing - 1);
        if (!ink) l.inkMin = l.inkMax = 0;
        if (forced) fits = false;
        m_LineData.push_back(l);
    };

    int start = 0, lastBreak = -1;
    float pen = 0;
    bool visibleOnLine = false;
    for (int i = 0; i < n; ++i) {
        const Unit& u = m_Units[i];
        if (u.kind == kNewline) {
            finish(start, i + 1, false);
            start = i + 1;
            pen = 0;
            lastBreak = -1;
            visibleOnLine = false;
            continue;
        }
        if (i > start && m_BreakBefore[i]) lastBreak = i;
        const bool drawn = (u.kind == kGlyph && !linebreak::IsSpace(u.cp)) || u.kind == kQuad;
        // With advances of 10 and a width of 50, "aaa bbb" overflows at the second 'b' (50 + 10).
        // The break before the first 'b' is taken, giving lines of width 30 and 30. Spaces never
        // trigger this, and the first visible unit of a line is accepted however wide it is, so
        // each line makes progress.
        if (drawn && visibleOnLine && pen + u.advance > limit) {
            const bool forced = lastBreak <= start;
            const int next = forced ? i : lastBreak;
            finish(start, next, forced);
            start = next;
            pen = 0;
            // The units between the break and i move to the new line, and their advances have to
            // be counted again there.
            for (int k = next; k < i; ++k) pen += m_Units[k].advance;
            lastBreak = -1;
        }
        if (drawn) visibleOnLine = true;
        pen += u.advance;
    }
    // Runs even for empty text or after a final newline, so m_LineData always holds at least one
    // line. Emit relies on that.
    finish(start, n, false);

    // Truncation keeps the lines that fit the height.
    float total = 0;
    m_Kept = 0;
    const bool bounded = s.generationExtents.y > 0;
    const float maxH = s.generationExtents.y * scale + kFitEpsilon;
    for (const Line& l : m_LineData) {
        total += l.height;
        if (!bounded || total <= maxH) ++m_Kept;
    }
    if (bounded && total > maxH) fits = false;
    if (!truncate) m_Kept = static_cast<int>(m_LineData.size());
    return fits;
}

// Writes the output from m_Units and m_LineData. Every unit, drawn or not, gets a character and
// four vertices at its own index, plus one terminal entry, so callers can index both arrays by
// text position.
void TextGenerator::Emit(const TextSettings& s) {
    const int n = static_cast<int>(m_Text.size());
    const float scale = s.scaleFactor > 0 ? s.scaleFactor : 1.0f;
    const float inv = 1.0f / scale;
    m_Verts.resize(4 * (static_cast<std::size_t>(n) + 1));
    m_Chars.resize(static_cast<std::size_t>(n) + 1);
    m_Lines.clear();

    const float W = s.generationExtents.x * scale, H = s.generationExtents.y * scale;
    // The pivot is the origin and y grows upwards. With W = 100 and pivot x = 0.5 the box runs
    // from -50 to 50.
    const float left = -s.pivot.x * W, right = left + W;
    const float top = (1 - s.pivot.y) * H, bottom = top - H;
    const int anchor = std::clamp(static_cast<int>(s.textAnchor), 0, 8);
    // The nine anchors are read row by row: 5 gives row 1 and column 2, the middle right.
    const int row = anchor / 3, col = anchor % 3;
    const int kept = m_Kept;
    float blockH = 0;
    for (int l = 0; l < kept; ++l) blockH += m_LineData[l].height;
    // Only kept lines count towards the block height, so truncated text is still aligned by what
    // is drawn.
    float y0 = row == 0 ? top : row == 1 ? (top + bottom) / 2 + blockH / 2 : bottom + blockH;
    y0 = Round(y0);

    bool any = false;
    float exMinX = 0, exMinY = 0, exMaxX = 0, exMaxY = 0;
    // Puts all four vertices on one spot, so the unit draws nothing but keeps its place in the
    // arrays. It does not touch the extents.
    auto point = [&](int c, float x, float y, Color32 color) {
        TextVertex* v = &m_Verts[4 * static_cast<std::size_t>(c)];
        for (int k = 0; k < 4; ++k) v[k] = TextVertex{Vector3(x * inv, y * inv, 0), color, Vector2{0, 0}};
    };
    // Corners go clockwise from the top left, each with its matching UV. The extents grow here and
    // nowhere else, so they cover drawn quads only.
    auto quad = [&](int c, float l, float t, float r, float b, Color32 color, const GlyphRecord& uv) {
        TextVertex* v = &m_Verts[4 * static_cast<std::size_t>(c)];
        v[0] = TextVertex{Vector3(l * inv, t * inv, 0), color, uv.uvTopLeft};
        v[1] = TextVertex{Vector3(r * inv, t * inv, 0), color, uv.uvTopRight};
        v[2] = TextVertex{Vector3(r * inv, b * inv, 0), color, uv.uvBottomRight};
        v[3] = TextVertex{Vector3(l * inv, b * inv, 0), color, uv.uvBottomLeft};
        if (!any) {
            exMinX = l, exMaxX = r, exMinY = b, exMaxY = t;
            any = true;
        } else {
            exMinX = std::min(exMinX, l), exMaxX = std::max(exMaxX, r);
            exMinY = std::min(exMinY, b), exMaxY = std::max(exMaxY, t);
        }
    };

    float lineTop = y0, endX = 0, endY = y0;
    bool endSet = false;
    GlyphRecord rec;
    for (int li = 0; li < static_cast<int>(m_LineData.size()); ++li) {
        const Line& L = m_LineData[li];
        if (li >= kept) {
            // Lines that do not fit draw nothing; their characters wait at the end.
            for (int i = L.start; i < L.end; ++i) {
                m_Chars[i] = TextCharacter{Vector2(endX * inv, endY * inv), 0, 0};
                point(i, endX, endY, Color32(m_Rich[i].color));
            }
            continue;
        }
        const float w = s.alignByGeometry ? L.inkMax - L.inkMin : L.width;
        const float off = s.alignByGeometry ? L.inkMin : 0;
        // Subtracting off puts the ink, not the pen, on the edge. Centring ink from 2 to 42 on 0
        // gives 0 - 20 - 2 = -22, and the ink then covers -20 to 20.
        float x0 = col == 0 ? left - off : col == 1 ? (left + right) / 2 - w / 2 - off : right - w - off;
        x0 = Round(x0);
        // Line start and baseline are whole pixels, so bitmaps meet the pixel grid and are not
        // blurred by sampling.
        const float baseline = Round(lineTop - L.ascent);
        m_Lines.push_back(TextLine{L.start, L.height * inv, lineTop * inv, L.leading * inv});
        float pen = x0;
        for (int i = L.start; i < L.end; ++i) {
            const Unit& u = m_Units[i];
            const RichUnit& r = m_Rich[i];
            const Color32 color(r.color);
            TextCharacter& ch = m_Chars[i];
            ch.cursorPos = Vector2(pen * inv, lineTop * inv);
            ch.material = r.material;
            ch.charWidth = 0;
            switch (u.kind) {
                case kGlyph:
                    ch.charWidth = u.advance * inv;
                    if (u.glyph.width > 0) {
                        // The position is rounded for each glyph while pen keeps its fraction, so
                        // rounding errors do not add up along the line.
                        const float l = Round(pen + u.xOffset) + static_cast<float>(u.glyph.left);
                        const float t = baseline + Round(u.yOffset) + static_cast<float>(u.glyph.top);
                        // Read from the atlas at this point because a glyph's place in the texture
                        // can change when the atlas repacks.
                        m_Atlas->Uvs(u.glyph, rec);
                        quad(i, l, t, l + static_cast<float>(u.glyph.width), t - static_cast<float>(u.glyph.height),
                             color, rec);
                    } else {
                        point(i, pen, baseline, color);
                    }
                    break;
                case kQuad: {
                    const RichQuad& q = m_Quads[r.quad];
                    ch.charWidth = u.advance * inv;
                    ch.material = q.material;
                    // V grows upwards, so the top corners take y + height.
                    rec.uvTopLeft = {q.uv.x, q.uv.y + q.uv.height};
                    rec.uvTopRight = {q.uv.x + q.uv.width, q.uv.y + q.uv.height};
                    rec.uvBottomRight = {q.uv.x + q.uv.width, q.uv.y};
                    rec.uvBottomLeft = {q.uv.x, q.uv.y};
                    const float l = Round(pen);
                    quad(i, l, baseline + static_cast<float>(u.size), l + u.advance, baseline, color, rec);
                    break;
                }
                case kTab:
                    ch.charWidth = u.advance * inv;
                    point(i, pen, baseline, color);
                    break;
                default:
                    point(i, pen, baseline, color);
                    break;
            }
            pen += u.advance;
        }
        // Remembers the end of the last kept line for the units of dropped lines and for the
        // terminal character.
        endX = pen;
        endY = lineTop;
        endSet = true;
        lineTop -= L.height;
    }
    // No line was kept, so the terminal character goes where an empty line would start under this
    // alignment.
    if (!endSet) {
        endX = Round(col == 0 ? left : col == 1 ? (left + right) / 2 : right);
        endY = y0;
    }
    // At least one line is reported even when truncation dropped them all.
    if (m_Lines.empty()) {
        const Line& L = m_LineData.front();
        m_Lines.push_back(TextLine{0, L.height * inv, y0 * inv, L.leading * inv});
    }
    // The terminal character.
    const Color32 endColor(n > 0 ? m_Rich[n - 1].color : s.color);
    m_Chars[n] = TextCharacter{Vector2(endX * inv, endY * inv), 0, 0};
    point(n, endX, endY, endColor);
    m_VisibleChars = kept > 0 ? m_LineData[kept - 1].end : 0;
    m_Extents = any ? Rect::MinMaxRect(exMinX * inv, exMinY * inv, exMaxX * inv, exMaxY * inv) : Rect();
}

bool TextGenerator::Populate(std::string_view text, const TextSettings& settings) {
    // The cached output holds only while the atlas is the same and has not repacked, since a new
    // generation makes the stored UVs stale. The text is compared with m_LastText, as a measuring
    // call may have overwritten m_Text.
    if (m_Valid && m_LastAtlas && m_LastFont.get() == settings.font && settings == m_LastSettings &&
        text == m_LastText && GlyphAtlas::ForFont(settings.font) == m_LastAtlas &&
        m_LastAtlas->generation() == m_LastGeneration) {
        // A measuring call with another font may have changed m_Atlas.
        m_Atlas = m_LastAtlas;
        return true;
    }
    // Cleared before work starts, so a failed pass is not taken for a cached one.
    m_Valid = false;
    if (!Prepare(text, settings)) {
        m_Verts.clear();
        m_Chars.clear();
        m_Lines.clear();
        m_VisibleChars = 0;
        m_Extents = Rect();
        return false;
    }
    int size = settings.fontSize;
    if (settings.resizeTextForBestFit && settings.fontSize > 0) {
        // Binary search for the largest size that fits, assuming that smaller sizes fit whenever a
        // larger one does. From 10 to 40 it tries 25 first, then 33 if that fits or 17 if not.
        // When nothing fits, the lower limit is used. Swapped limits collapse to the smaller one
        // at the bottom and still leave a valid range.
        int lo = std::max(1, std::min(settings.resizeTextMinSize, settings.resizeTextMaxSize));
        int hi = std::max(lo, settings.resizeTextMaxSize);
        int best = lo;
        while (lo <= hi) {
            const int mid = lo + (hi - lo) / 2;
            Shape(settings, mid);
            if (Break(settings, false)) {
                best = mid;
                lo = mid + 1;
            } else {
                hi = mid - 1;
            }
        }
        size = best;
    }
    // Needed after the search as well: its last trial may have been a size that did not fit, and
    // m_Units still holds that one.
    Shape(settings, size);
    Break(settings, settings.verticalOverflow == VerticalWrapMode::Truncate);
    Emit(settings);
    m_SizeUsed = size;
    m_Valid = true;
    m_LastText.assign(text);
    m_LastSettings = settings;
    m_LastFont = settings.font;
    // Read after Shape and Emit, so the atlas growth caused by this text does not invalidate its
    // own cache entry.
    m_LastGeneration = m_Atlas->generation();
    m_LastAtlas = m_Atlas;
    // Growth during this pass is announced after the output is complete, so a
    // listener that reads this generator sees the new UVs.
    m_Atlas->FlushRebuilt();
    return true;
}

// Ignores best fit and measures at the plain font size. It overwrites the working members but not
// the vertices, characters and lines of the last Populate. Wrapping still applies when the
// settings ask for it, so the result is the widest wrapped line.
float TextGenerator::GetPreferredWidth(std::string_view text, const TextSettings& settings) {
    if (!Prepare(text, settings)) return 0;
    Shape(settings, settings.fontSize);
    Break(settings, false);
    m_Atlas->FlushRebuilt();
    float w = 0;
    for (const Line& l : m_LineData) w = std::max(w, l.width);
    return w / (settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f);
}

// Counts all lines, including those Populate would truncate, because the height is wanted before a
// box is chosen.
float TextGenerator::GetPreferredHeight(std::string_view text, const TextSettings& settings) {
    if (!Prepare(text, settings)) return 0;
    Shape(settings, settings.fontSize);
    Break(settings, false);
    m_Atlas->FlushRebuilt();
    float h = 0;
    for (const Line& l : m_LineData) h += l.height;
    // Negative line spacing stacks lines upwards; a layout still gets no negative size.
    return std::max(0.0f, h / (settings.scaleFactor > 0 ? settings.scaleFactor : 1.0f));
}

}  // namespace vanta::ui
