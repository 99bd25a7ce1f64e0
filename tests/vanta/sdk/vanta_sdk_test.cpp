// The SDK facade: native calls and their arguments, the account state, the
// one-shot callback registrations, events and role reports.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/services/application.h"
#include "platform/engine/services/prefs.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_state.h"
#include "sdk_world.h"

using namespace vanta;
using namespace vanta::external;
using native_sdk::Java;
using native_sdk::JavaObject;
using native_sdk::JavaValue;
using engine::LogType;

namespace {

// Calls the SDK facade and checks two directions: the recorded text of the native call it makes,
// and the callbacks that run when an answer comes back. Answers enter either at once through Send,
// or from the simulated native side during a later Frame, after Configure has set what it replies.
// The facade's events and login state are static, so rows that need a fresh start call Reset.
// Callbacks given to an operation form a registration that hangs on several events and removes
// itself on its first answer, which HandlerCount and the event sizes make visible.
class VantaSDKTest : public test::SdkWorld {};

// Carries all four fields the login event needs; with a listener attached, a missing one would
// raise nothing and the callback tests would see no answer.
constexpr const char* kSuccess =
    R"({"op":"LoginSuccess","pxsso":"s","pxperson":"p","userName":"ann","userId":"7"})";
constexpr const char* kError = R"({"op":"LoginError","retCode":5,"retMsg":"no"})";

// Records what one registration's callbacks receive.
struct LoginProbe {
    // Shared by both callbacks, so the order of success and error is kept.
    std::vector<std::string> got;
    // Both lambdas capture this, and their copies inside a registration still point here. A probe
    // must therefore stay at its address and outlive any message that can reach it.
    VantaSDK::LoginSuccessDelegate success = [this](const std::string&, const std::string&, const std::string& name,
                                                    const std::string& id) { got.push_back("success " + name + " " + id); };
    VantaSDK::ErrorDelegate error = [this](std::int32_t code, const std::string& msg) {
        got.push_back("error " + std::to_string(code) + " " + msg);
    };
};

// Sums the handlers on the events, so 0 proves that a finished registration left none behind on
// any of them, including the events that did not fire.
std::size_t HandlerCount() {
    return VantaSDK::onLoginSuccess.size() + VantaSDK::onLoginError.size() + VantaSDK::onLogout.size() +
           VantaSDK::onWebClose.size() + VantaSDK::onGetServerList.size() + VantaSDK::onInitServer.size() +
           VantaSDK::onPurchaseComplete.size() + VantaSDK::onPurchaseError.size() +
           VantaSDK::onPurchaseSuccess.size() + VantaSDK::onSMSPaySuccess.size() + VantaSDK::onSMSPayError.size() +
           VantaSDK::onSMSPayCancel.size() + VantaSDK::onReceiveUnhandledMessage.size();
}

}  // namespace

TEST_F(VantaSDKTest, PlainLoginFollowsTheLoggedOutState) {
    enum Step { Login, Guest, Logout, Success, Error };
    struct Case {
        const char* what;
        std::vector<Step> steps;  // the last step is a Login or Guest
        const char* nativeCall;
    };
    // A logout makes the next plain login a SwitchAccount until a success arrives. An error does
    // not end that state, and neither does the login call itself, so the second Login of the last
    // row still switches. Guest logins ignore the state.
    const Case cases[] = {
        {"fresh", {Login}, "Login"},
        {"after logout", {Logout, Login}, "SwitchAccount"},
        {"after logout and a success", {Logout, Success, Login}, "Login"},
        {"after logout and an error", {Logout, Error, Login}, "SwitchAccount"},
        {"guest after logout", {Logout, Guest}, "LoginWithUUID"},
        {"guest when fresh", {Guest}, "LoginWithUUID"},
        {"twice after logout", {Logout, Login, Login}, "SwitchAccount"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The logged-out flag is static and would leak from one row into the next.
        Reset();
        for (Step s : c.steps) {
            switch (s) {
                case Login: VantaSDK::Login(nullptr, nullptr); break;
                // The leading true selects the guest login.
                case Guest: VantaSDK::Login(true, nullptr, nullptr); break;
                case Logout: VantaSDK::Logout(nullptr); break;
                // No callbacks are attached in these rows, yet the success still clears the
                // logged-out state.
                case Success: Send(kSuccess); break;
                case Error: Send(kError); break;
            }
        }
        // Send makes no native call, so the last recorded call belongs to the row's final login
        // step.
        EXPECT_EQ(LastCall(), std::string("static com.pelnix.vanta.VantaSDK.") + c.nativeCall + "()");
    }
}

TEST_F(VantaSDKTest, TwoLoginsBeforeAnyAnswerBothSucceedOnTheFirstAnswer) {
    LoginProbe a, b;
    VantaSDK::Login(a.success, a.error);
    VantaSDK::Login(b.success, b.error);
    // The second login adds its handlers beside the first one's and does not replace them.
    EXPECT_EQ(VantaSDK::onLoginSuccess.size(), 2u);
    // One answer serves both registrations, each of which detaches itself while the event is being
    // raised; neither may make the other miss its turn.
    Send(kSuccess);
    EXPECT_EQ(a.got, std::vector<std::string>{"success ann 7"});
    EXPECT_EQ(b.got, std::vector<std::string>{"success ann 7"});
    EXPECT_EQ(HandlerCount(), 0u);  // each registration removed itself
    Send(kSuccess);
    Send(kError);
    // The later success and error found no handlers, so the counts stay at one.
    EXPECT_EQ(a.got.size(), 1u);
    EXPECT_EQ(b.got.size(), 1u);
}

TEST_F(VantaSDKTest, AnErrorEndsTheRegistrationIncludingItsSuccessCallback) {
    LoginProbe first, later;
    VantaSDK::Login(first.success, first.error);
    Send(kError);
    EXPECT_EQ(first.got, std::vector<std::string>{"error 5 no"});
    // The second registration puts a success handler back on the event, so the next success is
    // really delivered and a leftover handler of the first would show.
    VantaSDK::Login(later.success, later.error);
    Send(kSuccess);
    EXPECT_EQ(first.got.size(), 1u);  // its success handler went with the error
    EXPECT_EQ(later.got, std::vector<std::string>{"success ann 7"});
}

TEST_F(VantaSDKTest, HandlersAttachedDirectlyFireForEveryMessage) {
    int direct = 0;
    VantaSDK::onLoginSuccess.Add([&](const std::string&, const std::string&, const std::string&, const std::string&) {
        ++direct;
    });
    LoginProbe p;
    VantaSDK::Login(p.success, p.error);
    // The first success reaches the direct handler and the registration; the second reaches the
    // direct handler alone, hence 2 against 1.
    Send(kSuccess);
    Send(kSuccess);
    EXPECT_EQ(direct, 2);
    EXPECT_EQ(p.got.size(), 1u);
    // The one that remains is the direct handler. A registration removes its own handlers and
    // leaves others in place.
    EXPECT_EQ(VantaSDK::onLoginSuccess.size(), 1u);
}

TEST_F(VantaSDKTest, RegistrationsAttachHandlersByGroup) {
    int n = 0;
    VantaSDK::VoidDelegate v = [&] { ++n; };
    VantaSDK::PurchaseSuccessDelegate money = [&](float) { ++n; };
    VantaSDK::ErrorDelegate err = [&](std::int32_t, const std::string&) { ++n; };
    VantaSDK::GetServerListDelegate list = [&](const std::vector<VantaSDK::Server>&) { ++n; };
    struct Case {
        const char* what;
        // Wrapped in a function so that the handlers are attached inside the loop, after Reset,
        // and not while the table is built.
        std::function<void()> add;
        std::vector<std::size_t> sizes;  // loginSuccess, loginError, logout, serverList, initServer,
                                         // complete, purchaseError, purchaseSuccess, smsSuccess, smsError, smsCancel
    };
    // Login success and error form one group, the three purchase events another and the three SMS
    // events a third, while logout and server list stand alone. One callback attaches its whole
    // group, because any answer in the group must end the others: a lone login error gives 1, 1
    // and a lone purchase success gives 1, 1, 1.
    const Case cases[] = {
        {"nothing given",
         [] { VantaSDK::AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"login error only",
         [&] { VantaSDK::AddDelegates(nullptr, err, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         {1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"logout only",
         [&] { VantaSDK::AddDelegates(nullptr, nullptr, v, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         {0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"server list only",
         [&] { VantaSDK::AddDelegates(nullptr, nullptr, nullptr, list, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr); },
         {0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"purchase success only",
         [&] { VantaSDK::AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, money, nullptr, nullptr, nullptr); },
         {0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 0}},
        {"sms cancel only",
         [&] { VantaSDK::AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, v); },
         {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        c.add();
        // The order must match the expected sizes of the table position by position; a swapped
        // pair would compare the wrong events.
        const std::vector<std::size_t> sizes = {
            VantaSDK::onLoginSuccess.size(),     VantaSDK::onLoginError.size(),     VantaSDK::onLogout.size(),
            VantaSDK::onGetServerList.size(),    VantaSDK::onInitServer.size(),     VantaSDK::onPurchaseComplete.size(),
            VantaSDK::onPurchaseError.size(),    VantaSDK::onPurchaseSuccess.size(), VantaSDK::onSMSPaySuccess.size(),
            VantaSDK::onSMSPayError.size(),      VantaSDK::onSMSPayCancel.size()};
        EXPECT_EQ(sizes, c.sizes);
    }
}

TEST_F(VantaSDKTest, APurchaseSuccessDropsTheCompleteAndErrorCallbacks) {
    std::vector<std::string> got;
    VantaSDK::Purchase(
        "gem", "Gems", "o-1", 60, [&](const std::string& o) { got.push_back("complete " + o); },
        [&](std::int32_t c, const std::string&, const std::string& o) { got.push_back("error " + std::to_string(c) + o); },
        [&](float m) { got.push_back("success " + std::to_string(static_cast<int>(m))); });
    // Any of the three answers ends the purchase registration. The complete and error messages
    // that follow are well formed and carry the same order id, yet find nobody listening.
    Send(R"({"op":"PurchaseSuccess","money":6})");
    Send(R"({"op":"PurchaseComplete","partnersOrderId":"o-1"})");
    Send(R"({"op":"PurchaseError","retCode":1,"retMsg":"x","partnersOrderId":"o-1"})");
    // The money arrives as a float and is cut to an integer for the text, so 6 gives "success 6".
    EXPECT_EQ(got, std::vector<std::string>{"success 6"});
    EXPECT_EQ(HandlerCount(), 0u);
}

TEST_F(VantaSDKTest, ARegistrationLivesAsLongAsOneOfItsHandlersIsAttached) {
    // The use count starts at 1 here, becomes 2 with the copy captured in `hold`, and 3 once a
    // registration stores a copy of `hold`. A fall back to 2 therefore means that the registration
    // has been destroyed.
    auto token = std::make_shared<int>(0);  // held by the callback: counts the registration's life
    auto hold = [token](std::int32_t, const std::string&) {};
    // No success callback is given, but the registration still sits on both login events, so two
    // handlers keep it alive.
    VantaSDK::Login(nullptr, hold);
    EXPECT_EQ(token.use_count(), 3);  // `hold`, the registration's callback
    VantaSDK::onLoginSuccess = nullptr;  // assigning an event replaces its handlers
    EXPECT_EQ(token.use_count(), 3);     // the error handler still holds it
    VantaSDK::onLoginError = nullptr;
    // With the second event emptied nothing refers to the registration any more. It is freed
    // although no answer ever came.
    EXPECT_EQ(token.use_count(), 2);

    VantaSDK::Login(nullptr, hold);
    // The other way to end it: the answer removes both handlers, even though this registration has
    // no success callback to run.
    Send(kSuccess);
    EXPECT_EQ(token.use_count(), 2);  // answered: gone
}

TEST_F(VantaSDKTest, ARegistrationNeverAnsweredStaysAttached) {
    // The simulated native side accepts the login and never replies.
    Configure(R"({"login":{"result":"none"}})");
    LoginProbe p;
    VantaSDK::Login(p.success, p.error);
    // 120 steps of 1/60 second are two seconds of engine time; no timeout may end the registration
    // in between.
    Frames(120);
    EXPECT_TRUE(p.got.empty());
    EXPECT_EQ(VantaSDK::onLoginSuccess.size(), 1u);
    EXPECT_EQ(VantaSDK::onLoginError.size(), 1u);
    // The waiting registration still works when a late answer comes.
    Send(kSuccess);
    EXPECT_EQ(p.got.size(), 1u);
}

TEST_F(VantaSDKTest, EveryOperationMakesItsNativeCall) {
    // Two targets: static methods of the SDK class and instance methods of the activity. The
    // prefix tells them apart, so a call sent to the wrong one fails even if its name and
    // arguments are right.
    const std::string S = "static com.pelnix.vanta.VantaSDK.";
    const std::string A = "com.pelnix.vanta.VantaActivity.";
    struct Case {
        std::function<void()> op;
        std::string call;
    };
    // Numbers and flags show their boxed Java type, so Integer(2) and Long(123456789012) also pin
    // the width that is passed. The short form of Exit fills in two empty texts and false for the
    // arguments left out.
    const Case cases[] = {
        {[] { VantaSDK::Login("ann", "pw", nullptr, nullptr); }, S + "LoginWithPWD(\"ann\", \"pw\")"},
        {[] { VantaSDK::Register("ann", "pw", nullptr, nullptr); }, S + "Register(\"ann\", \"pw\")"},
        {[] { VantaSDK::BindAccount("g1", "ann", "pw", nullptr, nullptr); }, S + "BindAccount(\"g1\", \"ann\", \"pw\")"},
        {[] { VantaSDK::SwitchAccount(nullptr, nullptr); }, S + "SwitchAccount()"},
        {[] { VantaSDK::GooglePlayAppLogin(nullptr, nullptr); }, A + "GooglePlayAppLogin()"},
        {[] { VantaSDK::FacebookAppLogin(nullptr, nullptr); }, A + "FacebookAppLogin()"},
        {[] { VantaSDK::Logout(nullptr); }, S + "Logout()"},
        {[] { VantaSDK::GetServerList(nullptr); }, S + "GetServerList()"},
        {[] { VantaSDK::InitServer("s3", nullptr); }, S + "InitServer(\"s3\")"},
        {[] { VantaSDK::Purchase("gem", "Gems", "o-1", 60, nullptr, nullptr, nullptr); },
         S + "Purchase(\"gem\", \"Gems\", Integer(60), Integer(10), \"o-1\")"},
        // The count is not passed on.
        {[] { VantaSDK::Purchase("gem", "Gems", "o-1", 60, 3, nullptr, nullptr, nullptr); },
         S + "Purchase(\"gem\", \"Gems\", Integer(60), Integer(10), \"o-1\")"},
        {[] { VantaSDK::SetUserIdentifier("u-9"); }, A + "SetUserIdentifier(\"u-9\")"},
        {[] { VantaSDK::TrackPurchaseEvent(4.99f, "gems", "gem_60", "USD"); },
         A + "TrackPurchaseEvent(Float(4.99), \"gems\", \"gem_60\", \"USD\")"},
        {[] { VantaSDK::OpenURL("https://example.com/a?b=1"); }, S + "OpenURL(\"https://example.com/a?b=1\")"},
        {[] { VantaSDK::SetSDKLocation("CN"); }, S + "SetSDKLocation(\"CN\")"},
        {[] { VantaSDK::SetSDKLang("zh"); }, S + "SetSDKLang(\"zh\")"},
        {[] { VantaSDK::Android::SMSPay("Gems", "c-60", 600, nullptr, nullptr, nullptr); },
         S + "SMSPay(\"Gems\", \"c-60\", Integer(600))"},
        {[] { VantaSDK::Android::Exit("Quit?", "Sure"); }, S + "Exit(\"Quit?\", \"Sure\", \"\", \"\", Boolean(false))"},
        {[] { VantaSDK::Android::Exit("Quit?", "Sure", "Yes", "No", true); },
         S + "Exit(\"Quit?\", \"Sure\", \"Yes\", \"No\", Boolean(true))"},
        {[] { VantaSDK::Android::ShowAchievements(); }, A + "ShowAchievements()"},
        {[] { VantaSDK::Android::UnlockAchievements("a1"); }, A + "UnlockAchievements(\"a1\")"},
        {[] { VantaSDK::Android::IncrementAchievements("a1", 2); }, A + "IncrementAchievements(\"a1\", Integer(2))"},
        {[] { VantaSDK::Android::ShowLeaderboards("b1"); }, A + "ShowLeaderboards(\"b1\")"},
        {[] { VantaSDK::Android::SubmitScore("b1", 123456789012LL); }, A + "SubmitScore(\"b1\", Long(123456789012))"},
        {[] { VantaSDK::SetRemoteMessageEnabled(true); }, S + "SetRemoteMessageEnabled(Boolean(true))"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        // Without this, an operation that made no call would be compared with the previous row's;
        // after it, LastCall gives empty text.
        Java::ClearCalls();
        c.op();  // the native side checks each argument list against its signature
        EXPECT_EQ(LastCall(), c.call);
    }
}

TEST_F(VantaSDKTest, QueriesAnswerFromTheNativeSideOrEmptyWithoutIt) {
    Configure(R"({"device":{"openUUID":"u-1","systemLocation":"DE","systemLang":"de","indulgeTime":90,
                 "hasSimCard":true,"simCardType":3,"googlePlayUserName":"gp"}})");
    EXPECT_EQ(VantaSDK::GetOpenUUID(), "u-1");
    EXPECT_EQ(VantaSDK::GetSystemLocation(), "DE");
    EXPECT_EQ(VantaSDK::GetSystemLang(), "de");
    // Nothing has been set yet, so the SDK's location and language are those of the system.
    EXPECT_EQ(VantaSDK::GetSDKLocation(), "DE");
    EXPECT_EQ(VantaSDK::GetSDKLang(), "de");
    VantaSDK::SetSDKLang("fr");
    // The value set above now wins over the system's "de".
    EXPECT_EQ(VantaSDK::GetSDKLang(), "fr");
    EXPECT_EQ(VantaSDK::GetIndulgeTime(), 90);
    EXPECT_TRUE(VantaSDK::Android::HasSimCard());
    // The configured number 3 comes back as an enum value.
    EXPECT_EQ(VantaSDK::Android::GetSimCardType(), VantaSDK::SimCardType::CHINATELECOM);
    EXPECT_EQ(VantaSDK::GetGooglePlayUserName(), "gp");
    // The configuration gives no such name, and a missing text is nullopt rather than an empty
    // string.
    EXPECT_EQ(VantaSDK::GetFacebookUserName(), std::nullopt);

    // Without the SDK class and the activity every call is a no-op and every query empty.
    Reset();
    // Takes away both targets, the activity and the SDK class, so static and instance calls alike
    // have nowhere to go.
    Configure(R"({"activity":false,"missingClasses":["com.pelnix.vanta.VantaSDK"]})");
    Java::ClearCalls();
    VantaSDK::Login(nullptr, nullptr);
    VantaSDK::Purchase("gem", "Gems", "o", 1, nullptr, nullptr, nullptr);
    VantaSDK::SetUserIdentifier("x");
    EXPECT_EQ(VantaSDK::GetOpenUUID(), std::nullopt);
    EXPECT_EQ(VantaSDK::GetSDKLang(), std::nullopt);
    // Without the native side a number falls back to 0, a flag to false and the card type to NONE,
    // while texts become nullopt.
    EXPECT_EQ(VantaSDK::GetIndulgeTime(), 0);
    EXPECT_FALSE(VantaSDK::Android::HasSimCard());
    EXPECT_EQ(VantaSDK::Android::GetSimCardType(), VantaSDK::SimCardType::NONE);
    EXPECT_EQ(VantaSDK::GetGooglePlayUserName(), std::nullopt);
    EXPECT_EQ(VantaSDK::plugin(), nullptr);
    // The calls above were dropped before they reached Java and not recorded as failed ones.
    EXPECT_TRUE(Calls("Login").empty());
    EXPECT_TRUE(Calls("Purchase").empty());
    EXPECT_TRUE(Calls("SetUserIdentifier").empty());
}

TEST_F(VantaSDKTest, TrackEventSendsAMapOfBoxedValues) {
    VantaSDK::plugin();  // the native side's own objects exist from here on
    // Counted after plugin(), so that its long-lived objects belong to the baseline and the final
    // comparison shows just what the events left behind.
    const int base = JavaObject::liveCount();
    VantaSDK::TrackEvent("None", std::nullopt);
    EXPECT_TRUE(Calls("TrackEvent").empty());  // a null dictionary sends nothing
    // An empty dictionary differs from a null one: it is sent, with an empty map.
    VantaSDK::TrackEvent("Empty", VantaSDK::EventValues{});
    // One entry per kind of value. Each number keeps its own width, from Short to Double; null
    // becomes a plain Java object, and a list is sent as its text, "[1, x]".
    VantaSDK::TrackEvent("Level", VantaSDK::EventValues{{"a", std::int16_t(1)},
                                                        {"b", 2},
                                                        {"c", std::int64_t(3)},
                                                        {"d", 1.5f},
                                                        {"e", 2.5},
                                                        {"f", true},
                                                        {"g", "text"},
                                                        {"h", nullptr},
                                                        {"i", std::vector<SdkValue>{1, "x"}}});
    const auto calls = Calls("TrackEvent");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "com.pelnix.vanta.VantaActivity.TrackEvent(\"Empty\", java.util.HashMap{})");
    EXPECT_EQ(calls[1],
              "com.pelnix.vanta.VantaActivity.TrackEvent(\"Level\", java.util.HashMap{\"a\"=Short(1), \"b\"=Integer(2), "
              "\"c\"=Long(3), \"d\"=Float(1.5), \"e\"=Double(2.5), \"f\"=Boolean(true), \"g\"=\"text\", "
              "\"h\"=java.lang.Object, \"i\"=\"[1, x]\"})");
    for (const auto& put : Java::CallsTo("put"))
        EXPECT_EQ(put.signature, "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;");
    // One put for each entry from "a" to "i"; the empty map adds none.
    EXPECT_EQ(Java::CallsTo("put").size(), 9u);
    // The call log keeps the arguments of recorded calls alive, so it must be emptied before the
    // live objects are counted.
    Java::ClearCalls();
    EXPECT_EQ(JavaObject::liveCount(), base);  // maps and boxes are released
}

TEST_F(VantaSDKTest, TrackEventTakesScriptTables) {
    lua::LuaState lua;
    // Script integers have no fixed width on the Java side: 5 fits in 32 bits and is sent as
    // Integer, while 1 << 40 is 1099511627776 and needs Long.
    lua.DoString("t = {lvl = 5, big = 1 << 40, rate = 0.5, name = 'x', vip = true, sub = {}}; e = {}", "events");
    VantaSDK::TrackEvent("Level", lua::LuaTableRef(lua.GetGlobal("t")));
    VantaSDK::TrackEvent("Empty", lua::LuaTableRef(lua.GetGlobal("e")));
    // The global does not exist, so the reference holds nil. That is treated like a null
    // dictionary, which is why two calls are expected from three events.
    VantaSDK::TrackEvent("Nil", lua::LuaTableRef(lua.GetGlobal("missing")));
    const auto calls = Java::CallsTo("TrackEvent");
    ASSERT_EQ(calls.size(), 2u);
    // Argument 0 is the event name and argument 1 the map. Entries are fetched by key because a
    // Lua table has no fixed order to compare as one text.
    const auto map = calls[0].args.at(1).ToObject();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->Get(JavaValue("lvl")).Describe(), "Integer(5)");
    EXPECT_EQ(map->Get(JavaValue("big")).Describe(), "Long(1099511627776)");
    EXPECT_EQ(map->Get(JavaValue("rate")).Describe(), "Double(0.5)");
    EXPECT_EQ(map->Get(JavaValue("name")).Describe(), "\"x\"");
    EXPECT_EQ(map->Get(JavaValue("vip")).Describe(), "Boolean(true)");
    // A nested table is sent as its Lua text, whose address differs from run to run, so the test
    // compares the beginning alone.
    EXPECT_EQ(map->Get(JavaValue("sub")).ToString().rfind("table: ", 0), 0u);
    EXPECT_EQ(calls[1].text, "com.pelnix.vanta.VantaActivity.TrackEvent(\"Empty\", java.util.HashMap{})");
    // Each script value is logged with the type chosen for it.
    EXPECT_TRUE(Logged(LogType::Log, "EventArgs:lvl = 5(Int32)"));
    EXPECT_TRUE(Logged(LogType::Log, "EventArgs:big = 1099511627776(Int64)"));
    EXPECT_TRUE(Logged(LogType::Log, "EventArgs:rate = 0.5(Double)"));
    EXPECT_TRUE(Logged(LogType::Log, "EventArgs:vip = true(Boolean)"));
    EXPECT_TRUE(Logged(LogType::Log, "EventArgs:name = x(String)"));
    // The temporary table references are gone and have given their slots back to the Lua state.
    EXPECT_EQ(lua.LiveRefCount(), 0);
}

TEST_F(VantaSDKTest, TrackEventOnceSendsOncePerInstallation) {
    // The sent flags are stored below this path. Using the test's own directory keeps them away
    // from other tests and lets them survive the Reset further down.
    engine::Application::set_persistentDataPath(m_Dir.string());
    VantaSDK::TrackEventOnce("OpenApp", VantaSDK::EventValues{});
    VantaSDK::TrackEventOnce("OpenApp", VantaSDK::EventValues{});
    VantaSDK::TrackEventOnce("PhoneType", VantaSDK::EventValues{{"deviceModel", "Pixel 7"}});
    const auto calls = Calls("TrackEvent");
    // Three events were requested, but the repeated "OpenApp" is held back by its flag. The flag
    // belongs to the name, so "PhoneType" is still sent.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0], "com.pelnix.vanta.VantaActivity.TrackEvent(\"OpenApp\", java.util.HashMap{})");
    EXPECT_EQ(calls[1],
              "com.pelnix.vanta.VantaActivity.TrackEvent(\"PhoneType\", java.util.HashMap{\"deviceModel\"=\"Pixel 7\"})");
    EXPECT_EQ(engine::Prefs::GetInt("AppsFlyer_OpenApp"), 1);

    // A second launch of the application: the flags were saved with the event.
    Reset();
    // The directory is still there after Reset, and setting the same path again lets the stored
    // flags be found.
    engine::Application::set_persistentDataPath(m_Dir.string());
    // An empty map would be sent if the flag were lost, so silence here proves that it was read
    // back from disk.
    VantaSDK::TrackEventOnce("OpenApp", VantaSDK::EventValues{});
    VantaSDK::TrackEventOnce("PhoneType", std::nullopt);
    EXPECT_TRUE(Calls("TrackEvent").empty());
    // A flag of 0 counts as not sent.
    engine::Prefs::SetInt("AppsFlyer_Tutorial", 0);
    VantaSDK::TrackEventOnce("Tutorial", std::nullopt);  // flagged, though a null map sends nothing
    EXPECT_EQ(engine::Prefs::GetInt("AppsFlyer_Tutorial"), 1);
}

TEST_F(VantaSDKTest, SubmitRoleInfoSendsThePhaseTextAndTheRoleData) {
    struct Case {
        int phase;
        const char* text;
    };
    // The phases 1 to 3 have names; values below and above them, cast into the enum, must give
    // "unknown".
    const Case cases[] = {{1, "enterServer"}, {2, "createRole"}, {3, "upgrade"},
                          {0, "unknown"},     {7, "unknown"},    {-1, "unknown"}};
    for (const Case& c : cases) {
        Java::ClearCalls();
        // Without role data an empty map is still passed, so the native method gets its full
        // argument list.
        VantaSDK::SubmitRoleInfo(static_cast<VantaSDK::GamePhase>(c.phase), "r1", "Ann", "12", 1700000000000LL);
        EXPECT_EQ(LastCall(), std::string("static com.pelnix.vanta.VantaSDK.SubmitRoleInfo(\"") + c.text +
                                  "\", \"r1\", \"Ann\", \"12\", Long(1700000000000), java.util.HashMap{})");
    }
    Java::ClearCalls();
    VantaSDK::SubmitRoleInfo(VantaSDK::GamePhase::CreateRole, "r1", "Ann", "1", 5,
                             VantaSDK::RoleData{{"guild", "Owls"}, {"vip", "3"}});
    EXPECT_EQ(LastCall(), "static com.pelnix.vanta.VantaSDK.SubmitRoleInfo(\"createRole\", \"r1\", \"Ann\", \"1\", "
                          "Long(5), java.util.HashMap{\"guild\"=\"Owls\", \"vip\"=\"3\"})");
    // Role data is text on both sides, so the map is filled through a String, String signature,
    // unlike event values, which go in as Object.
    for (const auto& put : Java::CallsTo("put"))
        EXPECT_EQ(put.signature, "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;");

    lua::LuaState lua;
    // Mixed values and a numeric key, since all of them have to become text: 3 turns into "3",
    // true into "true" and the key 7 into "7".
    lua.DoString("role = {vip = 3, rate = 1.5, guild = 'Owls', [7] = true}", "role");
    Java::ClearCalls();
    VantaSDK::SubmitRoleInfo(VantaSDK::GamePhase::UpdateRole, "r1", "Ann", "2", 6, lua::LuaTableRef(lua.GetGlobal("role")));
    const auto submits = Java::CallsTo("SubmitRoleInfo");
    ASSERT_EQ(submits.size(), 1u);
    // The map is the sixth argument, after phase, id, name, level and time.
    const auto map = submits[0].args.at(5).ToObject();
    ASSERT_TRUE(map);
    EXPECT_EQ(map->entries().size(), 4u);
    // Compared with a text value, so an Integer(3), as an event would send it, fails here.
    EXPECT_EQ(map->Get(JavaValue("vip")), JavaValue("3"));
    EXPECT_EQ(map->Get(JavaValue("rate")), JavaValue("1.5"));
    EXPECT_EQ(map->Get(JavaValue("guild")), JavaValue("Owls"));
    EXPECT_EQ(map->Get(JavaValue("7")), JavaValue("true"));
}

TEST_F(VantaSDKTest, TheMessagingServiceIsProbedOnce) {
    struct Case {
        const char* config;
        std::int8_t flag;
        std::size_t calls;
    };
    // The flag is 0 before the first probe, then 1 if the service class was found or -1 if not.
    // When it was found both requests reach the native side, giving 2 calls; otherwise neither
    // does.
    const Case cases[] = {{"{}", 1, 2}, {R"({"messagingService":false})", -1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Reset();
        Configure(c.config);
        // Configuring the native side does not probe. The first SetRemoteMessageEnabled does.
        EXPECT_EQ(VantaSDK::hasMessagingService(), 0);
        VantaSDK::SetRemoteMessageEnabled(true);
        EXPECT_EQ(VantaSDK::hasMessagingService(), c.flag);
        // Whatever the native side has now, the first probe's answer stands.
        if (c.flag < 0)
            Java::DefineClass(native_sdk::kMessagingServiceClass);
        else
            Java::RemoveClass(native_sdk::kMessagingServiceClass);
        // The class has just been added or removed, opposite to the first answer. A second probe
        // would flip the flag and change the number of calls.
        VantaSDK::SetRemoteMessageEnabled(false);
        EXPECT_EQ(VantaSDK::hasMessagingService(), c.flag);
        EXPECT_EQ(Calls("SetRemoteMessageEnabled").size(), c.calls);
    }
}

TEST_F(VantaSDKTest, TheIOSPurchaseFailsAtOnce) {
    std::vector<std::string> got;
    VantaSDK::IOS::Purchase(
        "gem", "o-9", 1, [&](const std::string&) { got.push_back("complete"); },
        [&](std::int32_t code, const std::string& msg, const std::string& order) {
            got.push_back(std::to_string(code) + "|" + msg + "|" + order);
        },
        [&](float) { got.push_back("success"); });
    // Read straight after the call, with no Send or Frame, so the error came from inside Purchase.
    // The code is INT_MIN, the message is empty, which leaves two bars side by side, and the order
    // id is handed back.
    EXPECT_EQ(got, std::vector<std::string>{std::to_string(INT_MIN) + "||o-9"});
    // The error ended the registration like any other answer, so its handlers are gone too.
    EXPECT_EQ(HandlerCount(), 0u);
    EXPECT_TRUE(Calls("Purchase").empty());
}

TEST_F(VantaSDKTest, TheNativeSideAnswersThroughTheReceiverInALaterFrame) {
    // The second server leaves out several fields; the checks below show what the native side puts
    // in their place.
    Configure(R"({"login":{"userId":"42","userName":"ann"},
                 "serverList":{"servers":[{"id":"1","serverHost":"10.0.0.1","serverPort":7001,"inited":false},
                                          {"id":"2","serverHost":"10.0.0.2"}]}})");
    LoginProbe p;
    // Puts the account in the logged-out state, so the login below goes out as SwitchAccount.
    VantaSDK::Logout(nullptr);
    VantaSDK::Login(p.success, p.error);
    EXPECT_TRUE(p.got.empty());  // never inside the call
    // Asking for a login does not change the state; the answer does, one frame later.
    EXPECT_TRUE(VantaSDK::loggedOut());
    Frame();
    EXPECT_EQ(p.got, std::vector<std::string>{"success ann 42"});
    EXPECT_FALSE(VantaSDK::loggedOut());
    EXPECT_EQ(Calls("SwitchAccount").size(), 1u);

    std::vector<VantaSDK::Server> servers;
    // The list is copied out because the callback's reference need not outlive the call.
    VantaSDK::GetServerList([&](const std::vector<VantaSDK::Server>& list) { servers = list; });
    Frame();
    ASSERT_EQ(servers.size(), 2u);
    EXPECT_EQ(servers[0].serverHost, "10.0.0.1");
    // Configured as the number 7001 and delivered as text.
    EXPECT_EQ(servers[0].serverPort, "7001");
    EXPECT_FALSE(servers[0].inited);
    // The configuration names no server, so the name is made from the id. The flag left out counts
    // as true, while the explicit false of the first server is kept.
    EXPECT_EQ(servers[1].serverName, "Server 2");
    EXPECT_TRUE(servers[1].inited);

    std::string order;
    // The null callbacks still attach with the group; the complete answer removes them as well,
    // which the handler count below depends on.
    VantaSDK::Purchase("gem", "Gems", "o-7", 60, [&](const std::string& o) { order = o; }, nullptr, nullptr);
    std::string serverId;
    VantaSDK::InitServer("2", [&](const std::string& id) { serverId = id; });
    // Purchase and InitServer were both asked before this step, and one frame delivers both
    // answers.
    Frame();
    EXPECT_EQ(order, "o-7");
    EXPECT_EQ(serverId, "2");
    EXPECT_EQ(HandlerCount(), 0u);
    // A callback that threw would be logged rather than passed on to the test, so the failure
    // count is checked too.
    EXPECT_EQ(engine::Log::failureCount(), 0);
}
