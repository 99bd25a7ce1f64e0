// Selectable states, buttons, toggles and groups, navigation between controls.
#include "../ui_events/events_fixture.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/ui/controls/button.h"

namespace vanta::ui::test {
namespace {

// Drives controls with scripted input lines and checks the selection state, the tint or sprite
// shown, the callbacks fired and the selected object. Control builds a control on an image with
// fading off, so a state's colour can be read straight after the input, and Shade turns that
// colour back into a state name. Toggle groups run from a table of taps, while the navigation test
// places controls by position and moves between them with keys alone.
const Rect kA{10, 10, 40, 40};
// Clear of kA, which covers x 10..50 and y 10..50; this one starts at x 60. A press at (20, 20)
// therefore lands in kA only.
const Rect kB{60, 10, 30, 40};

class ControlsTest : public EventsTest {
protected:
    // A control with an image as its target graphic and a hit area.
    template <class T>
    T* Control(const std::string& name, Rect rect, Vector3 pos = {}) {
        SceneObject* go = Make(name, "", "", rect);
        go->transform()->set_position(pos);
        // No test here assigns a target graphic, so the control has to pick up this image by
        // itself; Shade dereferences it.
        go->AddComponent<Image>();
        T* c = go->AddComponent<T>();
        ColorBlock colors = c->colors();
        colors.fadeDuration = 0;  // states show at once
        c->set_colors(colors);
        return c;
    }
};

// Compares in a fixed order, so where two states share a colour the earlier name wins: a selected
// control reads as "highlighted". A colour caught in the middle of a fade matches none and gives
// "?".
std::string Shade(const Selectable* s) {
    const Color c = s->targetGraphic()->color();
    const ColorBlock& b = s->colors();
    if (c == b.normalColor) return "normal";
    if (c == b.pressedColor) return "pressed";  // pressed and disabled share a shade but not alpha
    if (c == b.highlightedColor) return "highlighted";  // highlighted and selected share one too
    if (c == b.disabledColor) return "disabled";
    return "?";
}

TEST_F(ControlsTest, ButtonClicksOnTapAndSubmitOnlyWhileInteractable) {
    auto* b = Control<Button>("B", kA);
    int clicks = 0;
    b->onClick.Add([&clicks] { ++clicks; });
    Run({"wait", "down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(clicks, 1);
    Run({"mdown 1 20 20", "mup 1 20 20"});  // right button
    EXPECT_EQ(clicks, 1);
    // Submit reaches a control through the selection, not the pointer, so the button is selected
    // explicitly before the key is pressed.
    system->SetSelectedGameObject(b->sceneObject());
    Run({"press 13", "wait"});
    EXPECT_EQ(clicks, 2);
    b->set_interactable(false);
    EXPECT_EQ(system->currentSelectedGameObject(), nullptr);  // a disabled control loses the selection
    Run({"down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(b->currentSelectionState(), Selectable::SelectionState::Disabled);
    EXPECT_EQ(Shade(b), "disabled");
}

TEST_F(ControlsTest, ColorTintFollowsThePointer) {
    auto* b = Control<Button>("B", kA);
    // Without this the press would select the button, and releasing it elsewhere would leave it
    // selected instead of Normal.
    auto nav = b->navigation();
    nav.mode = Navigation::Mode::None;  // pressing does not select it
    b->set_navigation(nav);
    struct Step {
        std::string input;
        Selectable::SelectionState state;
        const char* shade;
    };
    using S = Selectable::SelectionState;
    // The button covers x and y 10..50. Moving to (80, 80) with the button held keeps Pressed,
    // because the press began inside; the release out there gives Normal, and only a new move
    // inside highlights again.
    const Step steps[] = {{"wait", S::Normal, "normal"},           {"mmove 20 20", S::Highlighted, "highlighted"},
                          {"mdown 0 20 20", S::Pressed, "pressed"}, {"mmove 80 80", S::Pressed, "pressed"},
                          {"mup 0 80 80", S::Normal, "normal"},     {"mmove 21 21", S::Highlighted, "highlighted"},
                          {"mmove 95 95", S::Normal, "normal"}};
    for (const Step& s : steps) {
        // One input per Run, so the state is checked after each step and not just at the end.
        Run({s.input});
        EXPECT_EQ(b->currentSelectionState(), s.state) << s.input;
        EXPECT_EQ(Shade(b), s.shade) << s.input;
    }
}

TEST_F(ControlsTest, ColorTintFadesOverItsDuration) {
    auto* b = Control<Button>("B", kA);
    ColorBlock c = b->colors();
    // White to opaque black lets the red channel alone measure the fade's progress, from 1 down to
    // 0.
    c.normalColor = Color(1, 1, 1, 1);
    c.pressedColor = Color(0, 0, 0, 1);
    c.fadeDuration = 0.2f;
    b->set_colors(c);
    Run({"wait", "mdown 0 20 20"});  // the fade starts in this frame
    const float start = b->targetGraphic()->color().r;
    Run({"wait"});
    const float mid = b->targetGraphic()->color().r;
    // The press frame only starts the fade, so red was still 1 there; one more frame put it
    // strictly between 1 and 0, and these four must complete the 0.2 s.
    Run({"wait", "wait", "wait", "wait"});
    EXPECT_EQ(start, 1.0f);
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    EXPECT_EQ(b->targetGraphic()->color().r, 0.0f);
}

TEST_F(ControlsTest, SpriteSwapShowsEachStatesSpriteAndRestoresTheNormalOne) {
    auto* b = Control<Button>("B", kA);
    auto* img = b->GetComponent<Image>();
    engine::Texture2D* tex = engine::Texture2D::Create("atlas", 8, 8);
    engine::Sprite* normal = engine::Sprite::Create(tex, {0, 0, 4, 4});
    engine::Sprite* pressed = engine::Sprite::Create(tex, {4, 4, 4, 4});
    img->set_sprite(normal);
    SpriteState st;
    // Only the pressed state gets a sprite; the others have to fall back on the image's own.
    st.pressedSprite = pressed;
    b->set_spriteState(st);
    b->set_transition(Selectable::Transition::SpriteSwap);
    Run({"wait", "mdown 0 20 20"});
    EXPECT_EQ(img->activeSprite(), pressed);
    EXPECT_EQ(img->sprite(), normal);  // the image's own sprite stays
    Run({"mup 0 20 20"});
    EXPECT_EQ(img->activeSprite(), normal);  // selected has no sprite of its own
}

TEST_F(ControlsTest, ToggleFlipsOnClickAndReports) {
    auto* t = Control<Toggle>("T", kA);
    SceneObject* check = SceneObject::Create("Check");
    auto* mark = check->AddComponent<Image>();
    t->set_graphic(mark);
    std::vector<bool> seen;
    t->onValueChanged.Add([&seen](bool v) { seen.push_back(v); });
    // The toggle starts on, so the first tap reports false and the second true.
    Run({"wait", "down 0 20 20", "up 0 20 20", "down 0 20 20", "up 0 20 20"});
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(mark->enabled());
    // Skips the callback but still updates the mark, which is why `seen` stays at two entries.
    t->SetIsOnWithoutNotify(false);
    EXPECT_FALSE(mark->enabled());
    EXPECT_EQ(seen.size(), 2u);
}

struct GroupCase {
    std::string name;
    bool allowSwitchOff;
    std::vector<std::string> taps;  // toggles tapped in turn: "a", "b", "c"
    std::string expectedOn;         // toggles on afterwards
    // Counted from the first tap on. Moving the on from one toggle to another counts twice, once
    // for the toggle going off and once for the one going on.
    int changes;                    // onValueChanged calls in all
};

class ToggleGroups : public ControlsTest, public ::testing::WithParamInterface<GroupCase> {};

TEST_P(ToggleGroups, KeepAtMostOneOn) {
    const GroupCase& c = GetParam();
    auto* group = SceneObject::Create("Group")->AddComponent<ToggleGroup>();
    group->set_allowSwitchOff(c.allowSwitchOff);
    const std::string names = "abc";
    std::map<std::string, Toggle*> toggles;
    int changes = 0;
    for (int i = 0; i < 3; ++i) {
        std::string n(1, names[i]);
        // The toggles cover x 10..30, 40..60 and 70..90. Taps at 15 + 30 * index, so 15, 45 and
        // 75, land 5 px inside their toggle.
        Toggle* t = Control<Toggle>(n, {10.0f + 30 * i, 10, 20, 20});
        // A new toggle is on, so it is turned off before joining; otherwise the group would
        // receive members that are already on.
        t->SetIsOnWithoutNotify(false);
        t->set_group(group);
        t->onValueChanged.Add([&changes](bool) { ++changes; });
        toggles[n] = t;
    }
    Run({"wait"});
    // Drops whatever was reported while the group settled, so only the taps are counted.
    changes = 0;
    for (const std::string& tap : c.taps) {
        const float x = 15.0f + 30 * (tap[0] - 'a');
        Run({"down 0 " + std::to_string(x) + " 15", "up 0 " + std::to_string(x) + " 15"});
    }
    std::string on;
    // The map iterates in key order, so `expectedOn` must list its names alphabetically.
    for (auto& [n, t] : toggles)
        if (t->isOn()) on += n;
    EXPECT_EQ(on, c.expectedOn);
    EXPECT_EQ(changes, c.changes);
}

// In the last row the first tap turns a on (1 change), the second turns a off and c on (3 in all).
// With switching off forbidden, a second tap on b changes nothing, so the count stays at the 2
// from moving a to b.
const GroupCase kGroups[] = {
    // The group turns the first toggle on at start (none was on and none may be).
    {"FirstIsOnAtStart", false, {}, "a", 0},
    {"TappingAnotherMovesTheOn", false, {"b"}, "b", 2},
    {"TappingTheOnOneKeepsIt", false, {"b", "b"}, "b", 2},
    {"SwitchOffAllowed", true, {"b", "b"}, "", 2},
    {"SwitchOffAllowedMoves", true, {"a", "c"}, "c", 3},
};

INSTANTIATE_TEST_SUITE_P(Controls, ToggleGroups, ::testing::ValuesIn(kGroups), [](const auto& i) { return i.param.name; });

TEST_F(ControlsTest, SetAllTogglesOffEmptiesAGroupThatForbidsIt) {
    auto* group = SceneObject::Create("Group")->AddComponent<ToggleGroup>();
    auto* a = Control<Toggle>("a", kA);
    auto* b = Control<Toggle>("b", kB);
    a->set_group(group);
    b->set_group(group);
    // No frame has run yet: the group must enforce a single on toggle as soon as both have joined.
    EXPECT_TRUE(a->isOn() != b->isOn());
    // Overrides the rule for this one call; the setting itself stays false, as the last check
    // shows.
    group->SetAllTogglesOff();
    EXPECT_FALSE(group->AnyTogglesOn());
    EXPECT_FALSE(group->allowSwitchOff());
}

TEST_F(ControlsTest, ArrowsMoveTheSelectionToTheNearestControlThatWay) {
    // The rectangles are empty, so only the positions matter: M is at (100, 0), L 100 to its left,
    // R 100 to its right and 10 higher, U 100 straight above.
    auto* left = Control<Button>("L", {}, {0, 0, 0});
    auto* mid = Control<Button>("M", {}, {100, 0, 0});
    auto* right = Control<Button>("R", {}, {200, 10, 0});
    auto* up = Control<Button>("U", {}, {100, 100, 0});
    system->SetSelectedGameObject(mid->sceneObject());
    Run({"press 275", "wait"});  // right
    EXPECT_EQ(system->currentSelectedGameObject(), right->sceneObject());
    Run({"press 276", "wait"});  // left: back to the middle, the nearest
    EXPECT_EQ(system->currentSelectedGameObject(), mid->sceneObject());
    Run({"press 273", "wait"});  // up
    EXPECT_EQ(system->currentSelectedGameObject(), up->sceneObject());
    Navigation n = up->navigation();
    n.mode = Navigation::Mode::Explicit;
    // M lies directly below U and would be the nearest choice, so arriving at L shows that the
    // explicit link was used.
    n.selectOnDown = left;
    up->set_navigation(n);
    Run({"press 274", "wait"});  // down, explicitly to the left one
    EXPECT_EQ(system->currentSelectedGameObject(), left->sceneObject());
    Run({"press 276", "wait"});  // nothing further left
    EXPECT_EQ(system->currentSelectedGameObject(), left->sceneObject());
}

}  // namespace
}  // namespace vanta::ui::test
