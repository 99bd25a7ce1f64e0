// UIImage and UIRect through the real script host.
#include "support/host_world.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/ui/canvas.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/vertex_helper.h"
#include "vanta/ui/views/ui_image.h"
#include "vanta/ui/views/ui_rect.h"

namespace vanta::test {
namespace {

// Drives UIImage from Lua with different atlases and names and checks which sprite and size
// result, then checks that a UIRect gives an empty mesh but still accepts a raycast. SetUp boots
// the host, fills one atlas with a single sprite, leaves the other empty, and puts the image under
// a canvas. Scripts write the atlas and the name through globals, and the C++ side reads the same
// objects back. The image keeps its atlas and name between snippets, so the order of the writes
// matters.
class ImageScripts : public ScriptWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        BootScripts();
        if (HasFatalFailure()) return;
        auto* tex = engine::Texture2D::Create("tex", 64, 64);
        m_Coin = engine::Sprite::Create(tex, {0, 0, 24, 12});
        m_Coin->set_name("coin");
        m_Atlas = engine::SceneObject::Create("Atlas")->AddComponent<UIAtlas>();
        m_Atlas->SetSprites({"coin"}, {m_Coin.get()});
        m_Other = engine::SceneObject::Create("Other")->AddComponent<UIAtlas>();
        m_Canvas = engine::SceneObject::Create("Canvas");
        m_Canvas->AddComponent<ui::RectTransform>();
        m_Canvas->AddComponent<ui::Canvas>();
        auto* o = engine::SceneObject::Create("Icon");
        o->AddComponent<ui::RectTransform>()->SetParent(m_Canvas->transform(), false);
        m_Image = o->AddComponent<UIImage>();
        G().SetGlobal("IMG", m_Image.get());
        G().SetGlobal("ATLAS", m_Atlas.get());
        G().SetGlobal("OTHER", m_Other.get());
    }
    // Turns a script error into a failure that names the snippet and lets the test go on with the
    // next one, where an escaping exception would end it.
    static void Run(const std::string& code) {
        try {
            G().DoString(code, "=case");
        } catch (const ScriptError& e) {
            ADD_FAILURE() << code << ": " << e.what();
        }
    }

    engine::ObjRef<engine::Sprite> m_Coin;
    engine::ObjRef<UIAtlas> m_Atlas, m_Other;
    engine::ObjRef<engine::SceneObject> m_Canvas;
    engine::ObjRef<UIImage> m_Image;
};

TEST_F(ImageScripts, TheSpriteByAtlasAndName) {
    struct Case {
        const char* code;
        engine::Sprite* sprite;
    };
    const Case cases[] = {
        {"IMG.spriteName = 'coin'", nullptr},        // no atlas yet
        {"IMG.atlas = ATLAS", m_Coin.get()},         // the name is looked up with the atlas
        {"IMG.spriteName = 'missing'", nullptr},
        {"IMG.spriteName = 'coin'", m_Coin.get()},
        {"IMG.atlas = OTHER", nullptr},
        {"IMG.atlas = ATLAS", m_Coin.get()},
        {"IMG.spriteName = ''", nullptr},            // an empty name clears the sprite
        {"IMG.spriteName = 'coin' IMG.atlas = nil", nullptr},
    };
    // The image carries its state from case to case. OTHER has no sprites, so switching to it
    // clears the image although the name is still "coin", and switching back finds the sprite
    // again without a new name.
    for (const Case& c : cases) {
        Run(c.code);
        EXPECT_EQ(m_Image->sprite(), c.sprite) << c.code;
    }
    // Clearing the atlas removed the sprite but not the name, so giving the atlas back below is
    // enough to find "coin".
    EXPECT_EQ(Eval("return IMG.spriteName"), "coin");
    // An equal value looks nothing up: a sprite set since stays.
    Run("IMG.atlas = ATLAS");
    // A direct write changes neither the atlas nor the name. The two script writes that follow are
    // therefore equal to what is stored and leave the sprite null, and it takes UpdateSprite to
    // repeat the lookup.
    m_Image->set_sprite(nullptr);
    Run("IMG.atlas = ATLAS IMG.spriteName = 'coin'");
    EXPECT_EQ(m_Image->sprite(), nullptr);
    Run("IMG:UpdateSprite()");
    EXPECT_EQ(m_Image->sprite(), m_Coin.get());
}

TEST_F(ImageScripts, ForceNativeSizeTakesTheSpriteSize) {
    auto* rt = dynamic_cast<ui::RectTransform*>(m_Image->transform());
    // A size unlike the sprite's 24 by 12, so that any resize shows.
    rt->set_sizeDelta({5, 5});
    Run("IMG.atlas = ATLAS IMG.spriteName = 'coin'");
    EXPECT_EQ(rt->sizeDelta(), Vector2(5, 5)) << "not asked";
    // Turning the flag on doesn't resize by itself, even though "coin" is showing: the size is
    // still 5 by 5 at the next check.
    m_Image->set_forceNativeSize(true);
    // Besides testing a failed lookup, this moves the name away from "coin". Without that, the
    // write below would be an equal value and would look nothing up.
    Run("IMG.spriteName = '' IMG.spriteName = 'missing'");
    EXPECT_EQ(rt->sizeDelta(), Vector2(5, 5)) << "no sprite found: the size stays";
    Run("IMG.spriteName = 'coin'");
    EXPECT_EQ(rt->sizeDelta(), Vector2(24, 12));
}

TEST_F(ImageScripts, UIRectDrawsNothingButTakesPointerInput) {
    auto* o = engine::SceneObject::Create("Blocker");
    auto* rt = o->AddComponent<ui::RectTransform>();
    rt->SetParent(m_Canvas->transform(), false);
    rt->set_sizeDelta({40, 20});
    UIRect* r = o->AddComponent<UIRect>();
    G().SetGlobal("R", r);
    // Nothing in the test sets raycastTarget, so this is the value a new UIRect starts with.
    EXPECT_EQ(Eval("return R.raycastTarget"), "true");
    Frames(1);
    // Shows that a geometry build did run, since a mesh that was never built would have no
    // vertices either and the next check would prove nothing.
    EXPECT_GE(r->geometryBuilds(), 1);
    EXPECT_EQ(r->mesh().currentVertCount(), 0) << "no geometry";
    // A point inside the rectangle passes: it is a raycast target with no filter
    // against it (the raycaster tests the rectangle, then asks the graphic).
    const Vector3 centre = rt->position();
    EXPECT_TRUE(ui::RectTransformUtility::RectangleContainsScreenPoint(*rt, {centre.x, centre.y}));
    EXPECT_TRUE(r->Raycast({centre.x, centre.y}, nullptr));
}

}  // namespace
}  // namespace vanta::test
