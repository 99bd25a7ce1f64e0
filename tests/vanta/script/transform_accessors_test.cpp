// The extension list through the real script host: the number-passing
// accessors of Transform and Input, the property names they replace, their
// errors, and the patches' behaviour when their class is not registered.
#include <cstdio>
#include <string>
#include <vector>

#include "support/host_world.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/input.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/lua/lua_server.h"
#include "vanta/script/extension_bind.h"

namespace vanta::test {
namespace {

// Tests on this fixture use the script state straight away, with no start call of their own.
class Accessors : public ScriptWorld {
protected:
    // What the chunk returns, through tostring; a Lua error fails the test.
    // The message of the Lua error the chunk raises ("" when it raises none).
};

// Covers both halves of the replacement: old property names must raise on read and on write, and
// the new getters must return bare numbers. The memory check runs its loop once to warm up, stops
// the collector so that the count can only grow, and then requires a second run of 1000 passes to
// add exactly 0.0; a single vector per pass would show.
TEST_F(Accessors, ReplacedPropertiesAreMissingMembersAndGettersReturnNumbers) {
    for (const char* name : {"position", "localPosition", "eulerAngles", "localEulerAngles", "localScale"}) {
        // Lua has no expression statements, so the read needs a local to land in.
        const std::string read = ErrorOf(std::string("local t = SceneObject('a').transform local v = t.") + name);
        EXPECT_NE(read.find(std::string("'Transform' has no member named '") + name + "'"), std::string::npos) << name << ": " << read;
        const std::string write = ErrorOf(std::string("SceneObject('a').transform.") + name + " = Vector3(1, 2, 3)");
        EXPECT_NE(write.find(std::string("no member named '") + name + "'"), std::string::npos) << name << ": " << write;
    }
    // The properties that were not replaced are still there.
    EXPECT_EQ(Eval("local t = SceneObject('a').transform return t.rotation == Quaternion.identity and t.lossyScale.x == 1"), "true");

    // select('#', ...) counts every returned value, so 3 proves three separate results; a vector
    // or a table would count as 1.
    EXPECT_EQ(Eval("local t = SceneObject('a').transform t:SetPosition(1, 2, 3) return select('#', t:GetPosition())"), "3");
    // Plain numbers: nothing of a vector crosses.
    for (const char* getter : {"GetPosition", "GetLocalPosition", "GetEulerAngles", "GetLocalEulerAngles", "GetLocalScale"})
        EXPECT_EQ(Eval(std::string("local t = SceneObject('a').transform local r = table.pack(t:") + getter +
                       "()) return r.n .. type(r[1]) .. type(r[2]) .. type(r[3])"),
                  "3numbernumbernumber")
            << getter;
    // Nothing is allocated per call: no vector, no table, no string.
    EXPECT_EQ(Eval("local t = SceneObject('a').transform "
                   "local function run() for i = 1, 1000 do "
                   "  t:SetPosition(i, 2, 3) t:SetLocalEulerAngles(0, i, 0) t:SetLocalScale(1, 2, i) "
                   "  local x, y, z = t:GetPosition() local a, b, c = t:GetLocalEulerAngles() local p, q, r = t:GetLocalScale() "
                   "end end "
                   "run() collectgarbage('stop') local before = collectgarbage('count') run() "
                   "local grown = collectgarbage('count') - before collectgarbage('restart') return grown"),
              "0.0");
    // Called with '.' and the transform first, as the class table's function.
    EXPECT_EQ(Eval("local t = SceneObject('a').transform Transform.SetLocalScale(t, 2, 3, 4) "
                   "local x, y, z = Transform.GetLocalScale(t) return x + y + z"),
              "9.0");
}

// Each case writes through the Lua setter, reads back through the Lua getter, and then asks the
// engine from C++. The engine is read through a different property where there is one, so a setter
// and getter bound to the same wrong property cannot agree their way to a pass.
TEST_F(Accessors, EveryPairRoundTrips) {
    // A parent placed, turned and scaled, so world and local values differ.
    engine::Transform* parent = engine::SceneObject::Create("parent")->transform();
    parent->set_position({10, 0, 0});
    parent->set_eulerAngles({0, 30, 0});
    parent->set_localScale({2, 2, 2});
    engine::Transform* child = engine::SceneObject::Create("child")->transform();
    // With false the child keeps its local values, so it takes on the parent's placement, turn and
    // scale.
    child->SetParent(parent, false);
    engine::Transform* loose = engine::SceneObject::Create("loose")->transform();
    // Lua and C++ work on the same two objects: the cases name them as globals, and the engine
    // check uses the pointers.
    G().SetGlobal("child", child);
    G().SetGlobal("loose", loose);

    struct Case {
        const char* object;
        const char* setter;
        const char* getter;
        Vector3 value;
        Vector3 (*engineRead)(const engine::Transform&);  // what the engine holds after the setter
        Vector3 expected;                                  // and what that must be
    };
    // These lambdas capture nothing, which is what lets them convert to the plain function pointer
    // in Case.
    auto pos = [](const engine::Transform& t) { return t.position(); };
    auto lpos = [](const engine::Transform& t) { return t.localPosition(); };
    auto euler = [](const engine::Transform& t) { return t.eulerAngles(); };
    auto leuler = [](const engine::Transform& t) { return t.localEulerAngles(); };
    auto scale = [](const engine::Transform& t) { return t.localScale(); };
    // Without a parent, world and local values are equal, so the "loose" rows expect back what
    // they set. For "child", world (10, 4, 0) less the parent's (10, 0, 0) is (0, 4, 0), and its
    // scale of 2 halves that to (0, 2, 0); the offset lies on the y axis, so the parent's turn
    // about y does not move it. Local (0, 1, 0) goes the other way to (10, 2, 0). A world yaw of
    // 90 less the parent's 30 is 60 locally, and a local 45 becomes 75.
    const Case cases[] = {
        {"loose", "SetPosition", "GetPosition", {1.5f, -2, 3}, pos, {1.5f, -2, 3}},
        {"loose", "SetLocalPosition", "GetLocalPosition", {4, 5, -6}, pos, {4, 5, -6}},
        {"loose", "SetEulerAngles", "GetEulerAngles", {10, 20, 30}, leuler, {10, 20, 30}},
        {"loose", "SetLocalEulerAngles", "GetLocalEulerAngles", {40, 50, 60}, euler, {40, 50, 60}},
        {"loose", "SetLocalScale", "GetLocalScale", {0.5f, 2, 3}, scale, {0.5f, 2, 3}},
        // Under the parent: world values go through its placement, local ones do not.
        {"child", "SetPosition", "GetPosition", {10, 4, 0}, lpos, {0, 2, 0}},
        {"child", "SetLocalPosition", "GetLocalPosition", {0, 1, 0}, pos, {10, 2, 0}},
        {"child", "SetEulerAngles", "GetEulerAngles", {0, 90, 0}, leuler, {0, 60, 0}},
        {"child", "SetLocalEulerAngles", "GetLocalEulerAngles", {0, 45, 0}, euler, {0, 75, 0}},
        {"child", "SetLocalScale", "GetLocalScale", {3, 1, 0.25f}, scale, {3, 1, 0.25f}},
    };
    for (const Case& c : cases) {
        // Any name other than "child" falls to loose, so a case with a third object needs a change
        // here as well as a global.
        const engine::Transform* t = std::string(c.object) == "child" ? child : loose;
        char code[256];
        // Nine significant digits carry a float through text unchanged. The first case becomes
        // "loose:SetPosition(1.5, -2, 3) local x, y, z = loose:GetPosition() return ...". The
        // chunk has to fit the 256 bytes, as snprintf cuts off what does not.
        std::snprintf(code, sizeof code, "%s:%s(%.9g, %.9g, %.9g) local x, y, z = %s:%s() return x .. ' ' .. y .. ' ' .. z", c.object,
                      c.setter, static_cast<double>(c.value.x), static_cast<double>(c.value.y), static_cast<double>(c.value.z),
                      c.object, c.getter);
        const std::string got = Eval(code);
        float x = 0, y = 0, z = 0;
        // Fatal, because a partial parse would leave zeros in the rest and report misleading
        // differences.
        ASSERT_EQ(std::sscanf(got.c_str(), "%f %f %f", &x, &y, &z), 3) << code << " -> " << got;
        // Near rather than equal, since angles and parented values pass through float arithmetic
        // and may be off in the last digits.
        EXPECT_NEAR(x, c.value.x, 1e-3f) << code;
        EXPECT_NEAR(y, c.value.y, 1e-3f) << code;
        EXPECT_NEAR(z, c.value.z, 1e-3f) << code;
        const Vector3 held = c.engineRead(*t);
        EXPECT_NEAR(held.x, c.expected.x, 1e-3f) << code;
        EXPECT_NEAR(held.y, c.expected.y, 1e-3f) << code;
        EXPECT_NEAR(held.z, c.expected.z, 1e-3f) << code;
    }
}

// The scale (4, 5, 6) is a marker that no failing call may disturb. The first case passes two good
// numbers before the missing third, so a setter that wrote values as it read them would leave (2,
// 3, 6).
TEST_F(Accessors, BadCallsAreLuaErrorsAndChangeNothing) {
    engine::Transform* t = engine::SceneObject::Create("t")->transform();
    t->set_localScale({4, 5, 6});
    G().SetGlobal("t", t);
    struct Case {
        const char* code;
        const char* message;
    };
    // Argument numbers leave self out: in a ':' call the first number is #1, so a missing z is #3.
    // Called with '.', the 2 lands in the place of self and the error is about that instead.
    // Strings are refused even when they look like numbers, unlike in Lua's own arithmetic.
    const Case cases[] = {
        {"t:SetLocalScale(2, 3)", "case:1: bad argument #3 to 'Transform.SetLocalScale' (number expected, got no value)"},
        {"t:SetLocalScale(2, 3, nil)", "bad argument #3 to 'Transform.SetLocalScale' (number expected, got nil)"},
        {"t:SetLocalScale('2', 3, 4)", "bad argument #1 to 'Transform.SetLocalScale' (number expected, got string)"},
        {"t:SetLocalScale(2, Vector3(1, 1, 1), 4)", "bad argument #2 to 'Transform.SetLocalScale' (number expected, got Vector3)"},
        {"t.SetLocalScale(2, 3, 4)", "'Transform.SetLocalScale' needs a Transform as self, got number (call it with ':')"},
        {"Transform.GetPosition()", "'Transform.GetPosition' needs a Transform as self, got no value"},
        {"Transform.GetPosition(SceneObject('x'))", "needs a Transform as self, got SceneObject"},
    };
    for (const Case& c : cases) {
        const std::string e = ErrorOf(c.code);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.code << ": " << e;
    }
    EXPECT_EQ(t->localScale(), Vector3(4, 5, 6));
    // A destroyed transform: the engine's message, no crash.
    EXPECT_EQ(Eval("local o = SceneObject('gone') local g = o.transform Object.DestroyImmediate(o) "
                   "local ok, e = pcall(g.GetPosition, g) return tostring(ok) .. ' ' .. tostring(e):match('destroyed')"),
              "false destroyed");
}

// The argument is an index into the current touches. The touch fed in below with 3 is read back as
// index 0, and the reading comes after a frame has run.
TEST_F(Accessors, TouchPositionsComeAsTwoNumbers) {
    EXPECT_NE(ErrorOf("Input.GetTouchPosition(0)").find("Input.GetTouchPosition: there is no touch 0 (0 touching)"), std::string::npos)
        << ErrorOf("Input.GetTouchPosition(0)");
    engine::Input::source().TouchDown(3, {100, 50});
    Frames(1);
    EXPECT_EQ(Eval("local x, y = Input.GetTouchPosition(0) return select('#', Input.GetTouchPosition(0)) .. ' ' .. x .. ' ' .. y"),
              "2 100.0 50.0");
    struct Case {
        const char* code;
        const char* message;
    };
    // An integer out of range and a value of the wrong type give different errors. 0.5 must be
    // refused, not cut down to 0, which would be a valid touch at this point.
    const Case cases[] = {
        {"Input.GetTouchPosition(1)", "there is no touch 1 (1 touching)"},
        {"Input.GetTouchPosition(-1)", "there is no touch -1"},
        {"Input.GetTouchPosition()", "bad argument #1 to 'Input.GetTouchPosition' (integer expected, got no value)"},
        {"Input.GetTouchPosition('0')", "(integer expected, got string)"},
        {"Input.GetTouchPosition(0.5)", "(integer expected, got number)"},
    };
    for (const Case& c : cases) {
        const std::string e = ErrorOf(c.code);
        EXPECT_NE(e.find(c.message), std::string::npos) << c.code << ": " << e;
    }
}

// The patches on their own, in a state without the classes they patch, and
// with a stand-in for the UI toolkit's rectangle class.

struct StandInRect {
    // The starting values differ from field to field, so an accessor bound to the wrong property
    // returns a visibly wrong number.
    Vector3 anchored{1, 2, 3};
    Vector2 size{100, 50}, max{5, 6}, min{-5, -6};
    Vector2 anchoredPosition() const { return {anchored.x, anchored.y}; }
    // Both position properties share one vector, and the 2D setter keeps z: setting (7, 8) on the
    // default gives (7, 8, 3).
    void set_anchoredPosition(Vector2 v) { anchored = {v.x, v.y, anchored.z}; }
    Vector3 anchoredPosition3D() const { return anchored; }
    void set_anchoredPosition3D(Vector3 v) { anchored = v; }
    Vector2 sizeDelta() const { return size; }
    void set_sizeDelta(Vector2 v) { size = v; }
    Vector2 offsetMax() const { return max; }
    void set_offsetMax(Vector2 v) { max = v; }
    Vector2 offsetMin() const { return min; }
    void set_offsetMin(Vector2 v) { min = v; }
};

void BindStandInRect(lua::LuaState& s) {
    lua::Class<StandInRect>(s, "RectTransform")
        .Ctor<>()
        .Property("anchoredPosition", &StandInRect::anchoredPosition, &StandInRect::set_anchoredPosition)
        .Property("anchoredPosition3D", &StandInRect::anchoredPosition3D, &StandInRect::set_anchoredPosition3D)
        .Property("sizeDelta", &StandInRect::sizeDelta, &StandInRect::set_sizeDelta)
        .Property("offsetMax", &StandInRect::offsetMax, &StandInRect::set_offsetMax)
        .Property("offsetMin", &StandInRect::offsetMin, &StandInRect::set_offsetMin)
        .Method("Width", [](const StandInRect& r) { return r.size.x; });
}

TEST(ExtensionPatches, WithoutTheirClassesDoNothingAndLeaveTheStackBalanced) {
    lua::LuaState s;
    lua_State* L = s.L();
    // The 7 marks the caller's part of the stack. An equal top alone would not notice a patch that
    // popped this value and pushed another, so both are checked.
    lua_pushinteger(L, 7);  // something of the caller's below
    const int top = lua_gettop(L);
    // A snapshot of the generated reference; comparing it afterwards catches a patch that
    // registers a class as a side effect.
    const std::string before = lua::LuaAnnotations(L);
    script::TransformExtension::Register(s);
    script::RectTransformExtension::Register<script::UIRectClass>(s);
    script::RectTransformExtension::Register<StandInRect>(s);
    script::InputExtension::Register(s);
    EXPECT_EQ(lua_gettop(L), top);
    EXPECT_EQ(lua_tointeger(L, -1), 7);
    EXPECT_EQ(lua::LuaAnnotations(L), before) << "nothing registered";
    // GetPosition is in the list to catch an accessor that ends up as a global when there is no
    // class table to hold it.
    for (const char* n : {"Transform", "RectTransform", "Input", "GetPosition"}) EXPECT_TRUE(s.GetGlobal(n).isNil()) << n;

    // The whole extension list without the engine lists: the same.
    lua::LuaServer server;
    const int serverTop = lua_gettop(server.L());
    ASSERT_NO_THROW(server.RegisterAll({script::ExtensionList()}));
    EXPECT_EQ(lua_gettop(server.L()), serverTop);
    EXPECT_TRUE(server.state().GetGlobal("Transform").isNil());
    // A binder that found nothing to patch still gets its record, so the count matches the three
    // extension binders.
    ASSERT_EQ(server.records().size(), 3u);
    for (const lua::BinderRecord& r : server.records()) EXPECT_TRUE(r.names.empty()) << "patches register no classes";
}

TEST(ExtensionPatches, TheFullListsLeaveTheStackBalanced) {
    lua::LuaServer server;
    // The core classes must be in place before the extension binders run, or these would find
    // nothing to patch.
    server.RegisterAll({script::EngineCoreList()});
    const int top = lua_gettop(server.L());
    // The binders are called one by one with a check after each, so a leftover value is tied to
    // its binder and cannot be cancelled out by the next.
    for (const lua::Binder& b : script::ExtensionList().binders) {
        b(server.state());
        EXPECT_EQ(lua_gettop(server.L()), top);
    }
    // The UI rectangle's placeholder is never registered: no rectangle accessors.
    EXPECT_TRUE(server.state().GetGlobal("RectTransform").isNil());
    EXPECT_EQ(server.state().GetGlobal("Transform.GetPosition").typeName(), "function");
    EXPECT_EQ(server.state().GetGlobal("Input.GetTouchPosition").typeName(), "function");
}

TEST(ExtensionPatches, TheRectanglePatchWorksOnceItsClassIsRegistered) {
    lua::LuaState s;
    // The class has to be registered before the patch, which does nothing without it.
    BindStandInRect(s);
    const int top = lua_gettop(s.L());
    script::RectTransformExtension::Register<StandInRect>(s);
    EXPECT_EQ(lua_gettop(s.L()), top);
    struct Case {
        const char* code;
        const char* expect;
    };
    // Every case makes its own RectTransform, so each starts from the default values. In the last
    // one SetSizeDelta lacks its second number: pcall gives false and the width is still 100.0.
    // Only the first result of GetSizeDelta appears there, because '..' takes a single value.
    const Case cases[] = {
        {"local r = RectTransform() return select('#', r:GetAnchoredPosition()) .. ' ' .. table.concat({r:GetAnchoredPosition()}, ' ')",
         "2 1.0 2.0"},
        {"local r = RectTransform() return select('#', r:GetAnchoredPosition3D())", "3"},
        {"local r = RectTransform() r:SetAnchoredPosition(7, 8) return table.concat({r:GetAnchoredPosition3D()}, ' ')", "7.0 8.0 3.0"},
        {"local r = RectTransform() r:SetAnchoredPosition3D(7, 8, 9) return table.concat({r:GetAnchoredPosition()}, ' ')", "7.0 8.0"},
        {"local r = RectTransform() r:SetSizeDelta(30, 40) return table.concat({r:GetSizeDelta()}, ' ') .. ' ' .. r:Width()",
         "30.0 40.0 30.0"},
        {"local r = RectTransform() r:SetOffsetMax(1, 2) return table.concat({r:GetOffsetMax()}, ' ')", "1.0 2.0"},
        {"local r = RectTransform() r:SetOffsetMin(-1, -2) return table.concat({r:GetOffsetMin()}, ' ')", "-1.0 -2.0"},
        {"local r = RectTransform() local ok = pcall(r.SetSizeDelta, r, 1) return tostring(ok) .. ' ' .. r:GetSizeDelta()",
         "false 100.0"},
    };
    for (const Case& c : cases) {
        try {
            lua::LuaRef r = s.Load(c.code, "=case").Call<lua::LuaRef>();
            EXPECT_EQ(lua::LuaFunctionRef(s.GetGlobal("tostring")).Call<std::string>(r), c.expect) << c.code;
        } catch (const ScriptError& e) {
            ADD_FAILURE() << c.code << ": " << e.what();
        }
    }
    for (const char* name : {"anchoredPosition", "anchoredPosition3D", "sizeDelta", "offsetMax", "offsetMin"}) {
        try {
            s.DoString(std::string("local v = RectTransform().") + name, "=case");
            ADD_FAILURE() << name << " is still there";
        } catch (const ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find(std::string("no member named '") + name + "'"), std::string::npos) << e.what();
        }
    }
    // The reference shows the patched class.
    const std::string api = lua::LuaAnnotations(s.L());
    EXPECT_EQ(api.find("field sizeDelta"), std::string::npos);
    // The generated reference must carry the parameter names, not only the types, and one return
    // line per number.
    EXPECT_NE(api.find("---@param width number\n---@param height number\nfunction RectTransform:SetSizeDelta(width, height) end"),
              std::string::npos)
        << api;
    EXPECT_NE(api.find("---@return number\n---@return number\nfunction RectTransform:GetSizeDelta() end"), std::string::npos) << api;
}

// Removing members from classes scripts have used already: caches, inherited
// members, flattened method tables, functions a script still holds.

struct Shape {
    // Size 2 gives an area of 4, the value the function held from before the removal is checked
    // against.
    float size = 2;
    vanta::Event<> changed;
    static inline float scale = 3;
    float Area() const { return size * size; }
};
// Has no members of its own, so what scripts find on a Square comes through the base class.
struct Square : Shape {};
struct Tool {
    int Use() const { return 1; }
    int Keep() const { return 2; }
};

// Uses the members from Lua first, removes them from C++, and then repeats the lookups. A removal
// that left a cached entry behind would let the old access succeed.
TEST(ClassPatching, RemovedMembersAreMissingEvenWhereLookupsWereCached) {
    lua::LuaState s;
    lua::Class<Shape>(s, "Shape")
        .Ctor<>()
        .Field("size", &Shape::size)
        .StaticProperty("scale", &Shape::scale, &Shape::scale)
        .Method("Area", &Shape::Area)
        .Event("changed", &Shape::changed);
    lua::Class<Square>(s, "Square").Base<Shape>().Ctor<>();
    lua::Class<Tool>(s, "Tool").Ctor<>().Method("Use", &Tool::Use).Method("Keep", &Tool::Keep);
    // Every lookup below is cached (or flattened) before the removal.
    s.DoString("sq = Square() tool = Tool() local a = sq.size + sq:Area() + Shape.scale + tool:Use() + tool:Keep() "
               "heldArea = sq.Area",
               "=warm");
    lua_State* L = s.L();
    const int top = lua_gettop(L);
    // Puts the class table on top of the stack, where index -1 finds it for each removal.
    // RemoveMember leaves it in place, so one pop at the end restores the stack.
    lua::PushClassTable<Shape>(L);
    EXPECT_TRUE(lua::RemoveMember(L, -1, "size"));
    EXPECT_TRUE(lua::RemoveMember(L, -1, "Area"));
    EXPECT_TRUE(lua::RemoveMember(L, -1, "scale"));
    // Removing an event must also take away its add_changed and remove_changed methods, which the
    // cases below call.
    EXPECT_TRUE(lua::RemoveMember(L, -1, "changed"));
    // A name the class does not have gives false rather than an error.
    EXPECT_FALSE(lua::RemoveMember(L, -1, "nothing"));
    lua_pop(L, 1);
    lua::PushClassTable<Tool>(L);
    // Only Use goes; Keep stays, to show that removing one method leaves the others of the class
    // working.
    EXPECT_TRUE(lua::RemoveMember(L, -1, "Use"));
    lua_pop(L, 1);
    EXPECT_EQ(lua_gettop(L), top);

    struct Case {
        const char* code;
        const char* message;  // "" when it must run
    };
    // Errors name the class of the object, 'Square', although the member was removed from Shape.
    // Reading a removed name on the class table itself gives nil instead of raising. heldArea
    // still returns 2 * 2 = 4, as the refused write left size at 2.
    const Case cases[] = {
        {"local v = sq.size", "'Square' has no member named 'size'"},
        {"sq.size = 1", "'Square' has no member named 'size'"},
        {"local v = sq:Area()", "no member named 'Area'"},
        {"local v = Square().size", "no member named 'size'"},
        {"local v = tool:Use()", "'Tool' has no member named 'Use'"},
        {"assert(tool:Keep() == 2)", ""},
        {"sq.changed = function() end", "no member named 'changed'"},
        {"sq:add_changed(function() end)", "no member named 'add_changed'"},
        {"sq:remove_changed(function() end)", "no member named 'remove_changed'"},
        {"assert(Shape.scale == nil and Shape.Area == nil)", ""},
        // A function taken before the removal still works on its object.
        {"assert(heldArea(sq) == 4)", ""},
    };
    for (const Case& c : cases) {
        try {
            s.DoString(c.code, "=case");
            // Reached when the chunk ran through, which is right only for cases with an empty
            // message.
            EXPECT_STREQ(c.message, "") << c.code << " raised nothing";
        } catch (const ScriptError& e) {
            // Needed besides the search below, because an empty string is found in any text and an
            // unexpected error would otherwise pass.
            EXPECT_NE(std::string(c.message), "") << c.code << ": " << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.code << ": " << e.what();
        }
    }
    const std::string api = lua::LuaAnnotations(L);
    EXPECT_EQ(api.find("field size"), std::string::npos) << api;
    EXPECT_EQ(api.find("Shape:Area"), std::string::npos) << api;
    EXPECT_EQ(api.find("Tool:Use"), std::string::npos) << api;
    // Keep must still be listed; without this, an empty reference would satisfy the three checks
    // above.
    EXPECT_NE(api.find("Tool:Keep"), std::string::npos) << api;

    // Patches work on class tables only.
    lua_newtable(L);
    // A plain table is not a class table, so both helpers must throw instead of editing it.
    EXPECT_THROW(lua::RemoveMember(L, -1, "size"), InvalidOperationException);
    EXPECT_THROW(script::AddMember(L, "F", [](lua_State*) { return 0; }), InvalidOperationException);
    lua_pop(L, 1);
}

}  // namespace
}  // namespace vanta::test
