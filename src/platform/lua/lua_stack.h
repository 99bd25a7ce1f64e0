// Conversions between C++ values and the Lua stack.
//
// Stack<T> knows one C++ type:
//   Score(L, idx)  how well the Lua value at idx fits (kNoMatch / kConvert / kExact);
//                  overloads are chosen by it
//   Get(L, idx)    the C++ value, after Score said it fits (throws only
//                  DestroyedObjectError, for engine objects that are gone)
//   Push(L, v)     pushes v
//   Name(L)        what a script must pass, for messages
// None of these raise a Lua error, so they are safe inside C++ frames.
//
// How values cross:
//   bool, integers, floats, enums     booleans and numbers (integers must be
//                                     integral and in range)
//   std::string / string_view / const char* / std::u16string
//                                     strings (numbers convert; so do String objects)
//   std::vector<uint8_t>              byte strings
//   std::vector<T>, std::map / unordered_map
//                                     plain tables (arrays from 1), copied
//   std::optional<T>                  nil or absent is nullopt
//   engine objects (T*, T&, ObjRef<T>)  one userdata per live object
//   std::shared_ptr<T>                userdata sharing ownership
//   other classes by value            userdata holding a copy
//   LuaRef / LuaTableRef / LuaFunctionRef  any value / table / function, referenced
//   Delegate<Sig>, std::function<Sig>  Lua functions (lua_delegate.h)
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/core/utf.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/lua_api.h"
#include "platform/lua/lua_class_info.h"
#include "platform/lua/lua_ref.h"
#include "platform/lua/lua_state.h"

namespace vanta::lua {

inline constexpr int kNoMatch = 0;
inline constexpr int kConvert = 1;
inline constexpr int kExact = 2;

// Thrown while converting an argument that is a destroyed engine object.
class DestroyedObjectError : public NullReferenceException {
public:
    explicit DestroyedObjectError(std::string className)
        : NullReferenceException("the " + className + " object has been destroyed", "DestroyedObjectError"),
          m_Class(std::move(className)) {}
    const std::string& className() const noexcept { return m_Class; }

private:
    std::string m_Class;
};

template <class T>
struct Stack;

namespace detail {

template <class T>
inline constexpr bool kIsEngineType = std::is_base_of_v<engine::Object, T>;

template <class T>
concept SharedFromThis = requires(T& t) {
    { t.shared_from_this() };
};

inline bool IsNone(lua_State* L, int idx) noexcept { return lua_type(L, idx) <= LUA_TNIL; }

// Lua number -> integer of type T when it is integral and in range. `exact`
// tells an integer from an integral float.
template <class T>
bool ToInteger(lua_State* L, int idx, T& out, bool& exact) noexcept {
    if (lua_type(L, idx) != LUA_TNUMBER) return false;
    int isnum = 0;
    lua_Integer v = lua_tointegerx(L, idx, &isnum);  // integral floats convert exactly, others fail
    if (!isnum) return false;
    if constexpr (std::is_signed_v<T>) {
        if constexpr (sizeof(T) < sizeof(lua_Integer))
            if (v < static_cast<lua_Integer>(std::numeric_limits<T>::min()) ||
                v > static_cast<lua_Integer>(std::numeric_limits<T>::max()))
                return false;
    } else if constexpr (sizeof(T) < sizeof(lua_Integer)) {
        if (v < 0 || static_cast<std::uint64_t>(v) > std::numeric_limits<T>::max()) return false;
    }
    // 64-bit unsigned: negative Lua integers are their two's complement, as
    // Lua's own unsigned formatting reads them.
    exact = lua_isinteger(L, idx) != 0;
    out = static_cast<T>(v);
    return true;
}

std::string ClassDisplayName(lua_State* L, ClassInfo* cls, const std::type_info& t);

}  // namespace detail

// --- scalars ---

template <>
struct Stack<bool> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        return t == LUA_TBOOLEAN ? kExact : t == LUA_TNIL ? kConvert : kNoMatch;
    }
    static bool Get(lua_State* L, int idx) noexcept { return lua_toboolean(L, idx) != 0; }
    static void Push(lua_State* L, bool v) noexcept { lua_pushboolean(L, v ? 1 : 0); }
    static std::string Name(lua_State*) { return "boolean"; }
};

template <class T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char16_t>)
struct Stack<T> {
    static int Score(lua_State* L, int idx) noexcept {
        T v;
        bool exact = false;
        if (!detail::ToInteger(L, idx, v, exact)) return kNoMatch;
        return exact ? kExact : kConvert;
    }
    // After Score said it fits: the exact conversion cannot fail.
    static T Get(lua_State* L, int idx) noexcept { return static_cast<T>(lua_tointegerx(L, idx, nullptr)); }
    static void Push(lua_State* L, T v) noexcept { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
    static std::string Name(lua_State*) { return "integer"; }
};

// A UTF-16 code unit: a number, or a string of exactly one unit.
template <>
struct Stack<char16_t> {
    static int Score(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n;
            const char* s = lua_tolstring(L, idx, &n);
            std::size_t i = 0;
            char32_t cp = utf::DecodeUtf8Lossless(std::string_view(s, n), i);
            return i == n && cp < 0x10000 ? kConvert : kNoMatch;
        }
        std::uint16_t v;
        bool exact = false;
        return detail::ToInteger(L, idx, v, exact) ? (exact ? kExact : kConvert) : kNoMatch;
    }
    static char16_t Get(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n;
            const char* s = lua_tolstring(L, idx, &n);
            std::size_t i = 0;
            return static_cast<char16_t>(utf::DecodeUtf8Lossless(std::string_view(s, n), i));
        }
        std::uint16_t v = 0;
        bool exact;
        detail::ToInteger(L, idx, v, exact);
        return static_cast<char16_t>(v);
    }
    static void Push(lua_State* L, char16_t v) noexcept { lua_pushinteger(L, v); }
    static std::string Name(lua_State*) { return "char"; }
};

template <std::floating_point T>
struct Stack<T> {
    static int Score(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) != LUA_TNUMBER) return kNoMatch;
        return lua_isinteger(L, idx) ? kConvert : kExact;
    }
    static T Get(lua_State* L, int idx) noexcept { return static_cast<T>(lua_tonumber(L, idx)); }
    static void Push(lua_State* L, T v) noexcept { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static std::string Name(lua_State*) { return "number"; }
};

// Enumerations cross as their integer values (the enum tables name them).
template <class T>
    requires std::is_enum_v<T>
struct Stack<T> {
    using U = std::underlying_type_t<T>;
    static int Score(lua_State* L, int idx) noexcept { return Stack<U>::Score(L, idx); }
    static T Get(lua_State* L, int idx) noexcept { return static_cast<T>(Stack<U>::Get(L, idx)); }
    static void Push(lua_State* L, T v) noexcept { lua_pushinteger(L, static_cast<lua_Integer>(static_cast<U>(v))); }
    static std::string Name(lua_State*) { return "integer"; }
};

template <>
struct Stack<std::nullptr_t> {
    static int Score(lua_State* L, int idx) noexcept { return detail::IsNone(L, idx) ? kExact : kNoMatch; }
    static std::nullptr_t Get(lua_State*, int) noexcept { return nullptr; }
    static void Push(lua_State* L, std::nullptr_t) noexcept { lua_pushnil(L); }
    static std::string Name(lua_State*) { return "nil"; }
};

// --- text ---

namespace detail {
// Text of the value at idx: strings, numbers (converted in place, as Lua does)
// and text objects such as String. False for anything else.
bool TextAt(lua_State* L, int idx, std::string_view& view, std::string& scratch) noexcept;
int TextScore(lua_State* L, int idx) noexcept;
}  // namespace detail

template <>
struct Stack<std::string> {
    static int Score(lua_State* L, int idx) noexcept { return detail::TextScore(L, idx); }
    static std::string Get(lua_State* L, int idx) {
        std::string_view v;
        std::string scratch;
        if (!detail::TextAt(L, idx, v, scratch)) return {};
        return scratch.empty() ? std::string(v) : std::move(scratch);
    }
    static void Push(lua_State* L, const std::string& v) noexcept { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name(lua_State*) { return "string"; }
};

// Views point into the Lua string, valid while the argument is on the stack
// (for the whole call). Text objects are not viewable: pass std::string.
template <>
struct Stack<std::string_view> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING ? kExact : t == LUA_TNUMBER ? kConvert : kNoMatch;
    }
    static std::string_view Get(lua_State* L, int idx) noexcept {
        std::size_t n = 0;
        const char* s = lua_tolstring(L, idx, &n);
        return s ? std::string_view(s, n) : std::string_view();
    }
    static void Push(lua_State* L, std::string_view v) noexcept { lua_pushlstring(L, v.data(), v.size()); }
    static std::string Name(lua_State*) { return "string"; }
};

// Null-terminated text; nil is a null pointer.
template <>
struct Stack<const char*> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        return t == LUA_TSTRING ? kExact : (t == LUA_TNUMBER || t == LUA_TNIL) ? kConvert : kNoMatch;
    }
    static const char* Get(lua_State* L, int idx) noexcept {
        return lua_isnil(L, idx) ? nullptr : lua_tostring(L, idx);
    }
    static void Push(lua_State* L, const char* v) noexcept {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static std::string Name(lua_State*) { return "string"; }
};

template <>
struct Stack<std::u16string> {
    static int Score(lua_State* L, int idx) noexcept { return detail::TextScore(L, idx); }
    static std::u16string Get(lua_State* L, int idx) { return utf::Utf8ToUtf16(Stack<std::string>::Get(L, idx)); }
    static void Push(lua_State* L, const std::u16string& v) noexcept {
        std::string s = utf::Utf16ToUtf8(v);
        lua_pushlstring(L, s.data(), s.size());
    }
    static std::string Name(lua_State*) { return "string"; }
};

// --- nil-able values ---

template <class T>
struct Stack<std::optional<T>> {
    static int Score(lua_State* L, int idx) noexcept {
        return detail::IsNone(L, idx) ? kExact : Stack<T>::Score(L, idx);
    }
    static std::optional<T> Get(lua_State* L, int idx) {
        if (detail::IsNone(L, idx)) return std::nullopt;
        return Stack<T>::Get(L, idx);
    }
    static void Push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::Push(L, *v);
        else
            lua_pushnil(L);
    }
    static std::string Name(lua_State* L) { return Stack<T>::Name(L) + " or nil"; }
};

// --- references ---

template <>
struct Stack<LuaRef> {
    static int Score(lua_State*, int) noexcept { return kConvert; }
    static LuaRef Get(lua_State* L, int idx) { return LuaRef::FromStack(L, idx); }
    static void Push(lua_State* L, const LuaRef& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "any value"; }
};

template <>
struct Stack<LuaTableRef> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        return t == LUA_TTABLE ? kExact : t == LUA_TNIL ? kConvert : kNoMatch;
    }
    static LuaTableRef Get(lua_State* L, int idx) { return LuaTableRef::FromStack(L, idx); }
    static void Push(lua_State* L, const LuaTableRef& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "table"; }
};

namespace detail {
// Functions, and tables or userdata with a __call metamethod.
bool IsCallable(lua_State* L, int idx) noexcept;
}  // namespace detail

template <>
struct Stack<LuaFunctionRef> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TFUNCTION) return kExact;
        if (t == LUA_TNIL) return kConvert;
        return detail::IsCallable(L, idx) ? kConvert : kNoMatch;
    }
    static LuaFunctionRef Get(lua_State* L, int idx) { return LuaFunctionRef::FromStack(L, idx); }
    static void Push(lua_State* L, const LuaFunctionRef& v) { v.Push(L); }
    static std::string Name(lua_State*) { return "function"; }
};

// --- containers ---

// Byte buffers cross as Lua strings (tables of byte values are accepted too).
template <>
struct Stack<std::vector<std::uint8_t>> {
    static int Score(lua_State* L, int idx) noexcept {
        int t = lua_type(L, idx);
        if (t == LUA_TSTRING) return kExact;
        if (t != LUA_TTABLE) return kNoMatch;
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            int s = Stack<std::uint8_t>::Score(L, -1);
            lua_pop(L, 1);
            if (!s) return kNoMatch;
        }
        return kConvert;
    }
    static std::vector<std::uint8_t> Get(lua_State* L, int idx) {
        std::vector<std::uint8_t> out;
        if (lua_type(L, idx) == LUA_TSTRING) {
            std::size_t n;
            const char* s = lua_tolstring(L, idx, &n);
            out.assign(reinterpret_cast<const std::uint8_t*>(s), reinterpret_cast<const std::uint8_t*>(s) + n);
            return out;
        }
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            out.push_back(Stack<std::uint8_t>::Get(L, -1));
            lua_pop(L, 1);
        }
        return out;
    }
    static void Push(lua_State* L, const std::vector<std::uint8_t>& v) noexcept {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static std::string Name(lua_State*) { return "string of bytes"; }
};

template <class T>
struct Stack<std::vector<T>> {
    static int Score(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) != LUA_TTABLE) return kNoMatch;
        idx = lua_absindex(L, idx);
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            int s = Stack<T>::Score(L, -1);
            lua_pop(L, 1);
            if (!s) return kNoMatch;
        }
        return kConvert;
    }
    static std::vector<T> Get(lua_State* L, int idx) {
        idx = lua_absindex(L, idx);
        std::vector<T> out;
        lua_Integer n = static_cast<lua_Integer>(lua_rawlen(L, idx));
        out.reserve(static_cast<std::size_t>(n));
        for (lua_Integer i = 1; i <= n; ++i) {
            lua_rawgeti(L, idx, i);
            struct Pop {
                lua_State* L;
                ~Pop() { lua_pop(L, 1); }
            } pop{L};
            out.push_back(Stack<T>::Get(L, -1));
        }
        return out;
    }
    static void Push(lua_State* L, const std::vector<T>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        lua_Integer i = 0;
        for (const T& e : v) {
            Stack<T>::Push(L, e);
            lua_rawseti(L, -2, ++i);
        }
    }
    static std::string Name(lua_State* L) { return "table of " + Stack<T>::Name(L); }
};

namespace detail {
template <class M>
struct MapStack {
    using K = typename M::key_type;
    using V = typename M::mapped_type;
    static int Score(lua_State* L, int idx) noexcept {
        if (lua_type(L, idx) != LUA_TTABLE) return kNoMatch;
        idx = lua_absindex(L, idx);
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            if (!Stack<K>::Score(L, -2) || !Stack<V>::Score(L, -1)) {
                lua_pop(L, 2);
                return kNoMatch;
            }
            lua_pop(L, 1);
        }
        return kConvert;
    }
    static M Get(lua_State* L, int idx) {
        idx = lua_absindex(L, idx);
        M out;
        lua_pushnil(L);
        while (lua_next(L, idx)) {
            // Copy the key first: converting it in place would break lua_next.
            lua_pushvalue(L, -2);
            struct Pop {
                lua_State* L;
                ~Pop() { lua_pop(L, 2); }
            } pop{L};
            out.insert_or_assign(Stack<K>::Get(L, -1), Stack<V>::Get(L, -2));
        }
        return out;
    }
    static void Push(lua_State* L, const M& m) {
        lua_createtable(L, 0, static_cast<int>(m.size()));
        for (const auto& [k, v] : m) {
            Stack<K>::Push(L, k);
            Stack<V>::Push(L, v);
            lua_rawset(L, -3);
        }
    }
    static std::string Name(lua_State* L) { return "table of " + Stack<K>::Name(L) + " to " + Stack<V>::Name(L); }
};
}  // namespace detail

template <class K, class V, class C, class A>
struct Stack<std::map<K, V, C, A>> : detail::MapStack<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct Stack<std::unordered_map<K, V, H, E, A>> : detail::MapStack<std::unordered_map<K, V, H, E, A>> {};

// --- bound objects ---

// Bound classes: engine objects by pointer, everything else by value copy
// (Push) or by pointer into the userdata (GetPtr, for T& and T* parameters).
template <class T>
struct Stack {
    static_assert(std::is_class_v<T>, "this type has no Lua conversion");
    static constexpr bool kObject = true;

    static int Score(lua_State* L, int idx) noexcept {
        ClassInfo* c = FindClass<T>(L);
        return c && ToBoxOf(L, idx, c) ? kExact : kNoMatch;
    }
    // The object behind the userdata at idx (after Score). Engine objects that
    // were destroyed throw DestroyedObjectError.
    static T* GetPtr(lua_State* L, int idx) {
        ClassInfo* c = FindClass<T>(L);
        Box* b = ToBoxOf(L, idx, c);
        if (!b) return nullptr;
        if (b->holder == Holder::Engine && !static_cast<EngineBox*>(b)->alive())
            throw DestroyedObjectError(b->cls->name);
        return static_cast<T*>(ClassInfo::Upcast(b->cls, b->ptr, c));
    }
    static T Get(lua_State* L, int idx)
        requires std::is_copy_constructible_v<T>
    {
        return *GetPtr(L, idx);
    }
    template <class U>
    static void Push(lua_State* L, U&& v) {
        static_assert(!detail::kIsEngineType<T>, "engine objects cross by pointer, not by value");
        if constexpr (detail::SharedFromThis<T>) {
            PushShared(L, std::static_pointer_cast<T>(v.shared_from_this()));
        } else {
            ClassInfo* c = FindClass<T>(L);
            if (!c) throw InvalidOperationException("type '" + DemangledName(typeid(T)) + "' is not registered with the Lua binder");
            static_assert(alignof(T) <= alignof(std::max_align_t), "over-aligned value types are not supported");
            auto* box = static_cast<ValueBox<T>*>(NewValueBox(L, c, sizeof(ValueBox<T>)));
            T* p = new (box->storage) T(std::forward<U>(v));
            box->ptr = p;
        }
    }
    static void PushPtr(lua_State* L, T* p) {
        if (!p) {
            lua_pushnil(L);
        } else if constexpr (detail::kIsEngineType<T>) {
            ClassInfo* c = FindClass<T>(L);
            if (!c) throw InvalidOperationException("type '" + DemangledName(typeid(T)) + "' is not registered with the Lua binder");
            PushEngineObject(L, static_cast<engine::Object*>(p), c);
        } else if constexpr (detail::SharedFromThis<T>) {
            PushShared(L, std::static_pointer_cast<T>(p->shared_from_this()));
        } else {
            static_assert(detail::kIsEngineType<T>,
                          "a raw pointer to a plain object does not say who owns it: return std::shared_ptr or a value");
        }
    }
    static void PushShared(lua_State* L, const std::shared_ptr<T>& p) {
        if (!p) {
            lua_pushnil(L);
            return;
        }
        ClassInfo* c = FindClass<T>(L);
        if (!c) throw InvalidOperationException("type '" + DemangledName(typeid(T)) + "' is not registered with the Lua binder");
        const void* identity = p.get();
        void* ptr = p.get();
        if constexpr (std::is_polymorphic_v<T>) {
            identity = dynamic_cast<const void*>(p.get());
            if (typeid(*p) != typeid(T)) {
                if (ClassInfo* d = ResolveSharedClass(L, typeid(*p), c)) {
                    // The exact dynamic type is bound: the most derived object is that type.
                    c = d;
                    ptr = const_cast<void*>(identity);
                }
            }
        }
        PushSharedObject(L, std::shared_ptr<void>(p, const_cast<std::remove_const_t<T>*>(p.get())), ptr, c, identity);
    }
    static std::string Name(lua_State* L) { return detail::ClassDisplayName(L, FindClass<T>(L), typeid(T)); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    using U = std::remove_const_t<T>;
    static int Score(lua_State* L, int idx) noexcept {
        if (detail::IsNone(L, idx)) return kConvert;
        Box* b = ToBoxOf(L, idx, FindClass<U>(L));
        return b && b->holder == Holder::Shared ? kExact : kNoMatch;
    }
    static std::shared_ptr<T> Get(lua_State* L, int idx) {
        ClassInfo* c = FindClass<U>(L);
        Box* b = ToBoxOf(L, idx, c);
        if (!b || b->holder != Holder::Shared) return nullptr;
        return std::shared_ptr<T>(static_cast<SharedBox*>(b)->owner, static_cast<U*>(ClassInfo::Upcast(b->cls, b->ptr, c)));
    }
    static void Push(lua_State* L, const std::shared_ptr<T>& p) {
        Stack<U>::PushShared(L, std::const_pointer_cast<U>(p));
    }
    static std::string Name(lua_State* L) { return Stack<U>::Name(L); }
};

template <class T>
struct Stack<engine::ObjRef<T>> {
    static int Score(lua_State* L, int idx) noexcept {
        if (detail::IsNone(L, idx)) return kConvert;
        return ToBoxOf(L, idx, FindClass<T>(L)) ? kExact : kNoMatch;
    }
    // A destroyed object gives a handle that reads as null.
    static engine::ObjRef<T> Get(lua_State* L, int idx) noexcept {
        ClassInfo* c = FindClass<T>(L);
        Box* b = ToBoxOf(L, idx, c);
        if (!b || !static_cast<EngineBox*>(b)->alive()) return {};
        return engine::ObjRef<T>(static_cast<T*>(ClassInfo::Upcast(b->cls, b->ptr, c)));
    }
    static void Push(lua_State* L, const engine::ObjRef<T>& r) { Stack<T>::PushPtr(L, r.get()); }
    static std::string Name(lua_State* L) { return Stack<T>::Name(L); }
};

// --- parameters ---

// The arguments from a parameter's position to the end, as given.
class LuaVarArgs {
public:
    LuaVarArgs(lua_State* L, int first, int count) noexcept : m_L(L), m_First(first), m_Count(count < 0 ? 0 : count) {}
    lua_State* state() const noexcept { return m_L; }
    int size() const noexcept { return m_Count; }
    bool empty() const noexcept { return m_Count == 0; }
    int index(int i) const noexcept { return m_First + i; }  // stack index of argument i (0-based)
    int type(int i) const noexcept { return i < m_Count ? lua_type(m_L, m_First + i) : LUA_TNONE; }
    LuaRef Ref(int i) const { return i < m_Count ? LuaRef::FromStack(m_L, m_First + i) : LuaRef(); }
    template <class T>
    bool Is(int i) const noexcept {
        return i < m_Count && Stack<T>::Score(m_L, m_First + i) > kNoMatch;
    }
    // Converts argument i; ArgumentException when it does not fit.
    template <class T>
    T Get(int i) const;

private:
    lua_State* m_L;
    int m_First;
    int m_Count;
};

namespace detail {

template <class T>
concept ObjectType = std::is_class_v<std::remove_cv_t<T>> && requires { Stack<std::remove_cv_t<T>>::kObject; };

// How one declared parameter type P takes its argument(s).
template <class P>
struct ArgT {
    using D = std::remove_cvref_t<P>;
    static_assert(!(std::is_lvalue_reference_v<P> && !std::is_const_v<std::remove_reference_t<P>> && !ObjectType<D>),
                  "non-const reference parameters (out parameters) are not supported: return a tuple");
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = false;
    using Storage = D;
    static int Score(lua_State* L, int idx) noexcept { return Stack<D>::Score(L, idx); }
    static Storage Get(lua_State* L, int idx) { return Stack<D>::Get(L, idx); }
    static decltype(auto) Forward(Storage& s) {
        if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<const D&>(s);
        else
            return std::move(s);
    }
    static std::string Name(lua_State* L) { return Stack<D>::Name(L); }
};

template <class T>
struct ArgT<std::optional<T>> {
    using D = std::optional<T>;
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = true;
    using Storage = D;
    static int Score(lua_State* L, int idx) noexcept { return Stack<D>::Score(L, idx); }
    static Storage Get(lua_State* L, int idx) { return Stack<D>::Get(L, idx); }
    static D&& Forward(Storage& s) { return std::move(s); }
    static std::string Name(lua_State* L) { return Stack<D>::Name(L); }
};
template <class T>
struct ArgT<const std::optional<T>&> : ArgT<std::optional<T>> {
    static const std::optional<T>& Forward(std::optional<T>& s) { return s; }
};

// Objects by reference: the userdata's object itself, never nil.
template <ObjectType T>
struct ArgT<T&> {
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = false;
    using Storage = std::remove_const_t<T>*;
    static int Score(lua_State* L, int idx) noexcept { return Stack<std::remove_const_t<T>>::Score(L, idx); }
    static Storage Get(lua_State* L, int idx) { return Stack<std::remove_const_t<T>>::GetPtr(L, idx); }
    static T& Forward(Storage s) { return *s; }
    static std::string Name(lua_State* L) { return Stack<std::remove_const_t<T>>::Name(L); }
};

// Objects by pointer: nil is null.
template <ObjectType T>
struct ArgT<T*> {
    using U = std::remove_const_t<T>;
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = false;
    using Storage = U*;
    static int Score(lua_State* L, int idx) noexcept {
        return IsNone(L, idx) ? kConvert : Stack<U>::Score(L, idx);
    }
    static Storage Get(lua_State* L, int idx) { return IsNone(L, idx) ? nullptr : Stack<U>::GetPtr(L, idx); }
    static T* Forward(Storage s) { return s; }
    static std::string Name(lua_State* L) { return Stack<U>::Name(L) + " or nil"; }
};
template <ObjectType T>
struct ArgT<T* const> : ArgT<T*> {};

template <>
struct ArgT<lua_State*> {
    static constexpr int kSlots = 0;
    static constexpr bool kOptional = true;
    using Storage = lua_State*;
    static int Score(lua_State*, int) noexcept { return kExact; }
    static Storage Get(lua_State* L, int) noexcept { return L; }
    static lua_State* Forward(Storage s) { return s; }
    static std::string Name(lua_State*) { return {}; }
};

template <>
struct ArgT<LuaVarArgs> {
    static constexpr int kSlots = -1;  // the rest
    static constexpr bool kOptional = true;
    using Storage = LuaVarArgs;
    static int Score(lua_State*, int) noexcept { return kExact; }
    static Storage Get(lua_State* L, int idx) noexcept { return LuaVarArgs(L, idx, lua_gettop(L) - idx + 1); }
    static const LuaVarArgs& Forward(const Storage& s) { return s; }
    static std::string Name(lua_State*) { return "..."; }
};
template <>
struct ArgT<const LuaVarArgs&> : ArgT<LuaVarArgs> {};

// --- pushing results and call arguments ---

template <class V>
struct IsTuple : std::false_type {};
template <class... E>
struct IsTuple<std::tuple<E...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

template <class V>
int PushAny(lua_State* L, V&& v);

template <class Tup, std::size_t... I>
int PushTuple(lua_State* L, Tup&& t, std::index_sequence<I...>) {
    int n = 0;
    ((n += PushAny(L, std::get<I>(std::forward<Tup>(t)))), ...);
    return n;
}

// Pushes v (tuples as several values); returns how many values were pushed.
template <class V>
int PushAny(lua_State* L, V&& v) {
    using D = std::remove_cvref_t<V>;
    if constexpr (std::is_array_v<std::remove_reference_t<V>> || std::is_same_v<D, char*>) {
        Stack<const char*>::Push(L, v);
        return 1;
    } else if constexpr (IsTuple<D>::value) {
        return PushTuple(L, std::forward<V>(v), std::make_index_sequence<std::tuple_size_v<D>>{});
    } else if constexpr (std::is_pointer_v<D> && ObjectType<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        using T = std::remove_cv_t<std::remove_pointer_t<D>>;
        Stack<T>::PushPtr(L, const_cast<T*>(v));
        return 1;
    } else if constexpr (ObjectType<D> && kIsEngineType<D>) {
        Stack<D>::PushPtr(L, const_cast<D*>(&v));
        return 1;
    } else {
        Stack<D>::Push(L, std::forward<V>(v));
        return 1;
    }
}

template <class R>
inline constexpr int kResultCount = std::is_void_v<R> ? 0 : 1;
template <class... E>
inline constexpr int kResultCount<std::tuple<E...>> = sizeof...(E);
template <class A, class B>
inline constexpr int kResultCount<std::pair<A, B>> = 2;

// Restores a stack top when C++ code leaves, however it leaves.
struct TopGuard {
    lua_State* L;
    int top;
    ~TopGuard() { lua_settop(L, top); }
};

// Pushes the traceback message handler; returns its index.
int PushTraceback(lua_State* L);
// The memory account of a state made by LuaState, or null.
MemoryAccount* AccountOf(lua_State* L) noexcept;
// lua_pcall (or, with `from`, lua_resume of the thread L) with script code
// running under the memory limit.
int ScriptCall(lua_State* L, int nargs, int nresults, int errIdx, lua_State* from = nullptr) noexcept;

// Native work on behalf of a script: allocations go ahead past the memory limit
// (see MemoryAccount). Finish() says whether the limit was passed on the way
// back to the script, which must then get "not enough memory".
class NativeWork {
public:
    explicit NativeWork(lua_State* L) noexcept : m(AccountOf(L)) {
        if (m && m->nativeDepth++ == 0) {
            fromScript = true;
            m->overdrawn = false;
        }
    }
    ~NativeWork() {
        if (m) --m->nativeDepth;
    }
    NativeWork(const NativeWork&) = delete;
    NativeWork& operator=(const NativeWork&) = delete;
    bool Overdrawn() noexcept {
        if (!m || !fromScript || !m->overdrawn) return false;
        m->overdrawn = false;
        return true;
    }

private:
    MemoryAccount* m;
    bool fromScript = false;
};
// lua_pcall of the function below nargs arguments with the handler at errIdx;
// a Lua error becomes ScriptError (the stack is then left for the caller's guard).
// `script`: what runs is script code, under the memory limit; false for the
// host's own table accesses, which count as the native work they are part of.
void PCall(lua_State* L, int nargs, int nresults, int errIdx, bool script = true);
[[noreturn]] void ThrowConversion(lua_State* L, int idx, const std::string& expected, const char* what);
lua_State* RequireState(const LuaRef& r);

// Converts a value returned from Lua (or read from a table) to R.
template <class R>
R TakeValue(lua_State* L, int idx, const char* what) {
    using D = std::remove_cvref_t<R>;
    static_assert(!std::is_reference_v<R> || ObjectType<D>, "values read from Lua are returned by value");
    if constexpr (std::is_same_v<D, bool>) {
        return lua_toboolean(L, idx) != 0;  // Lua truth: nil and false are false
    } else {
        using A = ArgT<R>;
        if (A::Score(L, idx) == kNoMatch) ThrowConversion(L, idx, A::Name(L), what);
        auto s = A::Get(L, idx);
        return A::Forward(s);
    }
}

template <class Tup, std::size_t... I>
Tup TakeTuple(lua_State* L, int first, const char* what, std::index_sequence<I...>) {
    return Tup{TakeValue<std::tuple_element_t<I, Tup>>(L, first + static_cast<int>(I), what)...};
}

template <class R>
R TakeResults(lua_State* L, int first, const char* what) {
    if constexpr (std::is_void_v<R>) {
        return;
    } else if constexpr (IsTuple<R>::value) {
        return TakeTuple<R>(L, first, what, std::make_index_sequence<std::tuple_size_v<R>>{});
    } else {
        return TakeValue<R>(L, first, what);
    }
}

// Calls the value on top of L's stack (already pushed, with the handler below
// it at errIdx) with args, returning R.
template <class R, class... A>
R CallPushed(lua_State* L, int errIdx, A&&... args) {
    if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 8)) throw ScriptError("stack overflow (too many nested calls)");
    int n = 0;
    ((n += PushAny(L, std::forward<A>(args))), ...);
    PCall(L, n, kResultCount<R>, errIdx);
    return TakeResults<R>(L, errIdx + 1, "result");
}

}  // namespace detail

template <class T>
T LuaVarArgs::Get(int i) const {
    if (i >= m_Count || Stack<T>::Score(m_L, m_First + i) == kNoMatch)
        throw ArgumentException("argument " + std::to_string(i + 1) + " must be " + Stack<T>::Name(m_L) + ", got " +
                                ValueTypeName(m_L, m_First + i));
    if constexpr (detail::ObjectType<T>)
        return *Stack<T>::GetPtr(m_L, m_First + i);
    else
        return Stack<T>::Get(m_L, m_First + i);
}

// Pushes any convertible C++ value (free-function form of Stack<T>::Push).
template <class V>
int Push(lua_State* L, V&& v) {
    return detail::PushAny(L, std::forward<V>(v));
}

// --- LuaRef templates ---

template <class T>
T LuaRef::As() const {
    using D = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<D, LuaRef>) {
        return *this;
    } else {
        lua_State* L = state();
        if (!L) {
            if constexpr (std::is_same_v<D, LuaTableRef> || std::is_same_v<D, LuaFunctionRef> ||
                          requires { typename D::value_type; D{std::nullopt}; })
                return D{};
            else
                throw ScriptError("cannot convert an empty reference to a value");
        }
        detail::TopGuard g{L, lua_gettop(L)};
        Push(L);
        return detail::TakeValue<T>(L, -1, "value");
    }
}

template <class R, class... A>
R LuaRef::Call(A&&... args) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    Push(L);
    return detail::CallPushed<R>(L, h, std::forward<A>(args)...);
}

template <class T, class K>
T LuaTableRef::Get(const K& key) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    // Indexing may run __index metamethods: do it in protected mode.
    lua_pushcfunction(L, [](lua_State* L) -> int {
        lua_gettable(L, 1);
        return 1;
    });
    Push(L);
    detail::PushAny(L, key);
    detail::PCall(L, 2, 1, h, false);
    return detail::TakeValue<T>(L, h + 1, "field");
}

template <class K, class V>
void LuaTableRef::Set(const K& key, V&& value) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    int h = detail::PushTraceback(L);
    lua_pushcfunction(L, [](lua_State* L) -> int {
        lua_settable(L, 1);
        return 0;
    });
    Push(L);
    detail::PushAny(L, key);
    detail::PushAny(L, std::forward<V>(value));
    detail::PCall(L, 3, 0, h, false);
}

template <class T, class K>
T LuaTableRef::RawGet(const K& key) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    Push(L);
    if (!lua_istable(L, -1)) throw ScriptError("attempt to index a " + std::string(luaL_typename(L, -1)) + " value");
    detail::PushAny(L, key);
    lua_rawget(L, -2);
    return detail::TakeValue<T>(L, -1, "field");
}

template <class K, class V>
void LuaTableRef::RawSet(const K& key, V&& value) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    Push(L);
    if (!lua_istable(L, -1)) throw ScriptError("attempt to index a " + std::string(luaL_typename(L, -1)) + " value");
    detail::PushAny(L, key);
    if (lua_isnil(L, -1)) throw ScriptError("table index is nil");
    detail::PushAny(L, std::forward<V>(value));
    lua_rawset(L, -3);
}

template <class R, class... A>
R LuaTableRef::CallField(std::string_view name, A&&... args) const {
    lua_State* L = detail::RequireState(*this);
    detail::TopGuard g{L, lua_gettop(L)};
    LuaRef fn = Get<LuaRef>(name);
    if (fn.isNil()) throw ScriptError("attempt to call a nil value (field '" + std::string(name) + "')");
    int h = detail::PushTraceback(L);
    fn.Push(L);
    return detail::CallPushed<R>(L, h, std::forward<A>(args)...);
}

template <class T>
    requires(!std::is_base_of_v<LuaRef, std::remove_cvref_t<T>>)
void LuaState::SetGlobal(std::string_view path, T&& value) {
    lua_State* L = this->L();
    detail::TopGuard g{L, lua_gettop(L)};
    detail::PushAny(L, std::forward<T>(value));
    const LuaRef ref = LuaRef::Pop(L);
    SetGlobal(path, ref);
}

}  // namespace vanta::lua
