// The sprite atlas, font reference and sprite mesh as scripts see them, through
// the real script host.
#include "support/host_world.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "vanta/ui/controls/combined_sprite_renderer.h"
#include "vanta/ui/controls/ui_atlas.h"

namespace vanta::test {
namespace {

// Builds a small scene of sprites, atlases, a combined renderer, a sprite collection and a font
// reference, publishes them as Lua globals, and checks what script snippets read back. SetUp boots
// the script host before it sets the globals, and the tests then run one-line snippets through
// Eval and compare the returned text. Within a test the cases share the same objects and Lua
// state, so a row starts from what the rows before it left behind and the tables can't be
// reordered freely.
class SpriteScripts : public ScriptWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        BootScripts();
        // A fatal assertion inside BootScripts returns from that function alone, so SetUp has to
        // look for it and stop before it touches a script state that didn't start.
        if (HasFatalFailure()) return;

        auto* tex = engine::Texture2D::Create("tex", 64, 64);
        // 20 by 10 pixels at 10 pixels per unit makes 2 by 1 units, the preferred size the
        // renderer test expects.
        m_Star = engine::Sprite::Create(tex, {0, 0, 20, 10}, {0.5f, 0.5f}, 10);
        m_Star->set_name("star");
        m_Other = engine::Sprite::Create(tex, {0, 0, 4, 4});
        m_Other->set_name("other");
        auto* o = engine::SceneObject::Create("Atlas");
        m_Atlas = o->AddComponent<UIAtlas>();
        // Names and sprites pair up by position. Back gets no sprites, so it can stand in as a
        // replacement that finds nothing, and "other" is in neither atlas.
        m_Atlas->SetSprites({"star"}, {m_Star.get()});
        m_Back = engine::SceneObject::Create("Back")->AddComponent<UIAtlas>();
        m_Renderer = engine::SceneObject::Create("R")->AddComponent<CombinedSpriteRenderer>();
        m_Collection = engine::SceneObject::Create("C")->AddComponent<SpriteCollection>();
        m_Font = engine::SceneObject::Create("F")->AddComponent<UIFont>();
        G().SetGlobal("ATLAS", m_Atlas.get());
        G().SetGlobal("BACK", m_Back.get());
        G().SetGlobal("R", m_Renderer.get());
        G().SetGlobal("C", m_Collection.get());
        G().SetGlobal("F", m_Font.get());
        G().SetGlobal("OTHER", static_cast<engine::Object*>(m_Other.get()));
        G().SetGlobal("FONT", static_cast<engine::Object*>(engine::Font::Create("Sans", {1, 2, 3})));
    }

    engine::ObjRef<engine::Sprite> m_Star, m_Other;
    engine::ObjRef<UIAtlas> m_Atlas, m_Back;
    engine::ObjRef<CombinedSpriteRenderer> m_Renderer;
    engine::ObjRef<SpriteCollection> m_Collection;
    engine::ObjRef<UIFont> m_Font;
};

TEST_F(SpriteScripts, AtlasLookupsAndTheReplacement) {
    struct Case {
        const char* code;
        const char* result;
    };
    // Numbers come back in Lua's own text form: the integer counts print as "1" and "8", where a
    // float would print "8.0". The 8 is 6 + 2 + 0, so it also shows that moveFrames starts at
    // zero. The replacement must be cleared before the collection row, which finds "star" through
    // ATLAS.
    const Case cases[] = {
        {"return ATLAS:GetSprite('star').name", "star"},
        {"return ATLAS:GetSprite('none')", "nil"},
        {"return ATLAS.spriteCount", "1"},
        {"return ATLAS.replacement", "nil"},
        // A replacement with nothing answers for the atlas; clearing it restores it.
        {"ATLAS.replacement = BACK return ATLAS:GetSprite('star')", "nil"},
        {"return ATLAS.replacement == BACK", "true"},
        {"ATLAS.replacement = nil return ATLAS:GetSprite('star').name", "star"},
        {"C.attackFrames = 6 C.idleFrames = 2 return C.attackFrames + C.idleFrames + C.moveFrames", "8"},
        {"C.replacement = ATLAS return C:GetSprite('star').name", "star"},
        {"return F.replacement", "nil"},
        {"F.replacement = FONT return F.replacement.name", "Sans"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code;
}

TEST_F(SpriteScripts, TheSpriteRendererFromScripts) {
    struct Case {
        const char* code;
        const char* result;
    };
    // Assigning the atlas looks up the current name at once, which drops the sprite set directly
    // in the first row. While the atlas and the name "star" are set, writing OTHER to sprite
    // leaves "star" in place.
    const Case cases[] = {
        {"R.sprite = OTHER return R.sprite.name", "other"},
        {"R.atlas = ATLAS return R.sprite", "nil"},
        {"R.spriteName = 'star' return R.sprite.name", "star"},
        {"R.sprite = OTHER return R.sprite.name", "star"},
        {"return R.preferredWidth .. 'x' .. R.preferredHeight", "2.0x1.0"},
        {"R.flipX = true R.color = Color(1, 0, 0, 1) return tostring(R.flipX) .. R.color.g", "true0.0"},
        {"R.spriteName = '' return R.sprite", "nil"},
        {"return R.preferredWidth", "0.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code;
    // find gives npos when the text is absent, so EXPECT_NE means the error message contains it.
    // Here the wrong type is an atlas where a sprite belongs.
    EXPECT_NE(ErrorOf("R.atlas = nil R.sprite = ATLAS").find("not a Sprite"), std::string::npos);
    EXPECT_NE(ErrorOf("R.preferredWidth = 3").find("preferredWidth"), std::string::npos) << "read only";
}

}  // namespace
}  // namespace vanta::test
