// The simulated SDK: what it answers, when, to whom, and how its configuration
// file steers it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <vector>

#include "native_world.h"
#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/services/time.h"
#include "platform/engine/objects/transform.h"

using namespace vanta;
using namespace vanta::native_sdk;
using engine::LogType;
using Json = nlohmann::json;

namespace {

// Short forms for calling the simulated classes. Each helper looks its class up again on every
// call, so a configuration loaded in between takes effect.
class SimulatedSdkTest : public test::NativeWorld {
protected:
    static JavaValue Sdk(const char* method, const JavaArgs& args = {}) {
        return Java::CallStatic(Java::FindClass(kSdkClass), method, args);
    }
    static JavaValue Tools(const char* method, const JavaArgs& args = {}) {
        return Java::CallStatic(Java::FindClass(kToolsClass), method, args);
    }
    // Gives a null reference when the configuration turns the activity off, because the static
    // field then reads as null.
    static JavaObjectRef Activity() {
        return Java::GetStatic(Java::FindClass(kPlayerClass), kCurrentActivityField).ToObject();
    }
    // The name "test" is what configSource() reports afterwards for a configuration loaded this
    // way.
    void Configure(const std::string& json) { ASSERT_TRUE(NativeSdk::LoadConfigText(json, "test")) << json; }
    // The answers the inbox got, decoded.
    static std::vector<Json> Answers(const test::Inbox* inbox) {
        std::vector<Json> out;
        for (const auto& m : inbox->messages) out.push_back(Json::parse(m));
        return out;
    }
};

}  // namespace

// Pins the basic timing: a call only queues its answer, and the next frame delivers it. Game code
// can therefore finish its own call before the receiver runs.
TEST_F(SimulatedSdkTest, AnswersComeInALaterFrameNeverInsideTheCall) {
    test::Inbox* inbox = MakeInbox();
    Frame();
    Sdk("Login");
    EXPECT_TRUE(inbox->messages.empty());
    EXPECT_EQ(NativeSdk::pendingMessageCount(), 1);
    // Taken after the call and before the step, so an answer in the very next frame carries this
    // number plus one.
    const int called = engine::Time::frameCount();
    Frame();
    ASSERT_EQ(inbox->messages.size(), 1u);
    EXPECT_EQ(inbox->frames[0], called + 1);
    const Json m = Json::parse(inbox->messages[0]);
    // The default account has the id 10001, and the two tokens are built from it by prefix.
    // Comparing parsed JSON makes the order of the keys irrelevant.
    EXPECT_EQ(m, Json::parse(R"({"op":"LoginSuccess","pxsso":"pxsso-10001","pxperson":"pxperson-10001",
                                 "userName":"player","userId":"10001"})"));
    EXPECT_TRUE(NativeSdk::loggedIn());
    EXPECT_EQ(NativeSdk::currentUserName(), "player");
    ASSERT_EQ(NativeSdk::sentMessages().size(), 1u);
    // The record of sent messages keeps the entry after delivery and marks whether a receiver took
    // it.
    EXPECT_TRUE(NativeSdk::sentMessages()[0].delivered);
}

// Runs each login method under a configuration and compares the whole answer. A setting under
// "loginMethods" for one method goes before the general "login" block; fields that the file leaves
// out are filled with defaults.
TEST_F(SimulatedSdkTest, LoginOutcomes) {
    struct Case {
        const char* config;
        const char* method;
        const char* answer;  // "" = no answer at all
    };
    // The tokens follow the configured id: userId "77" gives "pxsso-77" and "pxperson-77". An
    // explicit "pxsso" replaces only that token. Values keep their JSON type, so a numeric 77
    // comes back as a number and the retCode "E7" as text. An error without details gets retCode 1
    // and "login failed".
    const Case cases[] = {
        {"{}", "LoginWithUUID",
         R"({"op":"LoginSuccess","pxsso":"pxsso-20001","pxperson":"pxperson-20001","userName":"guest","userId":"20001"})"},
        {R"({"login":{"userId":"77","userName":"ann"}})", "Login",
         R"({"op":"LoginSuccess","pxsso":"pxsso-77","pxperson":"pxperson-77","userName":"ann","userId":"77"})"},
        {R"({"login":{"userId":77,"pxsso":"tok"}})", "SwitchAccount",
         R"({"op":"LoginSuccess","pxsso":"tok","pxperson":"pxperson-77","userName":"player","userId":77})"},
        {R"({"login":{"result":"error","retCode":1005,"retMsg":"network"}})", "Login",
         R"({"op":"LoginError","retCode":1005,"retMsg":"network"})"},
        {R"({"login":{"result":"error"}})", "Login", R"({"op":"LoginError","retCode":1,"retMsg":"login failed"})"},
        {R"({"login":{"result":"none"}})", "Login", ""},
        // Guest logins follow "guestLogin", not "login".
        {R"({"login":{"result":"error"}})", "LoginWithUUID",
         R"({"op":"LoginSuccess","pxsso":"pxsso-20001","pxperson":"pxperson-20001","userName":"guest","userId":"20001"})"},
        {R"({"login":{"result":"error"},"loginMethods":{"SwitchAccount":{"result":"success"}}})", "SwitchAccount",
         R"({"op":"LoginSuccess","pxsso":"pxsso-10001","pxperson":"pxperson-10001","userName":"player","userId":"10001"})"},
        {R"({"loginMethods":{"Login":{"result":"error","retCode":"E7"}}})", "Login",
         R"({"op":"LoginError","retCode":"E7","retMsg":"login failed"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.method);
        // Must come before Configure, since it also clears the login state and the receivers that
        // the previous case left behind.
        Reset();
        Configure(c.config);
        test::Inbox* inbox = MakeInbox();
        Sdk(c.method);
        // One frame would be enough for an answer; the extra ones would reveal a late or a second
        // answer.
        Frames(3);
        if (!*c.answer) {
            EXPECT_TRUE(inbox->messages.empty());
            EXPECT_FALSE(NativeSdk::loggedIn());
        } else {
            ASSERT_EQ(inbox->messages.size(), 1u);
            EXPECT_EQ(Json::parse(inbox->messages[0]), Json::parse(c.answer));
        }
    }
}

// With "accounts" in the file, logins are checked against a list that successful registrations and
// bindings extend. The steps share that list, so their order matters.
TEST_F(SimulatedSdkTest, AccountsCheckPasswordLoginsAndRegistrations) {
    Configure(R"({"accounts":{"ann":"secret"}})");
    test::Inbox* inbox = MakeInbox();
    struct Step {
        const char* method;
        JavaArgs args;
        const char* op;
        int retCode;
        const char* userName;
    };
    // bob is unknown at first (1001), ann with a wrong password gives 1002, and a name that is
    // already taken gives 1003. Registering bob makes his later login work. BindAccount takes the
    // current name, the new name and the new password: binding bob to ann fails because ann
    // exists, while binding him to carl succeeds and carl can then log in with pw3.
    const Step steps[] = {
        {"LoginWithPWD", {JavaValue("bob"), JavaValue("x")}, "LoginError", 1001, ""},
        {"LoginWithPWD", {JavaValue("ann"), JavaValue("wrong")}, "LoginError", 1002, ""},
        {"LoginWithPWD", {JavaValue("ann"), JavaValue("secret")}, "LoginSuccess", 0, "ann"},
        {"Register", {JavaValue("ann"), JavaValue("again")}, "LoginError", 1003, ""},
        {"Register", {JavaValue("bob"), JavaValue("pw")}, "LoginSuccess", 0, "bob"},
        {"LoginWithPWD", {JavaValue("bob"), JavaValue("pw")}, "LoginSuccess", 0, "bob"},
        {"BindAccount", {JavaValue("bob"), JavaValue("ann"), JavaValue("pw2")}, "LoginError", 1003, ""},
        {"BindAccount", {JavaValue("bob"), JavaValue("carl"), JavaValue("pw3")}, "LoginSuccess", 0, "carl"},
        {"LoginWithPWD", {JavaValue("carl"), JavaValue("pw3")}, "LoginSuccess", 0, "carl"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.method) + " " + s.args[0].ToString());
        // Each step expects exactly one answer, so those of earlier steps must go first.
        inbox->messages.clear();
        Sdk(s.method, s.args);
        Frame();
        ASSERT_EQ(inbox->messages.size(), 1u);
        Json m = Json::parse(inbox->messages[0]);
        EXPECT_EQ(m["op"], s.op);
        // Zero and the empty name mean that the answer has no such field to check, as a success
        // carries no retCode here and an error no userName.
        if (s.retCode) {
            EXPECT_EQ(m["retCode"], s.retCode);
        }
        if (*s.userName) {
            EXPECT_EQ(m["userName"], s.userName);
        }
    }
}

// The list travels as JSON text inside a JSON message, so it has to be parsed twice. The file can
// give server objects, which are completed with defaults, or a finished text that is passed on
// unchanged.
TEST_F(SimulatedSdkTest, ServerLists) {
    struct Case {
        const char* config;
        std::vector<std::string> hosts;  // of the decoded "serverList" text
        const char* verbatim;            // expected "serverList" text, when given verbatim
    };
    // Without configuration there are two servers on the local host. An empty array is respected
    // and does not bring the defaults back. The text "[1,2]" is not a server list at all, which
    // shows that it is passed on without a check.
    const Case cases[] = {
        {"{}", {"127.0.0.1", "127.0.0.1"}, nullptr},
        {R"({"serverList":{"servers":[{"serverHost":"10.0.0.5","serverPort":"7001"}]}})", {"10.0.0.5"}, nullptr},
        {R"({"serverList":{"servers":[]}})", {}, nullptr},
        {R"({"serverList":{"text":"[1,2]"}})", {}, "[1,2]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        Reset();
        Configure(c.config);
        test::Inbox* inbox = MakeInbox();
        Sdk("GetServerList");
        Frame();
        ASSERT_EQ(inbox->messages.size(), 1u);
        Json m = Json::parse(inbox->messages[0]);
        EXPECT_EQ(m["op"], "GetServerList");
        ASSERT_TRUE(m["serverList"].is_string());
        // Such a text has no "servers" member, so the checks below cannot be applied to it.
        if (c.verbatim) {
            EXPECT_EQ(m["serverList"], c.verbatim);
            continue;
        }
        Json list = Json::parse(m["serverList"].get<std::string>());
        ASSERT_EQ(list["servers"].size(), c.hosts.size());
        for (std::size_t i = 0; i < c.hosts.size(); ++i) {
            const Json& s = list["servers"][i];
            EXPECT_EQ(s["serverHost"], c.hosts[i]);
            // Every field the framework reads is there, also when the file left it out.
            for (const char* f : {"id", "productId", "regionId", "runningStatus", "onlineStatus", "activitiesStatus",
                                  "serverName", "serverPort", "serverDate", "serverStatus", "serverUrl",
                                  "tqCheckServer", "inited", "initedtime"})
                EXPECT_TRUE(s.contains(f)) << f;
        }
    }
    Reset();
    // The result "none" suppresses the answer altogether, which differs from an empty list; three
    // frames give a late answer time to show up.
    Configure(R"({"serverList":{"result":"none"}})");
    test::Inbox* inbox = MakeInbox();
    Sdk("GetServerList");
    Frames(3);
    EXPECT_TRUE(inbox->messages.empty());
}

// Covers both payment paths. A purchase can give several answers in a fixed order, and its fields
// come partly from the call and partly from the file.
TEST_F(SimulatedSdkTest, PurchaseAndCarrierPaymentOutcomes) {
    struct Case {
        const char* config;
        const char* method;
        JavaArgs args;
        std::vector<const char*> answers;
    };
    // The third argument, 600, returns as "money" when the file sets none, and the last one,
    // "o-1", returns as "partnersOrderId".
    const JavaArgs buy = {JavaValue("gem_60"), JavaValue("60 gems"), JavaValue(600), JavaValue(10), JavaValue("o-1")};
    // The second argument, "c-60", returns as "itemCode".
    const JavaArgs sms = {JavaValue("60 gems"), JavaValue("c-60"), JavaValue(600)};
    // By default a purchase is answered with PurchaseComplete alone. The array
    // ["success","complete"] gives both messages, in that order. A configured "money" is passed on
    // with its own JSON type, as "6.00" or 0.99. An entry in "purchaseProducts" applies by product
    // id, here gem_60, and fills the missing retMsg with the default.
    const Case cases[] = {
        {"{}", "Purchase", buy, {R"({"op":"PurchaseComplete","partnersOrderId":"o-1"})"}},
        {R"({"purchase":{"result":"success"}})", "Purchase", buy, {R"({"op":"PurchaseSuccess","money":600})"}},
        {R"({"purchase":{"result":"success","money":"6.00"}})", "Purchase", buy, {R"({"op":"PurchaseSuccess","money":"6.00"})"}},
        {R"({"purchase":{"result":"error"}})", "Purchase", buy,
         {R"({"op":"PurchaseError","retCode":2,"retMsg":"purchase failed","partnersOrderId":"o-1"})"}},
        {R"({"purchase":{"result":["success","complete"],"money":0.99}})", "Purchase", buy,
         {R"({"op":"PurchaseSuccess","money":0.99})", R"({"op":"PurchaseComplete","partnersOrderId":"o-1"})"}},
        {R"({"purchase":{"result":"none"}})", "Purchase", buy, {}},
        {R"({"purchaseProducts":{"gem_60":{"result":"error","retCode":5}}})", "Purchase", buy,
         {R"({"op":"PurchaseError","retCode":5,"retMsg":"purchase failed","partnersOrderId":"o-1"})"}},
        {"{}", "SMSPay", sms, {R"({"op":"SMSPaySuccess","itemCode":"c-60","channel":"sim"})"}},
        {R"({"smsPay":{"result":"error","retCode":9,"retMsg":"no credit"}})", "SMSPay", sms,
         {R"({"op":"SMSPayError","retCode":9,"retMsg":"no credit"})"}},
        {R"({"smsPay":{"result":"cancel"}})", "SMSPay", sms, {R"({"op":"SMSPayCancel"})"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.config) + " " + c.method);
        Reset();
        Configure(c.config);
        test::Inbox* inbox = MakeInbox();
        Sdk(c.method, c.args);
        Frames(2);
        // Comparing the count first also covers the result "none", where the list of answers is
        // empty.
        ASSERT_EQ(inbox->messages.size(), c.answers.size());
        for (std::size_t i = 0; i < c.answers.size(); ++i)
            EXPECT_EQ(Json::parse(inbox->messages[i]), Json::parse(c.answers[i]));
    }
}

// Each kind of answer may have its own delay, and the others use "answerDelayFrames". The order of
// arrival follows the due frame, not the order of the calls.
TEST_F(SimulatedSdkTest, OtherAnswersAndTheirDelays) {
    Configure(R"({"answerDelayFrames":2,"webView":{"delayFrames":5},"initServer":{"delayFrames":1}})");
    test::Inbox* inbox = MakeInbox();
    const int start = engine::Time::frameCount();
    // Logout has no delay of its own and waits the general 2 frames. InitServer, called second,
    // waits 1 and overtakes it, and the web view closes after 5.
    Sdk("Logout");
    Sdk("InitServer", {JavaValue("s9")});
    Sdk("OpenURL", {JavaValue("https://example.com")});
    // One frame more than the longest delay, so that an unexpected fourth message would be
    // noticed.
    Frames(6);
    ASSERT_EQ(inbox->messages.size(), 3u);
    EXPECT_EQ(Json::parse(inbox->messages[0]), Json::parse(R"({"op":"InitServer","serverId":"s9"})"));
    EXPECT_EQ(inbox->frames[0], start + 1);
    EXPECT_EQ(Json::parse(inbox->messages[1]), Json::parse(R"({"op":"Logout"})"));
    EXPECT_EQ(inbox->frames[1], start + 2);
    EXPECT_EQ(Json::parse(inbox->messages[2]), Json::parse(R"({"op":"CloseWebView"})"));
    EXPECT_EQ(inbox->frames[2], start + 5);
}

// Messages listed in the file need no call that asks for them. Their delays count from the start
// of the native side, and a "text" entry is delivered as it stands, even when it is not JSON.
TEST_F(SimulatedSdkTest, ScheduledMessagesOfTheFileArriveOnTheirOwn) {
    Configure(R"({"messages":[{"afterFrames":3,"message":{"op":"Logout"}},{"text":"not json"}]})");
    test::Inbox* inbox = MakeInbox();
    Java::FindClass(kSdkClass);  // the native side starts with its first use
    // The entry without "afterFrames" arrives in the first frame although it is listed second.
    Frame();
    ASSERT_EQ(inbox->messages.size(), 1u);
    EXPECT_EQ(inbox->messages[0], "not json");
    // These are frames two and three, which completes the three frames of the first entry.
    Frames(2);
    ASSERT_EQ(inbox->messages.size(), 2u);
    EXPECT_EQ(Json::parse(inbox->messages[1]), Json::parse(R"({"op":"Logout"})"));
}

// A message is addressed by object name. It reaches nested and persistent objects, but it is
// dropped with a warning when the object is inactive, has no receiver, or has no receiver that
// accepts the method.
TEST_F(SimulatedSdkTest, DeliveryFindsTheActiveObjectByName) {
    // Nested under an active parent, and in the DontDestroyOnLoad scene.
    engine::SceneObject* parent = engine::SceneObject::Create("Root");
    engine::SceneObject* child = engine::SceneObject::Create("Deep");
    child->transform()->SetParent(parent->transform());
    auto* deep = child->AddComponent<test::Inbox>();
    engine::SceneObject* kept = engine::SceneObject::Create("Kept");
    engine::Engine::DontDestroyOnLoad(kept);
    auto* persistent = kept->AddComponent<test::Inbox>();
    engine::SceneObject* hidden = engine::SceneObject::Create("Hidden");
    auto* off = hidden->AddComponent<test::Inbox>();
    hidden->SetActive(false);
    engine::SceneObject::Create("Plain");

    NativeSdk::SendMessage("Deep", "OnMessageReceived", "a");
    NativeSdk::SendMessage("Kept", "OnMessageReceived", "b");
    NativeSdk::SendMessage("Hidden", "OnMessageReceived", "c");
    NativeSdk::SendMessage("Plain", "OnMessageReceived", "d");
    // The object exists and has a receiver, but Inbox returns false for any other method name, so
    // this counts as not received.
    NativeSdk::SendMessage("Deep", "OtherMethod", "e");
    Frame();
    EXPECT_EQ(deep->messages, std::vector<std::string>{"a"});
    EXPECT_EQ(persistent->messages, std::vector<std::string>{"b"});
    EXPECT_TRUE(off->messages.empty());
    EXPECT_TRUE(Logged(LogType::Warning, "no active scene object \"Hidden\""));
    EXPECT_TRUE(Logged(LogType::Warning, "scene object \"Plain\" has no component that receives \"OnMessageReceived\""));
    EXPECT_TRUE(Logged(LogType::Warning, "scene object \"Deep\" has no component that receives \"OtherMethod\""));
    const auto& sent = NativeSdk::sentMessages();
    // The record lists every message in the order of sending, including those that were not
    // delivered: "a" at 0, "c" at 2 and "d" at 3.
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_TRUE(sent[0].delivered);
    EXPECT_FALSE(sent[2].delivered);
    EXPECT_FALSE(sent[3].delivered);
}

namespace {
// Stands in for game code that fails while handling a message.
class Thrower : public engine::Behaviour, public NativeMessageReceiver {
public:
    bool ReceiveNativeMessage(std::string_view, const std::string&) override {
        throw InvalidOperationException("receiver broke");
    }
};
}  // namespace

// An exception from one receiver is caught and logged. It stops neither the other receivers on the
// object nor the messages still waiting.
TEST_F(SimulatedSdkTest, AFailingReceiverIsLoggedAndTheOthersStillGetTheMessage) {
    engine::SceneObject* obj = engine::SceneObject::Create(std::string(kDefaultReceiverName));
    // Added before the inbox, so the failing component is the first of the two on the object.
    obj->AddComponent<Thrower>();
    auto* inbox = obj->AddComponent<test::Inbox>();
    NativeSdk::SendAnswer("one");
    NativeSdk::SendAnswer("two");
    Frame();
    EXPECT_EQ(inbox->messages, (std::vector<std::string>{"one", "two"}));
    EXPECT_TRUE(Logged(LogType::Exception, "receiver broke"));
}

// Only messages that were waiting when the frame's delivery began are handed out. This keeps a
// receiver that answers each message with another from holding the frame in an endless loop.
TEST_F(SimulatedSdkTest, MessagesQueuedWhileDeliveringWaitForTheNextFrame) {
    test::Inbox* inbox = MakeInbox();
    struct Echo : engine::Behaviour, NativeMessageReceiver {
        bool ReceiveNativeMessage(std::string_view, const std::string& m) override {
            // Answers just the first message, so the exchange ends after "second".
            if (m == "first") NativeSdk::SendAnswer("second");
            return true;
        }
    };
    // Shares the object with the inbox; both receive each message.
    inbox->sceneObject()->AddComponent<Echo>();
    NativeSdk::SendAnswer("first");
    Frame();
    EXPECT_EQ(inbox->messages, std::vector<std::string>{"first"});
    Frame();
    EXPECT_EQ(inbox->messages, (std::vector<std::string>{"first", "second"}));
}

// The set of installed classes is rebuilt when the configuration changes, even after classes were
// already looked up, and UseDefaults() brings back those that the file had removed.
TEST_F(SimulatedSdkTest, ClassPresenceFollowsTheFile) {
    EXPECT_TRUE(Java::FindClass(kMessagingServiceClass));
    EXPECT_TRUE(Activity());
    Configure(R"({"messagingService":false,"activity":false,"missingClasses":["com.pelnix.vanta.VantaTools"]})");
    EXPECT_EQ(Java::FindClass(kMessagingServiceClass), nullptr);
    EXPECT_EQ(Java::FindClass(kToolsClass), nullptr);
    EXPECT_EQ(Activity(), nullptr);
    // Only what the file names disappears; the main SDK class stays.
    EXPECT_TRUE(Java::FindClass(kSdkClass));
    NativeSdk::UseDefaults();
    EXPECT_TRUE(Java::FindClass(kMessagingServiceClass));
    EXPECT_TRUE(Java::FindClass(kToolsClass));
    EXPECT_TRUE(Activity());
}

// Each query is asked twice, without configuration and then with a "package" block, to show which
// values come from the application and which from the file.
TEST_F(SimulatedSdkTest, DeviceAndPackageQueries) {
    // Set before the first query, because the unconfigured answers for path, data and version are
    // these values.
    engine::Application::set_packagePath("/game/package");
    engine::Application::set_persistentDataPath("/game/data");
    engine::Application::set_version("2.0.1");
    struct Case {
        const char* method;
        JavaValue defaults;
        JavaValue configured;
    };
    // Without configuration there is no OBB path, so null is expected. An explicit null for the
    // signature in the file is honoured too and replaces the default "debug".
    const Case cases[] = {
        {"GetPackageName", JavaValue("com.pelnix.vanta.game"), JavaValue("com.example.g")},
        {"GetPackageVersion", JavaValue("2.0.1"), JavaValue("9")},
        {"GetPackagePath", JavaValue("/game/package"), JavaValue("/apk")},
        {"GetPackageSignature", JavaValue("debug"), JavaValue()},
        {"GetPersistentDataPath", JavaValue("/game/data"), JavaValue("/sd")},
        {"GetInternalDataPath", JavaValue("/game/data"), JavaValue("/int")},
        {"GetObbPath", JavaValue(), JavaValue("/obb/main.obb")},
    };
    for (const Case& c : cases) EXPECT_EQ(Tools(c.method), c.defaults) << c.method;
    Configure(R"({"package":{"name":"com.example.g","version":"9","path":"/apk","signature":null,
                 "persistentDataPath":"/sd","internalDataPath":"/int","obbPath":"/obb/main.obb",
                 "metaData":{"channel":"gp","build":42}}})");
    for (const Case& c : cases) EXPECT_EQ(Tools(c.method), c.configured) << c.method;
    EXPECT_EQ(Tools("GetPackageMetaData", {JavaValue("channel")}), JavaValue("gp"));
    // Meta data is returned as text: the number 42 in the file becomes the string "42". An unknown
    // key gives null.
    EXPECT_EQ(Tools("GetPackageMetaData", {JavaValue("build")}), JavaValue("42"));
    EXPECT_TRUE(Tools("GetPackageMetaData", {JavaValue("none")}).IsNull());

    // Sets neither location, so both answer with the default "US".
    Configure(R"({"device":{"systemLang":"de","sdkLang":"fr","indulgeTime":3600,"hasSimCard":true,"simCardType":2,
                 "openUUID":"u-1"}})");
    EXPECT_EQ(Sdk("GetSystemLang"), JavaValue("de"));
    EXPECT_EQ(Sdk("GetSDKLang"), JavaValue("fr"));
    EXPECT_EQ(Sdk("GetSystemLocation"), JavaValue("US"));
    EXPECT_EQ(Sdk("GetSDKLocation"), JavaValue("US"));
    // Changes the SDK location at run time; the following query must give the new value instead of
    // the default.
    Sdk("SetSDKLocation", {JavaValue("CN")});
    EXPECT_EQ(Sdk("GetSDKLocation"), JavaValue("CN"));
    EXPECT_EQ(Sdk("GetIndulgeTime"), JavaValue(3600));
    EXPECT_EQ(Sdk("HasSimCard"), JavaValue(true));
    EXPECT_EQ(Sdk("GetSimCardType"), JavaValue(2));
    EXPECT_EQ(Sdk("GetOpenUUID"), JavaValue("u-1"));
}

// These tools keep what they are given, and the test reads it back through NativeSdk. The
// clipboard starts with the text from the file.
TEST_F(SimulatedSdkTest, ToolsKeepClipboardNotificationsAndCrashReports) {
    Configure(R"({"clipboard":"start"})");
    EXPECT_EQ(Tools("GetClipboardData"), JavaValue("start"));
    Tools("SetClipboardData", {JavaValue("copied")});
    EXPECT_EQ(NativeSdk::clipboard(), "copied");

    using L = std::int64_t;
    Tools("AddLocalNotification", {JavaValue(1), JavaValue("a"), JavaValue(L(60)), JavaValue(L(0))});
    Tools("AddLocalNotification", {JavaValue(2), JavaValue("b"), JavaValue(L(30)), JavaValue(L(86400))});
    // Uses type 1 again: the pending "a" is dropped and "a2" goes to the end, after "b". That is
    // why index 1 holds "a2" below.
    Tools("AddLocalNotification", {JavaValue(1), JavaValue("a2"), JavaValue(L(90)), JavaValue(L(0))});
    ASSERT_EQ(NativeSdk::localNotifications().size(), 2u);  // one pending notification per type
    EXPECT_EQ(NativeSdk::localNotifications()[1].content, "a2");
    Tools("RemoveLocalNotification", {JavaValue(2)});
    ASSERT_EQ(NativeSdk::localNotifications().size(), 1u);
    // Removal goes by type, so taking out 2 leaves the second version of type 1 with its delay of
    // 90 seconds.
    EXPECT_EQ(NativeSdk::localNotifications()[0].deltaSeconds, 90);
    // The delays are longs on the native side: ints do not find the method.
    EXPECT_THROW(Tools("AddLocalNotification", {JavaValue(3), JavaValue("c"), JavaValue(60), JavaValue(0)}),
                 JavaException);

    Tools("LogHandledException", {JavaValue("Exception: boom"), JavaValue("")});
    ASSERT_EQ(NativeSdk::crashReports().size(), 1u);
    EXPECT_EQ(NativeSdk::crashReports()[0].reason, "Exception: boom");
}

// A wrong number or type of arguments is reported as a missing method, because a lookup by
// signature would not find it. The message counts arguments from 1 and names the value and the
// expected box class.
TEST_F(SimulatedSdkTest, NativeMethodsRefuseArgumentListsTheirSignatureDoesNotHave) {
    struct Case {
        const char* method;
        JavaArgs args;
        const char* message;
    };
    // Widening is not applied: Integer 5 for a Long parameter is refused just as Long 1 is for an
    // Integer one.
    const Case cases[] = {
        {"Purchase", {JavaValue("p"), JavaValue("i"), JavaValue(std::int64_t(1)), JavaValue(10), JavaValue("o")},
         "java.lang.NoSuchMethodError: com.pelnix.vanta.VantaSDK.Purchase: argument 3 is Long(1), expected java.lang.Integer"},
        {"Login", {JavaValue(1)}, "java.lang.NoSuchMethodError: com.pelnix.vanta.VantaSDK.Login takes 0 arguments, got 1"},
        {"SubmitRoleInfo",
         {JavaValue("enterServer"), JavaValue("1"), JavaValue("n"), JavaValue("1"), JavaValue(5), JavaValue()},
         "java.lang.NoSuchMethodError: com.pelnix.vanta.VantaSDK.SubmitRoleInfo: argument 5 is Integer(5), expected java.lang.Long"},
        {"SetRemoteMessageEnabled", {JavaValue("yes")},
         "java.lang.NoSuchMethodError: com.pelnix.vanta.VantaSDK.SetRemoteMessageEnabled: argument 1 is \"yes\", expected java.lang.Boolean"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        try {
            Sdk(c.method, c.args);
            // Reached only if the call did not throw; without it, an accepted call would pass
            // unnoticed.
            ADD_FAILURE() << "accepted";
        } catch (const JavaException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    // The arguments are checked before anything is queued, so a refused Login or Purchase leaves
    // no answer behind.
    EXPECT_EQ(NativeSdk::pendingMessageCount(), 0);
}

// Quitting follows the same rule as answers: the request appears in the next frame and not during
// the call. With the result "none" the application keeps running.
TEST_F(SimulatedSdkTest, ExitQuitsTheApplicationInALaterFrame) {
    Sdk("Exit", {JavaValue("t"), JavaValue("m"), JavaValue(""), JavaValue(""), JavaValue(false)});
    EXPECT_FALSE(engine::Application::quitRequested());
    Frame();
    EXPECT_TRUE(engine::Application::quitRequested());
    Reset();
    Configure(R"({"exit":{"result":"none"}})");
    Sdk("Exit", {JavaValue("t"), JavaValue("m"), JavaValue(""), JavaValue(""), JavaValue(true)});
    Frames(2);
    EXPECT_FALSE(engine::Application::quitRequested());
}

// The activity is an object, so its methods are called on the instance that the static field of
// the player class holds.
TEST_F(SimulatedSdkTest, ActivityMethods) {
    JavaObjectRef activity = Activity();
    ASSERT_TRUE(activity);
    // The name is null until the login answer has arrived; afterwards it is the default user
    // "player". The Facebook name stays null, so the two logins are kept apart.
    EXPECT_TRUE(Java::Call(activity, "GetGooglePlayUserName").IsNull());
    test::Inbox* inbox = MakeInbox();
    Java::Call(activity, "GooglePlayAppLogin");
    Frame();
    ASSERT_EQ(inbox->messages.size(), 1u);
    EXPECT_EQ(Java::Call(activity, "GetGooglePlayUserName"), JavaValue("player"));
    EXPECT_TRUE(Java::Call(activity, "GetFacebookUserName").IsNull());
    Java::Call(activity, "SetUserIdentifier", {JavaValue("id-5")});
    EXPECT_EQ(NativeSdk::userIdentifier(), "id-5");
    JavaObjectRef context = Java::Call(activity, "getApplicationContext").ToObject();
    ASSERT_TRUE(context);
    EXPECT_EQ(context->className(), kContextClass);
    // The context object from the activity is passed on as an argument here, so the chat class
    // must accept an object of that class.
    EXPECT_NO_THROW(Java::CallStatic(kChatClass, "init", {JavaValue(context), JavaValue("device")}));
    // The score is a long on the native side, so a plain int does not match the method.
    EXPECT_THROW(Java::Call(activity, "SubmitScore", {JavaValue("board"), JavaValue(5)}), JavaException);
    EXPECT_NO_THROW(Java::Call(activity, "SubmitScore", {JavaValue("board"), JavaValue(std::int64_t(5))}));
}

// A configuration is checked completely before it replaces the current one. Any error rejects all
// of it, and the log names the exact key.
TEST_F(SimulatedSdkTest, BadConfigurationsAreRefusedWholeAndNamed) {
    // Gives a receiver name that differs from the default, so that a refused file that changed
    // anything would show up below.
    Configure(R"({"receiver":"First"})");
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases go from broken JSON through a wrong top level to single values. Paths in the
    // messages point into the structure, as in "serverList.servers[0]". 8e1228 is well-formed JSON
    // but too large for a double, and 4294967296 is 2^32, beyond 32 bits.
    const Case cases[] = {
        {"{\"receiver\": ", "is not valid JSON"},
        {R"({"answerDelayFrames":8e1228})", "is not valid JSON: number overflow"},
        {"[1]", "must hold a JSON object at the top level"},
        {R"({"receiver":"","login":{}})", "\"receiver\" must not be empty"},
        {R"({"answerDelayFrames":0})", "\"answerDelayFrames\" must be a whole number of frames, 1 or more"},
        {R"({"login":{"result":"maybe"}})", "\"login.result\" must be one of \"success\", \"error\", \"none\""},
        {R"({"loginMethods":{"Lgin":{}}})", "\"loginMethods.Lgin\" is not a login method"},
        {R"({"serverList":{"servers":{"a":1}}})", "\"serverList.servers\" must be an array of server objects"},
        {R"({"serverList":{"servers":[1]}})", "\"serverList.servers[0]\" must be an object"},
        {R"({"purchase":{"result":["complete","none"]}})", "\"purchase.result\" cannot list \"none\""},
        {R"({"device":{"indulgeTime":4294967296}})", "\"device.indulgeTime\" must be a 32-bit integer"},
        {R"({"messages":[{"message":{},"text":""}]})", "\"messages[0]\" needs exactly one of"},
        {R"({"messagingService":"no"})", "\"messagingService\" must be true or false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Without this, an error logged by an earlier case could satisfy the check of a later one.
        logs.clear();
        EXPECT_FALSE(NativeSdk::LoadConfigText(c.text, "cfg"));
        EXPECT_TRUE(Logged(LogType::Error, std::string("native SDK: configuration cfg: ") + "")) << c.error;
        EXPECT_TRUE(Logged(LogType::Error, c.error));
        EXPECT_EQ(NativeSdk::receiverObjectName(), "First");  // the previous configuration stays
        EXPECT_EQ(NativeSdk::configSource(), "test");
    }
    logs.clear();
    // Unknown keys only cause a warning that lists them with their full path; the rest of the file
    // is applied.
    EXPECT_TRUE(NativeSdk::LoadConfigText(R"({"receiver":"Second","futureKey":1,"login":{"extra":2}})", "cfg"));
    EXPECT_TRUE(Logged(LogType::Warning, "unknown keys ignored: futureKey, login.extra"));
    EXPECT_EQ(NativeSdk::receiverObjectName(), "Second");
}

// The native side looks for native_sdk.json in the directory that contains the package when it is
// first used. File and package path must therefore be in place before the first call.
TEST_F(SimulatedSdkTest, TheFileNextToThePackageIsFoundOnFirstUse) {
    WriteFile("native_sdk.json", R"({"receiver":"FromFile","login":{"userName":"filed"}})");
    engine::Application::set_packagePath((m_Dir / "package").string());
    test::Inbox* inbox = MakeInbox("FromFile");
    // This first use loads the file, so the answer already goes to the receiver "FromFile" that
    // the file names.
    Java::CallStatic(kSdkClass, "Login");
    Frame();
    ASSERT_EQ(inbox->messages.size(), 1u);
    EXPECT_EQ(Json::parse(inbox->messages[0])["userName"], "filed");
    EXPECT_EQ(NativeSdk::configSource(), (m_Dir / "native_sdk.json").string());

    // A broken file is reported and the defaults answer.
    Reset();
    WriteFile("native_sdk.json", R"({"login":{"result":7}})");
    // The trailing slash must not change which directory is searched: the file still lies next to
    // the package and not inside it.
    engine::Application::set_packagePath((m_Dir / "package/").string());
    // Asking for the receiver name is enough to trigger the search. Since the file is refused, the
    // default name is returned.
    EXPECT_EQ(NativeSdk::receiverObjectName(), kDefaultReceiverName);
    EXPECT_TRUE(Logged(LogType::Error, "\"login.result\" must be one of"));

    Reset();
    // A path that is given explicitly must exist: a missing file is an error here, with false as
    // the result.
    EXPECT_FALSE(NativeSdk::LoadConfig((m_Dir / "missing.json").string()));
    EXPECT_TRUE(Logged(LogType::Error, "cannot read the configuration file"));
}
