// Canvases: the screen overlay's placement, graphics in hierarchy order, nested
// canvases, groups and masks as raycast filters, the per-frame cycle's dirty
// tracking and batching.
#include <gtest/gtest.h>

#include <functional>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "ui_fixture.h"

namespace vanta::ui::test {
namespace {

// Builds small UI trees on a 200 by 100 screen, steps frames and compares what the canvases
// computed with values worked out by hand. A test creates a canvas, hangs images and filters below
// it, and calls Frame() so that placement, depth and batches are brought up to date. Ownership,
// graphics lists and raycasts are also read straight after a change, with no frame between, which
// checks that those answers do not wait for the cycle. The build, patch and re-batch counters run
// on from frame to frame, so the expected numbers depend on the earlier steps of the same test.
TEST_F(UiTest, OverlayCanvasCoversTheScreenAtItsScale) {
    Canvas* c = MakeCanvas();
    Frame();
    auto* rt = dynamic_cast<RectTransform*>(c->transform());
    ASSERT_NE(rt, nullptr);
    EXPECT_EQ(rt->rect(), (vanta::Rect{-100, -50, 200, 100}));
    EXPECT_EQ(rt->position(), (Vector3{100, 50, 0}));
    // The rectangle is measured in canvas units and the scale goes into localScale: 200 / 2 by 100
    // / 2 gives 100 by 50 units, each drawn two pixels wide.
    c->set_scaleFactor(2);
    Frame();
    EXPECT_EQ(rt->rect().size(), (Vector2{100, 50})) << "canvas units are two pixels each";
    EXPECT_EQ(rt->localScale(), (Vector3{2, 2, 2}));
    // Corner 2 is the top right one: half the rectangle times the scale plus the position, 50 * 2
    // + 100 = 200 and 25 * 2 + 50 = 100.
    auto world = rt->GetWorldCorners();
    EXPECT_EQ(world[2], (Vector3{200, 100, 0})) << "still the whole screen";
    c->set_scaleFactor(0);  // refused: a zero scale would fold the canvas
    EXPECT_FLOAT_EQ(c->scaleFactor(), 2);

    // A canvas on a plain transform becomes a rectangle.
    auto* plain = engine::SceneObject::Create("Plain")->AddComponent<Canvas>();
    EXPECT_NE(dynamic_cast<RectTransform*>(plain->transform()), nullptr);
}

// The canvas keeps its graphics list between calls: every change of what belongs
// to it shows in the next call, without a frame in between.
TEST_F(UiTest, CachedGraphicsListFollowsHierarchyChanges) {
    // One change to the tree and the names the list must hold right after it, in drawing order.
    // Every change takes the same three arguments, so that one loop can run them all.
    struct Case {
        const char* name;
        std::function<void(Canvas* root, Image* a, Image* b)> change;
        std::vector<const char*> expected;
    };
    // Each entry is a different way for the list to go stale: a graphic comes, goes, is switched
    // off, changes its place among its siblings or gets a nearer canvas of its own. A cache that
    // misses one of these signals fails under that entry's name.
    const Case cases[] = {
        {"Added", [](Canvas* root, Image*, Image*) { Add<Image>("N", root->transform(), {0, 0, 5, 5}); }, {"A", "B", "N"}},
        {"Disabled", [](Canvas*, Image* a, Image*) { a->set_enabled(false); }, {"B"}},
        {"Deactivated", [](Canvas*, Image*, Image* b) { b->sceneObject()->SetActive(false); }, {"A"}},
        {"Reordered", [](Canvas*, Image*, Image* b) { b->transform()->SetAsFirstSibling(); }, {"B", "A"}},
        {"MovedOut", [](Canvas*, Image* a, Image*) { a->transform()->SetParent(nullptr, false); }, {"B"}},
        {"Destroyed", [](Canvas*, Image*, Image* b) { engine::Engine::DestroyImmediate(b->sceneObject()); }, {"A"}},
        {"NestedCanvasTakesIt", [](Canvas*, Image* a, Image*) { a->sceneObject()->AddComponent<Canvas>(); }, {"B"}},
        {"CanvasDisabled", [](Canvas* root, Image*, Image*) { root->set_enabled(false); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once per test and not once per case, so each case starts over by hand. The
        // screen size and Install() have to come after the reset and before the first canvas is
        // made.
        vanta::TestResets::RunAll();
        engine::Screen::HostSetSize(kScreenW, kScreenH);
        Install();
        Canvas* root = MakeCanvas();
        auto* a = Add<Image>("A", root->transform(), {0, 0, 10, 10});
        auto* b = Add<Image>("B", root->transform(), {20, 0, 10, 10});
        Frame();
        // This read also fills the cached list. Without it the change below would meet an empty
        // cache, and the case would pass even if the change never invalidated anything.
        ASSERT_EQ(root->graphics().size(), 2u);
        c.change(root, a, b);
        std::vector<std::string> names;
        // The list is read again with no Frame() since the change; a frame here would hide a cache
        // that is refreshed only by the cycle.
        for (Graphic* g : root->graphics()) names.push_back(g->sceneObject()->name());
        EXPECT_EQ(names, std::vector<std::string>(c.expected.begin(), c.expected.end()));
    }
}

TEST_F(UiTest, RectangleOfATransform) {
    // RectTransform::Of has three answers to keep: null for a transform that is no rectangle, the
    // same object when a rectangle is passed through its base pointer, and null for null, so
    // callers may hand it a missing parent.
    engine::Transform* plain = engine::SceneObject::Create("Plain")->transform();
    RectTransform* rect = Rect("Rect");
    EXPECT_EQ(RectTransform::Of(plain), nullptr);
    EXPECT_EQ(RectTransform::Of(static_cast<engine::Transform*>(rect)), rect);
    EXPECT_EQ(RectTransform::Of(static_cast<engine::Transform*>(nullptr)), nullptr);
}

TEST_F(UiTest, GraphicsInHierarchyOrderAndNestedCanvases) {
    Canvas* root = MakeCanvas();
    // B sits below A while C and Nested are A's siblings, so walking the tree parent first gives
    // A, B, C and then D inside the nested canvas.
    auto* a = Add<Image>("A", root->transform(), {0, 0, 10, 10});
    auto* b = Add<Image>("B", a->transform(), {0, 0, 10, 10});
    auto* c = Add<Image>("C", root->transform(), {20, 0, 10, 10});
    auto* nestedObj = Rect("Nested", root->transform());
    Canvas* nested = nestedObj->sceneObject()->AddComponent<Canvas>();
    auto* d = Add<Image>("D", nestedObj, {40, 0, 10, 10});
    Frame();

    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{a, b, c}));
    EXPECT_EQ(nested->graphics(), (std::vector<Graphic*>{d}));
    EXPECT_EQ(d->canvas(), nested);
    EXPECT_EQ(nested->rootCanvas(), root);
    EXPECT_FALSE(nested->isRootCanvas());
    EXPECT_EQ(nested->drawUnit(), root) << "drawn with its root until it overrides sorting";
    // Depth counts through the whole draw unit and not per canvas: D is alone in the nested list
    // but still gets 3, after the root's 0, 1 and 2.
    EXPECT_EQ((std::vector<int>{a->depth(), b->depth(), c->depth(), d->depth()}), (std::vector<int>{0, 1, 2, 3}));

    c->transform()->SetAsFirstSibling();
    Frame();
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{c, a, b}));
    EXPECT_EQ((std::vector<int>{c->depth(), a->depth(), b->depth()}), (std::vector<int>{0, 1, 2}));

    // Overriding the sorting splits the nested canvas off into a draw unit of its own. Its depths
    // start again at 0, and its draw calls are counted on it and no longer on the root.
    nested->set_overrideSorting(true);
    nested->set_sortingOrder(5);
    Frame();
    EXPECT_EQ(nested->drawUnit(), nested);
    EXPECT_EQ(d->depth(), 0) << "first of its own unit";
    EXPECT_EQ(nested->drawCalls(), 1);

    b->set_enabled(false);
    Frame();
    EXPECT_EQ(root->graphics(), (std::vector<Graphic*>{c, a}));
    // A graphic that is not drawn has depth -1, so the value cannot be mistaken for that of the
    // first graphic, which is 0.
    EXPECT_EQ(b->depth(), -1);

    // Without its canvas a graphic has none; with the canvas back it finds it again.
    root->set_enabled(false);
    // Read without a frame: switching the canvas off must drop the graphic's remembered canvas at
    // once. The nested canvas then has no active canvas above it and becomes its own root.
    EXPECT_EQ(a->canvas(), nullptr);
    EXPECT_EQ(nested->rootCanvas(), nested);
    root->set_enabled(true);
    EXPECT_EQ(a->canvas(), root);
}

TEST_F(UiTest, RaycastAsksTheFiltersUpTheTree) {
    Canvas* root = MakeCanvas();
    RectTransform* panel = Rect("Panel", root->transform());
    panel->set_sizeDelta({100, 50});  // screen (50, 25) .. (150, 75)
    auto* group = panel->sceneObject()->AddComponent<CanvasGroup>();
    auto* img = Add<Image>("Img", panel, {0, 0, 200, 200});
    Frame();
    const Vector2 inside{60, 30}, outside{10, 10};
    EXPECT_TRUE(img->Raycast(inside, nullptr));
    // The image's own rectangle starts at the panel's corner (50, 25), so (10, 10) lies outside it
    // as well. Raycast still says yes: it asks the filters up the tree and leaves testing the
    // graphic's rectangle to its caller.
    EXPECT_TRUE(img->Raycast(outside, nullptr)) << "no filter looks at the point yet";

    group->set_blocksRaycasts(false);
    EXPECT_FALSE(img->Raycast(inside, nullptr));
    // A group that ignores its parents hides the groups above it.
    auto* inner = img->sceneObject()->AddComponent<CanvasGroup>();
    // The inner group sits on the image itself, so the walk meets it first. Ignoring its parents
    // makes it the last group asked, and the blocked panel group above no longer counts; its own
    // blocksRaycasts still does, as the next two lines show.
    inner->set_ignoreParentGroups(true);
    EXPECT_TRUE(img->Raycast(inside, nullptr));
    inner->set_blocksRaycasts(false);
    EXPECT_FALSE(img->Raycast(inside, nullptr));
    // Both groups are put out of play here, so that the answers below come from the masks alone.
    inner->set_enabled(false);
    group->set_blocksRaycasts(true);

    // A mask (with a graphic) stops raycasts outside its rectangle.
    panel->sceneObject()->AddComponent<Image>();
    auto* mask = panel->sceneObject()->AddComponent<Mask>();
    EXPECT_TRUE(img->Raycast(inside, nullptr));
    EXPECT_FALSE(img->Raycast(outside, nullptr));
    // The filters are asked on every call, so switching the mask off lets the outside point
    // through again without a frame. RectMask is then tried alone, with Mask still disabled, so
    // that only one of them can be the cause.
    mask->set_enabled(false);
    EXPECT_TRUE(img->Raycast(outside, nullptr));
    auto* rectMask = panel->sceneObject()->AddComponent<RectMask>();
    EXPECT_FALSE(img->Raycast(outside, nullptr));
    rectMask->set_enabled(false);

    // An overriding canvas ends the walk: the filters above it do not count.
    group->set_blocksRaycasts(false);
    auto* sub = img->sceneObject()->AddComponent<Canvas>();
    // The panel's group blocks again, which would give false on its own. The answer turns true
    // only because the walk stops at this canvas; without overrideSorting it would go on up to the
    // group.
    sub->set_overrideSorting(true);
    EXPECT_TRUE(img->Raycast(inside, nullptr));
    img->set_enabled(false);
    EXPECT_FALSE(img->Raycast(inside, nullptr)) << "a disabled graphic is never hit";
}

TEST_F(UiTest, OnlyDirtyGraphicsAreRebuiltAndRecolouringPatchesInPlace) {
    Canvas* root = MakeCanvas();
    std::vector<Image*> images;
    // The images stand 20 apart and are 10 wide, so none touch. They share the white texture and
    // the default material and land in one batch of 40 vertices, four for each image in list
    // order; the vertex indexes below rest on that.
    for (int i = 0; i < 10; ++i) images.push_back(Add<Image>("I", root->transform(), {i * 20.0f, 0, 10, 10}));
    Frame();
    for (Image* im : images) EXPECT_EQ(im->geometryBuilds(), 1);
    EXPECT_EQ(root->fullRebatches(), 1);
    Frame();
    for (Image* im : images) EXPECT_EQ(im->geometryBuilds(), 1) << "nothing changed";
    EXPECT_EQ(root->fullRebatches(), 1);

    images[3]->set_color(Color::red());
    Frame();
    EXPECT_EQ(images[3]->geometryBuilds(), 2);
    EXPECT_EQ(images[4]->geometryBuilds(), 1);
    EXPECT_EQ(root->fullRebatches(), 1) << "a colour change is patched into its batch";
    EXPECT_EQ(root->patchedGraphics(), 1);
    const CanvasBatch& b = root->batches().at(0);
    // Image 3 starts at vertex 3 * 4 = 12. The batch keeps its own colour array beside the mesh
    // that is drawn, and a patch has to write both; if only one were updated, the screen and the
    // batch data would disagree.
    EXPECT_EQ(b.colors.at(12), Color32(255, 0, 0, 255));
    EXPECT_EQ(b.mesh->colors32().at(12), Color32(255, 0, 0, 255));

    // A size change rebuilds the one graphic; nothing is drawn out of order in
    // this canvas, so its new bounds are patched in place too.
    images[5]->rectTransform()->set_sizeDelta({12, 12});
    Frame();
    EXPECT_EQ(images[5]->geometryBuilds(), 2);
    EXPECT_EQ(images[6]->geometryBuilds(), 1);
    EXPECT_EQ(root->fullRebatches(), 1);
    // A small move is patched.
    const int patched = root->patchedGraphics();
    // The counter is compared with the value read just before, because the earlier patches are
    // still in it. The move leaves the size alone and only shifts the vertices.
    images[4]->rectTransform()->set_anchoredPosition(images[4]->rectTransform()->anchoredPosition() + Vector2{2, 0});
    Frame();
    EXPECT_EQ(root->patchedGraphics(), patched + 1);
    EXPECT_EQ(root->fullRebatches(), 1);
    // Vertex 16 is the first of image 4 (4 * 4). It stood at 80 from the canvas's left edge, moved
    // by 2, and that edge is at -100 in canvas space, which gives -18.
    EXPECT_FLOAT_EQ(root->batches().at(0).positions.at(16).x, 4 * 20 + 2 - 100);
    // Moving an image out of its batch's bounds places its vertices again without rebuilding them.
    images[8]->rectTransform()->set_anchoredPosition({500, 0});
    Frame();
    // Still the build of the first frame: a graphic's mesh is relative to its own pivot, so moving
    // it changes only where the canvas places the vertices.
    EXPECT_EQ(images[8]->geometryBuilds(), 1);
    float xmax = -1e9f;
    // The image now spans 500 to 510 from the left edge, so the largest x in the batch must be its
    // right side, 410 in canvas space. A patch that kept the old placement would leave a smaller
    // maximum.
    for (Vector3 p : root->batches().at(0).positions) xmax = std::max(xmax, p.x);
    EXPECT_FLOAT_EQ(xmax, 510 - 100) << "canvas space: the canvas's origin is the screen's centre";
    EXPECT_EQ(root->fullRebatches(), 1);
    // Twice dirty in one frame: built once.
    images[7]->set_color(Color::blue());
    images[7]->set_color(Color::green());
    Frame();
    // One build from the first frame and one for both colour changes together. A count of 3 would
    // mean that each setter rebuilds, instead of marking the graphic for the next cycle.
    EXPECT_EQ(images[7]->geometryBuilds(), 2);
}

TEST_F(UiTest, AGraphicMovedToAnotherCanvasIsPatchedThere) {
    // The canvas it moves to batches first: the one it left must not undo that.
    Canvas* to = MakeCanvas("To");
    Canvas* from = MakeCanvas("From");
    auto* im = Add<Image>("I", from->transform(), {0, 0, 10, 10});
    Frame();
    // In the next frame the old canvas drops the image and the new one takes it in. If the old
    // canvas cleared the image's depth or batch place after the new one had set them, the patch
    // below would miss its target.
    im->transform()->SetParent(to->transform(), false);
    Frame();
    EXPECT_EQ(im->canvas(), to);
    EXPECT_EQ(to->drawCalls(), 1);
    EXPECT_EQ(from->drawCalls(), 0);
    // Read after the move, since taking the image in may itself cost a full batch. Only the colour
    // change that follows has to leave this number as it is.
    const int full = to->fullRebatches();
    im->set_color(Color::red());
    Frame();
    EXPECT_EQ(to->fullRebatches(), full);
    EXPECT_EQ(to->patchedGraphics(), 1);
    EXPECT_EQ(im->depth(), 0);
}

TEST_F(UiTest, AnInstantiatedScreenKeepsItsPlacementAndDraws) {
    Canvas* root = MakeCanvas("Screen");
    RectTransform* panel = Rect("Panel", root->transform());
    // Anchored to all four sides, the panel takes its size from the parent: 200 - 20 = 180 and 100
    // - 10 = 90. The copy can only arrive at 180 by 90 if its own canvas has been given the
    // screen's size.
    panel->set_anchorMin({0, 0});
    panel->set_anchorMax({1, 1});
    panel->set_sizeDelta({-20, -10});
    auto* im = Add<Image>("I", panel, {5, 6, 30, 20});
    im->set_color(Color::red());
    panel->sceneObject()->AddComponent<Mask>()->set_showMaskGraphic(false);
    panel->sceneObject()->AddComponent<Image>();
    Frame();

    engine::SceneObject* copy = engine::Engine::Instantiate(root->sceneObject());
    Frame();
    auto* cp = dynamic_cast<RectTransform*>(copy->transform()->Find("Panel"));
    ASSERT_NE(cp, nullptr);
    EXPECT_EQ(cp->anchorMax(), (Vector2{1, 1}));
    EXPECT_EQ(cp->sizeDelta(), (Vector2{-20, -10}));
    EXPECT_EQ(cp->rect().size(), (Vector2{180, 90})) << "against the copied canvas's screen size";
    auto* ci = dynamic_cast<RectTransform*>(copy->transform()->Find("Panel/I"));
    ASSERT_NE(ci, nullptr);
    EXPECT_EQ(ci->anchoredPosition(), (Vector2{5, 6}));
    Canvas* cc = copy->GetComponent<Canvas>();
    ASSERT_NE(cc, nullptr);
    EXPECT_EQ(cc->drawCalls(), root->drawCalls());
    // Batch 0 is the mask's stencil write, so the masked child is batch 1. Its red shows that the
    // colour was copied along with the placement.
    EXPECT_EQ(cc->batches().at(1).colors.at(0), Color32(255, 0, 0, 255));
}

TEST_F(UiTest, NeighboursSharingMaterialAndTextureBatch) {
    Canvas* root = MakeCanvas();
    auto* texA = engine::Texture2D::Create("a", 4, 4);
    auto* texB = engine::Texture2D::Create("b", 4, 4);
    auto* sa = engine::Sprite::Create(texA, {0, 0, 4, 4});
    auto* sb = engine::Sprite::Create(texB, {0, 0, 4, 4});
    struct Case {
        const char* name;
        std::vector<std::pair<int, vanta::Rect>> images;  // sprite (0 a, 1 b, 2 none), placement
        int batches;
    };
    // The rule behind the counts: an image may join an earlier batch with its texture if it
    // overlaps none of the graphics drawn in between. In the fifth case the last image spans 52 to
    // 58 and meets the b at 50 to 60, so it cannot go back to the first a and makes a fourth
    // batch. At 70 it meets nothing, joins the first a, and three remain.
    const Case cases[] = {
        {"one texture", {{0, {0, 0, 10, 10}}, {0, {20, 0, 10, 10}}, {0, {40, 0, 10, 10}}}, 1},
        {"alternating, apart: reordered into two", {{0, {0, 0, 10, 10}}, {1, {20, 0, 10, 10}}, {0, {40, 0, 10, 10}}, {1, {60, 0, 10, 10}}}, 2},
        {"alternating, overlapping: order kept", {{0, {0, 0, 30, 10}}, {1, {20, 0, 30, 10}}, {0, {40, 0, 30, 10}}}, 3},
        {"untextured images share the white texture", {{2, {0, 0, 10, 10}}, {2, {20, 0, 10, 10}}}, 1},
        {"an overlap further back still blocks", {{0, {0, 0, 10, 10}}, {1, {50, 0, 10, 10}}, {2, {20, 0, 10, 10}}, {0, {52, 0, 6, 10}}}, 4},
        {"past what it does not overlap", {{0, {0, 0, 10, 10}}, {1, {50, 0, 10, 10}}, {2, {20, 0, 10, 10}}, {0, {70, 0, 10, 10}}}, 3},
        // Row two's a at 40 lies inside the outline of row one's b cells (20..70) but meets none of them.
        {"a grid of two kinds, apart: one batch each",
         {{0, {0, 0, 10, 10}}, {1, {20, 0, 10, 10}}, {0, {40, 0, 10, 10}}, {1, {60, 0, 10, 10}},
          {0, {0, 20, 10, 10}}, {1, {20, 20, 10, 10}}, {0, {40, 20, 10, 10}}, {1, {60, 20, 10, 10}}}, 2},
        {"a grid cell that meets one of the other kind keeps its order",
         {{0, {0, 0, 10, 10}}, {1, {20, 0, 10, 10}}, {0, {40, 0, 10, 10}}, {1, {60, 0, 10, 10}},
          {0, {62, 5, 10, 10}}}, 3},
    };
    for (const Case& c : cases) {
        // The canvas and the sprites serve all the cases, so the images of the case before have to
        // go first; left in place, they would add to the next count.
        for (Graphic* g : root->graphics()) engine::Engine::DestroyImmediate(g->sceneObject());
        for (auto& [sprite, place] : c.images) {
            auto* im = Add<Image>("I", root->transform(), place);
            // Index 2 leaves the image without a sprite. It then draws with the shared white
            // texture, which acts as a third kind beside a and b.
            if (sprite < 2) im->set_sprite(sprite == 0 ? sa : sb);
        }
        Frame();
        EXPECT_EQ(root->drawCalls(), c.batches) << c.name;
    }
}

// A graphic drawn before a later one that moved past its batch is patched in
// place only while it stays clear of that one.
TEST_F(UiTest, AMoveOntoAGraphicDrawnOutOfOrderRebatches) {
    // A0 and A1 share a texture and B0 stands between them in the hierarchy. As long as B0 and A1
    // do not overlap, A1 may be drawn early with A0. That makes two batches, and it is correct
    // only while the two stay apart.
    Canvas* root = MakeCanvas();
    auto* sa = engine::Sprite::Create(engine::Texture2D::Create("a", 4, 4), {0, 0, 4, 4});
    auto* sb = engine::Sprite::Create(engine::Texture2D::Create("b", 4, 4), {0, 0, 4, 4});
    auto* a0 = Add<Image>("A0", root->transform(), {0, 0, 10, 10});
    auto* b0 = Add<Image>("B0", root->transform(), {20, 0, 10, 10});
    auto* a1 = Add<Image>("A1", root->transform(), {40, 0, 10, 10});
    a0->set_sprite(sa);
    b0->set_sprite(sb);
    a1->set_sprite(sa);
    Frame();
    ASSERT_EQ(root->drawCalls(), 2) << "A1 joins A0, drawn before B0";
    const int full = root->fullRebatches();
    struct Case {
        const char* name;
        Image* moved;
        Vector2 to;
        bool rebatched;
        int batches;
    };
    // The cases build on each other. After the second, A1 covers 40 to 50 by 30 to 40; the third
    // puts B0 at (42, 30) on top of it, so A1 has to be drawn after B0 and the order becomes A0,
    // B0, A1. The fourth takes B0 away again, and the three batches stay because that order is
    // still correct, though two would do.
    const Case cases[] = {
        {"B0 moves clear of A1: patched", b0, {20, 20}, false, 2},
        {"A1, drawn out of order, moves: re-batched", a1, {40, 30}, true, 2},
        {"B0 moves onto A1, which must stay above it: re-batched", b0, {42, 30}, true, 3},
        {"B0 moves away again: patched, the kept order is still right", b0, {20, 0}, false, 3},
    };
    int expected = full;
    for (const Case& c : cases) {
        c.moved->rectTransform()->set_anchoredPosition(c.to);
        Frame();
        // The expected total carries over from case to case, as the canvas's counter does.
        if (c.rebatched) ++expected;
        EXPECT_EQ(root->fullRebatches(), expected) << c.name;
        EXPECT_EQ(root->drawCalls(), c.batches) << c.name;
    }
}

TEST_F(UiTest, DestroyedTextureOrMaterialFallsBack) {
    Canvas* root = MakeCanvas();
    auto* tex = engine::Texture2D::Create("t", 4, 4);
    auto* im = Add<Image>("I", root->transform(), {0, 0, 10, 10});
    im->set_sprite(engine::Sprite::Create(tex, {0, 0, 4, 4}));
    auto* mat = engine::Material::Create(engine::Shader::Find("UI/Default"));
    im->set_material(mat);
    Frame();
    ASSERT_EQ(root->drawCalls(), 1);
    EXPECT_EQ(root->batches()[0].texture.get(), tex);
    // The image itself is not touched after this, so the next frame has to notice on its own that
    // the texture and the material are gone, and still draw the image once with the shared
    // defaults.
    engine::Engine::DestroyImmediate(tex);
    engine::Engine::DestroyImmediate(mat);
    Frame();
    ASSERT_EQ(root->drawCalls(), 1);
    EXPECT_EQ(root->batches()[0].texture.get(), Graphic::whiteTexture());
    EXPECT_EQ(root->batches()[0].material.get(), Graphic::defaultGraphicMaterial());
    EXPECT_TRUE(errors.empty());
}

TEST_F(UiTest, RectMaskClipsAndCulls) {
    Canvas* root = MakeCanvas();
    RectTransform* view = Rect("View", root->transform());
    view->set_anchorMin({0, 0});
    view->set_anchorMax({0, 0});
    view->set_pivot({0, 0});
    view->set_sizeDelta({50, 50});
    view->set_anchoredPosition({0, 0});  // canvas space: (-100, -50) .. (-50, 0)
    view->sceneObject()->AddComponent<RectMask>();
    auto* inside = Add<Image>("In", view, {10, 10, 10, 10});
    auto* across = Add<Image>("Across", view, {40, 10, 20, 10});
    auto* outside = Add<Image>("Out", view, {60, 10, 10, 10});
    Frame();
    // A rect mask needs no stencil passes: it cuts the vertices themselves, so everything stays in
    // one batch. The crossing image runs from 40 to 60 in the view and is cut at 50, which is -50
    // in canvas space; the one at 60 lies wholly outside and adds no vertices.
    ASSERT_EQ(root->drawCalls(), 1);
    const CanvasBatch& b = root->batches()[0];
    float xmax = -1e9f;
    for (Vector3 p : b.positions) xmax = std::max(xmax, p.x);
    EXPECT_FLOAT_EQ(xmax, -50) << "the crossing image is cut at the mask's edge";
    EXPECT_EQ(b.graphics, 2) << "the outside one is culled";
    (void)inside;
    (void)across;
    (void)outside;
}

TEST_F(UiTest, StencilMaskDrawsInOrderWithItsOwnMaterials) {
    Canvas* root = MakeCanvas();
    auto* maskImg = Add<Image>("Mask", root->transform(), {0, 0, 50, 50});
    maskImg->sceneObject()->AddComponent<Mask>();
    auto* child = Add<Image>("Child", maskImg->transform(), {0, 0, 80, 80});
    auto* after = Add<Image>("After", root->transform(), {120, 0, 10, 10});
    Frame();
    // mask write, child (stencil test), mask pop, the image after it
    ASSERT_EQ(root->drawCalls(), 4);
    const auto& bs = root->batches();
    // The write pass raises the stencil to 1 under the mask, the child draws only where it equals
    // 1, and the pop pass lowers it again before the next sibling. That order has to hold, so the
    // image after the mask keeps its own batch although it touches nothing.
    EXPECT_EQ(bs[0].material->renderState().stencil.pass, engine::StencilOp::IncrementSaturate);
    EXPECT_EQ(bs[1].material->renderState().stencil.compare, engine::CompareFunction::Equal);
    EXPECT_EQ(bs[1].material->renderState().stencil.reference, 1);
    EXPECT_EQ(bs[2].material->renderState().stencil.pass, engine::StencilOp::DecrementSaturate);
    EXPECT_EQ(bs[3].material.get(), Graphic::defaultGraphicMaterial());
    EXPECT_EQ(bs[2].colors.at(0).a, 0) << "the pop pass writes no colour";
    EXPECT_EQ(child->stencilDepth(), 1);
    EXPECT_EQ(after->stencilDepth(), 0);
}

TEST_F(UiTest, GroupAlphaMultipliesIntoTheVertices) {
    Canvas* root = MakeCanvas();
    RectTransform* panel = Rect("Panel", root->transform());
    auto* group = panel->sceneObject()->AddComponent<CanvasGroup>();
    auto* im = Add<Image>("I", panel, {0, 0, 10, 10});
    im->set_color({1, 1, 1, 0.5f});
    group->set_alpha(0.5f);
    Frame();
    ASSERT_EQ(root->drawCalls(), 1);
    // The image's 0.5 times the group's 0.5 is 0.25, and 0.25 * 255 = 63.75 rounds to 64.
    // GroupAlpha below gives the groups' part alone, without the image's own colour, hence 0.5.
    EXPECT_EQ(root->batches()[0].colors[0].a, 64);
    EXPECT_FLOAT_EQ(CanvasGroup::GroupAlpha(im->transform()), 0.5f);
    EXPECT_FALSE(CanvasGroup::AllowsInteraction(im->transform()) == false);
    group->set_interactable(false);
    EXPECT_FALSE(CanvasGroup::AllowsInteraction(im->transform()));
}

TEST_F(UiTest, RebuildQueuesRunInOrderAndDropDestroyedElements) {
    // Stands in for a graphic or layout element and writes down each call as name and phase
    // number, so one list shows both the order of the phases and the order within a phase. The
    // transform is held through an ObjRef, because it may be destroyed while the probe is still
    // queued.
    struct Probe : CanvasElement {
        Probe(std::vector<std::string>* l, std::string n) : log(l), name(std::move(n)) {}
        engine::ObjRef<engine::Transform> t;
        std::vector<std::string>* log;
        std::string name;
        void Rebuild(CanvasUpdate p) override { log->push_back(name + ":" + std::to_string(static_cast<int>(p))); }
        engine::Transform* elementTransform() const override { return t.get(); }
    };
    std::vector<std::string> log;
    RectTransform* top = Rect("Top");
    RectTransform* deep = Rect("Deep", Rect("Mid", top));
    Probe a(&log, "top"), b(&log, "deep");
    a.t = top;
    b.t = deep;
    EXPECT_TRUE(CanvasUpdateRegistry::RegisterForLayoutRebuild(&a));
    EXPECT_TRUE(CanvasUpdateRegistry::RegisterForLayoutRebuild(&b));
    EXPECT_FALSE(CanvasUpdateRegistry::RegisterForLayoutRebuild(&a)) << "queued once";
    CanvasUpdateRegistry::PerformLayoutUpdate();
    // Every element finishes a phase before the next phase starts. Within a phase the deeper
    // element goes first although it was registered second, so the order follows the tree and not
    // the calls.
    EXPECT_EQ(log, (std::vector<std::string>{"deep:0", "top:0", "deep:1", "top:1", "deep:2", "top:2"}));

    log.clear();
    CanvasUpdateRegistry::RegisterForGraphicRebuild(&a);
    CanvasUpdateRegistry::RegisterForGraphicRebuild(&b);
    // Destroyed after it was queued and before the queue runs. The probe itself still lives, only
    // its transform is gone, and the registry has to skip it rather than call Rebuild.
    engine::Engine::DestroyImmediate(deep->sceneObject());
    CanvasUpdateRegistry::PerformGraphicUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"top:3", "top:4"}));
}

}  // namespace
}  // namespace vanta::ui::test
