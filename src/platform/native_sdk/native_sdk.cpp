/*
 * Stands in for the Java classes of a mobile SDK: it defines them in the Java registry as lambdas
 * that check their arguments, change one shared State and answer with JSON messages scripted by a
 * configuration. An answer merges built-in defaults with configuration sections, then waits in the
 * State's outbox until DeliverDue, run at the start of a frame, hands it to a scene object. The
 * configuration has to be in place before the classes are defined, because it decides which of
 * them exist. No lock guards the State, so calls and frame processing must not overlap on
 * different threads.
 */
#include "platform/native_sdk/native_sdk.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <utility>

#include "platform/engine/services/application.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "platform/native_sdk/java.h"
#include "platform/native_sdk/message_receiver.h"
#include "platform/native_sdk/sdk_config.h"
#include "platform/native_sdk/sdk_internal.h"
#include "platform/core/test_resets.h"

namespace vanta::native_sdk {

using internal::Json;
using engine::Log;

namespace {

// Once this many records are kept, DeliverDue drops the oldest before it adds the next: message
// 1001 pushes out message 1.
constexpr std::size_t kMaxSentKept = 1000;

// One outbox entry. When `action` is set, the three strings are ignored and nothing is recorded as
// sent.
struct Pending {
    std::string object;
    std::string method;
    std::string text;
    // An absolute frame number, not a delay. Queue works it out, and the entry runs in the first
    // frame whose count is at least this.
    int due = 0;
    std::function<void()> action;  // set for native-side actions (exit), instead of a message
};

// Everything the simulation remembers. A new configuration resets the accounts, the clipboard, the
// SDK location and language and `scheduled`; the login, crash reports, notifications, outbox and
// sent list carry over. ResetForTests replaces the whole record.
struct State {
    Json config = Json::object();
    std::string source;
    bool configured = false;  // a configuration was chosen (file, text or defaults)
    bool scheduled = false;   // its "messages" are queued

    // Changes when a login or logout is called, not when its message arrives, so it can be true
    // some frames before "LoginSuccess" is delivered.
    bool loggedIn = false;
    std::string userName;
    std::string loginMethod;
    bool accountsEnabled = false;
    // Account name to password. Register and BindAccount write here even while `accountsEnabled`
    // is false, but the entries are then not checked.
    std::map<std::string, std::string> accounts;
    std::string clipboard;
    std::string sdkLocation;
    std::string sdkLang;
    bool remoteMessageEnabled = false;
    std::string userIdentifier;
    std::vector<CrashReport> crashes;
    std::vector<LocalNotification> notifications;

    std::vector<Pending> outbox;
    std::vector<SentMessage> sent;
    // Created once and reused when the classes are redefined, so a reference the game already
    // holds stays the current activity.
    JavaObjectRef activity;
    JavaObjectRef context;
};

// Allocated on first use and never freed, so code that runs during static initialisation or at
// exit can reach it in any order. ResetForTests assigns over the object, which keeps references to
// it valid.
State& S() {
    static State* s = new State;
    return *s;
}

// ---- configuration reads ----

const Json* Section(std::string_view key) {
    // The result points into the live configuration, so don't hold it across Apply, which replaces
    // that object. Null means the section is absent; the readers below take null and return their
    // default.
    const Json& c = S().config;
    auto it = c.find(key);
    return it == c.end() ? nullptr : &*it;
}

// A value of the wrong type counts as absent and gives `def`, as does a null `obj`, so callers can
// pass Device() unchecked.
std::string Str(const Json* obj, std::string_view key, std::string def) {
    if (!obj) return def;
    auto it = obj->find(key);
    return it != obj->end() && it->is_string() ? it->get<std::string>() : def;
}

// A string-or-null setting: nullopt for an explicit null, `def` when absent.
std::optional<std::string> OptStr(const Json* obj, std::string_view key, std::optional<std::string> def) {
    if (!obj) return def;
    auto it = obj->find(key);
    if (it == obj->end()) return def;
    if (it->is_null()) return std::nullopt;
    // The value has to be a string here: unlike Str, this does not fall back to `def` for other
    // types, and get throws.
    return it->get<std::string>();
}

bool Bool(const Json* obj, std::string_view key, bool def) {
    if (!obj) return def;
    auto it = obj->find(key);
    return it != obj->end() && it->is_boolean() ? it->get<bool>() : def;
}

std::int32_t Int(const Json* obj, std::string_view key, std::int32_t def) {
    if (!obj) return def;
    auto it = obj->find(key);
    // A number written with a fraction is not an integer to the parser, so 2.0 gives `def` while 2
    // gives 2.
    return it != obj->end() && it->is_number_integer() ? it->get<std::int32_t>() : def;
}

// The delay for answers that set none of their own: "answerDelayFrames", or one frame.
int GlobalDelay() {
    const Json& c = S().config;
    auto it = c.find("answerDelayFrames");
    return it != c.end() ? it->get<int>() : 1;
}

// An outcome's own "delayFrames" wins over `def`. With "answerDelayFrames" 5 and a "login" section
// that says 20, logins answer after 20 frames and purchases after 5.
int Delay(const Json& outcome, int def) {
    auto it = outcome.find("delayFrames");
    return it != outcome.end() ? it->get<int>() : def;
}

// `over`'s members replace `base`'s.
void Merge(Json& base, const Json* over) {
    if (!over) return;
    // The merge is one level deep: a nested object or array is replaced whole, and a null in
    // `over` is stored as null instead of removing the key.
    for (auto it = over->begin(); it != over->end(); ++it) base[it.key()] = *it;
}

// Strings come out without the JSON quotes that dump would add, so an id written as 42 or as "42"
// gives the same text.
std::string Text(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

// Compact output. Bytes that are not valid UTF-8 become replacement characters; with the default
// handler dump would throw, and names passed in by the game end up in these messages.
std::string Dump(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

// ---- argument checks of the native methods ----

const char* ClassOf(JavaType t) {
    // Supplies the expected type for mismatch errors. Types without a case read as
    // java.lang.Object.
    switch (t) {
        case JavaType::Boolean: return "java.lang.Boolean";
        case JavaType::Short: return "java.lang.Short";
        case JavaType::Integer: return "java.lang.Integer";
        case JavaType::Long: return "java.lang.Long";
        case JavaType::Float: return "java.lang.Float";
        case JavaType::Double: return "java.lang.Double";
        case JavaType::String: return "java.lang.String";
        default: return "java.lang.Object";
    }
}

// The arguments of one native method, read with the exact types its Java
// signature declares: a call with other types would not find the method on a
// device either.
class Args {
public:
    // Creating an Args is itself the argument count check, which is why methods without arguments
    // still declare one and then never use it.
    Args(std::string_view owner, std::string_view method, const JavaArgs& args, std::size_t count)
        : m_Where(std::string(owner) + "." + std::string(method)), m_Args(args) {
        if (args.size() != count)
            throw JavaException("java.lang.NoSuchMethodError: " + m_Where + " takes " + std::to_string(count) +
                                " argument" + (count == 1 ? "" : "s") + ", got " + std::to_string(args.size()));
    }
    // Null passes, because a Java String parameter accepts it. Use OptStr where null has to stay
    // distinct from text.
    std::string Str(std::size_t i) const {
        Expect(i, JavaType::String, true);
        return m_Args[i].ToString();
    }
    std::optional<std::string> OptStr(std::size_t i) const {
        Expect(i, JavaType::String, true);
        if (m_Args[i].IsNull()) return std::nullopt;
        return m_Args[i].ToString();
    }
    // A Java int can't be null, so null is rejected here, and so is a Long: nothing is widened or
    // narrowed. The other primitive readers below follow the same rule.
    std::int32_t Int(std::size_t i) const {
        Expect(i, JavaType::Integer, false);
        return m_Args[i].ToInt();
    }
    std::int64_t Long(std::size_t i) const {
        Expect(i, JavaType::Long, false);
        return m_Args[i].ToLong();
    }
    float Float(std::size_t i) const {
        Expect(i, JavaType::Float, false);
        return m_Args[i].ToFloat();
    }
    bool Bool(std::size_t i) const {
        Expect(i, JavaType::Boolean, false);
        return m_Args[i].ToBoolean();
    }
    // An object of class `cls` (or null).
    JavaObjectRef Obj(std::size_t i, std::string_view cls) const {
        const JavaValue& v = m_Args[i];
        if (v.IsNull()) return nullptr;
        // The class name must match exactly; a subclass is not recognised. An empty `cls` accepts
        // an object of any class.
        if (!v.IsObject() || (!cls.empty() && v.className() != cls)) Mismatch(i, cls.empty() ? "java.lang.Object" : cls);
        return v.ToObject();
    }
    // Any value; boxes keep their boxed type.
    const JavaValue& Any(std::size_t i) const { return m_Args[i]; }

private:
    void Expect(std::size_t i, JavaType t, bool nullable) const {
        const JavaValue& v = m_Args[i];
        // For null the answer depends on `nullable` alone; otherwise the type must be equal. The
        // index is not checked, so it has to stay below the count given to the constructor.
        if (v.IsNull() ? nullable : v.valueType() == t) return;
        Mismatch(i, ClassOf(t));
    }
    [[noreturn]] void Mismatch(std::size_t i, std::string_view expected) const {
        // Positions are counted from 1 in the text, so index 0 is reported as "argument 1".
        throw JavaException("java.lang.NoSuchMethodError: " + m_Where + ": argument " + std::to_string(i + 1) + " is " +
                            m_Args[i].Describe() + ", expected " + std::string(expected));
    }

    std::string m_Where;
    // A reference to the caller's list, valid during the call. A lambda that runs later must
    // capture the values read, not the Args.
    const JavaArgs& m_Args;
};

JavaValue OptValue(const std::optional<std::string>& s) { return s ? JavaValue(*s) : JavaValue(); }

// ---- answers ----

void Answer(const Json& message, int delay) { NativeSdk::SendAnswer(Dump(message), delay); }

// The messages passed to Answer all start from this object, and "op" is what tells them apart.
Json Message(std::string_view op) {
    Json m = Json::object();
    m["op"] = op;
    return m;
}

// The outcome of a login method: built-in defaults, then "login" (or
// "guestLogin" for the guest login), then "loginMethods".<method>.
Json LoginOutcome(std::string_view method) {
    // The guest login reads "guestLogin" in place of "login", not on top of it, so settings in
    // "login" don't affect it.
    const bool guest = method == "LoginWithUUID";
    Json o = Json::object();
    o["result"] = "success";
    o["userId"] = guest ? "20001" : "10001";
    o["userName"] = guest ? "guest" : "player";
    Merge(o, Section(guest ? "guestLogin" : "login"));
    if (const Json* lm = Section("loginMethods")) {
        auto it = lm->find(method);
        if (it != lm->end()) Merge(o, &*it);
    }
    // Runs after the merges so that the default tokens follow the configured id: "userId" 42 gives
    // "pxsso-42" and "pxperson-42". Tokens set in the configuration are kept as they are.
    const std::string id = Text(o["userId"]);
    if (!o.contains("pxsso")) o["pxsso"] = "pxsso-" + id;
    if (!o.contains("pxperson")) o["pxperson"] = "pxperson-" + id;
    return o;
}

struct LoginFailure {
    int code;
    std::string message;
};

// Runs one login method: answers "LoginSuccess" or "LoginError" in a later frame.
// `nameGiven` is the account name the call carried (password logins), `check`
// the account rule that may turn a success into an error.
void AnswerLogin(std::string_view method, std::optional<std::string> nameGiven,
                 const std::function<std::optional<LoginFailure>()>& check = {}) {
    Json o = LoginOutcome(method);
    std::string result = o["result"].get<std::string>();
    // "none" sends nothing and leaves the login state alone, so the game can be tested with a
    // login that never answers.
    if (result == "none") return;
    const int delay = Delay(o, GlobalDelay());
    // The check runs during the call and only for a configured success. Some checks also store the
    // new account, so a Register that is configured to fail must not get here.
    if (result == "success" && check) {
        if (auto failure = check()) {
            Json m = Message("LoginError");
            m["retCode"] = failure->code;
            m["retMsg"] = failure->message;
            Answer(m, delay);
            return;
        }
    }
    if (result == "error") {
        Json m = Message("LoginError");
        // The configured code and text are passed on with their JSON types; 1 and "login failed"
        // are the fallbacks.
        m["retCode"] = o.contains("retCode") ? o["retCode"] : Json(1);
        m["retMsg"] = o.contains("retMsg") ? o["retMsg"] : Json("login failed");
        Answer(m, delay);
        return;
    }
    // Reached for a result other than "none" and "error" whose check found nothing wrong. The
    // state changes now, while the message follows `delay` frames later.
    State& s = S();
    s.loggedIn = true;
    // A name given in the call beats the configured "userName". A configured name that isn't a
    // string is stored as text here but keeps its JSON type in the message.
    s.userName = nameGiven ? *nameGiven : Text(o["userName"]);
    s.loginMethod = std::string(method);
    Json m = Message("LoginSuccess");
    m["pxsso"] = o["pxsso"];
    m["pxperson"] = o["pxperson"];
    m["userName"] = nameGiven ? Json(*nameGiven) : o["userName"];
    m["userId"] = o["userId"];
    Answer(m, delay);
}

// Starts from the caller's defaults and lets the section override them one by one, so a section
// holding just "result" keeps the default delay. "delayFrames" is present afterwards, so a later
// call to Delay finds it and does not use its own default.
Json SimpleOutcome(std::string_view section, std::string_view result, int delay) {
    Json o = Json::object();
    o["result"] = result;
    o["delayFrames"] = delay;
    Merge(o, Section(section));
    return o;
}

// `index` counts from 0, the visible numbers from 1: index 0 gives id "1", "Server 1" and port
// "9001". The port is a string, like most fields here; "inited" is a real boolean.
Json DefaultServer(std::size_t index) {
    const std::string n = std::to_string(index + 1);
    Json s = Json::object();
    s["id"] = n;
    s["productId"] = "1";
    s["regionId"] = "1";
    s["runningStatus"] = "1";
    s["onlineStatus"] = "1";
    s["activitiesStatus"] = "0";
    s["serverName"] = "Server " + n;
    s["serverHost"] = "127.0.0.1";
    s["serverPort"] = std::to_string(9000 + index + 1);
    s["serverDate"] = "2024-01-01 00:00:00";
    s["serverStatus"] = "1";
    s["serverUrl"] = "";
    s["tqCheckServer"] = "0";
    s["inited"] = true;
    s["initedtime"] = "2024-01-01 00:00:00";
    return s;
}

// Picks the list from three sources in this order: a ready "text", the "servers" entries filled up
// with defaults, or two default servers.
void AnswerServerList() {
    Json o = SimpleOutcome("serverList", "success", GlobalDelay());
    if (o["result"] == "none") return;
    std::string text;
    if (o.contains("text")) {
        // Passed on without being parsed, so the game gets it exactly as written, even when it is
        // not a valid list.
        text = o["text"].get<std::string>();
    } else {
        Json servers = Json::array();
        if (o.contains("servers")) {
            // An empty "servers" array gives an empty list; the two default servers appear only
            // when the key is absent.
            const Json& given = o["servers"];
            for (std::size_t i = 0; i < given.size(); ++i) {
                Json s = DefaultServer(i);  // fields the file leaves out get the defaults
                // Defaults go by position: a second entry that sets just "serverName" keeps id "2"
                // and port "9002".
                Merge(s, &given[i]);
                servers.push_back(std::move(s));
            }
        } else {
            servers.push_back(DefaultServer(0));
            servers.push_back(DefaultServer(1));
        }
        Json list = Json::object();
        list["servers"] = std::move(servers);
        text = Dump(list);
    }
    Json m = Message("GetServerList");
    // The list travels as a string inside the message, so the receiver has to parse twice: first
    // the message, then this field.
    m["serverList"] = text;
    Answer(m, Delay(o, GlobalDelay()));
}

// Layers the outcome from built-in "complete", then "purchase", then the entry for this product in
// "purchaseProducts". The later layer wins.
void AnswerPurchase(const std::string& productId, std::int32_t price, const std::optional<std::string>& orderId) {
    Json o = Json::object();
    o["result"] = "complete";
    Merge(o, Section("purchase"));
    if (const Json* per = Section("purchaseProducts")) {
        auto it = per->find(productId);
        if (it != per->end()) Merge(o, &*it);
    }
    const int delay = Delay(o, GlobalDelay());
    // One result becomes a list of one, so the loop handles both forms. ["success", "complete"]
    // queues two messages with the same delay, and they arrive in that order in the same frame.
    Json results = o["result"].is_array() ? o["result"] : Json::array({o["result"]});
    // A null order id is sent as JSON null, so the key is still present in the message.
    const Json order = orderId ? Json(*orderId) : Json(nullptr);
    for (const Json& r : results) {
        // Ends the sequence without undoing it: ["complete", "none", "error"] sends
        // "PurchaseComplete" and nothing more. An unknown word is merely skipped.
        if (r == "none") return;
        if (r == "complete") {
            Json m = Message("PurchaseComplete");
            m["partnersOrderId"] = order;
            Answer(m, delay);
        } else if (r == "success") {
            Json m = Message("PurchaseSuccess");
            // The price from the call stands in when the configuration sets no "money".
            m["money"] = o.contains("money") ? o["money"] : Json(price);
            Answer(m, delay);
        } else if (r == "error") {
            Json m = Message("PurchaseError");
            m["retCode"] = o.contains("retCode") ? o["retCode"] : Json(2);
            m["retMsg"] = o.contains("retMsg") ? o["retMsg"] : Json("purchase failed");
            m["partnersOrderId"] = order;
            Answer(m, delay);
        }
    }
}

// "success", "error" and "cancel" each queue one message; any other result, such as "none", leaves
// the game without an answer.
void AnswerSmsPay(const std::optional<std::string>& itemCode) {
    Json o = SimpleOutcome("smsPay", "success", GlobalDelay());
    const std::string r = o["result"].get<std::string>();
    const int delay = Delay(o, GlobalDelay());
    if (r == "success") {
        Json m = Message("SMSPaySuccess");
        m["itemCode"] = itemCode ? Json(*itemCode) : Json(nullptr);
        m["channel"] = o.contains("channel") ? o["channel"] : Json("sim");
        Answer(m, delay);
    } else if (r == "error") {
        Json m = Message("SMSPayError");
        m["retCode"] = o.contains("retCode") ? o["retCode"] : Json(3);
        m["retMsg"] = o.contains("retMsg") ? o["retMsg"] : Json("payment failed");
        Answer(m, delay);
    } else if (r == "cancel") {
        Answer(Message("SMSPayCancel"), delay);
    }
}

void Queue(Pending p, int delayFrames) {
    // At least one frame passes, so an answer never arrives inside the call that caused it. At
    // frame 100 a delay of 0 or -5 is due at 101, a delay of 3 at 103.
    p.due = engine::Time::frameCount() + std::max(1, delayFrames);
    S().outbox.push_back(std::move(p));
}

// ---- the classes ----

const Json* Device() { return Section("device"); }
const Json* Package() { return Section("package"); }

// Lets an engine path that is not set reach the game as null instead of as an empty string.
std::optional<std::string> NonEmpty(const std::string& s) {
    if (s.empty()) return std::nullopt;
    return s;
}

// Each box class takes exactly one argument of its own type. Null and other types are refused with
// the error a missing constructor would give.
void DefineBoxes() {
    struct Box {
        std::string_view name;
        JavaType type;
    };
    const Box boxes[] = {{kBooleanClass, JavaType::Boolean}, {kShortClass, JavaType::Short},
                         {kIntegerClass, JavaType::Integer}, {kLongClass, JavaType::Long},
                         {kFloatClass, JavaType::Float},     {kDoubleClass, JavaType::Double}};
    for (const Box& b : boxes) {
        // Copied because the lambda stays in the registry after this table and loop are gone.
        const std::string name(b.name);
        const JavaType type = b.type;
        Java::DefineClass(b.name).DefineConstructor([name, type](JavaObject& self, const JavaArgs& a) {
            Args args(name, "<init>", a, 1);
            const JavaValue& v = args.Any(0);
            if (v.IsNull() || v.valueType() != type)
                throw JavaException("java.lang.NoSuchMethodError: " + name + ".<init>: argument 1 is " + v.Describe() +
                                    ", expected " + ClassOf(type));
            // An argument that is an object is unwrapped first, so the new box stores the plain
            // value and not another box.
            self.set_value(v.IsObject() ? v.ToObject()->value() : v);
        });
    }
    Java::DefineClass(kStringClass).DefineConstructor([](JavaObject& self, const JavaArgs& a) {
        // Handled before Args is created, because Args accepts one exact count and this
        // constructor takes none or one.
        if (a.empty()) {
            self.set_value(JavaValue(std::string()));
            return;
        }
        Args args(kStringClass, "<init>", a, 1);
        self.set_value(JavaValue(args.Str(0)));
    });
    Java::DefineClass(kObjectClass).DefineConstructor([](JavaObject&, const JavaArgs& a) {
        Args args(kObjectClass, "<init>", a, 0);
    });
    Java::DefineClass(kHashMapClass)
        .DefineConstructor([](JavaObject&, const JavaArgs& a) { Args args(kHashMapClass, "<init>", a, 0); })
        .DefineMethod("put",
                      [](JavaObject& self, const JavaArgs& a) {
                          Args args(kHashMapClass, "put", a, 2);
                          return self.Put(args.Any(0), args.Any(1));
                      })
        .DefineMethod("get",
                      [](JavaObject& self, const JavaArgs& a) {
                          Args args(kHashMapClass, "get", a, 1);
                          return self.Get(args.Any(0));
                      })
        .DefineMethod("containsKey",
                      [](JavaObject& self, const JavaArgs& a) {
                          Args args(kHashMapClass, "containsKey", a, 1);
                          // Looks at the keys alone, so a key counts as present whatever value is
                          // stored with it.
                          for (const auto& e : self.entries())
                              if (e.first == args.Any(0)) return JavaValue(true);
                          return JavaValue(false);
                      })
        .DefineMethod("size", [](JavaObject& self, const JavaArgs& a) {
            Args args(kHashMapClass, "size", a, 0);
            return JavaValue(static_cast<std::int32_t>(self.entries().size()));
        });
}

// Shorthand for methods without arguments that answer a value.
JavaClass::StaticFn Query(std::string_view owner, std::string_view method, std::function<JavaValue()> f) {
    // Both names are copied into the lambda, which outlives this call. `f` runs anew at each
    // query, so the result reflects the configuration and state at that moment.
    return [owner = std::string(owner), method = std::string(method), f = std::move(f)](const JavaArgs& a) {
        Args args(owner, method, a, 0);
        return f();
    };
}

// Arguments the simulation has no use for are still read, because the read is the type check: a
// wrong type must fail here as it would with the declared Java signature.
void DefineSdkClass() {
    const std::string_view C = kSdkClass;
    JavaClass& c = Java::DefineClass(C);
    // The method name does double duty: it appears in argument errors and selects the entry in
    // "loginMethods".
    auto login = [C](std::string_view method) {
        return [C, method = std::string(method)](const JavaArgs& a) {
            Args args(C, method, a, 0);
            AnswerLogin(method, std::nullopt);
            return JavaValue();
        };
    };
    c.DefineStatic("Login", login("Login"));
    c.DefineStatic("LoginWithUUID", login("LoginWithUUID"));
    c.DefineStatic("SwitchAccount", login("SwitchAccount"));
    c.DefineStatic("LoginWithPWD", [C](const JavaArgs& a) {
        Args args(C, "LoginWithPWD", a, 2);
        std::string name = args.Str(0), password = args.Str(1);
        AnswerLogin("LoginWithPWD", name, [name, password]() -> std::optional<LoginFailure> {
            State& s = S();
            // Without an "accounts" section any name and password log in. With one, an unknown
            // name gives 1001 and a wrong password 1002.
            if (!s.accountsEnabled) return std::nullopt;
            auto it = s.accounts.find(name);
            if (it == s.accounts.end()) return LoginFailure{1001, "account does not exist"};
            if (it->second != password) return LoginFailure{1002, "wrong password"};
            return std::nullopt;
        });
        return JavaValue();
    });
    c.DefineStatic("Register", [C](const JavaArgs& a) {
        Args args(C, "Register", a, 2);
        std::string name = args.Str(0), password = args.Str(1);
        AnswerLogin("Register", name, [name, password]() -> std::optional<LoginFailure> {
            State& s = S();
            // A name already taken is an error only when the configuration has "accounts";
            // otherwise the line below replaces the stored password.
            if (s.accountsEnabled && s.accounts.count(name)) return LoginFailure{1003, "account already exists"};
            // Stored during the call, so LoginWithPWD with these values can succeed before the
            // answer arrives. AnswerLogin then also marks the new user as logged in.
            s.accounts[name] = password;
            return std::nullopt;
        });
        return JavaValue();
    });
    c.DefineStatic("BindAccount", [C](const JavaArgs& a) {
        Args args(C, "BindAccount", a, 3);
        std::string newName = args.Str(1), newPassword = args.Str(2);
        // Read for its type check alone; the account is stored under the new name. Failures are as
        // for Register.
        args.Str(0);
        AnswerLogin("BindAccount", newName, [newName, newPassword]() -> std::optional<LoginFailure> {
            State& s = S();
            if (s.accountsEnabled && s.accounts.count(newName)) return LoginFailure{1003, "account already exists"};
            s.accounts[newName] = newPassword;
            return std::nullopt;
        });
        return JavaValue();
    });
    c.DefineStatic("Logout", [C](const JavaArgs& a) {
        Args args(C, "Logout", a, 0);
        State& s = S();
        // The user is logged out at once, whatever the configuration says. The "logout" section
        // decides just whether and when the message follows.
        s.loggedIn = false;
        s.userName.clear();
        s.loginMethod.clear();
        Json o = SimpleOutcome("logout", "success", GlobalDelay());
        if (o["result"] == "success") Answer(Message("Logout"), Delay(o, GlobalDelay()));
        return JavaValue();
    });
    c.DefineStatic("GetServerList", [C](const JavaArgs& a) {
        Args args(C, "GetServerList", a, 0);
        AnswerServerList();
        return JavaValue();
    });
    c.DefineStatic("InitServer", [C](const JavaArgs& a) {
        Args args(C, "InitServer", a, 1);
        std::optional<std::string> id = args.OptStr(0);
        Json o = SimpleOutcome("initServer", "success", GlobalDelay());
        if (o["result"] == "success") {
            Json m = Message("InitServer");
            // Echoes the id from the call so the game can match the answer to its request; a null
            // id comes back as JSON null.
            m["serverId"] = id ? Json(*id) : Json(nullptr);
            Answer(m, Delay(o, GlobalDelay()));
        }
        return JavaValue();
    });
    c.DefineStatic("Purchase", [C](const JavaArgs& a) {
        // (productId, itemName, price, rate, partnersOrderId)
        Args args(C, "Purchase", a, 5);
        std::string product = args.Str(0);
        args.Str(1);
        std::int32_t price = args.Int(2);
        // The rate and the item name are checked but play no part in the answer.
        args.Int(3);
        AnswerPurchase(product, price, args.OptStr(4));
        return JavaValue();
    });
    c.DefineStatic("OpenURL", [C](const JavaArgs& a) {
        Args args(C, "OpenURL", a, 1);
        args.Str(0);
        // No page is opened; "CloseWebView" simply follows after 30 frames. "answerDelayFrames"
        // has no effect here, only "delayFrames" in "webView" does.
        Json o = SimpleOutcome("webView", "success", 30);
        if (o["result"] == "success") Answer(Message("CloseWebView"), Delay(o, 30));
        return JavaValue();
    });
    c.DefineStatic("GetOpenUUID", Query(C, "GetOpenUUID", [] {
        return JavaValue(Str(Device(), "openUUID", engine::Application::deviceUniqueIdentifier()));
    }));
    c.DefineStatic("SetRemoteMessageEnabled", [C](const JavaArgs& a) {
        Args args(C, "SetRemoteMessageEnabled", a, 1);
        S().remoteMessageEnabled = args.Bool(0);
        return JavaValue();
    });
    c.DefineStatic("GetSystemLocation",
                   Query(C, "GetSystemLocation", [] { return JavaValue(Str(Device(), "systemLocation", "US")); }));
    c.DefineStatic("GetSystemLang", Query(C, "GetSystemLang", [] { return JavaValue(Str(Device(), "systemLang", "en")); }));
    // Reads the State and not the configuration, because SetSDKLocation and SetSDKLang can change
    // these values at run time. The system location and language stay as configured.
    c.DefineStatic("GetSDKLocation", Query(C, "GetSDKLocation", [] { return JavaValue(S().sdkLocation); }));
    c.DefineStatic("GetSDKLang", Query(C, "GetSDKLang", [] { return JavaValue(S().sdkLang); }));
    c.DefineStatic("SetSDKLocation", [C](const JavaArgs& a) {
        Args args(C, "SetSDKLocation", a, 1);
        S().sdkLocation = args.Str(0);
        return JavaValue();
    });
    c.DefineStatic("SetSDKLang", [C](const JavaArgs& a) {
        Args args(C, "SetSDKLang", a, 1);
        S().sdkLang = args.Str(0);
        return JavaValue();
    });
    c.DefineStatic("GetIndulgeTime", Query(C, "GetIndulgeTime", [] { return JavaValue(Int(Device(), "indulgeTime", 0)); }));
    c.DefineStatic("SubmitRoleInfo", [C](const JavaArgs& a) {
        // (phase, roleId, roleName, roleLevel, roleCTime, data)
        Args args(C, "SubmitRoleInfo", a, 6);
        // The role data is checked against the signature and then dropped; no message answers this
        // call.
        for (std::size_t i = 0; i < 4; ++i) args.Str(i);
        args.Long(4);
        args.Obj(5, kHashMapClass);
        return JavaValue();
    });
    c.DefineStatic("HasSimCard", Query(C, "HasSimCard", [] { return JavaValue(Bool(Device(), "hasSimCard", false)); }));
    c.DefineStatic("GetSimCardType", Query(C, "GetSimCardType", [] { return JavaValue(Int(Device(), "simCardType", 0)); }));
    c.DefineStatic("SMSPay", [C](const JavaArgs& a) {
        // (itemName, itemCode, price)
        Args args(C, "SMSPay", a, 3);
        args.Str(0);
        std::optional<std::string> code = args.OptStr(1);
        args.Int(2);
        AnswerSmsPay(code);
        return JavaValue();
    });
    c.DefineStatic("Exit", [C](const JavaArgs& a) {
        // (title, message, txtOk, txtCancel, useCustomExitUI)
        Args args(C, "Exit", a, 5);
        for (std::size_t i = 0; i < 4; ++i) args.Str(i);
        args.Bool(4);
        Json o = SimpleOutcome("exit", "quit", GlobalDelay());
        if (o["result"] == "quit") {
            Pending p;
            // Quitting goes through the outbox, so the game's code around the Exit call finishes
            // first. A result other than "quit" does nothing, and no message is sent in either
            // case.
            p.action = [] { engine::Application::Quit(0); };
            Queue(std::move(p), Delay(o, GlobalDelay()));
        }
        return JavaValue();
    });
}

// The package getters use OptStr so that the configuration can force a null: "signature" set to
// null returns null, while leaving it out returns "debug".
void DefineToolsClass() {
    const std::string_view C = kToolsClass;
    JavaClass& c = Java::DefineClass(C);
    c.DefineStatic("GetPackageName", Query(C, "GetPackageName", [] {
        return OptValue(OptStr(Package(), "name", std::string("com.pelnix.vanta.game")));
    }));
    c.DefineStatic("GetPackageVersion", Query(C, "GetPackageVersion", [] {
        return OptValue(OptStr(Package(), "version", engine::Application::version()));
    }));
    c.DefineStatic("GetPackagePath", Query(C, "GetPackagePath", [] {
        return OptValue(OptStr(Package(), "path", NonEmpty(engine::Application::packagePath())));
    }));
    c.DefineStatic("GetPackageSignature", Query(C, "GetPackageSignature", [] {
        return OptValue(OptStr(Package(), "signature", std::string("debug")));
    }));
    c.DefineStatic("GetPersistentDataPath", Query(C, "GetPersistentDataPath", [] {
        return OptValue(OptStr(Package(), "persistentDataPath", NonEmpty(engine::Application::persistentDataPath())));
    }));
    c.DefineStatic("GetInternalDataPath", Query(C, "GetInternalDataPath", [] {
        return OptValue(OptStr(Package(), "internalDataPath", NonEmpty(engine::Application::persistentDataPath())));
    }));
    c.DefineStatic("GetObbPath", Query(C, "GetObbPath", [] {
        // Null by default; a path is returned only if the configuration gives one.
        return OptValue(OptStr(Package(), "obbPath", std::nullopt));
    }));
    c.DefineStatic("GetPackageMetaData", [C](const JavaArgs& a) {
        Args args(C, "GetPackageMetaData", a, 1);
        std::optional<std::string> name = args.OptStr(0);
        const Json* pkg = Package();
        // A null name, an absent "metaData" section, an unknown key and an explicit null all
        // return null.
        if (!name || !pkg || !pkg->contains("metaData")) return JavaValue();
        const Json& meta = (*pkg)["metaData"];
        auto it = meta.find(*name);
        if (it == meta.end() || it->is_null()) return JavaValue();
        // Values are returned as text whatever their JSON type: 123 gives "123" and true gives
        // "true".
        return JavaValue(Text(*it));
    });
    c.DefineStatic("SetClipboardData", [C](const JavaArgs& a) {
        Args args(C, "SetClipboardData", a, 1);
        S().clipboard = args.Str(0);
        return JavaValue();
    });
    c.DefineStatic("GetClipboardData", Query(C, "GetClipboardData", [] { return JavaValue(S().clipboard); }));
    c.DefineStatic("AddLocalNotification", [C](const JavaArgs& a) {
        // (type, content, deltaSeconds, intervalSeconds); one pending notification per type
        Args args(C, "AddLocalNotification", a, 4);
        // A braced list is evaluated from left to right, so when several arguments are wrong the
        // first one is reported.
        LocalNotification n{args.Int(0), args.Str(1), args.Long(2), args.Long(3)};
        auto& list = S().notifications;
        // Removing before adding moves a repeated type to the end: adding types 1, 2 and 1 again
        // leaves 2, 1.
        std::erase_if(list, [&](const LocalNotification& x) { return x.type == n.type; });
        list.push_back(std::move(n));
        return JavaValue();
    });
    c.DefineStatic("RemoveLocalNotification", [C](const JavaArgs& a) {
        Args args(C, "RemoveLocalNotification", a, 1);
        std::int32_t type = args.Int(0);
        // Removing a type that is not pending is harmless and reports nothing.
        std::erase_if(S().notifications, [&](const LocalNotification& x) { return x.type == type; });
        return JavaValue();
    });
    c.DefineStatic("LogHandledException", [C](const JavaArgs& a) {
        Args args(C, "LogHandledException", a, 2);
        // Only recorded, for crashReports(); nothing is logged or sent.
        S().crashes.push_back({args.Str(0), args.Str(1)});
        return JavaValue();
    });
}

void DefineActivityClass() {
    const std::string_view C = kActivityClass;
    JavaClass& c = Java::DefineClass(C);
    // The same as in the SDK class but for instance methods. The object itself is ignored, since
    // the state is shared.
    auto login = [C](std::string_view method) {
        return [C, method = std::string(method)](JavaObject&, const JavaArgs& a) {
            Args args(C, method, a, 0);
            AnswerLogin(method, std::nullopt);
            return JavaValue();
        };
    };
    // The configured name, else the signed-in user's when that login used this service.
    auto userName = [](std::string_view query, std::string_view key, std::string_view method) {
        return [query = std::string(query), key = std::string(key), method = std::string(method)](JavaObject&,
                                                                                                 const JavaArgs& a) {
            Args args(kActivityClass, query, a, 0);
            const State& s = S();
            std::optional<std::string> fallback;
            // The login method is compared too, so after FacebookAppLogin the other getter still
            // returns null. An explicit null in the configuration wins over the signed-in name.
            if (s.loggedIn && s.loginMethod == method) fallback = s.userName;
            return OptValue(OptStr(Device(), key, fallback));
        };
    };
    c.DefineMethod("GooglePlayAppLogin", login("GooglePlayAppLogin"));
    c.DefineMethod("FacebookAppLogin", login("FacebookAppLogin"));
    c.DefineMethod("GetGooglePlayUserName", userName("GetGooglePlayUserName", "googlePlayUserName", "GooglePlayAppLogin"));
    c.DefineMethod("GetFacebookUserName", userName("GetFacebookUserName", "facebookUserName", "FacebookAppLogin"));
    c.DefineMethod("SetUserIdentifier", [](JavaObject&, const JavaArgs& a) {
        Args args(kActivityClass, "SetUserIdentifier", a, 1);
        S().userIdentifier = args.Str(0);
        return JavaValue();
    });
    c.DefineMethod("TrackEvent", [](JavaObject&, const JavaArgs& a) {
        Args args(kActivityClass, "TrackEvent", a, 2);
        args.Str(0);
        args.Obj(1, kHashMapClass);
        return JavaValue();
    });
    // Record-only methods (the device shows its own UI for them), with their exact argument lists.
    struct Shape {
        const char* method;
        std::vector<JavaType> types;
    };
    // The length of each type list is also the required argument count, so an empty list means a
    // method without arguments.
    const Shape shapes[] = {
        {"TrackPurchaseEvent", {JavaType::Float, JavaType::String, JavaType::String, JavaType::String}},
        {"ShowAchievements", {}},
        {"UnlockAchievements", {JavaType::String}},
        {"IncrementAchievements", {JavaType::String, JavaType::Integer}},
        {"ShowLeaderboards", {JavaType::String}},
        {"SubmitScore", {JavaType::String, JavaType::Long}},
    };
    for (const Shape& sh : shapes) {
        std::string method = sh.method;
        std::vector<JavaType> types = sh.types;
        c.DefineMethod(method, [method, types](JavaObject&, const JavaArgs& a) {
            Args args(kActivityClass, method, a, types.size());
            for (std::size_t i = 0; i < types.size(); ++i) {
                switch (types[i]) {
                    case JavaType::Float: args.Float(i); break;
                    case JavaType::Integer: args.Int(i); break;
                    case JavaType::Long: args.Long(i); break;
                    // Every type without its own case is checked as a String, so a new type in the
                    // table above needs a case here as well.
                    default: args.Str(i); break;
                }
            }
            return JavaValue();
        });
    }
    c.DefineMethod("getApplicationContext", [](JavaObject&, const JavaArgs& a) {
        Args args(kActivityClass, "getApplicationContext", a, 0);
        State& s = S();
        // Created on the first call, and later calls return the same object. The class is looked
        // up when the call runs, so it does not matter that DefineOtherClasses defines it after
        // this function.
        if (!s.context) s.context = Java::Create(Java::FindClass(kContextClass));
        return JavaValue(s.context);
    });
}

void DefineOtherClasses() {
    Java::DefineClass(kContextClass);
    Java::DefineClass(kChatClass).DefineStatic("init", [](const JavaArgs& a) {
        Args args(kChatClass, "init", a, 2);
        args.Obj(0, kContextClass);
        args.Str(1);
        return JavaValue();
    });
    JavaClass& player = Java::DefineClass(kPlayerClass);
    State& s = S();
    // With "activity" false the field holds null, which lets the game be run without a current
    // activity. Creating the object needs the activity class, so DefineActivityClass has to run
    // first.
    if (Bool(&s.config, "activity", true)) {
        if (!s.activity) s.activity = Java::Create(Java::FindClass(kActivityClass));
        player.SetStaticField(kCurrentActivityField, JavaValue(s.activity));
    } else {
        s.activity = nullptr;
        player.SetStaticField(kCurrentActivityField, JavaValue());
    }
    if (Bool(&s.config, "messagingService", true))
        Java::DefineClass(kMessagingServiceClass);
    else
        Java::RemoveClass(kMessagingServiceClass);
}

// Defines (or redefines) every class for the current configuration.
void DefineAll() {
    DefineBoxes();
    DefineSdkClass();
    DefineToolsClass();
    DefineActivityClass();
    DefineOtherClasses();
    // Comes last, because the definitions above would bring a removed class back. For the same
    // reason a class returns once a new configuration no longer lists it.
    if (const Json* missing = Section("missingClasses"))
        for (const Json& name : *missing) Java::RemoveClass(name.get<std::string>());
}

void DeliverDue() {
    State& s = S();
    if (s.outbox.empty()) return;
    const int now = engine::Time::frameCount();
    // Due entries leave the outbox before any of them runs: a receiver may call the SDK and queue
    // a new answer, which would invalidate the iterators if the loop were still going.
    std::vector<Pending> due;
    for (auto it = s.outbox.begin(); it != s.outbox.end();) {
        if (it->due <= now) {
            due.push_back(std::move(*it));
            it = s.outbox.erase(it);
        } else {
            ++it;
        }
    }
    // Entries that are due together run in the order they were queued. Answers queued meanwhile
    // wait for a later frame, since Queue adds at least one.
    for (Pending& p : due) {
        if (p.action) {
            p.action();
            continue;
        }
        // The object is looked up by name now, not when the message was queued, so it may have
        // been created in between.
        DeliveryResult r = DeliverMessage(p.object, p.method, p.text);
        if (S().sent.size() >= kMaxSentKept) S().sent.erase(S().sent.begin());
        // Messages that found no receiver are recorded too, with the last field false. The record
        // is added after delivery, so a receiver that looks at sentMessages() does not yet find
        // the message it is handling.
        S().sent.push_back({p.object, p.method, p.text, now, r == DeliveryResult::Delivered});
        // The text itself is not logged: answers carry session tokens.
        if (r == DeliveryResult::NoObject)
            Log::Warning("native: no active scene object \"" + p.object + "\" to receive \"" + p.method +
                         "\"; message dropped");
        else if (r == DeliveryResult::NoReceiver)
            Log::Warning("native: scene object \"" + p.object + "\" has no component that receives \"" + p.method +
                         "\"; message dropped");
    }
}

void HookFrames() {
    // Kept outside the State on purpose of lifetime: ResetForTests clears the State but not this
    // flag, so DeliverDue is not added a second time.
    static bool hooked = false;
    if (hooked) return;
    hooked = true;
    engine::Engine::onBeginFrame.Add(vanta::Action(&DeliverDue));
}

void ScheduleConfigMessages() {
    State& s = S();
    // Both Apply and InstallSimulatedSdk come through here during one start, and the flag stops
    // the messages from being queued twice. ResetConfigState clears it for the next configuration.
    if (s.scheduled) return;
    s.scheduled = true;
    const Json* list = Section("messages");
    if (!list) return;
    for (const Json& m : *list) {
        // Counted from the moment of queueing, with a default of one frame; "answerDelayFrames" is
        // not used here.
        int after = m.contains("afterFrames") ? m["afterFrames"].get<int>() : 1;
        // "text" is sent word for word and wins over "message", which is serialised to JSON first.
        std::string text = m.contains("text") ? m["text"].get<std::string>() : Dump(m["message"]);
        NativeSdk::SendAnswer(std::move(text), after);
    }
}

// State that starts from the configuration.
void ResetConfigState() {
    State& s = S();
    s.accountsEnabled = false;
    s.accounts.clear();
    if (const Json* acc = Section("accounts")) {
        // The presence of the section turns the checks on, not its content: with an empty
        // "accounts" every password login gets 1001 until an account is registered.
        s.accountsEnabled = true;
        for (auto it = acc->begin(); it != acc->end(); ++it) s.accounts[it.key()] = it->get<std::string>();
    }
    s.clipboard = S().config.value("clipboard", std::string());
    // Falls back in steps: "sdkLocation", then "systemLocation", then "US". A device section with
    // just "systemLocation" set to "DE" gives "DE". The language below works the same way.
    s.sdkLocation = Str(Device(), "sdkLocation", Str(Device(), "systemLocation", "US"));
    s.sdkLang = Str(Device(), "sdkLang", Str(Device(), "systemLang", "en"));
    s.scheduled = false;
}

void Apply(Json config, std::string source) {
    State& s = S();
    // Must come before ResetConfigState, which reads the new configuration through S(). Messages
    // already in the outbox stay there and are still delivered.
    s.config = std::move(config);
    s.source = std::move(source);
    s.configured = true;
    ResetConfigState();
    // Before the registry is installed the configuration is merely stored; InstallSimulatedSdk
    // defines the classes and queues the messages later.
    if (internal::RegistryInstalled()) {
        DefineAll();
        ScheduleConfigMessages();
    }
}

// `origin` is the wording used in log lines, `source` the value configSource() returns. For a
// file, the first is the path in quotes and the second the bare path.
bool LoadText(std::string_view text, const std::string& origin, const std::string& source) {
    std::vector<std::string> unknown;
    Json root;
    try {
        // Parsed into a local value, so a failure leaves the active configuration and everything
        // derived from it untouched.
        root = internal::ParseConfig(text, unknown);
    } catch (const internal::ConfigError& e) {
        Log::Error("native SDK: configuration " + origin + ": " + e.what() + "; configuration not changed");
        return false;
    }
    // Unknown keys don't fail the load; they are listed in one warning so that a typing mistake
    // can be noticed.
    if (!unknown.empty()) {
        std::string list;
        for (const auto& k : unknown) list += (list.empty() ? "" : ", ") + k;
        Log::Warning("native SDK: configuration " + origin + ": unknown keys ignored: " + list);
    }
    Apply(std::move(root), source);
    return true;
}

bool LoadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream buf;
    if (in) buf << in.rdbuf();
    // An empty file passes this test, because the copy marks `buf` and not `in` as failed. Its
    // empty text then goes on to the parser.
    if (!in || in.bad()) {
        Log::Error("native SDK: cannot read the configuration file \"" + path + "\"; configuration not changed");
        return false;
    }
    return LoadText(buf.str(), "\"" + path + "\"", path);
}

void EnsureConfigured() {
    State& s = S();
    if (s.configured) return;
    // Set before anything else, because loading the file can lead back here: Apply may queue
    // messages, SendAnswer asks for the receiver name, and receiverObjectName calls this function.
    s.configured = true;
    // Puts the defaults in place first, so they remain in force when no file is found or the file
    // can't be loaded.
    ResetConfigState();
    const std::string& pkg = engine::Application::packagePath();
    if (pkg.empty()) return;
    std::filesystem::path p(pkg);
    // A trailing separator leaves the path without a file name. Dropping it makes "/data/game" and
    // "/data/game/" both look for the file in "/data".
    if (!p.has_filename()) p = p.parent_path();
    std::filesystem::path file = p.parent_path() / kConfigFileName;
    std::error_code ec;
    // The error code overload returns false instead of throwing, so an absent file means defaults,
    // without a log line.
    if (std::filesystem::is_regular_file(file, ec)) LoadFile(file.string());
}

}  // namespace

void internal::InstallSimulatedSdk() {
    EnsureConfigured();
    // Needed even though Apply can define the classes: with plain defaults, or a configuration
    // loaded before the install, Apply has not done so.
    DefineAll();
    HookFrames();
    ScheduleConfigMessages();
}

bool NativeSdk::LoadConfig(const std::string& path) { return LoadFile(path); }

bool NativeSdk::LoadConfigText(std::string_view json, std::string_view origin) {
    return LoadText(json, std::string(origin), std::string(origin));
}

// An empty object makes every reader fall back to its default, and configSource() becomes empty.
// It also counts as a chosen configuration, so no file is looked for afterwards.
void NativeSdk::UseDefaults() { Apply(Json::object(), {}); }

const std::string& NativeSdk::configSource() { return S().source; }

std::string NativeSdk::receiverObjectName() {
    // The name can be asked for before the SDK is installed, and the configuration may set it, so
    // it has to be loaded first.
    EnsureConfigured();
    return Str(&S().config, "receiver", std::string(kDefaultReceiverName));
}

void NativeSdk::SendMessage(std::string objectName, std::string method, std::string message, int delayFrames) {
    // Messages may be sent before the SDK is installed; without the frame handler the outbox would
    // never be emptied.
    HookFrames();
    Pending p;
    p.object = std::move(objectName);
    p.method = std::move(method);
    p.text = std::move(message);
    Queue(std::move(p), delayFrames);
}

void NativeSdk::SendAnswer(std::string message, int delayFrames) {
    // The receiver's name is fixed when the answer is queued, so a configuration loaded later does
    // not redirect it.
    SendMessage(receiverObjectName(), std::string(kMessageMethod), std::move(message), delayFrames);
}

// A queued Exit is not counted, since it is an action and delivers no message.
int NativeSdk::pendingMessageCount() {
    int n = 0;
    for (const auto& p : S().outbox)
        if (!p.action) ++n;
    return n;
}

// This and the getters below return references to live data. Later calls and frames change it and
// can move list elements, so copy whatever has to be kept.
const std::vector<SentMessage>& NativeSdk::sentMessages() { return S().sent; }
const std::vector<CrashReport>& NativeSdk::crashReports() { return S().crashes; }
const std::vector<LocalNotification>& NativeSdk::localNotifications() { return S().notifications; }
const std::string& NativeSdk::clipboard() { return S().clipboard; }
bool NativeSdk::loggedIn() { return S().loggedIn; }
const std::string& NativeSdk::currentUserName() { return S().userName; }
bool NativeSdk::remoteMessageEnabled() { return S().remoteMessageEnabled; }
const std::string& NativeSdk::userIdentifier() { return S().userIdentifier; }

void NativeSdk::ResetForTests() {
    Java::Reset();
    // Also drops queued messages, the login and the activity and context objects. `configured` is
    // false again, so the next use searches for a configuration file anew.
    S() = State();
}

namespace {
// Exists for the side effect of its initialiser, which registers the reset during static
// initialisation; the value itself is not read.
[[maybe_unused]] const bool kTestReset = TestResets::Add("NativeSdk", 700, &NativeSdk::ResetForTests);
}  // namespace

}  // namespace vanta::native_sdk
