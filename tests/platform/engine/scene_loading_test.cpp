/*
 * Loads and unloads scenes stored in an in-memory bundle and checks which scenes exist, which is
 * active and which events were raised. SetUp encodes two good scenes and one naming an unknown
 * component, then attaches two recorders that collect the names of unloaded and loaded scenes.
 * Tests begin with the engine's own scene, "Untitled", and compare the scene list before and after
 * a call. Background operations move on only as the engine steps.
 */
#include "asset_fixture.h"
#include "ui_components.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/scene/scene_loading.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class SceneLoading : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // Scene data refers to components by name, so Rec has to be registered before a scene
        // using it is loaded.
        ComponentTypes::Register<Rec>();
        BundleWriter w("scenes.awb");
        // The scenes' images refer to this picture by path, so it travels in the same bundle.
        AddPng(w, "Art/a.png");
        w.Add("Scenes/Battle.kiln", "SceneAsset", codec::Encode(Scene("Battle", "Ground")));
        w.Add("Scenes/Menu.kiln", "SceneAsset", codec::Encode(Scene("Menu", "Panel")));
        codec::SceneDesc bad = Scene("Broken", "X");
        bad.tree.nodes[0].components.push_back({"NoSuchComponent", {}});
        w.Add("Scenes/Broken.kiln", "SceneAsset", codec::Encode(bad));
        bundle = AssetBundle::LoadFromMemory(w.Finish(), "scenes.awb");
        ASSERT_NE(bundle, nullptr);
        SceneManager::sceneUnloaded.Add(onUnloaded);
        SceneManager::sceneLoaded.Add(onLoaded);
    }
    void TearDown() override {
        // The events are static and the handlers capture this, so they must be detached before the
        // fixture is destroyed.
        SceneManager::sceneUnloaded.Remove(onUnloaded);
        SceneManager::sceneLoaded.Remove(onLoaded);
        EngineTest::TearDown();
    }
    // Describes a scene with two roots: the second argument of Node is the index of the parent, -1
    // for none, so Child hangs under the first node while Second stands alone. Inside this class
    // the function's name hides the engine's type, which is why the type is written engine::Scene.
    static codec::SceneDesc Scene(std::string name, std::string root) {
        codec::SceneDesc d;
        d.sceneName = std::move(name);
        d.tree.nodes.push_back(Node(root, -1, {{"Rec", {}}, {"Image", {{"sprite", StoredValue::Reference(Ref("Art/a.png", "Sprite"))}}}}));
        d.tree.nodes.push_back(Node("Child", 0));
        d.tree.nodes.push_back(Node("Second", -1));
        return d;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (int i = 0; i < SceneManager::sceneCount(); ++i) out.push_back(SceneManager::GetSceneAt(i)->name());
        return out;
    }

    AssetBundle* bundle = nullptr;
    std::vector<std::string> unloaded, loaded;
    // Copies the name during the callback, while the scene can still be read, instead of keeping
    // the pointer.
    ActionOf<engine::Scene*> onUnloaded{[this](engine::Scene* s) { unloaded.push_back(s->name()); }};
    ActionOf<engine::Scene*, LoadSceneMode> onLoaded{[this](engine::Scene* s, LoadSceneMode) { loaded.push_back(s->name()); }};
};

TEST_F(SceneLoading, SingleModeReplacesTheLoadedScenes) {
    // Gives the untitled scene some content, so the load has something to replace.
    SceneObject::Create("Old");
    engine::Scene* s = SceneManager::LoadScene("Battle");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name(), "Battle");
    EXPECT_EQ(s->path(), "Scenes/Battle.kiln");
    EXPECT_EQ(SceneManager::GetActiveScene(), s);
    EXPECT_EQ(names(), std::vector<std::string>{"Battle"});
    EXPECT_EQ(unloaded, std::vector<std::string>{"Untitled"});
    EXPECT_EQ(loaded, std::vector<std::string>{"Battle"});
    EXPECT_EQ(s->rootCount(), 2);
    SceneObject* ground = s->GetRoot(0)->sceneObject();
    EXPECT_EQ(ground->name(), "Ground");
    // The same sprite pointer, so the reference in the scene data resolved to the bundle's shared
    // asset and not to a copy.
    EXPECT_EQ(ground->GetComponent<Image>()->sprite(), bundle->LoadAsset<Sprite>("Art/a.png"));
    // Ground is the one node with a Rec. Both calls arrive during the load itself, with no step in
    // between.
    EXPECT_EQ(TakeEvents(), (std::vector<std::string>{"Ground.Awake", "Ground.OnEnable"}));
}

TEST_F(SceneLoading, AdditiveModeAddsAndLeavesTheActiveScene) {
    engine::Scene* first = SceneManager::GetActiveScene();
    engine::Scene* s = SceneManager::LoadScene("Scenes/Menu.kiln", LoadSceneMode::Additive);
    EXPECT_EQ(SceneManager::GetActiveScene(), first);
    EXPECT_EQ(names(), (std::vector<std::string>{"Untitled", "Menu"}));
    EXPECT_EQ(SceneManager::FindLoadedScene("Menu"), s);
    EXPECT_EQ(SceneManager::FindLoadedScene("Scenes/Menu.kiln"), s);
    EXPECT_EQ(SceneManager::GetSceneByHandle(s->GetInstanceID()), s);
}

TEST_F(SceneLoading, MissingOrBrokenScenesAreErrorsThatChangeNothing) {
    SceneObject::Create("Old");
    EXPECT_THROW(SceneManager::LoadScene("Nowhere"), ArgumentException);
    EXPECT_THROW(SceneManager::LoadSceneAsync("Nowhere"), ArgumentException);
    // The scene is found but cannot be built. The default mode would replace the loaded scenes, so
    // the untitled scene and its one root surviving shows that the failure comes before anything
    // is unloaded.
    EXPECT_THROW(SceneManager::LoadScene("Broken"), FormatException);
    EXPECT_EQ(names(), std::vector<std::string>{"Untitled"});
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 1);
    EXPECT_TRUE(unloaded.empty());
    bundle->Unload(false);
    EXPECT_THROW(SceneManager::LoadScene("Battle"), ArgumentException) << "its bundle is gone";
}

TEST_F(SceneLoading, BackgroundLoadsCompleteOverFrames) {
    auto op = SceneManager::LoadSceneAsync("Battle", LoadSceneMode::Additive);
    EXPECT_FALSE(op->isDone());
    // The load needs two steps: after the first the scene is not yet listed, after the second it
    // is there and the operation is done.
    Engine::Step(0.1f);
    EXPECT_FALSE(op->isDone());
    EXPECT_EQ(SceneManager::FindLoadedScene("Battle"), nullptr);
    Engine::Step(0.1f);
    EXPECT_TRUE(op->isDone());
    ASSERT_NE(op->scene(), nullptr);
    EXPECT_EQ(op->scene()->name(), "Battle");

    // Held back until activation is allowed.
    auto held = SceneManager::LoadSceneAsync("Menu", LoadSceneMode::Additive);
    held->set_allowSceneActivation(false);
    // Twice the steps a load needs, so the activation flag is what holds it, at 0.9. Once allowed,
    // a single step finishes it.
    Steps(4);
    EXPECT_FALSE(held->isDone());
    EXPECT_FLOAT_EQ(held->progress(), 0.9f);
    held->set_allowSceneActivation(true);
    Engine::Step(0.1f);
    EXPECT_TRUE(held->isDone());
    EXPECT_NE(SceneManager::FindLoadedScene("Menu"), nullptr);

    // A failure completes the operation with its error.
    auto broken = SceneManager::LoadSceneAsync("Broken", LoadSceneMode::Additive);
    Steps(2);
    EXPECT_TRUE(broken->isDone());
    EXPECT_EQ(broken->scene(), nullptr);
    EXPECT_NE(broken->error().find("NoSuchComponent"), std::string::npos);
}

TEST_F(SceneLoading, UnloadingByName) {
    SceneManager::LoadScene("Battle", LoadSceneMode::Additive);
    SceneManager::LoadScene("Menu", LoadSceneMode::Additive);
    EXPECT_FALSE(SceneManager::UnloadScene("Nowhere"));
    EXPECT_TRUE(SceneManager::UnloadScene("Scenes/Battle.kiln"));
    EXPECT_EQ(names(), (std::vector<std::string>{"Untitled", "Menu"}));
    auto op = SceneManager::UnloadSceneAsync("Menu");
    // The call merely schedules the unload; the scene stays listed until the next step.
    EXPECT_NE(SceneManager::FindLoadedScene("Menu"), nullptr);
    Engine::Step(0.1f);
    EXPECT_TRUE(op->isDone());
    EXPECT_EQ(names(), std::vector<std::string>{"Untitled"});
    EXPECT_FALSE(SceneManager::UnloadScene("Untitled")) << "the last loaded scene stays";
    // The async form throws where the direct one returns false. Its exception type tells a refused
    // unload of the last scene from a scene that is no longer loaded.
    EXPECT_THROW(SceneManager::UnloadSceneAsync("Untitled"), InvalidOperationException);
    EXPECT_THROW(SceneManager::UnloadSceneAsync("Menu"), ArgumentException);
}

TEST_F(SceneLoading, DontDestroyOnLoadObjectsSurviveSingleLoads) {
    SceneObject* keep = SceneObject::Create("Keep");
    Engine::DontDestroyOnLoad(keep);
    SceneObject* lose = SceneObject::Create("Lose");
    // An ObjRef tests false once its object is destroyed, which a raw pointer could not tell.
    ObjRef<SceneObject> k = keep, l = lose;
    SceneManager::LoadScene("Battle");
    EXPECT_TRUE(k);
    EXPECT_FALSE(l);
}

}  // namespace
}  // namespace vanta::engine::test
