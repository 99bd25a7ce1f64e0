// The draw list on the CPU: sorting and merging into batches. No GPU needed.
#include "platform/render/draw_list.h"
#include "render_fixture.h"
#include "scene_helpers.h"

namespace vanta::render::test {
namespace {

using engine::Material;

// Drives the draw list by hand: Begin takes the eye position and its forward, items are added, and
// Build sorts them and joins neighbours with equal state into batches, so batches and vertices are
// read after it. The last test stops before Build and looks at the collected item itself, to see
// what a sprite renderer hands over from one frame to the next.
class DrawListTest : public RenderTest {
protected:
    void Quad(DrawList& l, Material* m, engine::Texture* t, float z, int layer = 0, int order = 0) {
        Vector3 w[4] = {{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}};
        Vector2 uv[4] = {};
        l.AddQuad(m, t, w, uv, Color32(255, 255, 255, 255), layer, order);
    }
};

// Depths from the eye are 15, 11, 13 and 19. The last quad is the farthest and has the lowest
// order, yet it is drawn last because its layer is compared first. Textures alternate in the
// sorted result, so nothing merges.
TEST_F(DrawListTest, TransparentSortsByLayerThenOrderThenBackToFront) {
    DrawList l;
    l.Begin({0, 0, -10}, {0, 0, 1});
    Material* m = Transparent(Color::white());
    auto* a = SolidTexture(1, 1, Color32(1, 1, 1, 1));
    auto* b = SolidTexture(1, 1, Color32(2, 2, 2, 2));
    Quad(l, m, a, 5);        // 0: far
    Quad(l, m, b, 1);        // 1: near
    Quad(l, m, a, 3, 0, 1);  // 2: higher order, drawn after both
    Quad(l, m, b, 9, 1, -3); // 3: higher layer, drawn last
    l.Build();
    ASSERT_EQ(l.batches().size(), 4u);
    EXPECT_EQ(l.batches()[0].texture, a);
    EXPECT_EQ(l.batches()[1].texture, b);
    EXPECT_EQ(l.batches()[2].texture, a);
    EXPECT_EQ(l.batches()[3].texture, b);
    // The far quad's vertices come first.
    EXPECT_FLOAT_EQ(l.vertices()[0].position[2], 5);
    EXPECT_FLOAT_EQ(l.vertices()[4].position[2], 1);
}

TEST_F(DrawListTest, OpaqueGroupsByMaterialAndTextureAndMergesRuns) {
    DrawList l;
    l.Begin({0, 0, -10}, {0, 0, 1});
    Material* m1 = Unlit(Color::white());
    Material* m2 = Unlit(Color::red());
    auto* t = SolidTexture(1, 1, Color32(1, 1, 1, 1));
    for (int i = 0; i < 6; ++i) Quad(l, i % 2 ? m1 : m2, t, static_cast<float>(i));
    l.Build();
    EXPECT_EQ(l.batches().size(), 2u);  // interleaved, yet two state groups
    EXPECT_EQ(l.batches()[0].items + l.batches()[1].items, 6);
    EXPECT_EQ(l.indices().size(), 36u);
    // Passing false keeps one batch per item, and a second Build replaces the first result: 6
    // batches, not 2 + 6.
    l.Build(false);
    EXPECT_EQ(l.batches().size(), 6u);
}

TEST_F(DrawListTest, QueueOrdersBeforeEverythingAndBrokenItemsAreDropped) {
    DrawList l;
    l.Begin({}, {0, 0, 1});
    Material* opaque = Unlit(Color::white());
    Material* transparent = Transparent(Color::white());
    Material* dead = Unlit(Color::white());
    Quad(l, transparent, nullptr, 1);
    Quad(l, opaque, nullptr, 1);
    Quad(l, dead, nullptr, 1);
    Quad(l, nullptr, nullptr, 1);
    engine::Mesh* mesh = QuadMesh();
    l.AddMesh(opaque, mesh, 5, Matrix4x4::identity());  // no such sub-mesh
    // Destroyed after it was added, so only a check made later than AddQuad can catch it. With the
    // null material and the missing sub-mesh that makes 3 skipped; a null texture does not count
    // as broken.
    engine::Engine::DestroyImmediate(dead);
    l.Build();
    EXPECT_EQ(l.skipped(), 3);
    ASSERT_EQ(l.batches().size(), 2u);
    EXPECT_EQ(l.batches()[0].material, opaque);
    EXPECT_EQ(l.batches()[1].material, transparent);
}

TEST_F(DrawListTest, SmallMeshesMergeLargeOnesDrawAlone) {
    DrawList l;
    l.Begin({}, {0, 0, 1});
    Material* m = Unlit(Color::white());
    engine::Mesh* small = QuadMesh();
    engine::Mesh* large = engine::Mesh::Create("large");
    // One vertex over the limit but a single triangle, so it is the vertex count that keeps this
    // mesh out of merging.
    large->SetVertices(std::vector<Vector3>(DrawList::kMaxMergedVertices + 1));
    large->SetTriangles({0, 1, 2});
    l.AddMesh(m, small, 0, Matrix4x4::Translate({1, 0, 0}));
    l.AddMesh(m, small, 0, Matrix4x4::Translate({2, 0, 0}));
    l.AddMesh(m, large, 0, Matrix4x4::identity());
    l.Build();
    ASSERT_EQ(l.batches().size(), 2u);
    // A merged batch has a null mesh, a lone one keeps its own; looking that up avoids relying on
    // their order.
    int merged = l.batches()[0].mesh ? 1 : 0;
    EXPECT_EQ(l.batches()[merged].items, 2);
    EXPECT_EQ(l.batches()[1 - merged].mesh, large);
    // Merged vertices are in world space.
    EXPECT_FLOAT_EQ(l.vertices()[0].position[0] + l.vertices()[4].position[0], 0.5f + 1.5f);
}

// The sprite renderer keeps its local quad between frames: every change that
// moves a corner or a UV must still show.
TEST_F(DrawListTest, SpriteChangesReachTheQuadBetweenFrames) {
    auto* tex = engine::Texture2D::Create("t", 4, 2);
    auto* a = engine::Sprite::Create(tex, Rect(0, 0, 4, 2), {0, 0}, 2);
    auto* b = engine::Sprite::Create(tex, Rect(0, 0, 2, 2), {0, 0}, 2);
    SpriteRenderer* r = SpriteObject(a, {});
    auto quad = [&] {
        DrawList l;
        l.Begin({0, 0, -10}, {0, 0, 1});
        r->Collect(l);
        // Each call fills a fresh list from the same renderer, so a stale corner or UV can only
        // come from what the renderer kept.
        return l.items().at(0);
    };
    DrawItem d = quad();
    EXPECT_FLOAT_EQ(d.quad[2].x, 2);
    EXPECT_FLOAT_EQ(d.uv[0].x, 0);
    r->set_flipX(true);
    d = quad();
    // The flip mirrors about the pivot at x 0: 4 pixels at 2 per unit now reach to -2.
    EXPECT_FLOAT_EQ(d.quad[0].x, -2);
    EXPECT_FLOAT_EQ(d.uv[0].x, 1);
    r->set_sprite(b);
    d = quad();
    EXPECT_FLOAT_EQ(d.quad[0].x, -1);
    EXPECT_FLOAT_EQ(d.uv[0].x, 0.5f);  // b is the left half of the texture, flipped
    EXPECT_FLOAT_EQ(d.uv[1].x, 0);
    r->set_color(Color(1, 0, 0, 1));
    EXPECT_EQ(quad().color, Color32(255, 0, 0, 255));
    // No setter of the renderer is called here, so it has to notice the new size itself: b's right
    // edge goes from 2/4 to 2/8.
    tex->LoadImage(engine::EncodePNG(8, 2, std::vector<Color32>(16)));  // the texture grows: UVs shrink
    d = quad();
    EXPECT_FLOAT_EQ(d.uv[0].x, 0.25f);
}

}  // namespace
}  // namespace vanta::render::test
