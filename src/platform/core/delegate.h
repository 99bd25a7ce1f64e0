// Callables with identity, and multicast events.
//
// A Delegate wraps any callable. Copies share one target, and two delegates are
// equal when their targets have the same identity: for a C++ callable that is the
// target object itself, for a script function it is the function (the binding
// layer overrides Identity), so the same Lua function passed twice gives equal,
// equally hashed delegates. Services keyed by callable (the scheduler, event
// removal) rely on that.
#pragma once

#include <atomic>
#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta {

template <class Sig>
class Delegate;

template <class R, class... A>
class Delegate<R(A...)> {
public:
    class Target {
    public:
        virtual ~Target() = default;
        virtual R Invoke(A... args) = 0;
        virtual const void* Identity() const noexcept { return this; }
    };

    Delegate() noexcept = default;
    Delegate(std::nullptr_t) noexcept {}
    explicit Delegate(std::shared_ptr<Target> target) noexcept : m_Target(std::move(target)) {}

    template <class F>
        requires(!std::is_same_v<std::decay_t<F>, Delegate> &&
                 !std::is_same_v<std::decay_t<F>, std::nullptr_t> &&
                 std::is_invocable_r_v<R, std::decay_t<F>&, A...>)
    Delegate(F&& f) : m_Target(std::make_shared<Fn<std::decay_t<F>>>(std::forward<F>(f))) {}

    R operator()(A... args) const {
        if (!m_Target) throw NullReferenceException("Object reference not set to an instance of an object.");
        return m_Target->Invoke(std::forward<A>(args)...);
    }

    explicit operator bool() const noexcept { return m_Target != nullptr; }
    const void* identity() const noexcept { return m_Target ? m_Target->Identity() : nullptr; }
    const std::shared_ptr<Target>& target() const noexcept { return m_Target; }

    friend bool operator==(const Delegate& a, const Delegate& b) noexcept { return a.identity() == b.identity(); }
    friend bool operator==(const Delegate& a, std::nullptr_t) noexcept { return !a.m_Target; }

private:
    template <class F>
    struct Fn final : Target {
        explicit Fn(F fn) : f(std::move(fn)) {}
        R Invoke(A... args) override { return std::invoke(f, std::forward<A>(args)...); }
        F f;
    };

    std::shared_ptr<Target> m_Target;
};

using Action = Delegate<void()>;
template <class... A>
using ActionOf = Delegate<void(A...)>;

// Where a multicast event reports a handler that threw. Core has no log; the
// engine's log installs itself here. Without a sink, the first failure is
// rethrown once every handler has run.
using EventFailureSink = void (*)(std::exception_ptr failure) noexcept;

namespace detail {
inline constinit std::atomic<EventFailureSink> g_EventFailureSink{nullptr};
}  // namespace detail

inline void SetEventFailureSink(EventFailureSink sink) noexcept {
    detail::g_EventFailureSink.store(sink, std::memory_order_release);
}
inline EventFailureSink GetEventFailureSink() noexcept {
    return detail::g_EventFailureSink.load(std::memory_order_acquire);
}

// Multicast event: assigning replaces every handler, Add appends one, Remove takes
// out the last handler equal to the one given. Invocation runs over a snapshot, so
// handlers may add or remove handlers (their own included) while it runs. Each
// handler runs protected: one that throws is reported to the failure sink and
// the handlers after it still run.
template <class... A>
class Event {
public:
    using Handler = Delegate<void(A...)>;

    Event() = default;
    Event& operator=(Handler h) {
        m_Handlers.clear();
        if (h) m_Handlers.push_back(std::move(h));
        return *this;
    }
    void Add(Handler h) {
        if (h) m_Handlers.push_back(std::move(h));
    }
    bool Remove(const Handler& h) {
        for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it) {
            if (*it == h) {
                m_Handlers.erase(std::next(it).base());
                return true;
            }
        }
        return false;
    }
    void Clear() noexcept { m_Handlers.clear(); }
    bool empty() const noexcept { return m_Handlers.empty(); }
    std::size_t size() const noexcept { return m_Handlers.size(); }
    const std::vector<Handler>& handlers() const noexcept { return m_Handlers; }

    void Invoke(A... args) const {
        if (m_Handlers.empty()) return;
        std::exception_ptr first;
        if (m_Handlers.size() == 1) {
            Handler h = m_Handlers.front();  // keeps the target alive if it removes itself
            RunProtected(h, first, args...);
        } else {
            std::vector<Handler> snapshot = m_Handlers;
            for (const Handler& h : snapshot) RunProtected(h, first, args...);
        }
        if (first) std::rethrow_exception(first);
    }
    void operator()(A... args) const { Invoke(args...); }

private:
    static void RunProtected(const Handler& h, std::exception_ptr& first, A&... args) {
        try {
            h(args...);
        } catch (...) {
            if (EventFailureSink sink = GetEventFailureSink())
                sink(std::current_exception());
            else if (!first)
                first = std::current_exception();
        }
    }

    std::vector<Handler> m_Handlers;
};

}  // namespace vanta

template <class Sig>
struct std::hash<vanta::Delegate<Sig>> {
    std::size_t operator()(const vanta::Delegate<Sig>& d) const noexcept {
        return std::hash<const void*>()(d.identity());
    }
};
