// The input field's caret and selection on a real canvas: presses place the
// caret by the label's character and line lists, drags select, a double click
// selects a word, and the child graphic draws the caret (blinking) or one
// rectangle per selected line segment. A field with a selection is compared
// with a reviewed PNG (VANTA_WRITE_EXPECTED=1 writes it instead).
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "../../platform/ui/ui_fixture.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/services/input.h"
#include "platform/render/camera.h"
#include "platform/ui/controls/input_field.h"
#include "platform/ui/events/event_system.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/events/input_module.h"
#include "platform/ui/image.h"
#include "platform/ui/mesh_graphic.h"

namespace vanta::ui::test {
namespace {

using engine::Input;

// The field's rectangle on the screen, and the label's inside it.
constexpr Vector2 kField{10, 20};
constexpr Vector2 kLabelOffset{5, 5};

class InputCaret : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        auto* es = engine::SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
        auto* bg = Add<Image>("Field", canvas->transform(), {kField.x, kField.y, 180, 60});
        bg->set_color({0.95f, 0.95f, 0.95f, 1});
        field = bg->sceneObject()->AddComponent<InputField>();
        label = Add<Text>("Label", bg->transform(), {kLabelOffset.x, kLabelOffset.y, 170, 50});
        label->set_fontSize(16);
        label->set_color({0.1f, 0.1f, 0.1f, 1});
        label->set_raycastTarget(false);
        field->set_textComponent(label);
        Frame();
    }

    // A point of the label's local space (origin at its bottom left) on the screen.
    static Vector2 Screen(Vector2 local) { return {kField.x + kLabelOffset.x + local.x, kField.y + kLabelOffset.y + local.y}; }
    TextGenerator& Gen() { return label->cachedTextGenerator(); }
    // The middle of line l, at x.
    Vector2 OnLine(int l, float x) {
        const TextLine& line = Gen().lines().at(static_cast<std::size_t>(l));
        return {x, line.topY - line.height / 2};
    }
    // A point inside character i: `f` of its width from its left edge.
    Vector2 InChar(int i, float f) {
        const TextCharacter& c = Gen().characters().at(static_cast<std::size_t>(i));
        int l = 0;
        for (int k = 0; k < Gen().lineCount(); ++k)
            if (Gen().lines()[static_cast<std::size_t>(k)].startCharIdx <= i) l = k;
        return OnLine(l, c.cursorPos.x + f * c.charWidth);
    }
    // A tap; unless `again`, after the double-tap interval has passed.
    void Tap(Vector2 local, bool again = false) {
        if (!again) engine::Engine::Step(InputModule::kClickInterval + 0.05f);
        Input::source().TouchDown(0, Screen(local));
        Frame();
        Input::source().TouchUp(0, Screen(local));
        Frame();
    }
    void Drag(Vector2 from, Vector2 to) {
        engine::Engine::Step(InputModule::kClickInterval + 0.05f);
        Input::source().TouchDown(0, Screen(from));
        Frame();
        Input::source().TouchMove(0, Screen(to));
        Frame();
        Input::source().TouchUp(0, Screen(to));
        Frame();
    }
    // Lays the label out with this text and focuses the field (the caret at the end).
    void Show(const std::string& text, InputField::LineType lines = InputField::LineType::SingleLine) {
        field->set_lineType(lines);
        field->set_text(text);
        Frame();
        Tap({168, 1});  // the label's bottom right corner: the end of the text
        ASSERT_TRUE(field->isFocused());
        ASSERT_GT(Gen().characterCount(), 0);
    }

    EventSystem* system = nullptr;
    Canvas* canvas = nullptr;
    InputField* field = nullptr;
    Text* label = nullptr;
};

// Where a press lands: `line`/`x` picks a point by line and x, or `ch`/`f` a
// point inside a character.
struct PressCase {
    const char* name;
    const char* text;
    bool multiLine;
    int ch;        // -1: use line and x
    float f;
    int line;
    float x;
    int expected;
};
class CaretPresses : public InputCaret, public ::testing::WithParamInterface<PressCase> {};

TEST_P(CaretPresses, PutTheCaretAtTheNearestBoundary) {
    const PressCase& c = GetParam();
    Show(c.text, c.multiLine ? InputField::LineType::MultiLineNewline : InputField::LineType::SingleLine);
    const Vector2 p = c.ch >= 0 ? InChar(c.ch, c.f) : OnLine(c.line, c.x);
    Tap(p);
    EXPECT_EQ(field->caretPosition(), c.expected);
    EXPECT_EQ(field->selectionAnchorPosition(), c.expected) << "a press leaves no selection";
    EXPECT_EQ(field->GetCharacterIndexFromPosition(p), c.expected);
}

const PressCase kPresses[] = {
    {"LeftOfTheText", "hello world", false, -1, 0, 0, -4, 0},
    {"RightOfTheText", "hello world", false, -1, 0, 0, 160, 11},
    {"LeftHalfOfAChar", "hello world", false, 4, 0.3f, 0, 0, 4},
    {"RightHalfOfAChar", "hello world", false, 4, 0.7f, 0, 0, 5},
    {"Cjk", "中文字", false, 1, 0.8f, 0, 0, 2},
    {"PairIsOneCharacter", "a😀b", false, 1, 0.8f, 0, 0, 3},
    {"SecondLine", "one\ntwo three", true, 6, 0.9f, 0, 0, 7},
    {"PastTheEndOfAnEarlyLine", "one\ntwo three", true, -1, 0, 0, 150, 3},
    {"StartOfTheSecondLine", "one\ntwo three", true, -1, 0, 1, -3, 4},
    {"BelowTheLastLine", "one\ntwo three", true, -1, 0, 1, 150, 13},
};
INSTANTIATE_TEST_SUITE_P(InputField, CaretPresses, ::testing::ValuesIn(kPresses),
                         [](const auto& i) { return std::string(i.param.name); });

// A password shows one asterisk per character: an emoji's two units are one
// asterisk, and the caret goes past both.
TEST_F(InputCaret, PasswordCaretCountsCharacters) {
    field->set_contentType(InputField::ContentType::Password);
    Show("a😀b");
    ASSERT_EQ(label->text(), "***");
    Tap(InChar(1, 0.8f));
    EXPECT_EQ(field->caretPosition(), 3) << "after the pair";
    Tap(InChar(2, 0.8f));
    EXPECT_EQ(field->caretPosition(), 4);
    field->SelectAll();
    const std::vector<vanta::Rect> r = field->SelectionRects();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_FLOAT_EQ(r[0].xMax(), Gen().characters()[2].cursorPos.x + Gen().characters()[2].charWidth) << "three asterisks";
}

TEST_F(InputCaret, PressAboveTheFirstLineUsesTheFirstLine) {
    Show("one\ntwo", InputField::LineType::MultiLineNewline);
    const TextLine& first = Gen().lines().at(0);
    EXPECT_EQ(field->GetCharacterIndexFromPosition({150, first.topY + 30}), 3);
}

TEST_F(InputCaret, DragSelectsFromThePressToThePointer) {
    Show("hello world");
    Drag(InChar(1, 0.2f), InChar(8, 0.2f));
    EXPECT_EQ(field->selectionAnchorPosition(), 1);
    EXPECT_EQ(field->selectionFocusPosition(), 8);
    EXPECT_EQ(field->selectedText(), "ello wo");
    // Backwards leaves the anchor at the press.
    Drag(InChar(9, 0.2f), InChar(2, 0.2f));
    EXPECT_EQ(field->selectionAnchorPosition(), 9);
    EXPECT_EQ(field->selectionFocusPosition(), 2);
    EXPECT_EQ(field->selectedText(), "llo wor");
}

TEST_F(InputCaret, DoubleTapSelectsAWord) {
    Show("hello big world");
    Tap(InChar(7, 0.5f));
    EXPECT_EQ(field->selectedText(), "");
    Tap(InChar(7, 0.5f), true);
    EXPECT_EQ(field->selectedText(), "big");
    // Typing replaces it.
    Input::source().Text("small");
    Frame();
    EXPECT_EQ(field->text(), "hello small world");
}

TEST_F(InputCaret, SelectionIsOneRectanglePerLineSegment) {
    Show("one\ntwo three", InputField::LineType::MultiLineNewline);
    const auto& ch = Gen().characters();
    const auto& lines = Gen().lines();
    ASSERT_EQ(Gen().lineCount(), 2);
    field->set_selectionAnchorPosition(1);
    field->set_selectionFocusPosition(7);  // "ne\ntwo"
    const std::vector<vanta::Rect> r = field->SelectionRects();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_FLOAT_EQ(r[0].x, ch[1].cursorPos.x);
    EXPECT_FLOAT_EQ(r[0].xMax(), ch[2].cursorPos.x + ch[2].charWidth) << "to the end of 'e'";
    EXPECT_FLOAT_EQ(r[0].yMax(), lines[0].topY - lines[0].leading);
    EXPECT_FLOAT_EQ(r[0].y, lines[0].topY - lines[0].height);
    EXPECT_FLOAT_EQ(r[1].x, ch[4].cursorPos.x);
    EXPECT_FLOAT_EQ(r[1].xMax(), ch[7].cursorPos.x);
    EXPECT_FLOAT_EQ(r[1].yMax(), lines[1].topY - lines[1].leading);
    EXPECT_LT(r[1].y, r[0].y);
    field->set_caretPosition(3);
    EXPECT_TRUE(field->SelectionRects().empty());
}

TEST_F(InputCaret, CaretIsDrawnInTheTextColourAndBlinks) {
    Show("abc");
    field->set_caretWidth(2);
    Tap(InChar(1, 0.2f));
    MeshGraphic* caret = field->caretGraphic();
    ASSERT_NE(caret, nullptr);
    EXPECT_FALSE(caret->raycastTarget()) << "the caret must not take presses";
    ASSERT_EQ(caret->vertices().size(), 4u);
    EXPECT_EQ(caret->vertices()[0].color, Color32(label->color()));
    const vanta::Rect want = field->CaretRect();
    EXPECT_FLOAT_EQ(want.width, 2);
    EXPECT_FLOAT_EQ(want.x, std::floor(Gen().characters()[1].cursorPos.x));
    EXPECT_FLOAT_EQ(caret->vertices()[2].position.x, want.xMax());
    // Off for the second half of each period, then back on.
    const float half = 0.5f / field->caretBlinkRate();
    engine::Engine::Step(half + 0.05f);
    EXPECT_TRUE(caret->vertices().empty()) << "blinked off";
    engine::Engine::Step(half);
    EXPECT_EQ(caret->vertices().size(), 4u) << "blinked on";
    // A custom colour; a selection draws instead of the caret.
    field->set_caretColor(Color::red());
    field->set_caretBlinkRate(0);
    Frame();
    EXPECT_EQ(caret->vertices().at(0).color, Color32(255, 0, 0, 255));
    field->SelectAll();
    Frame();
    ASSERT_EQ(caret->vertices().size(), 4u);
    EXPECT_EQ(caret->vertices()[0].color, Color32(field->selectionColor()));
    // Leaving the field hides both.
    system->SetSelectedGameObject(nullptr);
    Frame();
    EXPECT_FALSE(field->isFocused());
    EXPECT_TRUE(caret->vertices().empty());
}

TEST_F(InputCaret, EmptyFieldShowsTheCaretAtTheLeft) {
    field->set_caretBlinkRate(0);
    Tap({20, 20});
    ASSERT_TRUE(field->isFocused());
    const vanta::Rect r = field->CaretRect();
    EXPECT_LE(r.x, 1);
    EXPECT_GT(r.height, 0);
    ASSERT_NE(field->caretGraphic(), nullptr);
    EXPECT_EQ(field->caretGraphic()->vertices().size(), 4u);
}

TEST_F(InputCaret, FieldWithASelectionMatchesTheReviewedImage) {
    render::GraphicsDevice* device = RequireGpu();
    if (!device) GTEST_SKIP() << "no GL ES context";
    auto* cam = engine::SceneObject::Create("Camera")->AddComponent<render::Camera>();
    cam->set_backgroundColor({0.2f, 0.2f, 0.2f, 1});
    cam->set_cullingMask(0);
    Show("one line\nand two", InputField::LineType::MultiLineNewline);
    field->set_selectionAnchorPosition(4);
    field->set_selectionFocusPosition(12);  // "line\nand"
    Frame();
    std::vector<Color32> px = device->ReadPixels();
    ASSERT_EQ(px.size(), static_cast<std::size_t>(kScreenW * kScreenH));
    const auto png = engine::EncodePNG(kScreenW, kScreenH, px);
    const auto dir = std::filesystem::path(VANTA_SOURCE_DIR) / "tests/platform/ui_controls/expected";
    const auto expected = dir / "input_selection.png";
    if (std::getenv("VANTA_WRITE_EXPECTED")) {
        std::filesystem::create_directories(dir);
        std::ofstream(expected, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        GTEST_SKIP() << "wrote " << expected;
    }
    std::ifstream in(expected, std::ios::binary);
    std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    ASSERT_FALSE(bytes.empty()) << "missing " << expected;
    const engine::PngImage want = engine::DecodePNG(bytes);
    ASSERT_EQ(want.pixels.size(), px.size());
    int bad = 0, worst = 0;
    for (std::size_t i = 0; i < px.size(); ++i) {
        const Color32 a = px[i], b = want.pixels[i];
        const int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
        worst = std::max(worst, d);
        if (d > 3) ++bad;
    }
    if (bad)
        std::ofstream(std::filesystem::path(VANTA_BINARY_DIR) / "input_selection.actual.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    EXPECT_EQ(bad, 0) << "pixels off by more than 3 (worst " << worst << ")";
}

}  // namespace
}  // namespace vanta::ui::test
