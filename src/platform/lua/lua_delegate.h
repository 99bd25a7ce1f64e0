// Lua functions as vanta::Delegate (and std::function) callables.
//
// A Lua function passed where a Delegate<R(A...)> is expected becomes a
// LuaCallback target holding a registry reference to the function. Its
// identity is the function itself, so the same function passed twice gives two
// equal, equally hashed delegates: a scheduler keyed by callable, Remove(f) and
// removing an event handler all work from scripts. Calling it is a protected
// call; a Lua error comes out as vanta::ScriptError with the Lua traceback.
//
// The other way round, a C++ delegate pushed to Lua becomes a closure; passing
// that closure back gives the original delegate, and a LuaCallback pushed back
// is its own Lua function again.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <typeinfo>

#include "platform/core/delegate.h"
#include "platform/lua/lua_function.h"

namespace vanta::lua {

template <class Sig>
class LuaCallback;

template <class R, class... A>
class LuaCallback<R(A...)> final : public Delegate<R(A...)>::Target {
public:
    LuaCallback(LuaFunctionRef fn, const void* identity) : m_Fn(std::move(fn)), m_Identity(identity) {}

    R Invoke(A... args) override { return m_Fn.template Call<R>(std::forward<A>(args)...); }
    const void* Identity() const noexcept override { return m_Identity; }
    const LuaFunctionRef& function() const noexcept { return m_Fn; }

private:
    LuaFunctionRef m_Fn;
    const void* m_Identity;
};

namespace detail {

template <class R, class... A>
Delegate<R(A...)> DelegateFromStack(lua_State* L, int idx) {
    if (IsNone(L, idx)) return {};
    if (FunctionBox* fb = ToFunctionBox(L, idx); fb && fb->sig == &typeid(Delegate<R(A...)>))
        return *static_cast<const Delegate<R(A...)>*>(fb->delegate);
    return Delegate<R(A...)>(std::make_shared<LuaCallback<R(A...)>>(LuaFunctionRef::FromStack(L, idx), lua_topointer(L, idx)));
}

inline int CallableScore(lua_State* L, int idx) noexcept {
    int t = lua_type(L, idx);
    if (t == LUA_TFUNCTION) return kExact;
    if (t <= LUA_TNIL) return kConvert;
    return IsCallable(L, idx) ? kConvert : kNoMatch;
}

}  // namespace detail

template <class R, class... A>
struct Stack<Delegate<R(A...)>> {
    using D = Delegate<R(A...)>;
    static int Score(lua_State* L, int idx) noexcept { return detail::CallableScore(L, idx); }
    static D Get(lua_State* L, int idx) { return detail::DelegateFromStack<R, A...>(L, idx); }
    static void Push(lua_State* L, const D& d) {
        if (!d) {
            lua_pushnil(L);
            return;
        }
        if (auto* cb = dynamic_cast<LuaCallback<R(A...)>*>(d.target().get())) {
            cb->function().Push(L);
            return;
        }
        detail::FunctionBox* box = detail::NewFunctionBox(L);
        box->method.name = "delegate";
        auto ov = std::make_unique<detail::FnOverload<D, R, A...>>(d);
        box->delegate = &ov->callable();
        box->sig = &typeid(D);
        box->method.overloads.push_back(std::move(ov));
        detail::PushBoxClosure(L);
    }
    static std::string Name(lua_State*) { return "function"; }
};

namespace detail {

// A callback parameter of a bound function needs a function: nil is a bad
// argument like any other wrong type, so no member is ever called with a null
// callback it did not ask for. A member for which nil means "none" declares the
// parameter as std::optional<Delegate<...>> (nil and absent give nullopt).
template <class P>
struct CallbackArgT {
    using D = std::remove_cvref_t<P>;
    static constexpr int kSlots = 1;
    static constexpr bool kOptional = false;
    using Storage = D;
    static int Score(lua_State* L, int idx) noexcept { return IsNone(L, idx) ? kNoMatch : Stack<D>::Score(L, idx); }
    static Storage Get(lua_State* L, int idx) { return Stack<D>::Get(L, idx); }
    static decltype(auto) Forward(Storage& s) {
        if constexpr (std::is_lvalue_reference_v<P>)
            return static_cast<const D&>(s);
        else
            return std::move(s);
    }
    static std::string Name(lua_State* L) { return Stack<D>::Name(L); }
};

template <class R, class... A>
struct ArgT<Delegate<R(A...)>> : CallbackArgT<Delegate<R(A...)>> {};
template <class R, class... A>
struct ArgT<const Delegate<R(A...)>&> : CallbackArgT<const Delegate<R(A...)>&> {};
template <class R, class... A>
struct ArgT<std::function<R(A...)>> : CallbackArgT<std::function<R(A...)>> {};
template <class R, class... A>
struct ArgT<const std::function<R(A...)>&> : CallbackArgT<const std::function<R(A...)>&> {};

}  // namespace detail

template <class R, class... A>
struct Stack<std::function<R(A...)>> {
    using F = std::function<R(A...)>;
    static int Score(lua_State* L, int idx) noexcept { return detail::CallableScore(L, idx); }
    static F Get(lua_State* L, int idx) {
        Delegate<R(A...)> d = detail::DelegateFromStack<R, A...>(L, idx);
        if (!d) return {};
        return [d](A... args) -> R { return d(std::forward<A>(args)...); };
    }
    static void Push(lua_State* L, const F& f) {
        if (!f) {
            lua_pushnil(L);
            return;
        }
        Stack<Delegate<R(A...)>>::Push(L, Delegate<R(A...)>(f));
    }
    static std::string Name(lua_State*) { return "function"; }
};

namespace detail {
template <class T>
struct NullableArg {
    using type = T;
    static T Unwrap(T&& v) { return std::move(v); }
};
template <class R, class... A>
struct NullableArg<Delegate<R(A...)>> {
    using type = std::optional<Delegate<R(A...)>>;
    static Delegate<R(A...)> Unwrap(type&& v) { return v ? std::move(*v) : Delegate<R(A...)>(); }
};
template <class F>
struct NullableCallbacksOf;
template <class R, class... A>
struct NullableCallbacksOf<R (*)(A...)> {
    template <R (*F)(A...)>
    static R Call(typename NullableArg<std::remove_cvref_t<A>>::type... a) {
        return F(NullableArg<std::remove_cvref_t<A>>::Unwrap(std::move(a))...);
    }
};
}  // namespace detail

// F bound so that each of its Delegate parameters also takes nil, passed on as an
// empty delegate: for native functions whose callbacks are documented as optional.
template <auto F>
constexpr auto NullableCallbacks() {
    return &detail::NullableCallbacksOf<decltype(F)>::template Call<F>;
}

}  // namespace vanta::lua
