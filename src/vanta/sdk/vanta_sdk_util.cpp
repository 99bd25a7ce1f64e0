/*
 * Binds the native tools class, the player class and the current activity on first use, then sends
 * calls, queries and error reports to them through Java. The bindings and the hook bookkeeping sit
 * in one process-wide state that the call paths fill through EnsureInitialised before they read
 * it. Errors come in from a log handler and a terminate handler, and both paths end in
 * LogHandledException, which calls the tools class with a reason and a stack text.
 */
#include "vanta/sdk/vanta_sdk_util.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "platform/core/exceptions.h"
#include "platform/engine/services/log.h"
#include "platform/native_sdk/java.h"
#include "platform/core/test_resets.h"

namespace vanta::external {

using native_sdk::Java;

namespace {

// The default values mean "not bound, nothing hooked"; ResetForTests relies on this when it
// assigns a fresh instance.
struct UtilState {
    bool initialised = false;
    VantaSDKUtil::JavaClassRef tools;
    VantaSDKUtil::JavaClassRef player;
    VantaSDKUtil::JavaObjectRef activity;
    engine::Log::Handler logHook;
    bool terminateHooked = false;
    std::terminate_handler previousTerminate = nullptr;
};

// Allocated once and never deleted, so the hooks can still read it while static objects are being
// destroyed at exit.
UtilState& U() {
    static UtilState* s = new UtilState;
    return *s;
}

void OnLogEntry(engine::LogType type, const std::string& message, const std::string& /*stackTrace*/) {
    // The trace that comes with the entry stays out: the reporter gets the text only.
    if (type == engine::LogType::Error || type == engine::LogType::Assert || type == engine::LogType::Exception)
        VantaSDKUtil::LogHandledException(message, "");
}

void OnTerminate() {
    std::terminate_handler previous = U().previousTerminate;
    // Termination can also start without an active exception, for example when a joinable
    // std::thread is destroyed; then there is nothing to report.
    if (std::exception_ptr e = std::current_exception()) {
        try {
            VantaSDKUtil::OnUnhandledException(e);
        } catch (...) {
            // Reporting must never stand in the way of the process ending.
        }
    }
    // A terminate handler must not return, so abort covers both a null previous handler and one
    // that comes back.
    if (previous) previous();
    std::abort();
}

// A vanta::Exception names itself through kind(); other types get their demangled run-time name,
// such as "std::runtime_error" for the raw "St13runtime_error". The demangler allocates with
// malloc, hence std::free as the deleter, and the raw name is the fallback when it fails.
std::string TypeName(const std::exception& e) {
    if (const auto* ve = dynamic_cast<const vanta::Exception*>(&e)) return ve->kind();
    const char* raw = typeid(e).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(raw, nullptr, nullptr, &status), std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

}  // namespace

void VantaSDKUtil::EnsureInitialised() {
    UtilState& u = U();
    if (u.initialised) return;
    u.initialised = true;  // before binding: a log entry on the way must not bind again
    u.tools = Java::FindClass(native_sdk::kToolsClass);
    u.player = Java::FindClass(native_sdk::kPlayerClass);
    // Needs the player class bound just above. The field is read once, so activity() keeps giving
    // this object until a reset.
    u.activity = Java::GetStatic(u.player, native_sdk::kCurrentActivityField).ToObject();

    // The handler is stored because ResetForTests needs it to remove the hook again.
    u.logHook = engine::Log::Handler(&OnLogEntry);
    engine::Log::AddHandler(u.logHook);
    if (!u.terminateHooked) {
        u.terminateHooked = true;
        // The saved handler must be the one installed before ours: if it were OnTerminate itself,
        // chaining to it would recurse without end.
        u.previousTerminate = std::set_terminate(&OnTerminate);
    }
}

void VantaSDKUtil::ResetForTests() {
    UtilState& u = U();
    if (u.logHook) engine::Log::RemoveHandler(u.logHook);
    // Must run before the state is replaced below, which would lose the saved handler.
    if (u.terminateHooked) std::set_terminate(u.previousTerminate);
    u = UtilState();
}

const VantaSDKUtil::JavaClassRef& VantaSDKUtil::toolsPlugin() {
    EnsureInitialised();
    return U().tools;
}

const VantaSDKUtil::JavaClassRef& VantaSDKUtil::playerClass() {
    EnsureInitialised();
    return U().player;
}

const VantaSDKUtil::JavaObjectRef& VantaSDKUtil::activity() {
    EnsureInitialised();
    return U().activity;
}

void VantaSDKUtil::Call(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args) {
    EnsureInitialised();
    Java::Call(plugin, methodName, args);
}

void VantaSDKUtil::CallStatic(const JavaClassRef& plugin, std::string_view methodName, const JavaArgs& args) {
    EnsureInitialised();
    Java::CallStatic(plugin, methodName, args);
}

// ClassOf gives a null class for a null object, so that null is what Java::CallStatic receives.
void VantaSDKUtil::CallStatic(const JavaObjectRef& plugin, std::string_view methodName, const JavaArgs& args) {
    EnsureInitialised();
    Java::CallStatic(ClassOf(plugin), methodName, args);
}

void VantaSDKUtil::Call(std::string_view methodName, const JavaArgs& args) { Call(activity(), methodName, args); }

void VantaSDKUtil::CallStatic(std::string_view methodName, const JavaArgs& args) {
    CallStatic(activity(), methodName, args);
}

VantaSDKUtil::JavaObjectRef VantaSDKUtil::ConvertToJavaObject(const SdkValue& value) {
    EnsureInitialised();
    using K = SdkValue::Kind;
    switch (value.kind()) {
        case K::Null: return Java::New(native_sdk::kObjectClass);
        case K::Int16: return Java::New(native_sdk::kShortClass, {JavaValue(value.AsInt16())});
        case K::Int32: return Java::New(native_sdk::kIntegerClass, {JavaValue(value.AsInt32())});
        case K::Int64: return Java::New(native_sdk::kLongClass, {JavaValue(value.AsInt64())});
        case K::Single: return Java::New(native_sdk::kFloatClass, {JavaValue(value.AsSingle())});
        case K::Double: return Java::New(native_sdk::kDoubleClass, {JavaValue(value.AsDouble())});
        case K::Boolean: return Java::New(native_sdk::kBooleanClass, {JavaValue(value.AsBoolean())});
        // Kinds without a case of their own end here, so a kind added to SdkValue travels as text
        // until it gets one.
        default: return Java::New(native_sdk::kStringClass, {JavaValue(value.ToString())});
    }
}

// The optional result keeps a Java null (nullopt) apart from an empty string.
std::optional<std::string> VantaSDKUtil::ToolsQuery(std::string_view method) {
    return CallStatic<std::optional<std::string>>(toolsPlugin(), method);
}

std::optional<std::string> VantaSDKUtil::GetPackageName() { return ToolsQuery("GetPackageName"); }
std::optional<std::string> VantaSDKUtil::GetPackageVersion() { return ToolsQuery("GetPackageVersion"); }
std::optional<std::string> VantaSDKUtil::GetPackagePath() { return ToolsQuery("GetPackagePath"); }
std::optional<std::string> VantaSDKUtil::GetPackageSignature() { return ToolsQuery("GetPackageSignature"); }
std::optional<std::string> VantaSDKUtil::GetPersistentDataPath() { return ToolsQuery("GetPersistentDataPath"); }
std::optional<std::string> VantaSDKUtil::GetInternalDataPath() { return ToolsQuery("GetInternalDataPath"); }
std::optional<std::string> VantaSDKUtil::GetObbPath() { return ToolsQuery("GetObbPath"); }

std::optional<std::string> VantaSDKUtil::GetPackageMetaData(std::string_view name) {
    return CallStatic<std::optional<std::string>>(toolsPlugin(), "GetPackageMetaData", {JavaValue(name)});
}

void VantaSDKUtil::SetClipboardData(std::string_view data) {
    CallStatic(toolsPlugin(), "SetClipboardData", {JavaValue(data)});
}

void VantaSDKUtil::AddLocalNotification(std::int32_t type, std::string_view content, std::int64_t deltaSeconds,
                                        std::int64_t intervalSeconds) {
    CallStatic(toolsPlugin(), "AddLocalNotification",
               {JavaValue(type), JavaValue(content), JavaValue(deltaSeconds), JavaValue(intervalSeconds)});
}

void VantaSDKUtil::RemoveLocalNotification(std::int32_t type) {
    CallStatic(toolsPlugin(), "RemoveLocalNotification", {JavaValue(type)});
}

// A std::runtime_error holding "disk full" is reported as "std::runtime_error: disk full".
void VantaSDKUtil::LogHandledException(const std::exception& e) {
    LogHandledException(TypeName(e) + ": " + e.what(), "");
}

void VantaSDKUtil::LogHandledException(std::string_view reason, std::string_view stack) {
    CallStatic(toolsPlugin(), "LogHandledException", {JavaValue(reason), JavaValue(stack)});
}

void VantaSDKUtil::OnUnhandledException(std::exception_ptr e) {
    if (!e) return;
    try {
        // Rethrowing is the way to reach the object behind an exception_ptr. The catch-all below
        // ends other types quietly, but it does not cover a throw from the reporting inside the
        // first handler; OnTerminate catches that one.
        std::rethrow_exception(e);
    } catch (const vanta::Exception& ex) {
        // Exactly the base type; the derived kinds are not reported here.
        if (typeid(ex) == typeid(vanta::Exception)) LogHandledException(ex);
    } catch (...) {
    }
}

namespace {
// The initialiser registers the reset during static initialisation, before any test asks for it.
[[maybe_unused]] const bool kTestReset = TestResets::Add("VantaSDKUtil", 660, &VantaSDKUtil::ResetForTests);
}  // namespace

}  // namespace vanta::external
