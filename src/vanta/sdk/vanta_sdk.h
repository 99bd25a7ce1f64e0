// VantaSDK: the static facade over the publisher's native SDK (login and
// accounts, the game-server list, purchases, carrier payments, analytics events,
// role reports, locale and language settings, device queries).
//
// Every operation is a native call by method name (static calls on the SDK class,
// activity calls on the current activity); every answer comes back later as a
// message that VantaSDKReceiver turns into one of the events below.
//
// Operations that take callbacks register them one-shot: the first answer of any
// kind on the registration's events removes all of the registration's handlers,
// then runs its callback for that event. A login error therefore also drops the
// same login's success callback. A registration that is never answered stays
// attached; nothing times it out. Handlers attached to the events directly are
// not touched by this and run for every message.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/native_sdk/java.h"
#include "vanta/data/json_value.h"
#include "vanta/sdk/sdk_value.h"

namespace vanta::lua {
class LuaTableRef;
}

namespace vanta::external {

class VantaSDK {
public:
    // One entry of the game-server list.
    struct Server {
        std::string id;
        std::string productId;
        std::string regionId;
        std::string runningStatus;
        std::string onlineStatus;
        std::string activitiesStatus;
        std::string serverName;
        std::string serverHost;
        std::string serverPort;
        std::string serverDate;
        std::string serverStatus;
        std::string serverUrl;
        std::string tqCheckServer;
        bool inited = false;
        std::string initedtime;

        friend bool operator==(const Server&, const Server&) = default;
    };

    enum class GamePhase : std::int32_t { EnterGame = 1, CreateRole = 2, UpdateRole = 3 };
    enum class SimCardType : std::int32_t { NONE = 0, CHINAMOBILE = 1, CHINAUNICOM = 2, CHINATELECOM = 3 };

    using LoginSuccessDelegate = vanta::Delegate<void(const std::string& pxsso, const std::string& pxperson,
                                                      const std::string& userName, const std::string& userId)>;
    using ErrorDelegate = vanta::Delegate<void(std::int32_t retCode, const std::string& retMsg)>;
    using VoidDelegate = vanta::Delegate<void()>;
    using GetServerListDelegate = vanta::Delegate<void(const std::vector<Server>& serverList)>;
    using InitServerDelegate = vanta::Delegate<void(const std::string& serverId)>;
    using PurchaseCompleteDelegate = vanta::Delegate<void(const std::string& partnersOrderId)>;
    using PurchaseErrorDelegate =
        vanta::Delegate<void(std::int32_t retCode, const std::string& retMsg, const std::string& partnersOrderId)>;
    using PurchaseSuccessDelegate = vanta::Delegate<void(float money)>;
    using SMSPaySuccessDelegate = vanta::Delegate<void(const std::string& itemCode, const std::string& channel)>;
    using ReceiveUnhandledMessageDelegate = vanta::Delegate<void(const std::string& op, const JsonValue& data)>;

    // Event values: name -> value (see SdkValue for how each kind is boxed).
    using EventValues = std::map<std::string, SdkValue>;
    // Extra role data, sent as native strings.
    using RoleData = std::map<std::string, std::string>;

    // ---- events (each Event<...>::Handler is the delegate type named beside it) ----
    static inline vanta::Event<const std::string&, const std::string&, const std::string&, const std::string&>
        onLoginSuccess;                                                 // LoginSuccessDelegate
    static inline vanta::Event<std::int32_t, const std::string&> onLoginError;  // ErrorDelegate
    static inline vanta::Event<> onLogout;                                       // VoidDelegate
    static inline vanta::Event<> onWebClose;                                     // VoidDelegate
    static inline vanta::Event<const std::vector<Server>&> onGetServerList;      // GetServerListDelegate
    static inline vanta::Event<const std::string&> onInitServer;                 // InitServerDelegate
    static inline vanta::Event<const std::string&> onPurchaseComplete;           // PurchaseCompleteDelegate
    static inline vanta::Event<std::int32_t, const std::string&, const std::string&>
        onPurchaseError;                                                         // PurchaseErrorDelegate
    static inline vanta::Event<float> onPurchaseSuccess;                         // PurchaseSuccessDelegate
    static inline vanta::Event<const std::string&, const std::string&> onSMSPaySuccess;  // SMSPaySuccessDelegate
    static inline vanta::Event<std::int32_t, const std::string&> onSMSPayError;  // ErrorDelegate
    static inline vanta::Event<> onSMSPayCancel;                                 // VoidDelegate
    static inline vanta::Event<const std::string&, const JsonValue&> onReceiveUnhandledMessage;  // ReceiveUnhandledMessageDelegate

    // ---- accounts ----
    // Plain login: "Login", or "SwitchAccount" after a Logout until a login succeeds.
    static void Login(LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    // Guest login ("LoginWithUUID") when guest is true, else the plain login.
    static void Login(bool guest, LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    static void Login(std::string_view userName, std::string_view password, LoginSuccessDelegate onLoginSuccess,
                      ErrorDelegate onLoginError);
    static void Register(std::string_view userName, std::string_view password, LoginSuccessDelegate onLoginSuccess,
                         ErrorDelegate onLoginError);
    static void BindAccount(std::string_view userName, std::string_view newUserName, std::string_view newPassword,
                            LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    static void SwitchAccount(LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    static void GooglePlayAppLogin(LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    static void FacebookAppLogin(LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError);
    static void Logout(VoidDelegate onLogout);

    // ---- servers and purchases ----
    static void GetServerList(GetServerListDelegate onGetServerList);
    static void InitServer(std::string_view serverId, InitServerDelegate onInitServer);
    // Native "Purchase"(productId, itemName, price, 10, partnersOrderId).
    static void Purchase(std::string_view productId, std::string_view itemName, std::string_view partnersOrderId,
                         std::int32_t price, PurchaseCompleteDelegate onPurchaseComplete,
                         PurchaseErrorDelegate onPurchaseError, PurchaseSuccessDelegate onPurchaseSuccess);
    // The count is not passed on: the native call is the same as without it.
    static void Purchase(std::string_view productId, std::string_view itemName, std::string_view partnersOrderId,
                         std::int32_t price, std::int32_t count, PurchaseCompleteDelegate onPurchaseComplete,
                         PurchaseErrorDelegate onPurchaseError, PurchaseSuccessDelegate onPurchaseSuccess);

    // ---- without callbacks ----
    static void SetUserIdentifier(std::string_view identifier);
    static std::optional<std::string> GetGooglePlayUserName();
    static std::optional<std::string> GetFacebookUserName();
    // Nothing is sent for a null dictionary or a nil table; an empty one sends an
    // empty map. Values are boxed by VantaSDKUtil::ConvertToJavaObject.
    static void TrackEvent(std::string_view eventName, const std::optional<EventValues>& eventValues);
    static void TrackEvent(std::string_view eventName, const lua::LuaTableRef& eventValues);
    // Sends once per installation: the persistent flag "AppsFlyer_<eventName>" is
    // set (and saved) before the event goes out.
    static void TrackEventOnce(std::string_view eventName, const std::optional<EventValues>& eventValues);
    static void TrackEventOnce(std::string_view eventName, const lua::LuaTableRef& eventValues);
    static void TrackPurchaseEvent(float revenue, std::string_view contentType, std::string_view contentId,
                                   std::string_view currency);
    static void SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                               std::string_view roleLevel, std::int64_t roleCTime);
    static void SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                               std::string_view roleLevel, std::int64_t roleCTime, const std::optional<RoleData>& data);
    static void SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                               std::string_view roleLevel, std::int64_t roleCTime, const lua::LuaTableRef& data);
    static void OpenURL(std::string_view url);
    static std::optional<std::string> GetOpenUUID();
    // Probes the messaging-service class once; only when it exists is the call made.
    static void SetRemoteMessageEnabled(bool enabled);
    static std::optional<std::string> GetSystemLocation();
    static std::optional<std::string> GetSDKLocation();
    static std::optional<std::string> GetSystemLang();
    static std::optional<std::string> GetSDKLang();
    static void SetSDKLocation(std::string_view location);
    static void SetSDKLang(std::string_view lang);
    static std::int32_t GetIndulgeTime();

    // The one-shot registration of up to eleven callbacks (any may be null).
    static void AddDelegates(LoginSuccessDelegate onLoginSuccess, ErrorDelegate onLoginError, VoidDelegate onLogout,
                             GetServerListDelegate onGetServerList, InitServerDelegate onInitServer,
                             PurchaseCompleteDelegate onPurchaseComplete, PurchaseErrorDelegate onPurchaseError,
                             PurchaseSuccessDelegate onPurchaseSuccess, SMSPaySuccessDelegate onSMSPaySuccess,
                             ErrorDelegate onSMSPayError, VoidDelegate onSMSPayCancel);
    // Removes each given delegate from its event.
    static void RemoveDelegates(const LoginSuccessDelegate& onLoginSuccess, const ErrorDelegate& onLoginError,
                                const VoidDelegate& onLogout, const GetServerListDelegate& onGetServerList,
                                const InitServerDelegate& onInitServer,
                                const PurchaseCompleteDelegate& onPurchaseComplete,
                                const PurchaseErrorDelegate& onPurchaseError,
                                const PurchaseSuccessDelegate& onPurchaseSuccess,
                                const SMSPaySuccessDelegate& onSMSPaySuccess, const ErrorDelegate& onSMSPayError,
                                const VoidDelegate& onSMSPayCancel);

    // "enterServer", "createRole", "upgrade", or "unknown" for any other number.
    static const char* GamePhaseText(GamePhase phase) noexcept;

    // Set by Logout; cleared by every "LoginSuccess" message.
    static bool loggedOut() noexcept;
    static void set_loggedOut(bool loggedOut) noexcept;
    // 0 = not probed yet, 1 = the messaging service exists, -1 = it does not.
    static std::int8_t hasMessagingService() noexcept;
    // The native SDK class (null when the native side has none).
    static const native_sdk::JavaClassRef& plugin();

    // Operations of the native SDK that scripts do not reach.
    class Android {
    public:
        static bool HasSimCard();
        static SimCardType GetSimCardType();
        static void SMSPay(std::string_view itemName, std::string_view itemCode, std::int32_t price,
                           SMSPaySuccessDelegate onSMSPaySuccess, ErrorDelegate onSMSPayError,
                           VoidDelegate onSMSPayCancel);
        static void Exit(std::string_view title, std::string_view message, std::string_view txtOk = {},
                         std::string_view txtCancel = {}, bool useCustomExitUI = false);
        static void ShowAchievements();
        static void UnlockAchievements(std::string_view achievementId);
        static void IncrementAchievements(std::string_view achievementId, std::int32_t count);
        static void ShowLeaderboards(std::string_view leaderboardId);
        static void SubmitScore(std::string_view leaderboardId, std::int64_t score);
    };

    // There is no store bridge on this platform: a purchase fails at once.
    class IOS {
    public:
        // Registers the callbacks, then raises onPurchaseError(-2147483648, "", partnersOrderId).
        static void Purchase(std::string_view productId, std::string_view partnersOrderId, std::int32_t count,
                             PurchaseCompleteDelegate onPurchaseComplete, PurchaseErrorDelegate onPurchaseError,
                             PurchaseSuccessDelegate onPurchaseSuccess);
    };

    // Test support: clears the events, the account state and the probe, and
    // binds the native class again on next use.
    static void ResetForTests();

private:
    friend class VantaSDKReceiver;
    static void StaticCall(std::string_view method, const native_sdk::JavaArgs& args = {});
    template <class T>
    static T StaticQuery(std::string_view method);
    static void ActivityCall(std::string_view method, const native_sdk::JavaArgs& args = {});
    static native_sdk::JavaObjectRef NewEventMap();
    static void SendEvent(std::string_view eventName, const native_sdk::JavaObjectRef& map);
    static void SubmitRoleInfo(GamePhase phase, std::string_view roleId, std::string_view roleName,
                               std::string_view roleLevel, std::int64_t roleCTime, const RoleData* data,
                               const lua::LuaTableRef* table);
};

}  // namespace vanta::external
