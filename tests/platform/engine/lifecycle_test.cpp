/*
 * Pins down the order in which the engine calls behaviours back, across adding, activating,
 * enabling, destroying and stepping frames. Rec components append their id and callback name to a
 * shared list, which TakeEvents returns and empties, so a test compares the whole sequence at
 * once. A Rec's hook runs inside the callback it is told about, which lets a test change the tree
 * in mid-frame. The remaining tests cover exceptions, host events, refused steps and the phase
 * events around a frame.
 */
#include <limits>
#include <stdexcept>

#include "engine_fixture.h"
#include "platform/engine/services/application.h"

namespace vanta::engine::test {
namespace {

using Strings = std::vector<std::string>;

class Lifecycle : public EngineTest {};

struct Scenario {
    const char* name;
    std::function<void()> run;
    Strings expected;
};

TEST_F(Lifecycle, OrderTable) {
    const Scenario cases[] = {
        {"add on active object, then two frames",
         [] {
             SceneObject::Create("o")->AddComponent<Rec>("A");
             // The marker splits what happened inside AddComponent from what the frames add: Awake
             // and OnEnable run at once, Start waits for the first frame.
             Events().push_back("--");
             Steps(2);
         },
         {"A.Awake", "A.OnEnable", "--", "A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}},
        {"add on inactive object runs nothing until activated",
         [] {
             auto* o = SceneObject::Create("o");
             o->SetActive(false);
             o->AddComponent<Rec>("A");
             Steps(1);
             Events().push_back("--");
             o->SetActive(true);
             Steps(1);
         },
         {"--", "A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}},
        {"added disabled: Awake only, Start waits for enabling",
         [] {
             // The false adds the behaviour disabled. Awake depends on the object being active,
             // not on this flag, so it still runs.
             auto* r = SceneObject::Create("o")->AddComponent<Rec>("A", false);
             Steps(1);
             Events().push_back("--");
             r->set_enabled(true);
             Steps(1);
         },
         {"A.Awake", "--", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}},
        {"deactivating a parent disables the children parent first; reactivating re-enables without Awake",
         [] {
             auto* p = SceneObject::Create("p");
             auto* c = SceneObject::Create("c");
             c->transform()->SetParent(p->transform());
             p->AddComponent<Rec>("P");
             c->AddComponent<Rec>("C");
             Events().clear();
             p->SetActive(false);
             p->SetActive(true);
         },
         {"P.OnDisable", "C.OnDisable", "P.OnEnable", "C.OnEnable"}},
        {"a child inactive itself hears nothing of its parent's toggling",
         [] {
             auto* p = SceneObject::Create("p");
             auto* c = SceneObject::Create("c");
             c->transform()->SetParent(p->transform());
             c->SetActive(false);
             c->AddComponent<Rec>("C");
             p->SetActive(false);
             p->SetActive(true);
             Steps(1);
         },
         {}},
        {"activation wakes a whole hierarchy parent first, Awake and OnEnable pairwise",
         [] {
             auto* p = SceneObject::Create("p");
             // Inactive before anything is added, so both objects' behaviours stay asleep until
             // the one SetActive(true) below. c keeps its own flag on and wakes with its parent.
             p->SetActive(false);
             auto* c = SceneObject::Create("c");
             c->transform()->SetParent(p->transform());
             p->AddComponent<Rec>("P1");
             p->AddComponent<Rec>("P2");
             c->AddComponent<Rec>("C");
             p->SetActive(true);
         },
         {"P1.Awake", "P1.OnEnable", "P2.Awake", "P2.OnEnable", "C.Awake", "C.OnEnable"}},
        {"a behaviour added during Update starts and updates from the next frame",
         [] {
             auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
             a->hook = [](Rec& self, const std::string& e) {
                 // The frame test keeps this to the first frame; without it the second Update
                 // would add another B. B wakes at once, inside A's Update, but gets neither Start
                 // nor LateUpdate until frame 2.
                 if (e == "Update" && Time::frameCount() == 1) self.sceneObject()->AddComponent<Rec>("B");
             };
             Steps(2);
         },
         {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "B.Awake", "B.OnEnable", "A.LateUpdate", "B.Start",
          "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}},
        {"a behaviour woken during Start starts in the same frame",
         [] {
             auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
             a->hook = [](Rec& self, const std::string& e) {
                 // Unlike an addition during Update, B is still picked up by the running Start
                 // phase, so it gets Start, Update and LateUpdate in this same frame.
                 if (e == "Start") self.sceneObject()->AddComponent<Rec>("B");
             };
             Steps(1);
         },
         {"A.Awake", "A.OnEnable", "A.Start", "B.Awake", "B.OnEnable", "B.Start", "A.Update", "B.Update",
          "A.LateUpdate", "B.LateUpdate"}},
        {"Start runs once across disable and enable",
         [] {
             auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
             Steps(1);
             a->set_enabled(false);
             // A frame with the behaviour disabled adds no events. Enabling it again gives
             // OnEnable but no second Start.
             Steps(1);
             a->set_enabled(true);
             Steps(1);
         },
         {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnEnable", "A.Update",
          "A.LateUpdate"}},
        {"deferred Destroy runs after LateUpdate of that frame",
         [] {
             auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
             a->hook = [](Rec& self, const std::string& e) {
                 // Only marks the object: it still gets this frame's LateUpdate, and the second
                 // frame finds nothing left to call.
                 if (e == "Update") Engine::Destroy(self.sceneObject());
             };
             Steps(2);
         },
         {"A.Awake", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate", "A.OnDisable", "A.OnDestroy"}},
        {"DestroyImmediate of a parent: all OnDisable, then all OnDestroy, parent first",
         [] {
             auto* p = SceneObject::Create("p");
             auto* c = SceneObject::Create("c");
             c->transform()->SetParent(p->transform());
             p->AddComponent<Rec>("P");
             c->AddComponent<Rec>("C");
             Events().clear();
             Engine::DestroyImmediate(p);
         },
         {"P.OnDisable", "C.OnDisable", "P.OnDestroy", "C.OnDestroy"}},
        {"destroying only a component keeps its object",
         [] {
             auto* o = SceneObject::Create("o");
             auto* a = o->AddComponent<Rec>("A");
             o->AddComponent<Rec>("B");
             Events().clear();
             Engine::DestroyImmediate(a);
             Steps(1);
         },
         {"A.OnDisable", "A.OnDestroy", "B.Start", "B.Update", "B.LateUpdate"}},
        {"never awoken behaviours get no OnDestroy",
         [] {
             auto* o = SceneObject::Create("o");
             o->SetActive(false);
             o->AddComponent<Rec>("A");
             Engine::DestroyImmediate(o);
         },
         {}},
        {"a disabled behaviour is destroyed without OnDisable",
         [] {
             auto* a = SceneObject::Create("o")->AddComponent<Rec>("A", false);
             // OnDisable would answer an OnEnable that never came, while OnDestroy answers the
             // Awake that did run.
             Engine::DestroyImmediate(a->sceneObject());
         },
         {"A.Awake", "A.OnDestroy"}},
        {"disabling from Awake skips OnEnable",
         [] {
             auto* o = SceneObject::Create("o");
             // The object starts inactive because Awake would otherwise run inside AddComponent,
             // before the hook could be set.
             o->SetActive(false);
             auto* a = o->AddComponent<Rec>("A");
             a->hook = [](Rec& self, const std::string& e) {
                 if (e == "Awake") self.set_enabled(false);
             };
             o->SetActive(true);
             Steps(1);
         },
         {"A.Awake"}},
        {"destroying itself in OnEnable stops the rest of the sequence",
         [] {
             auto* o = SceneObject::Create("o");
             o->SetActive(false);
             auto* a = o->AddComponent<Rec>("A");
             a->hook = [](Rec& self, const std::string& e) {
                 // Destruction happens inside the callback, so OnDisable and OnDestroy follow at
                 // once; the frame after it shows that no Start is still queued.
                 if (e == "OnEnable") Engine::DestroyImmediate(self.sceneObject());
             };
             o->SetActive(true);
             Steps(1);
         },
         {"A.Awake", "A.OnEnable", "A.OnDisable", "A.OnDestroy"}},
    };
    for (const auto& c : cases) {
        // Objects and the frame count start afresh for each case; the one that tests for frame 1
        // depends on it. Clearing the list comes second, so events recorded during the reset would
        // go too.
        Engine::ResetForTests();
        Events().clear();
        c.run();
        EXPECT_EQ(TakeEvents(), c.expected) << c.name;
    }
}

TEST_F(Lifecycle, ExceptionInUpdateIsLoggedAndOthersKeepRunning) {
    auto* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Rec>("A");
    o->AddComponent<Rec>("B");
    a->hook = [](Rec&, const std::string& e) {
        // The event is in the list before the hook throws, so A.Update still appears. The
        // exception ends that one call: B.Update follows, A keeps its LateUpdate and throws again
        // in frame 2, which makes two log entries.
        if (e == "Update") throw std::runtime_error("boom");
    };
    Events().clear();
    Steps(2);
    EXPECT_EQ(TakeEvents(), (Strings{"A.Start", "B.Start", "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate",
                                     "A.Update", "B.Update", "A.LateUpdate", "B.LateUpdate"}));
    EXPECT_EQ(CountLogs(LogType::Exception), 2);
    EXPECT_EQ(logs.back().message, "boom");
}

TEST_F(Lifecycle, ApplicationEventsReachBehavioursOnActiveObjects) {
    auto* on = SceneObject::Create("on");
    on->AddComponent<Rec>("A");
    // Disabled, yet it hears the host events below: what counts is whether the object is active,
    // so only the behaviour on the inactive object is left out.
    on->AddComponent<Rec>("Off", false);
    auto* off = SceneObject::Create("off");
    off->AddComponent<Rec>("Inactive");
    off->SetActive(false);
    Events().clear();
    Application::HostPause(true);
    Application::HostFocus(false);
    Application::HostQuit();
    EXPECT_EQ(TakeEvents(), (Strings{"A.Pause(true)", "Off.Pause(true)", "A.Focus(false)", "Off.Focus(false)",
                                     "A.OnApplicationQuit", "Off.OnApplicationQuit"}));
    EXPECT_TRUE(Application::isPaused());
    EXPECT_FALSE(Application::isFocused());
    EXPECT_TRUE(Application::isQuitting());
}

TEST_F(Lifecycle, IsActiveAndEnabledFollowsOnEnableAndOnDisable) {
    auto* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Rec>("A");
    EXPECT_TRUE(a->isActiveAndEnabled());
    o->SetActive(false);
    EXPECT_FALSE(a->isActiveAndEnabled());
    EXPECT_TRUE(a->enabled());
    o->SetActive(true);
    a->set_enabled(false);
    EXPECT_FALSE(a->isActiveAndEnabled());
}

TEST_F(Lifecycle, StepRejectsBadFrameTimesAndReentry) {
    // NaN needs its own case because ordered comparisons with it are false, so a plain dt < 0 test
    // would let it through. The count staying at 0 shows that refused steps do not start a frame.
    for (float dt : {-0.1f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
        EXPECT_THROW(Engine::Step(dt), ArgumentOutOfRangeException) << dt;
    EXPECT_EQ(Time::frameCount(), 0);
    auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
    bool threw = false;
    a->hook = [&](Rec&, const std::string& e) {
        if (e != "Update") return;
        // Caught inside the hook, as an exception that left the callback would be logged by the
        // engine and threw would stay false.
        try {
            Engine::Step(0.1f);
        } catch (const InvalidOperationException&) {
            threw = true;
        }
    };
    Steps(1);
    EXPECT_TRUE(threw);
    EXPECT_EQ(Time::frameCount(), 1);
}

TEST_F(Lifecycle, PhaseHooksRunInFrameOrder) {
    Strings order;
    auto* a = SceneObject::Create("o")->AddComponent<Rec>("A");
    // Set after AddComponent, so Awake and OnEnable are missing from order. The hook gets the bare
    // callback name, without the id.
    a->hook = [&](Rec&, const std::string& e) { order.push_back(e); };
    vanta::Action begin = [&] { order.push_back("begin"); };
    vanta::Action layout = [&] { order.push_back("layout"); };
    vanta::Action canvases = [&] { order.push_back("canvases"); };
    vanta::Action render = [&] { order.push_back("render"); };
    vanta::Action end = [&] { order.push_back("end"); };
    Engine::onBeginFrame.Add(begin);
    Engine::onLayoutRebuild.Add(layout);
    Engine::willRenderCanvases.Add(canvases);
    Engine::onRender.Add(render);
    Engine::onEndOfFrame.Add(end);
    // Queued before the frame, this still lets the component run through it and shows where
    // deferred destruction falls: after render, before the end event.
    Engine::Destroy(a);
    Steps(1);
    // The handlers write to order, a local, so they must be gone before the test returns. Named
    // variables let Remove get the same action that Add got.
    Engine::onBeginFrame.Remove(begin);
    Engine::onLayoutRebuild.Remove(layout);
    Engine::willRenderCanvases.Remove(canvases);
    Engine::onRender.Remove(render);
    Engine::onEndOfFrame.Remove(end);
    EXPECT_EQ(order, (Strings{"begin", "Start", "Update", "LateUpdate", "layout", "canvases", "render", "OnDisable",
                              "OnDestroy", "end"}));
}

}  // namespace
}  // namespace vanta::engine::test
