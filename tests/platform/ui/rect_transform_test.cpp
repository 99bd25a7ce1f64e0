// The UI rectangle's geometry against corners worked out by hand, its setters
// and the screen point helpers.
#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "ui_fixture.h"

namespace vanta::ui::test {
namespace {

// EXPECT rather than ASSERT, so one call reports each coordinate that is off and the test goes on.
// A failure is reported at a line in this helper, not at the caller's, so the text in what is
// needed to tell which check failed.
void ExpectNear(Vector2 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-4f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-4f) << what;
}
// The tolerance is ten times wider than in the Vector2 overload, so a value compared through this
// one is held to 1e-3 instead of 1e-4.
void ExpectNear(Vector3 got, Vector3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
    EXPECT_NEAR(got.z, want.z, 1e-3f) << what;
}
// Goes through the overload for position and size, adding a suffix to what so a failure shows
// whether the rectangle was misplaced or had the wrong size.
void ExpectNear(vanta::Rect got, vanta::Rect want, const std::string& what) {
    ExpectNear(got.position(), want.position(), what + " rect position");
    ExpectNear(got.size(), want.size(), what + " rect size");
}

// One placement under a 200 x 100 parent: the values set on the child, then the values it must
// report. Rows are filled by position, so the order of the fields must match the table.
struct GeometryCase {
    const char* name;
    Vector2 anchorMin, anchorMax, pivot, anchoredPosition, sizeDelta;
    // Where the child's pivot lands in the parent's space: the parent's bottom left, plus the
    // anchor point at the pivot's fraction between the anchors, plus anchoredPosition. For "top
    // strip" the y is -50 + 100 - 5 = 45.
    Vector2 localPosition;
    // Relative to the child's own pivot, not to the parent. The size is the anchor span plus
    // sizeDelta and the position is minus pivot times size: "top strip" is 200 - 40 = 160 wide, so
    // x starts at -0.5 * 160 = -80.
    vanta::Rect rect;
    // Distances of the bottom left and top right corners from their own anchors, so a stretched
    // child with insets has a positive offsetMin and a negative offsetMax.
    Vector2 offsetMin, offsetMax;
};

// The parent is 200 x 100 with its pivot in the middle: its rect is (-100, -50, 200, 100).
const GeometryCase kGeometry[] = {
    {"centred", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {0, 0}, {-50, -50, 100, 100}, {-50, -50}, {50, 50}},
    {"bottom left corner", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {30, 40}, {-90, -30}, {0, 0, 30, 40}, {10, 20}, {40, 60}},
    {"stretched over the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {-100, -50, 200, 100}, {0, 0}, {0, 0}},
    {"stretched with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {5, 0}, {-20, -10}, {5, 0}, {-90, -45, 180, 90}, {15, 5}, {-5, -5}},
    {"top right corner, pivot there", {1, 1}, {1, 1}, {1, 1}, {-4, -6}, {20, 10}, {96, 44}, {-20, -10, 20, 10}, {-24, -16}, {-4, -6}},
    {"top strip", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {-40, 30}, {0, 45}, {-80, -30, 160, 30}, {20, -35}, {-20, -5}},
};

// UiTest itself takes no parameter, so WithParamInterface adds it. Each row runs as its own test
// with a new fixture object.
class RectGeometry : public UiTest, public ::testing::WithParamInterface<GeometryCase> {};

TEST_P(RectGeometry, MatchesHandComputedValues) {
    const GeometryCase& c = GetParam();
    RectTransform* parent = Rect("Parent");
    parent->set_sizeDelta({200, 100});
    RectTransform* r = Rect("Child", parent);
    r->set_anchorMin(c.anchorMin);
    r->set_anchorMax(c.anchorMax);
    r->set_pivot(c.pivot);
    r->set_sizeDelta(c.sizeDelta);
    r->set_anchoredPosition(c.anchoredPosition);
    ExpectNear(Vector2{r->localPosition().x, r->localPosition().y}, c.localPosition, "local position");
    ExpectNear(r->rect(), c.rect, "rect");
    ExpectNear(r->offsetMin(), c.offsetMin, "offsetMin");
    ExpectNear(r->offsetMax(), c.offsetMax, "offsetMax");

    // Setting the offsets back reproduces the same placement.
    RectTransform* again = Rect("Again", parent);
    // This second child gets only anchors, pivot and offsets, so size and position have to be
    // derived. For "stretched with insets", sizeDelta.x is -5 - 15 = -20 and anchoredPosition.x is
    // 15 + 0.5 * -20 = 5.
    again->set_anchorMin(c.anchorMin);
    again->set_anchorMax(c.anchorMax);
    again->set_pivot(c.pivot);
    again->set_offsetMin(c.offsetMin);
    again->set_offsetMax(c.offsetMax);
    ExpectNear(again->rect(), c.rect, "rect from offsets");
    ExpectNear(again->anchoredPosition(), c.anchoredPosition, "anchored position from offsets");
    ExpectNear(again->sizeDelta(), c.sizeDelta, "size delta from offsets");
}

INSTANTIATE_TEST_SUITE_P(Cases, RectGeometry, ::testing::ValuesIn(kGeometry), [](const auto& info) {
    std::string n = info.param.name;
    // GoogleTest accepts only letters, digits and underscores in these names, and they must be
    // unique in the suite, so rows must still differ after the replacement. "top strip" becomes
    // "top_strip". The cast is there because isalnum is undefined for negative char values.
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The child's bottom left is at (-90, -30) in the parent's space; scaled by 2 and moved by (10,
// 20) it is at (-170, -40). Its size of 30 x 40 becomes 60 x 80 in the world.
TEST_F(UiTest, WorldCornersFollowTheParentPlacement) {
    RectTransform* parent = Rect("Parent");
    parent->set_sizeDelta({200, 100});
    parent->set_localPosition({10, 20, 0});
    parent->set_localScale({2, 2, 2});
    RectTransform* r = Rect("Child", parent);
    r->set_anchorMin({0, 0});
    r->set_anchorMax({0, 0});
    r->set_pivot({0, 0});
    r->set_sizeDelta({30, 40});
    r->set_anchoredPosition({10, 20});
    auto c = r->GetWorldCorners();
    // bottom left, top left, top right, bottom right
    ExpectNear(c[0], {-170, -40, 0}, "bottom left");
    ExpectNear(c[1], {-170, 40, 0}, "top left");
    ExpectNear(c[2], {-110, 40, 0}, "top right");
    ExpectNear(c[3], {-110, -40, 0}, "bottom right");
    auto l = r->GetLocalCorners();
    // Local corners leave out the parent's scale and position: with the pivot at the bottom left,
    // the top right is simply the size.
    ExpectNear(l[2], {30, 40, 0}, "local top right");

    parent->set_localRotation(Quaternion::Euler(0, 0, 90));
    c = r->GetWorldCorners();
    // (x, y) turns into (-y, x), scaled by 2 around the parent's origin.
    ExpectNear(c[0], {10 + 60, 20 - 180, 0}, "rotated bottom left");
}

TEST_F(UiTest, ChildrenFollowTheParentRectangle) {
    RectTransform* parent = Rect("Parent");
    parent->set_sizeDelta({200, 100});
    RectTransform* stretched = Rect("Stretched", parent);
    stretched->set_anchorMin({0, 0});
    stretched->set_anchorMax({1, 1});
    stretched->set_sizeDelta({0, 0});
    RectTransform* corner = Rect("Corner", parent);
    corner->set_anchorMin({0, 0});
    corner->set_anchorMax({0, 0});
    corner->set_pivot({0, 0});
    corner->set_anchoredPosition({10, 20});
    RectTransform* grandchild = Rect("Grandchild", stretched);
    grandchild->set_anchorMin({1, 1});
    grandchild->set_anchorMax({1, 1});

    // The children are set up before this resize, so the checks below pass only if the change
    // reaches them without any setter being called on them. The grandchild depends on it through
    // two levels, because its anchor sits on the stretched child's corner. The parent's rect is
    // now (-200, -30, 400, 60).
    parent->set_sizeDelta({400, 60});
    EXPECT_FLOAT_EQ(stretched->rect().width, 400);
    EXPECT_FLOAT_EQ(stretched->rect().height, 60);
    ExpectNear(Vector2{corner->localPosition().x, corner->localPosition().y}, {-190, -10}, "corner keeps its anchored position");
    ExpectNear(corner->anchoredPosition(), {10, 20}, "anchored position unchanged");
    ExpectNear(Vector2{grandchild->localPosition().x, grandchild->localPosition().y}, {200, 30}, "grandchild at the top right");

    parent->set_pivot({0, 0});  // the parent's rect moves: (0, 0, 400, 60)
    ExpectNear(Vector2{corner->localPosition().x, corner->localPosition().y}, {10, 20}, "after the parent's pivot moved");
}

TEST_F(UiTest, SizeAndInsetSetters) {
    RectTransform* parent = Rect("Parent");
    parent->set_sizeDelta({200, 100});
    RectTransform* r = Rect("Child", parent);
    r->set_anchorMin({0, 0});
    r->set_anchorMax({1, 1});
    r->set_sizeDelta({0, 0});
    // The anchors stay stretched over 200 units, so the width is reached through sizeDelta: 150 -
    // 200 = -50.
    r->SetSizeWithCurrentAnchors(RectTransform::Axis::Horizontal, 150);
    EXPECT_FLOAT_EQ(r->rect().width, 150);
    EXPECT_FLOAT_EQ(r->sizeDelta().x, -50);
    r->SetSizeWithCurrentAnchors(RectTransform::Axis::Vertical, 30);
    EXPECT_FLOAT_EQ(r->rect().height, 30);

    // The pivots differ between rows because inset and size must put the edges in the same place
    // whatever the pivot is. The last row is as wide as the parent with no inset, so it reaches
    // both sides.
    struct EdgeCase {
        RectTransform::Edge edge;
        float inset, size;
        Vector2 pivot;
    };
    const EdgeCase edges[] = {
        {RectTransform::Edge::Left, 10, 50, {0.5f, 0.5f}},  {RectTransform::Edge::Right, 10, 50, {0.5f, 0.5f}},
        {RectTransform::Edge::Top, 5, 20, {0.2f, 0.7f}},    {RectTransform::Edge::Bottom, 5, 20, {1, 0}},
        {RectTransform::Edge::Right, 0, 200, {0, 1}},
    };
    for (const EdgeCase& e : edges) {
        RectTransform* c = Rect("Edge", parent);
        c->set_pivot(e.pivot);
        c->SetInsetAndSizeFromParentEdge(e.edge, e.inset, e.size);
        // The child's edges in the parent's space.
        vanta::Rect rr = c->rect();
        // rect() is measured from the pivot and localPosition() is where the pivot sits, so their
        // sum is an edge in the parent's space. For the Top row, the pivot is at y = 39 and the
        // rect's top is 6 above it, giving 45, which is 50 - 5.
        float xMin = c->localPosition().x + rr.xMin(), xMax = c->localPosition().x + rr.xMax();
        float yMin = c->localPosition().y + rr.yMin(), yMax = c->localPosition().y + rr.yMax();
        std::string what = "edge " + std::to_string(static_cast<int>(e.edge));
        switch (e.edge) {
            case RectTransform::Edge::Left:
                EXPECT_NEAR(xMin, -100 + e.inset, 1e-4f) << what;
                EXPECT_NEAR(xMax - xMin, e.size, 1e-4f) << what;
                break;
            case RectTransform::Edge::Right:
                EXPECT_NEAR(xMax, 100 - e.inset, 1e-4f) << what;
                EXPECT_NEAR(xMax - xMin, e.size, 1e-4f) << what;
                break;
            case RectTransform::Edge::Top:
                EXPECT_NEAR(yMax, 50 - e.inset, 1e-4f) << what;
                EXPECT_NEAR(yMax - yMin, e.size, 1e-4f) << what;
                break;
            case RectTransform::Edge::Bottom:
                EXPECT_NEAR(yMin, -50 + e.inset, 1e-4f) << what;
                EXPECT_NEAR(yMax - yMin, e.size, 1e-4f) << what;
                break;
        }
    }
}

TEST_F(UiTest, LocalPositionAndParentChangesKeepTheAnchoredValuesConsistent) {
    RectTransform* parent = Rect("Parent");
    parent->set_sizeDelta({200, 100});
    RectTransform* r = Rect("Child", parent);
    r->set_anchorMin({0, 0});
    r->set_anchorMax({0, 0});
    // The anchor is the parent's bottom left, (-100, -50), so the anchored position is (-80 + 100,
    // -40 + 50) = (20, 10). Depth has no anchor and passes through unchanged.
    r->set_localPosition({-80, -40, 3});
    ExpectNear(r->anchoredPosition(), {20, 10}, "from the local position");
    EXPECT_FLOAT_EQ(r->anchoredPosition3D().z, 3);
    r->set_anchoredPosition3D({1, 2, 7});
    ExpectNear(r->localPosition(), {-99, -48, 7}, "from the 3D anchored position");

    RectTransform* other = Rect("Other");
    other->set_sizeDelta({50, 50});
    other->set_localPosition({500, 0, 0});
    // With false the anchored values are kept and the local position is worked out again: the new
    // parent's bottom left is (-25, -25), which gives (-24, -23).
    r->SetParent(other, false);
    ExpectNear(r->anchoredPosition(), {1, 2}, "kept under the new parent");
    ExpectNear(r->localPosition(), {-24, -23, 7}, "placed against the new parent's rect");

    Vector3 world = r->position();
    // With true it is the other way round: the world position stays, so the anchored position has
    // to change. The last check ties the two together through the parent's bottom left instead of
    // a fixed result.
    r->SetParent(parent, true);
    ExpectNear(r->position(), world, "world position kept");
    ExpectNear(Vector2{r->localPosition().x, r->localPosition().y},
               Vector2{-100, -50} + r->anchoredPosition(), "anchored position recomputed");

    // A plain transform replaced by a rectangle keeps where it was.
    auto* o = engine::SceneObject::Create("Plain");
    o->transform()->set_localPosition({3, 4, 5});
    auto* rt = o->AddComponent<RectTransform>();
    // The object has no parent rectangle to measure from, so the anchored position equals the
    // local x and y.
    ExpectNear(rt->anchoredPosition(), {3, 4}, "replaced transform");
    ExpectNear(rt->localPosition(), {3, 4, 5}, "replaced transform position");
}

TEST_F(UiTest, ScreenPointsWithoutACamera) {
    RectTransform* r = Rect("Panel");
    r->set_sizeDelta({200, 100});
    // With a null camera, screen points are taken as world units, so this panel covers 0 to 200 by
    // 0 to 100 on the screen. A local point is the screen point minus (100, 50).
    r->set_localPosition({100, 50, 0});
    struct Case {
        Vector2 screen;
        bool inside;
        Vector2 local;
    };
    const Case cases[] = {
        {{10, 10}, true, {-90, -40}}, {{110, 60}, true, {10, 10}}, {{250, 10}, false, {150, -40}},
        {{0, 0}, true, {-100, -50}},  {{200, 50}, false, {100, 0}},  // the max edge is outside
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(*r, c.screen, nullptr), c.inside)
            << c.screen.x << "," << c.screen.y;
        Vector2 local;
        // The conversion succeeds for points outside the rectangle too, as for (250, 10); only the
        // containment test looks at the edges.
        ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, c.screen, nullptr, local));
        ExpectNear(local, c.local, "local point");
    }
    r->set_localScale({2, 0.5f, 1});
    Vector2 local;
    ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, {120, 55}, nullptr, local));
    // The offset from the pivot is (20, 5), and dividing it by the scale (2, 0.5) gives (10, 10).
    ExpectNear(local, {10, 10}, "scaled");
}

TEST_F(UiTest, ScreenPointsThroughACamera) {
    auto* camObj = engine::SceneObject::Create("Camera");
    auto* cam = camObj->AddComponent<render::Camera>();
    camObj->transform()->set_position({0, 0, -10});
    RectTransform* r = Rect("World");
    r->set_sizeDelta({4, 4});
    Vector3 world;
    // The ray through the middle of the screen runs along the camera's forward axis and meets the
    // rectangle's plane at the origin.
    ASSERT_TRUE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*r, {kScreenW / 2.0f, kScreenH / 2.0f}, cam, world));
    ExpectNear(world, {0, 0, 0}, "centre of the screen");
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(*r, {kScreenW / 2.0f, kScreenH / 2.0f}, cam));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(*r, {1, 1}, cam));
    // Seen edge on (an orthographic camera's rays all run along its forward).
    cam->set_orthographic(true);
    r->set_localRotation(Quaternion::Euler(0, 90, 0));
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*r, {kScreenW / 2.0f, kScreenH / 2.0f}, cam, world));
    // Behind the camera.
    cam->set_orthographic(false);
    // The rotation is undone so the plane faces the camera again; the call must then fail only
    // because the plane, at z = -20, lies behind the camera at z = -10.
    r->set_localRotation(Quaternion::identity());
    r->set_localPosition({0, 0, -20});
    EXPECT_FALSE(RectTransformUtility::ScreenPointToWorldPointInRectangle(*r, {kScreenW / 2.0f, kScreenH / 2.0f}, cam, world));
}

}  // namespace
}  // namespace vanta::ui::test
