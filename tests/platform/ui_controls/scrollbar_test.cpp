// Scrollbar on a real canvas: paging beside the handle, dragging it, steps,
// reversed direction.
#include "../../platform/ui/ui_fixture.h"
#include "../ui_events/events_fixture.h"
#include "platform/ui/controls/scrollbar.h"
#include "platform/ui/events/graphic_raycaster.h"
#include "platform/ui/image.h"

namespace vanta::ui::test {
namespace {

class ScrollbarTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        SceneObject* es = SceneObject::Create("EventSystem");
        es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        Canvas* canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
        // Track x 10..110; the handle is a fifth of it.
        Image* bg = Add<Image>("Bar", canvas->transform(), {10, 10, 100, 20});
        bar = bg->sceneObject()->AddComponent<Scrollbar>();
        RectTransform* area = Rect("Area", bg->transform());
        area->set_anchorMin({0, 0});
        area->set_anchorMax({1, 1});
        area->set_sizeDelta({0, 0});
        handle = Rect("Handle", area);
        handle->set_sizeDelta({0, 0});
        bar->set_handleRect(handle);
        bar->set_size(0.2f);
        bar->onValueChanged.Add([this](float v) { values.push_back(v); });
        Frame();
    }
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
    Scrollbar* bar = nullptr;
    RectTransform* handle = nullptr;
    std::vector<float> values;
};

TEST_F(ScrollbarTest, PressesBesideTheHandlePageTowardThem) {
    Drag({80});  // handle at 10..30: page forward
    Drag({80});
    Drag({15});  // handle at 42..62: page back
    ASSERT_EQ(values.size(), 3u);
    EXPECT_FLOAT_EQ(values[0], 0.2f);
    EXPECT_FLOAT_EQ(values[1], 0.4f);
    EXPECT_FLOAT_EQ(values[2], 0.2f);
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.16f);
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.36f);
}

TEST_F(ScrollbarTest, DraggingTheHandleKeepsTheSpotTakenUnderThePointer) {
    Drag({25, 65});  // taken 5 px right of its centre (20)
    ASSERT_FALSE(values.empty());
    EXPECT_FLOAT_EQ(values.back(), 0.5f);  // centre at 60: start 50 - 10, of 80 px of room
    Drag({65, 200});
    EXPECT_FLOAT_EQ(bar->value(), 1.0f);
}

TEST_F(ScrollbarTest, StepsAndReversedDirection) {
    bar->set_numberOfSteps(5);
    Drag({20, 62});  // 0.525 snaps to 0.5
    EXPECT_FLOAT_EQ(bar->value(), 0.5f);
    bar->set_direction(Scrollbar::Direction::RightToLeft);
    bar->set_value(0.25f);
    EXPECT_FLOAT_EQ(handle->anchorMin().x, 0.6f);
    EXPECT_FLOAT_EQ(handle->anchorMax().x, 0.8f);
    bar->set_value(0.3f);  // snaps back to 0.25: no change
    EXPECT_FLOAT_EQ(bar->value(), 0.25f);
}

}  // namespace
}  // namespace vanta::ui::test
