// VantaSDKUtil: every call into the native side goes through here (by class, by
// object, by method name), with the conversions of values to native objects,
// the package and device queries of the maker's tools class, and the forwarding
// of managed-side errors to the native crash reporter.
//
// First use binds the tools class, the engine's player class and its current
// activity (the target of every activity call), then installs two process hooks:
// error, assertion and exception log entries go to the crash reporter, and so do
// unhandled exceptions whose type is exactly vanta::Exception.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/native_sdk/java.h"
#include "vanta/sdk/sdk_value.h"

namespace vanta::external {

class VantaSDKUtil {
public:
    using JavaValue = native_sdk::JavaValue;
    using JavaArgs = native_sdk::JavaArgs;
    using JavaClassRef = native_sdk::JavaClassRef;
    using JavaObjectRef = native_sdk::JavaObjectRef;

    // Instance call on `plugin`; nothing happens when it is null. The typed form
    // converts the result to T (bool, 32/64-bit integers, float, double,
    // std::string, std::optional<std::string>, JavaObjectRef or JavaValue), or
    // gives T's empty value when `plugin` is null.
    static void Call(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args = {});
    template <class T>
    static T Call(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args = {}) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::Call(plugin, methodName, args));
    }
    // Static call on the class `plugin` (or on the class of the object `plugin`).
    static void CallStatic(const JavaClassRef& plugin, std::string_view methodName, const JavaArgs& args = {});
    static void CallStatic(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args = {});
    template <class T>
    static T CallStatic(const JavaClassRef& plugin, std::string_view methodName, const JavaArgs& args = {}) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::CallStatic(plugin, methodName, args));
    }
    template <class T>
    static T CallStatic(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args = {}) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::CallStatic(ClassOf(plugin), methodName, args));
    }
    // The same on the current activity.
    static void Call(std::string_view methodName, const JavaArgs& args = {});
    static void CallStatic(std::string_view methodName, const JavaArgs& args = {});
    template <class T>
    static T Call(std::string_view methodName, const JavaArgs& args = {}) {
        return Call<T>(activity(), methodName, args);
    }
    template <class T>
    static T CallStatic(std::string_view methodName, const JavaArgs& args = {}) {
        return CallStatic<T>(activity(), methodName, args);
    }

    // Native fields. With a null plugin a read gives T's empty value and a write
    // does nothing; the forms without a plugin use the current activity.
    template <class T>
    static T Get(const JavaObjectRef& plugin, std::string_view fieldName) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::Get(plugin, fieldName));
    }
    template <class T>
    static T GetStatic(const JavaClassRef& plugin, std::string_view fieldName) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::GetStatic(plugin, fieldName));
    }
    template <class T>
    static T GetStatic(const JavaObjectRef& plugin, std::string_view fieldName) {
        EnsureInitialised();
        return FromJava<T>(native_sdk::Java::GetStatic(ClassOf(plugin), fieldName));
    }
    template <class T>
    static void Set(const JavaObjectRef& plugin, std::string_view fieldName, T val) {
        EnsureInitialised();
        native_sdk::Java::Set(plugin, fieldName, JavaValue(std::move(val)));
    }
    template <class T>
    static void SetStatic(const JavaClassRef& plugin, std::string_view fieldName, T val) {
        EnsureInitialised();
        native_sdk::Java::SetStatic(plugin, fieldName, JavaValue(std::move(val)));
    }
    template <class T>
    static void SetStatic(const JavaObjectRef& plugin, std::string_view fieldName, T val) {
        EnsureInitialised();
        native_sdk::Java::SetStatic(ClassOf(plugin), fieldName, JavaValue(std::move(val)));
    }
    template <class T>
    static T Get(std::string_view fieldName) {
        return Get<T>(activity(), fieldName);
    }
    template <class T>
    static T GetStatic(std::string_view fieldName) {
        return GetStatic<T>(activity(), fieldName);
    }
    template <class T>
    static void Set(std::string_view fieldName, T val) {
        Set<T>(activity(), fieldName, std::move(val));
    }
    template <class T>
    static void SetStatic(std::string_view fieldName, T val) {
        SetStatic<T>(activity(), fieldName, std::move(val));
    }

    // A new native object for the value: null -> "java.lang.Object", 16/32/64-bit
    // integers -> Short / Integer / Long, Single -> Float, Double -> Double,
    // booleans -> Boolean, anything else -> String of the value's text.
    static JavaObjectRef ConvertToJavaObject(const SdkValue& value);

    // Queries of the tools class (nullopt when it is missing or answers null).
    static std::optional<std::string> GetPackageName();
    static std::optional<std::string> GetPackageVersion();
    static std::optional<std::string> GetPackagePath();
    static std::optional<std::string> GetPackageSignature();
    static std::optional<std::string> GetPersistentDataPath();
    static std::optional<std::string> GetInternalDataPath();
    // Feeds "App.obbPath" at launch; nullopt when there is no expansion file.
    static std::optional<std::string> GetObbPath();
    static std::optional<std::string> GetPackageMetaData(std::string_view name);
    static void SetClipboardData(std::string_view data);
    static void AddLocalNotification(std::int32_t type, std::string_view content, std::int64_t deltaSeconds,
                                     std::int64_t intervalSeconds);
    static void RemoveLocalNotification(std::int32_t type);

    // reason = "<type name>: <message>", stack = "" (C++ exceptions carry no trace).
    static void LogHandledException(const std::exception& e);
    static void LogHandledException(std::string_view reason, std::string_view stack);

    // The unhandled-exception hook: reports the exception when its run-time type
    // is exactly vanta::Exception. The process hook (std::terminate) calls it; a
    // host's last-chance catch may call it too.
    static void OnUnhandledException(std::exception_ptr e);

    static const JavaClassRef& toolsPlugin();
    static const JavaClassRef& playerClass();
    // The current activity (null when the native side has none).
    static const JavaObjectRef& activity();

    // Makes sure the classes are bound and the hooks installed.
    static void EnsureInitialised();
    // Test support: drops the bindings and removes the hooks; the next use binds again.
    static void ResetForTests();

    // Native value -> T, with T's empty value for a Java null.
    template <class T>
    static T FromJava(const JavaValue& v) {
        using D = std::remove_cvref_t<T>;
        if constexpr (std::is_void_v<D>) {
            return;
        } else if constexpr (std::is_same_v<D, JavaValue>) {
            return v;
        } else if constexpr (std::is_same_v<D, JavaObjectRef>) {
            return v.ToObject();
        } else if constexpr (std::is_same_v<D, std::optional<std::string>>) {
            if (v.IsNull()) return std::nullopt;
            return v.ToString();
        } else {
            if (v.IsNull()) return D{};
            if constexpr (std::is_same_v<D, bool>) return v.ToBoolean();
            else if constexpr (std::is_same_v<D, std::string>) return v.ToString();
            else if constexpr (std::is_same_v<D, float>) return v.ToFloat();
            else if constexpr (std::is_same_v<D, double>) return v.ToDouble();
            else if constexpr (std::is_integral_v<D> && sizeof(D) <= 4) return static_cast<D>(v.ToInt());
            else if constexpr (std::is_integral_v<D>) return static_cast<D>(v.ToLong());
            else static_assert(sizeof(D) == 0, "no conversion from a native value to this type");
        }
    }

private:
    static JavaClassRef ClassOf(const JavaObjectRef& obj) { return obj ? obj->javaClass() : nullptr; }
    static std::optional<std::string> ToolsQuery(std::string_view method);
};

}  // namespace vanta::external
