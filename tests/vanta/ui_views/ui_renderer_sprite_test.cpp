// Sprite pickers by atlas and name, through the real script host.
#include "support/host_world.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "vanta/ui/views/ui_renderer_sprite.h"

namespace vanta::test {
namespace {

class ViewScripts : public HostWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        WriteFile(root() / "Boot.lua", "BOOTED = true");
        game::VantaLua::set_rootPath(root().string());
        game::VantaLua::Run("Boot", nullptr, nullptr, nullptr, nullptr);
        for (int i = 0; i < 30 && G().GetGlobal("BOOTED").isNil(); ++i) Frames(1);
        ASSERT_FALSE(G().GetGlobal("BOOTED").isNil());
        auto* tex = engine::Texture2D::Create("tex", 16, 16);
        for (const char* n : {"idle", "run"}) {
            engine::Sprite* s = engine::Sprite::Create(tex, {0, 0, 8, 8});
            s->set_name(n);
            m_Sprites.push_back(s);
        }
        m_Atlas = engine::SceneObject::Create("Atlas")->AddComponent<UIAtlas>();
        m_Atlas->SetSprites({"idle", "run"}, {m_Sprites[0].get(), m_Sprites[1].get()});
    }
    static lua::LuaState& G() { return *game::VantaLua::G(); }
    static std::string Eval(const std::string& code) {
        try {
            lua::LuaRef r = G().Load(code, "=case").Call<lua::LuaRef>();
            return lua::LuaFunctionRef(G().GetGlobal("tostring")).Call<std::string>(r);
        } catch (const ScriptError& e) {
            ADD_FAILURE() << code << ": " << e.what();
            return "";
        }
    }
    std::vector<engine::ObjRef<engine::Sprite>> m_Sprites;
    engine::ObjRef<UIAtlas> m_Atlas;
};

TEST_F(ViewScripts, RendererSpriteByName) {
    auto* o = engine::SceneObject::Create("Hero");
    auto* renderer = o->AddComponent<render::SpriteRenderer>();
    auto* picker = o->AddComponent<UIRendererSprite>();
    EXPECT_EQ(picker->spriteRenderer(), renderer) << "the renderer on the same object";
    G().SetGlobal("P", picker);
    // Without an atlas a name gives no sprite.
    EXPECT_EQ(Eval("P.spriteName = 'idle' return P.spriteName"), "idle");
    EXPECT_EQ(renderer->sprite(), nullptr);
    picker->set_atlas(m_Atlas.get());
    struct Case {
        const char* code;
        engine::Sprite* sprite;
    };
    const Case cases[] = {
        {"P.spriteName = 'run'", m_Sprites[1].get()},
        {"P.spriteName = 'idle'", m_Sprites[0].get()},
        {"P.spriteName = 'missing'", nullptr},
        {"P.spriteName = 'run'", m_Sprites[1].get()},
        {"P.spriteName = ''", nullptr},
    };
    for (const Case& c : cases) {
        G().DoString(c.code, "=case");
        EXPECT_EQ(renderer->sprite(), c.sprite) << c.code;
    }
    // An equal name does not look again: a sprite set meanwhile stays.
    G().DoString("P.spriteName = 'run'", "=case");
    renderer->set_sprite(m_Sprites[0].get());
    G().DoString("P.spriteName = 'run'", "=case");
    EXPECT_EQ(renderer->sprite(), m_Sprites[0].get());
}

}  // namespace
}  // namespace vanta::test
