// Every JSON example of docs/bundle-format.md packs and loads: the examples are
// read from the document itself, so the two cannot drift apart.
#include "pack_fixture.h"
#include "platform/engine/assets/animation_clip.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/scene_asset.h"
#include "platform/engine/assets/sprite.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/controls/button.h"
#include "platform/ui/controls/controls.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_graphic.h"
#include "platform/ui/ui.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "vanta/locale/localizable.h"

namespace vanta::test {
namespace {

// The examples name UI components, the screen example a button too.
const bool kUITypes = [] {
    // Runs during static initialisation, before any test starts; the constant exists only to make
    // that happen.
    ui::RegisterComponentTypes();
    ui::RegisterControlTypes();
    return true;
}();

// The ```json blocks of the document, in order.
std::vector<std::string> JsonBlocks(const std::string& markdown) {
    std::vector<std::string> out;
    // The opening marker includes the line break after it and the closing one the break before it,
    // so a block that holds just {} is returned as those two characters.
    const std::string open = "```json\n", close = "\n```";
    for (std::size_t at = markdown.find(open); at != std::string::npos; at = markdown.find(open, at)) {
        at += open.size();
        std::size_t end = markdown.find(close, at);
        // A block that is never closed ends the scan and is left out.
        if (end == std::string::npos) break;
        out.push_back(markdown.substr(at, end - at));
        // Continues behind the closing fence, so a fence is not searched twice.
        at = end + close.size();
    }
    return out;
}

// Adds nothing to the fixture; it gives the test suite its own name.
class DocsExamples : public PackedWorld {};

TEST_F(DocsExamples, EveryJsonExamplePacksAndLoads) {
    // The language table is loaded as a Localizable further down, so the type is registered before
    // anything is packed.
    Localizable::RegisterAssetType();
    const std::string doc = Read(fs::path(VANTA_SOURCE_DIR) / "docs" / "bundle-format.md");
    const std::vector<std::string> blocks = JsonBlocks(doc);
    // A lower bound, so the document may gain examples. One of a new kind fails in the loop below
    // until it gets a branch and a path there.
    ASSERT_GE(blocks.size(), 7u) << "manifest, template, scene, shader, language table, material, mesh";

    // Each example is the file of its kind that the manifest example lists.
    std::string manifest;
    std::vector<std::string> placed;
    // Writes the example as a source file and records its path for the checks against the
    // manifest.
    auto place = [&](const std::string& path, const std::string& text) {
        Source(path, text);
        placed.push_back(path);
    };
    for (const std::string& b : blocks) {
        // An example is recognised by the first key that matches, so the order matters:
        // distinctive keys come first, and "name", which manifests, scenes and templates carry
        // too, comes last. "Canvas" is tried before "components" so that a screen template is not
        // taken for the login template.
        if (b.find("\"bundles\"") != std::string::npos) manifest = b;
        else if (b.find("\"vertices\"") != std::string::npos) place("VantaAssets/Models/Quad.mesh.json", b);
        else if (b.find("\"renderQueue\"") != std::string::npos) place("VantaAssets/UI/Glow.mat.json", b);
        else if (b.find("\"strings\"") != std::string::npos) place("VantaAssets/Lang/en.lang.asset", b);
        else if (b.find("\"roots\"") != std::string::npos) place("VantaAssets/Scenes/Battle.kiln.json", b);
        else if (b.find("\"Canvas\"") != std::string::npos) place("VantaAssets/UI/Shop.template.json", b);
        else if (b.find("\"components\"") != std::string::npos) place("VantaAssets/UI/Login.template.json", b);
        else if (b.find("\"curves\"") != std::string::npos) place("VantaAssets/Anim/Walk.clip.json", b);
        else if (b.find("\"layers\"") != std::string::npos) place("VantaAssets/Anim/Hero.controller.json", b);
        else if (b.find("\"name\"") != std::string::npos) place("Shaders/UI-Glow.shader.json", b);
        else ADD_FAILURE() << "an example of no known kind:\n" << b;
    }
    ASSERT_FALSE(manifest.empty());
    // Each block but the manifest becomes a file: ten blocks must give nine. A second manifest
    // example would break the count.
    EXPECT_EQ(placed.size(), blocks.size() - 1) << "one file per example";
    SourcePng("VantaAssets/UI/Icon.png", 16, 16);
    SourcePng("VantaAssets/UI/Frame.png", 32, 32);
    Source("Lua/Main.lua", "return 1");
    Source("Lua/Big.lua", "return 2");
    // The other direction: a path chosen in the loop above must also occur in the manifest's text,
    // or the example would never be packed.
    for (const std::string& p : placed)
        EXPECT_NE(manifest.find(p), std::string::npos) << "the manifest example lists " << p;

    pack::Result r = Pack(manifest);
    // The message is evaluated only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();

    // Follows Pack, since the loads below need the bundles that it writes.
    Assets::Initialize(Assets::ResourceLocation::Local);
    auto* login = Assets::LoadAsset<engine::SceneObject>("UI/Login");
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(login->name(), "Login");
    EXPECT_EQ(login->layer(), 5);
    auto* image = login->GetComponent<ui::Image>();
    ASSERT_NE(image, nullptr);
    // Sprite and material are files of their own, so non-null pointers show that references
    // between the examples were resolved.
    EXPECT_NE(image->sprite(), nullptr);
    EXPECT_NE(image->material(), nullptr);
    auto* title = login->transform()->Find("Title");
    ASSERT_NE(title, nullptr);
    ASSERT_NE(title->sceneObject()->GetComponent<ui::Text>(), nullptr);
    EXPECT_EQ(title->sceneObject()->GetComponent<ui::Text>()->text(), "Hello");

    // The screen: a canvas scaled against its design size, a panel stretched with
    // a margin, a title along its top.
    auto* shop = Assets::LoadAsset<engine::SceneObject>("UI/Shop");
    ASSERT_NE(shop, nullptr);
    auto* canvas = shop->GetComponent<ui::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->sortingOrder(), 10);
    ASSERT_NE(shop->GetComponent<ui::CanvasScaler>(), nullptr);
    EXPECT_EQ(shop->GetComponent<ui::CanvasScaler>()->referenceResolution(), (Vector2{720, 1280}));
    // Find returns the base transform type; the cast also proves that the panel was built with a
    // RectTransform.
    auto* panel = dynamic_cast<ui::RectTransform*>(shop->transform()->Find("Panel"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->anchorMax(), (Vector2{1, 1}));
    // The negative size is the margin: 40 less than the stretched size on each axis, so a parent
    // of 720 by 1280 leaves 680 by 1240.
    EXPECT_EQ(panel->sizeDelta(), (Vector2{-40, -40}));
    EXPECT_EQ(panel->sceneObject()->GetComponent<ui::Image>()->type(), ui::Image::Type::Sliced);
    auto* shopTitle = dynamic_cast<ui::RectTransform*>(shop->transform()->Find("Panel/Title"));
    ASSERT_NE(shopTitle, nullptr);
    EXPECT_EQ(shopTitle->anchoredPosition(), (Vector2{0, -20}));
    // The Chinese characters check that text beyond ASCII survives packing and loading unchanged.
    EXPECT_EQ(shopTitle->sceneObject()->GetComponent<ui::Text>()->text(), "商店 Shop");
    auto* buy = shop->transform()->Find("Panel/Buy");
    ASSERT_NE(buy, nullptr);
    ASSERT_NE(buy->sceneObject()->GetComponent<ui::Button>(), nullptr) << "the real button";
    // A copy in the scene wakes up with its image as the button's target.
    engine::SceneObject* shopCopy = engine::Engine::Instantiate(shop);
    engine::SceneObject* placedBuy = shopCopy->transform()->Find("Panel/Buy")->sceneObject();
    EXPECT_EQ(placedBuy->GetComponent<ui::Button>()->targetGraphic(), placedBuy->GetComponent<ui::Image>());

    // The source is Glow.mat.json, but the asset is addressed without ".json". The remaining
    // ".mat" counts as an extension, so no ".template" is appended as it is for "UI/Login".
    auto* glow = Assets::LoadAsset<engine::Material>("UI/Glow.mat");
    ASSERT_NE(glow, nullptr);
    ASSERT_NE(glow->shader(), nullptr);
    // The name comes from inside the shader's JSON; the file is called UI-Glow, with a dash.
    EXPECT_EQ(glow->shader()->name(), "UI/Glow");
    EXPECT_EQ(glow->GetFloat("_Power"), 2);
    EXPECT_TRUE(glow->IsKeywordEnabled("GLOW_ON"));

    auto* frame = Assets::LoadAsset<engine::Sprite>("UI/Frame.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->border(), Vector4(8, 8, 8, 8));
    EXPECT_NE(Assets::LoadAsset<engine::Mesh>("Models/Quad.mesh"), nullptr);
    auto* battle = Assets::LoadAsset<engine::SceneAsset>("Scenes/Battle.kiln");
    ASSERT_NE(battle, nullptr);
    EXPECT_EQ(battle->sceneName(), "Battle");
    auto* lang = Assets::LoadAsset<Localizable>("Lang/en.lang.asset");
    ASSERT_NE(lang, nullptr);
    // Fatal on a mismatch, because the next line indexes into the list.
    ASSERT_EQ(lang->strings.size(), 2u);
    EXPECT_EQ(lang->strings[0].value, "Hello");
    auto* walk = Assets::LoadAsset<engine::AnimationClip>("Anim/Walk.clip");
    ASSERT_NE(walk, nullptr);
    EXPECT_TRUE(walk->isLooping());
    auto* hero = Assets::LoadAsset<engine::AnimatorController>("Anim/Hero.controller");
    ASSERT_NE(hero, nullptr);
    ASSERT_EQ(hero->layers().size(), 2u);
    // The controller's state must point at the very clip object loaded above, not at a second copy
    // of it.
    EXPECT_EQ(hero->layers()[0].states[1].clip.get(), walk);
    EXPECT_FALSE(Logged(engine::LogType::Error, "")) << "nothing failed on the way";
}

}  // namespace
}  // namespace vanta::test
