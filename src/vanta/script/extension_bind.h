// The extension list: accessors that pass plain numbers, patched onto engine
// classes the engine lists registered before it.
//
// Reading t.position hands a Vector3 userdata to the script on every access
// (and t.position = v takes one). The hottest of these properties are replaced
// by getter/setter pairs whose values travel as two or three numbers:
//
//   local x, y, z = t:GetPosition()      t:SetPosition(x, y, z)
//   local w, h = rect:GetSizeDelta()      rect:SetSizeDelta(w, h)
//   local x, y = Input.GetTouchPosition(0)
//
// and the replaced property names are removed, so old code fails loudly with
// the binder's missing-member error instead of going on through the slow path.
//
// Each patch finds its class table in the registry under the class's identity
// (its C++ type) and does nothing, with the stack as it was, when that class is
// not registered. The accessors are plain lua_CFunctions: the C++ half does the
// work and leaves a message through lua::RaiseError; lua_error is called only
// after it returned, with no C++ object alive in the frame.
#pragma once

#include <concepts>
#include <exception>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/lua/lua_binding.h"
#include "platform/ui/rect_transform.h"

namespace vanta::script {

// Support operations on the class table on top of the stack: name -> f (an
// instance method when `instance`: the object is argument 1), name -> nil.
lua::Method* AddMember(lua_State* L, std::string_view name, lua_CFunction f, bool instance = true);
void DelMember(lua_State* L, std::string_view name);

namespace extension {

// Pushes T's class table and runs patch(L) with it on top when the lookup left
// `exactly` one new value (else at least one) and that value is a table; the
// stack is as before afterwards, whatever happened.
template <class T, class Patch>
void PatchClass(lua_State* L, bool exactly, Patch patch) {
    const int top = lua_gettop(L);
    struct Restore {
        lua_State* L;
        int top;
        ~Restore() { lua_settop(L, top); }
    } restore{L, top};
    lua::PushClassTable<T>(L);
    const int added = lua_gettop(L) - top;
    if ((exactly ? added == 1 : added >= 1) && lua_istable(L, -1)) patch(L);
}

template <class V>
inline constexpr int kComponents = sizeof(V) / sizeof(float);
static_assert(kComponents<Vector2> == 2 && kComponents<Vector3> == 3);

inline void PushComponents(lua_State* L, const Vector2& v) {
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
}
inline void PushComponents(lua_State* L, const Vector3& v) {
    lua_pushnumber(L, v.x);
    lua_pushnumber(L, v.y);
    lua_pushnumber(L, v.z);
}

// "Cls.Fn" for messages, from the class's registered name.
std::string MemberName(const lua::ClassInfo* cls, const char* fn);
// The binder's messages for a bad self and a missing or non-number argument.
int BadSelf(lua_State* L, const lua::ClassInfo* cls, const char* fn) noexcept;
int BadNumber(lua_State* L, const lua::ClassInfo* cls, const char* fn, int arg) noexcept;
int Failed(lua_State* L, const lua::ClassInfo* cls, const char* fn, const std::exception& e) noexcept;

// Reads the numbers at first.. into out; the argument that is not a number
// (0 when all are).
inline int ReadNumbers(lua_State* L, int first, int count, float* out) noexcept {
    for (int i = 0; i < count; ++i) {
        if (lua_type(L, first + i) != LUA_TNUMBER) return first + i;
        out[i] = static_cast<float>(lua_tonumber(L, first + i));
    }
    return 0;
}

// One accessor pair: P gives its property code (kCode), names the pair (kGet,
// kSet), the property it replaces (kProperty) and the setter's parameters of a 2D value (kArg0, kArg1), and
// reads and writes the property of T as P::Value (Vector2 or Vector3).
template <class T, class P>
int GetImpl(lua_State* L) noexcept {
    const lua::ClassInfo* cls = lua::FindClass<T>(L);
    try {
        T* self = lua::Stack<T>::GetPtr(L, 1);
        if (!self) return BadSelf(L, cls, P::kGet);
        PushComponents(L, P::Read(*self));
        return kComponents<typename P::Value>;
    } catch (const std::exception& e) {
        return Failed(L, cls, P::kGet, e);
    }
}

template <class T, class P>
int SetImpl(lua_State* L) noexcept {
    using V = typename P::Value;
    const lua::ClassInfo* cls = lua::FindClass<T>(L);
    try {
        T* self = lua::Stack<T>::GetPtr(L, 1);
        if (!self) return BadSelf(L, cls, P::kSet);
        float c[3] = {0, 0, 0};
        if (int bad = ReadNumbers(L, 2, kComponents<V>, c)) return BadNumber(L, cls, P::kSet, bad - 1);
        if constexpr (kComponents<V> == 2)
            P::Write(*self, V(c[0], c[1]));
        else
            P::Write(*self, V(c[0], c[1], c[2]));
        return 0;
    } catch (const std::exception& e) {
        return Failed(L, cls, P::kSet, e);
    }
}

// The lua_CFunctions: raise once the C++ half has returned.
template <class T, class P>
int Get(lua_State* L) {
    const int n = GetImpl<T, P>(L);
    return n < 0 ? lua_error(L) : n;
}
template <class T, class P>
int Set(lua_State* L) {
    const int n = SetImpl<T, P>(L);
    return n < 0 ? lua_error(L) : n;
}

// Adds P's pair to the class table on top and removes the property it replaces.
template <class T, class P>
void AddPair(lua_State* L) {
    static_assert(kComponents<typename P::Value> == 2 || kComponents<typename P::Value> == 3);
    lua::Method* get = AddMember(L, P::kGet, &Get<T, P>);
    lua::Method* set = AddMember(L, P::kSet, &Set<T, P>);
    if constexpr (kComponents<typename P::Value> == 2) {
        get->rawResults = {"number", "number"};
        set->rawParams = {P::kArg0, P::kArg1};
    } else {
        get->rawResults = {"number", "number", "number"};
        set->rawParams = {"x: number", "y: number", "z: number"};
    }
}

template <class... P>
struct Pairs {};

// True when the pairs come in the order of their property codes (kCode: 0, 1, ...).
template <class... P>
constexpr bool InCodeOrder() {
    int next = 0;
    return ((static_cast<int>(P::kCode) == next++) && ...);
}

template <class T, class... P>
void AddPairs(lua_State* L, Pairs<P...>) {
    static_assert(InCodeOrder<P...>(), "one pair per property code, in code order");
    (AddPair<T, P>(L), ...);
    (DelMember(L, P::kProperty), ...);
}

}  // namespace extension

// The scene transform: world and local position, Euler angles (degrees), local scale.
struct TransformExtension {
    enum class Property { Position = 0, LocalPosition = 1, EulerAngles = 2, LocalEulerAngles = 3, LocalScale = 4 };
    static void Register(lua::LuaState& s);
};

// The UI rectangle: anchored position (2D and 3D), size delta, corner offsets.
// Rect is the UI toolkit's rectangle class, with the accessors
//   Vector2 anchoredPosition() const   void set_anchoredPosition(Vector2)
//   Vector3 anchoredPosition3D() const void set_anchoredPosition3D(Vector3)
//   Vector2 sizeDelta() const          void set_sizeDelta(Vector2)
//   Vector2 offsetMax() const          void set_offsetMax(Vector2)
//   Vector2 offsetMin() const          void set_offsetMin(Vector2)
template <class Rect>
concept UIRectangle = requires(Rect& r, const Rect& c, Vector2 v2, Vector3 v3) {
    { c.anchoredPosition() } -> std::convertible_to<Vector2>;
    { c.anchoredPosition3D() } -> std::convertible_to<Vector3>;
    { c.sizeDelta() } -> std::convertible_to<Vector2>;
    { c.offsetMax() } -> std::convertible_to<Vector2>;
    { c.offsetMin() } -> std::convertible_to<Vector2>;
    r.set_anchoredPosition(v2);
    r.set_anchoredPosition3D(v3);
    r.set_sizeDelta(v2);
    r.set_offsetMax(v2);
    r.set_offsetMin(v2);
};

struct RectTransformExtension {
    enum class Property { AnchoredPosition = 0, AnchoredPosition3D = 1, SizeDelta = 2, OffsetMax = 3, OffsetMin = 4 };

    template <class R>
    struct AnchoredPositionOf {
        using Value = Vector2;
        static constexpr Property kCode = Property::AnchoredPosition;
        static constexpr const char* kGet = "GetAnchoredPosition";
        static constexpr const char* kSet = "SetAnchoredPosition";
        static constexpr const char* kProperty = "anchoredPosition";
        static constexpr const char* kArg0 = "x: number";
        static constexpr const char* kArg1 = "y: number";
        static Value Read(const R& r) { return r.anchoredPosition(); }
        static void Write(R& r, Value v) { r.set_anchoredPosition(v); }
    };
    template <class R>
    struct AnchoredPosition3DOf {
        using Value = Vector3;
        static constexpr Property kCode = Property::AnchoredPosition3D;
        static constexpr const char* kGet = "GetAnchoredPosition3D";
        static constexpr const char* kSet = "SetAnchoredPosition3D";
        static constexpr const char* kProperty = "anchoredPosition3D";
        static Value Read(const R& r) { return r.anchoredPosition3D(); }
        static void Write(R& r, Value v) { r.set_anchoredPosition3D(v); }
    };
    template <class R>
    struct SizeDeltaOf {
        using Value = Vector2;
        static constexpr Property kCode = Property::SizeDelta;
        static constexpr const char* kGet = "GetSizeDelta";
        static constexpr const char* kSet = "SetSizeDelta";
        static constexpr const char* kProperty = "sizeDelta";
        static constexpr const char* kArg0 = "width: number";
        static constexpr const char* kArg1 = "height: number";
        static Value Read(const R& r) { return r.sizeDelta(); }
        static void Write(R& r, Value v) { r.set_sizeDelta(v); }
    };
    template <class R>
    struct OffsetMaxOf {
        using Value = Vector2;
        static constexpr Property kCode = Property::OffsetMax;
        static constexpr const char* kGet = "GetOffsetMax";
        static constexpr const char* kSet = "SetOffsetMax";
        static constexpr const char* kProperty = "offsetMax";
        static constexpr const char* kArg0 = "x: number";
        static constexpr const char* kArg1 = "y: number";
        static Value Read(const R& r) { return r.offsetMax(); }
        static void Write(R& r, Value v) { r.set_offsetMax(v); }
    };
    template <class R>
    struct OffsetMinOf {
        using Value = Vector2;
        static constexpr Property kCode = Property::OffsetMin;
        static constexpr const char* kGet = "GetOffsetMin";
        static constexpr const char* kSet = "SetOffsetMin";
        static constexpr const char* kProperty = "offsetMin";
        static constexpr const char* kArg0 = "x: number";
        static constexpr const char* kArg1 = "y: number";
        static Value Read(const R& r) { return r.offsetMin(); }
        static void Write(R& r, Value v) { r.set_offsetMin(v); }
    };

    // Patches Rect's class table when Rect is registered; a type without the
    // rectangle accessors (the placeholder below) is never patched.
    template <class Rect>
    static void Register(lua::LuaState& s) {
        extension::PatchClass<Rect>(s.L(), false, [](lua_State* L) {
            if constexpr (UIRectangle<Rect>) {
                if (!lua::ClassOfTable(L, -1)) return;
                extension::AddPairs<Rect>(L, extension::Pairs<AnchoredPositionOf<Rect>, AnchoredPosition3DOf<Rect>, SizeDeltaOf<Rect>,
                                                              OffsetMaxOf<Rect>, OffsetMinOf<Rect>>{});
            }
        });
    }
};

// A placeholder no binder registers: the patch finds no class table over it
// and leaves the state alone. The rectangle patch runs on the UI toolkit's class.
struct NoUIRectClass {};
using UIRectClass = ui::RectTransform;

// The input class: touch positions as two numbers.
struct InputExtension {
    static void Register(lua::LuaState& s);
};

}  // namespace vanta::script
