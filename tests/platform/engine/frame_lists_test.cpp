// The frame loop keeps per-call lists of the behaviours whose type overrides a call,
// a queue of behaviours waiting for Start, stored sibling indices and a stale-subtree
// mark on transforms. These tests pin the order and the edge cases those shortcuts
// must keep.
#include "engine_fixture.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

using Strings = std::vector<std::string>;

class FrameLists : public EngineTest {};

// Each overrides one call only.
class OnlyUpdate : public Behaviour {
public:
    std::string id;
protected:
    void Update() override { Events().push_back(id + ".Update"); }
};
class OnlyLate : public Behaviour {
public:
    std::string id;
protected:
    void LateUpdate() override { Events().push_back(id + ".LateUpdate"); }
};
class Nothing : public Behaviour {};
class PublicUpdate : public Behaviour {
public:
    void Update() override {}
};
class InheritsUpdate : public OnlyUpdate {};
class Pauses : public Behaviour {
protected:
    void OnApplicationPause(bool) override {}
};
class ParentListener : public Component {
protected:
    void OnTransformParentChanged() override {}
};

TEST_F(FrameLists, OverriddenCallsAreDecidedPerType) {
    struct Case {
        const char* name;
        std::uint16_t calls;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {"Nothing", ComponentTypes::Of<Nothing>().calls(), 0},
        {"OnlyUpdate (protected override)", ComponentTypes::Of<OnlyUpdate>().calls(), Calls::Update},
        {"PublicUpdate", ComponentTypes::Of<PublicUpdate>().calls(), Calls::Update},
        {"InheritsUpdate", ComponentTypes::Of<InheritsUpdate>().calls(), Calls::Update},
        {"Pauses", ComponentTypes::Of<Pauses>().calls(), Calls::ApplicationPause},
        {"ParentListener", ComponentTypes::Of<ParentListener>().calls(), Calls::TransformParentChanged},
        {"Transform", ComponentTypes::Of<Transform>().calls(), 0},
        {"Rec", ComponentTypes::Of<Rec>().calls(),
         Calls::Start | Calls::Update | Calls::LateUpdate | Calls::ApplicationQuit | Calls::ApplicationPause |
             Calls::ApplicationFocus},
    };
    for (const auto& c : cases) EXPECT_EQ(c.calls, c.expected) << c.name;
}

TEST_F(FrameLists, EachCallRunsInAwakeOrderAcrossTypes) {
    auto* o = SceneObject::Create("o");
    o->AddComponent<OnlyLate>()->id = "L1";
    o->AddComponent<OnlyUpdate>()->id = "U1";
    o->AddComponent<Nothing>();
    o->AddComponent<OnlyLate>()->id = "L2";
    o->AddComponent<OnlyUpdate>()->id = "U2";
    Steps(1);
    EXPECT_EQ(TakeEvents(), (Strings{"U1.Update", "U2.Update", "L1.LateUpdate", "L2.LateUpdate"}));
    // A destroyed one leaves its place; the others keep their order.
    Engine::DestroyImmediate(o->GetComponent<OnlyUpdate>());
    o->AddComponent<OnlyUpdate>()->id = "U3";
    Steps(2);
    EXPECT_EQ(TakeEvents(), (Strings{"U2.Update", "U3.Update", "L1.LateUpdate", "L2.LateUpdate", "U2.Update",
                                     "U3.Update", "L1.LateUpdate", "L2.LateUpdate"}));
}

TEST_F(FrameLists, BehavioursEnabledByAStartCallStartByAwakeOrder) {
    // A and C are disabled. B's Start enables both: C woke after B and starts in the
    // same pass; A woke before B and the pass is past it, so A starts next frame.
    auto* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Rec>("A", false);
    auto* b = o->AddComponent<Rec>("B");
    auto* c = o->AddComponent<Rec>("C", false);
    b->hook = [a, c](Rec&, const std::string& e) {
        if (e == "Start") {
            a->set_enabled(true);
            c->set_enabled(true);
        }
    };
    Events().clear();
    Steps(1);
    Events().push_back("--");
    Steps(1);
    EXPECT_EQ(TakeEvents(), (Strings{"B.Start", "A.OnEnable", "C.OnEnable", "C.Start", "B.Update", "C.Update",
                                     "B.LateUpdate", "C.LateUpdate", "--", "A.Start", "A.Update", "B.Update",
                                     "C.Update", "A.LateUpdate", "B.LateUpdate", "C.LateUpdate"}));
}

TEST_F(FrameLists, DisabledBeforeStartWaitsAndDestroyedBeforeStartNeverStarts) {
    auto* o = SceneObject::Create("o");
    auto* a = o->AddComponent<Rec>("A");
    auto* b = o->AddComponent<Rec>("B");
    a->set_enabled(false);
    Engine::DestroyImmediate(b);
    Events().clear();
    Steps(1);
    EXPECT_TRUE(TakeEvents().empty());
    a->set_enabled(true);
    a->set_enabled(false);
    a->set_enabled(true);  // queued once, started once
    Steps(1);
    EXPECT_EQ(TakeEvents(),
              (Strings{"A.OnEnable", "A.OnDisable", "A.OnEnable", "A.Start", "A.Update", "A.LateUpdate"}));
}

TEST_F(FrameLists, SiblingIndicesStayRightAcrossRemovalsAndMoves) {
    Transform* p = SceneObject::Create("p")->transform();
    std::vector<Transform*> kids;
    for (int i = 0; i < 6; ++i) {
        kids.push_back(SceneObject::Create(std::string(1, static_cast<char>('a' + i)))->transform());
        kids.back()->SetParent(p, false);
    }
    auto names = [p] {
        std::string s;
        for (int i = 0; i < p->childCount(); ++i) s += p->GetChild(i)->name();
        return s;
    };
    Engine::DestroyImmediate(kids[1]->sceneObject());
    Engine::DestroyImmediate(kids[3]->sceneObject());
    EXPECT_EQ(p->childCount(), 4);
    EXPECT_EQ(kids[4]->GetSiblingIndex(), 2);
    kids[5]->SetSiblingIndex(0);
    EXPECT_EQ(names(), "face");
    Engine::DestroyImmediate(kids[0]->sceneObject());
    kids[2]->SetAsLastSibling();
    EXPECT_EQ(names(), "fec");
    for (int i = 0; i < p->childCount(); ++i) EXPECT_EQ(p->GetChild(i)->GetSiblingIndex(), i);
    // Destroying the last ones drops the trailing gaps too.
    Engine::DestroyImmediate(kids[4]->sceneObject());
    Engine::DestroyImmediate(kids[2]->sceneObject());
    EXPECT_EQ(names(), "f");
    p->DetachChildren();
    EXPECT_EQ(p->childCount(), 0);
    EXPECT_EQ(kids[5]->parent(), nullptr);
}

// Reads the root list from OnDestroy while its scene unloads.
class RootReader : public Behaviour {
public:
    std::string id;
protected:
    void OnDestroy() override {
        Events().push_back(id + ":" + std::to_string(sceneObject()->scene() ? sceneObject()->scene()->rootCount() : -1));
        if (sceneObject()->scene()) sceneObject()->scene()->GetRootObjects();
    }
};

TEST_F(FrameLists, UnloadingASceneDestroysEveryRootInOrderWhileCallbacksReadTheRoots) {
    Scene* s = SceneManager::CreateScene("s");
    for (int i = 0; i < 5; ++i) SceneObject::Create("r", s)->AddComponent<RootReader>()->id = std::to_string(i);
    Events().clear();
    SceneManager::UnloadScene(s);
    EXPECT_EQ(TakeEvents(), (Strings{"0:5", "1:4", "2:3", "3:2", "4:1"}));
}

TEST_F(FrameLists, RemarkingAStaleSubtreeStillReachesWhatWasCleared) {
    Transform* a = SceneObject::Create("a")->transform();
    Transform* b = SceneObject::Create("b")->transform();
    Transform* c = SceneObject::Create("c")->transform();
    b->SetParent(a, false);
    c->SetParent(b, false);
    a->set_localPosition({1, 0, 0});  // the subtree is stale, not read
    c->set_hasChanged(false);         // cleared below the stale mark
    a->set_localPosition({2, 0, 0});
    EXPECT_TRUE(c->hasChanged());
    EXPECT_NEAR(c->position().x, 2, 1e-5f);
    // Read, then changed again: the world placement and rotation follow.
    a->set_localRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(Quaternion::Dot(c->rotation(), Quaternion::Euler(0, 90, 0)), 1, 1e-5f);
    b->set_localRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_NEAR(std::fabs(Quaternion::Dot(c->rotation(), Quaternion::Euler(0, 180, 0))), 1, 1e-5f);
    EXPECT_NEAR(std::fabs(Quaternion::Dot(b->rotation(), Quaternion::Euler(0, 180, 0))), 1, 1e-5f);
}

TEST_F(FrameLists, HooksRunOverTheHandlersAsTheFrameFoundThem) {
    Strings calls;
    vanta::Action second = [&calls] { calls.push_back("second"); };
    vanta::Action added = [&calls] { calls.push_back("added"); };
    vanta::Action first = [&] {
        calls.push_back("first");
        Engine::onEndOfFrame.Remove(second);  // still runs this frame
        Engine::onEndOfFrame.Add(added);      // runs from the next frame
    };
    Engine::onEndOfFrame.Add(first);
    Engine::onEndOfFrame.Add(second);
    Steps(1);
    EXPECT_EQ(calls, (Strings{"first", "second"}));
    calls.clear();
    Engine::onEndOfFrame.Remove(first);
    Steps(1);
    EXPECT_EQ(calls, (Strings{"added"}));
    Engine::onEndOfFrame.Remove(added);
    calls.clear();
    Steps(1);
    EXPECT_TRUE(calls.empty());
}

TEST_F(FrameLists, HandlesStayNullWhenTheirSlotIsReused) {
    auto* a = SceneObject::Create("a");
    ObjRef<SceneObject> ra(a);
    ObjRef<Transform> rt(a->transform());
    std::uint32_t slot = a->handleIndex();
    Engine::DestroyImmediate(a);
    EXPECT_EQ(ra, nullptr);
    EXPECT_EQ(rt, nullptr);
    // New objects take the freed slots; the old handles must not see them.
    std::vector<ObjRef<SceneObject>> fresh;
    bool reused = false;
    for (int i = 0; i < 8; ++i) {
        fresh.emplace_back(SceneObject::Create("n"));
        reused = reused || fresh.back()->handleIndex() == slot || fresh.back()->transform()->handleIndex() == slot;
    }
    EXPECT_TRUE(reused);
    EXPECT_EQ(ra.get(), nullptr);
    EXPECT_EQ(rt.get(), nullptr);
    for (auto& r : fresh) EXPECT_NE(r, nullptr);
    // Copies and conversions keep reading null.
    ObjRef<Object> base = ra;
    EXPECT_EQ(base, nullptr);
    // A handle made from an object destroyed this frame (its memory is held until
    // the frame ends) reads null from the start.
    auto* victim = SceneObject::Create("victim");
    bool checked = false;
    SceneObject::Create("o")->AddComponent<Rec>("R")->hook = [&](Rec&, const std::string& e) {
        if (e != "Update" || checked) return;
        Engine::DestroyImmediate(victim);
        EXPECT_EQ(ObjRef<SceneObject>(victim).get(), nullptr);
        EXPECT_FALSE(victim->alive());
        checked = true;
    };
    Steps(1);
    EXPECT_TRUE(checked);
}

TEST_F(FrameLists, ScenesByHandleFollowLoadAndUnload) {
    Scene* s = SceneManager::CreateScene("s");
    int h = s->GetInstanceID();
    EXPECT_EQ(SceneManager::GetSceneByHandle(h), s);
    EXPECT_EQ(SceneManager::GetSceneByHandle(SceneManager::GetActiveScene()->GetInstanceID()),
              SceneManager::GetActiveScene());
    SceneManager::UnloadScene(s);
    EXPECT_EQ(SceneManager::GetSceneByHandle(h), nullptr);
    EXPECT_EQ(SceneManager::GetSceneByHandle(SceneManager::dontDestroyOnLoadScene()->GetInstanceID()), nullptr);
}

}  // namespace
}  // namespace vanta::engine::test
