// Event sequences over real canvases: the graphic raycaster with rectangles,
// draw order, masks, groups, raycast targets and reversed graphics.
#include "../ui/ui_fixture.h"
#include "events_fixture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/events/graphic_raycaster.h"

namespace vanta::ui::test {
namespace {

class GraphicHits : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        Record().clear();
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
    }
    // An image placed in pixels (bottom-left origin) under `parent`, with handlers.
    Image* Button(const char* name, engine::Transform* parent, vanta::Rect r, const std::string& handlers = "click") {
        Image* img = Add<Image>(name, parent, r);
        AddHandlers(img->sceneObject(), handlers);
        return img;
    }
    void Tap(float x, float y) {
        auto& src = Input::source();
        src.TouchDown(0, {x, y});
        Frame();
        src.TouchUp(0, {x, y});
        Frame();
    }
    std::string Taps(std::initializer_list<Vector2> points) {
        Record().clear();
        for (Vector2 p : points) Tap(p.x, p.y);
        return Join(Record());
    }

    EventSystem* system = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(GraphicHits, TheLaterSiblingIsOnTopWhereButtonsOverlap) {
    Button("A", canvas->transform(), {10, 10, 60, 40});
    Button("B", canvas->transform(), {50, 10, 60, 40});
    Frame();
    EXPECT_EQ(Taps({{60, 20}}), "B.Down B.Up B.Click");
    EXPECT_EQ(Taps({{20, 20}}), "A.Down A.Up A.Click");
    EXPECT_EQ(Taps({{150, 20}}), "");
    // Moving A last puts it on top.
    canvas->transform()->Find("A")->SetAsLastSibling();
    Frame();
    EXPECT_EQ(Taps({{60, 20}}), "A.Down A.Up A.Click");
}

TEST_F(GraphicHits, AMaskHidesThePartOfAButtonOutsideIt) {
    for (bool rect : {true, false}) {
        SCOPED_TRACE(rect ? "rect mask" : "stencil mask");
        Image* clip = Add<Image>(rect ? "Clip" : "Stencil", canvas->transform(), {0, 0, 50, 100});
        if (rect) clip->sceneObject()->AddComponent<RectMask>();
        else clip->sceneObject()->AddComponent<Mask>();
        clip->set_raycastTarget(false);
        Button("Btn", clip->transform(), {30, 10, 50, 40});
        Frame();
        EXPECT_EQ(Taps({{40, 20}, {70, 20}}), "Btn.Down Btn.Up Btn.Click");
        engine::Engine::DestroyImmediate(clip->sceneObject());
    }
}

TEST_F(GraphicHits, AGroupThatBlocksNoRaycastsLetsTheTapThrough) {
    Button("Below", canvas->transform(), {10, 10, 80, 60});
    RectTransform* panel = Rect("Panel", canvas->transform());
    panel->set_anchorMin({0, 0});  // the whole canvas
    panel->set_anchorMax({1, 1});
    panel->set_sizeDelta({0, 0});
    CanvasGroup* group = panel->sceneObject()->AddComponent<CanvasGroup>();
    Button("Above", panel, {10, 10, 80, 60});
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Above.Down Above.Up Above.Click");
    group->set_blocksRaycasts(false);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Below.Down Below.Up Below.Click");
    // A group that is not interactable still takes the hit; controls under it ignore it.
    group->set_blocksRaycasts(true);
    group->set_interactable(false);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Above.Down Above.Up Above.Click");
}

TEST_F(GraphicHits, RaycastTargetsAloneAreHit) {
    Button("Below", canvas->transform(), {10, 10, 80, 60});
    Image* label = Button("Label", canvas->transform(), {10, 10, 80, 60});
    label->set_raycastTarget(false);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Below.Down Below.Up Below.Click");
}

TEST_F(GraphicHits, ReversedGraphicsAreSkippedUnlessAsked) {
    Image* back = Button("Back", canvas->transform(), {10, 10, 80, 60});
    back->transform()->set_localRotation(Quaternion::Euler({0, 180, 0}));
    // Turned about its left edge the image covers x -70..10: shift it back over 10..90.
    back->rectTransform()->set_anchoredPosition({90, 10});
    Frame();
    EXPECT_EQ(Taps({{50, 20}}), "");
    canvas->GetComponent<GraphicRaycaster>()->set_ignoreReversedGraphics(false);
    EXPECT_EQ(Taps({{50, 20}}), "Back.Down Back.Up Back.Click");
}

TEST_F(GraphicHits, AHigherSortingOrderCanvasComesFirst) {
    Button("Low", canvas->transform(), {10, 10, 80, 60});
    Canvas* top = MakeCanvas("Top");
    top->set_sortingOrder(5);
    top->sceneObject()->AddComponent<GraphicRaycaster>();
    Button("High", top->transform(), {10, 10, 80, 60});
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "High.Down High.Up High.Click");
    top->set_sortingOrder(-5);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Low.Down Low.Up Low.Click");
}

TEST_F(GraphicHits, ADragFromAButtonOverAnotherHitsWhatIsUnderThePointer) {
    Button("A", canvas->transform(), {10, 10, 40, 40}, "enter+click+drag");
    Button("B", canvas->transform(), {100, 10, 40, 40}, "enter+drop");
    Frame();
    Record().clear();
    auto& src = Input::source();
    src.TouchDown(0, {20, 20});
    Frame();
    src.TouchMove(0, {60, 20});
    Frame();
    src.TouchMove(0, {110, 20});
    Frame();
    src.TouchUp(0, {110, 20});
    Frame();
    EXPECT_EQ(Join(Record()),
              "A.Enter A.Down A.PotentialDrag A.Exit A.BeginDrag A.Drag B.Enter A.Drag A.Up B.Drop A.EndDrag B.Exit");
}

}  // namespace
}  // namespace vanta::ui::test
