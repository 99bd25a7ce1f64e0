/*
 * Checks the life of scene objects, components and scenes: handles and destruction, component
 * searches, active state, scene changes, templates and text dumps. Engine::Destroy marks an object
 * and the next frame carries it out, while DestroyImmediate is done when it returns, so a test
 * that waits on the first has to step a frame. ObjRef handles stay usable after the object is gone
 * and read as null, which lets the tests watch a destruction from outside.
 */
#include "engine_fixture.h"
#include "ui_components.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/scene/scene_dump.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class Objects : public EngineTest {};

TEST_F(Objects, HandlesReadNullOnceDestroyed) {
    auto* o = SceneObject::Create("o");
    auto* img = o->AddComponent<Image>();
    ObjRef<SceneObject> ro(o);
    ObjRef<Image> ri(img);
    // Widening to a base type is implicit. As checks the real type and gives a null handle on a
    // mismatch, as for an Image asked for as Text.
    ObjRef<Graphic> rg = ri;
    ObjRef<Behaviour> rb = ri.As<Behaviour>();
    EXPECT_TRUE(ro && ri && rg && rb);
    EXPECT_EQ(rg, ObjRef<Graphic>(img));
    EXPECT_FALSE(ri.As<Text>());
    int id = o->GetInstanceID();
    EXPECT_NE(id, img->GetInstanceID());

    Engine::Destroy(o);
    EXPECT_TRUE(ro) << "deferred: alive until the frame ends";
    EXPECT_TRUE(o->destroyPending());
    Steps(1);
    // Handles to the components end together with the one to their object.
    for (bool alive : {static_cast<bool>(ro), static_cast<bool>(ri), static_cast<bool>(rg), static_cast<bool>(rb)})
        EXPECT_FALSE(alive);
    EXPECT_TRUE(ro == nullptr);
    EXPECT_EQ(ro, ObjRef<SceneObject>());
    // A dead handle throws on access instead of following the stale pointer.
    EXPECT_THROW(ro->name(), NullReferenceException);
    Engine::Destroy(ro);  // destroyed and null handles are ignored
    Engine::DestroyImmediate(ro);
    Engine::Destroy(nullptr);
}

TEST_F(Objects, DestroyingAnObjectTakesItsSubtree) {
    auto* p = SceneObject::Create("p");
    auto* c = SceneObject::Create("c");
    auto* g = SceneObject::Create("g");
    auto* keep = SceneObject::Create("keep");
    c->transform()->SetParent(p->transform());
    g->transform()->SetParent(c->transform());
    keep->transform()->SetParent(p->transform());
    ObjRef<SceneObject> rc(c), rg(g), rk(keep);
    // Takes c and its child g but leaves the sibling keep, so of four objects p and keep remain in
    // the scene.
    Engine::DestroyImmediate(c);
    EXPECT_FALSE(rc);
    EXPECT_FALSE(rg);
    ASSERT_TRUE(rk);
    EXPECT_EQ(p->transform()->childCount(), 1);
    EXPECT_EQ(p->transform()->GetChild(0), keep->transform());
    EXPECT_EQ(SceneManager::GetActiveScene()->objectCount(), 2);
}

TEST_F(Objects, TransformCannotBeDestroyedAlone) {
    auto* o = SceneObject::Create("o");
    // Both calls are refused with a logged error and no exception, which gives the two errors
    // counted below.
    Engine::DestroyImmediate(o->transform());
    Engine::Destroy(o->transform());
    Steps(1);
    EXPECT_TRUE(o->alive());
    EXPECT_TRUE(o->transform()->alive());
    EXPECT_EQ(CountLogs(LogType::Error), 2);
}

TEST_F(Objects, DestroyCalledDuringDestructionIsCarriedOutInTheSamePass) {
    auto* a = SceneObject::Create("a");
    auto* b = SceneObject::Create("b");
    auto* r = a->AddComponent<Rec>("A");
    ObjRef<SceneObject> rb(b);
    r->hook = [b](Rec&, const std::string& e) {
        // Runs while the frame is already carrying out destructions; one step is taken, so b must
        // be dealt with before that step ends.
        if (e == "OnDestroy") Engine::Destroy(b);
    };
    Engine::Destroy(a);
    Steps(1);
    EXPECT_FALSE(rb);
}

TEST_F(Objects, ComponentLookups) {
    auto* root = SceneObject::Create("root");
    auto* mid = SceneObject::Create("mid");
    auto* leaf = SceneObject::Create("leaf");
    mid->transform()->SetParent(root->transform());
    leaf->transform()->SetParent(mid->transform());
    auto* rootText = root->AddComponent<Text>();
    auto* midImage = mid->AddComponent<Image>();
    auto* leafImage = leaf->AddComponent<Image>();
    auto* leafText = leaf->AddComponent<Text>();

    EXPECT_EQ(root->GetComponent<Image>(), nullptr);
    EXPECT_EQ(root->GetComponent<Graphic>(), rootText);
    EXPECT_EQ(leaf->GetComponents<Graphic>(), (std::vector<Graphic*>{leafImage, leafText}));
    EXPECT_EQ(root->GetComponentInChildren<Image>(), midImage);
    EXPECT_EQ(root->GetComponentsInChildren<Graphic>().size(), 4u);
    // The search starts at the object itself and then goes up, so the leaf's own Text is found
    // before the root's.
    EXPECT_EQ(leaf->GetComponentInParent<Text>(), leafText);
    EXPECT_EQ(leafImage->GetComponentInParent<Text>(), leafText);
    EXPECT_EQ(leaf->GetComponentsInParent<Text>(), (std::vector<Text*>{leafText, rootText}));
    EXPECT_EQ(leaf->GetComponent<Transform>(), leaf->transform());

    // Switching mid off makes leaf inactive in the hierarchy as well. Of the four graphics only
    // the root's Text is left, giving 1; passing true brings the count back to 4.
    mid->SetActive(false);
    EXPECT_EQ(root->GetComponentInChildren<Image>(), nullptr);
    EXPECT_EQ(root->GetComponentInChildren<Image>(true), midImage);
    EXPECT_EQ(root->GetComponentsInChildren<Graphic>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Graphic>(true).size(), 4u);
    EXPECT_EQ(leaf->GetComponentInParent<Text>(), rootText);  // inactive objects are skipped
    EXPECT_EQ(leaf->GetComponentInParent<Text>(true), leafText);

    const ComponentType* imageType = ComponentTypes::Find("Image");
    ASSERT_NE(imageType, nullptr);
    EXPECT_EQ(root->GetComponentInChildren(*imageType, true), midImage);
    EXPECT_EQ(leaf->GetComponents(*ComponentTypes::Find("Graphic")).size(), 2u);
    EXPECT_EQ(root->GetComponentsInChildren(*imageType, true).size(), 2u);
    Component* added = leaf->AddComponent(*imageType);
    EXPECT_NE(dynamic_cast<Image*>(added), nullptr);
    // Graphic can be searched for by type, but it is not creatable, so adding it throws.
    EXPECT_THROW(leaf->AddComponent(*ComponentTypes::Find("Graphic")), InvalidOperationException);
}

TEST_F(Objects, ActiveInHierarchyAndLayersAndTags) {
    auto* p = SceneObject::Create("p");
    auto* c = SceneObject::Create("c");
    c->transform()->SetParent(p->transform());
    EXPECT_TRUE(c->activeInHierarchy());
    p->SetActive(false);
    // The child's own flag stays on; its state in the hierarchy also depends on its parent.
    EXPECT_TRUE(c->activeSelf());
    EXPECT_FALSE(c->activeInHierarchy());
    c->set_layer(5);
    c->set_tag("Player");
    EXPECT_TRUE(c->CompareTag("Player"));
    EXPECT_EQ(c->transform()->tag(), "Player");
    EXPECT_EQ(c->transform()->name(), "c");
    // Name and tag belong to the object; a component passes them through, so renaming the
    // transform renames c.
    c->transform()->set_name("renamed");
    EXPECT_EQ(c->name(), "renamed");
    EXPECT_EQ(SceneObject::Create()->name(), "New Game Object");
}

TEST_F(Objects, ScenesAndDontDestroyOnLoad) {
    Scene* first = SceneManager::GetActiveScene();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->name(), "Untitled");
    Scene* second = SceneManager::CreateScene("Second", "Scenes/Second.scene");
    EXPECT_EQ(SceneManager::sceneCount(), 2);
    EXPECT_EQ(SceneManager::GetSceneByPath("Scenes/Second.scene"), second);
    std::vector<std::pair<Scene*, Scene*>> changes;
    vanta::ActionOf<Scene*, Scene*> onChange = [&](Scene* a, Scene* b) { changes.emplace_back(a, b); };
    SceneManager::activeSceneChanged.Add(onChange);
    EXPECT_TRUE(SceneManager::SetActiveScene(second));
    // Neither refused call raises the event, so changes holds the single entry from the first
    // call.
    EXPECT_FALSE(SceneManager::SetActiveScene(SceneManager::dontDestroyOnLoadScene()));
    EXPECT_FALSE(SceneManager::SetActiveScene(nullptr));
    SceneManager::activeSceneChanged.Remove(onChange);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_EQ(changes[0].second, second);

    // second is active now, so these objects are created in it and would go with it when it is
    // unloaded.
    auto* kept = SceneObject::Create("kept");
    auto* child = SceneObject::Create("child");
    child->transform()->SetParent(kept->transform());
    auto* gone = SceneObject::Create("gone");
    gone->AddComponent<Rec>("G");
    Engine::DontDestroyOnLoad(child);  // not a root: warning, no move
    EXPECT_EQ(CountLogs(LogType::Warning), 1);
    // Accepts a component and moves its object with the whole subtree, so child follows although
    // the call on it was refused.
    Engine::DontDestroyOnLoad(kept->transform());
    EXPECT_EQ(kept->scene(), SceneManager::dontDestroyOnLoadScene());
    EXPECT_EQ(child->scene(), SceneManager::dontDestroyOnLoadScene());

    std::vector<std::string> unloaded;
    vanta::ActionOf<Scene*> onUnload = [&](Scene* s) { unloaded.push_back(s->name()); };
    SceneManager::sceneUnloaded.Add(onUnload);
    ObjRef<SceneObject> rg(gone);
    Events().clear();
    SceneManager::UnloadScene(second);
    SceneManager::sceneUnloaded.Remove(onUnload);
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"G.OnDisable", "G.OnDestroy"}));
    EXPECT_FALSE(rg);
    EXPECT_TRUE(kept->alive());
    EXPECT_EQ(unloaded, (std::vector<std::string>{"Second"}));
    EXPECT_EQ(SceneManager::GetActiveScene(), first);
    // With second gone, first is the one ordinary scene left, and it cannot be unloaded.
    EXPECT_THROW(SceneManager::UnloadScene(first), InvalidOperationException);
    EXPECT_THROW(SceneManager::UnloadScene(SceneManager::dontDestroyOnLoadScene()), InvalidOperationException);
}

TEST_F(Objects, TemplatesRunNoLifecycleUntilLive) {
    SceneObject* tpl = SceneObject::CreateDetached("tpl");
    tpl->AddComponent<Rec>("T");
    EXPECT_EQ(tpl->scene(), nullptr);
    EXPECT_FALSE(tpl->isLive());
    Steps(1);
    EXPECT_TRUE(TakeEvents().empty());
    auto* host = SceneObject::Create("host");
    // Joining a live parent makes the template live, and its behaviours wake inside SetParent: no
    // frame runs before the events are read.
    tpl->transform()->SetParent(host->transform());
    EXPECT_TRUE(tpl->isLive());
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"T.Awake", "T.OnEnable"}));
}

TEST_F(Objects, DumpShowsTreeFlagsAndFields) {
    auto* root = SceneObject::Create("Root");
    auto* child = SceneObject::Create("Child");
    child->transform()->SetParent(root->transform());
    child->SetActive(false);
    child->set_layer(5);
    auto* text = child->AddComponent<Text>();
    text->set_text("Hi");
    root->AddComponent<Image>()->set_enabled(false);
    EXPECT_EQ(DumpTree(*root), "Root: Transform, Image(disabled)\n  Child [inactive] [layer 5]: Transform, Text\n");
    std::string withFields = DumpScene(*SceneManager::GetActiveScene(), DumpOptions{true, false});
    // Searches for single pieces of text, as the full dump lists further fields that this test
    // does not fix.
    EXPECT_NE(withFields.find("      Text.text = \"Hi\"\n"), std::string::npos) << withFields;
    EXPECT_NE(withFields.find("Image.fillAmount = 1"), std::string::npos) << withFields;
    EXPECT_NE(withFields.find("Text.color = RGBA(1, 1, 1, 1)"), std::string::npos) << withFields;
}

}  // namespace
}  // namespace vanta::engine::test
