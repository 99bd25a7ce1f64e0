/*
 * Forwards game calls to the Java SDK and routes its answers back to one-shot callbacks. An
 * operation with callbacks first registers them through AddDelegates, which wraps them in handlers
 * on the shared static events, and then makes the native call. When one of those events fires, its
 * handler removes the whole registration before running the matching callback. Calls reach Java
 * either as static methods of the plugin class or through the activity, and both paths run the
 * one-time initialisation in plugin() first. Process-wide state is limited to the events, SdkState
 * and the saved marks for once-only events.
 */
#include "vanta/sdk/vanta_sdk.h"

#include <climits>
#include <memory>

#include "platform/engine/services/log.h"
#include "platform/engine/services/prefs.h"
#include "platform/lua/lua_ref.h"
#include "platform/native_sdk/java.h"
#include "vanta/sdk/sdk_lua.h"
#include "vanta/sdk/vanta_sdk_util.h"
#include "platform/core/test_resets.h"

namespace vanta::external {

using native_sdk::Java;
using native_sdk::JavaArgs;
using native_sdk::JavaObjectRef;
using native_sdk::JavaValue;

namespace {

constexpr std::string_view kPutObject = "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;";
constexpr std::string_view kPutString = "(Ljava/lang/String;Ljava/lang/String;)Ljava/lang/String;";
// Part of the key under which sent events are remembered in the saved preferences. A changed
// prefix would orphan the existing marks, and once-only events would go out again.
constexpr std::string_view kTrackOncePrefix = "AppsFlyer_";

// hasMessagingService has three values: 0 means not looked up yet, 1 class found, -1 class absent
// or lookup failed. SetRemoteMessageEnabled fills it on first use.
struct SdkState {
    bool bound = false;
    native_sdk::JavaClassRef plugin;
    bool loggedOut = false;
    std::int8_t hasMessagingService = 0;
};

// Created on first use and never deleted, so it remains usable during static initialisation and
// while other statics are being destroyed at exit.
SdkState& St() {
    static SdkState* s = new SdkState;
    return *s;
}

// One AddDelegates call: the callbacks it was given and the handlers it attached.
struct Registration {
    // Each of these may be empty. A handler finds its callback through a member pointer into this
    // struct, so the callbacks live here once and are shared by all handlers of the registration.
    VantaSDK::LoginSuccessDelegate loginSuccess;
    VantaSDK::ErrorDelegate loginError;
    VantaSDK::VoidDelegate logout;
    VantaSDK::GetServerListDelegate getServerList;
    VantaSDK::InitServerDelegate initServer;
    VantaSDK::PurchaseCompleteDelegate purchaseComplete;
    VantaSDK::PurchaseErrorDelegate purchaseError;
    VantaSDK::PurchaseSuccessDelegate purchaseSuccess;
    VantaSDK::SMSPaySuccessDelegate smsPaySuccess;
    VantaSDK::ErrorDelegate smsPayError;
    VantaSDK::VoidDelegate smsPayCancel;

    // The handlers it attached, held weakly: the events own them and they own the
    // registration, so a registration whose handlers were all dropped (answered,
    // or replaced by an assignment to the events) goes away with them.
    template <class D>
    using Slot = std::weak_ptr<typename D::Target>;
    // One slot per event, kept by name because a delegate type may serve several events:
    // ErrorDelegate is used for login and SMS payment, VoidDelegate for logout and SMS cancel.
    struct Handlers {
        Slot<VantaSDK::LoginSuccessDelegate> loginSuccess;
        Slot<VantaSDK::ErrorDelegate> loginError;
        Slot<VantaSDK::VoidDelegate> logout;
        Slot<VantaSDK::GetServerListDelegate> getServerList;
        Slot<VantaSDK::InitServerDelegate> initServer;
        Slot<VantaSDK::PurchaseCompleteDelegate> purchaseComplete;
        Slot<VantaSDK::PurchaseErrorDelegate> purchaseError;
        Slot<VantaSDK::PurchaseSuccessDelegate> purchaseSuccess;
        Slot<VantaSDK::SMSPaySuccessDelegate> smsPaySuccess;
        Slot<VantaSDK::ErrorDelegate> smsPayError;
        Slot<VantaSDK::VoidDelegate> smsPayCancel;
    } handlers;

    template <class D>
    static D Lock(const Slot<D>& slot) {
        // An expired slot yields an empty delegate, which RemoveDelegates skips. A live one is
        // held strongly for as long as the returned delegate exists.
        auto target = slot.lock();
        return target ? D(std::move(target)) : D();
    }

    // Takes every handler of this registration off every event.
    void Detach() {
        // The slots are emptied before anything is removed, so a second Detach on the same
        // registration finds nothing left to take off.
        Handlers h = std::move(handlers);
        handlers = Handlers();
        using S = VantaSDK;
        // The arguments must follow the parameter order of RemoveDelegates. Swapping the two
        // ErrorDelegate or the two VoidDelegate entries would still compile, but would try to
        // remove each handler from the wrong event.
        S::RemoveDelegates(Lock<S::LoginSuccessDelegate>(h.loginSuccess), Lock<S::ErrorDelegate>(h.loginError),
                           Lock<S::VoidDelegate>(h.logout), Lock<S::GetServerListDelegate>(h.getServerList),
                           Lock<S::InitServerDelegate>(h.initServer),
                           Lock<S::PurchaseCompleteDelegate>(h.purchaseComplete),
                           Lock<S::PurchaseErrorDelegate>(h.purchaseError),
                           Lock<S::PurchaseSuccessDelegate>(h.purchaseSuccess),
                           Lock<S::SMSPaySuccessDelegate>(h.smsPaySuccess), Lock<S::ErrorDelegate>(h.smsPayError),
                           Lock<S::VoidDelegate>(h.smsPayCancel));
    }
};

// A handler of `reg` for one event: detach the whole registration, then run the
// registration's own callback (member `cb`) when it has one.
template <class D, class... A>
D MakeHandler(const std::shared_ptr<Registration>& reg, D Registration::*cb) {
    return D([reg, cb](A... args) {
        std::shared_ptr<Registration> self = reg;  // alive to the end, whatever Detach drops
        // Detaching comes before the callback, so a callback that starts a new operation attaches
        // a fresh registration that this one does not disturb, and a second answer no longer finds
        // this handler on the event.
        self->Detach();
        D callback = (*self).*cb;
        // The callback can be missing because handlers are attached in groups. After a login given
        // only a success callback, an error still lands here, and the detaching is then its whole
        // effect.
        if (callback) callback(args...);
    });
}

// Indexed by the numeric value of GamePhase, so the order matters; entry 0 doubles as the
// fallback.
const char* const kPhaseTexts[] = {"unknown", "enterServer", "createRole", "upgrade"};

}  // namespace

// ---- state ----

const native_sdk::JavaClassRef& VantaSDK::plugin() {
    SdkState& s = St();
    if (!s.bound) {
        // Set before the work, so a nested call to plugin() during initialisation returns instead
        // of recursing. It also means the lookup is tried once: later calls return whatever
        // reference was stored, until ResetForTests clears the flag.
        s.bound = true;
        VantaSDKUtil::EnsureInitialised();
        s.plugin = Java::FindClass(native_sdk::kSdkClass);
    }
    return s.plugin;
}

bool VantaSDK::loggedOut() noexcept { return St().loggedOut; }
void VantaSDK::set_loggedOut(bool loggedOut) noexcept { St().loggedOut = loggedOut; }
std::int8_t VantaSDK::hasMessagingService() noexcept { return St().hasMessagingService; }

const char* VantaSDK::GamePhaseText(GamePhase phase) noexcept {
    const auto n = static_cast<std::int32_t>(phase);
    // Phase 2 gives "createRole"; 0, 4 or a negative number cast to the enumeration gives
    // "unknown" instead of reading outside the table.
    return n >= 1 && n <= 3 ? kPhaseTexts[n] : kPhaseTexts[0];
}

// For methods that are static on the plugin class. Evaluating plugin() as an argument guarantees
// that initialisation has finished before the call goes out.
void VantaSDK::StaticCall(std::string_view method, const JavaArgs& args) {
    VantaSDKUtil::CallStatic(plugin(), method, args);
}

// T selects how the Java result is converted; the queries below use optional strings, 32-bit
// integers and bool.
template <class T>
T VantaSDK::StaticQuery(std::string_view method) {
    return VantaSDKUtil::CallStatic<T>(plugin(), method);
}

void VantaSDK::ActivityCall(std::string_view method, const JavaArgs& args) {
    plugin();  // the facade's static initialiser runs first, as for every operation
    VantaSDKUtil::Call(method, args);
}

// Clearing the events also drops the handlers that own pending registrations, so callbacks from
// one test cannot fire in the next. A newly added event has to be cleared here as well.
void VantaSDK::ResetForTests() {
    onLoginSuccess.Clear();
    onLoginError.Clear();
    onLogout.Clear();
    onWebClose.Clear();
    onGetServerList.Clear();
    onInitServer.Clear();
    onPurchaseComplete.Clear();
    onPurchaseError.Clear();
    onPurchaseSuccess.Clear();
    onSMSPaySuccess.Clear();
    onSMSPayError.Clear();
    onSMSPayCancel.Clear();
    onReceiveUnhandledMessage.Clear();
    // Assigns over the existing object, so references obtained from St() stay valid. The plugin
    // class and the messaging service are looked up again on next use.
    St() = SdkState();
}

// ---- registration ----

void VantaSDK::AddDelegates(LoginSuccessDelegate onLoginSuccessCb, ErrorDelegate onLoginErrorCb,
                            VoidDelegate onLogoutCb, GetServerListDelegate onGetServerListCb,
                            InitServerDelegate onInitServerCb, PurchaseCompleteDelegate onPurchaseCompleteCb,
                            PurchaseErrorDelegate onPurchaseErrorCb, PurchaseSuccessDelegate onPurchaseSuccessCb,
                            SMSPaySuccessDelegate onSMSPaySuccessCb, ErrorDelegate onSMSPayErrorCb,
                            VoidDelegate onSMSPayCancelCb) {
    // Calls accumulate: every call makes its own registration and adds to the events, leaving
    // earlier ones attached. Two pending logins therefore both wait for the next login answer.
    auto reg = std::make_shared<Registration>();
    reg->loginSuccess = std::move(onLoginSuccessCb);
    reg->loginError = std::move(onLoginErrorCb);
    reg->logout = std::move(onLogoutCb);
    reg->getServerList = std::move(onGetServerListCb);
    reg->initServer = std::move(onInitServerCb);
    reg->purchaseComplete = std::move(onPurchaseCompleteCb);
    reg->purchaseError = std::move(onPurchaseErrorCb);
    reg->purchaseSuccess = std::move(onPurchaseSuccessCb);
    reg->smsPaySuccess = std::move(onSMSPaySuccessCb);
    reg->smsPayError = std::move(onSMSPayErrorCb);
    reg->smsPayCancel = std::move(onSMSPayCancelCb);
    // Refers to the heap object and not to the pointer, so it stays valid when reg is moved into r
    // below.
    auto& h = reg->handlers;
    using R = Registration;
    // Attaches a handler for one event and remembers it in the registration.
    auto attach = [](auto& event, auto handler, auto& slot) {
        // The slot must be filled while the handler still holds its target, that is, before it is
        // moved into the event. Storing it as a weak reference avoids a cycle, since the handler
        // owns the registration.
        slot = handler.target();
        event.Add(std::move(handler));
    };
    const std::shared_ptr<Registration> r = std::move(reg);

    // Either callback attaches both handlers, because success and error are the two answers to one
    // request. Whichever arrives first takes the other off, so nothing stale is left for a later
    // login.
    if (r->loginSuccess || r->loginError) {
        attach(onLoginSuccess,
               MakeHandler<LoginSuccessDelegate, const std::string&, const std::string&, const std::string&,
                           const std::string&>(r, &R::loginSuccess),
               h.loginSuccess);
        attach(onLoginError, MakeHandler<ErrorDelegate, std::int32_t, const std::string&>(r, &R::loginError),
               h.loginError);
    }
    // Logout, server list and server initialisation have a single answer each, so their handlers
    // are attached only when the callback exists.
    if (r->logout) attach(onLogout, MakeHandler<VoidDelegate>(r, &R::logout), h.logout);
    if (r->getServerList)
        attach(onGetServerList,
               MakeHandler<GetServerListDelegate, const std::vector<Server>&>(r, &R::getServerList), h.getServerList);
    if (r->initServer)
        attach(onInitServer, MakeHandler<InitServerDelegate, const std::string&>(r, &R::initServer), h.initServer);
    // Complete, error and success form one group: the first of the three events to fire detaches
    // all three handlers, and the remaining two callbacks of this registration are then not run.
    if (r->purchaseComplete || r->purchaseError || r->purchaseSuccess) {
        attach(onPurchaseComplete, MakeHandler<PurchaseCompleteDelegate, const std::string&>(r, &R::purchaseComplete),
               h.purchaseComplete);
        attach(onPurchaseError,
               MakeHandler<PurchaseErrorDelegate, std::int32_t, const std::string&, const std::string&>(
                   r, &R::purchaseError),
               h.purchaseError);
        attach(onPurchaseSuccess, MakeHandler<PurchaseSuccessDelegate, float>(r, &R::purchaseSuccess),
               h.purchaseSuccess);
    }
    // The same grouping as for purchases, with cancel as the third outcome.
    if (r->smsPaySuccess || r->smsPayError || r->smsPayCancel) {
        attach(onSMSPaySuccess,
               MakeHandler<SMSPaySuccessDelegate, const std::string&, const std::string&>(r, &R::smsPaySuccess),
               h.smsPaySuccess);
        attach(onSMSPayError, MakeHandler<ErrorDelegate, std::int32_t, const std::string&>(r, &R::smsPayError),
               h.smsPayError);
        attach(onSMSPayCancel, MakeHandler<VoidDelegate>(r, &R::smsPayCancel), h.smsPayCancel);
    }
}

// Takes the handlers attached to the events, which are the wrappers AddDelegates builds and not
// the callbacks given to it. Empty arguments are skipped, so a caller can name just the events it
// wants to leave.
void VantaSDK::RemoveDelegates(const LoginSuccessDelegate& onLoginSuccessH, const ErrorDelegate& onLoginErrorH,
                               const VoidDelegate& onLogoutH, const GetServerListDelegate& onGetServerListH,
                               const InitServerDelegate& onInitServerH,
                               const PurchaseCompleteDelegate& onPurchaseCompleteH,
                               const PurchaseErrorDelegate& onPurchaseErrorH,
                               const PurchaseSuccessDelegate& onPurchaseSuccessH,
                               const SMSPaySuccessDelegate& onSMSPaySuccessH, const ErrorDelegate& onSMSPayErrorH,
                               const VoidDelegate& onSMSPayCancelH) {
    if (onLoginSuccessH) onLoginSuccess.Remove(onLoginSuccessH);
    if (onLoginErrorH) onLoginError.Remove(onLoginErrorH);
    if (onLogoutH) onLogout.Remove(onLogoutH);
    if (onGetServerListH) onGetServerList.Remove(onGetServerListH);
    if (onInitServerH) onInitServer.Remove(onInitServerH);
    if (onPurchaseCompleteH) onPurchaseComplete.Remove(onPurchaseCompleteH);
    if (onPurchaseErrorH) onPurchaseError.Remove(onPurchaseErrorH);
    if (onPurchaseSuccessH) onPurchaseSuccess.Remove(onPurchaseSuccessH);
    if (onSMSPaySuccessH) onSMSPaySuccess.Remove(onSMSPaySuccessH);
    if (onSMSPayErrorH) onSMSPayError.Remove(onSMSPayErrorH);
    if (onSMSPayCancelH) onSMSPayCancel.Remove(onSMSPayCancelH);
}

// ---- accounts ----

namespace {
// Shared by all login-like operations. Each calls it before its native call, so that an answer
// delivered during that call already finds the handlers in place.
void AddLogin(VantaSDK::LoginSuccessDelegate s, VantaSDK::ErrorDelegate e) {
    VantaSDK::AddDelegates(std::move(s), std::move(e), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                           nullptr, nullptr);
}
}  // namespace

void VantaSDK::Login(LoginSuccessDelegate s, ErrorDelegate e) { Login(false, std::move(s), std::move(e)); }

// A guest login ignores the logged-out flag. Otherwise the flag decides: after Logout the native
// side is asked to switch accounts instead of logging in, until set_loggedOut(false) is called,
// since a successful login does not clear the flag here.
void VantaSDK::Login(bool guest, LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    if (guest)
        StaticCall("LoginWithUUID");
    else if (St().loggedOut)
        StaticCall("SwitchAccount");
    else
        StaticCall("Login");
}

void VantaSDK::Login(std::string_view userName, std::string_view password, LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    StaticCall("LoginWithPWD", {JavaValue(userName), JavaValue(password)});
}

void VantaSDK::Register(std::string_view userName, std::string_view password, LoginSuccessDelegate s,
                        ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    StaticCall("Register", {JavaValue(userName), JavaValue(password)});
}

void VantaSDK::BindAccount(std::string_view userName, std::string_view newUserName, std::string_view newPassword,
                           LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    StaticCall("BindAccount", {JavaValue(userName), JavaValue(newUserName), JavaValue(newPassword)});
}

// Always asks for the switch and neither reads nor changes the logged-out flag.
void VantaSDK::SwitchAccount(LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    StaticCall("SwitchAccount");
}

// Goes through the activity instead of the plugin class, but the answer comes back on the same
// login events as every other login.
void VantaSDK::GooglePlayAppLogin(LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    ActivityCall("GooglePlayAppLogin");
}

void VantaSDK::FacebookAppLogin(LoginSuccessDelegate s, ErrorDelegate e) {
    AddLogin(std::move(s), std::move(e));
    ActivityCall("FacebookAppLogin");
}

void VantaSDK::Logout(VoidDelegate onLogoutCb) {
    AddDelegates(nullptr, nullptr, std::move(onLogoutCb), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr, nullptr);
    // Set before the native call, so that a Login started from the logout callback already takes
    // the SwitchAccount path, even if the answer arrives during the call.
    St().loggedOut = true;
    StaticCall("Logout");
}

// ---- servers and purchases ----

void VantaSDK::GetServerList(GetServerListDelegate cb) {
    AddDelegates(nullptr, nullptr, nullptr, std::move(cb), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
    StaticCall("GetServerList");
}

void VantaSDK::InitServer(std::string_view serverId, InitServerDelegate cb) {
    AddDelegates(nullptr, nullptr, nullptr, nullptr, std::move(cb), nullptr, nullptr, nullptr, nullptr, nullptr,
                 nullptr);
    StaticCall("InitServer", {JavaValue(serverId)});
}

// The native argument order differs from this signature: price and rate come before the partner's
// order id, which goes last.
void VantaSDK::Purchase(std::string_view productId, std::string_view itemName, std::string_view partnersOrderId,
                        std::int32_t price, PurchaseCompleteDelegate complete, PurchaseErrorDelegate error,
                        PurchaseSuccessDelegate success) {
    AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, std::move(complete), std::move(error), std::move(success),
                 nullptr, nullptr, nullptr);
    // The fourth argument is the rate, always 10.
    StaticCall("Purchase", {JavaValue(productId), JavaValue(itemName), JavaValue(price), JavaValue(std::int32_t(10)),
                            JavaValue(partnersOrderId)});
}

// The count is ignored, so the native side sees the same request whatever number is passed.
void VantaSDK::Purchase(std::string_view productId, std::string_view itemName, std::string_view partnersOrderId,
                        std::int32_t price, std::int32_t /*count*/, PurchaseCompleteDelegate complete,
                        PurchaseErrorDelegate error, PurchaseSuccessDelegate success) {
    Purchase(productId, itemName, partnersOrderId, price, std::move(complete), std::move(error), std::move(success));
}

// ---- without callbacks ----

void VantaSDK::SetUserIdentifier(std::string_view identifier) {
    ActivityCall("SetUserIdentifier", {JavaValue(identifier)});
}

std::optional<std::string> VantaSDK::GetGooglePlayUserName() {
    // Called only for its initialisation. The activity query below does not touch the plugin
    // class, so it would not trigger that by itself.
    plugin();
    return VantaSDKUtil::Call<std::optional<std::string>>("GetGooglePlayUserName");
}

std::optional<std::string> VantaSDK::GetFacebookUserName() {
    plugin();
    return VantaSDKUtil::Call<std::optional<std::string>>("GetFacebookUserName");
}

// Creates an empty Java HashMap. Initialisation has to run first here too, because Java::New is
// called directly.
JavaObjectRef VantaSDK::NewEventMap() {
    plugin();
    return Java::New(native_sdk::kHashMapClass);
}

void VantaSDK::SendEvent(std::string_view eventName, const JavaObjectRef& map) {
    ActivityCall("TrackEvent", {JavaValue(eventName), JavaValue(map)});
}

void VantaSDK::TrackEvent(std::string_view eventName, const std::optional<EventValues>& eventValues) {
    JavaObjectRef map = NewEventMap();
    if (!eventValues) return;
    for (const auto& [key, value] : *eventValues) {
        // Each entry's native value is released before the next one (and before an
        // exception from the bridge leaves this loop).
        JavaObjectRef boxed = VantaSDKUtil::ConvertToJavaObject(value);
        Java::Call(map, "put", {JavaValue(key), JavaValue(boxed)}, kPutObject);
    }
    SendEvent(eventName, map);
}

void VantaSDK::TrackEvent(std::string_view eventName, const lua::LuaTableRef& eventValues) {
    // The map is created before the nil test, so the SDK is initialised even when there are no
    // values.
    JavaObjectRef map = NewEventMap();
    if (eventValues.isNil()) return;
    // ReadTable returns the pairs sorted by key text, so the log lines and puts come in the same
    // order on every run.
    for (const detail::TableEntry& e : detail::ReadTable(eventValues)) {
        // A table entry level = 5 is logged as "EventArgs:level = 5(Int32)"; the type name shows
        // which native kind the value will be boxed as.
        engine::Log::Info("EventArgs:" + e.key + " = " + e.value.ToString() + "(" + e.value.typeName() + ")");
        JavaObjectRef boxed = VantaSDKUtil::ConvertToJavaObject(e.value);
        // Keys are sent as text, so the number 1 and the string "1" meet in one map entry. The
        // string key sorts second, and its value replaces the other.
        Java::Call(map, "put", {JavaValue(e.key), JavaValue(boxed)}, kPutObject);
    }
    SendEvent(eventName, map);
}

namespace {
// True when the event was not sent yet on this installation; marks it sent.
bool FirstTime(std::string_view eventName) {
    // The prefix keeps these marks apart from other preferences; the event name alone identifies
    // the event, so differing values do not make it new.
    const std::string key = std::string(kTrackOncePrefix) + std::string(eventName);
    if (engine::Prefs::GetInt(key, 0) != 0) return false;
    engine::Prefs::SetInt(key, 1);
    // Saved now, so a crash after the event does not send it again.
    if (!engine::Prefs::filePath().empty()) engine::Prefs::Save();
    return true;
}
}  // namespace

void VantaSDK::TrackEventOnce(std::string_view eventName, const std::optional<EventValues>& eventValues) {
    // The mark is written before the event goes out, so a repeated call, or one made while the
    // event is being sent, does nothing.
    if (FirstTime(eventName)) TrackEvent(eventName, eventValues);
}

void VantaSDK::TrackEventOnce(std::string_view eventName, const lua::LuaTableRef& eventValues) {
    if (FirstTime(eventName)) TrackEvent(eventName, eventValues);
}

void VantaSDK::TrackPurchaseEvent(float revenue, std::string_view contentType, std::string_view contentId,
                                  std::string_view currency) {
    ActivityCall("TrackPurchaseEvent",
                 {JavaValue(revenue), JavaValue(contentType), JavaValue(contentId), JavaValue(currency)});
}

void VantaSDK::SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                              std::string_view roleLevel, std::int64_t roleCTime) {
    SubmitRoleInfo(phase, roleId, roleName, roleLevel, roleCTime, static_cast<const RoleData*>(nullptr),
                   static_cast<const lua::LuaTableRef*>(nullptr));
}

void VantaSDK::SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                              std::string_view roleLevel, std::int64_t roleCTime, const std::optional<RoleData>& data) {
    // Lends a pointer into the caller's optional; it is used only during this call and not kept.
    SubmitRoleInfo(phase, roleId, roleName, roleLevel, roleCTime, data ? &*data : nullptr,
                   static_cast<const lua::LuaTableRef*>(nullptr));
}

void VantaSDK::SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                              std::string_view roleLevel, std::int64_t roleCTime, const lua::LuaTableRef& data) {
    SubmitRoleInfo(phase, roleId, roleName, roleLevel, roleCTime, static_cast<const RoleData*>(nullptr), &data);
}

// The public overloads all end here, passing at most one of data and table. With neither, an empty
// map is still sent, so the native method always receives its six arguments.
void VantaSDK::SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                              std::string_view roleLevel, std::int64_t roleCTime, const RoleData* data,
                              const lua::LuaTableRef* table) {
    const char* text = GamePhaseText(phase);
    JavaObjectRef map = NewEventMap();
    if (data && !data->empty()) {
        for (const auto& [k, v] : *data) Java::Call(map, "put", {JavaValue(k), JavaValue(v)}, kPutString);
    }
    if (table && !table->isNil()) {
        // Values are sent as text, unlike in TrackEvent where they are boxed by kind: a level of 5
        // goes into the map as the string "5".
        for (const auto& [k, v] : detail::ReadTableAsText(*table))
            Java::Call(map, "put", {JavaValue(k), JavaValue(v)}, kPutString);
    }
    StaticCall("SubmitRoleInfo", {JavaValue(text), JavaValue(roleId), JavaValue(roleName), JavaValue(roleLevel),
                                  JavaValue(roleCTime), JavaValue(map)});
}

void VantaSDK::OpenURL(std::string_view url) { StaticCall("OpenURL", {JavaValue(url)}); }

std::optional<std::string> VantaSDK::GetOpenUUID() { return StaticQuery<std::optional<std::string>>("GetOpenUUID"); }

void VantaSDK::SetRemoteMessageEnabled(bool enabled) {
    SdkState& s = St();
    // The lookup happens once per process, or once per test after a reset; its outcome, found or
    // not, is kept for later calls.
    if (s.hasMessagingService == 0) {
        plugin();
        try {
            s.hasMessagingService = Java::FindClass(native_sdk::kMessagingServiceClass) ? 1 : -1;
        } catch (...) {
            // A lookup that throws counts as an absent class, so the exception does not reach the
            // caller and the lookup is not repeated.
            s.hasMessagingService = -1;
        }
    }
    // Without the messaging class the request is dropped without an error.
    if (s.hasMessagingService == 1) StaticCall("SetRemoteMessageEnabled", {JavaValue(enabled)});
}

std::optional<std::string> VantaSDK::GetSystemLocation() {
    return StaticQuery<std::optional<std::string>>("GetSystemLocation");
}
std::optional<std::string> VantaSDK::GetSDKLocation() { return StaticQuery<std::optional<std::string>>("GetSDKLocation"); }
std::optional<std::string> VantaSDK::GetSystemLang() { return StaticQuery<std::optional<std::string>>("GetSystemLang"); }
std::optional<std::string> VantaSDK::GetSDKLang() { return StaticQuery<std::optional<std::string>>("GetSDKLang"); }
void VantaSDK::SetSDKLocation(std::string_view location) { StaticCall("SetSDKLocation", {JavaValue(location)}); }
void VantaSDK::SetSDKLang(std::string_view lang) { StaticCall("SetSDKLang", {JavaValue(lang)}); }
std::int32_t VantaSDK::GetIndulgeTime() { return StaticQuery<std::int32_t>("GetIndulgeTime"); }

// ---- Android ----

bool VantaSDK::Android::HasSimCard() { return StaticQuery<bool>("HasSimCard"); }

VantaSDK::SimCardType VantaSDK::Android::GetSimCardType() {
    // The native number is cast without a range check, so code that switches on the result should
    // allow for a value with no named enumerator.
    return static_cast<SimCardType>(StaticQuery<std::int32_t>("GetSimCardType"));
}

// Price and codes go out unchanged. The answer arrives on one of the three SMS events, and the
// first to fire ends the whole registration.
void VantaSDK::Android::SMSPay(std::string_view itemName, std::string_view itemCode, std::int32_t price,
                               SMSPaySuccessDelegate success, ErrorDelegate error, VoidDelegate cancel) {
    AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, std::move(success),
                 std::move(error), std::move(cancel));
    StaticCall("SMSPay", {JavaValue(itemName), JavaValue(itemCode), JavaValue(price)});
}

void VantaSDK::Android::Exit(std::string_view title, std::string_view message, std::string_view txtOk,
                             std::string_view txtCancel, bool useCustomExitUI) {
    StaticCall("Exit", {JavaValue(title), JavaValue(message), JavaValue(txtOk), JavaValue(txtCancel),
                        JavaValue(useCustomExitUI)});
}

// The achievement and leaderboard calls go through the activity and register no callbacks, so the
// caller gets no answer about their outcome.
void VantaSDK::Android::ShowAchievements() { ActivityCall("ShowAchievements"); }

void VantaSDK::Android::UnlockAchievements(std::string_view achievementId) {
    ActivityCall("UnlockAchievements", {JavaValue(achievementId)});
}

void VantaSDK::Android::IncrementAchievements(std::string_view achievementId, std::int32_t count) {
    ActivityCall("IncrementAchievements", {JavaValue(achievementId), JavaValue(count)});
}

void VantaSDK::Android::ShowLeaderboards(std::string_view leaderboardId) {
    ActivityCall("ShowLeaderboards", {JavaValue(leaderboardId)});
}

void VantaSDK::Android::SubmitScore(std::string_view leaderboardId, std::int64_t score) {
    ActivityCall("SubmitScore", {JavaValue(leaderboardId), JavaValue(score)});
}

// ---- IOS ----

void VantaSDK::IOS::Purchase(std::string_view /*productId*/, std::string_view partnersOrderId, std::int32_t /*count*/,
                             PurchaseCompleteDelegate complete, PurchaseErrorDelegate error,
                             PurchaseSuccessDelegate success) {
    AddDelegates(nullptr, nullptr, nullptr, nullptr, nullptr, std::move(complete), std::move(error), std::move(success),
                 nullptr, nullptr, nullptr);
    // No native call is made: the purchase is answered at once with an error carrying INT_MIN, an
    // empty text and the order id. The error callback therefore runs before this function returns,
    // and every other handler waiting on onPurchaseError is notified too. The handlers must
    // already be attached for this, which is why AddDelegates comes first.
    onPurchaseError.Invoke(INT_MIN, std::string(), std::string(partnersOrderId));
}

namespace {
// The variable exists for its initialiser, which registers the reset function at program start;
// nothing reads its value, hence maybe_unused.
[[maybe_unused]] const bool kTestReset = TestResets::Add("VantaSDK", 650, &VantaSDK::ResetForTests);
}  // namespace

}  // namespace vanta::external
