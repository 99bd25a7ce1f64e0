// Dropdown on a real canvas: the list built from the template, choosing an
// item, closing by a press elsewhere and by cancel.
#include "../../platform/ui/ui_fixture.h"
#include "../ui_events/events_fixture.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/dropdown.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/image.h"
#include "platform/ui/text_graphic.h"

namespace vanta::ui::test {
namespace {

// Runs a dropdown through whole frames of touch and key input on a canvas, from opening the list
// to choosing or dismissing. SetUp builds the event system, the canvas with its raycaster, the
// box, its caption and a hidden template with one item, then adds three options. Tests open the
// list with Tap, read its rows through ItemLabels, and compare the dropdown's value and caption
// with the notifications gathered in `values`.
class DropdownTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        Canvas* canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
        // The box at y 70..90; its list (the template) hangs below it, items 20 px high.
        Image* box = Add<Image>("Dropdown", canvas->transform(), {10, 70, 100, 20});
        dropdown = box->sceneObject()->AddComponent<Dropdown>();
        caption = Add<Text>("Label", box->transform(), {0, 0, 100, 20});
        Image* tpl = Add<Image>("Template", box->transform(), {0, -60, 100, 60});
        // In screen space the template covers y 10..70 and this item its top row, 50..70. With
        // three options, A lies at 50..70, B at 30..50 and C at 10..30, so a tap at (50, 20) picks
        // C.
        Image* item = Add<Image>("Item", tpl->transform(), {0, 40, 100, 20});
        item->sceneObject()->AddComponent<Toggle>();
        Add<Text>("Item Label", item->transform(), {0, 0, 100, 20});
        // Inactive, the template is only a pattern; what a test sees open is the object returned
        // by dropdown->list().
        tpl->sceneObject()->SetActive(false);
        dropdown->set_templateRect(tpl->rectTransform());
        dropdown->set_captionText(caption);
        dropdown->AddOptions({"A", "B", "C"});
        dropdown->onValueChanged.Add([this](int v) { values.push_back(v); });
        // The canvas takes the screen's size only at a frame, so one must pass before the first
        // tap.
        Frame();
    }
    void Tap(float x, float y) {
        auto& src = Input::source();
        src.TouchDown(0, {x, y});
        // Press and release get a frame each, so the input module sees them as two separate
        // events.
        Frame();
        src.TouchUp(0, {x, y});
        Frame();
        Frame();  // what opened is ordered for hits in the next frame
    }
    // Texts of the open list's rows in order, with "*" after one whose toggle is on. A closed
    // dropdown and an open one without options both give an empty vector, so check IsExpanded
    // first.
    std::vector<std::string> ItemLabels() const {
        std::vector<std::string> out;
        SceneObject* list = dropdown->list();
        if (!list) return out;
        for (Toggle* t : list->GetComponentsInChildren<Toggle>())
            out.push_back(t->GetComponentInChildren<Text>()->text() + (t->isOn() ? "*" : ""));
        return out;
    }

    EventSystem* system = nullptr;
    Dropdown* dropdown = nullptr;
    Text* caption = nullptr;
    std::vector<int> values;
};

TEST_F(DropdownTest, ChoosingAnItemSetsTheValueAndCloses) {
    EXPECT_EQ(caption->text(), "A");
    Tap(50, 80);
    ASSERT_TRUE(dropdown->IsExpanded());
    EXPECT_EQ(ItemLabels(), (std::vector<std::string>{"A*", "B", "C"}));
    Tap(50, 20);  // the third item
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->value(), 2);
    EXPECT_EQ(caption->text(), "C");
    EXPECT_EQ(values, (std::vector<int>{2}));
    Tap(50, 80);
    // Reopening must mark the current value, so the star has moved from A to C.
    EXPECT_EQ(ItemLabels(), (std::vector<std::string>{"A", "B", "C*"}));
    Tap(50, 20);  // the chosen one again: closes without a change
    EXPECT_FALSE(dropdown->IsExpanded());
    // Still the single entry from the first choice: picking the current value again sends no
    // notification.
    EXPECT_EQ(values, (std::vector<int>{2}));
}

TEST_F(DropdownTest, APressElsewhereOrCancelClosesWithoutAChange) {
    Tap(50, 80);
    ASSERT_TRUE(dropdown->IsExpanded());
    Tap(180, 90);  // outside box and list: the blocker takes it
    EXPECT_FALSE(dropdown->IsExpanded());
    Tap(50, 80);
    ASSERT_TRUE(dropdown->IsExpanded());
    Input::source().KeyPress(engine::KeyCode::Escape);
    Frame();
    Frame();
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(dropdown->value(), 0);
}

TEST_F(DropdownTest, ValuesClampToTheOptions) {
    // Three options allow the indices 0..2, so 7 becomes 2 and -1 becomes 0.
    dropdown->set_value(7);
    EXPECT_EQ(dropdown->value(), 2);
    dropdown->set_value(-1);
    EXPECT_EQ(dropdown->value(), 0);
    dropdown->ClearOptions();
    EXPECT_EQ(caption->text(), "");
    Tap(50, 80);
    // Needed before the next check, which a list that never opened would pass too.
    ASSERT_TRUE(dropdown->IsExpanded());
    EXPECT_TRUE(ItemLabels().empty());
}

}  // namespace
}  // namespace vanta::ui::test
