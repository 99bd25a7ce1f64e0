// Sprite atlas references, font references and the world sprite mesh.
#include "../assets/pack_fixture.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/objects/scene_object.h"
#include "vanta/ui/controls/combined_sprite_renderer.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta::test {
namespace {

// Checks how a UIAtlas finds a sprite by name and how CombinedSpriteRenderer turns a sprite into a
// four-cornered mesh, with a short check of the font and frame-count components at the end. A
// lookup goes to the end of the replacement chain, and there a held sprite comes before one loaded
// by directory or listed path. AtlasWorld makes sprites on one shared texture, and SpriteMesh adds
// a renderer with a material to it. Setters only mark the mesh dirty; Rebuild or the next frame's
// late update builds it.
class AtlasWorld : public PackedWorld {
protected:
    engine::Sprite* NewSprite(const char* name, Rect rect = {0, 0, 4, 4}, Vector2 pivot = {0.5f, 0.5f}, float ppu = 100,
                              Vector4 padding = {}) {
        // The texture is made on the first call and then shared, so all sprites of a test lie on
        // the same 64 x 32 texture.
        if (!m_Texture) m_Texture = engine::Texture2D::Create("tex", 64, 32);
        engine::Sprite* s = engine::Sprite::Create(m_Texture.get(), rect, pivot, ppu, {}, padding);
        s->set_name(name);
        return s;
    }
    UIAtlas* NewAtlas(const char* name) { return engine::SceneObject::Create(name)->AddComponent<UIAtlas>(); }

    engine::ObjRef<engine::Texture2D> m_Texture;
};

TEST_F(AtlasWorld, TheReplacementChainAnswersFromItsEnd) {
    UIAtlas* a = NewAtlas("A");
    UIAtlas* b = NewAtlas("B");
    UIAtlas* c = NewAtlas("C");
    engine::Sprite* inA = NewSprite("a-star");
    engine::Sprite* inC = NewSprite("c-star");
    // A holds both names itself, so an answer from A instead of from the end of the chain would
    // show.
    a->SetSprites({"star", "onlyA"}, {inA, inA});
    c->SetSprites({"star"}, {inC});
    a->set_replacement(b);
    b->set_replacement(c);
    EXPECT_EQ(a->GetSprite("star"), inC) << "C answers, though A holds the name";
    // There is no way back to A: only the last atlas of the chain is asked, even for a name that A
    // alone holds.
    EXPECT_EQ(a->GetSprite("onlyA"), nullptr);
    EXPECT_EQ(b->GetSprite("star"), inC);
    EXPECT_EQ(a->spriteCount(), 2) << "the count is the atlas's own";
    b->set_replacement(nullptr);
    EXPECT_EQ(a->GetSprite("star"), nullptr) << "B ends the chain now and holds nothing";
    a->set_replacement(nullptr);
    EXPECT_EQ(a->GetSprite("star"), inA);
    // A chain that comes back on itself ends before the repeat instead of looping.
    a->set_replacement(b);
    b->set_replacement(a);
    // From A the walk reaches B, whose replacement is A again, so it stops at B. Started from B it
    // stops at A, so the result depends on where the walk begins.
    EXPECT_EQ(a->Resolve(), b);
    EXPECT_EQ(b->Resolve(), a);
}

TEST_F(AtlasWorld, TheMapsFromTheLists) {
    UIAtlas* a = NewAtlas("A");
    engine::Sprite* first = NewSprite("first");
    engine::Sprite* second = NewSprite("second");
    a->SetSprites({"dup", "other", "dup"}, {first, second, second});
    EXPECT_EQ(a->GetSprite("dup"), first) << "of two equal names the first wins";
    EXPECT_EQ(a->GetSprite("other"), second);
    EXPECT_EQ(a->GetSprite("none"), nullptr);
    // The count is that of the list entries, so the repeated name counts twice.
    EXPECT_EQ(a->spriteCount(), 3);
    a->SetSpritePaths({"UI/One/icon.png", "UI/Two/icon.png", "UI/Two/coin.png"});
    // Listed paths count as well, 3 + 3 = 6, including the two that share the file name icon.
    EXPECT_EQ(a->spriteCount(), 6);
    try {
        // Names and sprites are matched by index, so lists of different length are refused.
        a->SetSprites({"a", "b"}, {first});
        ADD_FAILURE() << "no error";
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(),
                     "there are 2 keys and 1 values after deserialization. Make sure that both key and value types are serializable.");
    }
    EXPECT_EQ(a->GetSprite("dup"), first) << "a refused list changes nothing";
}

// The atlas that vanta-pack made, looked up on demand through the asset loader.
TEST_F(AtlasWorld, OnDemandLoadingByDirectoryOrByListedPath) {
    SourcePng("Art/Icons.atlas/coin.png", 6, 6);
    SourcePng("Art/Icons.atlas/gem.png", 8, 4);
    Pack(R"({"roots": ["Art/"], "bundles": [{"name": "icons.awb", "files": ["Art/Icons.atlas"]}]})");
    Assets::Initialize(Assets::ResourceLocation::Local);
    auto* coin = Assets::LoadAsset<engine::Sprite>("Icons.atlas/coin.png");
    auto* gem = Assets::LoadAsset<engine::Sprite>("Icons.atlas/gem.png");
    ASSERT_TRUE(coin && gem);

    UIAtlas* byDir = NewAtlas("ByDirectory");
    // The path is put together from directory, name and extension: coin becomes
    // Icons.atlas/coin.png, the name the packed sprite loads under.
    byDir->set_directoryName("Icons.atlas");
    byDir->set_extensionName(".png");
    EXPECT_EQ(byDir->GetSprite("coin"), coin);
    EXPECT_EQ(byDir->GetSprite("gem"), gem);
    EXPECT_EQ(byDir->GetSprite("ruby"), nullptr);
    EXPECT_EQ(byDir->spriteCount(), 0) << "loaded sprites are not kept";

    UIAtlas* byPath = NewAtlas("ByPath");
    // With a listed path the name to ask for is the file name without folder and extension.
    byPath->SetSpritePaths({"Icons.atlas/gem.png"});
    EXPECT_EQ(byPath->GetSprite("gem"), gem);
    EXPECT_EQ(byPath->GetSprite("coin"), nullptr) << "without a directory only listed names answer";
    // A held sprite comes before any loading.
    engine::Sprite* held = NewSprite("held");
    // The directory is still set, so both sources could answer for coin.
    byDir->SetSprites({"coin"}, {held});
    EXPECT_EQ(byDir->GetSprite("coin"), held);
}

// An atlas authored in a template: its held sprites, their names and its paths.
TEST_F(AtlasWorld, AuthoredInATemplate) {
    // The template names its component type as text, so the type must be registered before the
    // template is loaded.
    engine::ComponentTypes::Register<UIAtlas>();
    SourcePng("Art/star.png", 4, 4);
    SourcePng("Art/moon.png", 6, 6);
    // Sprites and names are two parallel lists, star for the first and moon for the second. The
    // listed path is not in this bundle, which does no harm as long as nobody asks for gem.
    Source("Art/Atlas.template.json", R"({"components": [{"type": "UIAtlas", "fields": {
        "m_Sprites": [{"asset": "Art/star.png"}, {"asset": "Art/moon.png"}],
        "m_SpriteNames": ["star", "moon"],
        "m_SpritePaths": ["Icons.atlas/gem.png"]}}]})");
    Pack(R"({"bundles": [{"name": "atlas.awb", "files": ["Art/star.png", "Art/moon.png", "Art/Atlas.template.json"]}]})");
    auto* bundle = engine::AssetBundle::LoadFromFile((statics() / "atlas.awb").string());
    ASSERT_NE(bundle, nullptr);
    // The asset name drops the .json ending of the source file.
    auto* tmpl = bundle->LoadAsset<engine::SceneObject>("Art/Atlas.template");
    ASSERT_NE(tmpl, nullptr);
    // The checks run on an instance and not on the template, so they also cover that the lists
    // survive the copy.
    auto* atlas = engine::Engine::Instantiate(tmpl)->GetComponent<UIAtlas>();
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->spriteNames(), (std::vector<std::string>{"star", "moon"}));
    EXPECT_EQ(atlas->spritePaths(), std::vector<std::string>{"Icons.atlas/gem.png"});
    // Two held sprites and one listed path.
    EXPECT_EQ(atlas->spriteCount(), 3);
    engine::Sprite* star = atlas->GetSprite("star");
    ASSERT_NE(star, nullptr);
    // The instance refers to the bundle's own sprite; instantiating copied the reference, not the
    // sprite.
    EXPECT_EQ(star, bundle->LoadAsset<engine::Sprite>("Art/star.png"));
    ASSERT_NE(atlas->GetSprite("moon"), nullptr);
    // The moon is 6 pixels wide and the star 4, so swapped entries would show.
    EXPECT_FLOAT_EQ(atlas->GetSprite("moon")->rect().width, 6);
}

// ---- CombinedSpriteRenderer ----

class SpriteMesh : public AtlasWorld {
protected:
    void SetUp() override {
        AtlasWorld::SetUp();
        m_Material = engine::Material::Create(engine::Shader::Find("Sprites/Default"));
        m_Renderer = engine::SceneObject::Create("S")->AddComponent<CombinedSpriteRenderer>();
        // Without a material the mesh stays empty, so one is set before any test builds.
        m_Renderer->set_material(m_Material.get());
    }
    // Builds at once, without stepping a frame, whether or not the mesh is dirty.
    engine::Mesh* Built() {
        m_Renderer->Rebuild();
        return m_Renderer->mesh();
    }
    engine::ObjRef<engine::Material> m_Material;
    CombinedSpriteRenderer* m_Renderer = nullptr;
};

TEST_F(SpriteMesh, QuadCornersPivotTrimAndFlips) {
    // Two opposite corners describe the whole quad; the test derives the other two from them.
    struct Case {
        const char* what;
        Rect rect;
        Vector2 pivot;
        Vector4 padding;
        bool flipX, flipY;
        Vector3 v0, v2;  // (x0, y0) and (x1, y1)
    };
    // Texture 64 x 32, 10 pixels per unit.
    const Case cases[] = {
        {"centred", {0, 0, 20, 10}, {0.5f, 0.5f}, {}, false, false, {-1, -0.5f, 0}, {1, 0.5f, 0}},
        {"pivot bottom left", {0, 0, 20, 10}, {0, 0}, {}, false, false, {0, 0, 0}, {2, 1, 0}},
        // Trim 4 left, 2 bottom, 6 right, 3 top of a 20 x 10 source: opaque x 4..14, y 2..7.
        {"trimmed", {10, 10, 20, 10}, {0.5f, 0.5f}, {4, 2, 6, 3}, false, false, {-0.6f, -0.3f, 0}, {0.4f, 0.2f, 0}},
        {"trimmed, flipped on x", {10, 10, 20, 10}, {0.5f, 0.5f}, {4, 2, 6, 3}, true, false, {0.6f, -0.3f, 0}, {-0.4f, 0.2f, 0}},
        {"trimmed, flipped on y", {10, 10, 20, 10}, {0.5f, 0.5f}, {4, 2, 6, 3}, false, true, {-0.6f, 0.3f, 0}, {0.4f, -0.2f, 0}},
        {"flipped both, pivot bottom left", {0, 0, 20, 10}, {0, 0}, {}, true, true, {0, 0, 0}, {-2, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::Sprite* s = NewSprite(c.what, c.rect, c.pivot, 10, c.padding);
        m_Renderer->set_sprite(s);
        m_Renderer->set_flipX(c.flipX);
        m_Renderer->set_flipY(c.flipY);
        engine::Mesh* m = Built();
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(m->vertices().size(), 4u);
        // Corners are (pixel - pivot) / pixels per unit. For the trimmed row the pivot is at pixel
        // (10, 5), so x runs from (4 - 10) / 10 = -0.6 to (14 - 10) / 10 = 0.4 and y from -0.3 to
        // 0.2. A flip changes the sign about the pivot, so an off-centre part moves to the other
        // side.
        EXPECT_EQ(m->vertices()[0], c.v0);
        EXPECT_EQ(m->vertices()[1], Vector3(c.v0.x, c.v2.y, 0));
        EXPECT_EQ(m->vertices()[2], c.v2);
        EXPECT_EQ(m->vertices()[3], Vector3(c.v2.x, c.v0.y, 0));
        // The UVs are the trimmed rect's, whatever the flips: the image shows mirrored.
        const Vector4 uv = s->outerUV();
        auto uvs = m->GetUVs2(0);
        ASSERT_EQ(uvs.size(), 4u);
        // x and y of the outer UV are its lower corner, z and w its upper one. The order is that
        // of the vertices: lower left, upper left, upper right, lower right.
        EXPECT_EQ(uvs[0], Vector2(uv.x, uv.y));
        EXPECT_EQ(uvs[1], Vector2(uv.x, uv.w));
        EXPECT_EQ(uvs[2], Vector2(uv.z, uv.w));
        EXPECT_EQ(uvs[3], Vector2(uv.z, uv.y));
        for (Vector2 mark : m->GetUVs2(1)) EXPECT_EQ(mark, Vector2(0, 1));
        // Both triangles share the diagonal from 0 to 2. The indices stay the same under a flip,
        // so a quad flipped on one axis winds the other way round.
        EXPECT_EQ(m->triangles(), (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));
    }
    EXPECT_EQ(m_Material->mainTexture(), m_Texture.get());
    // The test never adds these two components; they come with the renderer.
    auto* filter = m_Renderer->sceneObject()->GetComponent<render::MeshFilter>();
    auto* renderer = m_Renderer->sceneObject()->GetComponent<render::MeshRenderer>();
    ASSERT_TRUE(filter && renderer);
    EXPECT_EQ(filter->sharedMesh(), m_Renderer->mesh());
    EXPECT_EQ(renderer->sharedMaterial(), m_Material.get());
}

TEST_F(SpriteMesh, SettersCompareAndMarkTheMeshDirty) {
    engine::Sprite* s = NewSprite("s", {0, 0, 30, 20}, {0.5f, 0.5f}, 10);
    m_Renderer->set_sprite(s);
    // Building clears the dirty mark, which the checks below start from.
    Built();
    EXPECT_FALSE(m_Renderer->meshDirty());
    // The sprite and the material are set already; white, no flip and an empty name are the
    // defaults.
    m_Renderer->set_sprite(s);
    m_Renderer->set_color(Color::white());
    m_Renderer->set_flipX(false);
    m_Renderer->set_material(m_Material.get());
    m_Renderer->set_spriteName("");
    EXPECT_FALSE(m_Renderer->meshDirty()) << "equal values change nothing";
    m_Renderer->set_color(Color(1, 0, 0, 1));
    EXPECT_TRUE(m_Renderer->meshDirty());
    for (Color32 c : Built()->colors32()) EXPECT_EQ(c, Color32(255, 0, 0, 255));
    // The preferred size is in units: 30 x 20 pixels at 10 per unit are 3 x 2.
    EXPECT_EQ(m_Renderer->preferredWidth(), 3);
    EXPECT_EQ(m_Renderer->preferredHeight(), 2);

    // With an atlas the sprite comes from it by name, and `sprite` is ignored.
    UIAtlas* atlas = NewAtlas("A");
    engine::Sprite* fromAtlas = NewSprite("x", {0, 0, 10, 10}, {0.5f, 0.5f}, 10);
    atlas->SetSprites({"x"}, {fromAtlas});
    m_Renderer->set_atlas(atlas);
    EXPECT_EQ(m_Renderer->sprite(), nullptr) << "an empty name: no sprite";
    m_Renderer->set_spriteName("x");
    EXPECT_EQ(m_Renderer->sprite(), fromAtlas);
    // Only the atlas decides while it is set, so this sprite does not show even after the name is
    // emptied below.
    m_Renderer->set_sprite(s);
    EXPECT_EQ(m_Renderer->sprite(), fromAtlas) << "sprite is ignored while an atlas is set";
    m_Renderer->set_spriteName("");
    EXPECT_EQ(m_Renderer->sprite(), nullptr);
    EXPECT_EQ(m_Renderer->preferredWidth(), 0);
    EXPECT_TRUE(Built()->vertices().empty()) << "no sprite: an empty mesh";
    // Without an atlas a new name changes nothing.
    m_Renderer->set_atlas(nullptr);
    // Set again now that no atlas stands before it.
    m_Renderer->set_sprite(s);
    m_Renderer->set_spriteName("x");
    EXPECT_EQ(m_Renderer->sprite(), s);
    // No material: an empty mesh too.
    m_Renderer->set_material(nullptr);
    EXPECT_TRUE(Built()->vertices().empty());
}

// The frame builds a dirty mesh once, in its late update.
TEST_F(SpriteMesh, TheFrameRebuildsOnlyWhenDirty) {
    m_Renderer->set_sprite(NewSprite("s", {0, 0, 10, 10}, {0.5f, 0.5f}, 10));
    Frames(1);
    ASSERT_NE(m_Renderer->mesh(), nullptr);
    // The mesh's version number tells whether it was written again: it must stay the same over
    // idle frames and change after a setter.
    const auto version = m_Renderer->mesh()->version();
    Frames(2);
    EXPECT_EQ(m_Renderer->mesh()->version(), version);
    m_Renderer->set_flipX(true);
    Frames(1);
    EXPECT_NE(m_Renderer->mesh()->version(), version);
    // The sprite is 1 unit wide with its pivot in the middle, so the first corner lies at -0.5 and
    // the flip turns it into 0.5.
    EXPECT_EQ(m_Renderer->mesh()->vertices()[0].x, 0.5f);
}

TEST_F(AtlasWorld, FontReferenceAndFrameCounts) {
    auto* o = engine::SceneObject::Create("F");
    UIFont* f = o->AddComponent<UIFont>();
    EXPECT_EQ(f->replacement(), nullptr);
    engine::Font* font = engine::Font::Create("Sans", {1, 2, 3});
    f->set_replacement(font);
    // The reference hands back the same font object that was set.
    EXPECT_EQ(f->replacement(), font);
    auto* c = o->AddComponent<SpriteCollection>();
    c->attackFrames = 6;
    // A name the collection does not hold gives null instead of an error.
    EXPECT_EQ(c->GetSprite("none"), nullptr);
    // The type can be found by its name here although this test makes no Register call for it,
    // unlike the template test above.
    EXPECT_NE(engine::ComponentTypes::Find("SpriteCollection"), nullptr);
}

}  // namespace
}  // namespace vanta::test
