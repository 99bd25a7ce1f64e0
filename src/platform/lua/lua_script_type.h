// What the binder records of a C++ signature for the API reference: the Lua
// Language Server type of each parameter and result.
//
//   ScriptType<T>::Name(L)   "integer", "string", "Vector3", "integer[]",
//                            "table<integer, string>", "fun(id: integer): boolean", ...
//
// Bound classes and registered enumerations read as their script names; a
// type with a hand-written Stack<T> names itself with a
// `static constexpr const char* kScriptType` member of that Stack<T>; anything
// else reads as "any".
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/core/delegate.h"
#include "platform/lua/lua_function.h"

namespace vanta::lua {

template <class T>
struct ScriptType;

namespace detail {

// The script name of a registered enumeration, else "integer".
std::string EnumScriptName(lua_State* L, std::type_index type);
// The script name of a bound class, else "any".
std::string ClassScriptName(const ClassInfo* cls);
// "T?" for a plain name, "T|nil" for compound types.
std::string Nilable(std::string type);
// "fun(a1: A, a2: B): R" from the argument and result types (no result: none).
std::string FunType(lua_State* L, std::span<const ScriptTypeFn> args, ScriptTypeFn result);

template <class T>
concept HasScriptType = requires { Stack<T>::kScriptType; };

template <class... A>
struct TypeTable {
    static constexpr std::array<ScriptTypeFn, sizeof...(A)> kTypes{&ScriptType<std::remove_cvref_t<A>>::Name...};
};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Inner = T;
};

}  // namespace detail

template <class T>
struct ScriptType {
    static std::string Name(lua_State* L) {
        using D = std::remove_cvref_t<T>;
        if constexpr (!std::is_same_v<D, T>) {
            return ScriptType<D>::Name(L);
        } else if constexpr (std::is_void_v<D> || std::is_same_v<D, std::nullptr_t>) {
            return "nil";
        } else if constexpr (std::is_same_v<D, bool>) {
            return "boolean";
        } else if constexpr (std::is_enum_v<D>) {
            return detail::EnumScriptName(L, typeid(D));
        } else if constexpr (std::is_integral_v<D>) {
            return "integer";
        } else if constexpr (std::is_floating_point_v<D>) {
            return "number";
        } else if constexpr (std::is_array_v<D> || std::is_same_v<D, const char*> || std::is_same_v<D, char*>) {
            return "string";
        } else if constexpr (std::is_pointer_v<D>) {
            return ScriptType<std::remove_cv_t<std::remove_pointer_t<D>>>::Name(L);
        } else if constexpr (!std::is_class_v<D>) {
            return "any";
        } else if constexpr (detail::HasScriptType<D>) {
            return Stack<D>::kScriptType;
        } else if constexpr (detail::ObjectType<D>) {
            return detail::ClassScriptName(FindClass<D>(L));
        } else {
            return "any";
        }
    }
};

template <>
struct ScriptType<std::string> {
    static std::string Name(lua_State*) { return "string"; }
};
template <>
struct ScriptType<std::string_view> : ScriptType<std::string> {};
template <>
struct ScriptType<std::u16string> : ScriptType<std::string> {};
template <>
struct ScriptType<std::vector<std::uint8_t>> : ScriptType<std::string> {};  // byte strings

template <>
struct ScriptType<LuaRef> {
    static std::string Name(lua_State*) { return "any"; }
};
template <>
struct ScriptType<LuaVarArgs> : ScriptType<LuaRef> {};
template <>
struct ScriptType<LuaTableRef> {
    static std::string Name(lua_State*) { return "table"; }
};
template <>
struct ScriptType<LuaFunctionRef> {
    static std::string Name(lua_State*) { return "function"; }
};

template <class T>
struct ScriptType<std::optional<T>> {
    static std::string Name(lua_State* L) { return detail::Nilable(ScriptType<T>::Name(L)); }
};

template <class T>
struct ScriptType<std::vector<T>> {
    static std::string Name(lua_State* L) {
        std::string e = ScriptType<T>::Name(L);
        if (e.find_first_of(" |?") != std::string::npos) e = "(" + e + ")";
        return e + "[]";
    }
};

template <class M>
struct MapScriptType {
    static std::string Name(lua_State* L) {
        return "table<" + ScriptType<typename M::key_type>::Name(L) + ", " + ScriptType<typename M::mapped_type>::Name(L) + ">";
    }
};
template <class K, class V, class C, class A>
struct ScriptType<std::map<K, V, C, A>> : MapScriptType<std::map<K, V, C, A>> {};
template <class K, class V, class H, class E, class A>
struct ScriptType<std::unordered_map<K, V, H, E, A>> : MapScriptType<std::unordered_map<K, V, H, E, A>> {};

template <class T>
struct ScriptType<std::shared_ptr<T>> : ScriptType<std::remove_const_t<T>> {};
template <class T>
struct ScriptType<engine::ObjRef<T>> : ScriptType<T> {};

template <class R, class... A>
struct ScriptType<Delegate<R(A...)>> {
    static std::string Name(lua_State* L) {
        return detail::FunType(L, detail::TypeTable<A...>::kTypes, std::is_void_v<R> ? nullptr : &ScriptType<R>::Name);
    }
};
template <class R, class... A>
struct ScriptType<std::function<R(A...)>> : ScriptType<Delegate<R(A...)>> {};

namespace detail {

// The parameter record of one declared parameter type P (see ArgT).
template <class P>
constexpr ParamInfo ParamOf() {
    using D = std::remove_cvref_t<P>;
    ParamInfo p;
    if constexpr (ArgT<P>::kSlots == 0) {
        return p;  // lua_State*: takes no argument
    } else if constexpr (ArgT<P>::kSlots < 0) {
        p.type = &ScriptType<LuaVarArgs>::Name;
        p.rest = true;
        p.optional = true;
    } else if constexpr (IsOptional<D>::value) {
        p.type = &ScriptType<typename IsOptional<D>::Inner>::Name;
        p.optional = true;
    } else if constexpr (std::is_pointer_v<D> && ObjectType<std::remove_cv_t<std::remove_pointer_t<D>>>) {
        p.type = &ScriptType<std::remove_cv_t<std::remove_pointer_t<D>>>::Name;
        p.nilable = true;
    } else {
        p.type = &ScriptType<D>::Name;
    }
    return p;
}

// Parameters as scripts pass them: lua_State* takes no argument.
template <class... P>
struct ParamTable {
    static constexpr std::size_t kCount = (std::size_t{0} + ... + (ArgT<P>::kSlots != 0 ? 1u : 0u));
    static constexpr std::array<ParamInfo, kCount> Build() {
        std::array<ParamInfo, kCount> a{};
        [[maybe_unused]] std::size_t i = 0;
        ((ArgT<P>::kSlots != 0 ? (a[i++] = ParamOf<P>(), 0) : 0), ...);
        return a;
    }
    static constexpr std::array<ParamInfo, kCount> kParams = Build();
};

// Results as scripts receive them: a tuple or pair is several values.
template <class R>
struct ResultTable : TypeTable<R> {};
template <>
struct ResultTable<void> : TypeTable<> {};
template <class... E>
struct ResultTable<std::tuple<E...>> : TypeTable<E...> {};
template <class A, class B>
struct ResultTable<std::pair<A, B>> : TypeTable<A, B> {};

template <class R, class... P>
void DescribeAs(Overload& o, TypeList<P...>) {
    o.params = ParamTable<P...>::kParams;
    o.results = ResultTable<std::remove_cvref_t<R>>::kTypes;
}

// Records the signature of the callable an overload was made from.
template <class F>
void Describe(Overload& o) {
    using D = std::decay_t<F>;
    using Tr = CallableTraits<D>;
    DescribeAs<typename Tr::Ret>(o, typename Tr::Params{});
}

}  // namespace detail

}  // namespace vanta::lua
