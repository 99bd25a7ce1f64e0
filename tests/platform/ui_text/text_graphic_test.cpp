// The Text graphic in a canvas: its mesh follows the generator's contract, it
// rebuilds once per change, reports preferred sizes, and rebuilds before drawing
// when another text grew its font's atlas.
#include "../ui/ui_fixture.h"
#include "platform/core/utf.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_server.h"
#include "platform/lua/lua_state.h"
#include "platform/ui/text_graphic.h"
#include "vanta/script/script_binders.h"
#include "vanta/script/ui_bind.h"

namespace vanta::ui::test {
namespace {

// Puts Text components on a canvas, advances frames and checks what each label then holds: its
// mesh, its count of geometry builds and its preferred size. The fixture makes the canvas, and the
// tests add labels through Label(), change them and call Frame() before reading the mesh or the
// counter, since the rebuild happens within the frame. Labels without a font of their own share
// the default font's atlas, which is how one label's glyphs can force another to rebuild. The last
// test makes the same kind of changes from Lua.
const char* kManyGlyphs = "的一是不了人我在有他这为之大来以个中上们到说国和地也子时道出而要于就下得可你年生";

class TextGraphicTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The samples mix Latin and Chinese, so a chain with fewer than two faces skips the test
        // before the canvas is made.
        if (DefaultFaces::Chain().size() < 2) GTEST_SKIP() << "the default fonts are not installed";
        canvas = MakeCanvas();
        Frame();
    }
    Text* Label(const char* text, vanta::Rect r = {0, 0, 200, 50}) {
        Text* t = Add<Text>("label", canvas->transform(), r);
        t->set_text(text);
        return t;
    }
    Canvas* canvas = nullptr;
};

TEST_F(TextGraphicTest, MeshFollowsTheGeneratorContract) {
    // Expected sizes count UTF-16 units plus one closing quad, and tags and line breaks count too.
    // "Hi 中文" has 5 units, so 24 vertices and 36 indices; the second sample has 3 + 1 + 4 + 1 + 2
    // = 11, as the emoji takes two units, so 48 and 72.
    for (const char* s : {"Hi 中文", "<b>x</b>\n😀", "a"}) {
        Text* t = Label(s);
        t->set_alignment(4);
        Frame();
        const int units = static_cast<int>(utf::Utf8ToUtf16(s).size());
        const VertexHelper& vh = t->mesh();
        EXPECT_EQ(vh.currentVertCount(), 4 * (units + 1)) << s;
        EXPECT_EQ(vh.currentIndexCount(), 6 * (units + 1)) << s;
        const TextGenerator& g = t->cachedTextGenerator();
        // The loop below indexes both lists by the generator's count, so a mismatch has to end the
        // test here.
        ASSERT_EQ(g.vertexCount(), vh.currentVertCount());
        for (int i = 0; i < g.vertexCount(); ++i) {
            EXPECT_EQ(vh.vertices()[i].position.x, g.verts()[i].position.x);
            EXPECT_EQ(vh.vertices()[i].uv0.y, g.verts()[i].uv0.y);
        }
        // Drawn with the font's material and atlas unless told otherwise.
        EXPECT_EQ(t->material(), t->atlas()->material());
        EXPECT_EQ(t->mainTexture(), t->atlas()->texture());
        // Removes the label so that the next sample is alone on the canvas; t must not be used
        // after this.
        engine::Engine::DestroyImmediate(t->sceneObject());
    }
}

// Empty text is the exception to the unit-plus-one rule: that rule would give 4 vertices, but no
// quad at all is expected.
TEST_F(TextGraphicTest, EmptyTextHasNoMeshAndNoSize) {
    Text* t = Label("");
    Frame();
    EXPECT_EQ(t->mesh().currentVertCount(), 0);
    EXPECT_EQ(t->preferredWidth(), 0);
    EXPECT_EQ(t->preferredHeight(), 0);
}

TEST_F(TextGraphicTest, SettingTheSameValuesAgainRebuildsNothing) {
    Text* t = Label("same");
    Frame();
    const int builds = t->geometryBuilds();
    t->set_text("same");
    // Size 14, white and Normal were never set on this label, so the unchanged count also pins
    // them as its defaults.
    t->set_fontSize(14);
    t->set_color(Color::white());
    t->set_fontStyle(FontStyle::Normal);
    Frame();
    EXPECT_EQ(t->geometryBuilds(), builds);
    // Two changes ahead of a single frame must cost one rebuild, not two.
    t->set_fontStyle(FontStyle::Bold);
    t->set_text("other");
    Frame();
    EXPECT_EQ(t->geometryBuilds(), builds + 1);
}

TEST_F(TextGraphicTest, PreferredSizeIsTheUnwrappedWidthAndTheWrappedHeight) {
    Text* t = Label("alpha beta gamma", {0, 0, 60, 50});
    t->set_fontSize(20);
    Frame();
    TextGenerator g;
    TextSettings s;
    s.fontSize = 20;
    // Measured before the extents are set, so it is the width of the text on one line. The height
    // below is measured with 60, the width of the label's rect, and so includes the wrapping.
    const float oneLine = g.GetPreferredWidth("alpha beta gamma", s);
    EXPECT_FLOAT_EQ(t->preferredWidth(), oneLine);
    s.generationExtents = {60, 0};
    EXPECT_FLOAT_EQ(t->preferredHeight(), g.GetPreferredHeight("alpha beta gamma", s));
    EXPECT_GT(t->preferredHeight(), 2 * 20);
    EXPECT_GE(t->cachedTextGenerator().lineCount(), 2);
}

TEST_F(TextGraphicTest, BestFitAndOverflowReachTheGenerator) {
    Text* t = Label("The quick brown fox jumps over the lazy dog", {0, 0, 120, 40});
    // The sentence is too long for a 120 by 40 box at size 30, so best fit has to settle on
    // something from 6 up to 29.
    t->set_resizeTextForBestFit(true);
    t->set_resizeTextMinSize(6);
    t->set_resizeTextMaxSize(30);
    Frame();
    const int used = t->cachedTextGenerator().fontSizeUsedForBestFit();
    EXPECT_GE(used, 6);
    EXPECT_LT(used, 30);
    t->set_resizeTextForBestFit(false);
    t->set_horizontalOverflow(HorizontalWrapMode::Overflow);
    Frame();
    EXPECT_EQ(t->cachedTextGenerator().lineCount(), 1);
}

TEST_F(TextGraphicTest, AtlasGrowthRebuildsTheOtherTextsOfTheFontBeforeDrawing) {
    Text* small = Label("abc");
    Text* other = Label("xyz", {0, 60, 200, 30});
    // A second font built from the same Latin bytes is still a separate font with its own atlas,
    // so growth in the default one must not touch its label.
    auto bytes = DefaultFaces::LatinBytes();
    engine::Font* own = engine::Font::Create("Own", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    Text* elsewhere = Label("abc", {0, 90, 200, 30});
    elsewhere->set_font(own);
    Frame();
    const int smallBuilds = small->geometryBuilds();
    const int elsewhereBuilds = elsewhere->geometryBuilds();
    const float u = small->mesh().vertices()[0].uv0.x;

    Text* big = Label(kManyGlyphs, {0, 0, 2000, 400});
    // Forty different characters at size 64 need far more room than the short labels did, which
    // forces the atlas to grow during the next frame.
    big->set_fontSize(64);
    const int atlasBefore = big->atlas()->width() * big->atlas()->height();
    Frame();
    ASSERT_GT(big->atlas()->width() * big->atlas()->height(), atlasBefore);
    // The same frame: the small text's UVs already follow the larger texture.
    EXPECT_EQ(small->geometryBuilds(), smallBuilds + 1);
    // A u coordinate is a fraction of the atlas width, so it shrinks as the texture widens: column
    // 8 is 0.03125 of a width of 256 but 0.015625 of 512.
    EXPECT_LT(small->mesh().vertices()[0].uv0.x, u);
    EXPECT_GT(other->geometryBuilds(), 0);
    GlyphRecord r;
    // Looks the glyph up again after the growth, at the label's default size 14. Vertex 0 is the
    // top left corner of the first quad, so its u must match this record.
    ASSERT_TRUE(small->atlas()->GetCharacterInfo(U'a', r, 14));
    EXPECT_FLOAT_EQ(small->mesh().vertices()[0].uv0.x, r.uvTopLeft.x);
    // The text whose build grew the atlas built once; another font's text not at all.
    EXPECT_EQ(big->geometryBuilds(), 1);
    EXPECT_EQ(elsewhere->geometryBuilds(), elsewhereBuilds);
}

TEST_F(TextGraphicTest, ScriptsSeeTheTextMembers) {
    lua::LuaState state;
    for (const lua::Binder& b : script::EngineCoreList().binders) b(state);
    for (const lua::Binder& b : script::EngineUIList().binders) b(state);
    Text* t = Label("from Lua");
    Frame();
    state.SetGlobal("label", t);
    // The label starts with a nil font although it already draws with the default one. The
    // preferred sizes are read with no frame in between, so they must be worked out on demand from
    // the new settings.
    state.DoString(R"(
        assert(label.text == "from Lua")
        assert(label.font == nil)
        label.font = Font.GetDefault()
        label.fontStyle = FontStyle.Bold
        label.horizontalOverflow = HorizontalWrapMode.Overflow
        label.verticalOverflow = VerticalWrapMode.Overflow
        label.resizeTextForBestFit = true
        label.resizeTextMinSize = 8
        label.resizeTextMaxSize = 20
        label.alignByGeometry = true
        assert(label.preferredWidth > 0 and label.preferredHeight > 0)
        assert(label.alignment == TextAnchor.UpperLeft)
    )", "text");
    // Reading back through the C++ getters shows that the script's writes reached the component
    // and that its enum values arrived as the right C++ ones.
    EXPECT_EQ(t->font(), GlyphAtlas::DefaultFont());
    EXPECT_EQ(t->fontStyle(), FontStyle::Bold);
    EXPECT_EQ(t->horizontalOverflow(), HorizontalWrapMode::Overflow);
    EXPECT_EQ(t->verticalOverflow(), VerticalWrapMode::Overflow);
    EXPECT_TRUE(t->resizeTextForBestFit());
    EXPECT_EQ(t->resizeTextMinSize(), 8);
    EXPECT_EQ(t->resizeTextMaxSize(), 20);
    EXPECT_TRUE(t->alignByGeometry());
}

}  // namespace
}  // namespace vanta::ui::test
