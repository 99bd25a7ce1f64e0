// Layout of the text generator: line breaks, alignment, best fit, truncation,
// rich text, and the four-vertices-per-character contract.
#include <cmath>

#include "platform/core/utf.h"
#include "text_fixture.h"

namespace vanta::ui::test {
namespace {

// Lays out short texts with a TextGenerator and checks the lines, characters and vertices it
// produces. Populate takes a text and its settings; afterwards the generator holds one character
// and four vertices per UTF-16 unit, plus a terminal one, and the lines refer to characters by
// index. Units that draw nothing, such as tags, cut lines and low surrogates, keep their four
// vertices but collapsed to a point, which is what Degenerate detects. Box sizes are mostly
// derived from text measured with the same fonts, so few expectations depend on exact font
// metrics.
bool Degenerate(const TextGenerator& g, int c) {
    const auto& v = g.verts();
    // Compared exactly: the corners of a hidden character must be the same point, not merely close
    // together.
    for (int k = 1; k < 4; ++k)
        if (v[4 * c + k].position.x != v[4 * c].position.x || v[4 * c + k].position.y != v[4 * c].position.y) return false;
    return true;
}

// --- line breaks -------------------------------------------------------------

struct BreakCase {
    const char* name;
    const char* text;
    const char* fitting;  // the box is this text's width plus half a pixel (empty: unbounded)
    // The UTF-16 index at which each line begins, counting tag characters as well.
    std::vector<int> starts;
};

class LineBreaks : public TextTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(LineBreaks, StartWhereExpected) {
    const BreakCase& c = GetParam();
    // A zero extent means unbounded, so a row with an empty fitting text never wraps.
    TextSettings s = Box(0, 0);
    // The half pixel keeps rounding in the measured width from pushing the fitting text itself
    // onto a second line, yet it is too little for another character.
    if (*c.fitting) s.generationExtents.x = WidthOf(c.fitting, s) + 0.5f;
    TextGenerator g;
    ASSERT_TRUE(g.Populate(c.text, s));
    EXPECT_EQ(LineStarts(g), c.starts);
    // Empty lines, such as the one after a trailing newline, must have a height as well.
    for (const TextLine& l : g.lines()) EXPECT_GT(l.height, 0);
}

// In "alpha beta gamma" the words begin at 0, 6 and 11, and the space before a word stays on the
// line above, even where it does not fit. A newline belongs to the line it ends, so "ab\n" opens a
// line at 3, the terminal character. With the comma, two ideographs fit, but the comma would then
// begin a line; the ideograph before it moves down too, giving 0, 1, 3. In the tag row the second
// line begins at the tag, 6, not at the letter after it.
const BreakCase kBreaks[] = {
    {"two_words_fit", "alpha beta gamma", "alpha beta", {0, 11}},
    {"one_word_per_line", "alpha beta gamma", "gamma", {0, 6, 11}},
    {"spaces_hang_at_the_end", "bbb aaa", "bbb", {0, 4}},
    {"long_word_cut_where_it_overflows", "abcdefghij", "abcde", {0, 5}},
    {"newline", "ab\ncd", "", {0, 3}},
    {"trailing_newline_opens_a_line", "ab\n", "", {0, 3}},
    {"two_newlines", "a\n\nb", "", {0, 2, 3}},
    {"cjk_between_any_two", "中文字符测试", "中文字", {0, 3}},
    {"cjk_comma_never_starts_a_line", "中文，字符", "中文", {0, 1, 3}},
    {"cjk_after_latin_word", "Hello世界", "Hello世", {0, 6}},
    {"latin_word_after_cjk_kept_whole", "世界Hello", "世界Hel", {0, 2}},
    {"tags_move_with_the_next_word", "alpha <b>beta</b>", "alpha be", {0, 6}},
    {"no_box_no_wrap", "alpha beta gamma delta", "", {0}},
};

// The row's name becomes part of the test's name. GoogleTest wants such names unique and made of
// letters, digits and underscores, which is why the names in the table have no spaces.
INSTANTIATE_TEST_SUITE_P(Text, LineBreaks, ::testing::ValuesIn(kBreaks),
                         [](const ::testing::TestParamInfo<BreakCase>& i) { return std::string(i.param.name); });

// A plain TEST_F on the parameterised fixture, so GetParam must not be called here.
TEST_F(LineBreaks, OverflowModeIgnoresTheWidth) {
    // The box is just wide enough for the first word, so with wrapping on this text would take
    // several lines.
    TextSettings s = Box(WidthOf("alpha", Box(0, 0)) + 0.5f, 0);
    s.horizontalOverflow = HorizontalWrapMode::Overflow;
    TextGenerator g;
    ASSERT_TRUE(g.Populate("alpha beta gamma", s));
    EXPECT_EQ(LineStarts(g), std::vector<int>{0});
}

// --- alignment -----------------------------------------------------------------

struct AlignCase {
    TextAnchor anchor;
    int column;  // 0 left, 1 centre, 2 right
    int row;     // 0 upper, 1 middle, 2 lower
};

class Alignment : public TextTest, public ::testing::WithParamInterface<AlignCase> {};

// The y axis points up and the pivot is in the middle, so the box spans -100 to 100 across and 50
// down to -50.
TEST_P(Alignment, PlacesTheLineInTheBox) {
    // A 200 x 100 box centred on the origin.
    TextSettings s;
    s.fontSize = 20;
    s.generationExtents = {200, 100};
    s.pivot = {0.5f, 0.5f};
    s.textAnchor = GetParam().anchor;
    // WidthOf works on a copy of the settings and clears the box there, so s keeps its 200 x 100.
    const float w = WidthOf("Hi there", s);
    TextGenerator g;
    ASSERT_TRUE(g.Populate("Hi there", s));
    ASSERT_EQ(g.lineCount(), 1);
    const float h = g.lines()[0].height;
    const float x = g.characters()[0].cursorPos.x;
    const float top = g.lines()[0].topY;
    const float wantX = GetParam().column == 0 ? -100 : GetParam().column == 1 ? -w / 2 : 100 - w;
    const float wantTop = GetParam().row == 0 ? 50 : GetParam().row == 1 ? h / 2 : -50 + h;
    // Just over half a pixel of tolerance allows for a position rounded to whole pixels.
    EXPECT_NEAR(x, wantX, 0.51f);
    EXPECT_NEAR(top, wantTop, 0.51f);
    // The last character's end lines up with the right edge when right aligned.
    const TextCharacter& last = g.characters()[7];
    if (GetParam().column == 2) { EXPECT_NEAR(last.cursorPos.x + last.charWidth, 100, 0.51f); }
}

// Lists the nine anchors with their column and row written out, so the test does not derive them
// from the enumerator values it is checking.
INSTANTIATE_TEST_SUITE_P(Text, Alignment,
                         ::testing::Values(AlignCase{TextAnchor::UpperLeft, 0, 0}, AlignCase{TextAnchor::UpperCenter, 1, 0},
                                           AlignCase{TextAnchor::UpperRight, 2, 0}, AlignCase{TextAnchor::MiddleLeft, 0, 1},
                                           AlignCase{TextAnchor::MiddleCenter, 1, 1}, AlignCase{TextAnchor::MiddleRight, 2, 1},
                                           AlignCase{TextAnchor::LowerLeft, 0, 2}, AlignCase{TextAnchor::LowerCenter, 1, 2},
                                           AlignCase{TextAnchor::LowerRight, 2, 2}));

TEST_F(Alignment, EachLineIsAlignedOnItsOwn) {
    TextSettings s = Box(300, 0);
    s.textAnchor = TextAnchor::UpperRight;
    TextGenerator g;
    ASSERT_TRUE(g.Populate("a\nlonger line", s));
    ASSERT_EQ(g.lineCount(), 2);
    const auto& ch = g.characters();
    EXPECT_NEAR(ch[0].cursorPos.x + ch[0].charWidth, 300, 0.51f);
    // The second text line begins at 2, after the a and the newline, and its eleven characters end
    // at 12. Both line ends must reach 300 although the lines differ in width.
    EXPECT_NEAR(ch[12].cursorPos.x + ch[12].charWidth, 300, 0.51f);
    EXPECT_LT(g.lines()[1].topY, g.lines()[0].topY);
    // Lines stack downward from top to top: the next top is the previous one minus the previous
    // line's height.
    EXPECT_FLOAT_EQ(g.lines()[1].topY, g.lines()[0].topY - g.lines()[0].height);
}

TEST_F(Alignment, ByGeometryPutsTheInkOnTheEdge) {
    // "j" hangs left of its pen in DejaVu; "T" sits right of it. By geometry the
    // ink starts on the left edge either way.
    for (const char* text : {"j", "T", "Wave"}) {
        TextSettings s = Box(200, 0);
        s.alignByGeometry = true;
        TextGenerator g;
        ASSERT_TRUE(g.Populate(text, s));
        // Vertex 0 is the top-left corner of the first glyph's quad, so this checks the ink and
        // not the pen position.
        EXPECT_FLOAT_EQ(g.verts()[0].position.x, 0) << text;
        s.textAnchor = TextAnchor::UpperRight;
        ASSERT_TRUE(g.Populate(text, s));
        // The texts are ASCII, so the byte count equals the character count.
        const int last = static_cast<int>(std::string(text).size()) - 1;
        EXPECT_NEAR(g.verts()[4 * last + 1].position.x, 200, 1.0f) << text;
    }
}

// --- truncation and vertical overflow ------------------------------------------

TEST_F(TextTest, TruncateDropsLinesBelowTheBox) {
    TextSettings probe = Box(0, 0);
    TextGenerator g;
    ASSERT_TRUE(g.Populate("one\ntwo\nthree", probe));
    // The boxes below are multiples of this measured height, so the cases do not depend on the
    // font's metrics.
    const float lh = g.lines()[0].height;

    struct Case {
        float boxLines;
        VerticalWrapMode mode;
        int lines;
        int visible;
    };
    // The text has 13 units, and a newline counts as visible along with its line. Two and a half
    // lines keep "one\ntwo\n", which is 8; exactly one line keeps "one\n", which is 4. Half a line
    // of room is not enough for a line in Truncate mode, while Overflow ignores the height.
    const Case cases[] = {
        {3.5f, VerticalWrapMode::Truncate, 3, 13}, {2.5f, VerticalWrapMode::Truncate, 2, 8},
        {1.0f, VerticalWrapMode::Truncate, 1, 4},  {2.5f, VerticalWrapMode::Overflow, 3, 13},
    };
    for (const Case& c : cases) {
        TextSettings s = Box(0, lh * c.boxLines);
        s.verticalOverflow = c.mode;
        ASSERT_TRUE(g.Populate("one\ntwo\nthree", s));
        EXPECT_EQ(g.lineCount(), c.lines) << c.boxLines;
        EXPECT_EQ(g.characterCountVisible(), c.visible) << c.boxLines;
        // Truncation does not shorten the output: 13 units and the terminal keep their vertices,
        // so an index into the text stays valid as an index into the characters.
        ASSERT_EQ(g.vertexCount(), 4 * 14);
        for (int i = c.visible; i < 13; ++i) {
            EXPECT_LE(g.characters()[i].charWidth, 0) << i;
            EXPECT_TRUE(Degenerate(g, i)) << i;
        }
    }
}

TEST_F(TextTest, NothingFitsDrawsNothingButKeepsTheFirstLine) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("abc", Box(0, 3)));
    // A box 3 high is lower than a line of 20 pixel text, so nothing is visible. The first line is
    // still reported, so lines()[0] can be read.
    EXPECT_EQ(g.lineCount(), 1);
    EXPECT_EQ(g.characterCountVisible(), 0);
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(Degenerate(g, i));
}

// --- best fit ------------------------------------------------------------------

TEST_F(TextTest, BestFitTakesTheLargestSizeThatFits) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    struct Case {
        Vector2 box;
        int want;  // 0: check the property instead
    };
    // The first two boxes hit the limits: nothing fits 20 x 10, so the minimum 10 is used even
    // though it overflows, and 4000 x 4000 would hold more than the maximum 40. The other two must
    // land strictly in between, where the size found can be tested against its neighbour.
    const Case cases[] = {{{20, 10}, 10}, {{4000, 4000}, 40}, {{160, 60}, 0}, {{300, 30}, 0}};
    for (const Case& c : cases) {
        TextSettings s = Box(c.box.x, c.box.y);
        s.resizeTextForBestFit = true;
        s.resizeTextMinSize = 10;
        s.resizeTextMaxSize = 40;
        TextGenerator g;
        ASSERT_TRUE(g.Populate(text, s));
        const int used = g.fontSizeUsedForBestFit();
        if (c.want) {
            EXPECT_EQ(used, c.want) << c.box.x;
            continue;
        }
        ASSERT_GT(used, 10);
        ASSERT_LT(used, 40);
        // At the size used it fits; one pixel larger it does not.
        auto fits = [&](int size) {
            // Same width but no height limit, so lines are not truncated and the full height can
            // be compared with the box.
            TextSettings t = Box(c.box.x, 0, size);
            TextGenerator h;
            h.Populate(text, t);
            const float height = h.GetPreferredHeight(text, t);
            bool wordCut = false;
            // A line that begins right after something other than a space means a word was cut in
            // two, which counts as not fitting even if the height is fine.
            for (const TextLine& l : h.lines())
                if (l.startCharIdx > 0 && text[l.startCharIdx - 1] != ' ') wordCut = true;
            return height <= c.box.y + 0.01f && !wordCut;
        };
        EXPECT_TRUE(fits(used)) << c.box.x;
        // Fitting alone would also hold for a size that is too small. The next size up has to fail
        // for the result to be the largest.
        EXPECT_FALSE(fits(used + 1)) << c.box.x;
    }
}

// --- preferred size --------------------------------------------------------------

TEST_F(TextTest, PreferredSizeFollowsTheWidthItIsMeasuredAt) {
    TextGenerator g;
    TextSettings free = Box(0, 0);
    const float one = g.GetPreferredWidth("alpha beta", free);
    // WidthOf measures with the fixture's own generator and wrapping off; for a text on one line
    // both ways must agree.
    EXPECT_FLOAT_EQ(one, WidthOf("alpha beta", free));
    const float h1 = g.GetPreferredHeight("alpha beta", free);
    TextSettings narrow = Box(WidthOf("alpha", free) + 0.5f, 0);
    // Wrapped after the first word, the text is as wide as its longer line. The space hanging at
    // the end of the first line is not counted.
    EXPECT_NEAR(g.GetPreferredWidth("alpha beta", narrow), std::max(WidthOf("alpha", free), WidthOf("beta", free)), 0.01f);
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("alpha beta", narrow), 2 * h1);
    EXPECT_FLOAT_EQ(g.GetPreferredWidth("", free), 0);
    // Line spacing scales the height.
    free.lineSpacing = 2;
    // A single line at spacing 2 measures the same as two lines at the default spacing.
    EXPECT_FLOAT_EQ(g.GetPreferredHeight("alpha beta", free), 2 * h1);
    // The scale factor rasterises larger but reports the same units.
    TextSettings scaled = Box(0, 0);
    scaled.scaleFactor = 2;
    // Glyphs rasterised at twice the size need not have exactly twice the advance after rounding,
    // so the widths agree within a pixel.
    EXPECT_NEAR(g.GetPreferredWidth("alpha beta", scaled), one, 1.0f);
}

// --- rich text -------------------------------------------------------------------

TEST_F(TextTest, RichTagsHaveNoWidthAndStyleWhatTheyEnclose) {
    TextSettings s = Box(0, 0);
    s.color = Color::white();
    TextGenerator plain, rich;
    ASSERT_TRUE(plain.Populate("ab", s));
    const float lineH = plain.lines()[0].height;
    const float aW = plain.characters()[0].charWidth;
    // Vertices 0 and 3 are the top-left and bottom-left corners, so this is the height of the ink.
    const float aH = plain.verts()[0].position.y - plain.verts()[3].position.y;

    struct Case {
        const char* text;
        int letter;  // index of the styled letter
        const char* check;
    };
    // The index of the styled letter is the length of its opening tag: 3 for "<b>" and 15 for
    // "<color=#ff0000>". In the short form each digit is doubled, so the alpha digit 8 becomes
    // 0x88 = 136.
    const Case cases[] = {
        {"<b>a</b>b", 3, "wider"},
        {"<i>a</i>b", 3, "slanted"},
        {"<color=#ff0000>a</color>b", 15, "red"},
        {"<color=red>a</color>b", 11, "red"},
        {"<color=#f008>a</color>b", 13, "red half"},
        {"<size=40>a</size>b", 9, "taller"},
        {"<material=2>a</material>b", 12, "material 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(rich.Populate(c.text, s));
        const auto& ch = rich.characters();
        const auto& v = rich.verts();
        const std::string t = c.text;
        for (int i = 0; i < static_cast<int>(t.size()); ++i) {
            // Two characters have a width, the styled letter and the final b. The others belong to
            // tags and must have neither width nor area.
            const bool letter = i == c.letter || i == static_cast<int>(t.size()) - 1;
            if (letter) {
                EXPECT_GT(ch[i].charWidth, 0) << i;
            } else {
                EXPECT_LE(ch[i].charWidth, 0) << i;
            }
            if (!letter) { EXPECT_TRUE(Degenerate(rich, i)) << i; }
        }
        // The check string selects what to compare for this row. A new row needs a string handled
        // below, otherwise only the common checks run.
        const std::string check = c.check;
        const TextVertex& tl = v[4 * c.letter];
        const float inkW = v[4 * c.letter + 1].position.x - tl.position.x;
        const float plainInkW = plain.verts()[1].position.x - plain.verts()[0].position.x;
        if (check == "wider") {
            EXPECT_GT(ch[c.letter].charWidth, aW);
        } else if (check == "slanted") {
            EXPECT_GT(inkW, plainInkW);
        } else if (check == "red") {
            EXPECT_EQ(tl.color, Color32(255, 0, 0, 255));
        } else if (check == "red half") {
            EXPECT_EQ(tl.color, Color32(255, 0, 0, 136));
        }
        if (check == "taller") {
            // Size 40 against the base 20 should give about twice the height; 1.5 leaves room for
            // rounding and still rules out unchanged text. The line grows with its tallest
            // character.
            EXPECT_GT(tl.position.y - v[4 * c.letter + 3].position.y, 1.5f * aH);
            EXPECT_GT(rich.lines()[0].height, 1.5f * lineH);
        }
        if (check == "material 2") { EXPECT_EQ(ch[c.letter].material, 2); }
        // What follows the closing tag is back to the base style.
        const int b = static_cast<int>(t.size()) - 1;
        EXPECT_EQ(v[4 * b].color, Color32(255, 255, 255, 255));
        EXPECT_EQ(ch[b].material, 0);
    }
}

TEST_F(TextTest, QuadDrawsOnItsFirstCharacter) {
    TextSettings s = Box(0, 0);
    TextGenerator g;
    const std::string text = "a<quad material=1 size=30 x=0.25 y=0.5 width=0.5 height=0.25 />b";
    ASSERT_TRUE(g.Populate(text, s));
    // The quad is drawn on the "<" of its tag, the second character; the rest of the tag has no
    // width.
    const int q = 1;
    const auto& ch = g.characters();
    const auto& v = g.verts();
    // The width follows the UV rectangle's proportions: 30 * 0.5 / 0.25 = 60.
    EXPECT_FLOAT_EQ(ch[q].charWidth, 60);  // 30 tall, twice as wide as its UV rectangle is tall
    EXPECT_EQ(ch[q].material, 1);
    EXPECT_FLOAT_EQ(v[4 * q].position.y - v[4 * q + 3].position.y, 30);
    EXPECT_FLOAT_EQ(v[4 * q + 1].position.x - v[4 * q].position.x, 60);
    EXPECT_FLOAT_EQ(v[4 * q].uv0.x, 0.25f);
    // The tag's y is the bottom of the UV rectangle, so the top-left vertex has 0.5 + 0.25 = 0.75
    // and the bottom-right one has 0.5.
    EXPECT_FLOAT_EQ(v[4 * q].uv0.y, 0.75f);
    EXPECT_FLOAT_EQ(v[4 * q + 2].uv0.x, 0.75f);
    EXPECT_FLOAT_EQ(v[4 * q + 2].uv0.y, 0.5f);
    for (int i = 2; i < static_cast<int>(text.size()) - 1; ++i) EXPECT_LE(ch[i].charWidth, 0) << i;
    // The placeholder an inline image leaves: a bare quad at the text's size.
    ASSERT_TRUE(g.Populate("x<quad />", s));
    // Without attributes the quad is a square of the font size that Box sets, 20.
    EXPECT_FLOAT_EQ(g.characters()[1].charWidth, 20);
}

TEST_F(TextTest, MalformedTagsAreText) {
    TextSettings s = Box(0, 0);
    TextGenerator g;
    // Each text breaks the tag rules in its own way: an unknown colour or tag name, a closing tag
    // with nothing open, a zero or empty size, a missing bracket, a non-numeric width, five hex
    // digits.
    for (const char* text : {"<color=nope>a", "</b>a", "<size=0>a", "<size=>a", "<b a", "<quad width=x/>a", "<bold>a",
                             "<color=#12345>a", "</quad>a", "a<"}) {
        ASSERT_TRUE(g.Populate(text, s));
        const std::string t = text;
        const int lt = static_cast<int>(t.find('<'));
        // A recognised tag would give its "<" no width, so a width above 0 shows the tag was kept
        // as text.
        EXPECT_GT(g.characters()[lt].charWidth, 0) << text;
    }
    // Rich text off: tags are plain characters.
    s.richText = false;
    ASSERT_TRUE(g.Populate("<b>a</b>", s));
    EXPECT_GT(g.characters()[0].charWidth, 0);
    // An opening tag never closed styles to the end.
    s.richText = true;
    ASSERT_TRUE(g.Populate("<color=red>ab", s));
    // The tag takes 11 units, so a is 11 and b is 12. The last letter is checked to show that the
    // colour lasts to the end.
    EXPECT_EQ(g.verts()[4 * 12].color, Color32(255, 0, 0, 255));
}

TEST_F(TextTest, HtmlColours) {
    struct Case {
        const char* text;
        bool ok;
        Color32 want;
    };
    // Three or four digits are doubled, so 1, 2, 3, 4 become 0x11, 0x22, 0x33, 0x44, or 17, 34,
    // 51, 68. Alpha is 255 where it is not given. Names must match in case, so "Red" is refused.
    const Case cases[] = {
        {"#fff", true, {255, 255, 255, 255}},   {"#1234", true, {17, 34, 51, 68}},
        {"#a0b0c0", true, {160, 176, 192, 255}}, {"#A0B0C080", true, {160, 176, 192, 128}},
        {"orange", true, {255, 165, 0, 255}},    {"clear", true, {0, 0, 0, 0}},
        {"#12", false, {}},                       {"#ggg", false, {}},
        {"Red", false, {}},                       {"", false, {}},
    };
    for (const Case& c : cases) {
        // Set to a known colour first, because a failed parse must leave the output as it was.
        Color out = Color::blue();
        EXPECT_EQ(ParseHtmlColor(c.text, out), c.ok) << c.text;
        EXPECT_EQ(Color32(out), c.ok ? c.want : Color32(Color::blue())) << c.text;
    }
}

// --- the vertex contract -----------------------------------------------------------

class VertexContract : public TextTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(VertexContract, FourVerticesPerUnitPlusTheTerminal) {
    const std::string text = GetParam();
    // Counted with the project's own conversion, so malformed bytes are counted the way that
    // conversion counts them.
    const int units = static_cast<int>(utf::Utf8ToUtf16(text).size());
    // Once without a box and once in 40 x 30, where longer texts wrap and get truncated. The
    // counts must be the same both times.
    for (bool wrap : {false, true}) {
        TextSettings s = Box(wrap ? 40.0f : 0.0f, wrap ? 30.0f : 0.0f);
        TextGenerator g;
        ASSERT_TRUE(g.Populate(text, s));
        ASSERT_EQ(g.characterCount(), units + 1);
        ASSERT_EQ(g.vertexCount(), 4 * (units + 1));
        ASSERT_GE(g.lineCount(), 1);
        EXPECT_EQ(g.lines()[0].startCharIdx, 0);
        for (int l = 1; l < g.lineCount(); ++l) {
            // Strictly rising starts mean that each line owns at least one unit or, for the last
            // line, the terminal, whose index is units.
            EXPECT_GT(g.lines()[l].startCharIdx, g.lines()[l - 1].startCharIdx);
            EXPECT_LE(g.lines()[l].startCharIdx, units);
        }
        const auto& v = g.verts();
        // Runs up to and including the terminal. Each quad must be an upright rectangle with its
        // corners in this order; equality is allowed, since hidden characters collapse to a point.
        for (int c = 0; c <= units; ++c) {
            // top-left, top-right, bottom-right, bottom-left
            EXPECT_EQ(v[4 * c].position.y, v[4 * c + 1].position.y) << c;
            EXPECT_EQ(v[4 * c + 2].position.y, v[4 * c + 3].position.y) << c;
            EXPECT_EQ(v[4 * c].position.x, v[4 * c + 3].position.x) << c;
            EXPECT_EQ(v[4 * c + 1].position.x, v[4 * c + 2].position.x) << c;
            EXPECT_GE(v[4 * c].position.y, v[4 * c + 3].position.y) << c;
            EXPECT_GE(v[4 * c + 1].position.x, v[4 * c].position.x) << c;
        }
        EXPECT_LE(g.characters()[units].charWidth, 0);
        EXPECT_TRUE(Degenerate(g, units));
    }
}

// Besides ordinary text, the values cover the empty string, a lone surrogate written as bytes,
// bytes that are not UTF-8, a combining accent and characters outside the basic plane. Tests are
// named by index, because such texts cannot serve as test names.
INSTANTIATE_TEST_SUITE_P(Text, VertexContract,
                         ::testing::Values("", "a", " ", "a b", "\n", "a\n", "\n\n", "\r\n", "a\tb", "<b>x</b>",
                                           "<color=#0f0>绿</color>", "<quad size=10/>", "<size=30>big</size> small",
                                           "😀", "a😀b", "\xED\xA0\x80", "\xff\xfe", "中文，English 混排 text",
                                           "ffi fl office", "e\xCC\x81", "long words wrapped at forty pixels"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return "s" + std::to_string(i.index); });

// Random pieces of tags, pairs, breaks and scripts under random settings: the
// contract holds and nothing throws (a fixed seed, so a failure repeats).
TEST_F(TextTest, ContractHoldsForRandomTextAndSettings) {
    // Whole tags are mixed with their fragments, so joining pieces produces valid, broken and
    // unclosed tags alike.
    const char* pieces[] = {"<", ">", "/", "=", "b", "i", "color", "size", "quad", "material", "#f00", "red", "12",
                            "99999", " ", "\n", "\t", "中", "，", "a", "W", "😀", "\xED\xB0\x80", "\xff", "e\xCC\x81",
                            "<b>", "</b>", "<size=40>", "</size>", "<quad size=8/>", "<color=#0f08>", "</color>"};
    std::uint32_t seed = 12345;
    // Unsigned arithmetic wraps, so the sequence is the same on each platform. Adding, removing or
    // reordering a draw changes the rounds that follow it.
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    // One generator serves all rounds, so anything left over from the previous text and settings
    // would show up too.
    TextGenerator g;
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int n = static_cast<int>(next() % 24);
        for (int k = 0; k < n; ++k) text += pieces[next() % std::size(pieces)];
        TextSettings s;
        // Sizes from -2 to 37, so zero and negative ones are included.
        s.fontSize = static_cast<int>(next() % 40) - 2;
        // Widths of 0 to 120 and heights of 0 to 75, where 0 means unbounded.
        s.generationExtents = {static_cast<float>(next() % 5) * 30, static_cast<float>(next() % 4) * 25};
        s.textAnchor = static_cast<TextAnchor>(next() % 9);
        s.alignByGeometry = next() % 2;
        s.resizeTextForBestFit = next() % 4 == 0;
        s.horizontalOverflow = static_cast<HorizontalWrapMode>(next() % 2);
        s.verticalOverflow = static_cast<VerticalWrapMode>(next() % 2);
        // From -0.5 to 1.5 in steps of a half, so lines may also coincide or run upward.
        s.lineSpacing = static_cast<float>(next() % 5) * 0.5f - 0.5f;
        s.scaleFactor = static_cast<float>(next() % 3) + 0.5f;
        s.fontStyle = static_cast<FontStyle>(next() % 4);
        const int units = static_cast<int>(utf::Utf8ToUtf16(text).size());
        // The round number is printed on failure; with the fixed seed it identifies the text and
        // settings.
        ASSERT_TRUE(g.Populate(text, s)) << round;
        ASSERT_EQ(g.characterCount(), units + 1) << round;
        ASSERT_EQ(g.vertexCount(), 4 * (units + 1)) << round;
        ASSERT_GE(g.lineCount(), 1) << round;
        for (int l = 1; l < g.lineCount(); ++l) ASSERT_GT(g.lines()[l].startCharIdx, g.lines()[l - 1].startCharIdx);
        ASSERT_LE(g.lines().back().startCharIdx, units);
        for (const TextVertex& v : g.verts()) {
            // A division by a zero size or scale would show up here as an infinity or a NaN.
            ASSERT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.position.y)) << round;
        }
        EXPECT_GE(g.GetPreferredHeight(text, s), 0) << round;
    }
}

TEST_F(TextTest, AbsurdSizesAreCappedNotRasterised) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("<size=99999>W</size><quad size=99999 width=100000 height=0.00001/>", Box(0, 0)));
    // The opening tag takes 12 units, so W is at 12; the closing tag fills 13 to 19 and the quad
    // begins at 20.
    EXPECT_LE(g.characters()[12].charWidth, 2000);
    // Uncapped, the proportions alone would multiply the size by 100000 / 0.00001, which is ten
    // thousand million.
    EXPECT_LE(g.characters()[20].charWidth, 1024 * 64);
    // Close to the largest 32-bit int, so the size has to be capped before it is multiplied in int
    // arithmetic.
    ASSERT_TRUE(g.Populate("W", Box(0, 0, 2000000000)));
    EXPECT_LE(g.lines()[0].height, 2000);
}

TEST_F(TextTest, SurrogatePairOwnsTwoCharacters) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("a😀b", Box(0, 0)));
    // One unit for a, two for the emoji, one for b, and the terminal.
    ASSERT_EQ(g.characterCount(), 5);
    const auto& ch = g.characters();
    EXPECT_LE(ch[2].charWidth, 0);  // the low half
    EXPECT_TRUE(Degenerate(g, 2));
    // The letter after the pair starts where the high half ends, so the low half adds nothing to
    // the pen position.
    EXPECT_FLOAT_EQ(ch[3].cursorPos.x, ch[1].cursorPos.x + ch[1].charWidth);
}

TEST_F(TextTest, NoLigaturesEveryLetterHasItsOwnQuad) {
    TextGenerator g;
    // Many fonts replace these letters with one joined glyph. That would leave some of them
    // without a quad of their own and break the link between text index and vertices.
    ASSERT_TRUE(g.Populate("ffi", Box(0, 0)));
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(g.characters()[c].charWidth, 0) << c;
        EXPECT_FALSE(Degenerate(g, c)) << c;
    }
}

TEST_F(TextTest, SameTextAndSettingsAreNotLaidOutAgain) {
    TextGenerator g;
    TextSettings s = Box(0, 0);
    ASSERT_TRUE(g.Populate("cache me", s));
    const TextVertex* before = g.verts().data();
    const float x = g.verts()[4].position.x;
    ASSERT_TRUE(g.Populate("cache me", s));
    // The same buffer address and the same position are the visible signs that the cached result
    // was returned.
    EXPECT_EQ(g.verts().data(), before);
    EXPECT_EQ(g.verts()[4].position.x, x);
    s.fontSize = 30;
    ASSERT_TRUE(g.Populate("cache me", s));
    // Vertex 4 is the top-left corner of the second letter, which moves right when the first one
    // gets wider. So a changed setting does lead to a new layout.
    EXPECT_GT(g.verts()[4].position.x, x);
}

TEST_F(TextTest, ZeroFontSizeDrawsNothing) {
    TextGenerator g;
    ASSERT_TRUE(g.Populate("abc", Box(0, 0, 0)));
    // Populate still succeeds, and the three letters and the terminal keep their entries, so
    // callers need no special case for size 0.
    ASSERT_EQ(g.characterCount(), 4);
    for (int c = 0; c < 4; ++c) {
        EXPECT_LE(g.characters()[c].charWidth, 0);
        EXPECT_TRUE(Degenerate(g, c));
    }
}

}  // namespace
}  // namespace vanta::ui::test
