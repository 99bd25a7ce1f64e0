#include "vanta/app/scheduler.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/services/log.h"
#include "platform/engine/services/time.h"
#include "platform/core/ring_queue.h"
#include "vanta/app/scheduler_module.h"
#include "vanta/pool/object_pool.h"
#include "platform/core/test_resets.h"

namespace vanta {

namespace {

using Task = Scheduler::Task;
using Proxy = Scheduler::Proxy;
using TaskPtr = std::shared_ptr<Task>;

// Order of timed tasks: due time, then identifier (the one created first). Both
// packed into one integer that compares in that order, carried by the heap slot:
// sifting then compares without touching tasks and without unpredictable branches.
using OrderKey = unsigned __int128;

inline OrderKey KeyOf(double time, std::int32_t id) noexcept {
    // Doubles as integers in numeric order (+0 and -0 alike).
    auto bits = std::bit_cast<std::uint64_t>(time + 0.0);
    bits ^= (bits >> 63) ? ~std::uint64_t(0) : (std::uint64_t(1) << 63);
    return (OrderKey(bits) << 32) | static_cast<std::uint32_t>(id);
}

struct HeapEntry {
    OrderKey key;
    Task* task;
};
using Heap = std::vector<HeapEntry>;

// Identifier -> live task. Identifiers are handed out in sequence, so the table
// is made of pages of consecutive identifiers: a new task lands beside the one
// before it, in memory the last schedule already touched, where a hash would
// scatter it over a table as large as every pending timer. A page returns to a
// free list when its last task ends, so once warm the table allocates nothing.
class TaskIdTable {
public:
    TaskIdTable() = default;
    TaskIdTable(TaskIdTable&&) noexcept = default;
    TaskIdTable& operator=(TaskIdTable&&) noexcept = default;

    std::size_t size() const noexcept { return m_Size; }

    Task** Find(std::int32_t id) noexcept {
        if (id <= 0) return nullptr;
        Page* page = PageOf(id >> kShift);
        if (!page) return nullptr;
        Task*& slot = page->slots[static_cast<std::size_t>(id) & kMask];
        return slot ? &slot : nullptr;
    }
    bool Contains(std::int32_t id) noexcept { return Find(id) != nullptr; }

    // The identifier is not in the table (identifiers are never reused while live).
    void Insert(std::int32_t id, Task* task) {
        const std::int32_t key = id >> kShift;
        Page* page = PageOf(key);
        if (!page) {
            if (m_Free.empty()) {
                m_Owned.push_back(std::make_unique<Page>());
                m_Free.reserve(m_Owned.size());  // every page fits back without growing
                page = m_Owned.back().get();
            } else {
                page = m_Free.back();
                m_Free.pop_back();
            }
            m_Pages.Insert(key, page);
            m_LastKey = key;
            m_Last = page;
        }
        page->slots[static_cast<std::size_t>(id) & kMask] = task;
        ++page->live;
        ++m_Size;
    }

    bool Erase(std::int32_t id) noexcept {
        if (id <= 0) return false;
        const std::int32_t key = id >> kShift;
        Page* page = PageOf(key);
        if (!page) return false;
        Task*& slot = page->slots[static_cast<std::size_t>(id) & kMask];
        if (!slot) return false;
        slot = nullptr;
        --m_Size;
        if (--page->live == 0) {
            m_Pages.Erase(key);
            m_Free.push_back(page);
            if (m_Last == page) m_Last = nullptr;
        }
        return true;
    }

    void Clear() noexcept {
        m_Pages.ForEach([this](std::int32_t, Page* page) {
            page->slots.fill(nullptr);
            page->live = 0;
            m_Free.push_back(page);
        });
        m_Pages.Clear();
        m_Last = nullptr;
        m_Size = 0;
    }

private:
    static constexpr int kShift = 6;
    static constexpr std::size_t kMask = (std::size_t(1) << kShift) - 1;
    struct Page {
        std::array<Task*, std::size_t(1) << kShift> slots{};
        std::int32_t live = 0;
    };

    Page* PageOf(std::int32_t key) noexcept {
        if (m_Last && key == m_LastKey) return m_Last;
        Page** found = m_Pages.Find(key);
        if (!found) return nullptr;
        m_LastKey = key;
        m_Last = *found;
        return m_Last;
    }

    OpenHashMap<std::int32_t, Page*> m_Pages;  // pages with live tasks
    std::vector<std::unique_ptr<Page>> m_Owned;
    std::vector<Page*> m_Free;
    std::size_t m_Size = 0;
    std::int32_t m_LastKey = 0;
    Page* m_Last = nullptr;  // the page touched last: the one new tasks go to
};

struct State {
    std::int32_t m_UniqueId = 0;
    bool idsWrapped = false;  // after 2^31 tasks identifiers start again at 1, skipping live ones
    std::unique_ptr<ClassPool<Task>> m_TaskPool;
    Heap m_TaskList;          // game clock
    Heap m_TaskUnscaledList;  // real clock
    RingQueue<Task*> m_TaskUpdateList;
    TaskIdTable m_TaskIdMap;
    // Keyed by the callable's identity. Safe as a key: a live task holds its
    // callable, so the identity cannot be reused while the entry exists.
    OpenHashMap<const void*, Task*> m_TaskActionMap;
    std::unique_ptr<ClassPool<Proxy>> m_ProxyPool;
    Task* m_Current = nullptr;
    std::size_t updatePassLeft = 0;  // every-frame tasks still to visit in this step
    bool stepping = false;
    std::uint64_t stepSerial = 0;  // numbers the steps, for the catch-up bound
    bool initialised = false;
    Action reloadHandler;
    std::vector<Task*> scratch;  // RemoveAll detaches everything here before releasing
};

// Never destroyed: callables still queued at exit may wrap script functions whose
// state is already gone by the time static destructors would run.
State& s = *new State;

std::int32_t NextId() noexcept {
    for (;;) {
        if (s.m_UniqueId == std::numeric_limits<std::int32_t>::max()) {
            s.m_UniqueId = 0;
            s.idsWrapped = true;
        }
        ++s.m_UniqueId;
        if (!s.idsWrapped || !s.m_TaskIdMap.Contains(s.m_UniqueId)) return s.m_UniqueId;
    }
}

void CreatePools() {
    s.m_TaskPool = std::make_unique<ClassPool<Task>>(
        [](Task& t) {
            t.id = NextId();
            t.position = -1;
            t.destroyed = false;
            t.stepSerial = 0;
            t.stepRuns = 0;
        },
        [](Task& t) {
            t.destroyed = true;
            t.action = nullptr;
        });
    s.m_ProxyPool = std::make_unique<ClassPool<Proxy>>(nullptr, [](Proxy& p) { p.RemoveAll(); });
}

inline void Init() {
    if (!s.initialised) [[unlikely]]
        Scheduler::EnsureInitialised();
}

inline bool Before(const HeapEntry& a, const HeapEntry& b) noexcept { return a.key < b.key; }

inline void Place(Heap& heap, std::size_t i, const HeapEntry& e) noexcept {
    e.task->position = static_cast<std::int32_t>(i);
    heap[i] = e;
}

void SiftUp(Heap& heap, std::size_t i) noexcept {
    const HeapEntry e = heap[i];
    while (i > 0) {
        std::size_t parent = (i - 1) / 2;
        if (!Before(e, heap[parent])) break;
        Place(heap, i, heap[parent]);
        i = parent;
    }
    Place(heap, i, e);
}

void SiftDown(Heap& heap, std::size_t i) noexcept {
    const std::size_t n = heap.size();
    const HeapEntry e = heap[i];
    for (;;) {
        std::size_t child = 2 * i + 1;
        if (child >= n) break;
        if (child + 1 < n) child += Before(heap[child + 1], heap[child]);
        if (!Before(heap[child], e)) break;
        Place(heap, i, heap[child]);
        i = child;
    }
    Place(heap, i, e);
}

// Restores the order around slot i after its task changed or was replaced. A
// task moved into the middle of the heap may belong above its new parent, so
// sifting down alone would leave the heap out of order.
void Fix(Heap& heap, std::size_t i) noexcept {
    if (i > 0 && Before(heap[i], heap[(i - 1) / 2]))
        SiftUp(heap, i);
    else
        SiftDown(heap, i);
}

void Push(Heap& heap, Task* task) {
    heap.push_back(HeapEntry{KeyOf(task->time, task->id), task});
    SiftUp(heap, heap.size() - 1);
}

Task* RemoveAt(Heap& heap, std::size_t i) noexcept {
    Task* removed = heap[i].task;
    const HeapEntry last = heap.back();
    heap.pop_back();
    if (i < heap.size()) {
        Place(heap, i, last);
        Fix(heap, i);
    }
    removed->position = -1;
    return removed;
}

inline Heap& HeapOf(const Task& t) noexcept { return t.ignoreTimeScale ? s.m_TaskUnscaledList : s.m_TaskList; }

inline double Now(bool ignoreTimeScale) noexcept {
    return ignoreTimeScale ? engine::Time::unscaledTimeAsDouble() : engine::Time::timeAsDouble();
}

inline void Recycle(Task* task) { s.m_TaskPool->Release(std::move(task->m_Self)); }

void Forget(Task& t) noexcept {
    s.m_TaskIdMap.Erase(t.id);
    s.m_TaskActionMap.Erase(t.action.identity());
}

void Run(Task& task) {
    if (task.repeat > 0 && --task.repeat == 0) {
        // Last run: the callable may schedule itself again and must get a new task.
        Forget(task);
        task.destroyed = true;
    }
    s.m_Current = &task;
    try {
        task.action();
    } catch (const std::exception& e) {
        // One faulty callable must not stop every other timer of the game.
        engine::Log::Exception(e);
    } catch (...) {
        engine::Log::Exception("Scheduler: a task's callable threw a non-standard exception.");
    }
    s.m_Current = nullptr;
}

void RemoveTask(Task& t) {
    Forget(t);
    t.destroyed = true;
    // The running task keeps its callable until the step returns it to the pool.
    if (&t == s.m_Current) return;
    if (t.position >= 0) {
        Recycle(RemoveAt(HeapOf(t), static_cast<std::size_t>(t.position)));
    } else {
        t.action = nullptr;  // queued: returned when the step meets it
    }
}

void StepQueue() {
    auto& queue = s.m_TaskUpdateList;
    s.updatePassLeft = queue.size();  // tasks added during the pass wait for the next frame
    while (s.updatePassLeft > 0 && !queue.empty()) {
        --s.updatePassLeft;
        Task* task = queue.pop_front();
        if (!task->destroyed) Run(*task);
        if (task->destroyed)
            Recycle(task);
        else
            queue.push_back(task);
    }
    s.updatePassLeft = 0;
}

// Next due time counts from the previous one, so missed periods catch up, up to
// kMaxRunsPerStep runs in one step; past that the missed periods are dropped and
// the task is next due after `now`. An interval too small to move the clock is
// due in the next step: it runs every frame.
double NextDueTime(Task& task, double now) noexcept {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const double next = task.time + task.interval;
    if (!(next > task.time)) return std::nextafter(std::max(task.time, now), kInf);
    if (task.stepSerial != s.stepSerial) {
        task.stepSerial = s.stepSerial;
        task.stepRuns = 0;
    }
    if (++task.stepRuns < Scheduler::kMaxRunsPerStep || next > now) return next;
    // Keep the phase of the period where the clock allows it.
    const double periods = std::floor((now - task.time) / task.interval) + 1;
    const double skipped = task.time + periods * task.interval;
    return skipped > now ? skipped : std::nextafter(now, kInf);
}

void StepHeap(Heap& heap, double now) {
    while (!heap.empty()) {
        Task* task = heap.front().task;
        if (task->destroyed) {
            Recycle(RemoveAt(heap, 0));
            continue;
        }
        if (task->time > now) break;
        Run(*task);
        // The callable may have reshaped the heap; the task's own position is current.
        if (task->position < 0) continue;
        auto at = static_cast<std::size_t>(task->position);
        if (task->destroyed) {
            Recycle(RemoveAt(heap, at));
        } else if (task->interval != 0) {
            task->time = NextDueTime(*task, now);
            heap[at].key = KeyOf(task->time, task->id);
            Fix(heap, at);
        } else {
            // A delayed task that continues every frame.
            s.m_TaskUpdateList.push_back(RemoveAt(heap, at));
        }
    }
}

}  // namespace

bool Scheduler::Task::running() const noexcept { return this == s.m_Current; }

void Scheduler::EnsureInitialised() {
    if (s.initialised) return;
    s.initialised = true;
    CreatePools();
    s.reloadHandler = [] { Scheduler::RemoveAll(); };
    detail::InstallSchedulerModule(s.reloadHandler);
}

std::int32_t Scheduler::Schedule(Action action, float interval, std::int32_t repeat, float delay, bool ignoreTimeScale) {
    if (!action) throw ArgumentNullException("action");
    if (!(interval >= 0)) throw ArgumentOutOfRangeException("interval", "ArgumentOutOfRange_NeedNonNegNum");
    // interval + delay: +inf - inf is no time either.
    const double offset = static_cast<double>(interval) + static_cast<double>(delay);
    if (std::isnan(offset)) throw ArgumentOutOfRangeException("delay", "ArgumentOutOfRange_NotANumber");
    Init();
    if (Task** live = s.m_TaskActionMap.Find(action.identity())) return (*live)->id;

    TaskPtr owner = s.m_TaskPool->Get();
    Task& t = *owner;
    t.m_Self = std::move(owner);
    t.action = std::move(action);
    t.interval = interval;
    t.repeat = repeat > 0 ? repeat : 0;
    t.ignoreTimeScale = false;
    s.m_TaskIdMap.Insert(t.id, &t);
    s.m_TaskActionMap.Insert(t.action.identity(), &t);
    if (interval != 0 || delay != 0) {
        // A negative delay makes the task due now, never in the past: a due time far
        // behind would make an interval catch up without end in one step.
        t.time = Now(ignoreTimeScale) + (offset > 0 ? offset : 0.0);
        t.ignoreTimeScale = ignoreTimeScale;
        Push(HeapOf(t), &t);
    } else {
        t.time = 0;
        s.m_TaskUpdateList.push_back(&t);
    }
    return t.id;
}

bool Scheduler::Remove(std::int32_t& taskId) {
    Task** found = s.m_TaskIdMap.Find(taskId);
    if (!found) return false;
    RemoveTask(**found);
    taskId = 0;
    return true;
}

bool Scheduler::Remove(const Action& action) {
    if (!action) return false;
    Task** found = s.m_TaskActionMap.Find(action.identity());
    if (!found) return false;
    RemoveTask(**found);
    return true;
}

void Scheduler::RemoveAll() {
    Task* current = s.m_Current;
    if (current) current->destroyed = true;
    // Detach everything first: a released callable's destructor may call back in.
    auto& scratch = s.scratch;
    for (Heap* heap : {&s.m_TaskList, &s.m_TaskUnscaledList}) {
        bool keepTop = false;
        for (const HeapEntry& e : *heap) {
            if (e.task == current) {
                keepTop = true;  // it is the top: the step is running it
            } else {
                e.task->destroyed = true;
                e.task->position = -1;
                scratch.push_back(e.task);
            }
        }
        heap->clear();
        if (keepTop) {
            // The running task stays where the step expects it, at the top.
            heap->push_back(HeapEntry{KeyOf(current->time, current->id), current});
            current->position = 0;
        }
    }
    auto& queue = s.m_TaskUpdateList;
    while (!queue.empty()) {
        Task* task = queue.pop_front();
        task->destroyed = true;
        scratch.push_back(task);
    }
    s.m_TaskIdMap.Clear();
    s.m_TaskActionMap.Clear();
    s.updatePassLeft = 0;  // nothing else runs in this frame's every-frame pass
    for (Task* task : scratch) Recycle(task);
    scratch.clear();
}

void Scheduler::Step() {
    if (s.stepping || !s.initialised) return;  // a callable cannot nest a step
    s.stepping = true;
    struct Done {
        ~Done() { s.stepping = false; }
    } done;
    ++s.stepSerial;
    StepQueue();
    StepHeap(s.m_TaskList, engine::Time::timeAsDouble());
    StepHeap(s.m_TaskUnscaledList, engine::Time::unscaledTimeAsDouble());
}

const Scheduler::Task* Scheduler::current() noexcept { return s.m_Current; }

bool Scheduler::IsScheduled(std::int32_t taskId) noexcept { return s.m_TaskIdMap.Contains(taskId); }

std::int32_t Scheduler::TaskIdOf(const Action& action) noexcept {
    if (!action) return 0;
    Task* const* found = s.m_TaskActionMap.Find(action.identity());
    return found ? (*found)->id : 0;
}

std::size_t Scheduler::liveCount() noexcept { return s.m_TaskIdMap.size(); }

Scheduler::Stats Scheduler::stats() noexcept {
    return {s.m_TaskList.size(), s.m_TaskUnscaledList.size(), s.m_TaskUpdateList.size(),
            s.m_TaskPool ? s.m_TaskPool->countInactive() : 0};
}

void Scheduler::SetLastIdForTests(std::int32_t id) noexcept { s.m_UniqueId = id; }

void Scheduler::ResetForTests() {
    // Move the old world out first, so callables destroyed with it see a clean one.
    State old = std::move(s);
    s = State{};
    // Live tasks own themselves; drop those handles so the old tasks go with `old`.
    std::vector<TaskPtr> owners;
    for (Heap* heap : {&old.m_TaskList, &old.m_TaskUnscaledList})
        for (const HeapEntry& e : *heap) owners.push_back(std::move(e.task->m_Self));
    while (!old.m_TaskUpdateList.empty()) owners.push_back(std::move(old.m_TaskUpdateList.pop_front()->m_Self));
    if (old.m_Current) owners.push_back(std::move(old.m_Current->m_Self));
    if (old.reloadHandler) detail::UninstallSchedulerModule(old.reloadHandler);
}

// ---- Proxy ----

std::shared_ptr<Scheduler::Proxy> Scheduler::Proxy::Get() {
    Init();
    return s.m_ProxyPool->Get();
}

void Scheduler::Proxy::Release(std::shared_ptr<Proxy> proxy) {
    if (!proxy) throw ArgumentNullException("proxy");
    Init();
    s.m_ProxyPool->Release(std::move(proxy));
}

std::int32_t Scheduler::Proxy::Track(std::int32_t taskId) {
    if (m_TaskIds.Full()) {
        // Ended tasks leave their identifiers here; drop those before the set grows,
        // so a long-lived proxy stays as large as its live tasks.
        m_TaskIds.EraseIf([](std::int32_t id) { return !s.m_TaskIdMap.Contains(id); });
        if (m_TaskIds.size() * 4 > m_TaskIds.capacity()) m_TaskIds.Reserve(m_TaskIds.size() * 2 + 1);
    }
    m_TaskIds.Insert(taskId);
    return taskId;
}

bool Scheduler::Proxy::Remove(std::int32_t& taskId) {
    if (!m_TaskIds.Erase(taskId)) return false;
    return Scheduler::Remove(taskId);
}

bool Scheduler::Proxy::Remove(const Action& action) {
    std::int32_t id = Scheduler::TaskIdOf(action);
    if (id == 0) return false;
    if (m_TaskIds.Erase(id)) Scheduler::Remove(id);
    return true;
}

void Scheduler::Proxy::RemoveAll() {
    m_TaskIds.ForEach([](std::int32_t id) { Scheduler::Remove(id); });
    m_TaskIds.Clear();
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("Scheduler", 200, &Scheduler::ResetForTests);
}  // namespace

}  // namespace vanta
