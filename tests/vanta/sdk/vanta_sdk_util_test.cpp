// Device utilities: calls by class, object and name, fields, value boxing, the
// tools class's queries and the crash reporter hooks.
#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"
#include "sdk_world.h"

using namespace vanta;
using namespace vanta::external;
using native_sdk::CrashReport;
using native_sdk::Java;
using native_sdk::JavaArgs;
using native_sdk::JavaValue;
using native_sdk::NativeSdk;
using engine::Log;
using engine::LogType;

namespace {

class VantaSDKUtilTest : public test::SdkWorld {};

// Joins the reason and the stack of each report with "|", so one vector comparison checks count,
// order and both texts. An entry ending in "|" had an empty stack, as in "boom|".
std::vector<std::string> Reasons() {
    std::vector<std::string> out;
    for (const CrashReport& r : NativeSdk::crashReports()) out.push_back(r.reason + "|" + r.stack);
    return out;
}

}  // namespace

TEST_F(VantaSDKUtilTest, ConvertToJavaObjectBoxesByKind) {
    struct Case {
        SdkValue value;
        const char* className;
        const char* describe;
    };
    // The rows pin the edge cases too: an empty value still yields an object, a plain
    // java.lang.Object, and a list becomes a string of its elements, "[]" when there are none. 1
    // << 33 is 8589934592, too big for 32 bits, so a narrowing on the way to Long would show. 0.25
    // and 2.5 have exact binary forms, so their text has no rounding noise.
    const Case cases[] = {
        {SdkValue(), "java.lang.Object", "java.lang.Object"},
        {SdkValue(std::int16_t(-2)), "java.lang.Short", "Short(-2)"},
        {SdkValue(7), "java.lang.Integer", "Integer(7)"},
        {SdkValue(std::int64_t(1) << 33), "java.lang.Long", "Long(8589934592)"},
        {SdkValue(0.25f), "java.lang.Float", "Float(0.25)"},
        {SdkValue(2.5), "java.lang.Double", "Double(2.5)"},
        {SdkValue(true), "java.lang.Boolean", "Boolean(true)"},
        {SdkValue("text"), "java.lang.String", "\"text\""},
        {SdkValue(std::vector<SdkValue>{1, "a", 2.5}), "java.lang.String", "\"[1, a, 2.5]\""},
        {SdkValue(std::vector<SdkValue>{}), "java.lang.String", "\"[]\""},
        {SdkValue::Other("table", "table: 0x1"), "java.lang.String", "\"table: 0x1\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.describe);
        auto obj = VantaSDKUtil::ConvertToJavaObject(c.value);
        ASSERT_TRUE(obj);
        EXPECT_EQ(obj->className(), c.className);
        EXPECT_EQ(obj->Describe(), c.describe);
        // With start position 0, rfind can match only at the very beginning: it gives 0 when the
        // last recorded call starts with, say, "new java.lang.Short(" and npos otherwise. The
        // constructor arguments after the bracket are left open.
        EXPECT_EQ(LastCall().rfind(std::string("new ") + c.className + "(", 0), 0u);
    }
}

TEST_F(VantaSDKUtilTest, ErrorLogEntriesReachTheNativeCrashReporter) {
    VantaSDKUtil::EnsureInitialised();
    Log::SetStackTraceLogType(LogType::Error, true);
    Log::Info("just saying");
    Log::Warning("careful");
    Log::Error("boom");
    Log::Assert("assumption broke");
    Log::Exception(InvalidOperationException("bad state"));
    // Info and Warning are filtered out, so five entries leave three reports, in logging order. An
    // exception entry is reported as type name, colon and message.
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"boom|", "assumption broke|", "InvalidOperationException: bad state|"}));
    // The stack is passed as an empty string, not left out, so the Java method always gets two
    // arguments here.
    EXPECT_EQ(Calls("LogHandledException").front(),
              "static com.pelnix.vanta.VantaTools.LogHandledException(\"boom\", \"\")");

    // Reset unhooks: nothing more reaches the reporter.
    VantaSDKUtil::ResetForTests();
    Log::Error("after reset");
    // Still the three from before: the reset stops new reports but keeps those already collected.
    EXPECT_EQ(NativeSdk::crashReports().size(), 3u);
}

TEST_F(VantaSDKUtilTest, HandledExceptionsAreReportedWithTheirTypeName) {
    VantaSDKUtil::LogHandledException(vanta::Exception("plain"));
    VantaSDKUtil::LogHandledException(ArgumentNullException("buffer", "ArgumentNull_Buffer"));
    VantaSDKUtil::LogHandledException(std::runtime_error("std error"));
    VantaSDKUtil::LogHandledException("reason", "at line 3");
    // The exception overloads build the reason from type name and message and leave the stack
    // empty, while the two-string overload passes both through unchanged. Types from the vanta
    // namespace appear without their qualifier, but std::runtime_error keeps it. For
    // ArgumentNullException the message is the second argument; the parameter name "buffer"
    // doesn't appear.
    EXPECT_EQ(Reasons(), (std::vector<std::string>{"Exception: plain|", "ArgumentNullException: ArgumentNull_Buffer|",
                                                   "std::runtime_error: std error|", "reason|at line 3"}));
}

TEST_F(VantaSDKUtilTest, OnlyUnhandledExceptionsOfExactlyTheBaseTypeAreReported) {
    VantaSDKUtil::OnUnhandledException(std::make_exception_ptr(vanta::Exception("base")));
    VantaSDKUtil::OnUnhandledException(std::make_exception_ptr(InvalidOperationException("derived")));
    VantaSDKUtil::OnUnhandledException(std::make_exception_ptr(std::runtime_error("foreign")));
    // A thrown int has no exception base class to read a message from, and a null pointer holds
    // nothing to rethrow: std::rethrow_exception on null is undefined behaviour, so null has to be
    // ruled out first. Both must end without a report.
    VantaSDKUtil::OnUnhandledException(std::make_exception_ptr(42));
    VantaSDKUtil::OnUnhandledException(nullptr);
    EXPECT_EQ(Reasons(), std::vector<std::string>{"Exception: base|"});

    // The process hook is in place once the utilities are in use, and gone after a reset.
    VantaSDKUtil::ResetForTests();
    // Read only after the reset, so this is the handler from before the hook. Read with the hook
    // in place, it would make the inequality check below meaningless.
    std::terminate_handler before = std::get_terminate();
    VantaSDKUtil::EnsureInitialised();
    EXPECT_NE(std::get_terminate(), before);
    VantaSDKUtil::ResetForTests();
    // The reset must put back the very handler that was installed before, not merely remove its
    // own.
    EXPECT_EQ(std::get_terminate(), before);
}

TEST_F(VantaSDKUtilTest, ToolsQueriesAndCalls) {
    EXPECT_EQ(VantaSDKUtil::GetObbPath(), std::nullopt);  // no expansion file by default
    EXPECT_EQ(VantaSDKUtil::GetPackageName(), "com.pelnix.vanta.game");
    Reset();
    Configure(R"({"package":{"name":"com.example.g","version":"3.1","path":"/apk","signature":"ab:cd",
                 "persistentDataPath":"/p","internalDataPath":"/i","obbPath":"/obb/main.3.obb","metaData":{"ch":"gp"}}})");
    EXPECT_EQ(VantaSDKUtil::GetPackageName(), "com.example.g");
    EXPECT_EQ(VantaSDKUtil::GetPackageVersion(), "3.1");
    EXPECT_EQ(VantaSDKUtil::GetPackagePath(), "/apk");
    EXPECT_EQ(VantaSDKUtil::GetPackageSignature(), "ab:cd");
    EXPECT_EQ(VantaSDKUtil::GetPersistentDataPath(), "/p");
    EXPECT_EQ(VantaSDKUtil::GetInternalDataPath(), "/i");
    EXPECT_EQ(VantaSDKUtil::GetObbPath(), "/obb/main.3.obb");
    EXPECT_EQ(VantaSDKUtil::GetPackageMetaData("ch"), "gp");
    // An unknown key gives nullopt, which callers can tell apart from an empty value.
    EXPECT_EQ(VantaSDKUtil::GetPackageMetaData("none"), std::nullopt);
    EXPECT_EQ(Calls("GetObbPath").back(), "static com.pelnix.vanta.VantaTools.GetObbPath()");

    VantaSDKUtil::SetClipboardData("invite code 7");
    EXPECT_EQ(NativeSdk::clipboard(), "invite code 7");
    VantaSDKUtil::AddLocalNotification(3, "Your troops are ready", 600, 0);
    // The id is boxed as Integer but the two later numbers as Long, although all are plain int
    // literals here; the boxing follows the parameter types of AddLocalNotification.
    EXPECT_EQ(LastCall(),
              "static com.pelnix.vanta.VantaTools.AddLocalNotification(Integer(3), \"Your troops are ready\", Long(600), Long(0))");
    // Proves the notification was there, so the empty list after the removal means something.
    ASSERT_EQ(NativeSdk::localNotifications().size(), 1u);
    VantaSDKUtil::RemoveLocalNotification(3);
    EXPECT_EQ(LastCall(), "static com.pelnix.vanta.VantaTools.RemoveLocalNotification(Integer(3))");
    EXPECT_TRUE(NativeSdk::localNotifications().empty());

    // Without the tools class: empty answers, nothing reaches the native side.
    Reset();
    Configure(R"({"missingClasses":["com.pelnix.vanta.VantaTools"]})");
    EXPECT_EQ(VantaSDKUtil::toolsPlugin(), nullptr);
    // Drops whatever the lookup above recorded, so the emptiness check covers just the four steps
    // that follow.
    Java::ClearCalls();
    EXPECT_EQ(VantaSDKUtil::GetPackageName(), std::nullopt);
    VantaSDKUtil::SetClipboardData("x");
    VantaSDKUtil::LogHandledException("r", "s");
    Log::Error("no reporter");
    EXPECT_TRUE(Java::calls().empty());
    EXPECT_TRUE(NativeSdk::crashReports().empty());
}

TEST_F(VantaSDKUtilTest, CallsAndFieldsByName) {
    // The stub for Twice captures this local by reference, so Twice must not be called once the
    // test has returned.
    JavaArgs received;
    Java::DefineClass("com.example.Bridge")
        .DefineStatic("Twice", [&](const JavaArgs& a) {
            received = a;
            return JavaValue(a.at(0).ToInt() * 2);
        })
        .DefineStatic("Name", [](const JavaArgs&) { return JavaValue("bridge"); })
        .DefineStaticField("version", JavaValue(3));
    auto cls = Java::FindClass("com.example.Bridge");
    EXPECT_EQ(VantaSDKUtil::CallStatic<std::int32_t>(cls, "Twice", {JavaValue(21)}), 42);
    EXPECT_EQ(VantaSDKUtil::CallStatic<std::int64_t>(cls, "Twice", {JavaValue(1)}), 2);
    EXPECT_EQ(VantaSDKUtil::CallStatic<std::string>(cls, "Name"), "bridge");
    // A missing method read as an optional gives nullopt instead of throwing.
    EXPECT_EQ(VantaSDKUtil::CallStatic<std::optional<std::string>>(cls, "Missing"), std::nullopt);
    // With no result type the return value is dropped, so the call is checked through the argument
    // the stub stored.
    VantaSDKUtil::CallStatic(cls, "Twice", {JavaValue(5)});
    EXPECT_EQ(received.at(0), JavaValue(5));
    EXPECT_EQ(VantaSDKUtil::GetStatic<std::int32_t>(cls, "version"), 3);
    VantaSDKUtil::SetStatic(cls, "version", 4);
    EXPECT_EQ(VantaSDKUtil::GetStatic<std::int32_t>(cls, "version"), 4);
    // Here the method exists, but its result "bridge" can't be read as a bool, and that mismatch
    // throws.
    EXPECT_THROW(VantaSDKUtil::CallStatic<bool>(cls, "Name"), native_sdk::JavaException);

    // Null targets: empty values, no native call.
    Java::ClearCalls();
    // Each null target yields the default of the requested type: 0, an empty string or false. Set
    // does nothing.
    EXPECT_EQ(VantaSDKUtil::CallStatic<std::int32_t>(native_sdk::JavaClassRef(), "Twice", {JavaValue(1)}), 0);
    EXPECT_EQ(VantaSDKUtil::Call<std::string>(native_sdk::JavaObjectRef(), "Name"), "");
    EXPECT_FALSE(VantaSDKUtil::Get<bool>(native_sdk::JavaObjectRef(), "flag"));
    VantaSDKUtil::Set(native_sdk::JavaObjectRef(), "flag", true);
    EXPECT_TRUE(Java::calls().empty());

    // The activity forms.
    auto activity = VantaSDKUtil::activity();
    ASSERT_TRUE(activity);
    EXPECT_EQ(activity->className(), native_sdk::kActivityClass);
    // Without a target argument, the call goes to the current activity.
    VantaSDKUtil::Call("SetUserIdentifier", {JavaValue("u1")});
    EXPECT_EQ(NativeSdk::userIdentifier(), "u1");
    EXPECT_EQ(VantaSDKUtil::Call<std::optional<std::string>>("GetFacebookUserName"), std::nullopt);
    VantaSDKUtil::Set("level", 7);
    EXPECT_EQ(VantaSDKUtil::Get<std::int32_t>("level"), 7);
    // A static field can also be read through an object instead of a class; an absent one read as
    // an object reference gives null.
    EXPECT_EQ(VantaSDKUtil::GetStatic<native_sdk::JavaObjectRef>(activity, "nothing"), nullptr);
    auto context = VantaSDKUtil::Call<native_sdk::JavaObjectRef>("getApplicationContext");
    ASSERT_TRUE(context);
    EXPECT_EQ(context->className(), native_sdk::kContextClass);
}
