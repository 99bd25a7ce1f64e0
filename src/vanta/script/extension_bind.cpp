// The extension list (see extension_bind.h).
#include "vanta/script/extension_bind.h"

#include "platform/engine/objects/transform.h"
#include "platform/engine/services/input.h"
#include "vanta/script/script_binders.h"
#include "vanta/script/script_internal.h"

namespace vanta::script {

using engine::Transform;

// Swaps the Vector3-valued properties of the bound Transform class for getter and setter functions
// that pass plain numbers, and gives the input class a touch position function. Each Register
// function has PatchClass push a class table, and the lambda it passes edits that table at the top
// of the stack, where AddMember and DelMember expect it. The small structs are compile-time
// descriptions that the header's templates turn into lua_CFunctions. Failures come back as a
// negative count from a noexcept half, and the thin outer function then raises the Lua error.
lua::Method* AddMember(lua_State* L, std::string_view name, lua_CFunction f, bool instance) {
    return lua::AddRawMember(L, -1, name, f, instance);
}

void DelMember(lua_State* L, std::string_view name) { lua::RemoveMember(L, -1, name); }

namespace extension {

// A null cls gives "?" for the class, as in "?.GetPosition". Building the string can throw, so the
// noexcept callers do it inside a try block.
std::string MemberName(const lua::ClassInfo* cls, const char* fn) { return (cls ? cls->name : std::string("?")) + "." + fn; }

namespace {

// An absent argument is told apart from an explicit nil: the first reads "no value", the second
// gets its type name.
const char* ArgText(lua_State* L, int idx) noexcept {
    return lua_type(L, idx) == LUA_TNONE ? "no value" : lua::ValueTypeName(L, idx);
}

}  // namespace

// An exception leaving a noexcept function would end the process, so when the message cannot be
// built the bare function name is raised instead.
int BadSelf(lua_State* L, const lua::ClassInfo* cls, const char* fn) noexcept {
    try {
        return lua::RaiseError(L, "'" + MemberName(cls, fn) + "' needs a " + (cls ? cls->name : std::string("?")) + " as self, got " +
                                      ArgText(L, 1) + " (call it with ':')");
    } catch (...) {
        return lua::RaiseError(L, fn);
    }
}

// arg counts without self, while the stack counts with it. For t:SetPosition(1, "a", 3)
// ReadNumbers returns stack index 3, SetImpl passes 2, the message says "#2", and arg + 1 finds
// the value at index 3 again.
int BadNumber(lua_State* L, const lua::ClassInfo* cls, const char* fn, int arg) noexcept {
    try {
        return lua::RaiseError(L, "bad argument #" + std::to_string(arg) + " to '" + MemberName(cls, fn) + "' (number expected, got " +
                                      ArgText(L, arg + 1) + ")");
    } catch (...) {
        return lua::RaiseError(L, fn);
    }
}

// Turns a caught C++ exception into a Lua message, so that it does not unwind through the
// interpreter's frames.
int Failed(lua_State* L, const lua::ClassInfo* cls, const char* fn, const std::exception& e) noexcept {
    try {
        return lua::RaiseError(L, MemberName(cls, fn) + ": " + e.what());
    } catch (...) {
        return lua::RaiseError(L, fn);
    }
}

}  // namespace extension

namespace {

// The transform's pairs, one per TransformExtension::Property.
struct Position {
    using Value = Vector3;
    // The code must equal the struct's place in the Pairs list of TransformExtension::Register;
    // AddPairs checks this at compile time.
    static constexpr auto kCode = TransformExtension::Property::Position;
    static constexpr const char* kGet = "GetPosition";
    static constexpr const char* kSet = "SetPosition";
    // The property name AddPairs takes off the class table once the functions are in.
    static constexpr const char* kProperty = "position";
    static Value Read(const Transform& t) { return t.position(); }
    static void Write(Transform& t, Value v) { t.set_position(v); }
};
struct LocalPosition {
    using Value = Vector3;
    static constexpr auto kCode = TransformExtension::Property::LocalPosition;
    static constexpr const char* kGet = "GetLocalPosition";
    static constexpr const char* kSet = "SetLocalPosition";
    static constexpr const char* kProperty = "localPosition";
    static Value Read(const Transform& t) { return t.localPosition(); }
    static void Write(Transform& t, Value v) { t.set_localPosition(v); }
};
struct EulerAngles {
    using Value = Vector3;
    static constexpr auto kCode = TransformExtension::Property::EulerAngles;
    static constexpr const char* kGet = "GetEulerAngles";
    static constexpr const char* kSet = "SetEulerAngles";
    static constexpr const char* kProperty = "eulerAngles";
    static Value Read(const Transform& t) { return t.eulerAngles(); }
    static void Write(Transform& t, Value v) { t.set_eulerAngles(v); }
};
struct LocalEulerAngles {
    using Value = Vector3;
    static constexpr auto kCode = TransformExtension::Property::LocalEulerAngles;
    static constexpr const char* kGet = "GetLocalEulerAngles";
    static constexpr const char* kSet = "SetLocalEulerAngles";
    static constexpr const char* kProperty = "localEulerAngles";
    static Value Read(const Transform& t) { return t.localEulerAngles(); }
    static void Write(Transform& t, Value v) { t.set_localEulerAngles(v); }
};
struct LocalScale {
    using Value = Vector3;
    static constexpr auto kCode = TransformExtension::Property::LocalScale;
    static constexpr const char* kGet = "GetLocalScale";
    static constexpr const char* kSet = "SetLocalScale";
    static constexpr const char* kProperty = "localScale";
    static Value Read(const Transform& t) { return t.localScale(); }
    static void Write(Transform& t, Value v) { t.set_localScale(v); }
};

// Input.GetTouchPosition(index) -> x, y.
int GetTouchPositionImpl(lua_State* L) noexcept {
    // Needed only for the class name in messages; it stands outside the try block because the
    // catch handler uses it too.
    const lua::ClassInfo* cls = lua::FindClass<InputFacade>(L);
    try {
        int isInteger = 0;
        const lua_Integer index = lua_tointegerx(L, 1, &isInteger);
        // lua_tointegerx also converts strings that read as numbers, such as "0"; the type test
        // turns those away.
        if (!isInteger || lua_type(L, 1) != LUA_TNUMBER)
            return lua::RaiseError(L, "bad argument #1 to '" + extension::MemberName(cls, "GetTouchPosition") +
                                          "' (integer expected, got " +
                                          (lua_type(L, 1) == LUA_TNONE ? std::string("no value") : lua::ValueTypeName(L, 1)) + ")");
        // The test runs on the lua_Integer, before the cast to int below, so a huge value cannot
        // wrap round to a valid index. With two touches 0 and 1 pass, and 2 reports "there is no
        // touch 2 (2 touching)".
        if (index < 0 || index >= engine::Input::touchCount())
            return lua::RaiseError(L, extension::MemberName(cls, "GetTouchPosition") + ": there is no touch " + std::to_string(index) +
                                          " (" + std::to_string(engine::Input::touchCount()) + " touching)");
        extension::PushComponents(L, engine::Input::GetTouch(static_cast<int>(index)).position);
        // Must match the number of values PushComponents left on the stack, x and then y.
        return 2;
    } catch (const std::exception& e) {
        return extension::Failed(L, cls, "GetTouchPosition", e);
    }
}

int GetTouchPosition(lua_State* L) {
    const int n = GetTouchPositionImpl(L);
    return n < 0 ? lua_error(L) : n;
}

}  // namespace

void TransformExtension::Register(lua::LuaState& s) {
    extension::PatchClass<Transform>(s.L(), true, [](lua_State* L) {
        if (!lua::ClassOfTable(L, -1)) return;
        // Five pairs add ten functions, and then the five property names are removed. A new pair
        // needs a Property value and the matching place here.
        extension::AddPairs<Transform>(L, extension::Pairs<Position, LocalPosition, EulerAngles, LocalEulerAngles, LocalScale>{});
    });
}

void InputExtension::Register(lua::LuaState& s) {
    // With false, the lookup may leave more than one new value, as long as the topmost is a table.
    extension::PatchClass<InputFacade>(s.L(), false, [](lua_State* L) {
        if (!lua::ClassOfTable(L, -1)) return;
        // Not an instance method: the touch index itself is argument 1, so scripts call it with a
        // dot.
        lua::Method* m = AddMember(L, "GetTouchPosition", &GetTouchPosition, false);
        // A lua_CFunction's type says nothing about its parameters or results, so they are
        // described by hand.
        m->rawParams = {"index: integer"};
        m->rawResults = {"number", "number"};
    });
}

lua::BinderList ExtensionList() {
    // The patches skip a class that is not registered yet, so this list has to run after those
    // that bind the transform, the rectangle and the input class.
    return {kExtensionListOrder,
            "extension (BindExtension)",
            {&TransformExtension::Register, &RectTransformExtension::Register<UIRectClass>, &InputExtension::Register}};
}

}  // namespace vanta::script
