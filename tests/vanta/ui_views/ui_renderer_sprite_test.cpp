// Sprite pickers by atlas and name, through the real script host.
#include "support/host_world.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/ui/events/event_data.h"
#include "platform/ui/image.h"
#include "vanta/ui/views/ui_image_button.h"
#include "vanta/ui/views/ui_renderer_sprite.h"

namespace vanta::test {
namespace {

// Checks how a sprite renderer picker and an image button turn an atlas and sprite names into
// sprites, and when they do so. The picker acts as soon as a name is written, whereas the button
// holds its names until it starts and applies later writes at once. SetUp makes three sprites and
// puts two of them in an atlas; the third serves as a marker that a lookup can't return. The tests
// write names from Lua or C++ and compare sprite pointers on the renderer, the image and the
// button's sprite state.
class ViewScripts : public ScriptWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        BootScripts();
        if (HasFatalFailure()) return;
        auto* tex = engine::Texture2D::Create("tex", 16, 16);
        // The order fixes the indexes used throughout: 0 is "idle", 1 is "run" and 2 is "glow".
        // "glow" is left out of the atlas below, so where it shows up, a test put it there
        // directly.
        for (const char* n : {"idle", "run", "glow"}) {
            engine::Sprite* s = engine::Sprite::Create(tex, {0, 0, 8, 8});
            s->set_name(n);
            m_Sprites.push_back(s);
        }
        m_Atlas = engine::SceneObject::Create("Atlas")->AddComponent<UIAtlas>();
        m_Atlas->SetSprites({"idle", "run"}, {m_Sprites[0].get(), m_Sprites[1].get()});
    }
    std::vector<engine::ObjRef<engine::Sprite>> m_Sprites;
    engine::ObjRef<UIAtlas> m_Atlas;
};

TEST_F(ViewScripts, RendererSpriteByName) {
    auto* o = engine::SceneObject::Create("Hero");
    // The renderer is added before the picker, which is expected to have found it by the very next
    // check, before any frame runs.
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
    // The name is already "idle" from the check above, so the table starts with "run": an equal
    // name would not be looked up again. A name the atlas lacks clears the renderer instead of
    // keeping the last sprite.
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
    // Puts "idle" on the renderer while the picker's name remains "run", so a repeated lookup
    // would show as a change of sprite.
    renderer->set_sprite(m_Sprites[0].get());
    G().DoString("P.spriteName = 'run'", "=case");
    EXPECT_EQ(renderer->sprite(), m_Sprites[0].get());
}

TEST_F(ViewScripts, ImageButtonSpritesByName) {
    auto* o = engine::SceneObject::Create("Buy");
    auto* image = o->AddComponent<ui::Image>();
    auto* button = o->AddComponent<game::UIImageButton>();
    EXPECT_EQ(button->targetGraphic(), image);
    EXPECT_EQ(button->transition(), ui::Selectable::Transition::SpriteSwap);
    // The highlighted and disabled slots are filled with the marker sprite, and the pressed slot
    // stays null. Writing a pressed name has to change that one slot and carry the other two over.
    ui::SpriteState kept;
    kept.highlightedSprite = m_Sprites[2].get();
    kept.disabledSprite = m_Sprites[2].get();
    button->set_spriteState(kept);
    G().SetGlobal("B", button);
    // Before start the names wait: the atlas is set later, as a template's reference may be.
    G().DoString("B.normalSpriteName = 'idle' B.pressedSpriteName = 'run'", "=case");
    EXPECT_EQ(image->sprite(), nullptr);
    EXPECT_EQ(button->spriteState().pressedSprite.get(), nullptr);
    button->set_atlas(m_Atlas.get());
    // The frame starts the button, and the start applies both waiting names with the atlas set
    // just above.
    Frames(1);
    ASSERT_TRUE(button->isStarted());
    EXPECT_EQ(image->sprite(), m_Sprites[0].get()) << "the normal sprite at start";
    EXPECT_EQ(button->spriteState().pressedSprite.get(), m_Sprites[1].get()) << "the pressed sprite at start";
    EXPECT_EQ(Eval("return B.normalSpriteName .. '/' .. B.pressedSpriteName"), "idle/run");

    // Started: each write takes effect at once; the other swap sprites stay.
    struct Case {
        const char* code;
        engine::Sprite* normal;
        engine::Sprite* pressed;
    };
    // A row gives the state of both sprites after its write, so a change to one name also proves
    // that the other sprite stayed. An empty or unknown name sets its own sprite to null. The last
    // row leaves "run" as normal and "idle" as pressed, which the press below relies on.
    const Case cases[] = {
        {"B.normalSpriteName = 'run'", m_Sprites[1].get(), m_Sprites[1].get()},
        {"B.pressedSpriteName = 'idle'", m_Sprites[1].get(), m_Sprites[0].get()},
        {"B.normalSpriteName = 'missing'", nullptr, m_Sprites[0].get()},
        {"B.normalSpriteName = 'idle'", m_Sprites[0].get(), m_Sprites[0].get()},
        {"B.normalSpriteName = ''", nullptr, m_Sprites[0].get()},
        {"B.pressedSpriteName = ''", nullptr, nullptr},
        {"B.normalSpriteName = 'run' B.pressedSpriteName = 'idle'", m_Sprites[1].get(), m_Sprites[0].get()},
    };
    for (const Case& c : cases) {
        G().DoString(c.code, "=case");
        EXPECT_EQ(image->sprite(), c.normal) << c.code;
        EXPECT_EQ(button->spriteState().pressedSprite.get(), c.pressed) << c.code;
        EXPECT_EQ(button->spriteState().highlightedSprite.get(), m_Sprites[2].get()) << c.code;
        EXPECT_EQ(button->spriteState().disabledSprite.get(), m_Sprites[2].get()) << c.code;
    }
    // Pressing shows the pressed sprite over the normal one; releasing takes it off.
    ui::PointerEventData press(nullptr);
    // The handlers are called directly, with no raycast involved. The press puts "idle" in
    // overrideSprite while sprite itself remains "run", so the release has just the override to
    // clear.
    button->OnPointerDown(press);
    EXPECT_EQ(image->overrideSprite(), m_Sprites[0].get());
    button->OnPointerUp(press);
    EXPECT_EQ(image->overrideSprite(), nullptr);
    EXPECT_EQ(image->sprite(), m_Sprites[1].get());
}

TEST_F(ViewScripts, ImageButtonWithoutAnAtlasOrImageLeavesSpritesAlone) {
    // No image on the object: the pressed sprite still comes from the atlas, the normal has nowhere to go.
    auto* bare = engine::SceneObject::Create("Bare")->AddComponent<game::UIImageButton>();
    // These are set before the button starts, so the single frame further down applies them along
    // with those of the other button.
    bare->set_atlas(m_Atlas.get());
    bare->set_normalSpriteName("idle");
    bare->set_pressedSpriteName("run");
    // An image but no atlas: names are kept, sprites untouched.
    auto* o = engine::SceneObject::Create("NoAtlas");
    auto* image = o->AddComponent<ui::Image>();
    // The marker sprite shows whether the button writes to the image at all: a failed lookup would
    // leave null here, and a successful one "idle" or "run".
    image->set_sprite(m_Sprites[2].get());
    auto* noAtlas = o->AddComponent<game::UIImageButton>();
    noAtlas->set_normalSpriteName("idle");
    Frames(1);
    EXPECT_EQ(bare->targetGraphic(), nullptr);
    // The lookup of the pressed sprite doesn't depend on a target graphic, since its result goes
    // into the button's own state.
    EXPECT_EQ(bare->spriteState().pressedSprite.get(), m_Sprites[1].get());
    EXPECT_EQ(image->sprite(), m_Sprites[2].get());
    // Repeats the check on a started button, where a write takes effect at once. Having no atlas
    // differs from a name the atlas lacks: the first leaves the image's sprite as it was, the
    // second clears it.
    noAtlas->set_normalSpriteName("run");
    EXPECT_EQ(image->sprite(), m_Sprites[2].get());
    EXPECT_EQ(noAtlas->normalSpriteName(), "run");
}

}  // namespace
}  // namespace vanta::test
