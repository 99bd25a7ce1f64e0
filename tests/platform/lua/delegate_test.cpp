// Lua functions as delegates and events, and the registry references they hold.
#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "lua_test_util.h"
#include "platform/engine/services/log.h"

namespace vanta::lua::test {
namespace {

// Gives the tests both kinds of callback member on one object: an event that can hold several
// handlers and a plain delegate field that holds one function.
struct Button {
    vanta::Event<int> onClick;
    Delegate<int(int)> transform;
    void Click(int x) { onClick(x); }
};

// Outlives each test's LuaState, so handlers added by a script must be removed before that state
// goes away.
vanta::Event<std::string> s_OnReload;

struct Hub {};

class Delegates : public ::testing::Test {
protected:
    void SetUp() override {
        Class<Button>(s, "Button")
            .Ctor<>()
            .Method("Click", &Button::Click)
            .Event("onClick", &Button::onClick)
            .Field("transform", &Button::transform);
        Class<Hub>(s, "Hub")
            .StaticEvent("onReload", s_OnReload)
            .StaticMethod("Same", [](const Action& a, const Action& b) {
                // Equal delegates must also hash alike, or lookups in hashed containers would miss
                // them; hence both are checked.
                return a == b && std::hash<Action>()(a) == std::hash<Action>()(b);
            })
            .StaticMethod("Store", [this](Action a) { stored = std::move(a); })
            .StaticMethod("Stored", [this] { return stored; })
            .StaticMethod("Adder", [](int k) { return Delegate<int(int)>([k](int x) { return x + k; }); })
            .StaticMethod("IsKept", [this](const Delegate<int(int)>& d) { return d == kept; })
            .StaticMethod("Keep", [this](const Delegate<int(int)>& d) { kept = d; })
            .StaticMethod("MaybeCall", [](const std::optional<Action>& a) {
                // An empty optional skips the call, and the returned flag tells the script which
                // case it got.
                if (a) (*a)();
                return a.has_value();
            });
        // Handlers report through note, which appends to a global table. Tests replace that table
        // with an empty one to start a fresh log.
        s.DoString("log = {} function note(x) log[#log + 1] = tostring(x) end", "setup");
    }
    // Runs before the fixture's members are destroyed, so the handlers are released while their
    // Lua state still exists.
    void TearDown() override { s_OnReload.Clear(); }

    std::string Log() { return Eval(s, "return table.concat(log, ',')"); }

    // Declared before stored and kept, so it is destroyed after them and their Lua references are
    // released into a live state. Keep this order.
    LuaState s;
    Action stored;
    Delegate<int(int)> kept;
};

TEST_F(Delegates, EventsAssignReplaceAndAddRemoveOneHandler) {
    // Adding doesn't merge duplicates and removing takes away one entry. In the second row note is
    // registered twice, so Click(2) logs "2,2"; after one removal Click(3) logs a single "3". The
    // handler that removes itself still completes its run for 6 and is gone for 7.
    const Case cases[] = {
        {"assignment replaces", "local b = Button() b.onClick = note b.onClick = function(x) note('r' .. x) end b:Click(1)", "r1"},
        {"add and remove", "local b = Button() b.onClick = note b:add_onClick(note) b:Click(2) b:remove_onClick(note) b:Click(3)",
         "2,2,3"},
        {"nil clears", "local b = Button() b.onClick = note b.onClick = nil b:Click(4)", ""},
        {"removing what was never added", "local b = Button() b.onClick = note b:remove_onClick(print) b:Click(5)", "5"},
        {"a handler removing itself", "local b = Button() local h h = function(x) note(x) b:remove_onClick(h) end "
                                      "b:add_onClick(h) b:Click(6) b:Click(7)",
         "6"},
        {"static event", "Hub.onReload = note Hub.add_onReload(function(s) note(s .. '!') end)", ""},
    };
    for (const Case& c : cases) {
        s.DoString("log = {}", "reset");
        std::string r = Eval(s, c.code);
        // These scripts return nothing, which Eval gives as "nil". Any other text is an error
        // message, so it is shown on failure.
        EXPECT_EQ(r, "nil") << c.name << ": " << r;
        EXPECT_EQ(Log(), c.expect) << c.name;
    }
    // The last row only subscribed two handlers and logged nothing. Raising the event from C++ now
    // runs them in the order they were added.
    s_OnReload.Invoke("go");
    EXPECT_EQ(Log(), "go,go!");
    ExpectResult(Eval(s, "return Button().onClick"), "error: 'Button.onClick' is write-only", "event read");
    ExpectResult(Eval(s, "return Hub.onReload"), "error: 'Hub.onReload' is write-only", "static event read");
}

// nil is no function: a callback parameter refuses it like any bad argument,
// unless the member takes an optional callback.
TEST_F(Delegates, NilIsABadArgumentForACallbackParameter) {
    // A nil argument and a missing one fail differently: the first is a wrong type, the second a
    // wrong argument count. Assigning nil to an event is not refused, since that is how a script
    // clears it.
    const Case cases[] = {
        {"nil to a callback", "Hub.Store(nil)", "error: bad argument #1 to 'Hub.Store' (function expected, got nil)"},
        {"nothing to a callback", "Hub.Store()", "error: 'Hub.Store' takes 1 argument(s)"},
        {"nil to a const reference", "Hub.Keep(nil)", "error: bad argument #1 to 'Hub.Keep' (function expected, got nil)"},
        {"nil to add_", "Button():add_onClick(nil)", "error: bad argument #1 to 'Button.add_onClick'"},
        {"nil where nil is allowed", "return Hub.MaybeCall(nil)", "false"},
        {"a function where nil is allowed", "local n = 0 local r = Hub.MaybeCall(function() n = 1 end) return tostring(r) .. n", "true1"},
        {"nil clears an event", "local b = Button() b.onClick = note b.onClick = nil b:Click(1) return #log", "0"},
    };
    for (const Case& c : cases) {
        s.DoString("log = {}", "reset");
        ExpectResult(Eval(s, c.code), c.expect, c.name);
    }
    // The refused calls fail while their arguments are checked, before the lambda could assign
    // anything.
    EXPECT_FALSE(stored) << "Store never ran";
}

TEST_F(Delegates, TheSameFunctionGivesEqualDelegates) {
    EXPECT_EQ(Eval(s, "local f = function() end return Hub.Same(f, f)"), "true");
    // Two function literals are two different functions, even with identical bodies.
    EXPECT_EQ(Eval(s, "return Hub.Same(function() end, function() end)"), "false");
    EXPECT_EQ(Eval(s, "return Hub.Same(print, print)"), "true") << "C functions too";
    // What C++ stored comes back as the same Lua function.
    EXPECT_EQ(Eval(s, "local f = function() end Hub.Store(f) return rawequal(Hub.Stored(), f)"), "true");
    // A C++ delegate handed to Lua and back is the same delegate.
    EXPECT_EQ(Eval(s, "local add = Hub.Adder(5) Hub.Keep(add) return add(1) .. ' ' .. tostring(Hub.IsKept(add))"), "6 true");
    // A field of delegate type reads and writes.
    EXPECT_EQ(Eval(s, "local b = Button() b.transform = function(x) return x * 3 end return b.transform(2)"), "6");
}

// An event handler that fails is logged at exception level with the script's
// message; the handlers after it still run and the raiser goes on.
TEST_F(Delegates, FailingEventHandlersAreLoggedAndTheOthersRun) {
    std::vector<std::string> exceptions;
    engine::Log::AddHandler([&](engine::LogType t, const std::string& m, const std::string&) {
        // Other log levels are ignored, so the size check below counts failed handlers only.
        if (t == engine::LogType::Exception) exceptions.push_back(m);
    });
    engine::Log::set_consoleEnabled(false);
    Button b;
    // The button lives on this function's stack, so the shared_ptr gets a deleter that does
    // nothing. The default one would call delete on a local variable.
    s.SetGlobal("b", std::shared_ptr<Button>(&b, [](Button*) {}));
    s.DoString("b.onClick = function(x) if x > 1 then error('click ' .. x) end note(x) end "
               "b:add_onClick(function(x) note('after ' .. x) end)",
               "setup");
    b.Click(1);
    EXPECT_NO_THROW(b.Click(2));
    // For 1 both handlers log. For 2 the first raises its error before reaching note, so only
    // "after 2" is added.
    EXPECT_EQ(Log(), "1,after 1,after 2");
    ASSERT_EQ(exceptions.size(), 1u);
    EXPECT_NE(exceptions[0].find("click 2"), std::string::npos) << exceptions[0];
    // The button dies with this function while the Lua state lives until the fixture is destroyed,
    // so the global that points to it is dropped first.
    s.DoString("b = nil", "drop");
    engine::Log::Reset();
}

TEST_F(Delegates, ReferencesReturnToTheirBaselineWhenCallbacksGoAway) {
    // Collecting first keeps garbage left by the setup from being counted in the baseline and
    // released later.
    s.CollectGarbage();
    const auto base = s.LiveRefCount();
    {
        auto b = std::make_shared<Button>();
        s.SetGlobal("b", b);
        s.DoString("b.onClick = note b:add_onClick(function() end) b.transform = function(x) return x end", "setup");
        // One reference each for note, the anonymous handler and transform.
        EXPECT_EQ(s.LiveRefCount(), base + 3);
        s.DoString("b:remove_onClick(note)", "setup");
        EXPECT_EQ(s.LiveRefCount(), base + 2);
        s.DoString("b = nil", "drop");
    }
    // The script's global and the C++ pointer are both gone by now, but Lua's own share of the
    // button is released only when its object is collected.
    s.CollectGarbage();
    EXPECT_EQ(s.LiveRefCount(), base) << "handlers go with the object that Lua owned";

    {
        LuaRef a = s.GetGlobal("note");
        LuaRef copy = a;
        LuaRef moved = std::move(copy);
        // A copy takes a reference of its own, while a move hands over the existing one, so three
        // variables account for two references.
        EXPECT_EQ(s.LiveRefCount(), base + 2);
        EXPECT_TRUE(a == moved);
    }
    EXPECT_EQ(s.LiveRefCount(), base);

    s.DoString("Hub.onReload = note Hub.Store(note)", "setup");
    // The event and stored each hold their own reference, although both refer to note.
    EXPECT_EQ(s.LiveRefCount(), base + 2);
    s_OnReload.Clear();
    stored = nullptr;
    EXPECT_EQ(s.LiveRefCount(), base);
}

TEST_F(Delegates, ReferencesThatOutliveTheStateAreInert) {
    // Declared outside the block so that both outlive the state they refer to.
    Delegate<int(int)> d;
    LuaRef r;
    {
        LuaState other;
        other.DoString("function twice(x) return 2 * x end", "setup");
        LuaFunctionRef f(other.GetGlobal("twice"));
        d = Delegate<int(int)>(std::make_shared<LuaCallback<int(int)>>(f, f.pointer()));
        r = f;
        EXPECT_EQ(d(4), 8);
    }
    // Once its state is closed the reference reads as nil, and calling the delegate throws
    // ScriptError instead of entering the dead state.
    EXPECT_TRUE(r.isNil());
    EXPECT_THROW(d(1), ScriptError);
    d = nullptr;  // releasing after the state is gone is harmless
    r.Reset();
}

}  // namespace
}  // namespace vanta::lua::test
