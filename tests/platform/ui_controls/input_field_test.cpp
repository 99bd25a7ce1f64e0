// The input field: typed text through the validation chain, limits, content
// types, editing keys, focus and its events.
#include "../ui_events/events_fixture.h"
#include "platform/ui/controls/input_field.h"

namespace vanta::ui::test {
namespace {

// Gives a test one field at 10,10 sized 200 x 30, with a Text child that displays its content.
// Input goes in through the input source and is handled as Run plays its steps. Both events are
// recorded in order, so tests can check how many notifications came as well as the final text.
class InputFieldTest : public EventsTest {
protected:
    void SetUp() override {
        EventsTest::SetUp();
        // The rectangle has to contain 20,20, the point Focus taps.
        SceneObject* go = Make("Field", "", "", {10, 10, 200, 30});
        go->AddComponent<Image>();
        field = go->AddComponent<InputField>();
        SceneObject* label = SceneObject::Create("Label");
        label->transform()->SetParent(go->transform(), false);
        text = label->AddComponent<Text>();
        field->set_textComponent(text);
        field->onValueChanged.Add([this](std::string v) { changes.push_back(v); });
        field->onEndEdit.Add([this](std::string v) { ends.push_back(v); });
    }
    // Taps the field (it selects and focuses), then types.
    void Focus() { Run({"wait", "down 0 20 20", "up 0 20 20"}); }
    // The characters are handed to the input source first. The wait then lets the field take them,
    // so a check right after Type sees the result.
    void Type(const std::string& utf8) {
        Input::source().Text(utf8);
        Run({"wait"});
    }

    InputField* field = nullptr;
    Text* text = nullptr;
    std::vector<std::string> changes, ends;
};

// Text typed before the tap is lost, not held back: "lost" does not turn up later. Two characters
// typed in one call still give two change events. The caret counts UTF-16 units, so "ab中文" puts it
// at 4 although the string has 8 bytes in UTF-8.
TEST_F(InputFieldTest, TypedTextGoesInOnlyWhileFocused) {
    Type("lost");
    EXPECT_EQ(field->text(), "");
    Focus();
    EXPECT_TRUE(field->isFocused());
    Type("ab");
    Type("中文");
    EXPECT_EQ(field->text(), "ab中文");
    EXPECT_EQ(text->text(), "ab中文");
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "ab", "ab中", "ab中文"}));
    EXPECT_EQ(field->caretPosition(), 4);
}

// The limit counts UTF-16 units, with 0 meaning no limit; typed and expected are UTF-8.
struct LimitCase {
    std::string name;
    int limit;
    std::string typed;
    std::string expected;
};
class CharacterLimits : public InputFieldTest, public ::testing::WithParamInterface<LimitCase> {};
TEST_P(CharacterLimits, CountUtf16Units) {
    field->set_characterLimit(GetParam().limit);
    Focus();
    Type(GetParam().typed);
    EXPECT_EQ(field->text(), GetParam().expected);
}
// In the last case "a" takes the first unit and the high half D83D the second, which leaves no
// room for the low half. The lone half comes back as the three bytes ED A0 BD.
const LimitCase kLimits[] = {
    {"NoLimit", 0, "abcdef", "abcdef"},
    {"CutsAtTheLimit", 3, "abcdef", "abc"},
    {"CjkCountsOneEach", 2, "中文字", "中文"},
    // An emoji is two units: with one unit left, its first half goes in alone.
    {"PairAtTheEdge", 2, "a😀", "a\xED\xA0\xBD"},
};
INSTANTIATE_TEST_SUITE_P(InputField, CharacterLimits, ::testing::ValuesIn(kLimits), [](const auto& i) { return i.param.name; });

// Unlike typing, setting the text keeps pairs whole: "a😀b" cut at two units would end on half an
// emoji, so the cut moves back to "a". The text is set again after the limit is lifted because the
// part cut off is gone.
TEST_F(InputFieldTest, SetTextCutsAtTheLimitWithoutSplittingAPair) {
    field->set_characterLimit(2);
    field->set_text("a😀b");
    EXPECT_EQ(field->text(), "a");
    field->set_characterLimit(0);
    field->set_text("a😀b");
    EXPECT_EQ(field->text(), "a😀b");
}

struct ContentCase {
    std::string name;
    InputField::ContentType type;
    std::string typed;
    std::string expected;
    std::string shown;
};
class ContentTypes : public InputFieldTest, public ::testing::WithParamInterface<ContentCase> {};
// Stored and displayed text are compared separately, because the masked types keep the real text
// and show stars.
TEST_P(ContentTypes, FilterWhatIsTyped) {
    const ContentCase& c = GetParam();
    field->set_contentType(c.type);
    Focus();
    Type(c.typed);
    EXPECT_EQ(field->text(), c.expected);
    EXPECT_EQ(text->text(), c.shown);
    EXPECT_EQ(field->multiLine(), false);
}
using CT = InputField::ContentType;
// Integer takes a minus at the start and refuses the later one. Decimal keeps the first point and
// drops the second and the comma. Name capitalises at the start and after a space, lowers the
// other letters and drops a doubled space. Email drops a doubled dot, a second @ and the space.
// Password shows one star per character, so the emoji's two units give a single star.
const ContentCase kContent[] = {
    {"Standard", CT::Standard, "a-1 .x", "a-1 .x", "a-1 .x"},
    {"Integer", CT::IntegerNumber, "-12-3a4", "-1234", "-1234"},
    {"Decimal", CT::DecimalNumber, "1.2.3,4", "1.234", "1.234"},
    {"Alphanumeric", CT::Alphanumeric, "a1_b 2!", "a1b2", "a1b2"},
    {"Name", CT::Name, "jOHN  o'neil", "John O'neil", "John O'neil"},
    {"Email", CT::EmailAddress, "a..b@c@d.e f", "a.b@cd.ef", "a.b@cd.ef"},
    {"Password", CT::Password, "pa😀s", "pa😀s", "****"},
    {"Pin", CT::Pin, "12a3", "123", "***"},
};
INSTANTIATE_TEST_SUITE_P(InputField, ContentTypes, ::testing::ValuesIn(kContent), [](const auto& i) { return i.param.name; });

TEST_F(InputFieldTest, ValidatorGetsTheTextTheIndexAndTheUnit) {
    std::vector<std::string> calls;
    // Returning 0 rejects the unit; another value is what goes in.
    field->set_onValidateInput([&calls](const std::string& t, int i, char16_t c) -> char16_t {
        calls.push_back(t + "|" + std::to_string(i) + "|" + std::to_string(static_cast<int>(c)));
        return c == u'x' ? 0 : c;
    });
    // Text set from code does not pass the validator, so calls holds just the two typed units.
    field->set_text("ac");
    Focus();
    // Placed after the tap, since typing straight after a focus appends to the existing text. At
    // index 1, "b" (98) turns "ac" into "abc", and "x" (120) is then offered at index 2.
    field->set_caretPosition(1);
    Type("bx");
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(calls, (std::vector<std::string>{"ac|1|98", "abc|2|120"}));
}

TEST_F(InputFieldTest, ValidatorChainAnswersWithTheLastOne) {
    std::string order;
    field->AddValidateInput([&order](const std::string&, int, char16_t) -> char16_t {
        order += "1";
        return 0;  // rejects, but a later validator decides
    });
    // This validator gets the unit as typed, not the 0 the first one returned; otherwise "b" could
    // not pass.
    field->AddValidateInput([&order](const std::string&, int, char16_t c) -> char16_t {
        order += "2";
        return c == u'a' ? u'A' : c;
    });
    field->set_contentType(CT::IntegerNumber);  // validators take the place of the character validation
    Focus();
    Type("ab");
    EXPECT_EQ(field->text(), "Ab");
    EXPECT_EQ(order, "1212");
}

// The caret starts at 5, after five units. Left takes it to 4, and Backspace removes both halves
// of the emoji and leaves it at 2. Text typed over a selection replaces it.
TEST_F(InputFieldTest, EditingKeys) {
    Focus();
    Type("ab😀c");
    constexpr int kBackspace = 8, kDelete = 127, kLeft = 276, kRight = 275;
    auto press = [this](int k) { Run({"press " + std::to_string(k), "wait"}); };
    press(kLeft);       // before c
    press(kBackspace);  // removes the whole emoji
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(field->caretPosition(), 2);
    press(kLeft);
    press(kLeft);
    press(kLeft);  // stays at 0
    press(kDelete);
    EXPECT_EQ(field->text(), "bc");
    press(kRight);
    Type("X");
    EXPECT_EQ(field->text(), "bXc");
    field->SelectAll();
    EXPECT_EQ(field->selectedText(), "bXc");
    Type("z");
    EXPECT_EQ(field->text(), "z");
}

TEST_F(InputFieldTest, ReturnEndsASingleLineAndEscapeRestores) {
    field->set_text("old");
    changes.clear();
    Focus();
    Type("er");
    Run({"press 13", "wait"});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"older"}));
    Focus();
    Type("!!");
    // Escape goes back to the text the edit began with. It still fires the end event, and the
    // restore is reported as a change of its own.
    Run({"press 27", "wait"});
    EXPECT_EQ(field->text(), "older");
    EXPECT_EQ(ends, (std::vector<std::string>{"older", "older"}));
    EXPECT_EQ(changes.back(), "older");
}

TEST_F(InputFieldTest, MultiLineNewlineTakesReturnAsText) {
    field->set_lineType(InputField::LineType::MultiLineNewline);
    Focus();
    Type("a");
    Run({"press 13", "wait"});
    Type("b\nc");
    EXPECT_TRUE(field->isFocused());
    EXPECT_EQ(field->text(), "a\nb\nc");
    // Switching to a single line leaves the stored newlines alone; a newline typed afterwards is
    // dropped, while the "d" behind it goes in.
    field->set_lineType(InputField::LineType::SingleLine);
    Type("\nd");
    EXPECT_EQ(field->text(), "a\nb\ncd");
}

TEST_F(InputFieldTest, ReadOnlyAndNotInteractableTakeNothing) {
    field->set_readOnly(true);
    Focus();
    Type("a");
    EXPECT_EQ(field->text(), "");
    field->set_readOnly(false);
    field->set_interactable(false);
    // Turning interactable off takes the focus at once, without a frame in between, and one end
    // event has been recorded by then.
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends.size(), 1u);
    Focus();
    Type("a");
    EXPECT_EQ(field->text(), "");
}

TEST_F(InputFieldTest, PressingElsewhereEndsTheEdit) {
    Focus();
    Type("hi");
    // 300,300 lies outside the field, which spans 10..210 by 10..40. The text typed so far is kept
    // and reported.
    Run({"down 0 300 300", "up 0 300 300"});
    EXPECT_FALSE(field->isFocused());
    EXPECT_EQ(ends, (std::vector<std::string>{"hi"}));
}

// The placeholder is switched inside set_placeholder and set_text themselves: no frame runs
// between the calls and the checks.
TEST_F(InputFieldTest, PlaceholderShowsWhileEmpty) {
    SceneObject* ph = SceneObject::Create("Placeholder");
    auto* g = ph->AddComponent<Text>();
    field->set_placeholder(g);
    EXPECT_TRUE(g->enabled());
    field->set_text("x");
    EXPECT_FALSE(g->enabled());
    field->set_text("");
    EXPECT_TRUE(g->enabled());
}

}  // namespace
}  // namespace vanta::ui::test
