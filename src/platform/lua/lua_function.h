// C++ callables as Lua functions: overloads, argument checks and the
// exception boundary.
//
// A bound function is a Method (one script name, one or more overloads). A call
// picks the overload whose parameters fit the arguments best (count first, then
// types: an exact type beats a conversion; ties go to the one declared first).
// When none fits, the script gets a Lua error naming the member and what it
// expects, and no C++ code runs.
//
// The boundary: Overload::Invoke converts, calls and pushes inside a try block
// and never lets an exception out; an error comes back as kRaise with the
// message pushed. Only the plain trampoline, whose frame owns nothing, then
// calls lua_error. So no C++ exception crosses a Lua frame and no longjmp
// skips a C++ destructor.
#pragma once

#include <array>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "platform/lua/lua_stack.h"

namespace vanta::lua {

namespace detail {

template <class... P>
struct TypeList {};

// Signature of a callable: return type and parameter list. Member functions
// take their object as the first parameter.
template <class F>
struct CallableTraits;

template <class R, class... A>
struct CallableTraits<R (*)(A...)> {
    using Ret = R;
    using Params = TypeList<A...>;
};
template <class R, class... A>
struct CallableTraits<R (*)(A...) noexcept> : CallableTraits<R (*)(A...)> {};
template <class R, class... A>
struct CallableTraits<R(A...)> : CallableTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...)> {
    using Ret = R;
    using Params = TypeList<C&, A...>;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const> {
    using Ret = R;
    using Params = TypeList<const C&, A...>;
};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) noexcept> : CallableTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallableTraits<R (C::*)(A...) const noexcept> : CallableTraits<R (C::*)(A...) const> {};

template <class M>
struct CallOperatorTraits;
template <class R, class C, class... A>
struct CallOperatorTraits<R (C::*)(A...)> {
    using Ret = R;
    using Params = TypeList<A...>;
};
template <class R, class C, class... A>
struct CallOperatorTraits<R (C::*)(A...) const> : CallOperatorTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallOperatorTraits<R (C::*)(A...) noexcept> : CallOperatorTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct CallOperatorTraits<R (C::*)(A...) const noexcept> : CallOperatorTraits<R (C::*)(A...)> {};

template <class F>
    requires requires { &F::operator(); }
struct CallableTraits<F> : CallOperatorTraits<decltype(&F::operator())> {};

// Pushes "where: message" (where = the calling script line) and returns kRaise.
int RaiseWithWhere(lua_State* L, const std::string& message) noexcept;
// Pushes the message as is (it already carries its context) and returns kRaise.
int RaiseMessage(lua_State* L, const char* message) noexcept;
// The catch side of the boundary: turns the active exception into a message.
int RaiseCurrentException(lua_State* L, const Method& m) noexcept;

int MethodTrampoline(lua_State* L);

template <class F, class R, class... P>
class FnOverload final : public Overload {
public:
    static constexpr int kCount = sizeof...(P);
    static constexpr std::array<int, kCount + 1> kSlotsArr{ArgT<P>::kSlots..., 0};
    static constexpr std::array<bool, kCount + 1> kOptArr{ArgT<P>::kOptional..., true};

    static constexpr std::array<int, kCount + 1> Offsets() {
        std::array<int, kCount + 1> o{};
        int acc = 0;
        for (int i = 0; i < kCount; ++i) {
            o[i] = acc;
            acc += kSlotsArr[i] > 0 ? kSlotsArr[i] : 0;
        }
        o[kCount] = acc;
        return o;
    }
    static constexpr std::array<int, kCount + 1> kOffsets = Offsets();

    static constexpr int MinArgs() {
        int last = -1;
        for (int i = 0; i < kCount; ++i)
            if (!kOptArr[i]) last = i;
        return last < 0 ? 0 : kOffsets[last] + 1;
    }
    static constexpr int MaxArgs() {
        for (int i = 0; i < kCount; ++i)
            if (kSlotsArr[i] < 0) return -1;
        return kOffsets[kCount];
    }

    explicit FnOverload(F f) : m_F(std::move(f)) {
        minArgs = MinArgs();
        maxArgs = MaxArgs();
    }

    int Score(lua_State* L, int first, int nargs) const noexcept override {
        if (nargs < minArgs || (maxArgs >= 0 && nargs > maxArgs)) return kNoMatch;
        return ScoreAll(L, first, first + nargs, std::index_sequence_for<P...>{});
    }

    int Invoke(lua_State* L, int first, const Method& m) noexcept override {
        try {
            return Call(L, first, std::index_sequence_for<P...>{});
        } catch (...) {
            return RaiseCurrentException(L, m);
        }
    }

    std::string Signature([[maybe_unused]] lua_State* L, [[maybe_unused]] bool skipSelf) const override {
        std::string s = "(";
        [[maybe_unused]] bool firstName = true;
        [[maybe_unused]] int i = 0;
        ((AppendName<P>(L, s, firstName, skipSelf && i++ == 0)), ...);
        return s + ")";
    }

    int FirstMismatch(lua_State* L, int first, int nargs, std::string& expected) const override {
        return MismatchAt(L, first, nargs, expected, std::index_sequence_for<P...>{});
    }

    const F& callable() const noexcept { return m_F; }

private:
    template <class Q>
    static void AppendName(lua_State* L, std::string& s, bool& firstName, bool skip) {
        if (skip || ArgT<Q>::kSlots == 0) return;
        if (!firstName) s += ", ";
        firstName = false;
        s += ArgT<Q>::Name(L);
    }

    template <std::size_t... I>
    static int MismatchAt([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] int nargs,
                          [[maybe_unused]] std::string& expected, std::index_sequence<I...>) {
        int found = -1;
        [[maybe_unused]] auto check = [&](auto tag, int offset) {
            using Q = typename decltype(tag)::type;
            if (found < 0 && !ParamFits<Q>(L, first + offset, first + nargs)) {
                found = offset;
                expected = ArgT<Q>::Name(L);
            }
        };
        (check(std::type_identity<P>{}, kOffsets[I]), ...);
        return found;
    }

    template <class Q>
    static bool ParamFits(lua_State* L, int idx, int end) noexcept {
        if (ArgT<Q>::kSlots <= 0) return true;
        if (idx >= end) return ArgT<Q>::kOptional;
        return ArgT<Q>::Score(L, idx) > kNoMatch;
    }

    template <std::size_t... I>
    static int ScoreAll([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, [[maybe_unused]] int end,
                        std::index_sequence<I...>) noexcept {
        int total = 1;
        bool ok = true;
        ((ok = ok && ScoreOne<P>(L, first + kOffsets[I], end, total)), ...);
        return ok ? total : kNoMatch;
    }

    // Absent optional arguments fit without adding to the score, so an
    // overload is not preferred for parameters the call does not use.
    template <class Q>
    static bool ScoreOne(lua_State* L, int idx, int end, int& total) noexcept {
        if constexpr (ArgT<Q>::kSlots <= 0) {
            return true;
        } else {
            if (idx >= end) return ArgT<Q>::kOptional;
            int s = ArgT<Q>::Score(L, idx);
            total += s;
            return s > kNoMatch;
        }
    }

// gcc 12 takes a disengaged std::optional<Delegate> argument for a read of an
// unset shared_ptr once Call is inlined (its known optional false positive).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
    template <std::size_t... I>
    int Call([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
        // Braced initialisation converts the arguments left to right.
        std::tuple<typename ArgT<P>::Storage...> args{ArgT<P>::Get(L, first + kOffsets[I])...};
        (void)args;
        if constexpr (std::is_void_v<R>) {
            std::invoke(m_F, ArgT<P>::Forward(std::get<I>(args))...);
            return 0;
        } else {
            return PushAny(L, std::invoke(m_F, ArgT<P>::Forward(std::get<I>(args))...));
        }
    }
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

    F m_F;
};

template <class F, class R, class... P>
std::unique_ptr<Overload> MakeOverloadImpl(F f, TypeList<P...>) {
    return std::make_unique<FnOverload<F, R, P...>>(std::move(f));
}

// An overload for any callable: function pointer, member function pointer,
// lambda or functor (a lambda's first parameter is self for methods).
template <class F>
std::unique_ptr<Overload> MakeOverload(F f) {
    using D = std::decay_t<F>;
    using Tr = CallableTraits<D>;
    return MakeOverloadImpl<D, typename Tr::Ret>(D(std::move(f)), typename Tr::Params{});
}

// Box for a C++ function pushed as a Lua closure (PushFunction); the closure's
// only upvalue. `sig`/`delegate` identify the Delegate it wraps, so passing the
// function back to C++ gives the same delegate.
struct FunctionBox {
    Method method;
    const std::type_info* sig = nullptr;
    const void* delegate = nullptr;
};

// Allocates a FunctionBox userdata with its metatable (on the stack).
FunctionBox* NewFunctionBox(lua_State* L);
// Turns the FunctionBox on top into a closure (replacing it).
void PushBoxClosure(lua_State* L);
// The FunctionBox behind a closure made by PushFunction, or null.
FunctionBox* ToFunctionBox(lua_State* L, int idx) noexcept;

}  // namespace detail

// Pushes a C++ callable as a Lua function named `name` (for messages).
template <class... F>
void PushFunction(lua_State* L, std::string name, F... overloads) {
    detail::FunctionBox* box = detail::NewFunctionBox(L);
    box->method.name = std::move(name);
    (box->method.overloads.push_back(detail::MakeOverload(std::move(overloads))), ...);
    detail::PushBoxClosure(L);
}

// Registers global (or dotted-path) functions: RegisterFunction(state, "Vanta.Foo", f...).
template <class... F>
void RegisterFunction(LuaState& state, std::string_view path, F... overloads) {
    lua_State* L = state.L();
    detail::TopGuard g{L, lua_gettop(L)};
    PushFunction(L, std::string(path), std::move(overloads)...);
    state.SetGlobal(path, LuaRef::Pop(L));
}

}  // namespace vanta::lua

#include "platform/lua/lua_delegate.h"
