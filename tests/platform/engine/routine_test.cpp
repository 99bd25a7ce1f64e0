/*
 * Checks how coroutines started on a Behaviour advance with engine frames: when each kind of wait
 * resumes, and what nesting, stopping, exceptions and a destroyed host do to them. Routines push
 * text, often tagged with the current frame number, into a shared event list, which the tests
 * drain with TakeEvents and compare. StartRoutine runs the body at once up to its first
 * suspension, so entries for frame 0 appear before any step. Steps then moves the frames on, 0.1 s
 * apiece.
 */
#include <memory>
#include <stdexcept>

#include "engine_fixture.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/asset.h"

namespace vanta::engine::test {
namespace {

using Strings = std::vector<std::string>;

// Adds nothing to Behaviour, so it brings no events of its own into the list.
class Host : public Behaviour {};

class Routines : public EngineTest {
protected:
    Behaviour* host = nullptr;
    void SetUp() override {
        EngineTest::SetUp();
        host = SceneObject::Create("host")->AddComponent<Host>();
        // Drops whatever was recorded while the host was set up, so a test can compare the full
        // list.
        Events().clear();
    }
};

// Sets *flag when the coroutine frame is destroyed, however the routine ends.
struct Sentinel {
    // Shared with the test, so the result can still be read after the coroutine frame that held
    // the Sentinel is gone.
    std::shared_ptr<bool> flag;
    ~Sentinel() {
        if (flag) *flag = true;
    }
};

// Records n numbered entries one frame apart, then an end entry after the n-th suspension. The
// name is taken by value because a coroutine copies its parameters into its frame; a reference
// could dangle once the caller's temporary is gone.
Routine Ticker(std::string name, int n) {
    for (int i = 0; i < n; ++i) {
        Events().push_back(name + std::to_string(i) + "@" + std::to_string(Time::frameCount()));
        co_await NextFrame{};
    }
    Events().push_back(name + ".end@" + std::to_string(Time::frameCount()));
}

TEST_F(Routines, NextFrameRunsOneStepPerFrame) {
    RoutineHandle h = host->StartRoutine(Ticker("t", 2));
    EXPECT_EQ(TakeEvents(), (Strings{"t0@0"})) << "runs at once up to the first suspension";
    Steps(3);
    EXPECT_EQ(TakeEvents(), (Strings{"t1@1", "t.end@2"}));
    EXPECT_TRUE(h.isDone());
    EXPECT_FALSE(h.failed());
    EXPECT_EQ(host->routineCount(), 0);
}

TEST_F(Routines, StartedDuringUpdateResumesNextFrame) {
    auto* r = host->sceneObject()->AddComponent<Rec>("R");
    // Starts the routine from inside Update on frame 1. Its first part runs there and then, but
    // the next must wait for frame 2; resuming it later in the same frame would give u.end@1.
    r->hook = [](Rec& self, const std::string& e) {
        if (e == "Update" && Time::frameCount() == 1) self.StartRoutine(Ticker("u", 1));
    };
    Steps(2);
    Strings ev = TakeEvents();
    Strings mine;
    // The recording component writes to the same list, so the routine's entries are picked out by
    // their first letter.
    for (auto& e : ev)
        if (e[0] == 'u') mine.push_back(e);
    EXPECT_EQ(mine, (Strings{"u0@1", "u.end@2"}));
}

TEST_F(Routines, WaitUntilAndWaitWhile) {
    int counter = 0;
    // The lambda's captures live in the closure object, not in the coroutine frame, so r must stay
    // alive as long as the routine may run. Starting a capturing lambda written inline as a
    // temporary would leave the captures dangling.
    auto r = [&]() -> Routine {
        co_await WaitUntil{[] { return true; }};  // already true: no suspension
        Events().push_back("ready@" + std::to_string(Time::frameCount()));
        co_await WaitUntil{[&] { return counter >= 3; }};
        Events().push_back("until@" + std::to_string(Time::frameCount()));
        co_await WaitWhile{[&] { return counter < 5; }};
        Events().push_back("while@" + std::to_string(Time::frameCount()));
    };
    host->StartRoutine(r());
    EXPECT_EQ(TakeEvents(), (Strings{"ready@0"}));
    for (int f = 1; f <= 6; ++f) {
        // Set before the step, so the conditions see the value of the current frame: 3 >= 3 ends
        // the first wait on frame 3, and 5 < 5 is false on frame 5, which ends the second.
        counter = f;
        Engine::Step(0.1f);
    }
    EXPECT_EQ(TakeEvents(), (Strings{"until@3", "while@5"}));
}

TEST_F(Routines, WaitForSecondsFollowsTheChosenClock) {
    auto r = [](bool real) -> Routine {
        if (real)
            co_await WaitForSecondsRealtime{0.25f};
        else
            co_await WaitForSeconds{0.25f};
        Events().push_back(std::string(real ? "real@" : "game@") + std::to_string(Time::frameCount()));
    };
    host->StartRoutine(r(false));
    host->StartRoutine(r(true));
    // Two frames give 0.2 s, short of 0.25, and the third gives 0.3, so both waits end on frame 3.
    Steps(3);  // 0.3 s
    EXPECT_EQ(TakeEvents(), (Strings{"game@3", "real@3"}));

    Time::set_timeScale(0);
    host->StartRoutine(r(false));
    host->StartRoutine(r(true));
    // Started on frame 3, the realtime wait again needs three frames and ends on 6. The game clock
    // stands still up to frame 8, so once the scale is back at 1 the other wait needs three more
    // and ends on 11.
    Steps(5);
    EXPECT_EQ(TakeEvents(), (Strings{"real@6"})) << "a paused game clock holds the scaled wait";
    Time::set_timeScale(1);
    Steps(3);
    EXPECT_EQ(TakeEvents(), (Strings{"game@11"}));
}

TEST_F(Routines, NestedRoutinesAndHandles) {
    auto inner = [](std::string name, int frames) -> Routine {
        for (int i = 0; i < frames; ++i) co_await NextFrame{};
        Events().push_back(name + ".done@" + std::to_string(Time::frameCount()));
    };
    // An awaiting routine resumes in the frame its target ends. a suspends twice and ends on frame
    // 2, where outer goes on and starts b; b ends on frame 3, where outer goes on again. c and the
    // second wait on h do not suspend, so outer also ends on frame 3.
    auto outer = [&]() -> Routine {
        Events().push_back("outer.begin");
        co_await inner("a", 2);  // started on the same host, awaited to its end
        Events().push_back("outer.after-a@" + std::to_string(Time::frameCount()));
        RoutineHandle h = host->StartRoutine(inner("b", 1));
        co_await h;
        Events().push_back("outer.after-b@" + std::to_string(Time::frameCount()));
        co_await inner("c", 0);  // finishes at once: no suspension
        co_await h;              // already done
        Events().push_back("outer.end@" + std::to_string(Time::frameCount()));
    };
    RoutineHandle o = host->StartRoutine(outer());
    Steps(4);
    EXPECT_EQ(TakeEvents(), (Strings{"outer.begin", "a.done@2", "outer.after-a@2", "b.done@3", "outer.after-b@3",
                                     "c.done@3", "outer.end@3"}));
    EXPECT_TRUE(o.isDone());
}

TEST_F(Routines, StopEndsTheRoutineAndFreesItsFrame) {
    // The flag arrives as a parameter, so the frame owns a copy and the lambda needs no captures.
    auto guarded = [](std::shared_ptr<bool> flag) -> Routine {
        Sentinel s{flag};
        for (;;) {
            Events().push_back("tick");
            co_await NextFrame{};
        }
    };
    auto f1 = std::make_shared<bool>(false), f2 = std::make_shared<bool>(false), f3 = std::make_shared<bool>(false);
    RoutineHandle a = host->StartRoutine(guarded(f1));
    host->StartRoutine(guarded(f2));
    Behaviour* other = SceneObject::Create("other")->AddComponent<Host>();
    RoutineHandle c = other->StartRoutine(guarded(f3));
    host->StopRoutine(c);  // not this host's: ignored
    EXPECT_FALSE(c.isDone());
    host->StopRoutine(a);
    EXPECT_TRUE(a.isDone());
    // Set with no step in between: stopping a suspended routine destroys its frame, and the locals
    // in it, straight away.
    EXPECT_TRUE(*f1);
    host->StopAllRoutines();
    EXPECT_TRUE(*f2);
    EXPECT_FALSE(*f3);
    // Discards the ticks from the three starts, so the single tick after the step can come only
    // from the routine on the other host.
    TakeEvents();
    Steps(1);
    EXPECT_EQ(TakeEvents(), (Strings{"tick"}));
}

TEST_F(Routines, HostDestroyedOrDeactivatedStopsButDisabledContinues) {
    struct Case {
        const char* name;
        std::function<void(Behaviour*)> act;
        bool stops;
    };
    const Case cases[] = {
        {"destroyed", [](Behaviour* b) { Engine::DestroyImmediate(b); }, true},
        {"object destroyed at frame end", [](Behaviour* b) { Engine::Destroy(b->sceneObject()); }, true},
        {"object deactivated", [](Behaviour* b) { b->sceneObject()->SetActive(false); }, true},
        {"behaviour disabled", [](Behaviour* b) { b->set_enabled(false); }, false},
    };
    for (const auto& c : cases) {
        // Clears what the previous case left behind. From here the test uses its own object, not
        // the fixture's host, which belongs to the state before the reset.
        Engine::ResetForTests();
        Behaviour* b = SceneObject::Create("h")->AddComponent<Host>();
        auto flag = std::make_shared<bool>(false);
        int ticks = 0;
        auto r = [&](std::shared_ptr<bool> f) -> Routine {
            Sentinel s{f};
            for (;;) {
                ++ticks;
                co_await NextFrame{};
            }
        };
        RoutineHandle h = b->StartRoutine(r(flag));
        c.act(b);
        Steps(2);
        EXPECT_EQ(h.isDone(), c.stops) << c.name;
        EXPECT_EQ(*flag, c.stops) << c.name;
        // The first tick comes from StartRoutine itself. A routine that goes on adds one per step,
        // 1 + 2 = 3. Engine::Destroy waits for the end of the frame, so that routine still runs
        // once in the first step, 1 + 1 = 2; the other stopping cases stay at 1.
        EXPECT_EQ(ticks, c.stops ? 1 + (std::string(c.name) == "object destroyed at frame end") : 3) << c.name;
    }
}

TEST_F(Routines, CannotStartOnInactiveObjectOrEmptyRoutine) {
    host->sceneObject()->SetActive(false);
    RoutineHandle h = host->StartRoutine(Ticker("x", 1));
    // A refused start gives a handle that tests false yet counts as done, so code polling isDone
    // does not wait forever.
    EXPECT_FALSE(h);
    EXPECT_TRUE(h.isDone());
    // Ticker records before it first suspends, so an empty list shows that creating the routine
    // did not run its body either.
    EXPECT_TRUE(TakeEvents().empty());
    host->sceneObject()->SetActive(true);
    EXPECT_FALSE(host->StartRoutine(Routine()));
    EXPECT_EQ(CountLogs(LogType::Error), 2);
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs.front().message, "Routine couldn't be started because the scene object 'host' is inactive!");
}

TEST_F(Routines, ExceptionEndsOnlyThatRoutine) {
    auto bad = []() -> Routine {
        co_await NextFrame{};
        throw std::runtime_error("routine failed");
    };
    RoutineHandle b = host->StartRoutine(bad());
    RoutineHandle g = host->StartRoutine(Ticker("g", 3));
    auto immediate = []() -> Routine {
        throw InvalidOperationException("at once");
        // Never reached, but it makes the lambda a coroutine. Without it the exception would leave
        // the call immediate() directly instead of being caught as the routine's failure.
        co_return;
    };
    RoutineHandle i = host->StartRoutine(immediate());
    EXPECT_TRUE(i.failed());
    Steps(4);
    EXPECT_TRUE(b.failed());
    EXPECT_TRUE(g.isDone());
    EXPECT_FALSE(g.failed());
    EXPECT_EQ(CountLogs(LogType::Exception), 2);
    // This routine was started last but failed during its start, before any step, so it is logged
    // first. The engine's exception type appears with its name in front, the standard one as its
    // bare message.
    EXPECT_EQ(logs[0].message, "InvalidOperationException: at once");
    EXPECT_EQ(logs[1].message, "routine failed");
    Strings ev = TakeEvents();
    EXPECT_NE(std::find(ev.begin(), ev.end(), "g.end@3"), ev.end());
}

TEST_F(Routines, RoutineMayStopItselfOrDestroyItsHost) {
    auto flag = std::make_shared<bool>(false);
    RoutineHandle self;
    // self is captured by reference because it is assigned only after StartRoutine returns. The
    // first wait makes sure that has happened before the body uses it.
    auto stopper = [&](std::shared_ptr<bool> f) -> Routine {
        Sentinel s{f};
        co_await NextFrame{};
        host->StopRoutine(self);
        Events().push_back("after stop");  // runs on to the next suspension
        co_await NextFrame{};
        Events().push_back("never");
    };
    self = host->StartRoutine(stopper(flag));
    Steps(3);
    EXPECT_TRUE(*flag);
    Strings ev = TakeEvents();
    EXPECT_NE(std::find(ev.begin(), ev.end(), "after stop"), ev.end());
    EXPECT_EQ(std::find(ev.begin(), ev.end(), "never"), ev.end());

    // Must come last, since it destroys the object that carries host. The body again runs on to
    // its next wait and is dropped there.
    auto killer = [&]() -> Routine {
        co_await NextFrame{};
        Engine::DestroyImmediate(host->sceneObject());
        co_await NextFrame{};
        Events().push_back("never");
    };
    RoutineHandle k = host->StartRoutine(killer());
    Steps(3);
    EXPECT_TRUE(k.isDone());
    ev = TakeEvents();
    EXPECT_EQ(std::find(ev.begin(), ev.end(), "never"), ev.end());
}

// An operation that completes on the given number of steps. The count must be at least 1: from 0
// the decrement goes to -1 and passes the test for zero.
class Countdown : public AsyncOperation {
public:
    explicit Countdown(int frames) : m_Frames(frames) {}
    // Separate from the constructor, so callbacks can be attached before stepping begins.
    void Begin() { StartStepping(); }

protected:
    void Step() override {
        SetProgress(progress() + 0.25f);
        if (--m_Frames == 0) Complete();
    }

private:
    int m_Frames;
};

TEST_F(Routines, AwaitsAsyncOperations) {
    auto op = std::make_shared<Countdown>(3);
    int completed = 0;
    op->AddCompleted([&](AsyncOperation& o) {
        ++completed;
        EXPECT_TRUE(o.isDone());
    });
    // Begun on frame 0, the operation steps on frames 1, 2 and 3. The routine resumes on frame 3,
    // requests the texture there and gets it one frame later, on 4.
    op->Begin();
    auto r = [&]() -> Routine {
        co_await op;
        Events().push_back("op@" + std::to_string(Time::frameCount()));
        Texture* tex = Texture::Create("tex", 4, 4);
        Resources::Add("Textures/tex", tex);
        auto req = Resources::LoadAsync<Texture>("Textures/tex");
        EXPECT_FALSE(req->isDone());
        co_await req;
        Events().push_back(std::string(req->asset() == tex ? "loaded@" : "wrong@") + std::to_string(Time::frameCount()));
    };
    host->StartRoutine(r());
    Steps(5);
    EXPECT_EQ(TakeEvents(), (Strings{"op@3", "loaded@4"}));
    EXPECT_EQ(completed, 1);
    // Three steps add up to 0.75, so the final 1.0 comes from completion.
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    int late = 0;
    op->AddCompleted([&](AsyncOperation&) { ++late; });  // already done: runs at once
    EXPECT_EQ(late, 1);
}

TEST_F(Routines, FromStepsCallsOncePerFrame) {
    int n = 0;
    // The function returns true to be called again. It runs once at the start (n = 1), once on the
    // next frame (2), and returns false on the one after (3); the remaining steps must not call
    // it.
    RoutineHandle h = host->StartRoutine(Routine::FromSteps([&] { return ++n < 3; }));
    EXPECT_EQ(n, 1);
    Steps(5);
    EXPECT_EQ(n, 3);
    EXPECT_TRUE(h.isDone());
}

}  // namespace
}  // namespace vanta::engine::test
