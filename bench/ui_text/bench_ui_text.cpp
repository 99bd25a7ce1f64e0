// Text layout against its parts. One 2,000-character paragraph of mixed Chinese
// and English, 20 px, wrapped at 600 px:
//   Generator/Populate   shaping, line breaking and the vertex list (glyphs
//                        already in the atlas), what a text graphic pays per rebuild;
//   Peer/ShapeAndLoad    the same runs shaped with hb_shape and every glyph's
//                        metrics loaded with FT_Load_Glyph, no layout: the baseline;
//   Peer/ShapeOnly       hb_shape alone, the floor under both.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb.h>

#include <string>
#include <vector>

#include "platform/core/utf.h"
#include "platform/ui/text/glyph_atlas.h"
#include "platform/ui/text/text_generator.h"

namespace {

using namespace vanta;
using namespace vanta::ui;

// Repeats the eight pieces in turn until the text holds at least 2,000 UTF-16 units, then trims
// whole characters off the end. Length is counted in units, not bytes: a Chinese character here is
// three bytes but one unit.
std::string Paragraph() {
    const char* pieces[] = {"The quick brown fox ", "跳过了懒惰的狗，", "and keeps running ", "在田野里奔跑。",
                            "Layout must stay fast ", "即使文本很长也要快速排版，", "with words kept whole. ",
                            "中文字符之间可以换行。"};
    std::string out;
    std::size_t units = 0;
    for (int i = 0; units < 2000; i = (i + 1) % 8) {
        out += pieces[i];
        units = utf::Utf16Length(out);
    }
    while (utf::Utf16Length(out) > 2000) {
        // Step back over continuation bytes (10xxxxxx) to the character's lead byte, so the cut
        // never leaves half a character and the string stays valid UTF-8.
        std::size_t cut = out.size() - 1;
        while ((static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
        out.resize(cut);
    }
    return out;
}

TextSettings Settings() {
    TextSettings s;
    s.fontSize = 20;
    s.generationExtents = {600, 0};
    s.pivot = {0, 1};
    s.richText = false;
    return s;
}

void Generator_Populate(benchmark::State& state) {
    const std::string text = Paragraph();
    TextGenerator g;
    const TextSettings s = Settings();
    // This untimed call detects missing fonts and puts the glyphs in the atlas before timing
    // starts.
    if (!g.Populate(text, s)) {
        state.SkipWithError("no font faces");
        return;
    }
    for (auto _ : state) {
        // Text and settings are the same in every iteration, so the previous result is dropped
        // before each timed call.
        g.Invalidate();
        g.Populate(text, s);
        benchmark::DoNotOptimize(g.verts().data());
    }
    state.counters["chars"] = static_cast<double>(g.characterCount() - 1);
    state.counters["lines"] = g.lineCount();
    state.SetItemsProcessed(state.iterations() * (g.characterCount() - 1));
}

// Runs of one face, found the way the generator finds them (first face with the glyph).
struct Run {
    int face;
    // Start and length count UTF-16 units, as hb_buffer_add_utf16 expects.
    unsigned start;
    int length;
};

// Splits the text into consecutive runs that cover it without gaps. The order of faces is their
// priority.
std::vector<Run> Itemize(const std::u16string& t, const std::vector<FontFace*>& faces) {
    std::vector<Run> runs;
    for (std::size_t i = 0; i < t.size();) {
        char32_t cp = t[i];
        std::size_t len = 1;
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < t.size()) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, and len
            // 2 steps over both units.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (t[i + 1] - 0xDC00);
            len = 2;
        }
        // Face 0 also takes characters that no face has a glyph for.
        int face = 0;
        for (std::size_t f = 0; f < faces.size(); ++f) {
            if (faces[f]->GlyphIndex(cp)) {
                face = static_cast<int>(f);
                break;
            }
        }
        if (!runs.empty() && runs.back().face == face)
            runs.back().length += static_cast<int>(len);
        else
            runs.push_back({face, static_cast<unsigned>(i), static_cast<int>(len)});
        i += len;
    }
    return runs;
}

void Peer(benchmark::State& state, bool loadMetrics) {
    const std::u16string text = utf::Utf8ToUtf16(Paragraph());
    const auto& faces = DefaultFaces::Chain();
    if (faces.empty()) {
        state.SkipWithError("no font faces");
        return;
    }
    // FT_Load_Glyph below uses the face's current size, so it is set to the 20 px of Settings();
    // width 0 means the same as the height.
    for (FontFace* f : faces) FT_Set_Pixel_Sizes(f->ftFace(), 0, 20);
    hb_buffer_t* buf = hb_buffer_create();
    const auto* t16 = reinterpret_cast<const std::uint16_t*>(text.data());
    long sum = 0;
    for (auto _ : state) {
        // Splitting into runs is inside the timed loop, so both peers include its cost.
        const std::vector<Run> runs = Itemize(text, faces);
        for (const Run& r : runs) {
            hb_buffer_clear_contents(buf);
            // The whole text is passed with the run's range, so HarfBuzz sees the characters
            // around the run as context.
            hb_buffer_add_utf16(buf, t16, static_cast<int>(text.size()), r.start, r.length);
            // Clearing the buffer also dropped its direction; the guess below fills in only what
            // is still unset, such as the script.
            hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
            hb_buffer_guess_segment_properties(buf);
            hb_shape(faces[r.face]->ShapingFont(20), buf, nullptr, 0);
            if (!loadMetrics) continue;
            unsigned n = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
            FT_Face face = faces[r.face]->ftFace();
            for (unsigned g = 0; g < n; ++g) {
                // After hb_shape, codepoint holds a glyph index rather than a Unicode value, which
                // is what FT_Load_Glyph takes.
                if (FT_Load_Glyph(face, info[g].codepoint, FT_LOAD_DEFAULT) == 0) sum += face->glyph->metrics.horiAdvance;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    hb_buffer_destroy(buf);
    state.SetItemsProcessed(state.iterations() * static_cast<long>(text.size()));
}

void Peer_ShapeAndLoad(benchmark::State& state) { Peer(state, true); }
void Peer_ShapeOnly(benchmark::State& state) { Peer(state, false); }

BENCHMARK(Generator_Populate)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_ShapeAndLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(Peer_ShapeOnly)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
