// Input relays, buttons and toggles through the real script host, and the
// emoji filter on an input field fed by an input script.
#include <algorithm>
#include <string>
#include <vector>

#include "../../ui_events/events_fixture.h"
#include "input_script.h"
#include "platform/engine/services/time.h"
#include "platform/lua/lua_binding.h"
#include "support/host_world.h"
#include "vanta/ui/controls/block_emoji.h"
#include "vanta/ui/views/event_trigger_listener.h"
#include "vanta/ui/views/ui_button.h"

namespace vanta::test {
namespace {

using engine::SceneObject;
using ui::test::RectRaycaster;

// Runs UI components under the script host without a canvas: Hit registers plain rectangles with a
// raycaster, Host starts Lua, and Play feeds timed input. Tests call Host before they set globals
// or run chunks, because those need its state.
class UIScriptTest : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        SceneObject* es = SceneObject::Create("EventSystem");
        es->AddComponent<ui::EventSystem>();
        es->AddComponent<ui::InputModule>();
        caster = SceneObject::Create("Caster")->AddComponent<RectRaycaster>();
    }
    SceneObject* Hit(const std::string& name, Rect r) {
        SceneObject* go = SceneObject::Create(name);
        // The third value is the number of areas so far, so the first object gets 0, the next 1,
        // and so on.
        caster->areas.push_back({go, r, static_cast<int>(caster->areas.size())});
        return go;
    }
    // Starts the host with an empty main script and waits for its registrations.
    lua::LuaState* Host() {
        // The file has to exist before Run, which finds Tests.ui_main below the root path set
        // here.
        WriteFile(root() / "Tests" / "ui_main.lua", "READY = true\n");
        game::VantaLua::set_rootPath(root().string());
        game::VantaLua::Run("Tests.ui_main", nullptr, nullptr, nullptr, nullptr);
        lua::LuaState* G = game::VantaLua::G();
        // READY stays nil until the main script has run. The wait stops after 1000 frames, and a
        // missing state ends it at once. In both cases the check below fails, and callers still
        // have to test the result for null before using it.
        for (int i = 0; i < 1000 && G && G->GetGlobal("READY").type() == LUA_TNIL; ++i) Frames(1);
        EXPECT_TRUE(G && G->GetGlobal("READY").As<bool>());
        return G;
    }
    // Replays an input script whose frame numbers count from the next frame (1).
    void Play(const std::string& script, int frames) {
        // Event frames are shifted by the current frame count, so "1 touch down" happens one frame
        // from now wherever the test stands. The frames argument has to cover the last numbered
        // event, or the rest of the script is not played before the checks.
        std::vector<player::ScriptedInput> events = player::ParseInputScript(script);
        const int base = engine::Time::frameCount();
        for (auto& e : events) e.frame += base;
        player::QueueInputScript(events);
        Frames(frames, 0.05f);
    }
    std::vector<std::string> LogsStartingWith(const std::string& prefix) const {
        std::vector<std::string> out;
        // Searching backwards from position 0 can match there alone, which makes this a prefix
        // test; the order of logging is kept.
        for (const LoggedEntry& e : logged)
            if (e.message.rfind(prefix, 0) == 0) out.push_back(e.message);
        return out;
    }

    RectRaycaster* caster = nullptr;
};

// Touch 2 goes down on the item (10..50), drags, and lifts at x 75 over the slot (60..100). The
// drop goes to the slot and comes before the item's end of drag. The item hears no drop and the
// slot no drag, although both have handlers for them.
TEST_F(UIScriptTest, ListenerCallsOnDrogForADropAndOnDragForADrag) {
    lua::LuaState* G = Host();
    ASSERT_NE(G, nullptr);
    SceneObject* item = Hit("Item", {10, 10, 40, 40});
    auto* itemListener = item->AddComponent<game::EventTriggerListener>();
    SceneObject* slot = Hit("Slot", {60, 10, 40, 40});
    auto* slotListener = slot->AddComponent<game::EventTriggerListener>();
    G->SetGlobal("item", itemListener);
    G->SetGlobal("slot", slotListener);
    // Assigning the missing onDrop raises a Lua error, so it runs inside pcall; the rest of the
    // chunk then continues and the outcome is kept in ok_onDrop.
    G->DoString(R"(
        seen = {}
        local function note(what) return function(e) seen[#seen + 1] = what .. ":" .. e.pointerId end end
        item.onPointerDown = note("item.down")
        item.onBeginDrag = note("item.begin")
        item.onDrag = note("item.drag")
        item.onEndDrag = note("item.end")
        item.onDrog = note("item.drog")
        slot.onDrog = note("slot.drog")
        slot.onDrag = note("slot.drag")
        ok_onDrop = pcall(function() slot.onDrop = note("never") end)
        assert(EventTriggerListener and UIButton and Vanta.UIToggleButton)
        assert(PointerEventKind.PointerDown == 2 and PointerEventKind.PointerUp == 3 and PointerEventKind.PointerClick == 4)
        assert(PointerEventKind.BeginDrag == 13 and PointerEventKind.EndDrag == 14)
    )", "listener");
    Play("1 touch down 2 20 20\n3 touch move 2 40 20\n5 touch up 2 75 20\n", 8);
    EXPECT_EQ(G->GetGlobal("seen").As<std::vector<std::string>>(),
              (std::vector<std::string>{"item.down:2", "item.begin:2", "item.drag:2", "slot.drog:2", "item.end:2"}));
    EXPECT_FALSE(G->GetGlobal("ok_onDrop").As<bool>()) << "there is no onDrop field";
}

// One click reaches both the entry added with AddListener and the function in the field, in that
// order.
TEST_F(UIScriptTest, ListenerRunsTheTriggerEntriesFirst) {
    lua::LuaState* G = Host();
    ASSERT_NE(G, nullptr);
    auto* l = Hit("B", {10, 10, 40, 40})->AddComponent<game::EventTriggerListener>();
    G->SetGlobal("l", l);
    G->DoString(R"(
        order = {}
        l:AddListener(PointerEventKind.PointerClick, function(e) order[#order + 1] = "entry" end)
        l.onPointerClick = function(e) order[#order + 1] = "field" end
    )", "entries");
    Play("1 touch down 0 20 20\n2 touch up 0 20 20\n", 4);
    EXPECT_EQ(G->GetGlobal("order").As<std::vector<std::string>>(), (std::vector<std::string>{"entry", "field"}));
}

TEST_F(UIScriptTest, UIButtonClicksForScripts) {
    lua::LuaState* G = Host();
    ASSERT_NE(G, nullptr);
    auto* b = Hit("B", {10, 10, 40, 40})->AddComponent<game::UIButton>();
    G->SetGlobal("b", b);
    G->DoString("clicks = 0\nb.onClick = function() clicks = clicks + 1 end\n", "button");
    // One tap and one mouse click, apart in time, count as a click each.
    Play("1 touch down 0 20 20\n2 touch up 0 20 20\n4 mouse down 0 20 20\n5 mouse up 0 20 20\n", 7);
    EXPECT_EQ(G->GetGlobal("clicks").As<int>(), 2);
}

TEST_F(UIScriptTest, UIToggleButtonWithOnlyAnOnStateShowsAndHidesIt) {
    lua::LuaState* G = Host();
    ASSERT_NE(G, nullptr);
    SceneObject* go = Hit("T", {10, 10, 40, 40});
    SceneObject* on = SceneObject::Create("On");
    on->transform()->SetParent(go->transform(), false);
    auto* t = go->AddComponent<UIToggleButton>();
    t->set_onState(on);
    // Set before the first frame, so that Start finds the toggle off and hides the On object.
    t->SetIsOnWithoutNotify(false);
    Frames(1);  // Start shows the state
    EXPECT_FALSE(on->activeSelf());
    // Passed as ui::Toggle, the type it is read back as at the end of the test.
    G->SetGlobal("t", static_cast<ui::Toggle*>(t));
    // Setting isOn from Lua shows the object at once, with no frame in between; the tap that
    // follows flips it off again.
    G->DoString("t.isOn = true", "toggle");
    EXPECT_TRUE(on->activeSelf());
    Play("1 touch down 0 20 20\n2 touch up 0 20 20\n", 3);
    EXPECT_FALSE(on->activeSelf());
    EXPECT_FALSE(G->GetGlobal("t").As<ui::Toggle*>()->isOn());
}

TEST_F(UIScriptTest, ScriptsValidateTypedUnitsAndHearTheField) {
    lua::LuaState* G = Host();
    ASSERT_NE(G, nullptr);
    auto* field = Hit("Field", {10, 10, 200, 30})->AddComponent<ui::InputField>();
    G->SetGlobal("field", field);
    // The unit reaches Lua as a number, hence the comparison with string.byte, and 0 rejects it as
    // it does in C++.
    G->DoString(R"(
        calls = {}
        ended = nil
        field.characterLimit = 4
        field.onValidateInput = function(text, index, unit)
            calls[#calls + 1] = text .. "|" .. index .. "|" .. unit
            if unit == string.byte("x") then return 0 end
            return unit
        end
        field.onEndEdit = function(v) ended = v end
    )", "field");
    // "x" is refused, so "b" is offered at the same index 1 with the same text "a". Return then
    // ends the edit, which calls onEndEdit with "ab" and drops the focus.
    Play("1 touch down 0 20 20\n2 touch up 0 20 20\n3 text \"axb\"\n4 key press Return\n", 6);
    EXPECT_EQ(field->text(), "ab");
    EXPECT_EQ(G->GetGlobal("calls").As<std::vector<std::string>>(),
              (std::vector<std::string>{"|0|97", "a|1|120", "a|1|98"}));
    EXPECT_EQ(G->GetGlobal("ended").As<std::string>(), "ab");
    EXPECT_FALSE(G->GetGlobal("field").As<ui::InputField*>()->isFocused());
}

// ---- the emoji filter

class EmojiFilter : public UIScriptTest {
protected:
    void SetUp() override {
        UIScriptTest::SetUp();
        SceneObject* go = Hit("Field", {10, 10, 200, 30});
        field = go->AddComponent<ui::InputField>();
        filter = go->AddComponent<BlockEmoji>();
        filter->set_inputField(field);
    }
    ui::InputField* field = nullptr;
    BlockEmoji* filter = nullptr;
};

TEST_F(EmojiFilter, DropsEverySurrogateAndLetsTheBasicPlaneThrough) {
    Play("1 touch down 0 20 20\n"
         "2 touch up 0 20 20\n"
         "3 text \"a1中\"\n"
         "4 text \"😀\"            # outside the basic plane: both halves dropped\n"
         "5 text \"\\u2665\"        # a heart without variation selector: a plain character\n"
         "6 text \"\\uD83D\"        # a lone half\n"
         "7 text \"x\\U0001F469y\"\n"
         "8 text \"\\uDE00#\"\n",
         10);
    EXPECT_EQ(field->text(), "a1中\u2665xy#");
    EXPECT_EQ(LogsStartingWith("BlockEmoji."), (std::vector<std::string>{"BlockEmoji.Awake", "BlockEmoji.Start"}));
    const auto detected = LogsStartingWith("Emoji detected..");
    const auto passed = LogsStartingWith("Emoji NOT detected..");
    EXPECT_EQ(detected.size(), 6u);  // 2 + 1 + 2 + 1
    EXPECT_EQ(passed.size(), 7u);    // a 1 中 ♥ x y #
    // The six texts hold 3 + 2 + 1 + 1 + 4 + 2 = 13 units. Each is logged once here and once as
    // detected or not, so 6 + 7 has to give the same sum.
    EXPECT_EQ(LogsStartingWith("ValidateInput..").size(), 13u);
    const auto delegate = LogsStartingWith("[delegate]:");
    ASSERT_FALSE(delegate.empty());
    EXPECT_EQ(delegate.front(), "[delegate]:0a");  // text, index and character with nothing between
    // The third call: the text "a1", the index 2 and the character 中.
    EXPECT_EQ(delegate[2], "[delegate]:a12中");
}

TEST_F(EmojiFilter, ChainsAfterAValidatorAlreadyThereAndItsAnswerCounts) {
    std::vector<std::string> firstSaw;
    // Added before the first frame plays, which puts it ahead of the filter in the chain.
    field->AddValidateInput([&firstSaw](const std::string&, int, char16_t c) -> char16_t {
        firstSaw.push_back(std::to_string(static_cast<int>(c)));
        return c == u'a' ? u'A' : c;  // overruled: the filter runs last
    });
    // The first validator sees all three units, "a" and both halves of the emoji, but its "A" does
    // not count: the filter gets the unit as typed and answers "a".
    Play("1 touch down 0 20 20\n2 touch up 0 20 20\n3 text \"a😀\"\n", 5);
    EXPECT_EQ(field->text(), "a");
    EXPECT_EQ(firstSaw.size(), 3u);
}

TEST_F(EmojiFilter, ValidateInputAnswersPerUnit) {
    // The last six values stand at the borders of the surrogate range: D800 to DFFF give 0, while
    // the neighbours D7FF and E000 come back unchanged.
    const std::pair<char16_t, char16_t> cases[] = {
        {u'a', u'a'}, {u'9', u'9'}, {u'\u4E2D', u'\u4E2D'}, {u'\u2665', u'\u2665'},
        {0xD800, 0}, {0xDBFF, 0}, {0xDC00, 0}, {0xDFFF, 0}, {0xE000, 0xE000}, {0xD7FF, 0xD7FF},
    };
    for (auto [in, out] : cases) EXPECT_EQ(filter->ValidateInput("", 0, in), out) << static_cast<int>(in);
}

}  // namespace
}  // namespace vanta::test
