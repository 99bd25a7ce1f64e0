// The process-wide frame scheduler: every-frame tasks, time-outs and intervals on
// the game (scaled) or real (unscaled) clock, all run from one step per frame on
// the main thread.
//
// Timed tasks sit in two binary min-heaps ordered by (due time, id), so a frame
// step only looks at due tasks; every-frame tasks in a FIFO queue. Tasks and
// proxies are pooled, and every table keeps its capacity, so once warm a timer
// costs no allocation. A callable may schedule and remove tasks (its own
// included) while it runs: the running task is only marked destroyed and goes
// back to the pool when the step is done with it.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/core/delegate.h"
#include "platform/core/open_hash.h"

namespace vanta {

class Scheduler {
public:
    class Task {
    public:
        std::int32_t id = 0;
        Action action;
        std::int32_t repeat = 0;       // runs left; 0 = without end
        float interval = 0;            // seconds between runs; 0 = every frame
        // Next due time on its clock (timed tasks). Double: after a day of play a
        // float clock can no longer add a short interval to it.
        double time = 0;
        bool ignoreTimeScale = false;  // true: the real clock
        bool destroyed = true;
        std::int32_t position = -1;    // index in its heap, -1 when in none
        // Runs in the step numbered `stepSerial`, which bounds an interval's catch-up.
        std::uint64_t stepSerial = 0;
        std::int32_t stepRuns = 0;

        bool running() const noexcept;

        // The pool's handle while the task is out of the pool (the scheduler's
        // structures point at tasks without owning them).
        std::shared_ptr<Task> m_Self;
    };

    // Remembers the tasks it scheduled so that an owner (a screen, a connection)
    // can cancel all of them at once. Pooled: Get() / Release().
    class Proxy {
    public:
        static std::shared_ptr<Proxy> Get();
        // Back to the pool; removes every task it scheduled.
        static void Release(std::shared_ptr<Proxy> proxy);

        std::int32_t Update(Action action) { return Track(Scheduler::Update(std::move(action))); }
        std::int32_t Update(Action action, std::int32_t repeat) {
            return Track(Scheduler::Update(std::move(action), repeat));
        }
        std::int32_t Timeout(Action action) { return Track(Scheduler::Timeout(std::move(action))); }
        std::int32_t Timeout(Action action, float delay) { return Track(Scheduler::Timeout(std::move(action), delay)); }
        std::int32_t Timeout(Action action, float delay, bool ignoreTimeScale) {
            return Track(Scheduler::Timeout(std::move(action), delay, ignoreTimeScale));
        }
        std::int32_t Interval(Action action, float interval) {
            return Track(Scheduler::Interval(std::move(action), interval));
        }
        template <std::same_as<bool> B>
        std::int32_t Interval(Action action, float interval, B ignoreTimeScale) {
            return Track(Scheduler::Interval(std::move(action), interval, ignoreTimeScale));
        }
        std::int32_t Interval(Action action, float interval, std::int32_t repeat) {
            return Track(Scheduler::Interval(std::move(action), interval, repeat));
        }
        template <std::same_as<bool> B>
        std::int32_t Interval(Action action, float interval, std::int32_t repeat, B ignoreTimeScale) {
            return Track(Scheduler::Interval(std::move(action), interval, repeat, ignoreTimeScale));
        }
        std::int32_t Interval(Action action, float interval, std::int32_t repeat, float delay) {
            return Track(Scheduler::Interval(std::move(action), interval, repeat, delay));
        }
        std::int32_t Interval(Action action, float interval, std::int32_t repeat, float delay, bool ignoreTimeScale) {
            return Track(Scheduler::Interval(std::move(action), interval, repeat, delay, ignoreTimeScale));
        }

        // Removes the task only when this proxy scheduled it.
        bool Remove(std::int32_t& taskId);
        // False when the callable has no live task; otherwise removes it when this
        // proxy scheduled it, and returns true either way.
        bool Remove(const Action& action);
        void RemoveAll();

        bool Owns(std::int32_t taskId) const noexcept { return m_TaskIds.Contains(taskId); }
        std::size_t trackedCount() const noexcept { return m_TaskIds.size(); }

    private:
        std::int32_t Track(std::int32_t taskId);

        OpenHashSet<std::int32_t> m_TaskIds;
    };

    // Every frame, without end / `repeat` times.
    static std::int32_t Update(Action action) { return Schedule(std::move(action), 0, 0, 0, false); }
    static std::int32_t Update(Action action, std::int32_t repeat) { return Schedule(std::move(action), 0, repeat, 0, false); }
    // Once: on the next frame step / after `delay` seconds.
    static std::int32_t Timeout(Action action) { return Schedule(std::move(action), 0, 1, 0, false); }
    static std::int32_t Timeout(Action action, float delay) { return Schedule(std::move(action), 0, 1, delay, false); }
    static std::int32_t Timeout(Action action, float delay, bool ignoreTimeScale) {
        return Schedule(std::move(action), 0, 1, delay, ignoreTimeScale);
    }
    // Every `interval` seconds; the first run comes interval + delay after scheduling.
    // The flag overloads take exactly a bool so that Interval(f, 1, 0, 2) means a delay.
    static std::int32_t Interval(Action action, float interval) { return Schedule(std::move(action), interval, 0, 0, false); }
    template <std::same_as<bool> B>
    static std::int32_t Interval(Action action, float interval, B ignoreTimeScale) {
        return Schedule(std::move(action), interval, 0, 0, ignoreTimeScale);
    }
    static std::int32_t Interval(Action action, float interval, std::int32_t repeat) {
        return Schedule(std::move(action), interval, repeat, 0, false);
    }
    template <std::same_as<bool> B>
    static std::int32_t Interval(Action action, float interval, std::int32_t repeat, B ignoreTimeScale) {
        return Schedule(std::move(action), interval, repeat, 0, ignoreTimeScale);
    }
    static std::int32_t Interval(Action action, float interval, std::int32_t repeat, float delay) {
        return Schedule(std::move(action), interval, repeat, delay, false);
    }
    static std::int32_t Interval(Action action, float interval, std::int32_t repeat, float delay, bool ignoreTimeScale) {
        return Schedule(std::move(action), interval, repeat, delay, ignoreTimeScale);
    }

    // A callable that already has a live task keeps it: its identifier comes back
    // and the new timing is ignored. Null actions, negative or NaN intervals and
    // NaN delays are rejected with ArgumentException kinds.
    static std::int32_t Schedule(Action action, float interval, std::int32_t repeat, float delay, bool ignoreTimeScale);

    // False when no live task has the identifier; otherwise removes it, sets
    // taskId to 0 and returns true.
    static bool Remove(std::int32_t& taskId);
    static bool Remove(const Action& action);
    static void RemoveAll();

    // Most runs of one timed task in one step; the periods it missed beyond that
    // are dropped, so a tiny interval cannot keep a frame from ending.
    static constexpr std::int32_t kMaxRunsPerStep = 1000;

    // The frame step, run by the scheduler's module component on the host object.
    static void Step();

    // The task whose callable is running now, or null.
    static const Task* current() noexcept;
    static bool IsScheduled(std::int32_t taskId) noexcept;
    static std::int32_t TaskIdOf(const Action& action) noexcept;  // 0 when none
    static std::size_t liveCount() noexcept;
    // Runs the static initialiser now (subscribes to reload, adds the module).
    static void EnsureInitialised();

    // Test support: forget every task, pool and proxy, identifiers restart at 1,
    // and the next use initialises again (on a fresh host object).
    static void ResetForTests();
    // Test support: the last identifier handed out.
    static void SetLastIdForTests(std::int32_t id) noexcept;

    struct Stats {
        std::size_t scaled, unscaled, everyFrame, pooledTasks;
    };
    static Stats stats() noexcept;
};

}  // namespace vanta
