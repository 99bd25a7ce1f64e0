// Slider on a real canvas: press and drag along the track, directions, whole
// numbers, the arrows, and the fill and handle anchors.
#include "../../platform/ui/ui_fixture.h"
#include "../ui_events/events_fixture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/slider.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/image.h"

namespace vanta::ui::test {
namespace {

// Puts a slider on a real canvas with a track of 100 px from x 10, so a press at x stands for (x -
// 10) / 100 of the range. Changes are recorded in order, which lets tests check that nothing was
// reported as well as what was.
class SliderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        Canvas* canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
        // The track: 100 px from x = 10, 20 px high; fill and handle areas cover it.
        Image* bg = Add<Image>("Slider", canvas->transform(), {10, 10, 100, 20});
        slider = bg->sceneObject()->AddComponent<Slider>();
        RectTransform* area = Rect("Area", bg->transform());
        area->set_anchorMin({0, 0});
        area->set_anchorMax({1, 1});
        area->set_sizeDelta({0, 0});
        fill = Rect("Fill", area);
        // With no size of its own the fill is exactly as wide as its anchors, which the slider
        // moves.
        fill->set_sizeDelta({0, 0});
        handle = Rect("Handle", area);
        // The handle's two anchors meet at the value, so its width comes from these 10 px.
        handle->set_sizeDelta({10, 0});
        slider->set_fillRect(fill);
        slider->set_handleRect(handle);
        slider->onValueChanged.Add([this](float v) { values.push_back(v); });
        Frame();
    }
    // The first position is the press and the others are moves, with a frame after each; a single
    // position makes a tap. The list must not be empty, since front and back are read unchecked.
    // The height 20 is the middle of the track.
    void Drag(const std::vector<float>& xs) {
        auto& src = Input::source();
        src.TouchDown(0, {xs.front(), 20});
        Frame();
        for (std::size_t i = 1; i < xs.size(); ++i) {
            src.TouchMove(0, {xs[i], 20});
            Frame();
        }
        src.TouchUp(0, {xs.back(), 20});
        Frame();
    }

    EventSystem* system = nullptr;
    Slider* slider = nullptr;
    RectTransform* fill = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> values;
};

TEST_F(SliderTest, PressAndDragSetTheValueAlongTheTrack) {
    // 60 gives 50 / 100 = 0.5 and 85 gives 0.75. 200 lies past the end at 110 and stops at 1. The
    // release adds no further change.
    Drag({60, 85, 200});
    EXPECT_EQ(values, (std::vector<float>{0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(fill->anchorMax().x, 1.0f);
    EXPECT_EQ(handle->anchorMin().x, 1.0f);
    EXPECT_EQ(handle->anchorMax().x, 1.0f);
}

TEST_F(SliderTest, DirectionsAndWholeNumbers) {
    struct Case {
        Slider::Direction dir;
        bool whole;
        float min, max, pressX;
        float expected;
    };
    // 35 is a quarter of the way along, which reads as 0.75 from right to left. 64 is 0.54 of the
    // track, or 5.4 on 0..10, and rounds to 5. 10 is the left edge and gives the minimum.
    const Case cases[] = {{Slider::Direction::LeftToRight, false, 0, 1, 35, 0.25f},
                          {Slider::Direction::RightToLeft, false, 0, 1, 35, 0.75f},
                          {Slider::Direction::LeftToRight, true, 0, 10, 64, 5},
                          {Slider::Direction::LeftToRight, false, -2, 2, 10, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.dir)) + " at " + std::to_string(c.pressX));
        slider->set_direction(c.dir);
        slider->set_minValue(c.min);
        slider->set_maxValue(c.max);
        slider->set_wholeNumbers(c.whole);
        // The start value differs from the expected one and keeps the handle away from the press
        // point. A press on the handle would leave the value as it is, as a later test shows.
        slider->SetValueWithoutNotify((c.min + c.max) * 0.37f);
        Drag({c.pressX});
        EXPECT_FLOAT_EQ(slider->value(), c.expected);
    }
    // Right to left: the fill hangs from the right edge.
    slider->set_direction(Slider::Direction::RightToLeft);
    // The last case left the range at -2..2, so it is put back before 0.25 can mean a quarter.
    slider->set_minValue(0);
    slider->set_maxValue(1);
    slider->set_wholeNumbers(false);
    slider->set_value(0.25f);
    // A quarter measured from the right covers 1 - 0.25 = 0.75 up to 1.
    EXPECT_FLOAT_EQ(fill->anchorMin().x, 0.75f);
    EXPECT_FLOAT_EQ(fill->anchorMax().x, 1.0f);
}

TEST_F(SliderTest, ArrowsStepATenthOfTheRangeWhileSelected) {
    slider->set_value(0.5f);
    // Drops the change that set_value itself reported, so that the list holds the three key steps
    // alone.
    values.clear();
    // Selected directly, because a tap on the track could move the value as well.
    system->SetSelectedGameObject(slider->sceneObject());
    auto& src = Input::source();
    for (engine::KeyCode k : {engine::KeyCode::RightArrow, engine::KeyCode::RightArrow, engine::KeyCode::LeftArrow}) {
        src.KeyPress(k);
        // Two frames keep the presses apart: the right arrow comes twice in a row and has to count
        // twice.
        Frame();
        Frame();
    }
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.6f);
    EXPECT_FLOAT_EQ(values[1], 0.7f);
    EXPECT_FLOAT_EQ(values[2], 0.6f);
}

TEST_F(SliderTest, PressingTheHandleKeepsTheValueUntilItMoves) {
    slider->set_value(0.5f);  // the handle covers x 55..65
    values.clear();
    Drag({63, 63});
    EXPECT_TRUE(values.empty());
    // The handle's centre is at 60 and it is taken 3 px to the right of that. Moving to 73 brings
    // the centre to 70, which is 60 / 100 = 0.6.
    Drag({63, 73});  // 10 px right of where it was taken
    ASSERT_EQ(values.size(), 1u);
    EXPECT_FLOAT_EQ(values[0], 0.6f);
}

TEST_F(SliderTest, ANonInteractableSliderIgnoresThePointer) {
    slider->set_interactable(false);
    Drag({60, 85});
    EXPECT_TRUE(values.empty());
    EXPECT_EQ(slider->value(), 0.0f);
}

}  // namespace
}  // namespace vanta::ui::test

namespace vanta::ui::test {
namespace {

class GroupControls : public UiTest {};

// The button's own setting is not touched: the group on its parent panel switches it off and on
// again. IsInteractable answers for the group at once, before another frame runs.
TEST_F(GroupControls, AGroupThatIsNotInteractableStopsItsControls) {
    SceneObject* es = SceneObject::Create("EventSystem");
    es->AddComponent<EventSystem>();
    es->AddComponent<InputModule>();
    Canvas* canvas = MakeCanvas();
    canvas->sceneObject()->AddComponent<GraphicRaycaster>();
    RectTransform* panel = Rect("Panel", canvas->transform());
    panel->set_anchorMin({0, 0});
    panel->set_anchorMax({1, 1});
    panel->set_sizeDelta({0, 0});
    auto* group = panel->sceneObject()->AddComponent<CanvasGroup>();
    Image* img = Add<Image>("B", panel, {10, 10, 50, 50});
    auto* button = img->sceneObject()->AddComponent<Button>();
    int clicks = 0;
    button->onClick.Add([&clicks] { ++clicks; });
    Frame();
    // Press and release fall in separate frames at 20,20, inside the button's 10..60 square.
    auto tap = [] {
        Input::source().TouchDown(0, {20, 20});
        Frame();
        Input::source().TouchUp(0, {20, 20});
        Frame();
    };
    tap();
    EXPECT_EQ(clicks, 1);
    group->set_interactable(false);
    EXPECT_FALSE(button->IsInteractable());
    tap();
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(button->currentSelectionState(), Selectable::SelectionState::Disabled);
    group->set_interactable(true);
    tap();
    EXPECT_EQ(clicks, 2);
}

}  // namespace
}  // namespace vanta::ui::test
