// The class binder as scripts see it: names, members, overloads, conversions
// and the errors of wrong calls.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "lua_test_util.h"
#include "platform/lua/lua_reference.h"
#include "platform/lua/lua_server.h"

namespace vanta::lua::test {
namespace {

// Bound as a value class, so scripts receive copies. The fixture registers no equality metamethod
// for it, yet scripts can compare two values with ==.
struct Vec {
    float x = 0, y = 0, z = 0;
    Vec() = default;
    Vec(float a, float b, float c) : x(a), y(b), z(c) {}
    bool operator==(const Vec&) const = default;
};

// Covers the ways of exposing state: a writable property, a getter without a setter, and a field
// that is itself a value type.
struct Counter {
    int n = 0;
    Vec pos;
    explicit Counter(int start = 0) : n(start) {}
    int Add(int k) { return n += k; }
    int Get() const { return n; }
};

// Name is not virtual and Sound is, so scripts can check both an inherited method and an
// overridden one on a Dog.
struct Animal {
    virtual ~Animal() = default;
    int legs = 4;
    std::string Name() const { return "animal"; }
    virtual std::string Sound() const { return "..."; }
};
struct Dog : Animal {
    std::string Sound() const override { return "woof"; }
    std::string Fetch() const { return "ball"; }
};
struct Puppy : Dog {};  // not registered: crosses as the nearest bound class

enum class Color { Red = 1, Green = 2 };

// Calc and Inner are empty because they only carry static members. Calc is given no constructor,
// which the "no constructor" case depends on.
struct Calc {};
struct Inner {};
// Lives outside the LuaState, so a value written by a script remains after that state is closed.
float s_Scale = 1;

struct Bag {
    std::vector<int> items{10, 20, 30};
};

// Gives each test its own Lua state with the same set of classes. Tests may reopen a class and add
// members without affecting one another, since the registrations belong to the state.
class Binder : public ::testing::Test {
protected:
    void SetUp() override {
        // Lua calls a metamethod with the operands in the order they were written, whichever of
        // them owns it. __mul therefore needs one overload for vector * number and another for
        // number * vector.
        ValueClass<Vec>(s, "Vanta.Vec")
            .Ctor<>()
            .Ctor<float, float, float>()
            .Field("x", &Vec::x)
            .Field("y", &Vec::y)
            .Field("z", &Vec::z)
            .Meta("__add", [](const Vec& a, const Vec& b) { return Vec(a.x + b.x, a.y + b.y, a.z + b.z); })
            .Meta("__mul", [](const Vec& a, float k) { return Vec(a.x * k, a.y * k, a.z * k); },
                  [](float k, const Vec& a) { return Vec(a.x * k, a.y * k, a.z * k); });
        // value has no setter, which makes it read-only. Reading pos hands out a copy, so changing
        // p.x on the result leaves the counter alone; a script has to assign a whole Vec to pos.
        Class<Counter>(s, "Vanta.Counter")
            .Ctor<>()
            .Ctor<int>()
            .Method("Add", &Counter::Add)
            .Property("n", &Counter::n, [](Counter& c, int v) { c.n = v; })
            .Property("value", &Counter::Get)
            .Field("pos", &Counter::pos);
        // The factories return shared_ptr, the same form in which MakeDog and MakePuppy later hand
        // out animals through the base type.
        Class<Animal>(s, "Animal")
            .Factory([] { return std::make_shared<Animal>(); })
            .Method("Name", &Animal::Name)
            .Method("Sound", &Animal::Sound)
            .Field("legs", &Animal::legs)
            .StaticMethod("Kingdom", [] { return std::string("animalia"); });
        // Only Fetch is bound here; Name, Sound, legs and even the static Kingdom reach Dog
        // through Base.
        Class<Dog>(s, "Dog").Base<Animal>().Factory([] { return std::make_shared<Dog>(); }).Method("Fetch", &Dog::Fetch);
        Enum<Color>(s, "Vanta.Color").Value("Red", Color::Red).Value("Green", Color::Green);
        // The overload sets separate two rules: Sum is chosen by the number of arguments and Kind
        // by their Lua type. The remaining members each exercise one conversion, such as
        // containers, byte strings, delegates, optionals or tuples.
        Class<Calc>(s, "Vanta.Calc")
            .StaticMethod("Add", [](int a, int b) { return a + b; })
            .StaticMethod("Sum", [](int a) { return a; }, [](int a, int b) { return a + b; },
                          [](int a, int b, int c) { return a + b + c; })
            .StaticMethod("Kind", [](int) { return "int"; }, [](double) { return "float"; },
                          [](const std::string&) { return "string"; }, [](bool) { return "bool"; })
            .StaticMethod("Greet", [](const std::string& who, std::optional<std::string> word) {
                // An omitted trailing argument arrives as an empty optional: Greet('ann') gives
                // "hello ann".
                return word.value_or("hello") + " " + who;
            })
            .StaticMethod("Big", [](std::int64_t v) { return v; })
            .StaticMethod("Byte", [](std::uint8_t v) { return static_cast<int>(v); })
            .StaticMethod("Color", [](Color c) { return static_cast<int>(c); })
            .StaticMethod("Pair", [] { return std::make_tuple(1, std::string("two"), 3.5); })
            .StaticMethod("Maybe", [](bool give) -> std::optional<int> {
                if (give) return 7;
                // An empty optional result becomes nil in the script.
                return std::nullopt;
            })
            .StaticMethod("SumAll", [](const std::vector<int>& v) {
                int t = 0;
                for (int x : v) t += x;
                return t;
            })
            .StaticMethod("Range", [](int n) {
                std::vector<int> v;
                // Filled with 1 to n, so Range(3) returns a Lua table with 1 at index 1 and 3 at
                // index 3. That shows the vector's element 0 landing at Lua index 1.
                for (int i = 1; i <= n; ++i) v.push_back(i);
                return v;
            })
            .StaticMethod("Keys", [](const std::map<std::string, int>& m) {
                std::string out;
                // std::map iterates in key order, so the text is "a=1;b=2;" however Lua walks the
                // table {b = 2, a = 1}.
                for (const auto& [k, v] : m) out += k + "=" + std::to_string(v) + ";";
                return out;
            })
            .StaticMethod("Bytes", [](const std::vector<std::uint8_t>& b) { return std::vector<std::uint8_t>(b.rbegin(), b.rend()); })
            .StaticMethod("SoundOf", [](const Animal& a) { return a.Sound(); })
            .StaticMethod("FetchOf", [](const Dog& d) { return d.Fetch(); })
            .StaticMethod("MakePuppy", []() -> std::shared_ptr<Animal> { return std::make_shared<Puppy>(); })
            .StaticMethod("MakeDog", []() -> std::shared_ptr<Animal> { return std::make_shared<Dog>(); })
            .StaticMethod("Apply", [](const Delegate<int(int)>& f, int x) { return f(x); })
            .StaticMethod("Len", [](std::string_view v) { return static_cast<int>(v.size()); })
            .StaticProperty("version", [] { return std::string("1.0"); })
            .StaticProperty("scale", &s_Scale, &s_Scale)
            .Constant("answer", 42);
        // The dotted name places this class inside the table of the class Calc, not inside a plain
        // namespace table.
        Class<Inner>(s, "Vanta.Calc.Inner").StaticMethod("Hi", [] { return std::string("inner"); });
        Class<Bag>(s, "Bag")
            .Ctor<>()
            .Indexer([](const Bag& b, int i) {
                // Indices pass through unshifted, so Bag()[1] is the second element, 20. The
                // thrown exception reaches the script as a Lua error carrying this message; the
                // negative test has to come before the cast to size_t, which would turn -1 into a
                // huge index.
                if (i < 0 || i >= static_cast<int>(b.items.size())) throw IndexOutOfRangeException("Index was outside the bounds of the array.");
                return b.items[static_cast<std::size_t>(i)];
            },
                     [](Bag& b, int i, int v) { b.items.at(static_cast<std::size_t>(i)) = v; })
            .Meta("__len", [](const Bag& b) { return static_cast<int>(b.items.size()); });
    }

    LuaState s;
};

TEST_F(Binder, ScriptsSeeClassesAsTheCppSideDescribesThem) {
    // Each row is a case name, a Lua chunk and the text expected from Eval, with failures reported
    // as text beginning "error: ". Numbers keep their Lua subtype: 2^53 // 1 is a float that fits
    // int64 exactly and prints as an integer after the round trip, while sums of Vec fields print
    // as floats such as 9.0. For the same reason Kind(2.0) picks the double overload although the
    // value is integral.
    const Case cases[] = {
        // names and tables
        {"nested namespace", "return type(Vanta.Calc)", "table"},
        {"nested class", "return Vanta.Calc.Inner.Hi()", "inner"},
        {"getmetatable is the class", "return getmetatable(Vanta.Counter()) == Vanta.Counter", "true"},
        {"class tostring", "return tostring(Vanta.Counter)", "class Vanta.Counter"},
        {"scripts may extend a class", "function Vanta.Calc.Twice(x) return 2 * x end return Vanta.Calc.Twice(4)", "8"},
        // constructors
        {"call form", "return Vanta.Counter(5).n", "5"},
        {"New form", "return Vanta.Counter.New(6).n", "6"},
        {"no constructor", "return Vanta.Calc()", "error: 'Vanta.Calc' has no constructor"},
        // overloads
        {"by count 1", "return Vanta.Calc.Sum(1)", "1"},
        {"by count 3", "return Vanta.Calc.Sum(1, 2, 3)", "6"},
        {"by type integer", "return Vanta.Calc.Kind(1)", "int"},
        {"by type float", "return Vanta.Calc.Kind(1.5)", "float"},
        {"integral float prefers float", "return Vanta.Calc.Kind(2.0)", "float"},
        {"by type string", "return Vanta.Calc.Kind('x')", "string"},
        {"by type boolean", "return Vanta.Calc.Kind(true)", "bool"},
        {"optional absent", "return Vanta.Calc.Greet('ann')", "hello ann"},
        {"optional given", "return Vanta.Calc.Greet('ann', 'hi')", "hi ann"},
        // conversions
        {"int64 keeps its range", "return Vanta.Calc.Big(2^53 // 1)", "9007199254740992"},
        {"enum values", "return Vanta.Calc.Color(Vanta.Color.Green)", "2"},
        {"multiple results", "local a, b, c = Vanta.Calc.Pair() return a .. b .. c", "1two3.5"},
        {"optional result empty", "return Vanta.Calc.Maybe(false)", "nil"},
        {"optional result value", "return Vanta.Calc.Maybe(true)", "7"},
        {"table to vector", "return Vanta.Calc.SumAll({1, 2, 3, 4})", "10"},
        {"vector to table from 1", "local t = Vanta.Calc.Range(3) return #t .. ':' .. t[1] .. t[3]", "3:13"},
        {"table to map", "return Vanta.Calc.Keys({b = 2, a = 1})", "a=1;b=2;"},
        {"bytes as strings", "return Vanta.Calc.Bytes('abc')", "cba"},
        {"number as string view", "return Vanta.Calc.Len(1234)", "4"},
        {"Lua function as delegate", "return Vanta.Calc.Apply(function(x) return x * 2 end, 21)", "42"},
        // properties
        {"read-write property", "local c = Vanta.Counter() c.n = 3 c:Add(2) return c.n", "5"},
        {"read-only property", "local c = Vanta.Counter(2) return c.value", "2"},
        {"static property", "return Vanta.Calc.version", "1.0"},
        {"static variable", "Vanta.Calc.scale = 2.5 return Vanta.Calc.scale", "2.5"},
        {"constant", "return Vanta.Calc.answer", "42"},
        {"value field is a copy", "local c = Vanta.Counter() local p = c.pos p.x = 9 return c.pos.x", "0.0"},
        {"value field assignment", "local c = Vanta.Counter() c.pos = Vanta.Vec(1, 2, 3) return c.pos.y", "2.0"},
        // value types
        {"value arithmetic", "local v = Vanta.Vec(1, 2, 3) + Vanta.Vec(1, 1, 1) return v.x + v.y + v.z", "9.0"},
        {"value arithmetic either side", "local v = 2 * Vanta.Vec(1, 2, 3) return v.z", "6.0"},
        {"value equality", "return Vanta.Vec(1, 2, 3) == Vanta.Vec(1, 2, 3)", "true"},
        {"value inequality", "return Vanta.Vec(1, 2, 3) == Vanta.Vec(1, 2, 4)", "false"},
        // inheritance and dynamic types
        {"derived own method", "return Dog():Fetch()", "ball"},
        {"inherited method", "return Dog():Name()", "animal"},
        {"inherited field", "local d = Dog() d.legs = 3 return d.legs", "3"},
        {"virtual through base", "return Animal.Sound(Dog())", "woof"},
        {"inherited static through class table", "return Dog.Kingdom()", "animalia"},
        {"derived where base expected", "return Vanta.Calc.SoundOf(Dog())", "woof"},
        {"base where derived expected", "return Vanta.Calc.FetchOf(Animal())",
         "error: bad argument #1 to 'Vanta.Calc.FetchOf' (Dog expected, got Animal)"},
        {"dynamic type of a pushed base pointer", "return Vanta.Calc.MakeDog():Fetch()", "ball"},
        {"unregistered subclass is its nearest class", "return Vanta.Calc.MakePuppy():Sound()", "woof"},
        // indexers
        {"indexer read", "return Bag()[1]", "20"},
        {"indexer write", "local b = Bag() b[2] = 5 return b[2]", "5"},
        {"indexer error", "return Bag()[7]", "error: Index was outside the bounds of the array."},
        {"length", "return #Bag()", "3"},
        // enums
        {"enum value", "return Vanta.Color.Red", "1"},
        {"enum unknown name", "return Vanta.Color.Blue", "error: 'Vanta.Color' has no value named 'Blue'"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
}

TEST_F(Binder, WrongCallsNameTheMemberAndWhatItExpects) {
    // The numeric rows cover separate reasons for refusal: 1.5 has no integer value, 2^40 is
    // beyond the range of int, and 256 is one more than a byte holds. Calling c.Add(5) with a dot
    // passes 5 as self, so that message points to the colon. A bad element inside a table is
    // reported against the whole argument, as {1, 'x'} shows.
    const Case cases[] = {
        {"wrong type", "return Vanta.Calc.Add('x', 1)", "error: case:1: bad argument #1 to 'Vanta.Calc.Add' (integer expected, got string)"},
        {"non-integral number", "return Vanta.Calc.Add(1.5, 1)", "error: bad argument #1 to 'Vanta.Calc.Add' (integer expected, got number)"},
        {"out of int range", "return Vanta.Calc.Add(2^40, 1)", "error: bad argument #1 to 'Vanta.Calc.Add' (integer expected"},
        {"out of byte range", "return Vanta.Calc.Byte(256)", "error: bad argument #1 to 'Vanta.Calc.Byte'"},
        {"too few", "return Vanta.Calc.Add(1)", "error: 'Vanta.Calc.Add' takes 2 argument(s) (integer, integer), got 1"},
        {"too many", "return Vanta.Calc.Add(1, 2, 3)", "error: 'Vanta.Calc.Add' takes 2 argument(s)"},
        {"no overload", "return Vanta.Calc.Kind({})",
         "error: no overload of 'Vanta.Calc.Kind' takes (table); expected (integer) | (number) | (string) | (boolean)"},
        {"dot instead of colon", "local c = Vanta.Counter() return c.Add(5)",
         "error: 'Vanta.Counter.Add' needs a Vanta.Counter as self, got number (call it with ':')"},
        {"no self at all", "return Vanta.Counter.Add()", "error: 'Vanta.Counter.Add' needs a Vanta.Counter as self, got no value"},
        {"foreign userdata as self", "return Vanta.Counter.Add(io.stdout, 1)", "error: needs a Vanta.Counter as self, got userdata"},
        {"value of another class as self", "return Vanta.Counter.Add(Vanta.Vec(), 1)", "error: needs a Vanta.Counter as self, got Vanta.Vec"},
        {"unknown member", "return Vanta.Counter().nope", "error: 'Vanta.Counter' has no member named 'nope'"},
        {"unknown member write", "Vanta.Counter().nope = 1", "error: 'Vanta.Counter' has no member named 'nope'"},
        {"read-only write", "Vanta.Counter().value = 1", "error: 'Vanta.Counter.value' is read-only"},
        {"static read-only write", "Vanta.Calc.version = 'x'", "error: 'Vanta.Calc.version' is read-only"},
        {"assigning a method", "Vanta.Counter().Add = 1", "error: cannot assign to method 'Vanta.Counter.Add'"},
        {"bad property value", "Vanta.Counter().n = 'x'", "error: bad argument #1 to 'Vanta.Counter.n' (integer expected, got string)"},
        {"delegate wanted", "return Vanta.Calc.Apply(5, 1)", "error: bad argument #1 to 'Vanta.Calc.Apply' (function expected, got number)"},
        {"vector elements checked", "return Vanta.Calc.SumAll({1, 'x'})", "error: bad argument #1 to 'Vanta.Calc.SumAll' (table of integer expected, got table)"},
        {"callback result checked", "return Vanta.Calc.Apply(function() return 'no' end, 1)", "error: result must be integer, got string"},
        {"metatable is not reachable", "return getmetatable(Vanta.Counter()).__index", "nil"},
    };
    for (const Case& c : cases) ExpectResult(Eval(s, c.code), c.expect, c.name);
}

TEST_F(Binder, WrongArgumentsNeverEnterTheCppFunction) {
    int calls = 0;
    // Reopens Calc from the fixture and adds a function whose only effect is to count its calls.
    Class<Calc>(s, "Vanta.Calc").StaticMethod("Count", [&calls](int, const std::string&) { ++calls; });
    // Wrong counts and wrong types are mixed, including a good first argument followed by a bad
    // second one, so the check must cover the full list before the call. Searching with rfind from
    // position 0 can match only at the start, which makes it a prefix test.
    for (const char* code : {"Vanta.Calc.Count()", "Vanta.Calc.Count(1)", "Vanta.Calc.Count('a', 'b')", "Vanta.Calc.Count(1, {})",
                             "Vanta.Calc.Count(1, 'a', 2)"})
        EXPECT_EQ(Eval(s, code).rfind("error: ", 0), 0u) << code;
    EXPECT_EQ(calls, 0);
    // A function returning void evaluates to nil. This valid call also shows that the counter
    // works, so the zero above is not empty evidence.
    EXPECT_EQ(Eval(s, "Vanta.Calc.Count(1, 'a')"), "nil");
    EXPECT_EQ(calls, 1);
}

TEST_F(Binder, RegistrationMistakesAreRefused) {
    struct Other {};
    EXPECT_THROW(Class<Other>(s, "Vanta.Counter"), InvalidOperationException) << "a name belongs to one type";
    EXPECT_THROW(Class<Counter>(s, "Vanta.Counter2"), InvalidOperationException) << "a type has one name";
    struct Orphan : Dog {};
    struct Unbound {};
    // Animal is accepted as the base and the second Base call throws. The extra parentheses keep
    // the macro from splitting the expression at its top-level comma.
    EXPECT_THROW((Class<Orphan>(s, "Orphan").Base<Animal>(), Class<Orphan>(s, "Orphan").Base<Dog>()), InvalidOperationException)
        << "one base per class";
    // Member lookup on instances goes through the binder, so a class may not supply its own
    // __index.
    EXPECT_THROW(Class<Counter>(s, "Vanta.Counter").Meta("__index", [](const Counter&) { return 0; }), ArgumentException);
    // Puts a number where the path "blocker.Thing" would need a table. Registration must fail and
    // leave the number in place.
    s.DoString("blocker = 5", "setup");
    EXPECT_THROW(Class<Unbound>(s, "blocker.Thing"), InvalidOperationException) << "a non-table in the path is not overwritten";
    EXPECT_EQ(Eval(s, "return blocker"), "5");
}

TEST_F(Binder, ReopeningAClassAddsMembersToLiveObjects) {
    s.DoString("c = Vanta.Counter(1) _ = c.n", "setup");  // the member cache is warm
    // c was created before Double existed and has already been read through; a stale cache would
    // report the method as missing. With n at 1 the result is 2.
    Class<Counter>(s, "Vanta.Counter").Method("Double", [](Counter& c) { return c.n * 2; });
    // Dog was registered before this member was added to its base, so its lookup must not rest on
    // a copy of Animal's members; 4 legs give 8.
    Class<Animal>(s, "Animal").Method("Legs2", [](const Animal& a) { return a.legs * 2; });
    EXPECT_EQ(Eval(s, "return c:Double()"), "2");
    EXPECT_EQ(Eval(s, "return Dog():Legs2()"), "8") << "a member added to a base reaches derived classes";
    EXPECT_TRUE(IsRegistered<Counter>(s.L()));
    // A pointer type is distinct from the class it points to, so registering Calc does not
    // register Calc*.
    EXPECT_FALSE(IsRegistered<Calc*>(s.L()));
}

// What the binder records for references, read back through the annotation
// writer: names, types, optional parameters, overloads, raw functions, events,
// enumerations, bases, static or instance, read or write.
struct Widget {
    int size = 0;
    // Each widget has its own onResize, whereas onReady below is one event shared by the class;
    // the records must keep instance and static events apart.
    Event<int, const std::string&> onResize;
    static inline Event<> onReady;
};

// A raw Lua C function: it pushes its result itself and returns how many values it left on the
// stack.
int WidgetCount(lua_State* L) {
    lua_pushinteger(L, 3);
    return 1;
}

// Adds Widget to the classes of Binder, with at least one member for each kind of record that the
// annotation and Markdown writers have to print.
class BinderRecords : public Binder {
protected:
    void SetUp() override {
        // Has to run before Widget is bound: its signatures mention Vec, Dog and Color, whose
        // script names appear in the expected text.
        Binder::SetUp();
        // Args names the parameters of the member registered just before it, so each Grow overload
        // gets its own names. Untold has none and falls back to arg1 and arg2. The signature of
        // the raw Count says nothing about its script arguments, so Args spells out types there
        // and Returns supplies the result.
        Class<Widget>(s, "Vanta.Widget")
            .Ctor<>()
            .Method("Grow", [](Widget& w, int by, std::optional<bool> twice) { return w.size += twice.value_or(false) ? 2 * by : by; })
            .Args("by", "twice")
            .Method("Grow", [](Widget& w, const Vec& v) { return w.size += static_cast<int>(v.x); })
            .Args("vector")
            .StaticMethod("Make", [](const std::string& name, const Delegate<bool(int)>& filter, Dog* pet) {
                // filter may be empty and must be tested before it is called; pet may be null,
                // which is why the annotation shows Dog? for it.
                return std::make_tuple(name, filter ? filter(1) : false, pet != nullptr);
            })
            .Args("name", "filter", "pet")
            .StaticMethod("Untold", [](int a, int b) { return a - b; })
            .RawStaticMethod("Count", &WidgetCount)
            .Args("kind: string", "...")
            .Returns("integer")
            .Field("size", &Widget::size)
            .Property("doubled", [](const Widget& w) { return 2 * w.size; })
            .Event("onResize", &Widget::onResize)
            .Args("width", "label")
            .StaticEvent("onReady", Widget::onReady)
            .StaticProperty("colors", [] { return std::vector<Color>{Color::Red}; })
            .Indexer([](const Widget& w, int i) { return w.size + i; })
            .Meta("__add", [](const Widget& a, int k) { return a.size + k; });
    }
    std::string Annotations() { return LuaAnnotations(s.L()); }
};

TEST_F(BinderRecords, AnnotationsCarryEveryKindOfMember) {
    const std::string a = Annotations();
    // Each entry is a fragment that must occur somewhere in the text, line breaks included.
    // Entries with several lines therefore also fix the order of parameters, results and overloads
    // directly above the function they describe.
    const char* expected[] = {
        // classes, bases, kinds
        "---@class Vanta.Widget\n",
        "---@class Dog: Animal\n",
        "---value type (crosses as a copy)\n---@class Vanta.Vec\n",
        // constructors
        "---@overload fun(): Vanta.Widget\n",
        "---@overload fun(arg1: number, arg2: number, arg3: number): Vanta.Vec\n",
        // instance method: named parameters, an optional one, the other overload
        "---@param by integer\n---@param twice? boolean\n---@return integer\n---@overload fun(vector: Vanta.Vec): integer\n"
        "function Vanta.Widget:Grow(by, twice) end\n",
        // static method: delegates, nil-able objects, several results
        "---@param name string\n---@param filter fun(arg1: integer): boolean\n---@param pet Dog?\n"
        "---@return string\n---@return boolean\n---@return boolean\nfunction Vanta.Widget.Make(name, filter, pet) end\n",
        // without .Args
        "---@param arg1 integer\n---@param arg2 integer\n---@return integer\nfunction Vanta.Widget.Untold(arg1, arg2) end\n",
        // raw function described by Args and Returns
        "---@param kind string\n---@param ... any\n---@return integer\nfunction Vanta.Widget.Count(kind, ...) end\n",
        // fields: read-write, read-only, static, events with their arguments
        "---@field size integer\n",
        "---@field doubled integer read-only\n",
        "---@field colors Vanta.Color[] static, read-only\n",
        "---@field onResize fun(width: integer, label: string) event",
        "---@field onReady fun() static, event",
        "---@field [integer] integer read-only\n",
        "---@operator add(integer): integer\n",
        // the generated add_/remove_ methods
        "---@param handler fun(width: integer, label: string)\nfunction Vanta.Widget:add_onResize(handler) end\n",
        "---@param handler fun()\nfunction Vanta.Widget.remove_onReady(handler) end\n",
        // enumerations with their values, in order
        "---@enum Vanta.Color\nVanta.Color = {\n    Red = 1,\n    Green = 2,\n}\n",
        "---@param arg1 Vanta.Color\n---@return integer\nfunction Vanta.Calc.Color(arg1) end\n",
        // namespaces before what they hold
        "Vanta = {}\n",
    };
    for (const char* e : expected) EXPECT_NE(a.find(e), std::string::npos) << "missing:\n" << e << "\nin:\n" << a;
    // A table must be assigned before anything is stored in it, or loading the annotations would
    // index a nil value. Hence Vanta comes before Vanta.Calc, and that before its nested class.
    EXPECT_LT(a.find("Vanta = {}"), a.find("Vanta.Calc = {}"));
    EXPECT_LT(a.find("Vanta.Calc = {}"), a.find("Vanta.Calc.Inner = {}"));
}

TEST_F(BinderRecords, AnnotationsAreLuaThatBuildsTheTables) {
    // No class is bound in this state, so whatever the checks find was built by the annotation
    // text alone.
    LuaState fresh;
    // The leading = makes Lua use the rest as the chunk name unchanged in error messages.
    fresh.DoString(Annotations(), "=annotations");
    EXPECT_EQ(Eval(fresh, "return type(Vanta.Widget.Make)"), "function");
    EXPECT_EQ(Eval(fresh, "return type(Vanta.Calc.Inner.Hi)"), "function");
    EXPECT_EQ(Eval(fresh, "return Vanta.Color.Green"), "2");
}

TEST_F(BinderRecords, MarkdownHasAPagePerClassAndEnumeration) {
    // The second argument groups the index: a heading, then the names listed under it. The index
    // keeps the order given here, and registered names that no group lists go under "Other".
    std::map<std::string, std::string> pages = MarkdownReference(s.L(), {{"Widgets", {"Vanta.Widget", "Vanta.Color"}}});
    ASSERT_TRUE(pages.count("index.md"));
    // Indexing a map inserts an empty page when the name is absent, so a missing page shows up as
    // a failed search below. Such insertions do not invalidate references into a std::map, so
    // index and w stay usable.
    const std::string& index = pages["index.md"];
    EXPECT_NE(index.find("## Widgets\n\n- [Vanta.Widget](Vanta.Widget.md) — class\n- [Vanta.Color](Vanta.Color.md) — enumeration\n"),
              std::string::npos)
        << index;
    EXPECT_NE(index.find("## Other\n"), std::string::npos) << "names no group lists";
    const std::string& w = pages["Vanta.Widget.md"];
    for (const char* e : {"- `widget:Grow(by: integer, twice?: boolean) → integer`\n", "- `widget:Grow(vector: Vanta.Vec) → integer`\n",
                          "- `Vanta.Widget.Count(kind: string, ...: any) → integer` (hand-written)\n",
                          "| `doubled` | `integer` | read |\n", "| `size` | `integer` | read, write |\n",
                          "| `onResize` | `fun(width: integer, label: string)` | `obj:add_onResize(f)`, `obj:remove_onResize(f)` |\n",
                          "- `obj[integer]` → `integer` (read)\n", "- `__add(arg1: Vanta.Widget, arg2: integer) → integer`\n"})
        EXPECT_NE(w.find(e), std::string::npos) << "missing:\n" << e << "\nin:\n" << w;
    // In the annotations the accessors are separate methods; on this page they must appear only in
    // the event's table row.
    EXPECT_EQ(w.find("add_onResize(handler"), std::string::npos) << "event accessors are listed with their event";
    EXPECT_NE(pages["Dog.md"].find("Base: [Animal](Animal.md)"), std::string::npos);
    EXPECT_NE(pages["Vanta.Color.md"].find("| `Green` | 2 |"), std::string::npos);
}

TEST_F(BinderRecords, ArgsMistakesAreRefused) {
    // Reopens the class from SetUp; the members added below last only as long as this test's
    // state.
    Class<Widget> w(s, "Vanta.Widget");
    EXPECT_THROW(w.StaticMethod("Two", [](int, int) {}).Args("a", "b", "c"), ArgumentException) << "more names than parameters";
    EXPECT_THROW(w.StaticMethod("Bad", [](int) {}).Args("1st"), ArgumentException) << "not a name";
    EXPECT_THROW(w.Property("p", [](const Widget&) { return 1; }).Args("x"), InvalidOperationException) << "a property has no parameters";
    // onResize carries two arguments, an int and a string, so a third name has nothing to
    // describe.
    EXPECT_THROW(w.Event("onResize", &Widget::onResize).Args("a", "b", "c"), ArgumentException) << "more names than arguments";
    // Returns is meant for raw functions, as with Count in SetUp; here the C++ signature already
    // determines the result.
    EXPECT_THROW(w.StaticMethod("Typed", [](int) {}).Returns("integer"), InvalidOperationException) << "typed results come from C++";
}

TEST_F(Binder, ClassOfTableFindsOnlyTheClassTableItself) {
    lua_State* L = s.L();
    struct Probe {
        const char* code;
        const char* cls;  // null: not a class table
    };
    // The rows without a class come close to having one: a namespace, an enumeration, a table that
    // borrows Dog's metatable, an instance, and the class name as a string. The borrowed metatable
    // shows that a table is not recognised by its metatable alone.
    const Probe probes[] = {
        {"return Dog", "Dog"},
        {"return Vanta.Calc.Inner", "Vanta.Calc.Inner"},
        {"return Vanta", nullptr},
        {"return Vanta.Color", nullptr},
        {"return setmetatable({}, getmetatable(Dog))", nullptr},
        {"return Dog()", nullptr},
        {"return 'Dog'", nullptr},
    };
    for (const Probe& p : probes) {
        // Holding the result in a LuaRef keeps it referenced after the call, so it can be pushed
        // as the one value to inspect.
        LuaRef v = s.Load(p.code, "=probe").Call<LuaRef>();
        v.Push(L);
        ClassInfo* c = ClassOfTable(L, -1);
        // Takes the pushed value off again so the stack is level for the next probe; c is only
        // compared and read afterwards.
        lua_pop(L, 1);
        if (p.cls) {
            // Fatal on purpose, because the next line dereferences c.
            ASSERT_NE(c, nullptr) << p.code;
            EXPECT_EQ(c->name, p.cls);
        } else {
            EXPECT_EQ(c, nullptr) << p.code;
        }
    }
}

TEST(BinderRecordsOfAServer, EachBinderReportsTheNamesItRegistered) {
    LuaServer server;
    // The lists are given out of order: the one numbered 0 must run before the one numbered 3.
    // Together they hold three binders, and each binder gets its own record, in the order they
    // ran.
    std::vector<BinderList> lists = {
        {3, "late", {[](LuaState& st) { Class<Calc>(st, "Calc.Outer").StaticMethod("F", [] {}); }}},
        {0, "early",
         {[](LuaState& st) {
              // The nested class is registered before its outer one, so OwnNames cannot rely on
              // meeting the outer name first.
              Class<Inner>(st, "Outer.Nested");
              Class<Animal>(st, "Outer");
              Enum<Color>(st, "Outer.Tint").Value("Red", Color::Red);
          },
          [](LuaState& st) { Class<Animal>(st, "Outer").Method("Legs", [](const Animal& a) { return a.legs; }); }}},
    };
    server.RegisterAll(lists);
    ASSERT_EQ(server.records().size(), 3u);
    const BinderRecord& first = server.records()[0];
    EXPECT_EQ(first.list, "early");
    EXPECT_EQ(first.names, (std::vector<std::string>{"Outer.Nested", "Outer", "Outer.Tint"}));
    // Outer.Nested and Outer.Tint drop out because the same binder registered Outer.
    EXPECT_EQ(first.OwnNames(), std::vector<std::string>{"Outer"}) << "nested names go with their outer class";
    EXPECT_TRUE(server.records()[1].names.empty()) << "reopening a class registers no name";
    EXPECT_EQ(server.records()[2].list, "late");
    // Calc.Outer stays although its name is dotted, because this binder registered no class called
    // Calc.
    EXPECT_EQ(server.records()[2].OwnNames(), std::vector<std::string>{"Calc.Outer"});
}

}  // namespace
}  // namespace vanta::lua::test
