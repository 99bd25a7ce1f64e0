// Callbacks in their order (also when callbacks kill or create tweens),
// sequences, global control with its counts, dead targets, shapes and paths.
#include <cmath>

#include "platform/engine/services/application.h"
#include "tween_fixture.h"

namespace vanta::tween::test {
namespace {

TEST_F(TweenTest, CallbacksRunInTheirDocumentedOrder) {
    Tweener* t = Float(0, 1, 0.5f);
    t->OnPlay(Note("play")).OnStart(Note("start")).OnUpdate(Note("update")).OnStepComplete(Note("step"));
    t->OnComplete(Note("complete")).OnKill(Note("kill"));
    // Frames are 0.25 s by default, so the 0.5 s tween ends on the second one. That frame logs the
    // second update, then step, complete and kill. The third frame shows that nothing more
    // follows.
    Frames(3);
    EXPECT_EQ(log, (std::vector<std::string>{"play", "start", "update", "update", "step", "complete", "kill"}));
}

// A plain tween's first and last frames take a shorter path than the others:
// a kill from its setter or any callback there must stop what follows as well.
TEST_F(TweenTest, AKillOnTheFirstOrLastFrameStopsTheCallbacksAfterIt) {
    // Names the point at which the tween kills itself. FirstWrite and LastWrite act inside the
    // setter, the other three inside the callback they are named for.
    enum class At { FirstWrite, LastWrite, LastUpdate, Step, Complete };
    struct Case {
        const char* name;
        At at;
        std::vector<std::string> expected;
    };
    // The setter runs after the start callback and before the update callback. A kill in the first
    // write therefore leaves no update in the log, and one in the last write leaves just the first
    // frame's.
    const Case cases[] = {
        {"setter, first frame", At::FirstWrite, {"play", "start", "kill"}},
        {"setter, last frame", At::LastWrite, {"play", "start", "update", "kill"}},
        {"update, last frame", At::LastUpdate, {"play", "start", "update", "update", "kill"}},
        {"step complete", At::Step, {"play", "start", "update", "update", "step", "kill"}},
        {"complete", At::Complete, {"play", "start", "update", "update", "step", "complete", "kill"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestResets::RunAll();
        log.clear();
        // Declared before the tween is made because the setter captures t by reference. It is
        // assigned once ToFloat returns, ahead of the first frame.
        Tweener* t = nullptr;
        int updates = 0;
        t = TweenManager::ToFloat(
            [&](float v) {
                // With two frames and the default QuadOut ease, the setter sees 0.75 and then 1.
                // The first test picks the first frame, the second the last.
                if ((c.at == At::FirstWrite && v > 0 && v < 1) || (c.at == At::LastWrite && v >= 1)) t->Kill();
            },
            0, 1, 0.5f);
        t->OnPlay(Note("play")).OnStart(Note("start")).OnKill(Note("kill"));
        t->OnUpdate([&] {
            log.push_back("update");
            // The && counts updates in the LastUpdate case alone. The second update falls on the
            // last frame.
            if (c.at == At::LastUpdate && ++updates == 2) t->Kill();
        });
        t->OnStepComplete([&] {
            log.push_back("step");
            if (c.at == At::Step) t->Kill();
        });
        t->OnComplete([&] {
            log.push_back("complete");
            if (c.at == At::Complete) t->Kill();
        });
        // One frame more than the tween needs, so a callback that runs late would show up in the
        // log.
        Frames(3);
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
    }
}

// Pause, Play and Rewind return whether they changed anything, and a call that changes nothing
// runs no callback: the second Pause leaves no entry. Rewinding the playing tween logs rewind
// without another pause.
TEST_F(TweenTest, PauseRewindAndPlayCallbacks) {
    Tweener* t = Float(0, 1, 1);
    t->SetAutoKill(false).OnPause(Note("pause")).OnPlay(Note("play")).OnRewind(Note("rewind"));
    Frames(1);
    EXPECT_TRUE(t->Pause());
    EXPECT_FALSE(t->Pause()) << "already paused";
    EXPECT_TRUE(t->Play());
    Frames(1);
    EXPECT_TRUE(t->Rewind());
    EXPECT_EQ(log, (std::vector<std::string>{"play", "pause", "play", "rewind"}));
}

TEST_F(TweenTest, ACallbackThatKillsOrCreatesTweens) {
    Tweener* a = Float(0, 1, 1);
    Tweener* b = Float(0, 1, 1);
    b->OnKill(Note("b killed")).OnUpdate(Note("b update"));
    int created = 0;
    // The older tween a updates first, so it can kill b before b's turn in the same frame. The
    // kill callback runs inside Kill, which puts "b killed" directly after "a update".
    a->OnUpdate([&] {
        log.push_back("a update");
        b->Kill();
        // c is made once, in the first frame. In the second frame a calls b->Kill() again and c
        // must still update, so c may not be handed b's object while that frame is running.
        if (created++ == 0) Float(0, 1, 1)->OnUpdate(Note("c update"));
    });
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "b killed"})) << "b is not updated once killed, c waits";
    log.clear();
    Frames(1);
    EXPECT_EQ(log, (std::vector<std::string>{"a update", "c update"}));
}

TEST_F(TweenTest, AKillCallbackRunsOnceWhateverKillsIt) {
    struct Case {
        const char* name;
        void (*kill)(Tween&);
    };
    // Five frames make 1.25 s, enough for the 1 s tween to complete and kill itself. The Kill case
    // calls twice on purpose, as the second call must not run the callback again.
    const Case cases[] = {
        {"completion", [](Tween&) { Frames(5); }},
        {"Kill", [](Tween& t) { t.Kill(); t.Kill(); }},
        {"Kill with complete", [](Tween& t) { t.Kill(true); }},
        {"global Kill by id", [](Tween&) { TweenManager::Kill(TweenFilter::Of(TweenKey::Text("x"))); }},
        {"Clear", [](Tween&) { TweenManager::Clear(); }},
    };
    for (const Case& c : cases) {
        TestResets::RunAll();
        int kills = 0;
        Tweener* t = Float(0, 1, 1);
        t->SetId(TweenKey::Text("x")).OnKill([&kills] { ++kills; });
        c.kill(*t);
        // A further frame gives a repeated or delayed kill callback the chance to be counted.
        Frames(1);
        EXPECT_EQ(kills, 1) << c.name;
    }
}

TEST_F(TweenTest, ADeadTargetKillsItsTweenAtTheNextUpdate) {
    auto* tr = NewTransform();
    int kills = 0;
    Tweener* t = TweenManager::To(LocalPosition(), tr, nullptr, ValueKind::Vector3, TweenValue::Of(Vector3{1, 0, 0}), 1);
    t->OnKill([&kills] { ++kills; });
    Frames(1);
    // The tween is 0.25 s into its 1 s here, so the kill on the next frame can come from the lost
    // target and not from completion. The kill callback still runs for it.
    engine::Engine::DestroyImmediate(tr->sceneObject());
    Frames(1);
    EXPECT_EQ(kills, 1);
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
}

TEST_F(TweenTest, GlobalControlCountsWhatItChanged) {
    auto* tr = NewTransform();
    TweenKey target = TweenKey::Pointer(tr);
    // Three tweens share the target and a fourth is found by its id, so a count of 4 below means
    // the whole set. Auto-kill is off so that they outlive Complete and can be counted again
    // afterwards.
    for (int i = 0; i < 3; ++i)
        TweenManager::To(LocalPosition(), tr, nullptr, ValueKind::Vector3, TweenValue::Of(Vector3{1, 0, 0}), 1)
            ->SetAutoKill(false);
    Float(0, 1, 1)->SetId(TweenKey::Number(7)).SetAutoKill(false);
    TweenFilter onT = TweenFilter::Of(target);
    TweenKey seven = TweenKey::Number(7);
    TweenFilter bySeven = TweenFilter::Of(seven);
    Frames(1);
    struct Step {
        const char* what;
        int (*op)(const TweenFilter&);
        const TweenFilter* filter;
        int want;
    };
    TweenFilter all = TweenFilter::All();
    // The order matters, because each count depends on the state left by the steps before it. Once
    // the target's three are paused, pausing them again changes 0, and pausing all changes just
    // the one with the id. After that one plays again, the toggle resumes three and pauses one,
    // which makes 4.
    const Step steps[] = {
        {"pause target", &TweenManager::Pause, &onT, 3},
        {"pause again", &TweenManager::Pause, &onT, 0},
        {"pause all", &TweenManager::Pause, &all, 1},
        {"play by id", &TweenManager::Play, &bySeven, 1},
        {"toggle all", &TweenManager::TogglePause, &all, 4},
        {"flip all", &TweenManager::Flip, &all, 4},
        {"play forward all", &TweenManager::PlayForward, &all, 4},
        {"play backwards target", &TweenManager::PlayBackwards, &onT, 3},
        {"smooth rewind all", &TweenManager::SmoothRewind, &all, 4},
    };
    for (const Step& s : steps) EXPECT_EQ(s.op(*s.filter), s.want) << s.what;
    EXPECT_TRUE(TweenManager::IsTweening(onT));
    EXPECT_EQ(TweenManager::TotalPlayingTweens(), 4);
    // Goto applies the position at once, without a frame. Half of the 1 s under the default
    // QuadOut ease gives 0.75.
    EXPECT_EQ(TweenManager::Goto(bySeven, 0.5f), 1);
    EXPECT_FLOAT_EQ(value, Evaluate(Ease::QuadOut, 0.5f));
    EXPECT_EQ(TweenManager::Complete(onT), 3);
    EXPECT_EQ(TweenManager::Complete(onT), 0) << "complete already";
    // Completed tweens still exist with auto-kill off, so Restart and Rewind each find all four
    // again.
    EXPECT_EQ(TweenManager::Restart(all), 4);
    EXPECT_EQ(TweenManager::Rewind(all), 4);
    // Tweens with a key in this list are spared. KillAll ends the target's three and leaves the
    // one with id 7 for the next line.
    TweenKey keep[] = {seven};
    EXPECT_EQ(TweenManager::KillAll(false, keep), 3);
    EXPECT_EQ(TweenManager::Kill(bySeven), 1);
    EXPECT_EQ(TweenManager::Kill(bySeven), 0);
    EXPECT_FALSE(TweenManager::IsTweening(all));
}

// With auto-kill on, completing a tween already kills it, yet Kill must still count it, so both
// passes expect 2. The log shows that each tween completes and dies before the next one is
// handled.
TEST_F(TweenTest, KillWithCompleteCountsTweensThatAutoKillOnCompletion) {
    for (bool autoKill : {true, false}) {
        TestResets::RunAll();
        log.clear();
        for (int i = 0; i < 2; ++i) Float(0, 10, 1)->SetAutoKill(autoKill).OnComplete(Note("complete")).OnKill(Note("kill"));
        EXPECT_EQ(TweenManager::Kill(TweenFilter::All(), true), 2) << autoKill;
        EXPECT_FLOAT_EQ(value, 10);
        EXPECT_EQ(log, (std::vector<std::string>{"complete", "kill", "complete", "kill"}));
        EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
    }
}

TEST_F(TweenTest, PlayingBackwardsFromTheStartStopsThere) {
    Tweener* t = Float(0, 10, 1);
    t->SetAutoKill(false).OnRewind(Note("rewind"));
    // Flip at position 0 turns the tween backwards with nowhere to go. The next frame stops it
    // without a rewind callback, since its position never changed.
    EXPECT_TRUE(t->Flip());
    Frames(1);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(TweenManager::TotalPlayingTweens(), 0);
    EXPECT_TRUE(log.empty()) << "nothing was rewound";
    EXPECT_TRUE(t->PlayForward());
    Frames(2);
    EXPECT_TRUE(t->PlayBackwards());
    // The tween is at 0.5 s, so it is back at the start after two frames. The third shows that the
    // rewind callback does not run again.
    Frames(3);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_EQ(log, std::vector<std::string>{"rewind"});
}

TEST_F(TweenTest, PlayByTargetAndIdNeedsBoth) {
    auto* tr = NewTransform();
    auto make = [&](double id) {
        TweenManager::To(LocalPosition(), tr, nullptr, ValueKind::Vector3, {}, 1)->SetId(TweenKey::Number(id));
    };
    make(1);
    make(2);
    TweenKey target = TweenKey::Pointer(tr), one = TweenKey::Number(1);
    // Play counts the tweens it resumes, so they have to be paused first. Both match the target
    // and one has id 1, hence the count of 1.
    TweenManager::Pause(TweenFilter::All());
    EXPECT_EQ(TweenManager::Play(TweenFilter::Of(target, one)), 1);
}

// The flag silences the complete callback but not the kill callback, and the value lands on the
// end either way.
TEST_F(TweenTest, CompleteWithAndWithoutCallbacks) {
    for (bool with : {false, true}) {
        TestResets::RunAll();
        log.clear();
        Tweener* t = Float(0, 10, 1);
        t->OnComplete(Note("complete")).OnKill(Note("kill"));
        EXPECT_EQ(TweenManager::Complete(TweenFilter::All(), with), 1);
        EXPECT_FLOAT_EQ(value, 10);
        const std::vector<std::string> want = with ? std::vector<std::string>{"complete", "kill"} : std::vector<std::string>{"kill"};
        EXPECT_EQ(log, want);
    }
}

TEST_F(TweenTest, GotoFlipAndSmoothRewind) {
    Tweener* t = Float(0, 10, 1);
    // Ease 1 makes the value follow time evenly, so the expected values are ten times the
    // position. Auto-kill is off because the tween is used again after it completes.
    t->SetEase(1).SetAutoKill(false);
    // Goto pauses the tween where it lands unless its second argument is true. From 0.25, one
    // played frame leads to 0.5 and the value 5.
    EXPECT_TRUE(t->Goto(0.5f));
    EXPECT_FLOAT_EQ(value, 5);
    EXPECT_FALSE(t->isPlaying());
    EXPECT_TRUE(t->Goto(0.25f, true));
    Frames(1);
    EXPECT_FLOAT_EQ(value, 5);
    // Flip changes the direction without moving the tween: one frame takes it from 0.5 to 0.25, so
    // the value is 2.5.
    EXPECT_TRUE(t->Flip());
    Frames(1);
    EXPECT_FLOAT_EQ(value, 2.5f);
    t->PlayForward();
    // Three frames add 0.75 s to the 0.25 s position, which is exactly the end.
    Frames(3);
    EXPECT_TRUE(t->isComplete());
    // The smooth rewind plays back at normal speed: two frames reach the middle, two more the
    // start, and there the tween stops.
    EXPECT_TRUE(t->SmoothRewind());
    Frames(2);
    EXPECT_FLOAT_EQ(value, 5);
    Frames(2);
    EXPECT_FLOAT_EQ(value, 0);
    EXPECT_FALSE(t->isPlaying());
}

TEST_F(TweenTest, SequencesPlaceAppendJoinInsertPrepend) {
    // The value -1 marks a slot that no setter has written, as the tweens themselves write 0 or
    // more.
    std::vector<float> v(4, -1);
    auto f = [&v](int i, float end) {
        Tweener* t = TweenManager::ToFloat([&v, i](float x) { v[static_cast<std::size_t>(i)] = x; }, 0, end, 1);
        t->SetEase(1);
        return t;
    };
    Sequence* s = TweenManager::NewSequence();
    // The first two run from 0 to 1 s and the interval moves the end to 1.5 s. The third then runs
    // from 1.5 to 2.5 s. Insert places the fourth at 0.5 to 1.5 s, inside that span, so the
    // duration stays 2.5 s.
    s->Append(f(0, 1)).Join(f(1, 2)).AppendInterval(0.5f).Append(f(2, 3)).Insert(0.5f, f(3, 4));
    EXPECT_FLOAT_EQ(s->duration(), 2.5f);
    Frames(2);  // 0.5 s
    EXPECT_FLOAT_EQ(v[0], 0.5f);
    EXPECT_FLOAT_EQ(v[1], 1);
    EXPECT_FLOAT_EQ(v[3], 0) << "inserted at 0.5: starts now";
    EXPECT_FLOAT_EQ(v[2], -1) << "not reached";
    // Now at 2 s, halfway through the third tween, which runs from 0 to 3.
    Frames(6);
    EXPECT_FLOAT_EQ(v[2], 1.5f);
    Frames(2);
    EXPECT_FLOAT_EQ(v[2], 3);
    EXPECT_FALSE(s->active()) << "auto-killed";

    TestResets::RunAll();
    Sequence* p = TweenManager::NewSequence();
    // Each prepend moves what is already there to a later time. The interval ends up at 0 to 1 s,
    // f(1) at 1 to 2 s and f(0) at 2 to 3 s.
    p->Append(f(0, 1)).Prepend(f(1, 1)).PrependInterval(1);
    EXPECT_FLOAT_EQ(p->duration(), 3);
    Frames(6);  // 1.5 s: the prepended one is halfway, the appended one not started
    EXPECT_FLOAT_EQ(v[1], 0.5f);
}

TEST_F(TweenTest, SequenceCallbacksAtTheSamePositionKeepTheirOrder) {
    Sequence* inner = TweenManager::NewSequence();
    inner->AppendCallback(Note("inner 0")).AppendInterval(0.5f).AppendCallback(Note("inner end"));
    Sequence* s = TweenManager::NewSequence();
    s->AppendCallback(Note("a 0"));
    s->InsertCallback(0, Note("b 0"));
    // The inner sequence starts at 0 and ends at 0.5 s. Its own callbacks take their place among
    // the outer ones, so "inner end" comes before "c 0.5", which was added later at the same time.
    s->Append(inner);
    s->InsertCallback(0.5f, Note("c 0.5"));
    s->AppendCallback(Note("end"));
    // Added last but run first: a prepended callback goes ahead of those already at position 0.
    s->PrependCallback(Note("first"));
    s->OnComplete(Note("complete")).OnStepComplete(Note("step"));
    Frames(4);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "a 0", "b 0", "inner 0", "inner end", "c 0.5", "end", "step",
                                             "complete"}));
}

TEST_F(TweenTest, SequenceLoopsReplayChildrenAndCallbacks) {
    std::vector<float> seen;
    Sequence* s = TweenManager::NewSequence();
    // SetEase returns a reference while Append takes a pointer, hence the address-of in front of
    // the chain.
    s->Append(&TweenManager::ToFloat([&](float x) { value = x; }, 0, 1, 0.5f)->SetEase(1));
    s->AppendCallback([&] { seen.push_back(value); });
    s->SetLoops(3, LoopType::Yoyo);
    int steps = 0;
    s->OnStepComplete([&steps] { ++steps; });
    // One loop lasts 0.5 s, or two frames, so three loops take six. The value is 1 after two
    // frames, 0.5 after the third on the way back, and 1 again at the end of the third loop.
    Frames(2);
    EXPECT_FLOAT_EQ(value, 1);
    Frames(1);
    EXPECT_FLOAT_EQ(value, 0.5f) << "second loop runs back";
    Frames(3);
    EXPECT_FLOAT_EQ(value, 1);
    EXPECT_EQ(steps, 3);
    // The callback sits at 0.5 s. It is passed at the end of loops one and three, and at the
    // beginning of loop two, which runs backwards.
    EXPECT_EQ(seen.size(), 3u) << "the end callback in each loop, backwards too";
}

TEST_F(TweenTest, SequenceRestartAndIncrementalLoopsStartTheirChildrenAgain) {
    for (LoopType type : {LoopType::Restart, LoopType::Incremental}) {
        TestResets::RunAll();
        int starts = 0;
        Sequence* s = TweenManager::NewSequence();
        Tweener* t = Float(0, 1, 0.5f);
        t->SetEase(1).OnStart([&starts] { ++starts; });
        s->Append(t).AppendCallback(Note("end"));
        s->SetLoops(2, type);
        Frames(3);  // 0.75 s: halfway through the second loop
        // Both loop types give the same value here: the incremental loop does not add the first
        // loop's end to the child, or this would be 1.5.
        EXPECT_FLOAT_EQ(value, 0.5f) << static_cast<int>(type);
        EXPECT_EQ(starts, 1) << "a child starts once";
        Frames(1);
        EXPECT_FLOAT_EQ(value, 1);
        // The appended callback logs once per loop, unlike the child's start callback.
        EXPECT_EQ(log.size(), 2u);
        log.clear();
    }
}

TEST_F(TweenTest, SequenceRefusesWhatItCannotHold) {
    Sequence* s = TweenManager::NewSequence();
    Tweener* t = Float(0, 1, 1);
    Sequence* other = TweenManager::NewSequence();
    other->Append(t);
    // Refused are null, the sequence itself and a tween that another sequence already holds. The
    // chain carries on after each refusal, and the child count shows that nothing was added.
    s->Append(nullptr).Append(s).Append(t);
    EXPECT_EQ(s->childCount(), 0u);
    Tweener* dead = Float(0, 1, 1);
    // A killed tween is refused as well, even before a frame has passed to clear it away.
    dead->Kill();
    s->Join(dead);
    EXPECT_EQ(s->childCount(), 0u);
    EXPECT_FALSE(t->Pause()) << "a child is steered by its sequence";
    EXPECT_FALSE(t->Kill()) << "and dies with it";
    EXPECT_TRUE(t->active());
    Tweener* fast = Float(0, 10, 4);
    fast->SetSpeedBased();
    // Append clears the speed-based setting, so the 4 counts as seconds and becomes the length of
    // the sequence.
    s->Append(fast);
    EXPECT_FALSE(fast->isSpeedBased()) << "a sequence places children by seconds";
    EXPECT_FLOAT_EQ(s->duration(), 4);
}

TEST_F(TweenTest, KillingASequenceKillsItsChildrenOnce) {
    int kills = 0;
    Sequence* s = TweenManager::NewSequence();
    // The sequence lasts 3 s and is killed after 0.25 s, when the second and third child have not
    // begun. Their kill callbacks must run too.
    for (int i = 0; i < 3; ++i) s->Append(&Float(0, 1, 1)->OnKill([&kills] { ++kills; }));
    Frames(1);
    EXPECT_TRUE(s->Kill());
    // Would expose a child that is killed a second time on the next update.
    Frames(1);
    EXPECT_EQ(kills, 3);
}

// Live tweens at quit are killed while their callbacks can still run; left
// alive, they and their bound handles would never be freed.
TEST_F(TweenTest, QuittingKillsEveryTweenWithItsCallbacks) {
    int kills = 0;
    // An endless tween never completes by itself, so its kill has to come from quitting.
    Float(0, 1, 1)->SetLoops(-1).OnKill([&kills] { ++kills; });
    Sequence* s = TweenManager::NewSequence();
    s->Append(Float(0, 1, 1));
    s->OnKill([&kills] { ++kills; });
    Frames(1);
    engine::Application::HostQuit();
    EXPECT_EQ(TweenManager::TotalActiveTweens(), 0);
    // One call comes from the endless tween and one from the sequence, whose child has no callback
    // of its own.
    EXPECT_EQ(kills, 2);
}

TEST_F(TweenTest, ShakesStayWithinStrengthAndEndWhereTheyStarted) {
    struct Case {
        const char* name;
        ValueKind kind;
        Vector3 strength;
        bool fadeOut;
        float randomness;
    };
    // The zeros matter: an axis with strength 0 must stay still, such as y in the second case and
    // z in the 2D one.
    const Case cases[] = {{"3D", ValueKind::Vector3, {1, 1, 1}, true, 90},
                          {"per axis", ValueKind::Vector3, {2, 0, 0.5f}, false, 180},
                          {"2D", ValueKind::Vector2, {100, 100, 0}, true, 0}};
    for (const Case& c : cases) {
        TestResets::RunAll();
        auto* tr = NewTransform();
        // The start is away from the origin, so a shake that writes bare offsets instead of adding
        // them to the start would fail.
        tr->set_localPosition({1, 2, 3});
        TweenManager::Shake(LocalPosition(), tr, nullptr, c.kind, 1, c.strength, 10, c.randomness, c.fadeOut);
        float most = 0;
        // 50 frames of 0.02 s cover the 1 s shake in full, so the position read after the loop is
        // the final one.
        for (int i = 0; i < 50; ++i) {
            Frames(1, 0.02f);
            Vector3 d = tr->localPosition() - Vector3{1, 2, 3};
            EXPECT_LE(std::fabs(d.x), c.strength.x + 1e-4f) << c.name;
            EXPECT_LE(std::fabs(d.y), c.strength.y + 1e-4f) << c.name;
            EXPECT_LE(std::fabs(d.z), c.strength.z + 1e-4f) << c.name;
            // Keeps the largest distance seen. Without the check on it below, a shake that never
            // moves the target would pass the limits.
            most = std::max(most, d.magnitude());
        }
        EXPECT_GT(most, 0.1f * c.strength.magnitude()) << c.name << ": it did shake";
        Vector3 end = tr->localPosition();
        EXPECT_NEAR(end.x, 1, 1e-5);
        EXPECT_NEAR(end.y, 2, 1e-5);
        EXPECT_NEAR(end.z, 3, 1e-5);
    }
}

TEST_F(TweenTest, PunchesSwingBackOnlyAsFarAsElasticityAllows) {
    // With elasticity 0 the target may not swing past its start to the negative side. With 1 it
    // must go clearly beyond it, below -0.5.
    for (float elasticity : {0.0f, 1.0f}) {
        TestResets::RunAll();
        auto* tr = NewTransform();
        TweenManager::Punch(LocalPosition(), tr, nullptr, ValueKind::Vector3, {2, 0, 0}, 1, 10, elasticity);
        float lowest = 0, highest = 0;
        for (int i = 0; i < 100; ++i) {
            Frames(1, 0.01f);
            lowest = std::min(lowest, tr->localPosition().x);
            highest = std::max(highest, tr->localPosition().x);
        }
        // The swing may not exceed the punch of 2 but has to reach more than half of it, so a
        // punch that hardly moves also fails.
        EXPECT_LE(highest, 2.0f);
        EXPECT_GT(highest, 1.0f);
        if (elasticity == 0)
            EXPECT_GE(lowest, 0.0f);
        else
            EXPECT_LT(lowest, -0.5f);
        EXPECT_NEAR(tr->localPosition().x, 0, 1e-5);
    }
}

TEST_F(TweenTest, JumpsArcAndLandOnTheEnd) {
    auto* tr = NewTransform();
    // The target goes to x = 4 in two jumps of height 2 within 1 s. Each jump takes 0.5 s, so its
    // top falls on a frame.
    TweenManager::Jump(LocalPosition(), tr, nullptr, ValueKind::Vector3, {4, 0, 0}, 2, 2, 1);
    Frames(1);  // a quarter: top of the first jump
    EXPECT_NEAR(tr->localPosition().y, 2, 1e-4);
    // No ease is set here, and x still advances evenly: a quarter of the time gives a quarter of
    // the 4 units.
    EXPECT_NEAR(tr->localPosition().x, 1, 1e-4);
    Frames(1);  // between the jumps, on the ground
    EXPECT_NEAR(tr->localPosition().y, 0, 1e-4);
    Frames(2);
    EXPECT_NEAR(tr->localPosition().x, 4, 1e-5);
    EXPECT_NEAR(tr->localPosition().y, 0, 1e-5);
}

TEST_F(TweenTest, PathsRunAtConstantSpeedAndReportWaypoints) {
    for (PathType type : {PathType::Linear, PathType::CatmullRom}) {
        TestResets::RunAll();
        auto* tr = NewTransform();
        // The path begins at the target's position, the origin, and is 4 long. At constant speed a
        // quarter of the 1 s covers 1 unit, which ends at the corner (1, 0, 0).
        const Vector3 points[] = {{1, 0, 0}, {1, 3, 0}};  // legs of 1 and 3
        std::vector<int> waypoints;
        Tweener* t = TweenManager::Path(LocalPosition(), tr, nullptr, points, 1, type, PathMode::Full3D, 20);
        t->SetEase(1).OnWaypointChange([&waypoints](int w) { waypoints.push_back(w); });
        Frames(1);
        // A curve through the same points has another length, so the corner is checked for the
        // linear path alone. Both types have to end on the last point.
        if (type == PathType::Linear) {
            EXPECT_NEAR(tr->localPosition().x, 1, 1e-4) << "a quarter of the length is the first leg";
            EXPECT_NEAR(tr->localPosition().y, 0, 1e-4);
        }
        Frames(3);
        EXPECT_NEAR(tr->localPosition().x, 1, 1e-5);
        EXPECT_NEAR(tr->localPosition().y, 3, 1e-5);
        // The check must stop the test here, because back() on an empty vector is undefined.
        ASSERT_FALSE(waypoints.empty());
        EXPECT_EQ(waypoints.back(), 2) << "the last point reached";
        EXPECT_TRUE(std::is_sorted(waypoints.begin(), waypoints.end()));
    }
}

TEST_F(TweenTest, PathModesTurnTheTargetInTheirPlane) {
    // Along (1, 1, 0): full 3D looks along it, top-down looks along its ground
    // projection (+x), the side-scroller turns about z by 45 degrees.
    struct Case {
        PathMode mode;
        Quaternion want;
    };
    const Case cases[] = {{PathMode::Ignore, Quaternion::identity()},
                          {PathMode::Full3D, Quaternion::LookRotation(Vector3{1, 1, 0}.normalized())},
                          {PathMode::TopDown2D, Quaternion::LookRotation({1, 0, 0})},
                          {PathMode::Sidescroller2D, Quaternion::Euler(0, 0, 45)}};
    for (const Case& c : cases) {
        TestResets::RunAll();
        auto* tr = NewTransform();
        // A single point makes the path a straight line from the origin. Its direction is the same
        // all along, so one frame is enough to compare the rotation.
        const Vector3 points[] = {{4, 4, 0}};
        Tweener* t = TweenManager::Path(LocalPosition(), tr, nullptr, points, 1, PathType::Linear, c.mode, 10);
        t->SetLookAhead(0.1f);
        Frames(1);
        EXPECT_TRUE(tr->rotation() == c.want) << static_cast<int>(c.mode);
    }
}

// q and -q turn everything the same way.
bool SameRotation(Quaternion a, Quaternion b) { return std::fabs(Quaternion::Dot(a, b)) > 1 - 1e-5f; }

TEST_F(TweenTest, RotationModes) {
    using engine::Transform;
    struct Case {
        const char* name;
        RotateMode mode;
        // For the two add modes, end is the amount added to start and not the final rotation.
        Vector3 start, end;
        Vector3 wantEuler;  // at the end
    };
    // The turns in each case share one axis, so the angles simply add: 90 + 45 = 135 about y and
    // 90 + 30 = 120 about z. A turn of 450 ends on the same rotation as 90, so the end cannot show
    // whether the full circle was made.
    const Case cases[] = {{"fast", RotateMode::Fast, {0, 0, 0}, {0, 90, 0}, {0, 90, 0}},
                          {"beyond 360", RotateMode::FastBeyond360, {0, 0, 0}, {0, 450, 0}, {0, 90, 0}},
                          {"world add", RotateMode::WorldAxisAdd, {0, 90, 0}, {0, 45, 0}, {0, 135, 0}},
                          {"local add", RotateMode::LocalAxisAdd, {0, 0, 90}, {0, 0, 30}, {0, 0, 120}}};
    for (const Case& c : cases) {
        TestResets::RunAll();
        auto* tr = NewTransform();
        tr->set_localRotation(Quaternion::Euler(c.start));
        TweenManager::Rotate(Property<Transform, &Transform::localRotation, &Transform::set_localRotation>(), tr, nullptr,
                             c.end, 1, c.mode);
        Frames(4);
        EXPECT_TRUE(SameRotation(tr->localRotation(), Quaternion::Euler(c.wantEuler))) << c.name;
    }
    // Beyond 360 really goes round: halfway through 0 -> 450 is 225, not 45.
    TestResets::RunAll();
    auto* tr = NewTransform();
    TweenManager::Rotate(Property<Transform, &Transform::localRotation, &Transform::set_localRotation>(), tr, nullptr,
                         {0, 450, 0}, 1, RotateMode::FastBeyond360)
        ->SetEase(1);
    // Two frames are half of the 1 s, and ease 1 keeps the turn even, so the angle is half of 450.
    Frames(2);
    EXPECT_TRUE(SameRotation(tr->localRotation(), Quaternion::Euler(0, 225, 0)));
}

TEST_F(TweenTest, RecycledTweensComeBackWithTheDefaultsAndANewGeneration) {
    Tweener* t = Float(0, 1, 1);
    // These settings differ from the defaults, so one left over on the recycled object would show
    // below.
    t->SetEase(5).SetLoops(3, LoopType::Yoyo).SetAutoKill(false).SetId(TweenKey::Number(3));
    // Read before the kill, since the same object is about to be used for another tween.
    std::uint32_t gen = t->generation();
    t->Kill();
    // A killed tween reaches the pool during the next update.
    Frames(1);
    EXPECT_EQ(TweenManager::PooledTweeners(), 1u);
    Tweener* u = Float(0, 1, 1);
    // Old and new pointers are equal, so the generation is what tells a stale handle from the new
    // tween.
    EXPECT_EQ(u, t) << "the pooled object is handed out again";
    EXPECT_NE(u->generation(), gen);
    EXPECT_EQ(u->ease(), Ease::QuadOut);
    EXPECT_EQ(u->loops(), 1);
    EXPECT_TRUE(u->autoKill());
    EXPECT_TRUE(u->id().empty());

    u->SetRecyclable(false);
    u->Kill();
    // This update frees the object, so neither u nor t may be used after it.
    Frames(1);
    EXPECT_EQ(TweenManager::PooledTweeners(), 0u) << "not recyclable: freed";
}

TEST_F(TweenTest, ChangedDefaultsApplyToLaterTweens) {
    // The defaults are shared by the whole manager and are changed before the tween is made,
    // because they apply to tweens created afterwards.
    TweenManager::defaults().ease = Ease::Linear;
    TweenManager::defaults().autoKill = false;
    TweenManager::defaults().loopType = LoopType::Yoyo;
    TweenManager::defaults().updateType = UpdateType::Late;
    Tweener* t = Float(0, 1, 1);
    // The loop type is left out on purpose, so it has to come from the defaults.
    t->SetLoops(2);
    EXPECT_EQ(t->ease(), Ease::Linear);
    EXPECT_FALSE(t->autoKill());
    EXPECT_EQ(t->loopType(), LoopType::Yoyo);
    EXPECT_EQ(t->updateType(), UpdateType::Late);
}

}  // namespace
}  // namespace vanta::tween::test
