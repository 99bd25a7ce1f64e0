// Ordered event lists for scripted pointer paths over small hierarchies.
#include "events_fixture.h"

namespace vanta::ui::test {
namespace {

// Plays scripted touch, mouse and scroll steps over small sets of rectangles and compares the
// recorded events with an expected order. Most orders are rows of a table run by one parameterized
// test, which builds the objects, clears the record and then plays the steps. The tests after it
// cover what a list of event names cannot show, such as click counts, handlers that throw or
// destroy their object, and state held by the event system or the module. They use the same
// fixture, so objects must be made before a script runs, and the record must be cleared between
// two scripts that are checked separately.
struct Obj {
    std::string name, parent, handlers;
    Rect rect;
    // Among overlapping rectangles of one raycaster the higher depth is hit first: in the table, B
    // at 2 wins over A at 1.
    int depth = 0;
};

struct SequenceCase {
    std::string name;
    std::vector<Obj> objects;
    std::vector<std::string> steps;
    std::vector<std::string> expected;
};

// Screen layout shared by most cases: A at 10..50, B at 40..90 (overlapping A
// on 40..50 and drawn above it), both inside a panel covering 0..100.
const Rect kPanel{0, 0, 100, 100};
const Rect kA{10, 10, 40, 40};
const Rect kB{40, 10, 50, 40};

// EventsTest is already a test fixture, so the parameter comes in through the interface class and
// not through a second fixture base.
class PointerSequence : public EventsTest, public ::testing::WithParamInterface<SequenceCase> {};

TEST_P(PointerSequence, DeliversEventsInOrder) {
    const SequenceCase& c = GetParam();
    // Objects are made in list order, and the cases list a parent ahead of its children, so the
    // parent exists by the time a child names it.
    for (const Obj& o : c.objects) Make(o.name, o.parent, o.handlers, o.rect, o.depth);
    // One frame passes with the objects in place before the script, and the clear after it keeps
    // anything heard so far out of the comparison.
    Run({"wait"});
    Record().clear();
    Run(c.steps);
    EXPECT_EQ(Join(Record()), Join(c.expected));
}

// A name such as A/all marks the recorder that takes every event, and plain A the narrower ones. A
// lifted touch ends its hover, so Exit follows the release, while a mouse keeps hovering until it
// moves off. The drag rows turn on a distance of 10 pixels: from 20 to 29 is 9 and still clicks,
// from 20 to 30 is 10 and begins a drag, which costs the click. When the drag belongs to a parent,
// as with Btn in List, the pressed child gets its Up right after BeginDrag and hears nothing at
// the real release.
const SequenceCase kSequences[] = {
    {"TapClicks",
     {{"A", "", "enter+click", kA}},
     {"down 0 20 20", "up 0 20 20"},
     {"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit"}},
    {"TapMissesEverything",
     {{"A", "", "enter+click", kA}},
     {"down 0 95 95", "up 0 95 95"},
     {}},
    {"OverlapGoesToTheTopmostOnly",
     {{"A", "", "click", kA, 1}, {"B", "", "click", kB, 2}},
     {"down 0 45 20", "up 0 45 20", "down 0 20 20", "up 0 20 20"},
     {"B.Down", "B.Up", "B.Click", "A.Down", "A.Up", "A.Click"}},
    {"TopmostWithoutHandlerPassesToItsParentNotToTheObjectBelow",
     {{"A", "", "click", kA, 1}, {"P", "", "click", {}}, {"B", "P", "", kB, 2}},
     {"down 0 45 20", "up 0 45 20"},
     {"P.Down", "P.Up", "P.Click"}},
    {"ReleaseOverAnotherButtonDoesNotClick",
     {{"A", "", "enter+click", kA, 1}, {"B", "", "enter+click", {60, 10, 30, 40}, 2}},
     {"down 0 20 20", "move 0 70 20", "up 0 70 20"},
     {"A.Enter", "A.Down", "A.Exit", "B.Enter", "A.Up", "B.Exit"}},
    {"LeavingAndComingBackStillClicks",
     {{"A", "", "enter+click", kA}},
     {"down 0 20 20", "move 0 70 70", "move 0 21 21", "up 0 21 21"},
     {"A.Enter", "A.Down", "A.Exit", "A.Enter", "A.Up", "A.Click", "A.Exit"}},
    {"EveryHandlingComponentHearsInComponentOrder",
     {{"Cell", "", "click+all", kA}},
     {"down 0 20 20", "up 0 20 20"},
     {"Cell/all.Enter", "Cell.Down", "Cell/all.Down", "Cell/all.PotentialDrag", "Cell.Up", "Cell/all.Up", "Cell.Click",
      "Cell/all.Click", "Cell/all.Exit"}},
    {"EnterAndExitWalkTheWholeChainUpToTheCommonRoot",
     {{"Panel", "", "enter", kPanel}, {"A", "Panel", "enter", kA, 1}, {"B", "Panel", "enter", {60, 10, 30, 40}, 1}},
     {"mmove 20 20", "mmove 70 20", "mmove 95 95", "mmove 200 200"},
     {"A.Enter", "Panel.Enter", "A.Exit", "B.Enter", "B.Exit", "Panel.Exit"}},
    {"MouseHoverStaysAfterAClick",
     {{"A", "", "enter+click", kA}},
     {"mmove 20 20", "mdown 0 20 20", "mup 0 20 20", "mmove 200 200"},
     {"A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit"}},
    {"RightButtonPressesButLeftAloneHovers",
     {{"A", "", "enter+click", kA}},
     {"mmove 20 20", "mdown 1 20 20", "mup 1 20 20"},
     {"A.Enter", "A.Down", "A.Up", "A.Click"}},
    {"MoveBelowTheThresholdKeepsTheClick",
     {{"A", "", "click+drag", kA}},
     {"down 0 20 20", "move 0 29 20", "up 0 29 20"},
     {"A.Down", "A.PotentialDrag", "A.Up", "A.Click"}},
    {"DragPastTheThresholdOnTheSameObjectEndsTheClick",
     {{"A", "", "click+drag", kA}},
     {"down 0 20 20", "move 0 30 20", "move 0 35 20", "up 0 35 20"},
     {"A.Down", "A.PotentialDrag", "A.BeginDrag", "A.Drag", "A.Drag", "A.Up", "A.EndDrag"}},
    {"DragFromAButtonInAListReleasesTheButtonEarly",
     {{"List", "", "drag", kPanel}, {"Btn", "List", "click", kA, 1}},
     {"down 0 20 20", "move 0 20 25", "move 0 20 40", "move 0 20 45", "up 0 20 45"},
     {"Btn.Down", "List.PotentialDrag", "List.BeginDrag", "Btn.Up", "List.Drag", "List.Drag", "List.EndDrag"}},
    {"DropGoesToTheHandlerUnderTheReleaseBeforeEndDrag",
     {{"Item", "", "drag", kA, 1}, {"Slot", "", "drop", {60, 10, 30, 40}, 0}, {"Bin", "Slot", "", {70, 10, 10, 10}, 1}},
     {"down 0 20 20", "move 0 50 15", "move 0 75 15", "up 0 75 15"},
     {"Item.PotentialDrag", "Item.BeginDrag", "Item.Drag", "Item.Drag", "Slot.Drop", "Item.EndDrag"}},
    {"DragWithoutMotionNeverBegins",
     {{"A", "", "drag", kA}},
     {"down 0 20 20", "wait", "up 0 20 20"},
     {"A.PotentialDrag"}},
    {"TwoTouchesOnTwoButtons",
     {{"A", "", "click", kA, 1}, {"B", "", "click", {60, 10, 30, 40}, 1}},
     {"down 0 20 20; down 1 70 20", "up 0 20 20", "up 1 70 20"},
     {"A.Down", "B.Down", "A.Up", "A.Click", "B.Up", "B.Click"}},
    {"TwoTouchesOnOneButtonEachClick",
     {{"A", "", "enter+click", kA}},
     {"down 0 20 20", "down 1 30 30", "up 1 30 30", "up 0 20 20"},
     {"A.Enter", "A.Down", "A.Enter", "A.Down", "A.Up", "A.Click", "A.Exit", "A.Up", "A.Click", "A.Exit"}},
    {"SecondTouchDragsWhileTheFirstHolds",
     {{"A", "", "click", kA, 1}, {"L", "", "drag", {60, 10, 30, 40}, 1}},
     {"down 0 20 20", "down 1 70 20", "move 1 70 40", "up 1 70 40", "up 0 20 20"},
     {"A.Down", "L.PotentialDrag", "L.BeginDrag", "L.Drag", "L.EndDrag", "A.Up", "A.Click"}},
    {"CanceledTouchReleasesWithoutClick",
     {{"A", "", "enter+click", kA}},
     {"down 0 20 20", "cancel 0 20 20"},
     {"A.Enter", "A.Down", "A.Up", "A.Exit"}},
    {"ScrollGoesUpToTheScrollHandler",
     {{"View", "", "scroll", kPanel}, {"A", "View", "click", kA, 1}},
     {"mmove 20 20", "scroll 3", "mmove 200 200", "scroll 1"},
     {"View.Scroll"}},
    {"PressOnNothingClicksNothingAndDragsNothing",
     {{"A", "", "all", kA}},
     {"down 0 95 95", "move 0 20 20", "up 0 20 20"},
     {"A/all.Enter", "A/all.Exit"}},
};

// The case name becomes part of the test name, so it must be unique in the table and hold letters
// and digits only.
INSTANTIATE_TEST_SUITE_P(Events, PointerSequence, ::testing::ValuesIn(kSequences),
                         [](const auto& info) { return info.param.name; });

TEST_F(EventsTest, ClickCountGrowsForQuickPressesOnTheSameObject) {
    // Keeps the click count from each event instead of a name in the record, since the count is
    // what this test compares.
    struct CountRec : RecorderBase, IPointerClickHandler {
        std::vector<int> counts;
        void OnPointerClick(PointerEventData& e) override { counts.push_back(e.clickCount); }
    };
    SceneObject* a = Make("A", "", "", kA);
    auto* rec = a->AddComponent<CountRec>();
    SceneObject* b = Make("B", "", "", {60, 10, 30, 40});
    auto* recB = b->AddComponent<CountRec>();
    Run({"wait"});
    // Frames of 0.05 s: presses 0.1 s apart count up, a press after 1 s starts over,
    // a press on another object starts over.
    Run({"mdown 0 20 20", "mup 0 20 20", "mdown 0 20 20", "mup 0 20 20", "mdown 0 20 20", "mup 0 20 20"});
    // 20 frames of 0.05 s make the 1 s pause that ends the first run of clicks.
    Run(std::vector<std::string>(20, "wait"));
    Run({"mdown 0 20 20", "mup 0 20 20", "mdown 0 70 20", "mup 0 70 20", "mdown 0 20 20", "mup 0 20 20"});
    // A hears 1, 2, 3 from the quick presses and 1 after the pause. Its last press is quick again,
    // but the press on B came between, so it counts 1 and not 2.
    EXPECT_EQ(rec->counts, (std::vector<int>{1, 2, 3, 1, 1}));
    EXPECT_EQ(recB->counts, (std::vector<int>{1}));
}

// The second tap lands one pixel away from the first, after the finger has been up, and must still
// count as 2. The count therefore has to outlast the end of the first touch.
TEST_F(EventsTest, TouchClickCountSurvivesTheFingerLifting) {
    struct CountRec : RecorderBase, IPointerClickHandler {
        std::vector<int> counts;
        void OnPointerClick(PointerEventData& e) override { counts.push_back(e.clickCount); }
    };
    auto* rec = Make("A", "", "", kA)->AddComponent<CountRec>();
    Run({"wait", "down 0 20 20", "up 0 20 20", "down 0 21 20", "up 0 21 20"});
    EXPECT_EQ(rec->counts, (std::vector<int>{1, 2}));
}

TEST_F(EventsTest, DragThresholdComesFromTheEventSystem) {
    struct Case {
        int threshold;
        float moveTo;
        bool begins;
    };
    // The press is at x 20, so the distance is moveTo - 20. With threshold 10, 9.9 is too short
    // and exactly 10 is enough; with 25, a move of 20 fails and one of 25 begins. At threshold 0
    // half a pixel will do.
    const Case cases[] = {{10, 29.9f, false}, {10, 30, true}, {0, 20.5f, true}, {25, 40, false}, {25, 45, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("threshold " + std::to_string(c.threshold) + " to " + std::to_string(c.moveTo));
        Record().clear();
        // Every pass makes a new A, so the fixture's entries for the A destroyed at the end of the
        // previous pass have to go first. A stale area would still point at the destroyed object.
        objects.clear();
        caster->areas.clear();
        system->set_pixelDragThreshold(c.threshold);
        SceneObject* a = Make("A", "", "drag", kA);
        Run({"down 0 20 20", "move 0 " + std::to_string(c.moveTo) + " 20", "up 0 20 20"});
        // Looks for the one event in question, because the potential drag is recorded whether or
        // not the drag begins.
        const bool began = std::find(Record().begin(), Record().end(), "A.BeginDrag") != Record().end();
        EXPECT_EQ(began, c.begins) << Join(Record());
        Engine::DestroyImmediate(a);
    }
}

TEST_F(EventsTest, APotentialDragHandlerMayTurnTheThresholdOff) {
    struct NoThreshold : RecorderBase, IInitializePotentialDragHandler, IBeginDragHandler, IDragHandler {
        // Runs at the press, before any motion is measured, so the flag is already off when the
        // pointer moves.
        void OnInitializePotentialDrag(PointerEventData& e) override { e.useDragThreshold = false; }
        void OnBeginDrag(PointerEventData&) override { Note("BeginDrag"); }
        void OnDrag(PointerEventData&) override { Note("Drag"); }
    };
    Make("A", "", "", kA)->AddComponent<NoThreshold>();
    // One pixel is far below the threshold of 10 that the drag cases in the table show, yet the
    // drag begins. The component has no handler for the end of the drag, so the record stops at
    // Drag.
    Run({"down 0 20 20", "move 0 21 20", "up 0 21 20"});
    EXPECT_EQ(Join(Record()), "A.BeginDrag A.Drag");
}

TEST_F(EventsTest, DisabledHandlersAreSkippedAndTheWalkGoesOn) {
    // P has an empty rectangle that does not contain 20, 20. It can get these events only through
    // the walk up from A.
    SceneObject* p = Make("P", "", "click", {});
    SceneObject* a = Make("A", "P", "click", kA);
    a->GetComponent<ClickRec>()->set_enabled(false);
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(Join(Record()), "P.Down P.Up P.Click");
    Record().clear();
    a->GetComponent<ClickRec>()->set_enabled(true);
    // A's own handler is enabled again here, so the silence comes from the inactive parent and not
    // from a disabled component.
    p->SetActive(false);  // the hit object is inactive with its parent
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(Join(Record()), "");
}

TEST_F(EventsTest, AHandlerThatDestroysItsObjectEndsThePressCleanly) {
    struct Destroyer : RecorderBase, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
        void OnPointerDown(PointerEventData&) override {
            // The note comes before the destruction, because the component goes away with its
            // object and must not use its own state afterwards.
            Note("Down");
            Engine::DestroyImmediate(sceneObject());
        }
        void OnPointerUp(PointerEventData&) override { Note("Up"); }
        void OnPointerClick(PointerEventData&) override { Note("Click"); }
    };
    Make("A", "", "enter", kA)->AddComponent<Destroyer>();
    // Below shares A's rectangle at a lower depth. Once A is gone the release happens over Below,
    // which makes it the object that could wrongly receive an Up or a Click.
    Make("Below", "", "click", kA, -1);
    Run({"down 0 20 20", "up 0 20 20"});
    // Below never heard the down, so it hears no up either.
    EXPECT_EQ(Join(Record()), "A.Enter A.Down");
    // The hover list held A from the Enter. It must be emptied even though A was destroyed in the
    // middle of the press, or it would keep a dead object.
    EXPECT_TRUE(module->GetPointerData(0)->hovered.empty());
}

TEST_F(EventsTest, AThrowingHandlerIsLoggedAndTheNextComponentStillHears) {
    struct Thrower : RecorderBase, IPointerDownHandler {
        void OnPointerDown(PointerEventData&) override { throw InvalidOperationException("boom"); }
    };
    SceneObject* a = Make("A", "", "", kA);
    // The thrower is added before the click recorder and so hears the press first, as handlers are
    // called in component order. The recorder then proves that the exception did not end the
    // round.
    a->AddComponent<Thrower>();
    AddHandlers(a, "click");
    // The log may already hold exceptions from elsewhere, so the check is on the difference, which
    // must be exactly one.
    const int before = engine::Log::Count(engine::LogType::Exception);
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(Join(Record()), "A.Down A.Up A.Click");
    EXPECT_EQ(engine::Log::Count(engine::LogType::Exception), before + 1);
}

TEST_F(EventsTest, RaycastersWithHigherPriorityComeFirst) {
    // A second raycaster beside the fixture's own. Top's rectangle is added to it by hand, because
    // Top has to be hit through this one.
    auto* over = SceneObject::Create("Overlay")->AddComponent<RectRaycaster>();
    over->sortOrder = 1;
    SceneObject* top = SceneObject::Create("Top");
    AddHandlers(top, "click");
    over->areas.push_back({top, kA, -100});
    // World has depth 100 against Top's -100, so depth alone would pick World. Top wins because
    // the sort order of its raycaster is compared first.
    Make("World", "", "click", kA, 100);
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(Join(Record()), "Top.Down Top.Up Top.Click");
    // The script touched with pointer 0; that must not make pointer -1 count as being over an
    // object.
    EXPECT_TRUE(system->IsPointerOverGameObject(-1) == false);
}

TEST_F(EventsTest, IsPointerOverGameObjectFollowsTheMouse) {
    // A has no handlers at all: being over an object depends on the hit and not on whether
    // anything listens.
    Make("A", "", "", kA);
    Run({"mmove 20 20"});
    EXPECT_TRUE(system->IsPointerOverGameObject());
    Run({"mmove 95 95"});
    EXPECT_FALSE(system->IsPointerOverGameObject());
}

TEST_F(EventsTest, TheLastTouchPointIsNotHoveredAfterTheFingerLifts) {
    Make("A", "", "enter", kA);
    // The two idle frames give the module the chance to hover again at the last touch point. A
    // second Enter in the record would show that it did.
    Run({"down 0 20 20", "up 0 20 20", "wait", "wait"});
    EXPECT_EQ(Join(Record()), "A.Enter A.Exit");
    EXPECT_FALSE(system->IsPointerOverGameObject());
}

TEST_F(EventsTest, DisablingTheModuleReleasesHeldPointers) {
    Make("A", "", "enter+click+drag", kA);
    // From 20 to 40 is past the drag threshold, so A is hovered, pressed and being dragged when
    // the module is switched off.
    Run({"down 0 20 20", "move 0 40 20"});
    Record().clear();
    module->set_enabled(false);
    Run({"wait"});
    // All three states are wound up, in this order: the press, the drag, the hover. There is no
    // Click, since the drag had already ended it.
    EXPECT_EQ(Join(Record()), "A.Up A.EndDrag A.Exit");
    EXPECT_EQ(system->currentInputModule(), nullptr);
}

}  // namespace
}  // namespace vanta::ui::test
