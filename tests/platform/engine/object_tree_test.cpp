/*
 * Takes object trees through storage and back: capturing flattens a live tree into a StoredTree,
 * encoding turns that into bytes, decoding reads them again and building makes live objects. In
 * the stored form nodes stand in one list and name their parent by index, -1 for a root, and
 * references between them are indexes as well. The tests compare both ends of that path, then
 * check which references capture refuses and which damaged input decoding rejects.
 */
#include "asset_fixture.h"
#include "platform/engine/assets/byte_io.h"
#include "ui_components.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/scene/scene_dump.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class ObjectTrees : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A type becomes known to the registry on first use or by this call, so tests need not add
        // a Holder beforehand.
        ComponentTypes::Register<Holder>();
    }
};

// A tree with every value kind and references inside it.
SceneObject* MakeTree() {
    SceneObject* root = SceneObject::CreateDetached("Root");
    root->set_layer(3);
    root->set_tag("Player");
    SceneObject* a = SceneObject::CreateDetached("A");
    a->transform()->SetParent(root->transform(), false);
    a->transform()->set_localPosition({1, 2, 3});
    a->transform()->set_localRotation(Quaternion::Euler(0, 90, 0));
    a->transform()->set_localScale({2, 2, 2});
    a->SetActive(false);
    SceneObject* b = SceneObject::CreateDetached("B");
    b->transform()->SetParent(a->transform(), false);
    auto* img = root->AddComponent<Image>();
    img->set_color({0.25f, 0.5f, 0.75f, 1});
    img->set_fillAmount(0.5f);
    auto* text = b->AddComponent<Text>();
    text->set_text("x \"quoted\" \n y");
    auto* h = root->AddComponent<Holder>();
    h->count = -5;
    h->label = "label";
    h->offset = {1, -1, 0.5f};
    h->tint = {1, 0, 0, 0.5f};
    h->area = {1, 2, 3, 4};
    // B comes after the root in the stored list, so this reference points forward and can be
    // resolved only once B has been built.
    h->target = b;
    h->peer = b->AddComponent<Holder>();
    h->set_enabled(false);
    h->asset = Shader::Find("UI/Default");
    return root;
}

TEST_F(ObjectTrees, CaptureEncodeDecodeBuildKeepsTheTree) {
    SceneObject* root = MakeTree();
    DumpOptions all{true, true};
    // Includes field values, so comparing it with the dump of the rebuilt tree covers fields as
    // well as structure.
    std::string before = DumpTree(*root, all);

    StoredTree stored = CaptureTree(*root);
    ASSERT_EQ(stored.nodes.size(), 3u);
    EXPECT_EQ(stored.rootCount(), 1u);
    auto bytes = EncodeTree(stored);
    StoredTree decoded = DecodeTree(bytes, "tree");
    EXPECT_EQ(decoded, stored);

    auto roots = BuildTree(decoded, nullptr, "tree");
    ASSERT_EQ(roots.size(), 1u);
    SceneObject* copy = roots[0];
    EXPECT_EQ(DumpTree(*copy, all), before);
    auto* h = copy->GetComponent<Holder>();
    // The targets must be the copy's own B, not the B of the tree that was captured.
    EXPECT_EQ(h->target.get(), copy->transform()->Find("A/B")->sceneObject());
    EXPECT_EQ(h->peer.get(), copy->transform()->Find("A/B")->sceneObject()->GetComponent<Holder>());
    EXPECT_EQ(h->asset.get(), Shader::Find("UI/Default"));
    EXPECT_FALSE(h->enabled());
}

TEST_F(ObjectTrees, ScenesCaptureEveryRoot) {
    Scene* s = SceneManager::GetActiveScene();
    SceneObject::Create("One", s);
    SceneObject* two = SceneObject::Create("Two", s);
    SceneObject::Create("Child", s)->transform()->SetParent(two->transform(), false);
    StoredTree t = CaptureScene(*s);
    EXPECT_EQ(t.nodes.size(), 3u);
    EXPECT_EQ(t.rootCount(), 2u);
    // One is node 0 and Two is node 1, so Child at index 2 names 1 as its parent.
    EXPECT_EQ(t.nodes[2].parent, 1);
}

TEST_F(ObjectTrees, ReferencesTheTreeCannotNameAreRefused) {
    SceneObject* root = SceneObject::CreateDetached("Root");
    auto* h = root->AddComponent<Holder>();
    // Instantiate keeps a reference out of the tree as it is, but a stored tree has no index for
    // it, so capturing throws.
    h->target = SceneObject::Create("Elsewhere");
    EXPECT_THROW(CaptureTree(*root), InvalidOperationException);
    // Cleared so that the next throw can come only from the run-time texture.
    h->target = nullptr;
    h->asset = Texture::Create("made at run time", 1, 1);
    EXPECT_THROW(CaptureTree(*root), InvalidOperationException);
}

// Stored assets are named by bundle; the bundle being written is left out.
TEST_F(ObjectTrees, StoredAssetsAreReferencedByBundleAndName) {
    BundleWriter w("art.awb");
    AddPng(w, "Art/a.png");
    AssetBundle* b = AssetBundle::LoadFromMemory(w.Finish(), "art.awb");
    SceneObject* root = SceneObject::CreateDetached("Root");
    root->AddComponent<Holder>()->sprite = b->LoadAsset<Sprite>("Art/a.png");
    StoredTree other = CaptureTree(*root, "ui.awb");
    StoredTree same = CaptureTree(*root, "art.awb");
    // The Transform is component 0, so the Holder's fields are at 1.
    auto field = [](const StoredTree& t) { return t.nodes[0].components[1].fields; };
    auto find = [&](const StoredTree& t) {
        for (auto& [n, v] : field(t))
            if (n == "sprite") return v.ref;
        // An empty reference when the field is absent, which makes the comparisons below fail.
        return StoredRef{};
    };
    EXPECT_EQ(find(other), Ref("Art/a.png", "Sprite", "art.awb"));
    EXPECT_EQ(find(same), Ref("Art/a.png", "Sprite"));
}

TEST_F(ObjectTrees, DamagedTreesAreFormatErrors) {
    StoredTree t;
    t.nodes.push_back(Node("R", -1, {{"AssetTestHolder", {{"label", StoredValue::String("x")}, {"target", StoredValue::Reference(TreeRef(1))},
                                                          {"list", StoredValue::List({StoredValue::String("a"), StoredValue::Reference(TreeRef(1)), StoredValue()})}}}}));
    t.nodes.push_back(Node("C", 0));
    const auto good = EncodeTree(t);
    EXPECT_EQ(DecodeTree(good, "tree"), t);
    // Every cut of a valid tree fails cleanly.
    for (std::size_t n = 0; n < good.size(); ++n)
        EXPECT_THROW(DecodeTree(std::span<const std::uint8_t>(good.data(), n), "tree"), FormatException) << n;
    // One byte too many: decoding has to use up its input exactly.
    auto extra = good;
    extra.push_back(0);
    EXPECT_THROW(DecodeTree(extra, "tree"), FormatException);

    struct Case {
        const char* what;
        void (*change)(StoredTree&);
    };
    const Case cases[] = {
        {"parent after the node", [](StoredTree& x) { x.nodes[0].parent = 1; }},
        {"parent below -1", [](StoredTree& x) { x.nodes[1].parent = -2; }},
        {"reference past the end", [](StoredTree& x) { x.nodes[0].components[1].fields[1].second.ref.node = 9; }},
        {"list reference past the end", [](StoredTree& x) { x.nodes[0].components[1].fields[2].second.items[1].ref.node = 9; }},
        {"node without transform", [](StoredTree& x) { x.nodes[1].components.clear(); }},
        {"layer 40", [](StoredTree& x) { x.nodes[1].layer = 40; }},
        {"no nodes", [](StoredTree& x) { x.nodes.clear(); }},
    };
    for (const Case& c : cases) {
        // Starts from the good tree each time, so the damage of one case does not carry over to
        // the next.
        StoredTree bad = t;
        c.change(bad);
        EXPECT_THROW(DecodeTree(EncodeTree(bad), "tree"), FormatException) << c.what;
    }
    // Lists hold only strings, references and nulls: the writer refuses others.
    for (StoredValue item : {StoredValue::List({}), StoredValue::Int(1), StoredValue::Floats({1})}) {
        StoredTree bad = t;
        // Field 2 is the list; its first three items are valid, so the appended one is what the
        // writer refuses.
        bad.nodes[0].components[1].fields[2].second.items.push_back(item);
        EXPECT_THROW(EncodeTree(bad), ArgumentException);
    }
    // A huge count is refused before anything is allocated.
    ByteWriter w;
    // These four bytes are the entire input, yet they announce a count of 4294967295.
    w.U32(0xFFFFFFFF);
    EXPECT_THROW(DecodeTree(w.bytes(), "tree"), FormatException);
}

}  // namespace
}  // namespace vanta::engine::test
