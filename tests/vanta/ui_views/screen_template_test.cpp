// A screen authored as template JSON: a vertical list of images whose sprites
// come from a packed atlas by name, laid out by the frame's layout pass.
#include "../assets/pack_fixture.h"
#include "platform/ui/canvas.h"
#include "platform/ui/layout/layout_element.h"
#include "platform/ui/layout/layout_group.h"
#include "platform/ui/layout/layout_rebuilder.h"
#include "platform/ui/layout/layout_types.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui.h"
#include "vanta/ui/controls/ui_controls_types.h"
#include "vanta/ui/views/ui_image.h"
#include "vanta/ui/views/ui_image_button.h"
#include "vanta/ui/views/ui_views_types.h"

namespace vanta::test {
namespace {

// Packs art and template JSON into bundles, loads the template back, instantiates it and checks
// the components, sprites and rectangles that come out. Each test writes its source files first,
// then calls Pack, then initialises Assets, and after that loads by name; the later steps depend
// on the output of the earlier ones. Sprites are authored as an atlas reference plus a name, so
// the tests also follow the path from those two fields to the loaded sprite. Positions are read
// after a layout pass, run either by a frame or by a forced rebuild.
class ScreenTemplate : public PackedWorld {
protected:
    // Templates name their component types as strings, so the types have to be registered before a
    // test loads one.
    void SetUp() override {
        PackedWorld::SetUp();
        ui::Install();
        ui::RegisterLayoutComponentTypes();
        RegisterUIControlTypes();
        RegisterUIViewTypes();
    }
};

TEST_F(ScreenTemplate, AListOfAtlasImagesLaidOut) {
    // The two images differ in both width and height, so a mixed-up sprite would show in the
    // measured boxes as well as in the sprite checks.
    SourcePng("Art/Icons.atlas/coin.png", 24, 12);
    SourcePng("Art/Icons.atlas/gem.png", 16, 16);
    // The padding runs left, right, top, bottom, here 4, 4, 6 and 0. Coin has a LayoutElement that
    // sets its preferred height alone, while Gem has none and takes both dimensions from its
    // sprite.
    Source("Art/Shop.template.json", R"({
      "transform": {"type": "RectTransform", "fields": {"pivot": [0, 1], "sizeDelta": [100, 200]}},
      "components": [
        {"type": "Canvas"},
        {"type": "UIAtlas", "fields": {"m_DirectoryName": "Icons.atlas", "m_ExtensionName": ".png"}},
        {"type": "VerticalLayoutGroup", "fields": {"padding": [4, 4, 6, 0], "spacing": 2, "childAlignment": 1,
                                                   "childForceExpandWidth": false, "childForceExpandHeight": false}}
      ],
      "children": [
        {"name": "Coin", "transform": {"type": "RectTransform"},
         "components": [{"type": "UIImage", "fields": {"m_Atlas": {"ref": "", "component": "UIAtlas"}, "m_SpriteName": "coin"}},
                        {"type": "LayoutElement", "fields": {"preferredHeight": 30}}]},
        {"name": "Gem", "transform": {"type": "RectTransform"},
         "components": [{"type": "UIImage", "fields": {"m_Atlas": {"ref": "", "component": "UIAtlas"}, "m_SpriteName": "gem"}}]}
      ]})");
    // The atlas and the screen go into separate bundles, so the sprites have to be found across a
    // bundle boundary.
    pack::Result r = Pack(R"({"roots": ["Art/"], "bundles": [{"name": "icons.awb", "files": ["Art/Icons.atlas"]},
                                                            {"name": "shop.awb", "files": ["Art/Shop.template.json"]}]})");
    // The streamed message is evaluated when the expectation fails, and then there is at least one
    // warning for front() to return.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    Assets::Initialize(Assets::ResourceLocation::Local);
    // Assets are loaded by their path under the root, without "Art/". A template also drops its
    // ".json", while an image keeps its ".png".
    auto* tmpl = Assets::LoadAsset<engine::SceneObject>("Shop.template");
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* shop = engine::Engine::Instantiate(tmpl);
    auto* group = shop->GetComponent<ui::VerticalLayoutGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->padding().top, 6);
    EXPECT_EQ(group->childAlignment(), ui::LayoutAnchor::UpperCenter);
    auto* coin = shop->transform()->Find("Coin")->sceneObject()->GetComponent<UIImage>();
    auto* gem = shop->transform()->Find("Gem")->sceneObject()->GetComponent<UIImage>();
    ASSERT_TRUE(coin && gem);
    // The reference authored on the child must lead to the atlas of this instance, which is why it
    // is compared with the component on the instantiated root and not with the template's.
    EXPECT_EQ(coin->atlas(), shop->GetComponent<UIAtlas>());
    // Authored by atlas and name only: the sprites come from the atlas at creation.
    ASSERT_NE(coin->sprite(), nullptr);
    EXPECT_EQ(coin->sprite()->name(), "coin");
    // This compares pointers: the atlas and a direct load by path must hand out the same Sprite
    // object, not two equal ones.
    EXPECT_EQ(gem->sprite(), Assets::LoadAsset<engine::Sprite>("Icons.atlas/gem.png"));
    // The sprites were there at creation, but the rectangles need the layout pass that this frame
    // runs.
    Frames(1);
    // Images report their sprite's size: coin 24 wide (30 high by its element), gem 16 x 16;
    // centred inside the padding, stacked from 6 down with 2 between.
    auto corners = [](engine::Component* c) { return dynamic_cast<ui::RectTransform*>(c->transform())->GetWorldCorners(); };
    // World corners run from bottom left (0) to top left (1) to top right (2), so index 1 is the
    // point that the boxes are measured from.
    const Vector3 shopTopLeft = corners(group)[1];
    // Gives left, top, width and height relative to the root's top left corner. World y grows
    // upwards, so the vertical offset is subtracted the other way round to count downwards, as the
    // padding does.
    auto box = [&](engine::Component* c) {
        auto k = corners(c);
        return Vector4(k[1].x - shopTopLeft.x, shopTopLeft.y - k[1].y, k[2].x - k[1].x, k[1].y - k[0].y);
    };
    // The screen overlay canvas gives the root the screen's width.
    const float width = dynamic_cast<ui::RectTransform*>(shop->transform())->rect().width;
    // The centring sums below need room for the padding and the wider image, 8 + 24 = 32. The
    // authored width of 100 isn't used, since the canvas sets the root's size.
    ASSERT_GT(width, 40);
    // With a width of 800, for example, coin would start at 4 + (800 - 8 - 24) / 2 = 388. Its
    // height is the element's 30, not the sprite's 12.
    EXPECT_EQ(box(coin), Vector4(4 + (width - 8 - 24) / 2, 6, 24, 30));
    // Gem's top is the top padding, coin's height and the spacing: 6 + 30 + 2 = 38.
    EXPECT_EQ(box(gem), Vector4(4 + (width - 8 - 16) / 2, 38, 16, 16));
    EXPECT_FALSE(Logged(engine::LogType::Error, ""));
}

// An image button authored by sprite names: the atlas reference and the names
// come from the template, the sprites from the atlas once the button starts.
TEST_F(ScreenTemplate, AnImageButtonAuthoredBySpriteNames) {
    // Both images have the same size, so the checks below tell them apart by comparing sprite
    // pointers.
    SourcePng("Art/Icons.atlas/buy.png", 24, 12);
    SourcePng("Art/Icons.atlas/buy_down.png", 24, 12);
    Source("Art/Buy.template.json", R"({
      "transform": {"type": "RectTransform"},
      "components": [{"type": "Canvas"},
                     {"type": "UIAtlas", "fields": {"m_DirectoryName": "Icons.atlas", "m_ExtensionName": ".png"}}],
      "children": [
        {"name": "Buy", "transform": {"type": "RectTransform", "fields": {"sizeDelta": [48, 24]}},
         "components": [{"type": "Image"},
                        {"type": "UIImageButton", "fields": {"m_Atlas": {"ref": "", "component": "UIAtlas"},
                                                             "m_NormalSpriteName": "buy",
                                                             "m_PressedSpriteName": "buy_down"}}]}
      ]})");
    pack::Result r = Pack(R"({"roots": ["Art/"], "bundles": [{"name": "icons.awb", "files": ["Art/Icons.atlas"]},
                                                            {"name": "buy.awb", "files": ["Art/Buy.template.json"]}]})");
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    Assets::Initialize(Assets::ResourceLocation::Local);
    auto* tmpl = Assets::LoadAsset<engine::SceneObject>("Buy.template");
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* screen = engine::Engine::Instantiate(tmpl);
    engine::SceneObject* buy = screen->transform()->Find("Buy")->sceneObject();
    auto* button = buy->GetComponent<game::UIImageButton>();
    auto* image = buy->GetComponent<ui::Image>();
    ASSERT_TRUE(button && image);
    EXPECT_EQ(button->normalSpriteName(), "buy");
    // The template gives neither the target graphic nor the transition: the button takes the Image
    // on its own object and swaps sprites without being told to.
    EXPECT_EQ(button->targetGraphic(), image);
    EXPECT_EQ(button->transition(), ui::Selectable::Transition::SpriteSwap);
    // The button looks its sprites up when it starts, so a frame has to run before they can be
    // checked.
    Frames(1);
    ASSERT_NE(image->sprite(), nullptr);
    EXPECT_EQ(image->sprite(), Assets::LoadAsset<engine::Sprite>("Icons.atlas/buy.png"));
    // The pressed sprite is kept in the button's sprite state, while the normal one goes straight
    // to the image.
    EXPECT_EQ(button->spriteState().pressedSprite.get(), Assets::LoadAsset<engine::Sprite>("Icons.atlas/buy_down.png"));
    EXPECT_FALSE(Logged(engine::LogType::Error, ""));
}

// The layout example of docs/bundle-format.md packs and lays out as it says.
TEST_F(ScreenTemplate, TheDocumentedLayoutExample) {
    // The example is read from the document at run time, so rewording the sentence searched for
    // below, or changing the example's names or values, can fail this test.
    const std::string doc = Read(fs::path(VANTA_SOURCE_DIR) / "docs" / "bundle-format.md");
    const std::size_t section = doc.find("Layout components are authored");
    ASSERT_NE(section, std::string::npos);
    // Takes the first bare fence line after the sentence. The 4 skips the three backticks and the
    // line break: with open at 100 and close at 150, the JSON is the 46 characters from 104. Were
    // no fence found, open + 4 would wrap round to 3, and the assertion below stops the test
    // before substr uses it.
    const std::size_t open = doc.find("```\n", section), close = doc.find("\n```", open + 4);
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos);
    Source("VantaAssets/UI/Row.template.json", doc.substr(open + 4, close - open - 4));
    // The file must sit where the example's atlas and sprite name expect it. It is 20 wide, so the
    // width of 40 checked at the end can't have come from the sprite.
    SourcePng("VantaAssets/UI/Common.atlas/Coin.png", 20, 10);
    Pack(R"({"roots": ["VantaAssets/"], "bundles": [{"name": "common.awb", "files": ["VantaAssets/UI/Common.atlas"]},
                                                   {"name": "row.awb", "files": ["VantaAssets/UI/Row.template.json"]}]})");
    Assets::Initialize(Assets::ResourceLocation::Local);
    auto* tmpl = Assets::LoadAsset<engine::SceneObject>("UI/Row.template");
    ASSERT_NE(tmpl, nullptr);
    engine::SceneObject* row = engine::Engine::Instantiate(tmpl);
    auto* coin = row->transform()->Find("Coin")->sceneObject()->GetComponent<UIImage>();
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(coin->sprite(), Assets::LoadAsset<engine::Sprite>("UI/Common.atlas/Coin.png"));
    auto* group = row->GetComponent<ui::HorizontalLayoutGroup>();
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->childAlignment(), ui::LayoutAnchor::MiddleCenter);
    EXPECT_EQ(group->padding().left, 4);
    EXPECT_EQ(group->spacing(), 6);
    // Lays the row out at once, with no frame run, so the width can be read on the next line.
    ui::LayoutRebuilder::ForceRebuildLayoutImmediate(dynamic_cast<ui::RectTransform*>(row->transform()));
    EXPECT_EQ(dynamic_cast<ui::RectTransform*>(coin->transform())->rect().width, 40) << "the element's preferred width";
}

}  // namespace
}  // namespace vanta::test
