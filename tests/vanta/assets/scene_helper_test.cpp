#include "pack_fixture.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "vanta/assets/scene_helper.h"

namespace vanta::test {
namespace {

using engine::SceneManager;

class Scenes : public PackedWorld {
protected:
    void SetUp() override {
        PackedWorld::SetUp();
        Source("VantaAssets/Scenes/Battle.kiln.json", R"({"roots": [{"name": "Ground"}]})");
        Source("VantaAssets/Scenes/Town.kiln.json", R"({"roots": [{"name": "Square"}]})");
        Pack(R"({"roots": ["VantaAssets/"], "bundles": [
                 {"name": "battle.awb", "files": ["VantaAssets/Scenes/Battle.kiln.json"]},
                 {"name": "town.awb", "files": ["VantaAssets/Scenes/Town.kiln.json"]}]})");
        Assets::Initialize(Assets::ResourceLocation::Local);
        done = 0;
    }
    static std::string Active() { return SceneManager::GetActiveScene()->name(); }
    int done = 0;
    Action onDone{[this] { ++done; }};
};

TEST_F(Scenes, LoadingFromItsBundleActivatesOneFrameLater) {
    SceneHelper::LoadScene("Scenes/Battle", true, onDone);
    EXPECT_TRUE(SceneHelper::IsSceneLoaded("Battle"));
    EXPECT_TRUE(Assets::FindBundleReference("battle.awb")->used());
    EXPECT_NE(Active(), "Battle");
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(Active(), "Battle");
    EXPECT_EQ(done, 1);
    EXPECT_EQ(SceneHelper::GetActiveScene(), SceneManager::GetActiveScene()->GetInstanceID());
}

TEST_F(Scenes, AnAlreadyLoadedSceneIsOnlyActivated) {
    SceneHelper::LoadScene("Scenes/Battle.kiln", true, nullptr);
    Frames(1);
    int count = SceneManager::sceneCount();
    SceneManager::SetActiveScene(SceneManager::GetSceneAt(0));
    SceneHelper::LoadScene("Other/Path/Battle", false, onDone);
    EXPECT_EQ(SceneManager::sceneCount(), count) << "not loaded again";
    Frames(1);
    EXPECT_EQ(Active(), "Battle");
    EXPECT_EQ(done, 1);
}

TEST_F(Scenes, BackgroundLoadsInSingleMode) {
    SceneHelper::LoadSceneAsync("Scenes/Town", onDone);
    EXPECT_FALSE(SceneHelper::IsSceneLoaded("Town"));
    Frames(2);
    EXPECT_TRUE(SceneHelper::IsSceneLoaded("Town"));
    EXPECT_EQ(SceneManager::sceneCount(), 1) << "single mode replaced the other scenes";
    EXPECT_EQ(done, 0) << "activation waits one more frame";
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Active(), "Town");
    // Already loaded: activation only.
    SceneHelper::LoadSceneAsync("Scenes/Town", true, nullptr);
    Frames(1);
    EXPECT_EQ(SceneManager::sceneCount(), 1);
}

TEST_F(Scenes, IsSceneLoadedMatchesNameOrPath) {
    SceneHelper::LoadScene("Scenes/Battle", true, nullptr);
    struct Case {
        const char* name;
        bool loaded;
    };
    const Case cases[] = {{"Battle", true}, {"VantaAssets/Scenes/Battle.kiln", true}, {"Scenes/Battle", false},
                          {"battle", false}, {"Town", false}};
    for (const Case& c : cases) EXPECT_EQ(SceneHelper::IsSceneLoaded(c.name), c.loaded) << c.name;
}

TEST_F(Scenes, UnloadingTheActiveSceneActivatesTheLastLoaded) {
    SceneHelper::LoadScene("Scenes/Battle", true, nullptr);
    SceneHelper::LoadScene("Scenes/Town", true, nullptr);
    SceneHelper::CreateScene("Third");
    Frames(2);
    SceneManager::SetActiveScene(SceneManager::GetSceneByName("Battle"));
    // Not the active one: the active scene stays.
    EXPECT_TRUE(SceneHelper::UnloadScene("Town"));
    EXPECT_EQ(Active(), "Battle");
    EXPECT_TRUE(SceneHelper::UnloadScene("Battle"));
    EXPECT_EQ(Active(), "Third");
    EXPECT_FALSE(SceneHelper::UnloadScene("Battle"));

    SceneHelper::CreateScene("Fourth");
    SceneHelper::UnloadSceneAsync("Third", onDone);
    EXPECT_EQ(done, 0);
    Frames(1);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Active(), "Fourth");
    SceneHelper::UnloadSceneAsync("Untitled", nullptr);  // a null callback is fine
    Frames(1);
    EXPECT_FALSE(SceneHelper::IsSceneLoaded("Untitled"));
}

TEST_F(Scenes, ErrorsOfTheSceneCallsReachTheCaller) {
    EXPECT_THROW(SceneHelper::LoadScene("Scenes/Nowhere", onDone), ArgumentException);
    SceneHelper::UnloadSceneAsync("Nowhere", onDone);  // raised by the routine on its frame
    Frames(2);
    EXPECT_EQ(done, 0);
    EXPECT_GE(engine::Log::Count(engine::LogType::Exception), 1);
    EXPECT_THROW(SceneHelper::CreateScene(""), ArgumentException);
    EXPECT_EQ(SceneHelper::SceneNameOf("a/b/Battle.kiln"), "Battle");
    EXPECT_EQ(SceneHelper::SceneNameOf("Battle"), "Battle");
}

}  // namespace
}  // namespace vanta::test
