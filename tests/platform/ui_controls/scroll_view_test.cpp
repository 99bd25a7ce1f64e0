// ScrollView on a real canvas: dragging, clamped and elastic edges, inertia,
// the wheel, normalized positions and a linked scrollbar.
#include <cmath>

#include "../../platform/ui/ui_fixture.h"
#include "../ui_events/events_fixture.h"
#include "platform/ui/controls/scroll_view.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/image.h"

namespace vanta::ui::test {
namespace {

class ScrollViewTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject* es = SceneObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        Canvas* canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
        // A 100 x 100 window at x 10, over a 300 px tall list hung from its top.
        Image* vp = Add<Image>("View", canvas->transform(), {10, 0, 100, 100});
        view = vp->sceneObject()->AddComponent<ScrollView>();
        content = Rect("Content", vp->transform());
        content->set_anchorMin({0, 1});
        content->set_anchorMax({1, 1});
        content->set_pivot({0, 1});
        content->set_anchoredPosition({0, 0});
        content->set_sizeDelta({0, 300});
        view->set_content(content);
        view->set_horizontal(false);
        view->set_inertia(false);
        Frame();
    }
    // A touch drag in `steps` frames from y0 to y1 at x 50.
    void Drag(float y0, float y1, int steps = 4, bool release = true) {
        auto& src = Input::source();
        src.TouchDown(0, {50, y0});
        Frame();
        for (int i = 1; i <= steps; ++i) {
            src.TouchMove(0, {50, y0 + (y1 - y0) * i / steps});
            Frame();
        }
        if (release) {
            src.TouchUp(0, {50, y1});
            Frame();
        }
    }
    float y() const { return content->anchoredPosition().y; }

    ScrollView* view = nullptr;
    RectTransform* content = nullptr;
};

TEST_F(ScrollViewTest, DraggingMovesTheContentWithTheFinger) {
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 1.0f);  // at the top
    // The drag begins at the first step (12.5 px, past the threshold) and moves
    // the content from there on, so it does not jump by the threshold.
    Drag(20, 70);
    EXPECT_FLOAT_EQ(y(), 37.5f);
    EXPECT_FLOAT_EQ(view->verticalNormalizedPosition(), 0.8125f);
    view->set_verticalNormalizedPosition(0);
    EXPECT_FLOAT_EQ(y(), 200.0f);
}

TEST_F(ScrollViewTest, EdgesClampOrPullBack) {
    struct Case {
        ScrollView::MovementType type;
        bool beyondWhileHeld;
        float restingY;
    };
    const Case cases[] = {{ScrollView::MovementType::Clamped, false, 0},
                          {ScrollView::MovementType::Elastic, true, 0},
                          {ScrollView::MovementType::Unrestricted, true, -37.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        view->set_movementType(c.type);
        content->set_anchoredPosition({0, 0});
        Frame();
        Drag(70, 20, 4, false);  // pull the top down by 50
        if (c.beyondWhileHeld) {
            EXPECT_LT(y(), -1.0f);
        } else {
            EXPECT_FLOAT_EQ(y(), 0.0f);
        }
        if (c.type == ScrollView::MovementType::Elastic) {
            EXPECT_GT(y(), -37.0f) << "stretches less than the finger";
        }
        Input::source().TouchUp(0, {50, 20});
        for (int i = 0; i < 120; ++i) Frame();
        EXPECT_NEAR(y(), c.restingY, 0.5f);
    }
}

TEST_F(ScrollViewTest, InertiaCarriesOnAndSlowsDown) {
    view->set_inertia(true);
    view->set_movementType(ScrollView::MovementType::Unrestricted);
    Drag(10, 60, 5);
    const float atRelease = y();
    Frame();
    const float v1 = view->velocity().y;
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_GT(y(), atRelease);
    EXPECT_GT(v1, 0.0f);
    EXPECT_LT(view->velocity().y, v1);
    for (int i = 0; i < 600; ++i) Frame();
    EXPECT_EQ(view->velocity().y, 0.0f);
}

TEST_F(ScrollViewTest, TheWheelScrollsAndALinkedScrollbarFollows) {
    SceneObject* barGo = SceneObject::Create("Bar");
    auto* bar = barGo->AddComponent<Scrollbar>();
    bar->set_direction(Scrollbar::Direction::BottomToTop);
    view->set_verticalScrollbar(bar);
    view->set_scrollSensitivity(10);
    EXPECT_FLOAT_EQ(bar->size(), 1.0f / 3);
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
    auto& src = Input::source();
    src.MouseMove({50, 50});
    Frame();
    src.Scroll({0, -5});  // wheel turned down: the list moves up
    Frame();
    EXPECT_FLOAT_EQ(y(), 50.0f);
    Frame();
    EXPECT_FLOAT_EQ(bar->value(), 0.75f);
    bar->set_value(0);  // the bar moves the list
    EXPECT_FLOAT_EQ(y(), 200.0f);
}

}  // namespace
}  // namespace vanta::ui::test
