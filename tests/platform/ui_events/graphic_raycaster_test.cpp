// Event sequences over real canvases: the graphic raycaster with rectangles,
// draw order, masks, groups, raycast targets and reversed graphics.
#include <functional>

#include "../ui/ui_fixture.h"
#include "events_fixture.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/events/graphic_raycaster.h"

namespace vanta::ui::test {
namespace {

// Runs the recorders on the canvases of UiTest instead of the rectangle caster. Input goes to the
// source, Frame lets the input module and GraphicRaycaster find the target, and the handlers there
// write to Record, which the tests compare as one joined string.
class GraphicHits : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // UiTest is not the fixture that owns the record, so entries left by an earlier test have
        // to be dropped here.
        Record().clear();
        SceneObject* es = SceneObject::Create("EventSystem");
        system = es->AddComponent<EventSystem>();
        es->AddComponent<InputModule>();
        canvas = MakeCanvas();
        canvas->sceneObject()->AddComponent<GraphicRaycaster>();
    }
    // An image placed in pixels (bottom-left origin) under `parent`, with handlers.
    Image* Button(const char* name, engine::Transform* parent, vanta::Rect r, const std::string& handlers = "click") {
        // The handlers go on the image's own object. The default "click" records Down, Up and
        // Click but no Enter or Exit, which keeps the expected strings short where hovering does
        // not matter.
        Image* img = Add<Image>(name, parent, r);
        AddHandlers(img->sceneObject(), handlers);
        return img;
    }
    // Press and release are given a frame each, so the module handles them as two separate states
    // of finger 0 at one point.
    void Tap(float x, float y) {
        auto& src = Input::source();
        src.TouchDown(0, {x, y});
        Frame();
        src.TouchUp(0, {x, y});
        Frame();
    }
    std::string Taps(std::initializer_list<Vector2> points) {
        // Each call starts from an empty record, so its result holds these taps alone. Several
        // points give one string, in which a tap that hits nothing leaves no mark.
        Record().clear();
        for (Vector2 p : points) Tap(p.x, p.y);
        return Join(Record());
    }

    EventSystem* system = nullptr;
    Canvas* canvas = nullptr;
};

TEST_F(GraphicHits, TheLaterSiblingIsOnTopWhereButtonsOverlap) {
    // A covers x 10..70 and B x 50..110, so 60 lies in both, 20 in A alone and 150 in neither.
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
        // The clip covers x 0..50 and the button x 30..80, which leaves 30..50 visible. The tap at
        // 40 lands there; the one at 70 is inside the button's rectangle but outside the mask, so
        // just one click is expected from two taps.
        Image* clip = Add<Image>(rect ? "Clip" : "Stencil", canvas->transform(), {0, 0, 50, 100});
        if (rect) clip->sceneObject()->AddComponent<RectMask>();
        else clip->sceneObject()->AddComponent<Mask>();
        // The mask still clips, but its own image can no longer take the hit.
        clip->set_raycastTarget(false);
        Button("Btn", clip->transform(), {30, 10, 50, 40});
        Frame();
        EXPECT_EQ(Taps({{40, 20}, {70, 20}}), "Btn.Down Btn.Up Btn.Click");
        // Otherwise the first round's mask and button would still lie on the canvas while the
        // second kind of mask is tested.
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
    // Fills the same rectangle as Below but hangs under a later sibling, so it is on top until the
    // group stops blocking.
    Button("Above", panel, {10, 10, 80, 60});
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Above.Down Above.Up Above.Click");
    group->set_blocksRaycasts(false);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Below.Down Below.Up Below.Click");
    // A group that is not interactable still takes the hit; controls under it ignore it.
    group->set_blocksRaycasts(true);
    // Blocking was switched back on first; with it off the tap would go to Below and say nothing
    // about interactable.
    group->set_interactable(false);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Above.Down Above.Up Above.Click");
}

TEST_F(GraphicHits, RaycastTargetsAloneAreHit) {
    Button("Below", canvas->transform(), {10, 10, 80, 60});
    // It lies exactly over Below, is the later sibling and has click handlers, so it would show up
    // in the record if it were hit.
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
    // The point is inside the shifted image, so the silence comes from the way the image faces and
    // not from a miss. The same point hits once the flag is off.
    EXPECT_EQ(Taps({{50, 20}}), "");
    canvas->GetComponent<GraphicRaycaster>()->set_ignoreReversedGraphics(false);
    EXPECT_EQ(Taps({{50, 20}}), "Back.Down Back.Up Back.Click");
}

TEST_F(GraphicHits, AHigherSortingOrderCanvasComesFirst) {
    Button("Low", canvas->transform(), {10, 10, 80, 60});
    Canvas* top = MakeCanvas("Top");
    top->set_sortingOrder(5);
    // Each canvas brings its own raycaster. Both buttons fill the same rectangle, so the sorting
    // order alone decides between them: 5 puts this canvas in front of the first and -5 behind it.
    top->sceneObject()->AddComponent<GraphicRaycaster>();
    Button("High", top->transform(), {10, 10, 80, 60});
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "High.Down High.Up High.Click");
    top->set_sortingOrder(-5);
    Frame();
    EXPECT_EQ(Taps({{20, 20}}), "Low.Down Low.Up Low.Click");
}

// Whole press / move / release paths through the real raycaster: what each
// object hears, in order, over overlapping buttons, masks, groups, drags on
// both sides of the threshold (10 pixels) and two touches at once.
TEST_F(GraphicHits, PointerPathsOverRealCanvases) {
    engine::Transform* root = canvas->transform();
    // Leaves the button visible on x 30..50 and hidden on 50..80, so in the steps 40 and 45 are on
    // it and 70 is not.
    auto clipped = [&](bool rect) {
        Image* clip = Add<Image>("Clip", root, {0, 0, 50, 100});
        clip->set_raycastTarget(false);
        if (rect) clip->sceneObject()->AddComponent<RectMask>();
        else clip->sceneObject()->AddComponent<Mask>();
        Button("Btn", clip->transform(), {30, 10, 50, 40}, "enter+click");
    };
    // Above and Below fill the same rectangle; the flag alone decides which of them hears the
    // touch.
    auto grouped = [&](bool blocks) {
        Button("Below", root, {10, 10, 80, 60}, "enter+click");
        RectTransform* panel = Rect("Panel", root);
        panel->set_anchorMin({0, 0});
        panel->set_anchorMax({1, 1});
        panel->set_sizeDelta({0, 0});
        panel->sceneObject()->AddComponent<CanvasGroup>()->set_blocksRaycasts(blocks);
        Button("Above", panel, {10, 10, 80, 60}, "enter+click");
    };
    struct Case {
        const char* name;
        // Called by the loop on an emptied canvas, so a case can reuse names such as "A" and
        // "Btn". Steps are in the form RunSteps reads.
        std::function<void()> build;
        std::vector<std::string> steps;
        const char* expected;
    };
    // In the threshold cases a move from x 20 to 29 is 9 pixels and keeps the click, while 20 to
    // 30 is exactly 10 and already begins the drag. Each case lifts its fingers at the end, since
    // a touch left down would run on into the next case.
    const Case cases[] = {
        {"overlapping buttons: the later sibling takes the press; released over the other, nothing clicks",
         [&] {
             // At x 60 both buttons lie under the finger and B wins; at 20 only A does. Up still
             // goes to B, which was pressed, but a click needs the release on the pressed object.
             Button("A", root, {10, 10, 60, 40}, "enter+click");
             Button("B", root, {50, 10, 60, 40}, "enter+click");
         },
         {"down 0 60 20", "move 0 20 20", "up 0 20 20"},
         "B.Enter B.Down B.Exit A.Enter B.Up A.Exit"},
        {"overlapping buttons: back on the upper one, the release clicks it",
         [&] {
             // 65 is again in the overlap, so B is under the finger at the release and the click
             // comes despite the trip over A.
             Button("A", root, {10, 10, 60, 40}, "enter+click");
             Button("B", root, {50, 10, 60, 40}, "enter+click");
         },
         {"down 0 60 20", "move 0 20 20", "move 0 65 20", "up 0 65 20"},
         "B.Enter B.Down B.Exit A.Enter A.Exit B.Enter B.Up B.Click B.Exit"},
        {"rect mask: the hidden part of the button is not there; leaving the visible part exits",
         [&] { clipped(true); },
         {"down 0 70 20", "up 0 70 20", "down 0 40 20", "move 0 70 20", "move 0 45 20", "up 0 45 20"},
         "Btn.Enter Btn.Down Btn.Exit Btn.Enter Btn.Up Btn.Click Btn.Exit"},
        {"stencil mask: the same", [&] { clipped(false); },
         {"down 0 70 20", "up 0 70 20", "down 0 40 20", "move 0 70 20", "move 0 45 20", "up 0 45 20"},
         "Btn.Enter Btn.Down Btn.Exit Btn.Enter Btn.Up Btn.Click Btn.Exit"},
        {"rect mask: released on the hidden part, no click", [&] { clipped(true); },
         {"down 0 40 20", "move 0 70 20", "up 0 70 20"},
         "Btn.Enter Btn.Down Btn.Exit Btn.Up"},
        {"a group that blocks raycasts takes the press for its button", [&] { grouped(true); },
         {"down 0 20 20", "up 0 20 20"},
         "Above.Enter Above.Down Above.Up Above.Click Above.Exit"},
        {"a group that blocks no raycasts lets it through to the button below", [&] { grouped(false); },
         {"down 0 20 20", "up 0 20 20"},
         "Below.Enter Below.Down Below.Up Below.Click Below.Exit"},
        {"a drag below the threshold keeps the click", [&] { Button("A", root, {10, 10, 80, 40}, "click+drag"); },
         {"down 0 20 20", "move 0 29 20", "up 0 29 20"},
         "A.Down A.PotentialDrag A.Up A.Click"},
        {"a drag past the threshold begins and ends a drag instead of the click",
         [&] { Button("A", root, {10, 10, 80, 40}, "click+drag"); },
         {"down 0 20 20", "move 0 30 20", "move 0 35 20", "up 0 35 20"},
         "A.Down A.PotentialDrag A.BeginDrag A.Drag A.Drag A.Up A.EndDrag"},
        {"a drag out of a mask's visible part drops on nothing there",
         [&] {
             clipped(true);
             // Covers x 100..140. The move from 40 to 70 passes the threshold and leaves the
             // visible part, so Exit and BeginDrag fall in one frame; Btn goes on receiving the
             // drag, and the release at 110 gives Slot the drop before Btn hears EndDrag.
             Button("Slot", root, {100, 10, 40, 40}, "drop");
             // Added to the enter and click handlers the button already has from clipped.
             AddHandlers(canvas->transform()->Find("Clip/Btn")->sceneObject(), "drag");
         },
         {"down 0 40 20", "move 0 70 20", "move 0 110 20", "up 0 110 20"},
         "Btn.Enter Btn.Down Btn.PotentialDrag Btn.Exit Btn.BeginDrag Btn.Drag Btn.Drag Btn.Up Slot.Drop Btn.EndDrag"},
        {"two touches on two buttons click each",
         [&] {
             // The buttons are apart, x 10..50 and 100..140, and the touches go down in one frame
             // but up in two, which fixes the order of the entries.
             Button("A", root, {10, 10, 40, 40});
             Button("B", root, {100, 10, 40, 40});
         },
         {"down 0 20 20; down 1 110 20", "up 0 20 20", "up 1 110 20"},
         "A.Down B.Down A.Up A.Click B.Up B.Click"},
        {"two touches, one on the hidden part of a masked button: only the visible one hears",
         [&] { clipped(true); },
         {"down 0 40 20; down 1 70 20", "up 1 70 20", "up 0 40 20"},
         "Btn.Enter Btn.Down Btn.Up Btn.Click Btn.Exit"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (root->childCount() > 0) engine::Engine::DestroyImmediate(root->GetChild(0)->sceneObject());
        c.build();
        // Gives the new objects a frame before any touch; whatever that frame records is cleared
        // next.
        Frame();
        Record().clear();
        RunSteps(c.steps);
        EXPECT_EQ(Join(Record()), c.expected);
    }
}

// A covers x 10..50 and B x 100..140. At 60 the pointer is over neither, so A exits and its drag
// begins; at 110 B is entered while A still gets the drag. The release sends Up to A and the drop
// to B, with no click for A because it was dragged.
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
