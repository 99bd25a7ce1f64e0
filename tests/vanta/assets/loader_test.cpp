// The asset loader over real bundles: normalisation, reference counts with
// dependencies, the sweep, the shared shader bundle and asynchronous loads.
#include "pack_fixture.h"
#include "platform/engine/assets/audio_clip.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/objects/transform.h"

namespace vanta::test {
namespace {

using engine::ObjRef;
using engine::SceneObject;
using Location = Assets::ResourceLocation;

// Each bundle sets up one case: a dependency, several assets together, a single asset, a streaming
// clip and a scene. The entry of ui.awb names only shared.awb under "depends", although its
// material also needs the shader bundle; the tests below expect that one to be loaded and counted
// as well.
constexpr std::string_view kManifest = R"({
  "roots": ["VantaAssets/"],
  "bundles": [
    {"name": "VantaKilnShaders.awb", "files": ["Shaders/Glow.shader.json"]},
    {"name": "shared.awb", "files": ["VantaAssets/UI/Icon.png", "VantaAssets/UI/Frame.png"]},
    {"name": "ui.awb", "depends": ["shared.awb"],
     "files": ["VantaAssets/UI/Login.template.json", "VantaAssets/UI/Glow.mat.json"]},
    {"name": "single.awb", "files": ["VantaAssets/Data/config.txt"]},
    {"name": "music.awb", "files": [{"path": "VantaAssets/Audio/Theme.ogg", "length": 3.0, "streaming": true}]},
    {"name": "scenes.awb", "files": ["VantaAssets/Scenes/Battle.kiln.json"]}
  ]
})";

// Every test starts with the manifest's bundles packed and the loader initialised, but with no
// asset loaded yet. The order in SetUp is fixed: the base fixture, the source files, the packing,
// then Initialize.
class Loader : public PackedWorld {
protected:
    void SetUp() override {
        PackedWorld::SetUp();
        SourcePng("VantaAssets/UI/Icon.png");
        SourcePng("VantaAssets/UI/Frame.png");
        Source("Shaders/Glow.shader.json", R"({"name": "Custom/Glow"})");
        // The texture lives in shared.awb and the shader in the shader bundle, so this one
        // material reaches into two other bundles.
        Source("VantaAssets/UI/Glow.mat.json",
               R"({"shader": "Custom/Glow", "textures": {"_MainTex": "VantaAssets/UI/Frame.png"}})");
        // The probe holds both kinds of reference: the sprite is an asset of another bundle, the
        // target a child inside the same template.
        Source("VantaAssets/UI/Login.template.json", R"({
            "components": [{"type": "LoaderTestProbe",
                            "fields": {"label": "login", "sprite": {"asset": "VantaAssets/UI/Icon.png"},
                                       "target": {"ref": "Title"}}}],
            "children": [{"name": "Title"}]})");
        Source("VantaAssets/Data/config.txt", "cfg");
        // Not a playable file; the tests look only at the clip's streaming flag and its bundle.
        Source("VantaAssets/Audio/Theme.ogg", "OggS...");
        Source("VantaAssets/Scenes/Battle.kiln.json", R"({"roots": [{"name": "Ground"}]})");
        Pack(kManifest);
        Assets::Initialize(Location::Local);
    }
    // Throws with the name, so a misspelt bundle fails the test with a readable message instead of
    // a null dereference.
    static Assets::BundleReference& B(std::string_view name) {
        Assets::BundleReference* b = Assets::FindBundleReference(name);
        if (!b) throw std::runtime_error("no bundle " + std::string(name));
        return *b;
    }
    // Enough frames for the random delay, the load and the sweep.
    static void Settle() { Frames(8); }
};

TEST_F(Loader, ATemplateLoadRefsItsBundleAndDependencies) {
    auto* t = Assets::LoadAsset<SceneObject>("UI/Login");
    ASSERT_NE(t, nullptr);
    auto* marker = t->GetComponent<Assets::TemplateObject>();
    ASSERT_NE(marker, nullptr);
    EXPECT_EQ(marker->path, "UI/Login.template");
    // Both bundles are counted once, but only the one whose asset was asked for is "used". A
    // dependency is held by its count alone.
    EXPECT_EQ(B("ui.awb").referenceCount(), 1);
    EXPECT_TRUE(B("ui.awb").used());
    EXPECT_NE(B("ui.awb").bundleFile(), nullptr);
    EXPECT_EQ(B("shared.awb").referenceCount(), 1);
    EXPECT_FALSE(B("shared.awb").used());
    EXPECT_NE(B("shared.awb").bundleFile(), nullptr);
    auto* probe = t->GetComponent<Probe>();
    EXPECT_NE(probe->sprite.get(), nullptr) << "the dependency was loaded first";
    EXPECT_EQ(probe->target.get(), t->transform()->Find("Title")->sceneObject());

    // Cached: same object, counts untouched; other spellings of the path agree.
    EXPECT_EQ(Assets::LoadAsset<SceneObject>("UI/Login"), t);
    EXPECT_EQ(Assets::LoadAsset<SceneObject>("x/VantaAssets/UI/Login"), t);
    EXPECT_EQ(Assets::LoadAsset<SceneObject>("UI/Login.template"), t);
    EXPECT_EQ(B("ui.awb").referenceCount(), 1);
    EXPECT_EQ(B("shared.awb").referenceCount(), 1);
    // A component type comes from the template's root; a wrong type is null.
    EXPECT_EQ(Assets::LoadAsset<Probe>("UI/Login"), probe);
    EXPECT_EQ(Assets::LoadAsset<engine::Material>("UI/Login"), nullptr);
    auto* mat = Assets::LoadAsset<engine::Material>("UI/Glow.mat");
    ASSERT_NE(mat, nullptr);
    EXPECT_EQ(mat->shader()->name(), "Custom/Glow");
    // Loading the material was enough to make the shader bundle hold its shader; nothing asked for
    // the shader directly.
    EXPECT_EQ(B("VantaKilnShaders.awb").heldShaderCount(), 1u);
}

TEST_F(Loader, SingleAssetBundlesDropTheirFileButStayInUse) {
    auto* cfg = Assets::LoadAsset<engine::TextAsset>("Data/config.txt");
    ASSERT_NE(cfg, nullptr);
    EXPECT_EQ(cfg->text(), "cfg");
    // With its only asset loaded the bundle needs its file no longer. Count and use remain, so
    // that a later sweep can still end them.
    EXPECT_EQ(B("single.awb").bundleFile(), nullptr);
    EXPECT_EQ(B("single.awb").referenceCount(), 1);
    EXPECT_TRUE(B("single.awb").used());
    // A streaming clip reads from its bundle: that one stays loaded.
    auto* clip = Assets::LoadAsset<engine::AudioClip>("Audio/Theme.ogg");
    ASSERT_NE(clip, nullptr);
    EXPECT_TRUE(clip->streaming());
    EXPECT_NE(B("music.awb").bundleFile(), nullptr);
}

TEST_F(Loader, TheSweepEndsUseOnceInstancesAreGone) {
    // An ObjRef turns false once its object is destroyed and does not keep it alive; the checks at
    // the end rely on both.
    ObjRef<SceneObject> t = Assets::LoadAsset<SceneObject>("UI/Login");
    SceneObject* a = engine::Engine::Instantiate(t.get());
    SceneObject* b = engine::Engine::Instantiate(t.get());
    // An instance's marker points back to the template it was copied from. That link is what lets
    // a sweep see that the template is still needed.
    EXPECT_EQ(a->GetComponent<Assets::TemplateObject>()->m_Template.get(), t.get());
    ObjRef<engine::Sprite> sprite = dynamic_cast<engine::Sprite*>(t->GetComponent<Probe>()->sprite.get());

    Assets::UnloadUnusedAssets();
    Settle();
    EXPECT_TRUE(B("ui.awb").used()) << "instances keep the bundle in use";
    EXPECT_TRUE(t) << "and their markers keep the template";
    // One of the two instances remains, so this sweep must not end the use yet.
    engine::Engine::DestroyImmediate(a);
    Assets::UnloadUnusedAssets();
    Settle();
    EXPECT_TRUE(B("ui.awb").used());

    engine::Engine::DestroyImmediate(b);
    Assets::UnloadUnusedAssets();
    Settle();
    EXPECT_FALSE(t) << "nothing refers to the template any more";
    EXPECT_FALSE(sprite);
    EXPECT_FALSE(B("ui.awb").used());
    EXPECT_EQ(B("ui.awb").referenceCount(), 0);
    EXPECT_EQ(B("ui.awb").bundleFile(), nullptr);
    // Nobody asked for shared.awb directly. Its single count came from ui.awb and goes from 1 to 0
    // with it.
    EXPECT_EQ(B("shared.awb").referenceCount(), 0) << "dependencies are released";
    EXPECT_EQ(B("shared.awb").bundleFile(), nullptr);
    // Loading again starts over.
    EXPECT_NE(Assets::LoadAsset<SceneObject>("UI/Login"), nullptr);
    EXPECT_EQ(B("ui.awb").referenceCount(), 1);
}

TEST_F(Loader, EverySceneUnloadSweeps) {
    // Exists only to be unloaded further down.
    engine::SceneManager::CreateScene("Extra");
    Assets::LoadAsset<engine::TextAsset>("Data/config.txt");
    // Destroying the object does not change the bundle's state; that waits for a sweep by the
    // loader.
    engine::Resources::UnloadUnusedAssetsNow();  // the text asset goes; the bundle still counts it
    EXPECT_TRUE(B("single.awb").used());
    // The test never calls Assets::UnloadUnusedAssets, so the sweep that follows must come from
    // the scene unload itself.
    engine::SceneManager::UnloadScene("Extra");
    Settle();
    EXPECT_FALSE(B("single.awb").used());
}

TEST_F(Loader, TheSharedShaderBundleStaysLoadedUntilUnloadAll) {
    ObjRef<engine::Material> mat = Assets::LoadAsset<engine::Material>("UI/Glow.mat");
    ASSERT_TRUE(mat);
    ObjRef<engine::Shader> shader = mat->shader();
    auto& shaders = B("VantaKilnShaders.awb");
    EXPECT_EQ(shaders.referenceCount(), 2) << "one for the dependent load, one for holding its shaders";
    mat = nullptr;
    // Three complete sweeps, so that a release which happens only in a later round would be
    // noticed too.
    for (int i = 0; i < 3; ++i) {
        Assets::UnloadUnusedAssets();
        Settle();
    }
    EXPECT_EQ(B("ui.awb").referenceCount(), 0);
    // A lower bound: the count for holding the shaders must remain, while the one for the
    // dependent load may go.
    EXPECT_GE(shaders.referenceCount(), 1);
    EXPECT_NE(shaders.bundleFile(), nullptr);
    EXPECT_TRUE(shader) << "held shaders survive the sweeps";
    Assets::UnloadAllAssets();
    EXPECT_EQ(shaders.referenceCount(), 0);
    EXPECT_EQ(shaders.bundleFile(), nullptr);
    EXPECT_FALSE(shader);
}

TEST_F(Loader, AMissingBundleFileIsAnError) {
    // The bundle references stay, so the asset is still known to belong to single.awb, but no
    // stored entry says where that file is. This case throws instead of returning null.
    Assets::ClearStoredAssets();
    try {
        Assets::LoadAsset<engine::TextAsset>("Data/config.txt");
        // Reached only if the load did not throw; without it a silent success would pass.
        ADD_FAILURE() << "no error";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Can't Find AssetBundle By Bundle. [single.awb]");
    }
    // A bundle file that is listed but cannot be read yields null.
    Assets::AddStoredAsset("shared.awb", "missing/shared.awb", true);
    EXPECT_EQ(Assets::LoadAsset<engine::Sprite>("UI/Icon.png"), nullptr);
}

TEST_F(Loader, UnlistedPathsComeFromTheBuiltInResources) {
    engine::Sprite* s = engine::Sprite::Create(engine::Texture2D::Create("t", 2, 2), Rect(0, 0, 2, 2));
    engine::Resources::Add("Icons/a", s);
    // No bundle lists either path, so both are cut to the resource path "Icons/a" and find the
    // registered sprite.
    EXPECT_EQ(Assets::LoadAsset<engine::Sprite>("Art/Resources/Icons/a.png"), s);
    EXPECT_EQ(Assets::LoadAsset<engine::Sprite>("Icons/a.png"), s);
    // Only the sprite was registered. Its texture is not handed out in its place.
    EXPECT_EQ(Assets::LoadAsset<engine::Texture2D>("Icons/a.png"), nullptr);
}

TEST_F(Loader, TwoAsynchronousLoadsShareOneRequest) {
    std::vector<engine::Object*> got;
    Assets::LoadCallback cb = [&](engine::Object* o) { got.push_back(o); };
    Assets::LoadAssetAsync("UI/Login", AssetType::Of<SceneObject>(), cb);
    // The same path and type again before the first has finished: it joins the pending request,
    // yet its callback still gets a call of its own.
    Assets::LoadAssetAsync("UI/Login", AssetType::Of<SceneObject>(), cb);
    auto handle = Assets::LoadAssetAsync<engine::TextAsset>("Data/config.txt");
    // Listed nowhere, so the handle must finish with a null asset and not stay pending.
    auto missing = Assets::LoadAssetAsync<engine::TextAsset>("Data/none.txt");
    EXPECT_TRUE(got.empty()) << "nothing before the first frame";
    for (int i = 0; i < 8; ++i) {
        // Checked before every frame, because a second request might exist only for a moment.
        EXPECT_LE(B("ui.awb").requestCount(), 1u);
        Frames(1);
    }
    ASSERT_EQ(got.size(), 2u);
    EXPECT_NE(got[0], nullptr);
    EXPECT_EQ(got[0], got[1]);
    EXPECT_EQ(got[0], Assets::LoadAsset<SceneObject>("UI/Login"));
    // Two callers and the later synchronous load share one count.
    EXPECT_EQ(B("ui.awb").referenceCount(), 1);
    EXPECT_EQ(B("ui.awb").requestCount(), 0u);
    EXPECT_TRUE(handle->isDone());
    ASSERT_NE(handle->asset(), nullptr);
    EXPECT_EQ(handle->asset()->text(), "cfg");
    EXPECT_TRUE(missing->isDone());
    EXPECT_EQ(missing->asset(), nullptr);
    // Returns the handle to its unfinished state and lets go of the asset.
    handle->Reset();
    EXPECT_FALSE(handle->isDone());
    EXPECT_EQ(handle->asset(), nullptr);
}

TEST_F(Loader, ARoutineCanWaitOnAnAsyncHandle) {
    // An empty behaviour, needed only because a routine runs on a component.
    struct Waiter : engine::Behaviour {};
    auto* host = SceneObject::Create("Host")->AddComponent<Waiter>();
    std::string seen;
    // The string is passed as a parameter and not captured: the lambda object dies at the end of
    // this statement, while the routine goes on over later frames and could no longer reach its
    // captures. The local string outlives those frames.
    host->StartRoutine([](std::string& out) -> engine::Routine {
        auto h = Assets::LoadAssetAsync<engine::TextAsset>("Data/config.txt");
        co_await h;
        out = h->asset() ? h->asset()->text() : "<null>";
    }(seen));
    Frames(8);
    EXPECT_EQ(seen, "cfg");
}

TEST_F(Loader, UnloadAllAbandonsLoadsInFlight) {
    int calls = 0;
    Assets::LoadAssetAsync<SceneObject>("UI/Login", ActionOf<SceneObject*>([&](SceneObject*) { ++calls; }));
    // Called before any frame has run, so the load is still pending. The frames after it give a
    // callback that was not dropped the chance to show itself.
    Assets::UnloadAllAssets();
    Frames(8);
    EXPECT_EQ(calls, 0);
    // The internal reload does the same.
    Assets::LoadAsset<SceneObject>("UI/Login");
    game::VantaHelper::Reload();
    // The effect of the reload is checked one frame after the call.
    Frames(1);
    EXPECT_EQ(B("ui.awb").referenceCount(), 0);
    EXPECT_EQ(B("ui.awb").bundleFile(), nullptr);
}

TEST_F(Loader, LoadSceneKeepsTheSceneBundleWhileTheSceneIsLoaded) {
    Assets::LoadScene("Scenes/Battle.kiln");
    EXPECT_TRUE(B("scenes.awb").used());
    // Assets::LoadScene takes the asset path and brings in the bundle; the scene itself is then
    // loaded by its plain name, "Battle".
    engine::Scene* s = engine::SceneManager::LoadScene("Battle", engine::LoadSceneMode::Additive);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->GetRoot(0)->sceneObject()->name(), "Ground");
    // Clears unreferenced objects first, so that the loaded scene is what must keep the bundle in
    // use through the sweep.
    engine::Resources::UnloadUnusedAssetsNow();
    Assets::UnloadUnusedAssets();
    Settle();
    EXPECT_TRUE(B("scenes.awb").used()) << "one of its scenes is loaded";
    engine::SceneManager::UnloadScene(s);
    // No sweep is requested here; unloading the scene starts one, and that is enough to end the
    // use.
    Settle();
    EXPECT_FALSE(B("scenes.awb").used());
}

}  // namespace
}  // namespace vanta::test
