// The receiver: dispatch on "op", field reading, server lists, and what it
// ignores.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/services/application.h"
#include "platform/engine/scene/scene.h"
#include "sdk_world.h"
#include "vanta/data/json.h"

using namespace vanta;
using namespace vanta::external;
using engine::LogType;

namespace {

// Feeds JSON messages to the receiver and checks which SDK event each one raises, with which
// values, and what is logged when none is raised. Listen attaches handlers that turn an event into
// one line of text in `got`, while the base fixture collects log entries in `logs`; a test sends a
// message and compares both. Most messages go in directly through Send, but answers queued on the
// native side need a Frame before they arrive. Both records grow until cleared, so table loops
// empty what they compare before each row. Whether an event has a listener matters, because fields
// are read for listeners alone.
class ReceiverTest : public test::SdkWorld {
protected:
    // Handlers on all thirteen events, writing what each received.
    void Listen() {
        VantaSDK::onLoginSuccess.Add([this](const std::string& a, const std::string& b, const std::string& c,
                                            const std::string& d) { got.push_back("LoginSuccess " + a + "|" + b + "|" + c + "|" + d); });
        VantaSDK::onLoginError.Add(
            [this](std::int32_t c, const std::string& m) { got.push_back("LoginError " + std::to_string(c) + "|" + m); });
        VantaSDK::onLogout.Add([this] { got.push_back("Logout"); });
        VantaSDK::onWebClose.Add([this] { got.push_back("WebClose"); });
        // Writes the count and then the ids in order, so two servers give "ServerList 2|1|2" and
        // an empty list gives "ServerList 0", which differs from no event at all.
        VantaSDK::onGetServerList.Add([this](const std::vector<VantaSDK::Server>& list) {
            std::string s = "ServerList " + std::to_string(list.size());
            for (const auto& e : list) s += "|" + e.id;
            got.push_back(s);
        });
        VantaSDK::onInitServer.Add([this](const std::string& id) { got.push_back("InitServer " + id); });
        VantaSDK::onPurchaseComplete.Add([this](const std::string& o) { got.push_back("PurchaseComplete " + o); });
        VantaSDK::onPurchaseError.Add([this](std::int32_t c, const std::string& m, const std::string& o) {
            got.push_back("PurchaseError " + std::to_string(c) + "|" + m + "|" + o);
        });
        // std::to_string prints six decimals, so 6.5 is recorded as "6.500000".
        VantaSDK::onPurchaseSuccess.Add([this](float m) { got.push_back("PurchaseSuccess " + std::to_string(m)); });
        VantaSDK::onSMSPaySuccess.Add(
            [this](const std::string& i, const std::string& c) { got.push_back("SMSPaySuccess " + i + "|" + c); });
        VantaSDK::onSMSPayError.Add(
            [this](std::int32_t c, const std::string& m) { got.push_back("SMSPayError " + std::to_string(c) + "|" + m); });
        VantaSDK::onSMSPayCancel.Add([this] { got.push_back("SMSPayCancel"); });
        // The event passes on the whole parsed message, "op" included, and it is turned back into
        // JSON text for the comparison.
        VantaSDK::onReceiveUnhandledMessage.Add([this](const std::string& op, const JsonValue& data) {
            got.push_back("Unhandled " + op + "|" + JSON::Stringify(data));
        });
    }
    // One line per raised event, in order of arrival. An empty vector means that nothing was
    // raised.
    std::vector<std::string> got;
};

std::string ServerJson(const std::string& id) {
    // Holds each field the server parser requires. Tests cut or replace exact pieces of this text,
    // such as "inited":true, so its spelling and spacing must stay in step with their searches.
    // The id goes in unescaped and must not contain quotes.
    return R"({"id":")" + id +
           R"(","productId":"1","regionId":"2","runningStatus":"1","onlineStatus":"1","activitiesStatus":"0",)"
           R"("serverName":"S","serverHost":"10.0.0.1","serverPort":"7001","serverDate":"d","serverStatus":"1",)"
           R"("serverUrl":"","tqCheckServer":"0","inited":true,"initedtime":"t"})";
}

// A "GetServerList" message carrying `list` as its text.
std::string ServerListMessage(const std::string& list) {
    // Stringify quotes and escapes the list, so the field holds JSON inside a JSON string and the
    // receiver has to decode twice: first the message, then this text.
    return R"({"op":"GetServerList","serverList":)" + JSON::Stringify(JsonValue(list)) + "}";
}

}  // namespace

TEST_F(ReceiverTest, EachOpRaisesItsEventWithItsFields) {
    Listen();
    struct Case {
        const char* message;
        const char* event;
    };
    // A null field reads as empty text, true as "true" and an object as "[object Object]".
    // Fractions become integers by rounding halves to the even neighbour, so 12.5 gives 12 and
    // 13.5 gives 14; " -12 " loses its blanks before conversion, and true counts as 1.
    const Case cases[] = {
        {R"({"op":"LoginSuccess","pxsso":"s","pxperson":"p","userName":"ann","userId":"7"})", "LoginSuccess s|p|ann|7"},
        {R"({"op":"LoginError","retCode":5,"retMsg":"no"})", "LoginError 5|no"},
        {R"({"op":"PurchaseComplete","partnersOrderId":"o1"})", "PurchaseComplete o1"},
        {R"({"op":"PurchaseSuccess","money":6.5})", "PurchaseSuccess 6.500000"},
        {R"({"op":"PurchaseError","retCode":-3,"retMsg":"x","partnersOrderId":"o2"})", "PurchaseError -3|x|o2"},
        {R"({"op":"SMSPaySuccess","itemCode":"c","channel":"cm"})", "SMSPaySuccess c|cm"},
        {R"({"op":"SMSPayError","retCode":9,"retMsg":"credit"})", "SMSPayError 9|credit"},
        {R"({"op":"SMSPayCancel"})", "SMSPayCancel"},
        {R"({"op":"InitServer","serverId":"s3"})", "InitServer s3"},
        {R"({"op":"CloseWebView"})", "WebClose"},
        {R"({"op":"Logout"})", "Logout"},
        {R"({"op":"Foo","x":[1,2]})", R"(Unhandled Foo|{"op":"Foo","x":[1,2]})"},
        {R"({"op":"logout"})", R"(Unhandled logout|{"op":"logout"})"},  // ops match exactly
        {R"({"op":5})", R"(Unhandled 5|{"op":5})"},
        // Fields are read as the text of their value; numbers convert from numeric text.
        {R"({"op":"LoginSuccess","pxsso":null,"pxperson":true,"userName":"ann","userId":10001})",
         "LoginSuccess |true|ann|10001"},
        {R"({"op":"LoginError","retCode":" -12 ","retMsg":404})", "LoginError -12|404"},
        {R"({"op":"LoginError","retCode":12.5,"retMsg":""})", "LoginError 12|"},
        {R"({"op":"LoginError","retCode":13.5,"retMsg":""})", "LoginError 14|"},
        {R"({"op":"LoginError","retCode":true,"retMsg":""})", "LoginError 1|"},
        {R"({"op":"PurchaseSuccess","money":"0.99"})", "PurchaseSuccess 0.990000"},
        {R"({"op":"PurchaseSuccess","money":600})", "PurchaseSuccess 600.000000"},
        {R"({"op":"InitServer","serverId":7,"extra":{}})", "InitServer 7"},
        {R"({"op":"PurchaseComplete","partnersOrderId":{"a":1}})", "PurchaseComplete [object Object]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        got.clear();
        Send(c.message);
        // Comparing the whole vector also proves that nothing else fired, for instance that a
        // known op does not raise the unhandled event as well.
        EXPECT_EQ(got, std::vector<std::string>{c.event});
    }
    // Checked once after the loop, as the logs are not cleared between rows: none of the
    // conversions above may warn.
    EXPECT_EQ(LogCount(LogType::Warning), 0);
}

TEST_F(ReceiverTest, AMissingOrUnreadableFieldRaisesNothingAndWarns) {
    Listen();
    struct Case {
        const char* message;
        const char* warning;
    };
    // An absent field is an error even where a null one would be read as empty text. 4294967296 is
    // 2 to the power 32, beyond the 32-bit range, and is refused rather than wrapped. A message
    // without "op" is reported under an empty name.
    const Case cases[] = {
        {R"({"op":"LoginSuccess","pxsso":"s","pxperson":"p","userName":"ann"})",
         R"(message "LoginSuccess": no field "userId"; nothing raised)"},
        {R"({"op":"LoginError","retCode":5})", R"(message "LoginError": no field "retMsg")"},
        {R"({"op":"LoginError","retCode":"abc","retMsg":""})",
         R"(message "LoginError": field "retCode" is not a 32-bit integer ("abc"))"},
        {R"({"op":"LoginError","retCode":4294967296,"retMsg":""})",
         R"(field "retCode" is not a 32-bit integer (4294967296))"},
        {R"({"op":"LoginError","retCode":[1],"retMsg":""})", R"(field "retCode" is not a 32-bit integer ([1]))"},
        {R"({"op":"PurchaseSuccess","money":"lots"})", R"(field "money" is not a number ("lots"))"},
        {R"({"op":"PurchaseError","retCode":1,"retMsg":"x"})", R"(no field "partnersOrderId")"},
        {R"({"op":"SMSPaySuccess","itemCode":"c"})", R"(no field "channel")"},
        {R"({"op":"InitServer"})", R"(message "InitServer": no field "serverId")"},
        {R"({"op":"GetServerList"})", R"(message "GetServerList": no field "serverList")"},
        {R"({"pxsso":"s"})", R"(message "": no field "op")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        got.clear();
        // The count below must be exactly one per row, so warnings of earlier rows have to go.
        logs.clear();
        EXPECT_NO_THROW(Send(c.message));
        // In the row with retCode 5 and no retMsg the first field is readable, yet no event comes:
        // the fields are all read before anything is raised.
        EXPECT_TRUE(got.empty());
        EXPECT_TRUE(Logged(LogType::Warning, c.warning));
        EXPECT_EQ(LogCount(LogType::Warning), 1);
    }
}

TEST_F(ReceiverTest, MessagesWithoutListenersAreDroppedQuietly) {
    // No handler: nothing is read, so even an incomplete message logs nothing.
    const char* messages[] = {R"({"op":"Logout"})", R"({"op":"LoginError"})", R"({"op":"GetServerList"})",
                              R"({"op":"PurchaseSuccess","money":"lots"})", R"({"op":"Foo"})"};
    for (const char* m : messages) EXPECT_NO_THROW(Send(m));
    // Stricter than counting warnings: no entry of any type is allowed. With listeners attached,
    // the incomplete messages in this table would each have warned.
    EXPECT_TRUE(logs.empty());

    int logouts = 0;
    VantaSDK::onLogout.Add([&] { ++logouts; });
    Send(R"({"op":"Logout"})");
    // The table already sent one Logout before this handler existed. The count is 1 and not 2, so
    // dropped messages are not kept for later listeners.
    EXPECT_EQ(logouts, 1);
}

TEST_F(ReceiverTest, ALoginSuccessClearsTheLoggedOutStateEvenWithoutListeners) {
    VantaSDK::Logout(nullptr);
    EXPECT_TRUE(VantaSDK::loggedOut());
    Send(R"({"op":"LoginSuccess"})");  // no listener: its missing fields are never read
    EXPECT_FALSE(VantaSDK::loggedOut());
    EXPECT_TRUE(logs.empty());
    // The success above cleared the state, so it is set again to show that a login error leaves it
    // alone.
    VantaSDK::Logout(nullptr);
    Send(R"({"op":"LoginError","retCode":1,"retMsg":""})");
    EXPECT_TRUE(VantaSDK::loggedOut());
}

TEST_F(ReceiverTest, TextThatIsNotAJsonObjectIsIgnoredWithoutALog) {
    Listen();
    // Three kinds of text: not JSON at all, valid JSON whose top level is an array, string, number
    // or null, and objects broken by a missing brace or an incomplete number. An object that
    // parses but lacks "op" is a different case, and it warns.
    const char* messages[] = {"", "not json", R"([{"op":"Logout"}])", R"("Logout")", "42", "null",
                              R"({"op":"Logout")", R"({"op":"Logout","n":-})", R"({"op":"Logout","n":1e})"};
    for (const char* m : messages) {
        SCOPED_TRACE(m);
        EXPECT_NO_THROW(Send(m));
    }
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(logs.empty());
}

TEST_F(ReceiverTest, ServerListsOfEveryShape) {
    Listen();
    struct Case {
        // A std::string and not a pointer, because most rows are built at run time and a pointer
        // into such a temporary would dangle.
        std::string message;
        const char* event;
    };
    // An entry that is no object, like the 5 in the first row, is skipped and its neighbours are
    // kept. Where no "servers" array can be found, the event is still raised with an empty list,
    // so a caller waiting for the list gets an answer.
    const Case cases[] = {
        {ServerListMessage(R"({"servers":[)" + ServerJson("1") + "," + "5" + "," + ServerJson("2") + "]}"),
         "ServerList 2|1|2"},
        {ServerListMessage(R"({"servers":[]})"), "ServerList 0"},
        {ServerListMessage(R"({"servers":{"a":1}})"), "ServerList 0"},
        {ServerListMessage(R"({"list":[]})"), "ServerList 0"},
        {ServerListMessage(R"([1,2])"), "ServerList 0"},
        {ServerListMessage("not json"), "ServerList 0"},
        {ServerListMessage(""), "ServerList 0"},
        // Only the text of the field is decoded: a nested object is not.
        {R"({"op":"GetServerList","serverList":{"servers":[)" + ServerJson("1") + "]}}", "ServerList 0"},
        {R"({"op":"GetServerList","serverList":5})", "ServerList 0"},
        {R"({"op":"GetServerList","serverList":null})", "ServerList 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        got.clear();
        Send(c.message);
        EXPECT_EQ(got, std::vector<std::string>{c.event});
    }
    // Unusable lists count as empty and not as errors, so none of the rows may log.
    EXPECT_TRUE(logs.empty());
}

TEST_F(ReceiverTest, ServerFieldsAreReadAsText) {
    const std::string text =
        R"({"servers":[{"id":1,"productId":"p","regionId":2.5,"runningStatus":true,"onlineStatus":null,)"
        R"("activitiesStatus":"0","serverName":"Nord","serverHost":"h","serverPort":7001,"serverDate":"d",)"
        R"("serverStatus":"1","serverUrl":"u","tqCheckServer":"0","inited":"False","initedtime":"t"}]})";
    // Takes the inner text, the value of "serverList", and not a whole message, so neither a
    // listener nor Send is involved.
    const auto list = VantaSDKReceiver::ParseServerList(text);
    ASSERT_EQ(list.size(), 1u);
    const VantaSDK::Server& s = list[0];
    EXPECT_EQ(s.id, "1");
    EXPECT_EQ(s.regionId, "2.5");
    EXPECT_EQ(s.runningStatus, "true");
    // A null becomes empty text, as in the message fields.
    EXPECT_EQ(s.onlineStatus, "");
    EXPECT_EQ(s.serverPort, "7001");
    EXPECT_EQ(s.serverName, "Nord");
    EXPECT_FALSE(s.inited);

    struct Case {
        const char* inited;
        bool value;
    };
    // These are raw JSON fragments: true is the literal, while "\"TRUE\"" is a string, matched
    // without regard to case. Numbers count as true unless zero, so 2.5 is true, and null is
    // false.
    const Case cases[] = {{"true", true}, {"1", true}, {"0", false}, {"2.5", true}, {"\"TRUE\"", true}, {"null", false}};
    for (const Case& c : cases) {
        std::string t = ServerJson("9");
        // 13 is the length of "inited":true, the piece of ServerJson that each row swaps for its
        // own value.
        t.replace(t.find("\"inited\":true"), 13, std::string("\"inited\":") + c.inited);
        const auto l = VantaSDKReceiver::ParseServerList(R"({"servers":[)" + t + "]}");
        ASSERT_EQ(l.size(), 1u) << c.inited;
        EXPECT_EQ(l[0].inited, c.value) << c.inited;
    }
}

TEST_F(ReceiverTest, AServerWithoutOneOfItsFieldsDropsTheWholeList) {
    Listen();
    std::string broken = ServerJson("2");
    // The 20 characters include the leading comma, so the text stays valid JSON and the missing
    // field is the sole fault.
    broken.replace(broken.find(R"(,"tqCheckServer":"0")"), 20, "");
    Send(ServerListMessage(R"({"servers":[)" + ServerJson("1") + "," + broken + "]}"));
    // Server "1" is complete and comes first, yet it is not delivered either: a list is raised
    // whole or not at all. The index in the warning counts from zero, so the second server is
    // servers[1].
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(Logged(LogType::Warning,
                       R"(message "GetServerList": no field "serverList.servers[1].tqCheckServer"; nothing raised)"));
    std::string badFlag = ServerJson("3");
    // "yes" is neither a number nor a spelling of true or false, so the flag is refused instead of
    // being taken as false.
    badFlag.replace(badFlag.find("\"inited\":true"), 13, "\"inited\":\"yes\"");
    logs.clear();
    Send(ServerListMessage(R"({"servers":[)" + badFlag + "]}"));
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(Logged(LogType::Warning, R"(field "serverList.servers[0].inited" is not a boolean ("yes"))"));
    // Called directly, the parser throws. Turning the exception into a warning happens in the
    // message handling, which is why the Sends above do not throw.
    EXPECT_THROW(VantaSDKReceiver::ParseServerList(R"({"servers":[{"id":"1"}]})"), MessageFieldException);
}

TEST_F(ReceiverTest, AnErrorInAHandlerIsNotTakenForABadMessage) {
    // Stays attached for the rest of the test, so both Logout messages below run into it.
    VantaSDK::onLogout.Add([] { throw InvalidOperationException("handler failed"); });
    // The event logs its failing handler as an exception; the message was fine.
    EXPECT_NO_THROW(Send(R"({"op":"Logout"})"));
    EXPECT_EQ(LogCount(LogType::Warning), 0);
    EXPECT_TRUE(Logged(LogType::Exception, "handler failed"));
    // Delivered by the native side, it is logged as an exception and the next message still arrives.
    int webCloses = 0;
    VantaSDK::onWebClose.Add([&] { ++webCloses; });
    native_sdk::NativeSdk::SendAnswer(R"({"op":"Logout"})");
    // Queued behind the failing Logout for the same frame, to show that the failure does not stop
    // the delivery of what follows.
    native_sdk::NativeSdk::SendAnswer(R"({"op":"CloseWebView"})");
    Frame();
    EXPECT_TRUE(Logged(LogType::Exception, "handler failed"));
    EXPECT_EQ(webCloses, 1);
}

TEST_F(ReceiverTest, TheReceiverAnswersOnlyItsMethodAndIsAComponentType) {
    // The method name decides the result: false means the receiver did not take the message, even
    // though its text is valid.
    EXPECT_FALSE(receiver->ReceiveNativeMessage("OnOtherMessage", R"({"op":"Logout"})"));
    EXPECT_TRUE(receiver->ReceiveNativeMessage("OnMessageReceived", R"({"op":"Logout"})"));
    // Looked up by text, so renaming the registered type breaks whoever finds it by this name.
    const engine::ComponentType* type = engine::ComponentTypes::Find("VantaSDKReceiver");
    ASSERT_NE(type, nullptr);
    EXPECT_TRUE(type->creatable());
    // It lives on a scene object kept across scene loads, named as the native side addresses it.
    EXPECT_EQ(receiver->sceneObject()->name(), native_sdk::NativeSdk::receiverObjectName());
    EXPECT_TRUE(receiver->sceneObject()->scene()->isDontDestroyOnLoad());
}
