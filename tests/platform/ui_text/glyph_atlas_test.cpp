// Font faces and glyph atlases: faces from font bytes, the fallback chain,
// synthesized styles, glyph records, growth, repacking and the rebuilt event.
#include <fstream>
#include <iterator>

#include "platform/engine/objects/engine.h"
#include "text_fixture.h"

namespace vanta::ui::test {
namespace {

// Exercises glyph atlases through GlyphAtlas::ForFont, which returns the atlas of a font, or of
// the default font for null. Glyphs are first asked for with RequestCharacters, or by a
// TextGenerator's Populate, and then read back as records with GetCharacterInfo. Those requests
// can grow or repack the shared texture, which moves UVs and raises textureRebuilt, so several
// tests count events and read the records again afterwards. Tests that need the bold face load it
// from disk; a missing file reads as empty bytes, and they skip or stop early.
std::vector<std::uint8_t> ReadBytes(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Texels of the glyph's rectangle that are mostly covered.
int InkIn(const engine::Texture2D& t, const GlyphRecord& r) {
    int ink = 0;
    // UVs are fractions of the texture size, so multiplying by it gives the texel back. The
    // product can land just under the whole number, such as 63.9999, and the cast would then cut
    // it to 63; adding 0.5 first rounds to the nearest.
    const int x0 = static_cast<int>(r.uvBottomLeft.x * t.width() + 0.5f);
    const int y0 = static_cast<int>(r.uvBottomLeft.y * t.height() + 0.5f);
    // The rectangle's size comes from the record's pixel extents, one texel per pixel. Rows count
    // upward from the bottom-left corner.
    for (int y = y0; y < y0 + (r.maxY - r.minY); ++y)
        for (int x = x0; x < x0 + (r.maxX - r.minX); ++x) ink += t.GetPixel(x, y).a > 128;
    return ink;
}

constexpr const char* kBoldPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

using AtlasTest = TextTest;

TEST_F(AtlasTest, DefaultChainIsLatinThenCjk) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(a->faces().size(), 2u);
    EXPECT_EQ(a->faces()[0]->familyName(), "DejaVu Sans");
    // Asking with null and asking for the default font mean the same atlas.
    EXPECT_EQ(a->font(), GlyphAtlas::DefaultFont());
    struct Case {
        char32_t cp;
        int face;
    };
    // Droid Sans Fallback has no Latin letters; DejaVu has no Han or kana.
    for (const Case& c : {Case{U'A', 0}, Case{U'é', 0}, Case{U'中', 1}, Case{U'あ', 1}, Case{U'カ', 1}}) {
        // Starts at -1, which is no valid index, so a lookup that left it untouched would fail the
        // check.
        int face = -1;
        std::uint32_t glyph = 0;
        a->FindGlyph(c.cp, face, glyph);
        EXPECT_EQ(face, c.face) << static_cast<unsigned>(c.cp);
        // Glyph index 0 is the missing-glyph box in TrueType fonts, so a nonzero index shows that
        // the face really has the character.
        EXPECT_NE(glyph, 0u) << static_cast<unsigned>(c.cp);
    }
}

TEST_F(AtlasTest, FontAssetsFromBytesGoFirstInTheirChain) {
    auto bytes = ReadBytes(kBoldPath);
    if (bytes.empty()) GTEST_SKIP() << "no " << kBoldPath;
    engine::Font* bold = engine::Font::Create("Bold", bytes);
    GlyphAtlas* a = GlyphAtlas::ForFont(bold);
    ASSERT_NE(a, nullptr);
    // The font's own face plus the two default faces behind it, which still serve characters the
    // font lacks.
    ASSERT_EQ(a->faces().size(), 3u);
    EXPECT_TRUE(a->faces()[0]->isBold());
    EXPECT_NE(a, GlyphAtlas::ForFont(nullptr));
    // A face that is bold already is not emboldened again: the bold style changes nothing.
    GlyphRecord normal, asBold;
    // Style is part of a glyph's key, so Normal and Bold are asked for separately even though they
    // come out the same for this face.
    a->RequestCharacters("H", 32, FontStyle::Normal);
    a->RequestCharacters("H", 32, FontStyle::Bold);
    ASSERT_TRUE(a->GetCharacterInfo(U'H', normal, 32, FontStyle::Normal));
    ASSERT_TRUE(a->GetCharacterInfo(U'H', asBold, 32, FontStyle::Bold));
    EXPECT_EQ(asBold.maxX - asBold.minX, normal.maxX - normal.minX);
    EXPECT_FLOAT_EQ(asBold.advance, normal.advance);
}

TEST_F(AtlasTest, BytesThatAreNoFontFallBackToTheDefaultsWithAWarning) {
    engine::Font* junk = engine::Font::Create("Junk", std::vector<std::uint8_t>(100, 7));
    GlyphAtlas* a = GlyphAtlas::ForFont(junk);
    ASSERT_NE(a, nullptr);
    // Just the two default faces: the unreadable bytes add no face of their own.
    EXPECT_EQ(a->faces().size(), 2u);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("Junk"), std::string::npos);
    // The warning is not an error for callers: text set in this font is laid out and drawn with
    // the default faces.
    TextGenerator g;
    TextSettings s;
    s.font = junk;
    EXPECT_TRUE(g.Populate("still drawn", s));
    EXPECT_GT(g.characters()[0].charWidth, 0);
}

TEST_F(AtlasTest, SynthesizedStylesWidenAndSlantTheRegularFace) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    for (FontStyle st : {FontStyle::Normal, FontStyle::Bold, FontStyle::Italic, FontStyle::BoldAndItalic})
        a->RequestCharacters("l", 40, st);
    GlyphRecord n, b, i, bi;
    ASSERT_TRUE(a->GetCharacterInfo(U'l', n, 40, FontStyle::Normal));
    ASSERT_TRUE(a->GetCharacterInfo(U'l', b, 40, FontStyle::Bold));
    ASSERT_TRUE(a->GetCharacterInfo(U'l', i, 40, FontStyle::Italic));
    ASSERT_TRUE(a->GetCharacterInfo(U'l', bi, 40, FontStyle::BoldAndItalic));
    const int w = n.maxX - n.minX;
    // Emboldening adds to both the ink width and the advance, while slanting changes the ink and
    // leaves the advance alone, so italic text keeps the line widths of the regular face.
    EXPECT_GT(b.maxX - b.minX, w);
    EXPECT_GT(b.advance, n.advance);
    EXPECT_GT(i.maxX - i.minX, w + 4);  // a tall stem slanted by a fifth of its height
    EXPECT_FLOAT_EQ(i.advance, n.advance);
    EXPECT_GT(bi.maxX - bi.minX, i.maxX - i.minX);
}

TEST_F(AtlasTest, GlyphRecordsAfterRequest) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    GlyphRecord r;
    // GetCharacterInfo does not rasterise by itself; before a request it reports false.
    EXPECT_FALSE(a->GetCharacterInfo(U'Q', r, 24));
    a->RequestCharacters("Q中", 24);
    for (char32_t c : {U'Q', U'中'}) {
        ASSERT_TRUE(a->GetCharacterInfo(c, r, 24)) << static_cast<unsigned>(c);
        EXPECT_FALSE(r.rotated);
        EXPECT_GT(r.advance, 0);
        EXPECT_GT(r.maxX, r.minX);
        EXPECT_GT(r.maxY, r.minY);
        EXPECT_EQ(r.size, 24);
        // Upright: top above bottom, left of right, all inside the texture.
        EXPECT_GT(r.uvTopLeft.y, r.uvBottomLeft.y);
        EXPECT_GT(r.uvTopRight.x, r.uvTopLeft.x);
        EXPECT_EQ(r.uvTopLeft.x, r.uvBottomLeft.x);
        EXPECT_EQ(r.uvTopRight.x, r.uvBottomRight.x);
        for (Vector2 uv : {r.uvTopLeft, r.uvTopRight, r.uvBottomRight, r.uvBottomLeft}) {
            EXPECT_GE(uv.x, 0);
            EXPECT_LE(uv.x, 1);
            EXPECT_GE(uv.y, 0);
            EXPECT_LE(uv.y, 1);
        }
    }
    // The size is part of the key too: a glyph present at 24 is not found at 25.
    EXPECT_FALSE(a->GetCharacterInfo(U'Q', r, 25));
    // The corner texel stays clear (a quad with all UVs at 0 draws nothing), the glyph's texels are not.
    engine::Texture2D* t = a->texture();
    EXPECT_EQ(t->GetPixel(0, 0).a, 0);
    // Read again because r last held the Han glyph from the loop.
    ASSERT_TRUE(a->GetCharacterInfo(U'Q', r, 24));
    EXPECT_GT(InkIn(*t, r), 20);
}

TEST_F(AtlasTest, MaterialUsesTheAtlasAsMainTexture) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    engine::Material* m = a->material();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->shader()->name(), "UI/Default Font");
    EXPECT_EQ(m->mainTexture(), a->texture());
    // The material is made once per atlas; a second call returns the same object, so holders can
    // keep the pointer.
    EXPECT_EQ(a->material(), m);
}

TEST_F(AtlasTest, GrowsByDoublingAndAnnouncesItNamingTheFont) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    engine::Material* m = a->material();
    std::vector<engine::Font*> rebuilt;
    GlyphAtlas::textureRebuilt.Add([&](engine::Font* f) { rebuilt.push_back(f); });
    a->RequestCharacters("a", 20);
    EXPECT_TRUE(rebuilt.empty());
    EXPECT_EQ(a->width(), GlyphAtlas::kInitialSize);
    // Taken after the small request, so that the later comparison sees only what the large one
    // did.
    const std::uint32_t gen = a->generation();
    // Many large CJK glyphs do not fit 256 x 256.
    a->RequestCharacters("的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生", 64);
    EXPECT_GT(a->width() * a->height(), GlyphAtlas::kInitialSize * GlyphAtlas::kInitialSize);
    // A power of two has a single bit set, so n & (n - 1) is 0: 512 & 511 is 0, while 384 & 383 is
    // 256.
    EXPECT_TRUE((a->width() & (a->width() - 1)) == 0 && (a->height() & (a->height() - 1)) == 0);
    EXPECT_GT(a->generation(), gen);
    ASSERT_EQ(rebuilt.size(), 1u);  // once per request, however often it grew
    EXPECT_EQ(rebuilt[0], GlyphAtlas::DefaultFont());
    // The material fetched before the growth must now point at the current texture, otherwise text
    // drawn with it would sample the old one.
    EXPECT_EQ(m->mainTexture(), a->texture());
    EXPECT_EQ(a->texture()->width(), a->width());
    // Glyphs asked before growing are still there and in place.
    GlyphRecord r;
    // Growing changes UVs, so the record is fetched afresh before its texels are counted.
    ASSERT_TRUE(a->GetCharacterInfo(U'a', r, 20));
    EXPECT_GT(InkIn(*a->texture(), r), 10);
}

TEST_F(AtlasTest, FullAtTheLargestSizeItRepacks) {
    // The cap equals the starting size, so the atlas cannot double and has to repack. A 256 x 256
    // texture has room for 16 full cells of 64 x 64, and the request has 40 characters.
    GlyphAtlas::set_maxSize(256);
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    int events = 0;
    GlyphAtlas::textureRebuilt.Add([&](engine::Font*) { ++events; });
    a->RequestCharacters("的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生", 64);
    EXPECT_EQ(a->width(), 256);
    EXPECT_EQ(a->height(), 256);
    EXPECT_EQ(events, 1);
    // Only what came after the repack is left.
    EXPECT_LT(a->glyphCount(), 46);
    GlyphRecord r;
    // The last character of the request is placed after any repack, so it must be present.
    EXPECT_TRUE(a->GetCharacterInfo(U'生', r, 64));
}

TEST_F(AtlasTest, GeneratorLaysOutAgainAfterTheAtlasGrew) {
    TextGenerator g;
    TextSettings s;
    ASSERT_TRUE(g.Populate("abc", s));
    // Kept as plain numbers, because the next Populate rewrites the vertices.
    const float u = g.verts()[0].uv0.x;
    const float v = g.verts()[0].uv0.y;
    GlyphAtlas* a = g.atlas();
    ASSERT_NE(a, nullptr);
    a->RequestCharacters("的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生", 64);
    ASSERT_GT(a->width() * a->height(), GlyphAtlas::kInitialSize * GlyphAtlas::kInitialSize);
    // Text and settings are unchanged, so the generator has to notice the changed atlas in order
    // not to reuse its old UVs.
    ASSERT_TRUE(g.Populate("abc", s));
    // Same texels, bigger texture: the normalised UVs shrink.
    EXPECT_TRUE(g.verts()[0].uv0.x < u || g.verts()[0].uv0.y < v);
}

TEST_F(AtlasTest, RebuildDuringPopulateIsAnnouncedAfterTheOutputIsComplete) {
    TextGenerator g;
    TextSettings s;
    s.fontSize = 64;
    int seen = -1;
    // The handler reads the generator while Populate is still running. An event raised halfway
    // through would see a vertex count other than the final one.
    GlyphAtlas::textureRebuilt.Add([&](engine::Font*) { seen = g.vertexCount(); });
    const std::string text = "的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生";
    ASSERT_TRUE(g.Populate(text, s));
    EXPECT_EQ(seen, g.vertexCount());
    // The UVs read back lie in the texture as it is now.
    GlyphRecord r;
    // The first character is the one to check: it was placed before later glyphs forced the
    // texture to grow, so its UVs must have been updated since.
    ASSERT_TRUE(g.atlas()->GetCharacterInfo(U'的', r, 64));
    EXPECT_FLOAT_EQ(g.verts()[0].uv0.x, r.uvTopLeft.x);
    EXPECT_FLOAT_EQ(g.verts()[0].uv0.y, r.uvTopLeft.y);
}

TEST_F(AtlasTest, MissingGlyphDrawsTheBoxAndWarnsOncePerFontAndCharacter) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    const char32_t missing = 0x10FFFD;  // private use, in no default face
    int face = 0;
    // Starts at 1 so that the 0 below is known to have been written by the lookup.
    std::uint32_t glyph = 1;
    a->FindGlyph(missing, face, glyph);
    ASSERT_EQ(glyph, 0u);
    TextGenerator g;
    // The letter a, then U+10FFFD twice as UTF-8. Each of the two takes a surrogate pair, so in
    // UTF-16 units they begin at 1 and 3.
    const std::string text = "a\xF4\x8F\xBF\xBD\xF4\x8F\xBF\xBD";
    for (int frame = 0; frame < 3; ++frame) {
        // Without this, the second and third round would return the cached layout and never look
        // the glyph up again. With it there are six chances to warn, and one warning is expected.
        g.Invalidate();
        ASSERT_TRUE(g.Populate(text, TextSettings{}));
    }
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("U+10FFFD"), std::string::npos);
    EXPECT_NE(warnings[0].find("DejaVu Sans"), std::string::npos);
    // DejaVu's missing-glyph box has ink and an advance.
    EXPECT_GT(g.characters()[1].charWidth, 0);
    EXPECT_GT(g.verts()[4 * 1 + 1].position.x, g.verts()[4 * 1].position.x);
    // Another font warns on its own.
    auto bytes = ReadBytes(kBoldPath);
    // Returns instead of skipping, because the checks for the default font have already run.
    if (bytes.empty()) return;
    TextSettings other;
    other.font = engine::Font::Create("Other", bytes);
    ASSERT_TRUE(g.Populate(text, other));
    EXPECT_EQ(warnings.size(), 2u);
}

TEST_F(AtlasTest, DestroyedFontDropsItsAtlas) {
    auto bytes = ReadBytes(kBoldPath);
    if (bytes.empty()) GTEST_SKIP() << "no " << kBoldPath;
    engine::Font* f = engine::Font::Create("Gone", bytes);
    GlyphAtlas* a = GlyphAtlas::ForFont(f);
    a->RequestCharacters("x", 20);
    // These references turn false once their object is destroyed, which lets the test watch the
    // texture and material without keeping them alive.
    engine::ObjRef<engine::Texture2D> tex = a->texture();
    engine::ObjRef<engine::Material> mat = a->material();
    // The atlas pointer is not used past this point, since the atlas goes away with its font.
    engine::Engine::DestroyImmediate(f);
    // The next lookup (of any font) lets the dead font's texture and material go.
    ASSERT_NE(GlyphAtlas::ForFont(nullptr), nullptr);
    EXPECT_FALSE(tex);
    EXPECT_FALSE(mat);
    TextGenerator g;
    TextSettings s;
    ASSERT_TRUE(g.Populate("ok", s));
}

TEST_F(AtlasTest, TextureDestroyedFromOutsideIsMadeAgain) {
    GlyphAtlas* a = GlyphAtlas::ForFont(nullptr);
    TextGenerator g;
    ASSERT_TRUE(g.Populate("abc", TextSettings{}));
    int events = 0;
    GlyphAtlas::textureRebuilt.Add([&](engine::Font*) { ++events; });
    engine::Engine::DestroyImmediate(a->texture());
    // One letter more than before, so this cannot be answered from the cached layout and must go
    // to the atlas.
    ASSERT_TRUE(g.Populate("abcd", TextSettings{}));
    EXPECT_EQ(events, 1);
    ASSERT_NE(a->texture(), nullptr);
    GlyphRecord r;
    // The letter from the first text is back in the new texture at 14, the size used by default
    // settings.
    EXPECT_TRUE(a->GetCharacterInfo(U'a', r, 14));
}

}  // namespace
}  // namespace vanta::ui::test
