// The Java-style object model: values, boxes, the hash map, calls by name and
// the call record.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "native_world.h"
#include "platform/native_sdk/java.h"

using namespace vanta;
using namespace vanta::native_sdk;
using engine::LogType;

namespace {

class JavaTest : public test::NativeWorld {};

}  // namespace

// Each case pins three views of one value: its type tag, the name of its box class and its text
// form, which is also the form that recorded calls and cast errors print. A null value has no box
// class, so its class name is empty.
TEST_F(JavaTest, ValuesDescribeThemselvesWithTheirBoxClass) {
    struct Case {
        JavaValue value;
        JavaType type;
        const char* className;
        const char* text;
    };
    // The C++ type of the constructor argument picks the Java type, so the casts matter: a plain
    // 60 is an Integer, while -3 needs the int16_t cast to become a Short. 1 << 40 is
    // 1099511627776, too wide for 32 bits, so it must start as int64_t. A null object reference
    // collapses to the Null type instead of being an empty object.
    const Case cases[] = {
        {JavaValue(), JavaType::Null, "", "null"},
        {JavaValue(true), JavaType::Boolean, "java.lang.Boolean", "Boolean(true)"},
        {JavaValue(std::int16_t(-3)), JavaType::Short, "java.lang.Short", "Short(-3)"},
        {JavaValue(60), JavaType::Integer, "java.lang.Integer", "Integer(60)"},
        {JavaValue(std::int64_t(1) << 40), JavaType::Long, "java.lang.Long", "Long(1099511627776)"},
        {JavaValue(2.5f), JavaType::Float, "java.lang.Float", "Float(2.5)"},
        {JavaValue(0.1), JavaType::Double, "java.lang.Double", "Double(0.1)"},
        {JavaValue("a\"b\\c\n"), JavaType::String, "java.lang.String", "\"a\\\"b\\\\c\\n\""},
        {JavaValue(std::string()), JavaType::String, "java.lang.String", "\"\""},
        {JavaValue(JavaObjectRef()), JavaType::Null, "", "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.value.type(), c.type);
        EXPECT_EQ(c.value.className(), c.className);
        EXPECT_EQ(c.value.Describe(), c.text);
    }
}

// Readers unwrap a box first and then widen as Java does: short to int, int to long or double,
// long to float. The opposite direction throws, and so does any read in the table below that
// crosses between numbers, booleans and strings.
TEST_F(JavaTest, ReadersAcceptPlainValuesAndTheirBoxesAndWidenLikeJava) {
    JavaObjectRef boxedInt = Java::New("java.lang.Integer", {JavaValue(7)});
    ASSERT_TRUE(boxedInt);
    EXPECT_EQ(JavaValue(boxedInt).ToInt(), 7);
    EXPECT_EQ(JavaValue(boxedInt).ToLong(), 7);
    // valueType() looks through the box, so it reports Integer for an object whose class is
    // java.lang.Integer.
    EXPECT_EQ(JavaValue(boxedInt).valueType(), JavaType::Integer);
    EXPECT_EQ(JavaValue(std::int16_t(4)).ToInt(), 4);
    EXPECT_EQ(JavaValue(4).ToDouble(), 4.0);
    EXPECT_EQ(JavaValue(std::int64_t(9)).ToFloat(), 9.0f);
    EXPECT_EQ(JavaValue(Java::New("java.lang.String", {JavaValue("s")})).ToString(), "s");
    // Null reads as an empty string here instead of raising a cast error.
    EXPECT_EQ(JavaValue().ToString(), "");

    // Narrowing and cross-kind reads are refused, as a cast would be on a device.
    const std::function<void()> refused[] = {
        [] { (void)JavaValue(std::int64_t(1)).ToInt(); },
        [] { (void)JavaValue(1.5).ToFloat(); },
        [] { (void)JavaValue("1").ToInt(); },
        [] { (void)JavaValue(1).ToBoolean(); },
        [] { (void)JavaValue(true).ToString(); },
    };
    for (const auto& f : refused) EXPECT_THROW(f(), JavaException);
    try {
        (void)JavaValue(std::int64_t(5)).ToInt();
    } catch (const JavaException& e) {
        // The text joins the description of the refused value, Long(5), with the box class of the
        // type that was asked for.
        EXPECT_STREQ(e.what(), "java.lang.ClassCastException: Long(5) cannot be cast to java.lang.Integer");
    }
}

// Constructors are stricter than readers: they do not widen. Integer 5 is refused by
// java.lang.Long, although ToLong() would read the same value as 5. Null and missing arguments are
// refused for Integer too, while String and Object also have a form without arguments.
TEST_F(JavaTest, BoxConstructorsTakeExactlyTheirPrimitive) {
    struct Case {
        const char* cls;
        JavaArgs args;
        const char* describe;  // "" = refused
    };
    const Case cases[] = {
        {"java.lang.Integer", {JavaValue(5)}, "Integer(5)"},
        {"java.lang.Long", {JavaValue(std::int64_t(5))}, "Long(5)"},
        {"java.lang.Short", {JavaValue(std::int16_t(5))}, "Short(5)"},
        {"java.lang.Float", {JavaValue(0.5f)}, "Float(0.5)"},
        {"java.lang.Double", {JavaValue(0.5)}, "Double(0.5)"},
        {"java.lang.Boolean", {JavaValue(false)}, "Boolean(false)"},
        {"java.lang.String", {JavaValue("x")}, "\"x\""},
        {"java.lang.String", {}, "\"\""},
        {"java.lang.Object", {}, "java.lang.Object"},
        {"java.lang.Integer", {JavaValue(std::int64_t(5))}, ""},
        {"java.lang.Long", {JavaValue(5)}, ""},
        {"java.lang.Integer", {}, ""},
        {"java.lang.Integer", {JavaValue()}, ""},
        {"java.lang.Boolean", {JavaValue(1)}, ""},
        {"java.lang.Object", {JavaValue(1)}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.cls) + " " + c.describe);
        // An accepted case must keep both the requested class name and the exact text; a refused
        // one must throw, which differs from an unknown class, where New returns null.
        if (*c.describe) {
            JavaObjectRef o = Java::New(c.cls, c.args);
            ASSERT_TRUE(o);
            EXPECT_EQ(o->className(), c.cls);
            EXPECT_EQ(o->Describe(), c.describe);
        } else {
            EXPECT_THROW(Java::New(c.cls, c.args), JavaException);
        }
    }
}

// The map compares keys by value and keeps the position of the first put, so its text form is
// predictable. Every put leaves a call record, including one that throws.
TEST_F(JavaTest, HashMapPutReplacesEqualKeysAndKeepsPutOrder) {
    JavaObjectRef map = Java::New("java.util.HashMap");
    ASSERT_TRUE(map);
    // The optional signature is kept in the call record and printed in brackets after the method
    // name. The calls below that leave it out find their methods just the same.
    const char* sig = "(Ljava/lang/String;Ljava/lang/Object;)Ljava/lang/Object;";
    EXPECT_TRUE(Java::Call(map, "put", {JavaValue("b"), JavaValue(1)}, sig).IsNull());
    EXPECT_TRUE(Java::Call(map, "put", {JavaValue("a"), JavaValue(2)}, sig).IsNull());
    // A java.lang.String object equals the plain string key.
    JavaValue old = Java::Call(map, "put", {JavaValue(Java::New("java.lang.String", {JavaValue("b")})), JavaValue(3)});
    // put returns the value it replaced, as in Java: null for the first "b" and Integer(1) for the
    // second.
    EXPECT_EQ(old, JavaValue(1));
    // "b" was written last but stays first, because replacing a value does not move its key.
    EXPECT_EQ(map->Describe(), "java.util.HashMap{\"b\"=Integer(3), \"a\"=Integer(2)}");
    EXPECT_EQ(Java::Call(map, "get", {JavaValue("a")}), JavaValue(2));
    EXPECT_EQ(Java::Call(map, "size").ToInt(), 2);
    EXPECT_TRUE(Java::Call(map, "containsKey", {JavaValue("a")}).ToBoolean());
    EXPECT_FALSE(Java::Call(map, "containsKey", {JavaValue("z")}).ToBoolean());
    EXPECT_THROW(Java::Call(map, "put", {JavaValue("only a key")}), JavaException);

    const auto puts = Java::CallsTo("put");
    // Two new keys, one replacement and the refused call with a single argument make four.
    ASSERT_EQ(puts.size(), 4u);
    EXPECT_EQ(puts[0].signature, sig);
    EXPECT_EQ(puts[0].text, std::string("java.util.HashMap.put[") + sig + "](\"b\", Integer(1))");
    EXPECT_EQ(puts[0].objectId, map->id());
}

TEST_F(JavaTest, UnknownClassesAndMethodsAreRecordedNoOpsWithALogLine) {
    EXPECT_EQ(Java::FindClass("com.example.Missing"), nullptr);
    EXPECT_TRUE(Java::CallStatic("com.example.Missing", "Run", {JavaValue(1)}).IsNull());
    EXPECT_EQ(Java::New("com.example.Missing"), nullptr);
    JavaClassRef sdk = Java::FindClass(kSdkClass);
    ASSERT_TRUE(sdk);
    EXPECT_TRUE(Java::CallStatic(sdk, "NoSuchMethod").IsNull());
    JavaObjectRef map = Java::New("java.util.HashMap");
    EXPECT_TRUE(Java::Call(map, "clear").IsNull());

    const auto& calls = Java::calls();
    // FindClass leaves no record, so the five entries are, in order, the static call on the
    // missing class, the failed New, NoSuchMethod, the creation of the map and clear.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].text, "static com.example.Missing.Run(Integer(1))");
    EXPECT_FALSE(calls[0].handled);
    EXPECT_EQ(calls[1].kind, CallKind::New);
    EXPECT_FALSE(calls[1].handled);
    EXPECT_EQ(calls[2].text, "static com.pelnix.vanta.VantaSDK.NoSuchMethod()");
    EXPECT_FALSE(calls[2].handled);
    EXPECT_TRUE(calls[3].handled);  // new java.util.HashMap()
    EXPECT_EQ(calls[4].text, "java.util.HashMap.clear()");
    EXPECT_FALSE(calls[4].handled);

    EXPECT_TRUE(Logged(LogType::Log, "unknown class \"com.example.Missing\"; static call \"Run\" ignored"));
    EXPECT_TRUE(Logged(LogType::Log, "com.pelnix.vanta.VantaSDK has no static method \"NoSuchMethod\""));
    EXPECT_TRUE(Logged(LogType::Log, "java.util.HashMap has no method \"clear\""));
    // The lines for unknown names have the level Log, so they do not add to the failure count.
    EXPECT_EQ(engine::Log::failureCount(), 0);

    // Null targets never reach the native side.
    Java::ClearCalls();
    EXPECT_TRUE(Java::CallStatic(JavaClassRef(), "Login").IsNull());
    EXPECT_TRUE(Java::Call(JavaObjectRef(), "TrackEvent").IsNull());
    EXPECT_TRUE(Java::GetStatic(JavaClassRef(), "currentActivity").IsNull());
    // GetStatic on a real class is recorded, but with a null class it leaves no entry either.
    EXPECT_TRUE(Java::calls().empty());
}

// Defines a class at run time and uses it by name: static methods, a static field and an instance
// method that reads a field of its object.
TEST_F(JavaTest, GameClassesAreCalledByNameWithTheirArguments) {
    // Sum captures this by reference, so the class must not be called after the test ends;
    // RemoveClass below takes it out again.
    JavaArgs seen;
    Java::DefineClass("com.example.Game")
        .DefineStatic("Sum",
                      [&](const JavaArgs& a) {
                          seen = a;
                          return JavaValue(a.at(0).ToInt() + a.at(1).ToInt());
                      })
        .DefineStatic("Fail", [](const JavaArgs&) -> JavaValue { throw JavaException("java.lang.IllegalStateException: no"); })
        .DefineStaticField("level", JavaValue(3))
        .DefineMethod("Name", [](JavaObject& self, const JavaArgs&) { return self.GetField("name"); });
    EXPECT_EQ(Java::CallStatic("com.example.Game", "Sum", {JavaValue(2), JavaValue(40)}).ToInt(), 42);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1], JavaValue(40));
    EXPECT_THROW(Java::CallStatic("com.example.Game", "Fail"), JavaException);
    EXPECT_EQ(Java::calls().back().text, "static com.example.Game.Fail()");  // recorded before it threw

    JavaClassRef cls = Java::FindClass("com.example.Game");
    EXPECT_EQ(Java::GetStatic(cls, "level"), JavaValue(3));
    // Writing replaces the initial value 3 that DefineStaticField gave, and the next read sees 4.
    Java::SetStatic(cls, "level", JavaValue(4));
    EXPECT_EQ(Java::GetStatic(cls, "level"), JavaValue(4));
    EXPECT_EQ(Java::calls().back().text, "get static com.example.Game.level");

    JavaObjectRef obj = Java::New("com.example.Game");
    ASSERT_TRUE(obj);
    // The class declares no instance field "name"; setting it on the object is enough for the
    // method Name to find it through self.
    Java::Set(obj, "name", JavaValue("Ann"));
    EXPECT_EQ(Java::Call(obj, "Name").ToString(), "Ann");
    // Reading a field that was not set gives null and does not throw.
    EXPECT_EQ(Java::Get(obj, "missing"), JavaValue());

    EXPECT_TRUE(Java::RemoveClass("com.example.Game"));
    EXPECT_EQ(Java::FindClass("com.example.Game"), nullptr);
    // The second removal finds nothing to remove and reports that with false.
    EXPECT_FALSE(Java::RemoveClass("com.example.Game"));
}

// Checks reference counting through the number of live objects, measured against a base so that
// objects made during installation do not matter.
TEST_F(JavaTest, TemporaryObjectsAreReleased) {
    Java::FindClass(kSdkClass);  // installs the classes (and the activity object) first
    const int base = JavaObject::liveCount();
    {
        JavaObjectRef map = Java::New("java.util.HashMap");
        Java::Call(map, "put", {JavaValue("k"), JavaValue(Java::New("java.lang.Long", {JavaValue(std::int64_t(1))}))});
        // The two objects are the map and the boxed Long. The key "k" is a plain string value and
        // adds none.
        EXPECT_EQ(JavaObject::liveCount(), base + 2);
    }
    // The call record keeps arguments by reference: clearing it lets them go.
    Java::ClearCalls();
    EXPECT_EQ(JavaObject::liveCount(), base);
}
