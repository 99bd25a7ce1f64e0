// Frame-stepped routines: C++20 coroutines hosted by a Behaviour.
//
//   Routine Blink(Image* img) {
//       for (;;) { img->set_enabled(!img->enabled()); co_await WaitForSeconds{0.5f}; }
//   }
//   RoutineHandle h = behaviour->StartRoutine(Blink(img));
//
// A Routine is lazy: nothing runs until it is started. StartRoutine runs it at once
// up to its first suspension; after that it resumes in the routines phase of
// Engine::Step (after Update, before LateUpdate) once what it awaits is ready.
// Routines end when their body returns, when stopped, when their host behaviour is
// destroyed or its scene object deactivated, or when an exception escapes them (it
// is logged at Exception level and ends that routine only).
//
// Awaitable inside a Routine:
//   NextFrame{}                  resumes in the next frame's routines phase
//   WaitUntil{pred}              resumes in the first routines phase where pred() is true
//                                (no suspension when it already is)
//   WaitWhile{pred}              the opposite
//   WaitForSeconds{s}            game clock (time scale applies)
//   WaitForSecondsRealtime{s}    unscaled clock
//   another Routine              started on the same host, awaited to its end
//   RoutineHandle                awaited to its end (immediately when already done)
//   AsyncOperation (&, *, shared_ptr) and anything with a bool isDone() member:
//                                polled each routines phase until done
#pragma once

#include <concepts>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

#include "platform/core/delegate.h"

namespace vanta::engine {

class Behaviour;
class Routine;
class RoutineHandle;

namespace detail {
struct RoutineState;
struct RoutinePromise;
using RoutineCoroutine = std::coroutine_handle<RoutinePromise>;

// What a suspended routine waits for.
struct RoutineWait {
    enum class Kind { None, NextFrame, Until, GameTime, RealTime, Routine };
    Kind kind = Kind::None;
    bool negate = false;
    double until = 0;
    std::function<bool()> predicate;
    std::shared_ptr<RoutineState> routine;
};

// Sets what the routine behind `h` waits for before it suspends.
void SetWait(RoutineCoroutine h, RoutineWait wait);
// Starts `child` on the host of the routine behind `h`; false when it finished at once.
bool StartChild(RoutineCoroutine h, Routine&& child, std::shared_ptr<RoutineState>& started);
bool RoutineDone(const RoutineState& s) noexcept;

struct RoutinePromise {
    RoutineState* state = nullptr;
    std::exception_ptr error;

    Routine get_return_object() noexcept;
    std::suspend_always initial_suspend() noexcept { return {}; }
    std::suspend_always final_suspend() noexcept { return {}; }
    void return_void() noexcept {}
    void unhandled_exception() noexcept { error = std::current_exception(); }

    template <class A>
    decltype(auto) await_transform(A&& a);
};
}  // namespace detail

class Routine {
public:
    using promise_type = detail::RoutinePromise;

    Routine() noexcept = default;
    Routine(Routine&& o) noexcept : m_Handle(std::exchange(o.m_Handle, nullptr)) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            m_Handle = std::exchange(o.m_Handle, nullptr);
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    Routine& operator=(const Routine&) = delete;
    ~Routine() { Reset(); }

    // True while it holds an unstarted coroutine.
    bool valid() const noexcept { return static_cast<bool>(m_Handle); }
    explicit operator bool() const noexcept { return valid(); }

    // Builds a routine that calls step() once per routines phase until it returns false.
    static Routine FromSteps(std::function<bool()> step);

private:
    friend struct detail::RoutinePromise;
    friend class Behaviour;
    friend class Routines;
    friend bool detail::StartChild(detail::RoutineCoroutine, Routine&&, std::shared_ptr<detail::RoutineState>&);

    explicit Routine(detail::RoutineCoroutine h) noexcept : m_Handle(h) {}
    void Reset() noexcept {
        if (m_Handle) m_Handle.destroy();
        m_Handle = nullptr;
    }
    detail::RoutineCoroutine Release() noexcept { return std::exchange(m_Handle, nullptr); }

    detail::RoutineCoroutine m_Handle;
};

// Refers to a started routine. Null when StartRoutine could not start it.
class RoutineHandle {
public:
    RoutineHandle() noexcept = default;
    RoutineHandle(std::nullptr_t) noexcept {}

    explicit operator bool() const noexcept { return m_State != nullptr; }
    // Finished, stopped or failed (a null handle counts as done).
    bool isDone() const noexcept;
    bool isRunning() const noexcept { return !isDone(); }
    // True when it ended because an exception escaped it.
    bool failed() const noexcept;
    Behaviour* host() const noexcept;

    friend bool operator==(const RoutineHandle& a, const RoutineHandle& b) noexcept { return a.m_State == b.m_State; }
    friend bool operator==(const RoutineHandle& a, std::nullptr_t) noexcept { return !a.m_State; }

    const std::shared_ptr<detail::RoutineState>& state() const noexcept { return m_State; }

private:
    friend class Behaviour;
    friend class Routines;
    explicit RoutineHandle(std::shared_ptr<detail::RoutineState> s) noexcept : m_State(std::move(s)) {}
    std::shared_ptr<detail::RoutineState> m_State;
};

struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const {
        detail::RoutineWait w;
        w.kind = detail::RoutineWait::Kind::NextFrame;
        detail::SetWait(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

struct WaitUntil {
    std::function<bool()> predicate;

    bool await_ready() const { return !predicate || predicate(); }
    void await_suspend(detail::RoutineCoroutine h) {
        detail::RoutineWait w;
        w.kind = detail::RoutineWait::Kind::Until;
        w.predicate = std::move(predicate);
        detail::SetWait(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> predicate;

    bool await_ready() const { return !predicate || !predicate(); }
    void await_suspend(detail::RoutineCoroutine h) {
        detail::RoutineWait w;
        w.kind = detail::RoutineWait::Kind::Until;
        w.negate = true;
        w.predicate = std::move(predicate);
        detail::SetWait(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

struct WaitForSeconds {
    float seconds = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds = 0;

    bool await_ready() const noexcept { return false; }
    void await_suspend(detail::RoutineCoroutine h) const;
    void await_resume() const noexcept {}
};

// Base of engine requests that complete over frames (asset and scene loads).
// Derived requests either complete from outside (Complete()) or ask to be stepped:
// StartStepping() has Step() called once per frame, before routines resume, until
// the request is done.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
public:
    AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;
    virtual ~AsyncOperation() = default;

    bool isDone() const noexcept { return m_Done; }
    float progress() const noexcept { return m_Progress; }
    int priority() const noexcept { return m_Priority; }
    void set_priority(int p) noexcept { m_Priority = p; }
    bool allowSceneActivation() const noexcept { return m_AllowActivation; }
    void set_allowSceneActivation(bool v) noexcept { m_AllowActivation = v; }

    // Raised once, when the operation completes; a handler added afterwards runs at once.
    void AddCompleted(vanta::ActionOf<AsyncOperation&> handler);
    bool RemoveCompleted(const vanta::ActionOf<AsyncOperation&>& handler) { return m_Completed.Remove(handler); }

protected:
    void SetProgress(float p) noexcept { m_Progress = p < 0 ? 0 : (p > 1 ? 1 : p); }
    // Marks the operation done (progress 1) and raises the completed handlers.
    void Complete();
    void StartStepping();
    virtual void Step() {}

private:
    friend class Routines;
    bool m_Done = false;
    bool m_AllowActivation = true;
    float m_Progress = 0;
    int m_Priority = 0;
    vanta::Event<AsyncOperation&> m_Completed;
};

namespace detail {

template <class T>
concept HasIsDone = requires(const T& t) {
    { t.isDone() } -> std::convertible_to<bool>;
};

template <class T>
concept SharedDoneable = requires { typename T::element_type; } &&
                         std::is_same_v<T, std::shared_ptr<typename T::element_type>> &&
                         HasIsDone<typename T::element_type>;

struct RoutineAwaiter {
    Routine child;
    std::shared_ptr<RoutineState> started;
    bool await_ready() const noexcept { return !child.valid(); }
    bool await_suspend(RoutineCoroutine h) {
        if (!StartChild(h, std::move(child), started)) return false;
        RoutineWait w;
        w.kind = RoutineWait::Kind::Routine;
        w.routine = started;
        SetWait(h, std::move(w));
        return true;
    }
    void await_resume() const noexcept {}
};

struct HandleAwaiter {
    std::shared_ptr<RoutineState> target;
    bool await_ready() const noexcept { return !target || RoutineDone(*target); }
    void await_suspend(RoutineCoroutine h) {
        RoutineWait w;
        w.kind = RoutineWait::Kind::Routine;
        w.routine = target;
        SetWait(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

// Polls isDone() of something kept alive by `keep` (a shared_ptr) or by the caller.
struct PollAwaiter {
    std::function<bool()> done;
    bool await_ready() const { return done(); }
    void await_suspend(RoutineCoroutine h) {
        RoutineWait w;
        w.kind = RoutineWait::Kind::Until;
        w.predicate = std::move(done);
        SetWait(h, std::move(w));
    }
    void await_resume() const noexcept {}
};

template <class A>
decltype(auto) RoutinePromise::await_transform(A&& a) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, Routine>) {
        return RoutineAwaiter{std::move(a), nullptr};
    } else if constexpr (std::is_same_v<D, RoutineHandle>) {
        return HandleAwaiter{a.state()};
    } else if constexpr (SharedDoneable<D>) {
        D keep = a;
        return PollAwaiter{[keep] { return !keep || static_cast<bool>(keep->isDone()); }};
    } else if constexpr (std::is_pointer_v<D> && HasIsDone<std::remove_pointer_t<D>>) {
        auto* p = a;
        return PollAwaiter{[p] { return !p || static_cast<bool>(p->isDone()); }};
    } else if constexpr (HasIsDone<D> && !requires { a.await_ready(); }) {
        auto* p = &a;
        return PollAwaiter{[p] { return static_cast<bool>(p->isDone()); }};
    } else {
        return std::forward<A>(a);
    }
}

}  // namespace detail

}  // namespace vanta::engine
