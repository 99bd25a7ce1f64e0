/*
 * Checks which bundle objects an unload sweep frees and which it keeps. The fixture packs two
 * textures, a shader, a material and a template into an in-memory bundle; the tests load objects
 * from it, make some reachable from live components, holds or registered resources, run the sweep,
 * and look at their ObjRefs. An ObjRef keeps nothing alive and turns false when its object is
 * freed, so it can observe a sweep without affecting it.
 */
#include "asset_fixture.h"
#include "platform/engine/assets/asset_hold.h"
#include "ui_components.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class UnloadUnused : public EngineTest {
protected:
    // The contents form two chains the tests rely on: the material refers to the shader and to
    // b.png, and the template's holder refers to the sprite of a.png.
    void SetUp() override {
        EngineTest::SetUp();
        ComponentTypes::Register<Holder>();
        BundleWriter w("art.awb");
        AddPng(w, "a.png");
        AddPng(w, "b.png");
        w.Add("s.shader", "Shader", codec::Encode(codec::ShaderDesc{"Art/S"}));
        codec::MaterialDesc m;
        m.shader = Ref("s.shader", "Shader");
        m.textures = {{"_MainTex", Ref("b.png", "Texture2D")}};
        w.Add("m.mat", "Material", codec::Encode(m));
        StoredTree t;
        t.nodes.push_back(Node("T", -1, {{"AssetTestHolder", {{"sprite", StoredValue::Reference(Ref("a.png", "Sprite"))}}}}));
        w.Add("t.template", "SceneObject", EncodeTree(t));
        bundle = AssetBundle::LoadFromMemory(w.Finish(), "art.awb");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests may use bundle
        // without a null check.
        ASSERT_NE(bundle, nullptr);
    }
    AssetBundle* bundle = nullptr;
};

TEST_F(UnloadUnused, FreesStoredObjectsNothingUses) {
    ObjRef<Sprite> a = bundle->LoadAsset<Sprite>("a.png");
    ObjRef<Texture2D> at = bundle->LoadAsset<Texture2D>("a.png");
    ObjRef<Material> m = bundle->LoadAsset<Material>("m.mat");
    ObjRef<Texture2D> bt = bundle->LoadAsset<Texture2D>("b.png");
    ObjRef<Shader> s = bundle->LoadAsset<Shader>("s.shader");
    // Nothing refers to this texture, so it survives only because it did not come from a bundle.
    Texture* mine = Texture::Create("made by code", 2, 2);

    // A live component keeps the material, and through it its texture and shader.
    SceneObject* user = SceneObject::Create("User");
    user->AddComponent<Holder>()->asset = m.get();
    // The request merely schedules the sweep; the next Engine::Step carries it out and completes
    // op. UnloadUnusedAssetsNow sweeps within the call and returns the number of objects freed.
    auto op = Resources::UnloadUnusedAssets();
    EXPECT_FALSE(op->isDone());
    EXPECT_TRUE(a && at) << "nothing happens before the next frame";
    Engine::Step(0.1f);
    EXPECT_TRUE(op->isDone());
    EXPECT_FALSE(a);
    EXPECT_FALSE(at);
    EXPECT_TRUE(m && bt && s);
    EXPECT_TRUE(mine->alive()) << "objects not loaded from a bundle are never freed here";

    Engine::DestroyImmediate(user);
    // The three are the material, its texture and its shader, all reachable only through the
    // destroyed component.
    EXPECT_EQ(Resources::UnloadUnusedAssetsNow(), 3);
    EXPECT_FALSE(m || bt || s);
    // Freed objects load again from the bundle while it is loaded.
    EXPECT_NE(bundle->LoadAsset<Material>("m.mat"), nullptr);
}

TEST_F(UnloadUnused, TemplatesStayWhileInstancesOrReferencesLive) {
    ObjRef<SceneObject> t = bundle->LoadAsset<SceneObject>("t.template");
    ObjRef<Sprite> a = bundle->LoadAsset<Sprite>("a.png");
    ASSERT_TRUE(t && a);
    // An instance refers to the sprite through its copied field.
    SceneObject* inst = Engine::Instantiate(t.get());
    Resources::UnloadUnusedAssetsNow();
    EXPECT_FALSE(t) << "nothing refers to the template itself";
    EXPECT_TRUE(a) << "the instance's field keeps the sprite";
    Engine::DestroyImmediate(inst);
    Resources::UnloadUnusedAssetsNow();
    EXPECT_FALSE(a);

    // A live object referring to the template (or a component of it) keeps the whole tree.
    t = bundle->LoadAsset<SceneObject>("t.template");
    SceneObject* user = SceneObject::Create("User");
    // peer points at a component inside the template, not at its root object, and still has to
    // keep the complete tree.
    user->AddComponent<Holder>()->peer = t->GetComponent<Holder>();
    Resources::UnloadUnusedAssetsNow();
    EXPECT_TRUE(t);
    EXPECT_TRUE(t->GetComponent<Holder>()->sprite) << "the template's own references are kept with it";
}

TEST_F(UnloadUnused, HoldsAndResourcesAreRoots) {
    ObjRef<Sprite> a = bundle->LoadAsset<Sprite>("a.png");
    ObjRef<Sprite> b = bundle->LoadAsset<Sprite>("b.png");
    {
        Held<Sprite> hold(a.get());
        // Copying a Held adds a hold of its own, so the count becomes 2 and both must end before
        // the sprite can be freed.
        Held<Sprite> second = hold;
        EXPECT_EQ(ObjectHolds::Count(a.get()), 2);
        // Registering b under a resource path makes it a root without any hold, until Remove takes
        // the path away.
        Resources::Add("Sprites/b", b.get());
        Resources::UnloadUnusedAssetsNow();
        EXPECT_TRUE(a && b);
        EXPECT_TRUE(a->texture()) << "a held sprite keeps its texture";
    }
    // Leaving the block destroyed both holds; b is still registered at this point, so it needs the
    // Remove below.
    EXPECT_EQ(ObjectHolds::Count(a.get()), 0);
    Resources::Remove("Sprites/b");
    Resources::UnloadUnusedAssetsNow();
    EXPECT_FALSE(a || b);
}

TEST_F(UnloadUnused, DontDestroyOnLoadAndInactiveObjectsCount) {
    ObjRef<Sprite> a = bundle->LoadAsset<Sprite>("a.png");
    ObjRef<Sprite> b = bundle->LoadAsset<Sprite>("b.png");
    SceneObject* keeper = SceneObject::Create("Keeper");
    keeper->AddComponent<Holder>()->sprite = a.get();
    Engine::DontDestroyOnLoad(keeper);
    SceneObject* sleeper = SceneObject::Create("Sleeper");
    SceneObject* child = SceneObject::Create("Child");
    // The child becomes inactive only through its parent, so the sweep has to reach components in
    // inactive subtrees, not just those of active objects.
    child->transform()->SetParent(sleeper->transform(), false);
    child->AddComponent<Image>()->set_sprite(b.get());
    sleeper->SetActive(false);
    Resources::UnloadUnusedAssetsNow();
    EXPECT_TRUE(a && b);
}

}  // namespace
}  // namespace vanta::engine::test
