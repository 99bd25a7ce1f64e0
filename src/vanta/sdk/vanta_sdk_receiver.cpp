/*
 * Turns native SDK messages, each a JSON object with an op field, into VantaSDK events.
 * ReceiveNativeMessage accepts the one known method name and hands the text to OnMessageReceived,
 * which decodes it, picks a branch by op, reads the needed fields and then raises the matching
 * static event. The field helpers report a missing or unconvertible field by throwing
 * MessageFieldException, which ends as a logged warning with no event raised. The loggedOut flag
 * is the only account state changed here.
 */
#include "vanta/sdk/vanta_sdk_receiver.h"

#include <functional>

#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/native_sdk/java.h"
#include "vanta/data/json.h"
#include "vanta/sdk/sdk_convert.h"

namespace vanta::external {

namespace {

// JSON text -> value; text the codec rejects outright counts as "not an object".
JsonValue Decode(std::string_view text) {
    try {
        return JSON::Parse(text);
    } catch (const vanta::Exception&) {
        // A default value lets callers handle broken text and well-formed JSON of the wrong kind
        // with a single IsObject check.
        return JsonValue();
    }
}

// The result refers into obj, so it must not outlive it. The path prefix only serves the error
// text, locating a field inside nested data.
const JsonValue& Field(const JsonValue& obj, std::string_view name, std::string_view path = {}) {
    const JsonValue* v = obj.Find(name);
    if (!v) throw MessageFieldException(std::string(path) + std::string(name), {});
    return *v;
}

std::string Text(const JsonValue& obj, std::string_view name, std::string_view path = {}) {
    return convert::ToText(Field(obj, name, path));
}

template <class T, class F>
T Convert(const JsonValue& obj, std::string_view name, const char* what, F convert, std::string_view path = {}) {
    // The lookup stays outside the try so that a missing field keeps its own error. Inside, only
    // the conversion can fail: a bad retCode is reported as "is not a 32-bit integer" followed by
    // the value in parentheses.
    const JsonValue& v = Field(obj, name, path);
    try {
        return convert(v);
    } catch (const vanta::Exception&) {
        throw MessageFieldException(std::string(path) + std::string(name),
                                    "is not " + std::string(what) + " (" + v.ToString() + ")");
    }
}

std::int32_t Int(const JsonValue& obj, std::string_view name) {
    return Convert<std::int32_t>(obj, name, "a 32-bit integer", convert::ToInt32);
}

float Single(const JsonValue& obj, std::string_view name) {
    return Convert<float>(obj, name, "a number", convert::ToSingle);
}

void Warn(const std::string& op, const MessageFieldException& e) {
    engine::Log::Warning("VantaSDKReceiver: message \"" + op + "\": " + e.what() + "; nothing raised");
}

// Text without a "servers" array gives an empty list, while an object entry lacking a field throws
// and discards the servers already gathered. The result is therefore never a list with half-read
// entries.
std::vector<VantaSDK::Server> ParseServers(std::string_view serverList) {
    std::vector<VantaSDK::Server> out;
    JsonValue root = Decode(serverList);
    const JsonValue* servers = root.IsObject() ? root.Find("servers") : nullptr;
    if (!servers || !servers->IsArray()) return out;
    std::size_t index = 0;
    for (const JsonValue& e : servers->items()) {
        // The index advances before non-object entries are skipped, so the path gives the position
        // in the received array, not in the result. If entry 0 is a number and entry 1 lacks
        // serverHost, the error names "servers[1].serverHost".
        const std::string path = "servers[" + std::to_string(index++) + "].";
        if (!e.IsObject()) continue;
        VantaSDK::Server s;
        s.id = Text(e, "id", path);
        s.productId = Text(e, "productId", path);
        s.regionId = Text(e, "regionId", path);
        s.runningStatus = Text(e, "runningStatus", path);
        s.onlineStatus = Text(e, "onlineStatus", path);
        s.activitiesStatus = Text(e, "activitiesStatus", path);
        s.serverName = Text(e, "serverName", path);
        s.serverHost = Text(e, "serverHost", path);
        s.serverPort = Text(e, "serverPort", path);
        s.serverDate = Text(e, "serverDate", path);
        s.serverStatus = Text(e, "serverStatus", path);
        s.serverUrl = Text(e, "serverUrl", path);
        s.tqCheckServer = Text(e, "tqCheckServer", path);
        s.inited = Convert<bool>(e, "inited", "a boolean", convert::ToBoolean, path);
        s.initedtime = Text(e, "initedtime", path);
        out.push_back(std::move(s));
    }
    return out;
}

}  // namespace

// Field errors reach the caller here, with paths starting at "servers[".
std::vector<VantaSDK::Server> VantaSDKReceiver::ParseServerList(std::string_view serverList) {
    return ParseServers(serverList);
}

void VantaSDKReceiver::OnMessageReceived(const std::string& message) {
    const JsonValue data = Decode(message);
    // Text that is not a JSON object is dropped without a warning.
    if (!data.IsObject()) return;
    std::string op;
    try {
        op = Text(data, "op");
    } catch (const MessageFieldException& e) {
        // op is still empty here, so the warning shows an empty message name.
        Warn(op, e);
        return;
    }

    // Fields are read first and the event raised after, so an error thrown by a
    // handler is never taken for a bad message.
    using S = VantaSDK;
    // Holds the event call together with its decoded arguments until the try block is left.
    std::function<void()> raise;
    try {
        if (op == "LoginSuccess") {
            // Done before any field is read, so the flag is cleared even if a missing field later
            // stops the event.
            S::set_loggedOut(false);  // also when nobody listens
            // With no handler attached the fields are not read, so a malformed message causes no
            // warning. The other branches with fields follow the same pattern.
            if (S::onLoginSuccess.empty()) return;
            raise = [pxsso = Text(data, "pxsso"), pxperson = Text(data, "pxperson"),
                     userName = Text(data, "userName"), userId = Text(data, "userId")] {
                S::onLoginSuccess.Invoke(pxsso, pxperson, userName, userId);
            };
        } else if (op == "LoginError") {
            if (S::onLoginError.empty()) return;
            raise = [code = Int(data, "retCode"), msg = Text(data, "retMsg")] { S::onLoginError.Invoke(code, msg); };
        } else if (op == "PurchaseComplete") {
            if (S::onPurchaseComplete.empty()) return;
            raise = [order = Text(data, "partnersOrderId")] { S::onPurchaseComplete.Invoke(order); };
        } else if (op == "PurchaseSuccess") {
            if (S::onPurchaseSuccess.empty()) return;
            raise = [money = Single(data, "money")] { S::onPurchaseSuccess.Invoke(money); };
        } else if (op == "PurchaseError") {
            if (S::onPurchaseError.empty()) return;
            raise = [code = Int(data, "retCode"), msg = Text(data, "retMsg"), order = Text(data, "partnersOrderId")] {
                S::onPurchaseError.Invoke(code, msg, order);
            };
        } else if (op == "SMSPaySuccess") {
            if (S::onSMSPaySuccess.empty()) return;
            raise = [item = Text(data, "itemCode"), channel = Text(data, "channel")] {
                S::onSMSPaySuccess.Invoke(item, channel);
            };
        } else if (op == "SMSPayError") {
            if (S::onSMSPayError.empty()) return;
            raise = [code = Int(data, "retCode"), msg = Text(data, "retMsg")] { S::onSMSPayError.Invoke(code, msg); };
        } else if (op == "SMSPayCancel") {
            // No fields to read, so no check for handlers is needed first.
            raise = [] { S::onSMSPayCancel.Invoke(); };
        } else if (op == "InitServer") {
            if (S::onInitServer.empty()) return;
            raise = [id = Text(data, "serverId")] { S::onInitServer.Invoke(id); };
        } else if (op == "GetServerList") {
            if (S::onGetServerList.empty()) return;
            // The list is itself JSON text within a field and needs a second decode. If that text
            // holds no server array, the event is still raised, with an empty list.
            const std::string text = Text(data, "serverList");
            std::vector<S::Server> list;
            try {
                list = ParseServers(text);
            } catch (const MessageFieldException& e) {
                // Adds the outer field name, giving for example
                // "serverList.servers[1].serverHost", and leaves the logging to the outer catch.
                throw MessageFieldException("serverList." + e.field(), e.problem());
            }
            raise = [list = std::move(list)] { S::onGetServerList.Invoke(list); };
        } else if (op == "CloseWebView") {
            raise = [] { S::onWebClose.Invoke(); };
        } else if (op == "Logout") {
            raise = [] { S::onLogout.Invoke(); };
        } else {
            // Capturing by reference is sound only because raise runs before this function
            // returns, while op and data are still alive. Handlers get the whole message, op
            // included.
            raise = [&op, &data] { S::onReceiveUnhandledMessage.Invoke(op, data); };
        }
    } catch (const MessageFieldException& e) {
        Warn(op, e);
        return;
    }
    // Outside the try, so whatever a handler throws passes on to the caller.
    raise();
}

// True means the method name matched, not that an event was raised: a malformed message also
// returns true.
bool VantaSDKReceiver::ReceiveNativeMessage(std::string_view method, const std::string& message) {
    if (method != native_sdk::kMessageMethod) return false;
    OnMessageReceived(message);
    return true;
}

void VantaSDKReceiver::BindType(engine::ComponentTypeBuilder<VantaSDKReceiver>& b) {
    b.Name("VantaSDKReceiver").Base<engine::Behaviour>();
}

// The object is kept across scene loads so that answers arriving after a scene change still find
// the receiver. The component is returned, not the object holding it.
VantaSDKReceiver* VantaSDKReceiver::CreateReceiverObject(std::string objectName) {
    engine::SceneObject* obj = engine::SceneObject::Create(std::move(objectName));
    engine::Engine::DontDestroyOnLoad(obj);
    return obj->AddComponent<VantaSDKReceiver>();
}

}  // namespace vanta::external
