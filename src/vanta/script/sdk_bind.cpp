// "Vanta.External.VantaSDK" and "Vanta.External.VantaSDKUtil", and the locale's
// variadic GetText.
#include <string>
#include <vector>

#include "platform/core/format.h"
#include "platform/lua/lua_binding.h"
#include "vanta/locale/locale.h"
#include "vanta/script/script_internal.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace vanta::lua {

// Registers the SDK classes for scripts, and holds the hand-written conversions between Lua values
// and C++ that they and the locale need. Calls from scripts come in through registered lambdas,
// which turn optional callbacks into delegates and Lua argument lists into native ones before the
// static SDK functions run. Variadic GetText bypasses the class binder: it reads the Lua stack
// itself, gathers format arguments, and raises its error in a thin outer function once the C++
// work is over. JSON goes the other way, built recursively so that one value is left on the stack
// for the code that pushed it.
void Stack<vanta::JsonValue>::Push(lua_State* L, const vanta::JsonValue& v) {
    // Reserved again at each level of nesting, because a table and a key stay on the stack while
    // the value inside them is being built. If Lua can't grow the stack, this raises a Lua error
    // instead of writing past its end.
    luaL_checkstack(L, 4, "JSON value too deep");
    if (v.IsBoolean()) {
        lua_pushboolean(L, v.AsBoolean() ? 1 : 0);
    } else if (v.IsInteger()) {
        // lua_Integer is signed, so the upper half of the unsigned range would turn negative in a
        // cast. A double keeps the sign and size but has 53 bits of precision: 9007199254740993
        // arrives as 9007199254740992.
        if (v.kind() == JsonKind::UInt64) {
            lua_pushnumber(L, v.AsDouble());
        } else {
            // Kept as a Lua integer, so 5 prints as "5" and not "5.0". That is why IsInteger is
            // tested ahead of IsNumber.
            lua_pushinteger(L, static_cast<lua_Integer>(v.AsInt64()));
        }
    } else if (v.IsNumber()) {
        lua_pushnumber(L, v.AsDouble());
    } else if (v.IsString()) {
        std::string_view s = v.AsString();
        // The length is passed explicitly, so text with embedded zero bytes arrives whole.
        lua_pushlstring(L, s.data(), s.size());
    } else if (v.IsArray()) {
        auto items = v.items();
        // The size is a hint that saves rehashing while the array fills; an empty array still
        // becomes an empty table, not nil.
        lua_createtable(L, static_cast<int>(items.size()), 0);
        lua_Integer i = 0;
        for (const JsonValue& e : items) {
            Push(L, e);
            // The index advances for null elements too, which keeps later elements at their place:
            // [1, null, 3] becomes t[1] = 1 and t[3] = 3 with a hole at 2. Scripts should not
            // count on the # operator for such arrays.
            lua_rawseti(L, -2, ++i);
        }
    } else if (v.IsObject()) {
        auto members = v.members();
        lua_createtable(L, 0, static_cast<int>(members.size()));
        for (const JsonMember& m : members) {
            std::string_view k = m.name();
            lua_pushlstring(L, k.data(), k.size());
            Push(L, m.value);
            // The table is at -3 here, below the key and the value, and rawset pops those two. A
            // null member stores nil, so its key is absent from the table; when a name occurs
            // twice, the later member wins.
            lua_rawset(L, -3);
        }
    } else {
        // The fallback must push something as well, since the array and object branches store
        // whatever is on top after the recursive call.
        lua_pushnil(L);
    }
}

}  // namespace vanta::lua

namespace vanta::script {

namespace {

using lua::LuaState;
using external::VantaSDK;
using external::VantaSDKUtil;
using native_sdk::JavaArgs;
using native_sdk::JavaValue;

// Runs under lua_pcall from ToFormatArg. luaL_tolstring honours __tostring and may raise, both
// from the metamethod itself and when that returns something other than a string.
int ToStringInLua(lua_State* L) {
    luaL_tolstring(L, 1, nullptr);
    return 1;
}

// Turns one stack slot into a format argument and leaves the stack height as it found it, also
// when it throws. The index must be positive: the default branch pushes before it reads the slot,
// which would shift a negative index.
FormatArg ToFormatArg(lua_State* L, int idx) {
    switch (lua_type(L, idx)) {
        case LUA_TNONE:
        case LUA_TNIL: return FormatArg();
        case LUA_TBOOLEAN: return FormatArg(lua_toboolean(L, idx) != 0);
        case LUA_TNUMBER:
            // The integer subtype is tested first so that 3 is formatted as an integer and 3.0 as
            // a double; whole 64-bit integers also keep their low digits this way.
            if (lua_isinteger(L, idx)) return FormatArg(static_cast<std::int64_t>(lua_tointeger(L, idx)));
            return FormatArg(static_cast<double>(lua_tonumber(L, idx)));
        default: {
            // Strings, and the __tostring of objects. A __tostring may raise, so it runs
            // in a protected call: its error must not unwind the caller's C++ frames.
            lua_pushcfunction(L, &ToStringInLua);
            // The protected call consumes the function and its argument, so a copy of the value is
            // passed and the original slot stays for the caller.
            lua_pushvalue(L, idx);
            if (lua_pcall(L, 1, 1, 0) != LUA_OK) {
                // The message is copied before the pop, because the popped string may be
                // collected. An error object need not be a string, hence the fixed text for the
                // other cases.
                std::string message = lua_isstring(L, -1) ? lua_tostring(L, -1) : "__tostring failed";
                lua_pop(L, 1);
                throw ScriptError(message);
            }
            std::size_t n = 0;
            const char* s = lua_tolstring(L, -1, &n);
            // Copied with its length while the Lua string is still on the stack; after the pop
            // nothing keeps the pointer valid.
            std::string text(s ? s : "", n);
            lua_pop(L, 1);
            return FormatArg(std::move(text));
        }
    }
}

// All C++ work happens here, so nothing with a destructor is alive when the
// caller raises the Lua error.
int GetTextImpl(lua_State* L) noexcept {
    // This function is noexcept, so an exception that got out would terminate the process. The two
    // handlers turn it into an error message on the Lua stack and a negative result, which
    // LocaleGetText acts on.
    try {
        // Checked before lua_tolstring, which turns a number into a string in place.
        if (lua_type(L, 1) != LUA_TSTRING)
            return lua::RaiseError(L, "Vanta.Locale.GetText: argument 1 must be string, got " +
                                                      std::string(luaL_typename(L, 1)));
        std::size_t n = 0;
        const char* key = lua_tolstring(L, 1, &n);
        // Read once before the loop; ToFormatArg pushes and pops in balance, so the count stays
        // right while arguments are converted.
        const int top = lua_gettop(L);
        std::string text;
        // With the key alone, the overload without arguments is used. GetText("k", nil) has a top
        // of 2 and takes the other branch, with one empty argument.
        if (top == 1) {
            text = Locale::GetText(std::string_view(key, n));
        } else {
            std::vector<FormatArg> args;
            args.reserve(static_cast<std::size_t>(top - 1));
            // Slot 2 becomes argument 0, slot 3 argument 1, and so on. A nil in the middle still
            // adds an empty argument, so the placeholders after it keep their numbers.
            for (int i = 2; i <= top; ++i) args.push_back(ToFormatArg(L, i));
            text = Locale::GetText(std::string_view(key, n), std::span<const FormatArg>(args));
        }
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    } catch (const std::exception& e) {
        return lua::RaiseError(L, std::string("Vanta.Locale.GetText: ") + e.what());
    } catch (...) {
        return lua::RaiseError(L, "Vanta.Locale.GetText failed");
    }
}

// Script values as native call arguments: booleans, Integer for integers that
// fit 32 bits (Long beyond), Double for other numbers, strings; nil is null.
JavaValue ToJava(const lua::LuaRef& v) {
    switch (v.type()) {
        case LUA_TNIL: return JavaValue();
        case LUA_TBOOLEAN: return JavaValue(v.As<bool>());
        case LUA_TNUMBER: {
            // Both number subtypes are read as a double, unlike in ToFormatArg, so what counts is
            // whether the value is whole: 5.0 and 5 give the same native argument.
            double d = v.As<double>();
            if (d == static_cast<double>(static_cast<std::int64_t>(d)) && d >= -9.2e18 && d <= 9.2e18) {
                auto i = static_cast<std::int64_t>(d);
                // The width follows the value, and the native method must accept the type chosen:
                // 7 becomes an Integer, 3000000000 is above 2147483647 and becomes a Long, 0.5
                // becomes a Double.
                if (i >= INT32_MIN && i <= INT32_MAX) return JavaValue(static_cast<std::int32_t>(i));
                return JavaValue(i);
            }
            return JavaValue(d);
        }
        case LUA_TSTRING: return JavaValue(v.As<std::string>());
        // Tables, functions and userdata end here. The arguments are converted before the native
        // call starts, so one bad argument means that the call isn't made.
        default: throw ArgumentException("native call arguments are nil, booleans, numbers or strings, got " + v.typeName(), "args");
    }
}

// Keeps the order of the script's list. A missing list gives an empty one, the same as passing {}.
JavaArgs ToJavaArgs(const std::optional<std::vector<lua::LuaRef>>& args) {
    JavaArgs out;
    if (args)
        for (const lua::LuaRef& a : *args) out.push_back(ToJava(a));
    return out;
}

}  // namespace

// Kept apart from GetTextImpl because lua_error leaves by a jump that may skip destructors. Here
// just an int is alive when that happens, so nothing leaks.
int LocaleGetText(lua_State* L) {
    int r = GetTextImpl(L);
    // A negative result means the message is already on top of the stack, where lua_error takes it
    // from; otherwise r is the number of results.
    if (r < 0) return lua_error(L);
    return r;
}

// Registers the SDK class together with its nested value type and enumerations. The names are what
// scripts type and the .Args lists name the parameters of the entry just before them, so the order
// of the chain matters.
void BindVantaSDK(LuaState& s) {
    using S = VantaSDK;
    lua::ValueClass<S::Server>(s, "Vanta.External.VantaSDK.Server")
        .Ctor<>()
        .Field("id", &S::Server::id)
        .Field("productId", &S::Server::productId)
        .Field("regionId", &S::Server::regionId)
        .Field("runningStatus", &S::Server::runningStatus)
        .Field("onlineStatus", &S::Server::onlineStatus)
        .Field("activitiesStatus", &S::Server::activitiesStatus)
        .Field("serverName", &S::Server::serverName)
        .Field("serverHost", &S::Server::serverHost)
        .Field("serverPort", &S::Server::serverPort)
        .Field("serverDate", &S::Server::serverDate)
        .Field("serverStatus", &S::Server::serverStatus)
        .Field("serverUrl", &S::Server::serverUrl)
        .Field("tqCheckServer", &S::Server::tqCheckServer)
        .Field("inited", &S::Server::inited)
        .Field("initedtime", &S::Server::initedtime);
    lua::Enum<S::GamePhase>(s, "Vanta.External.VantaSDK.GamePhase")
        .Value("EnterGame", S::GamePhase::EnterGame)
        .Value("CreateRole", S::GamePhase::CreateRole)
        .Value("UpdateRole", S::GamePhase::UpdateRole);
    lua::Enum<S::SimCardType>(s, "Vanta.External.VantaSDK.SimCardType")
        .Value("NONE", S::SimCardType::NONE)
        .Value("CHINAMOBILE", S::SimCardType::CHINAMOBILE)
        .Value("CHINAUNICOM", S::SimCardType::CHINAUNICOM)
        .Value("CHINATELECOM", S::SimCardType::CHINATELECOM);

    // Every callback of these operations may be nil: the answer then only reaches
    // the handlers attached to the SDK's events.
    using LS = std::optional<S::LoginSuccessDelegate>;
    using ED = std::optional<S::ErrorDelegate>;
    using PC = std::optional<S::PurchaseCompleteDelegate>;
    using PE = std::optional<S::PurchaseErrorDelegate>;
    using PS = std::optional<S::PurchaseSuccessDelegate>;
    // Takes the delegate out of the optional, or makes an empty one when the script gave nil. It
    // moves from its argument, so each optional may be passed through it once.
    const auto cb = [](auto&& d) { return d ? std::move(*d) : std::remove_cvref_t<decltype(*d)>(); };
    // Functions with several overloads are wrapped in lambdas, since &S::Login alone doesn't say
    // which one is meant; those with a single signature can go through NullableCallbacks. The
    // three Login forms differ in what leads: callbacks, a boolean, or two strings.
    lua::Class<S>(s, "Vanta.External.VantaSDK")
        .StaticMethod("Login", [cb](LS ok, ED err) { S::Login(cb(ok), cb(err)); })
        .Args("onLoginSuccess", "onLoginError")
        .StaticMethod("Login", [cb](bool guest, LS ok, ED err) { S::Login(guest, cb(ok), cb(err)); })
        .Args("guest", "onLoginSuccess", "onLoginError")
        .StaticMethod("Login", [cb](std::string_view user, std::string_view pwd, LS ok, ED err) {
            S::Login(user, pwd, cb(ok), cb(err));
        }).Args("userName", "password", "onLoginSuccess", "onLoginError")
        .StaticMethod("Register", lua::NullableCallbacks<&S::Register>()).Args("userName", "password", "onLoginSuccess", "onLoginError")
        .StaticMethod("BindAccount", lua::NullableCallbacks<&S::BindAccount>())
        .Args("userName", "newUserName", "newPassword", "onLoginSuccess", "onLoginError")
        .StaticMethod("SwitchAccount", lua::NullableCallbacks<&S::SwitchAccount>()).Args("onLoginSuccess", "onLoginError")
        .StaticMethod("GooglePlayAppLogin", lua::NullableCallbacks<&S::GooglePlayAppLogin>()).Args("onLoginSuccess", "onLoginError")
        .StaticMethod("FacebookAppLogin", lua::NullableCallbacks<&S::FacebookAppLogin>()).Args("onLoginSuccess", "onLoginError")
        .StaticMethod("Logout", lua::NullableCallbacks<&S::Logout>()).Args("onLogout")
        .StaticMethod("GetServerList", lua::NullableCallbacks<&S::GetServerList>()).Args("onGetServerList")
        .StaticMethod("InitServer", lua::NullableCallbacks<&S::InitServer>()).Args("serverId", "onInitServer")
        .StaticMethod("Purchase", [cb](std::string_view product, std::string_view item, std::string_view order, std::int32_t price,
                                       PC c, PE e, PS ok) { S::Purchase(product, item, order, price, cb(c), cb(e), cb(ok)); })
        .Args("productId", "itemName", "partnersOrderId", "price", "onPurchaseComplete", "onPurchaseError", "onPurchaseSuccess")
        .StaticMethod("Purchase", [cb](std::string_view product, std::string_view item, std::string_view order, std::int32_t price,
                                       std::int32_t count, PC c, PE e, PS ok) {
            // Differs from the form above by the count in fifth place, a number where the other
            // has a callback or nil.
            S::Purchase(product, item, order, price, count, cb(c), cb(e), cb(ok));
        }).Args("productId", "itemName", "partnersOrderId", "price", "count", "onPurchaseComplete", "onPurchaseError", "onPurchaseSuccess")
        .StaticMethod("SetUserIdentifier", &S::SetUserIdentifier).Args("identifier")
        .StaticMethod("GetGooglePlayUserName", &S::GetGooglePlayUserName)
        .StaticMethod("GetFacebookUserName", &S::GetFacebookUserName)
        .StaticMethod("TrackEvent", [](std::string_view name, const lua::LuaTableRef& values) { S::TrackEvent(name, values); })
        .Args("eventName", "eventValues: table<string, any>?")
        .StaticMethod("TrackEventOnce",
                      [](std::string_view name, const lua::LuaTableRef& values) { S::TrackEventOnce(name, values); })
        .Args("eventName", "eventValues: table<string, any>?")
        .StaticMethod("TrackPurchaseEvent", &S::TrackPurchaseEvent).Args("revenue", "contentType", "contentId", "currency")
        .StaticMethod("SubmitRoleInfo", [](S::GamePhase phase, std::string_view id, std::string_view name, std::string_view level,
                                           std::int64_t ctime, std::optional<lua::LuaTableRef> data) {
            // Without a table the shorter overload is called, rather than passing an empty table,
            // so what missing data means is left to the SDK.
            if (data)
                S::SubmitRoleInfo(phase, id, name, level, ctime, *data);
            else
                S::SubmitRoleInfo(phase, id, name, level, ctime);
        }).Args("phase", "roleId", "roleName", "roleLevel", "roleCTime", "data: table<string, string>")
        .StaticMethod("OpenURL", &S::OpenURL).Args("url")
        .StaticMethod("GetOpenUUID", &S::GetOpenUUID)
        .StaticMethod("SetRemoteMessageEnabled", &S::SetRemoteMessageEnabled).Args("enabled")
        .StaticMethod("GetSystemLocation", &S::GetSystemLocation)
        .StaticMethod("GetSDKLocation", &S::GetSDKLocation)
        .StaticMethod("GetSystemLang", &S::GetSystemLang)
        .StaticMethod("GetSDKLang", &S::GetSDKLang)
        .StaticMethod("SetSDKLocation", &S::SetSDKLocation).Args("location")
        .StaticMethod("SetSDKLang", &S::SetSDKLang).Args("lang")
        .StaticMethod("GetIndulgeTime", &S::GetIndulgeTime)
        .StaticEvent("onLoginSuccess", S::onLoginSuccess).Args("pxsso", "pxperson", "userName", "userId")
        .StaticEvent("onLoginError", S::onLoginError).Args("retCode", "retMsg")
        .StaticEvent("onLogout", S::onLogout)
        .StaticEvent("onWebClose", S::onWebClose)
        .StaticEvent("onGetServerList", S::onGetServerList).Args("serverList")
        .StaticEvent("onInitServer", S::onInitServer).Args("serverId")
        .StaticEvent("onPurchaseComplete", S::onPurchaseComplete).Args("partnersOrderId")
        .StaticEvent("onPurchaseError", S::onPurchaseError).Args("retCode", "retMsg", "partnersOrderId")
        .StaticEvent("onPurchaseSuccess", S::onPurchaseSuccess).Args("money")
        .StaticEvent("onSMSPaySuccess", S::onSMSPaySuccess).Args("itemCode", "channel")
        .StaticEvent("onSMSPayError", S::onSMSPayError).Args("retCode", "retMsg")
        .StaticEvent("onSMSPayCancel", S::onSMSPayCancel)
        .StaticEvent("onReceiveUnhandledMessage", S::onReceiveUnhandledMessage).Args("op", "data");
}

// Registers the platform helpers. An argument list comes in as one Lua table of mixed values,
// which ToJavaArgs converts element by element.
void BindVantaSDKUtil(LuaState& s) {
    using U = VantaSDKUtil;
    using Args = std::optional<std::vector<lua::LuaRef>>;
    // The lambdas for Call and CallStatic return nothing, so scripts get no result from a native
    // method through them. LogHandledException has two forms told apart by argument count: a
    // message alone, or a reason with a stack text.
    lua::Class<U>(s, "Vanta.External.VantaSDKUtil")
        // On the current activity: Call(methodName [, {args...}]).
        .StaticMethod("Call", [](std::string_view method, const Args& args) { U::Call(method, ToJavaArgs(args)); })
        .Args("methodName", "args")
        .StaticMethod("CallStatic", [](std::string_view method, const Args& args) { U::CallStatic(method, ToJavaArgs(args)); })
        .Args("methodName", "args")
        .StaticMethod("GetPackageName", &U::GetPackageName)
        .StaticMethod("GetPackageVersion", &U::GetPackageVersion)
        .StaticMethod("GetPackagePath", &U::GetPackagePath)
        .StaticMethod("GetPackageSignature", &U::GetPackageSignature)
        .StaticMethod("GetPersistentDataPath", &U::GetPersistentDataPath)
        .StaticMethod("GetInternalDataPath", &U::GetInternalDataPath)
        .StaticMethod("GetObbPath", &U::GetObbPath)
        .StaticMethod("GetPackageMetaData", &U::GetPackageMetaData).Args("name")
        .StaticMethod("SetClipboardData", &U::SetClipboardData).Args("data")
        .StaticMethod("AddLocalNotification", &U::AddLocalNotification).Args("type", "content", "deltaSeconds", "intervalSeconds")
        .StaticMethod("RemoveLocalNotification", &U::RemoveLocalNotification).Args("type")
        // One argument: a script error's message, reported as a ScriptError.
        .StaticMethod("LogHandledException", [](std::string_view message) { U::LogHandledException(ScriptError(std::string(message))); })
        .Args("message")
        .StaticMethod("LogHandledException", [](std::string_view reason, std::string_view stack) { U::LogHandledException(reason, stack); })
        .Args("reason", "stack");
}

}  // namespace vanta::script
