// The Java side of a device as the framework reaches it: classes found by name,
// objects, boxed values ("java.lang.Integer", ...), a string-keyed hash map, and
// calls by class or object and method name with boxed arguments.
//
// There is no JVM here: the classes are C++ definitions registered by name (the
// simulated SDK installs its own, a game may add more). Every call that reaches
// this side is recorded, so tests can assert the exact method names and the
// arguments as they arrived. A class or method nobody defined makes the call a
// no-op that returns null, with a log line saying so; FindClass is the one lookup
// that can fail, so a probe for an optional class sees it missing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta::native_sdk {

// A Java exception thrown across the bridge. The message starts with the Java
// exception class ("java.lang.ClassCastException: ...").
VANTA_EXCEPTION(JavaException, Exception);

class JavaClass;
class JavaObject;
using JavaClassRef = std::shared_ptr<JavaClass>;
using JavaObjectRef = std::shared_ptr<JavaObject>;

// Alternative index of JavaValue's storage.
enum class JavaType : std::uint8_t { Null, Boolean, Short, Integer, Long, Float, Double, String, Object };

inline constexpr std::string_view kBooleanClass = "java.lang.Boolean";
inline constexpr std::string_view kShortClass = "java.lang.Short";
inline constexpr std::string_view kIntegerClass = "java.lang.Integer";
inline constexpr std::string_view kLongClass = "java.lang.Long";
inline constexpr std::string_view kFloatClass = "java.lang.Float";
inline constexpr std::string_view kDoubleClass = "java.lang.Double";
inline constexpr std::string_view kStringClass = "java.lang.String";
inline constexpr std::string_view kObjectClass = "java.lang.Object";
inline constexpr std::string_view kHashMapClass = "java.util.HashMap";

// The publisher's classes on the device, and the names the framework uses with them.
inline constexpr std::string_view kSdkClass = "com.pelnix.vanta.VantaSDK";
inline constexpr std::string_view kToolsClass = "com.pelnix.vanta.VantaTools";
inline constexpr std::string_view kPlayerClass = "com.pelnix.vanta.VantaPlayer";
inline constexpr std::string_view kActivityClass = "com.pelnix.vanta.VantaActivity";
inline constexpr std::string_view kContextClass = "com.pelnix.vanta.VantaApplication";
inline constexpr std::string_view kMessagingServiceClass = "com.pelnix.platform.android.google.MessagingService";
inline constexpr std::string_view kChatClass = "com.pelnix.murmel.Murmel";
inline constexpr std::string_view kCurrentActivityField = "currentActivity";  // static field of kPlayerClass
// The method of the receiver object that the device's messages arrive at.
inline constexpr std::string_view kMessageMethod = "OnMessageReceived";

// One argument, result or field value. Booleans, numbers and strings travel as
// their boxed Java types; objects by reference.
class JavaValue {
public:
    JavaValue() noexcept = default;
    JavaValue(std::nullptr_t) noexcept {}
    JavaValue(bool v) : m_V(v) {}
    template <class T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>)
    JavaValue(T v) : m_V(Widened(v)) {}
    JavaValue(float v) : m_V(v) {}
    JavaValue(double v) : m_V(v) {}
    JavaValue(const char* s) : m_V(std::string(s)) {}
    JavaValue(std::string s) : m_V(std::move(s)) {}
    JavaValue(std::string_view s) : m_V(std::string(s)) {}
    JavaValue(JavaObjectRef o);

    JavaType type() const noexcept { return static_cast<JavaType>(m_V.index()); }
    // The type of the plain value: a box object ("java.lang.Integer") reports the
    // type it boxes (Integer), other objects Object.
    JavaType valueType() const { return Unboxed().type(); }
    bool IsNull() const noexcept { return type() == JavaType::Null; }
    bool IsObject() const noexcept { return type() == JavaType::Object; }

    // The Java class of the value: "java.lang.Integer" for an Integer (boxed or
    // as a java.lang.Integer object), the object's class for objects, "" for null.
    std::string className() const;

    // Readers that native methods use. Each accepts the plain value and the
    // matching box object, widens numbers the way Java does (int to long, ...)
    // and throws JavaException (ClassCastException) for anything else.
    bool ToBoolean() const;
    std::int32_t ToInt() const;
    std::int64_t ToLong() const;
    float ToFloat() const;
    double ToDouble() const;
    // Null for a Java null.
    bool IsString() const;
    std::string ToString() const;  // throws for non-strings; null gives ""
    // The object behind the value (null for a Java null); plain booleans, numbers
    // and strings are boxed into a new object.
    JavaObjectRef ToObject() const;

    // Text for call records and logs: "Integer(60)", "\"text\"", "null",
    // "java.util.HashMap{\"k\"=Long(1)}", "com.pelnix.vanta.VantaActivity".
    std::string Describe() const;

    // Same kind and value; objects by identity.
    friend bool operator==(const JavaValue& a, const JavaValue& b);

    using Storage = std::variant<std::monostate, bool, std::int16_t, std::int32_t, std::int64_t, float, double,
                                 std::string, JavaObjectRef>;
    const Storage& storage() const noexcept { return m_V; }

private:
    // Java's short, int or long for a C++ integer, chosen by its size. Built in the
    // member initialiser: assigning over a default-built variant makes gcc's flow
    // analysis (under ASan) see the string and object alternatives as maybe unset.
    template <class T>
    static constexpr auto Widened(T v) noexcept {
        if constexpr (sizeof(T) <= 2)
            return std::int16_t(v);
        else if constexpr (sizeof(T) <= 4)
            return std::int32_t(v);
        else
            return std::int64_t(v);
    }

    // The plain value of a box object, or the value itself.
    const JavaValue& Unboxed() const;

    Storage m_V;
};

using JavaArgs = std::vector<JavaValue>;

class JavaObject {
public:
    ~JavaObject();
    JavaObject(const JavaObject&) = delete;
    JavaObject& operator=(const JavaObject&) = delete;

    const JavaClassRef& javaClass() const noexcept { return m_Class; }
    const std::string& className() const noexcept;
    // Unique per object in the process.
    int id() const noexcept { return m_Id; }

    // The plain value of a box ("java.lang.Integer" holding Integer(5)); null for
    // other objects.
    const JavaValue& value() const noexcept { return m_Value; }
    void set_value(JavaValue v) { m_Value = std::move(v); }

    // Map objects: entries in put order. Put replaces the value of an equal key
    // and returns the previous value (null when the key was new).
    JavaValue Put(const JavaValue& key, JavaValue value);
    JavaValue Get(const JavaValue& key) const;
    const std::vector<std::pair<JavaValue, JavaValue>>& entries() const noexcept { return m_Entries; }

    // Instance fields (null when never set).
    JavaValue GetField(std::string_view name) const;
    void SetField(std::string_view name, JavaValue value);

    std::string Describe() const;

    // Objects alive right now (tests check that temporaries are released).
    static int liveCount() noexcept;

private:
    friend class Java;
    explicit JavaObject(JavaClassRef cls);

    JavaClassRef m_Class;
    int m_Id;
    JavaValue m_Value;
    std::vector<std::pair<JavaValue, JavaValue>> m_Entries;
    std::map<std::string, JavaValue, std::less<>> m_Fields;
};

class JavaClass {
public:
    using StaticFn = std::function<JavaValue(const JavaArgs& args)>;
    using MethodFn = std::function<JavaValue(JavaObject& self, const JavaArgs& args)>;
    using ConstructorFn = std::function<void(JavaObject& self, const JavaArgs& args)>;

    explicit JavaClass(std::string name) : m_Name(std::move(name)) {}

    const std::string& name() const noexcept { return m_Name; }

    // Definitions (a later definition of the same name replaces the earlier one).
    JavaClass& DefineStatic(std::string name, StaticFn fn);
    JavaClass& DefineMethod(std::string name, MethodFn fn);
    JavaClass& DefineConstructor(ConstructorFn fn);
    JavaClass& DefineStaticField(std::string name, JavaValue value);

    const StaticFn* FindStatic(std::string_view name) const;
    const MethodFn* FindMethod(std::string_view name) const;
    const ConstructorFn* constructor() const noexcept { return m_Ctor ? &m_Ctor : nullptr; }
    bool HasStaticField(std::string_view name) const;
    JavaValue GetStaticField(std::string_view name) const;
    void SetStaticField(std::string_view name, JavaValue value);

private:
    std::string m_Name;
    std::map<std::string, StaticFn, std::less<>> m_Statics;
    std::map<std::string, MethodFn, std::less<>> m_Methods;
    ConstructorFn m_Ctor;
    std::map<std::string, JavaValue, std::less<>> m_StaticFields;
};

enum class CallKind { New, Static, Instance, GetStatic, SetStatic, GetField, SetField };

// One call as the native side received it.
struct CallRecord {
    CallKind kind = CallKind::Static;
    std::string className;
    std::string member;     // method or field name; "" for New
    std::string signature;  // as the caller passed it, often ""
    JavaArgs args;          // for SetStatic / SetField: the value
    int objectId = 0;       // target object of instance calls and fields
    bool handled = false;   // a definition existed
    // Frozen when the call arrived (objects passed may change later), e.g.
    //   static com.pelnix.vanta.VantaSDK.Purchase("p1", "Gems", Integer(60), Integer(10), "o1")
    //   com.pelnix.vanta.VantaActivity.TrackEvent("OpenApp", java.util.HashMap{})
    //   java.util.HashMap.put[(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;]("k", Long(1))
    //   new java.lang.Integer(Integer(5))
    //   get static com.pelnix.vanta.VantaPlayer.currentActivity
    std::string text;
};

class Java {
public:
    // Adds a class (or returns the one of that name, to extend it).
    static JavaClass& DefineClass(std::string_view name);
    static bool RemoveClass(std::string_view name);
    // Null when no class of that name exists.
    static JavaClassRef FindClass(std::string_view name);

    // Constructs an object. Unknown class: null and a log line. A class without a
    // constructor definition builds a plain object (it ignores the arguments).
    static JavaObjectRef New(std::string_view className, const JavaArgs& args = {});
    // Static call. A null class does nothing (no record); an unknown class or
    // method is recorded, logged, and returns null. Exceptions of the method
    // propagate (they are JavaException or the method's own).
    static JavaValue CallStatic(const JavaClassRef& cls, std::string_view method, const JavaArgs& args = {},
                                std::string_view signature = {});
    static JavaValue CallStatic(std::string_view className, std::string_view method, const JavaArgs& args = {},
                                std::string_view signature = {});
    // Instance call (methods of the object's class; a null object does nothing).
    static JavaValue Call(const JavaObjectRef& obj, std::string_view method, const JavaArgs& args = {},
                          std::string_view signature = {});
    // Fields. Reading a field nobody set gives null (logged for static fields of
    // classes that never declared them).
    static JavaValue GetStatic(const JavaClassRef& cls, std::string_view field);
    static void SetStatic(const JavaClassRef& cls, std::string_view field, JavaValue value);
    static JavaValue Get(const JavaObjectRef& obj, std::string_view field);
    static void Set(const JavaObjectRef& obj, std::string_view field, JavaValue value);

    // Boxes a plain value into a new object of its box class (objects pass through).
    static JavaObjectRef Box(const JavaValue& v);

    // Calls received since the last ClearCalls, in order (the older half is
    // dropped when 65536 have piled up).
    static const std::vector<CallRecord>& calls();
    // Calls of one method (or field) name.
    static std::vector<CallRecord> CallsTo(std::string_view member);
    static void ClearCalls();

    // Drops every class and the call record; the next use installs the
    // simulated SDK's classes again.
    static void Reset();

    // An object the native side makes for itself (the activity, a context): no
    // constructor runs and nothing is recorded.
    static JavaObjectRef Create(const JavaClassRef& cls);
};

}  // namespace vanta::native_sdk
