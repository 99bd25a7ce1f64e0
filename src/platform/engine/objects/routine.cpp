/*
 * Runs coroutines on behalf of behaviours and steps async operations. Start ties a coroutine to a
 * shared RoutineState, lists it and runs it to its first suspension; the awaiters record in that
 * state what it waits for, and StepAll later checks the wait with Ready and continues the body
 * with Resume. Endings go through Finish, which destroys the coroutine frame unless the body is
 * still executing. Async operations have a separate list that holds them weakly.
 */
#include "platform/engine/objects/routine.h"

#include <algorithm>
#include <exception>

#include "platform/engine/objects/engine_internal.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/time.h"

namespace vanta::engine {

using detail::RoutineState;
using internal::State;

namespace detail {

Routine RoutinePromise::get_return_object() noexcept { return Routine(RoutineCoroutine::from_promise(*this)); }

void SetWait(RoutineCoroutine h, RoutineWait wait) {
    RoutineState* s = h.promise().state;
    // Finish clears the promise's state pointer, so a wait from a routine already finished is
    // dropped.
    if (!s) return;
    s->wait = std::move(wait);
    // Ready compares this with the current frame, so a timed wait set in frame 7 ends in frame 8
    // at the earliest.
    s->suspendFrame = Time::frameCount();
}

bool StartChild(RoutineCoroutine h, Routine&& child, std::shared_ptr<RoutineState>& started) {
    RoutineState* s = h.promise().state;
    Behaviour* host = s ? s->host.get() : nullptr;
    if (!host) return false;
    RoutineHandle handle = Routines::Start(*host, std::move(child));
    started = handle.state();
    // Start has already run the child to its first suspension. True means it is still running; a
    // child that ended in that first step gives false, with started still holding its state.
    return started && !RoutineDone(*started);
}

bool RoutineDone(const RoutineState& s) noexcept { return s.status != RoutineState::Status::Running; }

}  // namespace detail

void WaitForSeconds::await_suspend(detail::RoutineCoroutine h) const {
    detail::RoutineWait w;
    w.kind = detail::RoutineWait::Kind::GameTime;
    // Stored as an absolute time: waiting 2 seconds from 10.0 gives 12.0.
    w.until = Time::timeAsDouble() + static_cast<double>(seconds);
    detail::SetWait(h, std::move(w));
}

void WaitForSecondsRealtime::await_suspend(detail::RoutineCoroutine h) const {
    detail::RoutineWait w;
    w.kind = detail::RoutineWait::Kind::RealTime;
    w.until = Time::unscaledTimeAsDouble() + static_cast<double>(seconds);
    detail::SetWait(h, std::move(w));
}

// The step function is a by-value parameter, so it lives in the coroutine frame for as long as the
// routine does. It is called once per resume until it returns false.
Routine Routine::FromSteps(std::function<bool()> step) {
    while (step()) co_await NextFrame{};
}

bool RoutineHandle::isDone() const noexcept { return !m_State || detail::RoutineDone(*m_State); }
bool RoutineHandle::failed() const noexcept { return m_State && m_State->status == RoutineState::Status::Failed; }
Behaviour* RoutineHandle::host() const noexcept { return m_State ? m_State->host.get() : nullptr; }

void AsyncOperation::AddCompleted(vanta::ActionOf<AsyncOperation&> handler) {
    if (!handler) return;
    // A handler added after completion runs at once instead of joining a list that will not be run
    // again.
    if (m_Done) {
        handler(*this);
        return;
    }
    m_Completed.Add(std::move(handler));
}

void AsyncOperation::Complete() {
    if (m_Done) return;
    // Set before the handlers run, so one that calls AddCompleted or Complete sees a finished
    // operation. The list is moved out first, which keeps the loop independent of changes to
    // m_Completed.
    m_Done = true;
    m_Progress = 1;
    auto handlers = std::move(m_Completed);
    m_Completed.Clear();
    for (const auto& h : handlers.handlers()) {
        try {
            h(*this);
        } catch (...) {
            Lifecycle::Report("an async operation's completed handler");
        }
    }
}

void AsyncOperation::StartStepping() {
    if (m_Done) return;
    // The operation must be owned by a shared_ptr; otherwise this weak pointer is empty and
    // StepOperations drops it.
    State().steppingOps.push_back(weak_from_this());
}

namespace {

void Finish(RoutineState& s, RoutineState::Status status) {
    // The first ending wins: a routine stopped during its last step stays Stopped even if its body
    // then completes.
    if (s.status == RoutineState::Status::Running) s.status = status;
    if (s.executing) return;  // the frame is destroyed once it suspends
    // The handle and the wait are taken out of the state before the frame is destroyed, because
    // destructors of the body's locals may call back in and must find nothing left to destroy.
    auto h = std::exchange(s.handle, nullptr);
    detail::RoutineWait old = std::move(s.wait);
    s.wait = {};
    if (h) {
        h.promise().state = nullptr;
        h.destroy();
    }
}

bool Ready(const RoutineState& s, int frame) {
    using K = detail::RoutineWait::Kind;
    const auto& w = s.wait;
    switch (w.kind) {
        case K::None: return true;
        case K::NextFrame: return frame > s.suspendFrame;
        case K::Until:
            if (frame <= s.suspendFrame) return false;
            // A missing predicate counts as met. With negate set, a predicate returning false ends
            // the wait, since false != true.
            return !w.predicate || (w.predicate() != w.negate);
        case K::GameTime: return frame > s.suspendFrame && Time::timeAsDouble() >= w.until;
        case K::RealTime: return frame > s.suspendFrame && Time::unscaledTimeAsDouble() >= w.until;
        // There is no frame test here, so a parent can continue in the same frame in which its
        // child ends.
        case K::Routine: return !w.routine || detail::RoutineDone(*w.routine);
    }
    return true;
}

}  // namespace

void Routines::Resume(RoutineState& s) {
    if (s.status != RoutineState::Status::Running || !s.handle || s.executing) return;
    internal::CallGuard guard;
    // Cleared before resuming, because the body stores its next wait while it runs and clearing
    // afterwards would lose it.
    s.wait = {};
    s.executing = true;
    s.handle.resume();
    s.executing = false;
    if (s.handle.done()) {
        // Copied out first, since Finish destroys the frame and the promise with it.
        std::exception_ptr error = s.handle.promise().error;
        Finish(s, error ? RoutineState::Status::Failed : RoutineState::Status::Done);
        if (error) {
            try {
                std::rethrow_exception(error);
            } catch (...) {
                Lifecycle::Report("a routine");
            }
        }
    } else if (s.status != RoutineState::Status::Running) {
        Finish(s, s.status);  // stopped while it ran
    }
}

RoutineHandle Routines::Start(Behaviour& host, Routine routine) {
    if (!routine.valid()) {
        Log::Error("StartRoutine: the routine is empty.");
        return {};
    }
    if (!host.alive() || host.m_Dying || !host.sceneObject()) {
        Log::Error("StartRoutine: the behaviour has been destroyed.");
        return {};
    }
    if (!Lifecycle::ShouldRun(*host.sceneObject())) {
        Log::Error("Routine couldn't be started because the scene object '" + host.name() + "' is inactive!");
        return {};
    }
    auto s = std::make_shared<RoutineState>();
    s->handle = routine.Release();
    s->handle.promise().state = s.get();
    s->host = &host;
    s->suspendFrame = Time::frameCount();
    State().routines.push_back(s);
    // Drop finished handles now and then so the list stays short.
    auto& mine = host.m_Routines;
    if (mine.size() >= 16)
        mine.erase(std::remove_if(mine.begin(), mine.end(), [](const RoutineHandle& h) { return h.isDone(); }), mine.end());
    RoutineHandle handle(s);
    mine.push_back(handle);
    // Runs last because the body may start or stop routines on this host; nothing after it uses
    // the host's list.
    Resume(*s);
    return handle;
}

void Routines::Stop(RoutineState& s) { Finish(s, RoutineState::Status::Stopped); }

void Routines::StopAll(Behaviour& host) {
    // Moved out first, so destructors triggered by Stop can change the host's list without
    // disturbing this loop.
    std::vector<RoutineHandle> list = std::move(host.m_Routines);
    host.m_Routines.clear();
    for (auto& h : list)
        if (h.state()) Stop(*h.state());
}

void Routines::StepOperations() {
    auto& ops = State().steppingOps;
    // Operations added during a step wait for the next call. Indexing stays valid if the vector
    // reallocates, and one that throws stays listed until it is done or released.
    std::size_t n = ops.size();
    for (std::size_t i = 0; i < n; ++i) {
        std::shared_ptr<AsyncOperation> op = ops[i].lock();
        if (!op || op->isDone()) continue;
        internal::CallGuard guard;
        try {
            op->Step();
        } catch (...) {
            Lifecycle::Report("an async operation");
        }
    }
    ops.erase(std::remove_if(ops.begin(), ops.end(),
                             [](const std::weak_ptr<AsyncOperation>& w) {
                                 auto p = w.lock();
                                 return !p || p->isDone();
                             }),
              ops.end());
}

void Routines::StepAll() {
    auto& list = State().routines;
    int frame = Time::frameCount();
    std::size_t n = list.size();
    for (std::size_t i = 0; i < n; ++i) {
        // The copy keeps the state alive and reachable if resuming adds routines and the list
        // reallocates.
        std::shared_ptr<RoutineState> s = list[i];
        if (s->status != RoutineState::Status::Running) continue;
        if (!s->host) {
            Stop(*s);
            continue;
        }
        if (Ready(*s, frame)) Resume(*s);
    }
    // A routine waiting for another that ended in this pass goes on in this frame.
    for (bool progressed = true; progressed;) {
        progressed = false;
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::shared_ptr<RoutineState> s = list[i];
            if (s->status != RoutineState::Status::Running || s->wait.kind != detail::RoutineWait::Kind::Routine) continue;
            if (!s->host) {
                Stop(*s);
                continue;
            }
            if (Ready(*s, frame)) {
                Resume(*s);
                progressed = true;
            }
        }
    }
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const std::shared_ptr<RoutineState>& s) {
                                  return s->status != RoutineState::Status::Running;
                              }),
               list.end());
}

void Routines::Clear() {
    // Emptied before stopping, so code run by frame destruction does not alter the list being
    // walked.
    auto list = std::move(State().routines);
    State().routines.clear();
    for (auto& s : list) Stop(*s);
}

}  // namespace vanta::engine
