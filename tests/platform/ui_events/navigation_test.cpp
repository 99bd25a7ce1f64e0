// Selection and keyboard navigation, and the event trigger's entries.
#include "events_fixture.h"
#include "platform/ui/events/event_trigger.h"

namespace vanta::ui::test {
namespace {

// Plain ints, because steps carry keys as decimal text that RunSteps casts back to KeyCode.
constexpr int kLeft = static_cast<int>(engine::KeyCode::LeftArrow);
constexpr int kRight = static_cast<int>(engine::KeyCode::RightArrow);
constexpr int kUp = static_cast<int>(engine::KeyCode::UpArrow);
constexpr int kReturn = static_cast<int>(engine::KeyCode::Return);
constexpr int kEscape = static_cast<int>(engine::KeyCode::Escape);

// Builds one action for RunSteps, the key number following the operation; join several with ';' to
// put them in one frame.
std::string K(const char* op, int key) { return std::string(op) + " " + std::to_string(key); }

TEST_F(EventsTest, SelectingSendsDeselectToTheOldAndSelectToTheNew) {
    // An empty rectangle gives no hit area: selection here is driven from code, and the events
    // arrive within the calls, without a frame being run.
    SceneObject* a = Make("A", "", "select", {});
    SceneObject* b = Make("B", "", "select", {});
    system->SetSelectedGameObject(a);
    system->SetSelectedGameObject(a);  // the same object again: nothing
    system->SetSelectedGameObject(b);
    system->SetSelectedGameObject(nullptr);
    EXPECT_EQ(Join(Record()), "A.Select A.Deselect B.Select B.Deselect");
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

// SetSelectedGameObject is still at work when OnSelect runs, so the nested request for B is turned
// down: A stays selected, B hears nothing and one error is logged.
TEST_F(EventsTest, SelectingFromASelectHandlerIsRefused) {
    struct Greedy : RecorderBase, ISelectHandler {
        ObjRef<SceneObject> other;
        void OnSelect(BaseEventData& e) override {
            Note("Select");
            e.set_selectedObject(other.get());
        }
    };
    SceneObject* a = Make("A", "", "", {});
    SceneObject* b = Make("B", "", "select", {});
    // Has to be set before A is selected, as the handler reads it during that call.
    a->AddComponent<Greedy>()->other = b;
    // The count is compared as a difference, so errors logged earlier do not matter.
    const int errors = engine::Log::Count(engine::LogType::Error);
    system->SetSelectedGameObject(a);
    EXPECT_EQ(system->currentSelectedGameObject(), a);
    EXPECT_EQ(Join(Record()), "A.Select");
    EXPECT_EQ(engine::Log::Count(engine::LogType::Error), errors + 1);
}

struct KeyCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores, as GoogleTest demands.
    std::string name;
    std::vector<std::string> steps;
    std::vector<std::string> expected;
};

class KeyNavigation : public EventsTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(KeyNavigation, GoesToTheSelectedObject) {
    Make("Sel", "", "select", {});
    system->SetSelectedGameObject(objects["Sel"]);
    // The frame lets the selection settle, and clearing afterwards removes "Sel.Select", which
    // leaves only what the keys cause.
    Run({"wait"});
    Record().clear();
    // The repeat cases count frames of this length; another value would shift the frames on which
    // repeats fall.
    Run(GetParam().steps, 0.04f);
    EXPECT_EQ(Join(Record()), Join(GetParam().expected));
}

// Frames of 0.04 s: a held arrow repeats after 0.5 s (frame 13), then every 0.1 s
// (frames 16, 19), none of them on a frame edge.
std::vector<std::string> Held(int key, int frames) {
    // The key is down for the given number of frames, counting the one that presses it as frame 0,
    // and goes up in the frame after them. Held(kRight, 12) releases on frame 12, at 0.48 s, just
    // short of the first repeat.
    std::vector<std::string> s{K("key", key)};
    for (int i = 1; i < frames; ++i) s.push_back("wait");
    s.push_back(K("keyup", key));
    return s;
}

// With 21 frames the moves come on frames 0, 13, 16 and 19. The interval runs from the last
// repeat, so the next would fall on frame 22, after the release on 21. The opposite arrows go down
// in one frame and up in one frame, so neither is ever held alone and no move is sent.
const KeyCase kKeys[] = {
    {"ArrowsMoveOnce", {K("press", kLeft), "wait", K("press", kRight), "wait", K("press", kUp)}, {"Sel.MoveLeft", "Sel.MoveRight", "Sel.MoveUp"}},
    {"HeldArrowRepeats", Held(kRight, 21), {"Sel.MoveRight", "Sel.MoveRight", "Sel.MoveRight", "Sel.MoveRight"}},
    {"ShortHoldDoesNotRepeat", Held(kRight, 12), {"Sel.MoveRight"}},
    {"ReturnSubmitsEscapeCancels", {K("press", kReturn), "wait", K("press", kEscape)}, {"Sel.Submit", "Sel.Cancel"}},
    {"OppositeArrowsCancelOut", {K("key", kLeft) + ";" + K("key", kRight), K("keyup", kLeft) + ";" + K("keyup", kRight)}, {}},
};

INSTANTIATE_TEST_SUITE_P(Events, KeyNavigation, ::testing::ValuesIn(kKeys), [](const auto& i) { return i.param.name; });

TEST_F(EventsTest, NavigationEventsCanBeTurnedOff) {
    Make("Sel", "", "select", {});
    system->SetSelectedGameObject(objects["Sel"]);
    // Sel stays selected and has handlers for both Move and Submit, so the empty record is due to
    // this flag.
    system->set_sendNavigationEvents(false);
    Record().clear();
    Run({K("press", kLeft), "wait", K("press", kReturn), "wait"});
    EXPECT_EQ(Join(Record()), "");
}

TEST_F(EventsTest, PressingElsewhereDeselects) {
    Make("Sel", "", "select+click", {60, 10, 30, 40});
    // The press at x 20 is on A and well clear of Sel, x 60..90. A has no select handler, so
    // nothing takes over the selection and it ends as null; Deselect comes before A's Down.
    Make("A", "", "click", {10, 10, 30, 40});
    system->SetSelectedGameObject(objects["Sel"]);
    Record().clear();
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(Join(Record()), "Sel.Deselect A.Down A.Up A.Click");
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);
}

TEST_F(EventsTest, UsedUpdateSelectedHoldsBackNavigation) {
    struct Eater : RecorderBase, IUpdateSelectedHandler {
        // Marks the update event as used on each frame it arrives. The "select" recorder on the
        // same object would otherwise note MoveLeft and Submit.
        void OnUpdateSelected(BaseEventData& e) override { e.Use(); }
    };
    SceneObject* s = Make("Sel", "", "select", {});
    s->AddComponent<Eater>();
    system->SetSelectedGameObject(s);
    Record().clear();
    Run({K("press", kLeft), "wait", K("press", kReturn), "wait"});
    EXPECT_EQ(Join(Record()), "");
}

TEST_F(EventsTest, TheFirstSelectedObjectIsSelectedAtStart) {
    SceneObject* es = SceneObject::Create("Second");
    SceneObject* first = Make("First", "", "select", {});
    // A second system beside the one from SetUp; being added later, it is the current one in the
    // check below.
    auto* sys = es->AddComponent<EventSystem>();
    es->AddComponent<InputModule>();
    // Set before the first frame runs, since the selection is made during that frame and not by
    // this call.
    sys->set_firstSelectedGameObject(first);
    EXPECT_EQ(EventSystem::current(), sys);
    Run({"wait"});
    EXPECT_EQ(sys->currentSelectedGameObject(), first);
    EXPECT_EQ(Join(Record()), "First.Select");
}

// ---- event trigger

TEST_F(EventsTest, EventTriggerRunsTheEntriesOfEachKindInOrder) {
    SceneObject* a = Make("A", "", "", {10, 10, 30, 40});
    auto* trigger = a->AddComponent<EventTrigger>();
    std::vector<std::string> seen;
    // Makes a handler that notes its label, followed by "@" and the pointer id if the event is a
    // pointer event. The cast gives null for a plain BaseEventData, so a selection leaves just
    // "select". The list is captured by reference and must outlive the calls.
    auto note = [&seen](const char* what) {
        return EventTrigger::Callback::Handler([&seen, what](std::shared_ptr<BaseEventData> e) {
            auto* p = dynamic_cast<PointerEventData*>(e.get());
            seen.push_back(std::string(what) + (p ? "@" + std::to_string(p->pointerId) : ""));
        });
    };
    trigger->AddListener(PointerEventKind::PointerClick, note("click1"));
    trigger->AddListener(PointerEventKind::PointerDown, note("down"));
    // A second entry for a kind that already has one, pushed straight into the list. Both run on a
    // click, in list order, so click1 comes before click2.
    EventTrigger::Entry extra;
    extra.eventID = PointerEventKind::PointerClick;
    extra.callback.Add(note("click2"));
    trigger->triggers().push_back(std::move(extra));
    trigger->AddListener(PointerEventKind::Select, note("select"));
    // Kept in a variable because RemoveListener needs the handler that was added. The second
    // removal finds nothing and returns false, and the touch's release then adds no "never" to the
    // list.
    auto drop = note("never");
    trigger->AddListener(PointerEventKind::PointerUp, drop);
    EXPECT_TRUE(trigger->RemoveListener(PointerEventKind::PointerUp, drop));
    EXPECT_FALSE(trigger->RemoveListener(PointerEventKind::PointerUp, drop));
    Run({"down 3 20 20", "up 3 20 20"});
    system->SetSelectedGameObject(a);
    EXPECT_EQ(Join(seen), "down@3 click1@3 click2@3 select");
}

TEST_F(EventsTest, EventTriggerEntriesFollowACopy) {
    SceneObject* a = Make("A", "", "", {});
    int clicks = 0;
    a->AddComponent<EventTrigger>()->AddListener(PointerEventKind::PointerClick,
                                                  [&clicks](std::shared_ptr<BaseEventData>) { ++clicks; });
    SceneObject* copy = Engine::Instantiate(a);
    // Only the copy gets a hit area, so the one click counted must have come through the entry it
    // took over from the original.
    caster->areas.push_back({copy, {10, 10, 30, 40}, 0});
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(clicks, 1);
}

TEST(EventKinds, NumberingIsTheOneScriptsReceive) {
    // Pins the number of each kind, 0 to 16; inserting or reordering a kind in the enum fails
    // here.
    const std::pair<PointerEventKind, int> kinds[] = {
        {PointerEventKind::PointerEnter, 0}, {PointerEventKind::PointerExit, 1}, {PointerEventKind::PointerDown, 2},
        {PointerEventKind::PointerUp, 3}, {PointerEventKind::PointerClick, 4}, {PointerEventKind::Drag, 5},
        {PointerEventKind::Drop, 6}, {PointerEventKind::Scroll, 7}, {PointerEventKind::UpdateSelected, 8},
        {PointerEventKind::Select, 9}, {PointerEventKind::Deselect, 10}, {PointerEventKind::Move, 11},
        {PointerEventKind::InitializePotentialDrag, 12}, {PointerEventKind::BeginDrag, 13},
        {PointerEventKind::EndDrag, 14}, {PointerEventKind::Submit, 15}, {PointerEventKind::Cancel, 16}};
    for (auto [k, n] : kinds) EXPECT_EQ(static_cast<int>(k), n) << PointerEventKindName(k);
    // 17 is one past the last kind and must give a placeholder name.
    EXPECT_STREQ(PointerEventKindName(static_cast<PointerEventKind>(17)), "?");
}

TEST(MoveDirections, FollowTheLargerAxisOutsideTheDeadZone) {
    struct Case {
        float x, y;
        MoveDirection d;
    };
    // (0.5, 0.3) is still in the dead zone. For (-1, 0.5) x is larger in size and gives Left; for
    // (0.7, -0.8) y is larger and negative, so Down. A tie such as (1, 1) goes to the vertical
    // axis.
    const Case cases[] = {{0, 0, MoveDirection::None}, {0.5f, 0.3f, MoveDirection::None}, {1, 0, MoveDirection::Right},
                          {-1, 0.5f, MoveDirection::Left}, {0.2f, 1, MoveDirection::Up}, {0.7f, -0.8f, MoveDirection::Down},
                          {1, 1, MoveDirection::Up}};
    for (const Case& c : cases) EXPECT_EQ(BaseInputModule::DetermineMoveDirection(c.x, c.y), c.d) << c.x << "," << c.y;
}

}  // namespace
}  // namespace vanta::ui::test
