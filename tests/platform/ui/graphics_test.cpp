// Image geometry per type against hand-computed corners, raw images, mesh
// graphics, mesh effects, the canvas scaler's modes and the vertex helper.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/image.h"
#include "platform/ui/mesh_effects.h"
#include "platform/ui/mesh_graphic.h"
#include "ui_fixture.h"

namespace vanta::ui::test {
namespace {

// Checks the vertices that UI graphics produce by reducing a mesh to two things that are easy to
// work out by hand: its total area and the distinct coordinates along one axis. The image tests
// share a fixture with a 200 by 100 image and a 100 by 100 texture; they set properties, call
// Built() to step a frame, and measure the mesh. Raw images, mesh graphics and effects go through
// the same frame step. The scaler's arithmetic and the vertex helper are mostly called directly,
// since they need no frame to give a result.
float Area(const VertexHelper& vh) {
    float a = 0;
    const auto& v = vh.vertices();
    const auto& ix = vh.indices();
    for (std::size_t i = 0; i + 2 < ix.size(); i += 3) {
        Vector3 p = v[ix[i]].position, q = v[ix[i + 1]].position, r = v[ix[i + 2]].position;
        // Half the cross product of two edges. The absolute value makes the winding irrelevant,
        // and triangles that overlap count twice, so a mesh that covers a part two times comes out
        // too large.
        a += std::fabs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

// The two flags pick the stream: x chooses the axis and uv the texture coordinate instead of the
// position, so (false, true) collects uv0.y. The result is sorted, so tests do not depend on the
// order in which vertices are added.
std::vector<float> Distinct(const VertexHelper& vh, bool x, bool uv) {
    std::vector<float> out;
    for (const UIVertex& v : vh.vertices()) {
        float f = uv ? (x ? v.uv0.x : v.uv0.y) : (x ? v.position.x : v.position.y);
        // Rounding to thousandths merges values that differ only by float error, so the exact
        // comparisons here and in the tests work: something close to 0.1 becomes 100 / 1000, the
        // same float as 0.1f.
        f = std::round(f * 1000) / 1000;
        if (std::find(out.begin(), out.end(), f) == out.end()) out.push_back(f);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// One image whose rectangle is twice as wide as its texture, with two sprites over the same
// texture: one with a 10 pixel border on each side and one without. The image has no sprite until
// a test picks one.
class ImageGeometry : public UiTest {
protected:
    // The base SetUp has to come first: it resets the engine, and the canvas, texture and sprites
    // made here must belong to the state after that reset.
    void SetUp() override {
        UiTest::SetUp();
        canvas = MakeCanvas();
        tex = engine::Texture2D::Create("t", 100, 100);
        bordered = engine::Sprite::Create(tex, {0, 0, 100, 100}, {0.5f, 0.5f}, 100, {10, 10, 10, 10});
        plain = engine::Sprite::Create(tex, {0, 0, 100, 100});
        image = Add<Image>("I", canvas->transform(), {0, 0, 200, 100});
    }
    // Setters only mark the image, and its mesh is built in the frame, so a test calls this after
    // its changes. The result refers to the image's own mesh and is not a snapshot.
    const VertexHelper& Built() {
        Frame();
        return image->mesh();
    }
    Canvas* canvas = nullptr;
    engine::Texture2D* tex = nullptr;
    engine::Sprite* bordered = nullptr;
    engine::Sprite* plain = nullptr;
    Image* image = nullptr;
};

TEST_F(ImageGeometry, SimpleAndPreservedAspect) {
    image->set_sprite(plain);
    const VertexHelper& vh = Built();
    ASSERT_EQ(vh.currentVertCount(), 4);
    EXPECT_EQ(Distinct(vh, true, false), (std::vector<float>{0, 200}));
    EXPECT_EQ(Distinct(vh, false, false), (std::vector<float>{0, 100}));
    EXPECT_EQ(Distinct(vh, true, true), (std::vector<float>{0, 1}));
    image->set_preserveAspect(true);
    Built();
    // The square sprite fits the height of 100 and takes 100 of the 200 width. The pivot shares
    // out the 100 left over: at the left edge the picture spans 0 to 100, and with the pivot in
    // the middle it spans -50 to 50.
    EXPECT_EQ(Distinct(image->mesh(), true, false), (std::vector<float>{0, 100})) << "square sprite, pivot at the left";
    image->rectTransform()->set_pivot({0.5f, 0.5f});  // rect (-100, -50, 200, 100)
    Built();
    EXPECT_EQ(Distinct(image->mesh(), true, false), (std::vector<float>{-50, 50}));
    EXPECT_EQ(Distinct(image->mesh(), false, false), (std::vector<float>{-50, 50}));
}

TEST_F(ImageGeometry, SlicedWithAndWithoutCentre) {
    image->set_sprite(bordered);
    image->set_type(Image::Type::Sliced);
    const VertexHelper& vh = Built();
    EXPECT_EQ(vh.currentVertCount(), 36) << "nine quads";
    // The borders keep their 10 units and only the middle stretches, from 10 to 190 across and 10
    // to 90 up. The nine quads share no vertices, hence 9 * 4 = 36; without the centre of 180 by
    // 80 there are 32.
    EXPECT_EQ(Distinct(vh, true, false), (std::vector<float>{0, 10, 190, 200}));
    EXPECT_EQ(Distinct(vh, false, false), (std::vector<float>{0, 10, 90, 100}));
    EXPECT_EQ(Distinct(vh, true, true), (std::vector<float>{0, 0.1f, 0.9f, 1}));
    EXPECT_FLOAT_EQ(Area(vh), 200 * 100);
    image->set_fillCenter(false);
    Built();
    EXPECT_EQ(image->mesh().currentVertCount(), 32);
    EXPECT_FLOAT_EQ(Area(image->mesh()), 200 * 100 - 180 * 80);
    // Narrower than both borders: they shrink in proportion and the middle column goes.
    image->set_fillCenter(true);
    image->rectTransform()->set_sizeDelta({15, 100});
    Built();
    // The borders want 10 + 10 = 20 but have 15, so each shrinks by 15 / 20 to 7.5. The middle
    // column is then zero wide and left out, which leaves two columns of three rows: 6 * 4 = 24
    // vertices.
    EXPECT_EQ(Distinct(image->mesh(), true, false), (std::vector<float>{0, 7.5f, 15}));
    EXPECT_EQ(image->mesh().currentVertCount(), 24);
    // No border: drawn simple.
    image->set_sprite(plain);
    Built();
    EXPECT_EQ(image->mesh().currentVertCount(), 4);
}

TEST_F(ImageGeometry, TiledRepeatsAndCutsTheLastTile) {
    image->set_sprite(plain);
    image->set_type(Image::Type::Tiled);
    // 250 / 100 is two and a half tiles. The third is cut at half its width and its uv at 0.5, so
    // the picture is cropped and not squeezed.
    image->rectTransform()->set_sizeDelta({250, 100});
    const VertexHelper& vh = Built();
    EXPECT_EQ(vh.currentVertCount(), 12) << "three tiles";
    EXPECT_EQ(Distinct(vh, true, false), (std::vector<float>{0, 100, 200, 250}));
    EXPECT_EQ(Distinct(vh, true, true), (std::vector<float>{0, 0.5f, 1}));
    EXPECT_FLOAT_EQ(Area(vh), 250 * 100);
    // Bordered: corners once, edges and centre repeated (the centre tile is 80 wide).
    image->set_sprite(bordered);
    // Chosen so that the repeat comes out even: 180 less both borders is 160, two centre tiles of
    // 80, with seams at 10, 90 and 170.
    image->rectTransform()->set_sizeDelta({180, 100});
    Built();
    EXPECT_FLOAT_EQ(Area(image->mesh()), 180 * 100);
    EXPECT_EQ(Distinct(image->mesh(), true, false), (std::vector<float>{0, 10, 90, 170, 180}));
}

// One fill setting and three independent checks on its mesh. Area alone would accept the right
// amount on the wrong side, so inside tests the side, and the vertex count tells whether the
// outline turns at the right corners.
struct FillCase {
    const char* name;
    Image::FillMethod method;
    int origin;
    bool clockwise;
    float amount;
    float area;       // of the 200 x 100 rectangle
    int vertices;
    // A test every vertex must pass (the swept region's side), x and y in 0..1.
    bool (*inside)(float x, float y);
};

// Half of a radial 360 fill from the bottom, clockwise, runs from the centre to the bottom middle,
// both left corners and the top middle: 5 vertices, half of 20000. Angles are measured as if the
// rectangle were square, so half of a radial 90 fill reaches the far corner of the 200 by 100
// image and leaves a triangle of 3.
const FillCase kFills[] = {
    {"horizontal from the left", Image::FillMethod::Horizontal, 0, true, 0.25f, 5000, 4, [](float x, float) { return x <= 0.25f + 1e-4f; }},
    {"horizontal from the right", Image::FillMethod::Horizontal, 1, true, 0.25f, 5000, 4, [](float x, float) { return x >= 0.75f - 1e-4f; }},
    {"vertical from the top", Image::FillMethod::Vertical, 1, true, 0.5f, 10000, 4, [](float, float y) { return y >= 0.5f - 1e-4f; }},
    {"radial 360 from the bottom, clockwise, half", Image::FillMethod::Radial360, 0, true, 0.5f, 10000, 5,
     [](float x, float) { return x <= 0.5f + 1e-4f; }},
    {"radial 360 from the top, counter-clockwise, quarter", Image::FillMethod::Radial360, 2, false, 0.25f, 5000, 4,
     [](float x, float y) { return x <= 0.5f && y >= 0.5f - 1e-4f; }},
    {"radial 360 from the right, clockwise, three quarters", Image::FillMethod::Radial360, 1, true, 0.75f, 15000, 6,
     [](float x, float y) { return !(x > 0.5f + 1e-4f && y > 0.5f + 1e-4f); }},
    {"radial 180 from the bottom, clockwise, half", Image::FillMethod::Radial180, 0, true, 0.5f, 10000, 4,
     [](float x, float) { return x <= 0.5f + 1e-4f; }},
    {"radial 90 from the bottom left, clockwise, half", Image::FillMethod::Radial90, 0, true, 0.5f, 10000, 3,
     [](float x, float y) { return y >= x - 1e-4f; }},
    {"radial 90 from the top right, counter-clockwise, half", Image::FillMethod::Radial90, 2, false, 0.5f, 10000, 3,
     [](float x, float y) { return y >= x - 1e-4f; }},
    {"nothing at zero", Image::FillMethod::Radial360, 0, true, 0, 0, 0, [](float, float) { return true; }},
    {"whole at one", Image::FillMethod::Radial90, 1, true, 1, 20000, 4, [](float, float) { return true; }},
};

class ImageFill : public ImageGeometry, public ::testing::WithParamInterface<FillCase> {};

TEST_P(ImageFill, CoversTheSweptPart) {
    const FillCase& c = GetParam();
    image->set_sprite(plain);
    image->set_type(Image::Type::Filled);
    image->set_fillMethod(c.method);
    image->set_fillOrigin(c.origin);
    image->set_fillClockwise(c.clockwise);
    image->set_fillAmount(c.amount);
    const VertexHelper& vh = Built();
    EXPECT_EQ(vh.currentVertCount(), c.vertices);
    EXPECT_NEAR(Area(vh), c.area, 0.5f);
    // The pivot is at the lower left, so dividing by the size gives 0 to 1. The plain sprite
    // covers its whole texture, so the same numbers must come back as uv; a fill that moved
    // vertices without moving uv would squeeze the picture.
    for (const UIVertex& v : vh.vertices()) {
        float x = v.position.x / 200, y = v.position.y / 100;
        EXPECT_TRUE(c.inside(x, y)) << x << "," << y;
        EXPECT_NEAR(v.uv0.x, x, 1e-4f) << "uv follows the position";
        EXPECT_NEAR(v.uv0.y, y, 1e-4f);
    }
}

// GoogleTest accepts only letters, digits and underscores in these names, so every other character
// becomes an underscore. Two cases whose names differ only in punctuation would collide.
INSTANTIATE_TEST_SUITE_P(Cases, ImageFill, ::testing::ValuesIn(kFills), [](const auto& info) {
    std::string n = info.param.name;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST_F(ImageGeometry, NativeSizeAndLayoutSizesFollowTheSprite) {
    auto* wide = engine::Sprite::Create(tex, {0, 0, 100, 50}, {0.5f, 0.5f}, 100, {4, 0, 6, 0});
    image->set_sprite(wide);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (Vector2{100, 50}));
    // SetNativeSize has to bring the anchors together, because sizeDelta equals the real size only
    // when they coincide.
    EXPECT_EQ(image->rectTransform()->anchorMax(), image->rectTransform()->anchorMin());
    image->set_pixelsPerUnitMultiplier(2);
    image->SetNativeSize();
    EXPECT_EQ(image->rectTransform()->sizeDelta(), (Vector2{50, 25}));
    EXPECT_FLOAT_EQ(image->preferredWidth(), 50);
    EXPECT_FLOAT_EQ(image->minWidth(), 0) << "simple images have no minimum";
    image->set_type(Image::Type::Sliced);
    // A sliced image cannot be narrower than its two side borders: (4 + 6) / 2 = 5 with the
    // multiplier of 2, which also halved the native size.
    EXPECT_FLOAT_EQ(image->minWidth(), 5);
    image->set_fillAmount(7);
    EXPECT_FLOAT_EQ(image->fillAmount(), 1) << "clamped";
}

TEST_F(ImageGeometry, RawImageDrawsItsUvRectangle) {
    auto* raw = Add<RawImage>("R", canvas->transform(), {0, 0, 40, 20});
    raw->set_texture(tex);
    raw->set_uvRect({0.25f, 0, 0.5f, 2});
    Frame();
    // The rectangle is given as origin and size, so u runs from 0.25 to 0.25 + 0.5 and v from 0 to
    // 2, repeating the texture. The native size follows the part shown: 100 * 0.5 by 100 * 2.
    EXPECT_EQ(Distinct(raw->mesh(), true, true), (std::vector<float>{0.25f, 0.75f}));
    EXPECT_EQ(Distinct(raw->mesh(), false, true), (std::vector<float>{0, 2}));
    EXPECT_EQ(raw->mainTexture(), tex);
    raw->SetNativeSize();
    EXPECT_EQ(raw->rectTransform()->sizeDelta(), (Vector2{50, 200}));
}

TEST_F(ImageGeometry, ShadowAndOutlineCopyTheGeometryBehind) {
    image->set_color({1, 1, 1, 0.5f});
    auto* shadow = image->sceneObject()->AddComponent<Shadow>();
    shadow->set_effectDistance({3, -2});
    Built();
    const VertexHelper& vh = image->mesh();
    ASSERT_EQ(vh.currentVertCount(), 8);
    EXPECT_EQ(vh.vertices()[0].position, (Vector3{3, -2, 0})) << "the copy first, so it draws behind";
    EXPECT_EQ(vh.vertices()[0].color, Color32(0, 0, 0, 64)) << "half of the graphic's alpha";
    EXPECT_EQ(vh.vertices()[4].position, (Vector3{0, 0, 0}));
    EXPECT_EQ(vh.currentIndexCount(), 12);
    shadow->set_enabled(false);
    Built();
    EXPECT_EQ(image->mesh().currentVertCount(), 4);
    auto* outline = image->sceneObject()->AddComponent<Outline>();
    outline->set_effectDistance({1, 1});
    Built();
    // Four shifted copies and the original make 5 * 4 = 20 vertices. Each edge at 0 and 200 then
    // also appears one unit to either side.
    EXPECT_EQ(image->mesh().currentVertCount(), 20);
    EXPECT_EQ(Distinct(image->mesh(), true, false), (std::vector<float>{-1, 0, 1, 199, 200, 201}));
}

TEST_F(UiTest, MeshGraphicDrawsTheSuppliedMesh) {
    Canvas* c = MakeCanvas();
    auto* m = Add<MeshGraphic>("M", c->transform(), {0, 0, 10, 10});
    std::vector<UIVertex> v(3);
    v[1].position = {5, 0, 0};
    v[2].position = {0, 5, 0};
    for (auto& x : v) x.color = Color32(255, 128, 0, 255);
    // Refused because two indices make no whole triangle; the next call is refused because index 3
    // points past the three vertices. Both are caught when the mesh is handed over, before a frame
    // could draw it.
    EXPECT_THROW(m->SetMesh(v, {0, 1}), ArgumentException);
    EXPECT_THROW(m->SetMesh(v, {0, 1, 3}), ArgumentException);
    m->SetMesh(v, {0, 1, 2});
    m->set_color({1, 1, 1, 0.5f});
    Frame();
    ASSERT_EQ(m->mesh().currentVertCount(), 3);
    // The graphic's colour multiplies the mesh's own: 255 * 0.5 = 127.5 rounds to 128 for alpha,
    // and white leaves the other channels alone.
    EXPECT_EQ(m->mesh().vertices()[0].color, Color32(255, 128, 0, 128));
    EXPECT_EQ(c->drawCalls(), 1);
    m->Clear();
    Frame();
    EXPECT_EQ(c->drawCalls(), 0);
}

TEST_F(UiTest, ScalerModes) {
    CanvasScaler s;
    struct Case {
        const char* name;
        CanvasScaler::ScaleMode mode;
        Vector2 reference;
        CanvasScaler::ScreenMatchMode match;
        float weight;
        CanvasScaler::Unit unit;
        float dpi;
        float expect;
    };
    using M = CanvasScaler::ScaleMode;
    using S = CanvasScaler::ScreenMatchMode;
    using U = CanvasScaler::Unit;
    // The screen is 200 by 100, so a design of 100 by 100 gives the ratios 2 for width and 1 for
    // height. Halfway on the log scale is 2 to the power 0.5, not 1.5; expand takes the smaller
    // ratio and shrink the larger. Physical units divide the dpi by units per inch: 144 / 72 = 2
    // for points, 254 / 2.54 = 100 for centimetres.
    const Case cases[] = {
        {"constant pixels", M::ConstantPixelSize, {}, S::MatchWidthOrHeight, 0, U::Points, 0, 1},
        {"half the design width", M::ScaleWithScreenSize, {400, 200}, S::MatchWidthOrHeight, 0, U::Points, 0, 0.5f},
        {"match width", M::ScaleWithScreenSize, {100, 100}, S::MatchWidthOrHeight, 0, U::Points, 0, 2},
        {"match height", M::ScaleWithScreenSize, {100, 100}, S::MatchWidthOrHeight, 1, U::Points, 0, 1},
        {"halfway, on a log scale", M::ScaleWithScreenSize, {100, 100}, S::MatchWidthOrHeight, 0.5f, U::Points, 0, std::sqrt(2.0f)},
        {"expand", M::ScaleWithScreenSize, {100, 100}, S::Expand, 0, U::Points, 0, 1},
        {"shrink", M::ScaleWithScreenSize, {100, 100}, S::Shrink, 0, U::Points, 0, 2},
        {"inches at 144 dpi", M::ConstantPhysicalSize, {}, S::Expand, 0, U::Inches, 144, 144},
        {"points at 144 dpi", M::ConstantPhysicalSize, {}, S::Expand, 0, U::Points, 144, 2},
        {"centimetres", M::ConstantPhysicalSize, {}, S::Expand, 0, U::Centimeters, 254, 100},
        {"unknown dpi falls back to 96", M::ConstantPhysicalSize, {}, S::Expand, 0, U::Points, 0, 96.0f / 72},
    };
    for (const Case& c : cases) {
        s.set_uiScaleMode(c.mode);
        // Cases that leave the reference empty get an ordinary size, so a zero never reaches the
        // scaler here; zeros have their own check below. One scaler serves all the cases, so every
        // property is set each time.
        s.set_referenceResolution(c.reference.x > 0 ? c.reference : Vector2{800, 600});
        s.set_screenMatchMode(c.match);
        s.set_matchWidthOrHeight(c.weight);
        s.set_physicalUnit(c.unit);
        EXPECT_NEAR(s.ScaleFor({kScreenW, kScreenH}, c.dpi), c.expect, 1e-4f) << c.name;
    }
    // Zero design sizes and screens do not divide by zero.
    s.set_uiScaleMode(M::ScaleWithScreenSize);
    s.set_referenceResolution({0, 0});
    EXPECT_TRUE(std::isfinite(s.ScaleFor({kScreenW, kScreenH}, 0)));
    EXPECT_FLOAT_EQ(s.ScaleFor({0, 0}, 0), 1);

    // On a canvas: the rectangle is the screen over the scale.
    Canvas* canvas = MakeCanvas();
    auto* scaler = canvas->sceneObject()->AddComponent<CanvasScaler>();
    scaler->set_uiScaleMode(M::ScaleWithScreenSize);
    scaler->set_referenceResolution({400, 200});
    Frame();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 0.5f);
    EXPECT_EQ(dynamic_cast<RectTransform*>(canvas->transform())->rect().size(), (Vector2{400, 200}));
    engine::Screen::HostSetSize(400, 400);
    // With a weight of 1 only the height counts: 400 / 200 = 2, and the 400 by 400 screen becomes
    // 200 by 200 units.
    scaler->set_matchWidthOrHeight(1);
    Frame();
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 2);
    EXPECT_EQ(dynamic_cast<RectTransform*>(canvas->transform())->rect().size(), (Vector2{200, 200}));
    // Read without a frame: a disabled scaler must hand the canvas back at scale 1 and not leave
    // its last value behind.
    scaler->set_enabled(false);
    EXPECT_FLOAT_EQ(canvas->scaleFactor(), 1);
}

TEST(VertexHelperTest, StreamsAndErrors) {
    VertexHelper vh;
    vh.AddVert({0, 0, 0}, Color32(1, 2, 3, 4), {0, 0});
    vh.AddVert({1, 0, 0}, Color32(1, 2, 3, 4), {1, 0});
    // Only vertices 0 and 1 exist so far. The helper has to check all three indices before it adds
    // any, or a partial triangle would stay in the index list after the throw.
    EXPECT_THROW(vh.AddTriangle(0, 1, 2), ArgumentOutOfRangeException);
    EXPECT_EQ(vh.currentIndexCount(), 0) << "nothing half added";
    vh.AddVert({1, 1, 0}, Color32(1, 2, 3, 4), {1, 1});
    vh.AddTriangle(0, 1, 2);
    UIVertex v;
    vh.PopulateUIVertex(v, 2);
    EXPECT_EQ(v.uv0, (Vector2{1, 1}));
    EXPECT_THROW(vh.PopulateUIVertex(v, 3), ArgumentOutOfRangeException);
    EXPECT_THROW(vh.SetUIVertex(v, -1), ArgumentOutOfRangeException);
    std::vector<UIVertex> stream;
    vh.GetUIVertexStream(stream);
    EXPECT_EQ(stream.size(), 3u);
    UIVertex quad[4];
    vh.AddUIVertexQuad(quad);
    EXPECT_EQ(vh.currentVertCount(), 7);
    // The quad's vertices follow the three already there and become 3 to 6, so its indices have to
    // be offset by 3. Its second triangle ends at vertex 3 again.
    EXPECT_EQ(vh.indices().back(), 3) << "the quad's last triangle closes at its first vertex";
    std::vector<UIVertex> tri(4);
    vh.AddUIVertexTriangleStream(tri);
    EXPECT_EQ(vh.currentVertCount(), 10) << "a partial triangle is dropped";
    // Indices count within the vertices passed in, here 0 to 3. Index 4 must be refused although
    // the helper already holds ten vertices and the number would be valid there.
    EXPECT_THROW(vh.AddUIVertexStream(tri, std::vector<int>{0, 1, 4}), ArgumentOutOfRangeException);
    vh.Clear();
    EXPECT_EQ(vh.currentVertCount() + vh.currentIndexCount(), 0);
}

}  // namespace
}  // namespace vanta::ui::test
