// Layout groups, fitters and the layout pass on real rectangles, against
// hand-computed boxes. A group's top left corner sits at the world origin; a
// box is (x from the group's left, y down from its top, width, height).
#include <string>
#include <vector>

#include "../ui/ui_fixture.h"
#include "platform/ui/layout/layout_element.h"
#include "platform/ui/layout/layout_fitters.h"
#include "platform/ui/layout/layout_group.h"
#include "platform/ui/layout/layout_rebuilder.h"
#include "platform/ui/layout/layout_utility.h"
#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture2d.h"
#include "platform/ui/image.h"

namespace vanta::ui::test {
namespace {

// Builds rectangles with layout components, lets a frame or a direct call lay them out, and
// compares the resulting boxes with numbers worked out by hand. BoxOf turns world corners into
// boxes measured down from the top left, which works because Root places a parentless rectangle
// with that corner on the origin. Child attaches the sizes that the groups read. Table-driven
// tests build a fresh tree for each case and destroy it before the next. Groups are checked after
// Frame(), which runs the queued layout, while the aspect ratio fitter and the layout utility are
// read straight after a setter.
struct Box {
    float x, y, w, h;
    friend bool operator==(const Box& a, const Box& b) {
        // Shares of leftover space are computed in floats, so a thousandth of a unit is allowed as
        // rounding.
        auto near = [](float p, float q) { return std::abs(p - q) < 1e-3f; };
        return near(a.x, b.x) && near(a.y, b.y) && near(a.w, b.w) && near(a.h, b.h);
    }
    // The test library uses this to print both boxes when a comparison fails.
    friend std::ostream& operator<<(std::ostream& o, const Box& b) {
        return o << "(" << b.x << ", " << b.y << ", " << b.w << " x " << b.h << ")";
    }
};

Box BoxOf(const RectTransform* r) {
    auto c = r->GetWorldCorners();  // bottom left, top left, top right, bottom right
    // World y grows upwards and the root's top is at 0, so the top edge is negated to give a
    // distance down. A child whose top is at world y -50 gets y 50.
    return {c[0].x, -c[2].y, c[2].x - c[0].x, c[2].y - c[0].y};
}

// Sizes a child asks for: {min, preferred, flexible} across and down.
struct Ask {
    // Filled in the order min, preferred, flexible, so {10, 30, 0} means at least 10, ideally 30
    // and no share of leftover space.
    AxisSizes w, h;
    Vector2 own{0, 0};  // its size delta, for groups that do not control sizes
};

class LayoutTest : public UiTest {
protected:
    // A parentless rectangle of `size` whose top left corner is the origin.
    static RectTransform* Root(const char* name, Vector2 size) {
        RectTransform* r = Rect(name);
        // With the pivot at the top left, the anchored position of 0, 0 below puts that corner on
        // the origin whatever the size. BoxOf relies on this.
        r->set_pivot({0, 1});
        r->set_sizeDelta(size);
        r->set_anchoredPosition({0, 0});
        return r;
    }
    static RectTransform* Child(RectTransform* parent, const char* name, const Ask& a) {
        RectTransform* r = Rect(name, parent);
        // The rectangle gets its own size besides the sizes it asks for through the element, so a
        // case can tell which of the two the group used.
        r->set_sizeDelta(a.own);
        auto* e = r->sceneObject()->AddComponent<LayoutElement>();
        e->set_minWidth(a.w.min), e->set_preferredWidth(a.w.preferred), e->set_flexibleWidth(a.w.flexible);
        e->set_minHeight(a.h.min), e->set_preferredHeight(a.h.preferred), e->set_flexibleHeight(a.h.flexible);
        return r;
    }
};

// One group setup with the box expected for each child; boxes[i] belongs to children[i], so both
// lists need the same length.
struct StackCase {
    const char* what;
    bool vertical;
    Vector2 size;
    LayoutAnchor alignment;
    bool controlW, controlH, expandW, expandH;
    std::vector<Ask> children;
    std::vector<Box> boxes;
};

TEST_F(LayoutTest, HorizontalAndVerticalGroupsPlaceTheirChildren) {
    // Padding left 10, right 20, top 5, bottom 15; spacing 5.
    const Ask a{{10, 30, 0}, {10, 40, 0}, {50, 30}};
    // Flexible 1 on both axes, against 0 for the child a. Leftover space along the group goes to
    // this child, and across the group it fills the inside, unless its own size is kept.
    const Ask b{{20, 20, 1}, {5, 60, 1}, {40, 70}};
    // Not flexible across, so a horizontal group has spare width left over for the alignment to
    // place: (200 - 85) / 2 = 57.5, plus the left padding 10, puts the first child at 67.5.
    const Ask bFixedW{{20, 20, 0}, {5, 60, 1}};
    // The same for a vertical group: (250 - 125) / 2 = 62.5, plus the top padding 5, starts the
    // run at 67.5. Its width stays flexible, so it still fills the 170 across.
    const Ask bFixedH{{20, 20, 1}, {5, 60, 0}};
    // In the last horizontal case the run of 95 ends at the right padding: 200 - 20 - 95 = 85.
    // Each child is aligned to the bottom by itself, so their tops differ: 100 - 15 - 30 = 55 and
    // 100 - 15 - 70 = 15. The vertical one works the same way with a run of 30 + 5 + 70 = 105: it
    // starts at 250 - 15 - 105 = 130.
    const StackCase cases[] = {
        // Across: min 65, preferred 85; B takes the 115 left over. Down: inside 80;
        // A stops at its preferred 40, flexible B fills 80.
        {"horizontal, sizes controlled", false, {200, 100}, LayoutAnchor::UpperLeft, true, true, false, false, {a, b},
         {{10, 5, 30, 40}, {45, 5, 135, 80}}},
        // Nothing flexible across: the run of 85 - 30 is centred in 200.
        {"horizontal, centred", false, {200, 100}, LayoutAnchor::MiddleCenter, true, true, false, false, {a, bFixedW},
         {{67.5f, 25, 30, 40}, {102.5f, 5, 20, 80}}},
        // Forced expansion: weight 1 each, 57.5 more each.
        {"horizontal, width force-expanded", false, {200, 100}, LayoutAnchor::UpperLeft, true, true, true, false, {a, b},
         {{10, 5, 87.5f, 40}, {102.5f, 5, 77.5f, 80}}},
        // A quarter of the way from min 65 to preferred 85.
        {"horizontal, between min and preferred", false, {70, 100}, LayoutAnchor::UpperLeft, true, true, false, false, {a, b},
         {{10, 5, 15, 40}, {30, 5, 20, 80}}},
        // Own sizes kept: 50 + 5 + 40 = 95 inside.
        {"horizontal, sizes not controlled", false, {200, 100}, LayoutAnchor::UpperLeft, false, false, false, false, {a, b},
         {{10, 5, 50, 30}, {65, 5, 40, 70}}},
        {"horizontal, not controlled, lower right", false, {200, 100}, LayoutAnchor::LowerRight, false, false, false, false, {a, b},
         {{85, 55, 50, 30}, {140, 15, 40, 70}}},
        // Down: min 40, preferred 125 in 250; B takes 125 more. Across: inside 170.
        {"vertical, sizes controlled", true, {200, 250}, LayoutAnchor::UpperLeft, true, true, false, false, {a, b},
         {{10, 5, 30, 40}, {10, 50, 170, 185}}},
        {"vertical, centred", true, {200, 250}, LayoutAnchor::MiddleCenter, true, true, false, false, {a, bFixedH},
         {{80, 67.5f, 30, 40}, {10, 112.5f, 170, 60}}},
        {"vertical, height force-expanded", true, {200, 250}, LayoutAnchor::UpperLeft, true, true, false, true, {a, b},
         {{10, 5, 30, 102.5f}, {10, 112.5f, 170, 122.5f}}},
        {"vertical, not controlled, lower right", true, {200, 250}, LayoutAnchor::LowerRight, false, false, false, false, {a, b},
         {{130, 130, 50, 30}, {140, 165, 40, 70}}},
    };
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* root = Root("G", c.size);
        // The two branches give pointers to different classes. The cast to the common base on one
        // side gives the conditional a single type, to which the other converts.
        HorizontalOrVerticalLayoutGroup* g = c.vertical ? static_cast<HorizontalOrVerticalLayoutGroup*>(
                                                              root->sceneObject()->AddComponent<VerticalLayoutGroup>())
                                                        : root->sceneObject()->AddComponent<HorizontalLayoutGroup>();
        // The order is left, right, top, bottom. In a 200 x 100 group this leaves 170 x 80 inside.
        g->set_padding({10, 20, 5, 15});
        g->set_spacing(5);
        g->set_childAlignment(c.alignment);
        g->set_childControlWidth(c.controlW), g->set_childControlHeight(c.controlH);
        g->set_childForceExpandWidth(c.expandW), g->set_childForceExpandHeight(c.expandH);
        std::vector<RectTransform*> kids;
        for (std::size_t i = 0; i < c.children.size(); ++i) kids.push_back(Child(root, ("c" + std::to_string(i)).c_str(), c.children[i]));
        Frame();
        for (std::size_t i = 0; i < kids.size(); ++i) EXPECT_EQ(BoxOf(kids[i]), c.boxes[i]) << "child " << i;
        // Destroys the group together with its children, so the next case starts with no group
        // from this one.
        engine::Engine::DestroyImmediate(root->sceneObject());
    }
}

TEST_F(LayoutTest, GroupsSkipIgnoredAndInactiveChildren) {
    RectTransform* root = Root("G", {200, 100});
    auto* g = root->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    // The two placed children need 70 of the 200. Without this, forced expansion would share out
    // the other 130 and hide the preferred sizes that the test checks.
    g->set_childForceExpandWidth(false), g->set_childForceExpandHeight(false);
    RectTransform* first = Child(root, "first", {{0, 30, 0}, {0, 20, 0}});
    RectTransform* ignored = Child(root, "ignored", {{0, 50, 0}, {0, 20, 0}, {7, 8}});
    // The ignored child sits between the two that are placed. If it were counted, the last child
    // would start at 80 and not at 30.
    ignored->sceneObject()->GetComponent<LayoutElement>()->set_ignoreLayout(true);
    ignored->set_anchoredPosition({3, 4});
    RectTransform* hidden = Child(root, "hidden", {{0, 50, 0}, {0, 20, 0}});
    hidden->sceneObject()->SetActive(false);
    RectTransform* last = Child(root, "last", {{0, 40, 0}, {0, 20, 0}});
    Frame();
    EXPECT_EQ(BoxOf(first), (Box{0, 0, 30, 20}));
    EXPECT_EQ(BoxOf(last), (Box{30, 0, 40, 20}));
    EXPECT_EQ(ignored->sizeDelta(), Vector2(7, 8)) << "an ignored child keeps its own placement";
    EXPECT_EQ(ignored->anchoredPosition(), Vector2(3, 4));
    // Ignored and inactive children are left out of the list itself, and so out of the reported
    // size too: 30 + 40 = 70.
    EXPECT_EQ(g->rectChildren().size(), 2u);
    EXPECT_EQ(g->preferredWidth(), 70);
    // Shown again, it takes its place at the next frame.
    hidden->sceneObject()->SetActive(true);
    Frame();
    EXPECT_EQ(BoxOf(hidden), (Box{30, 0, 50, 20}));
    // The hidden child returns to its place in child order, ahead of the last one, which moves on
    // to 30 + 50 = 80.
    EXPECT_EQ(BoxOf(last), (Box{80, 0, 40, 20}));
}

struct GridCase {
    const char* what;
    Vector2 size;
    GridCorner corner;
    GridAxis axis;
    GridConstraint constraint;
    // 0 means that the constraint count is not set at all; the flexible cases do not need one.
    int count;
    std::vector<Vector2> cells;
};

// In the flexible cases the width decides the columns: 40 - 1 leaves 39, and three cells take 3 *
// 10 + 2 * 2 = 34 while four would need 46. Columns then start at 1, 13 and 25, and rows at 4 and
// 17. The corner sets where filling begins within the block of cells and does not move the block:
// with two columns in a width of 500, upper right starts at x 13, the right one of the two. The
// axis sets whether a row or a column is filled first.
TEST_F(LayoutTest, GridPlacesCellsByCornerAxisAndConstraint) {
    // Cells 10 x 10, spacing 2 x 3, padding left 1 and top 4; five children.
    const GridCase cases[] = {
        {"flexible, upper left", {40, 100}, GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::Flexible, 0,
         {{1, 4}, {13, 4}, {25, 4}, {1, 17}, {13, 17}}},
        {"flexible, lower right", {40, 100}, GridCorner::LowerRight, GridAxis::Horizontal, GridConstraint::Flexible, 0,
         {{25, 17}, {13, 17}, {1, 17}, {25, 4}, {13, 4}}},
        {"two rows, columns first", {500, 500}, GridCorner::UpperLeft, GridAxis::Vertical, GridConstraint::FixedRowCount, 2,
         {{1, 4}, {1, 17}, {13, 4}, {13, 17}, {25, 4}}},
        {"two columns, upper right", {500, 500}, GridCorner::UpperRight, GridAxis::Horizontal, GridConstraint::FixedColumnCount, 2,
         {{13, 4}, {1, 4}, {13, 17}, {1, 17}, {13, 30}}},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* root = Root("Grid", c.size);
        auto* g = root->sceneObject()->AddComponent<GridLayoutGroup>();
        // Left 1 and top 4; right and bottom are 0.
        g->set_padding({1, 0, 4, 0});
        g->set_cellSize({10, 10});
        g->set_spacing({2, 3});
        g->set_startCorner(c.corner), g->set_startAxis(c.axis), g->set_constraint(c.constraint);
        if (c.count) g->set_constraintCount(c.count);
        std::vector<RectTransform*> kids;
        // The children carry no layout element, so their 10 x 10 comes from the cell size of the
        // group alone.
        for (int i = 0; i < 5; ++i) kids.push_back(Rect(("cell" + std::to_string(i)).c_str(), root));
        Frame();
        for (std::size_t i = 0; i < kids.size(); ++i)
            EXPECT_EQ(BoxOf(kids[i]), (Box{c.cells[i].x, c.cells[i].y, 10, 10})) << "cell " << i;
        engine::Engine::DestroyImmediate(root->sceneObject());
    }
}

TEST_F(LayoutTest, ContentSizeFitterSizesAGroupToItsContent) {
    RectTransform* root = Root("List", {10, 10});
    auto* g = root->sceneObject()->AddComponent<VerticalLayoutGroup>();
    // Left 2, right 3, top 4, bottom 5: 5 across and 9 down.
    g->set_padding({2, 3, 4, 5});
    g->set_spacing(6);
    g->set_childForceExpandWidth(false), g->set_childForceExpandHeight(false);
    auto* fit = root->sceneObject()->AddComponent<ContentSizeFitter>();
    // The axes use different sizes on purpose: the preferred widths of 80 and 60 must not show in
    // the result, while the preferred heights must.
    fit->set_horizontalFit(ContentSizeFitter::FitMode::MinSize);
    fit->set_verticalFit(ContentSizeFitter::FitMode::PreferredSize);
    Child(root, "a", {{30, 80, 0}, {10, 40, 0}});
    RectTransform* b = Child(root, "b", {{50, 60, 0}, {10, 60, 0}});
    Frame();
    // Width: the largest child minimum plus padding, 50 + 5. Height: 9 + 40 + 6 + 60.
    EXPECT_EQ(BoxOf(root), (Box{0, 0, 55, 115}));
    // The fitted width of 55 leaves 50 inside, so b stops at its minimum 50 although it prefers
    // 60. It starts at 4 + 40 + 6 = 50 down.
    EXPECT_EQ(BoxOf(b), (Box{2, 50, 50, 60})) << "children laid out inside the fitted size";
    // A child that grows grows the list at the next frame.
    b->sceneObject()->GetComponent<LayoutElement>()->set_preferredHeight(100);
    Frame();
    // 40 more in the child gives 115 + 40.
    EXPECT_EQ(BoxOf(root).h, 155);
    fit->set_verticalFit(ContentSizeFitter::FitMode::Unconstrained);
    // A fitted height would shrink to 9 + 40 + 6 + 10 = 65, so a height that stays at 155 shows
    // that the fitter has let go of this axis.
    b->sceneObject()->GetComponent<LayoutElement>()->set_preferredHeight(10);
    Frame();
    EXPECT_EQ(BoxOf(root).h, 155) << "unconstrained: the height stays as it was";
}

// The ratio is width over height. Fitting takes the largest size that stays within the parent:
// ratio 4 in 200 x 100 gives 200 x 50, since a height of 100 would need a width of 400. Enveloping
// takes the smallest size that covers it: ratio 0.5 gives 200 x 400, since a height of 100 would
// be only 50 wide.
TEST_F(LayoutTest, AspectRatioFitterModes) {
    using M = AspectRatioFitter::AspectMode;
    struct Case {
        const char* what;
        M mode;
        float ratio;
        Vector2 own;
        Vector2 size;
    };
    // Parent 200 x 100.
    const Case cases[] = {
        {"width controls height", M::WidthControlsHeight, 2, {80, 10}, {80, 40}},
        {"height controls width", M::HeightControlsWidth, 2, {10, 30}, {60, 30}},
        {"fit in parent", M::FitInParent, 1, {10, 10}, {100, 100}},
        {"fit in parent, wide", M::FitInParent, 4, {10, 10}, {200, 50}},
        {"envelope parent", M::EnvelopeParent, 1, {10, 10}, {200, 200}},
        {"envelope parent, tall", M::EnvelopeParent, 0.5f, {10, 10}, {200, 400}},
        {"none", M::None, 3, {10, 20}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RectTransform* parent = Root("P", {200, 100});
        RectTransform* r = Rect("A", parent);
        r->set_sizeDelta(c.own);
        auto* f = r->sceneObject()->AddComponent<AspectRatioFitter>();
        f->set_aspectRatio(c.ratio);
        f->set_aspectMode(c.mode);
        // Read with no frame in between: the fitter has to act as soon as the ratio and the mode
        // are set.
        const Box b = BoxOf(r);
        EXPECT_EQ(Vector2(b.w, b.h), c.size);
        // Only these two modes place the rectangle as well as size it. The centre of the 200 x 100
        // parent is at 100, 50, also when the child is larger than the parent.
        if (c.mode == M::FitInParent || c.mode == M::EnvelopeParent) {
            EXPECT_NEAR(b.x + b.w / 2, 100, 1e-3) << "centred on the parent";
            EXPECT_NEAR(b.y + b.h / 2, 50, 1e-3);
        }
        engine::Engine::DestroyImmediate(parent->sceneObject());
    }
    // The parent resizing refits the child.
    RectTransform* parent = Root("P", {200, 100});
    RectTransform* r = Rect("A", parent);
    auto* f = r->sceneObject()->AddComponent<AspectRatioFitter>();
    f->set_aspectMode(M::FitInParent);
    parent->set_sizeDelta({60, 100});
    // No ratio was set, and the square result shows a ratio of 1 by default. The new width of 60
    // is the tighter limit, and again no frame is needed.
    EXPECT_EQ(Vector2(BoxOf(r).w, BoxOf(r).h), Vector2(60, 60));
}

TEST_F(LayoutTest, TheRebuildQueueAndTheForcedRebuild) {
    // An outer vertical list of two rows, each a horizontal group of cells.
    RectTransform* outer = Root("Outer", {300, 200});
    auto* v = outer->sceneObject()->AddComponent<VerticalLayoutGroup>();
    v->set_childForceExpandWidth(false), v->set_childForceExpandHeight(false);
    v->set_childControlWidth(true), v->set_childControlHeight(true);
    std::vector<RectTransform*> rows, cells;
    for (int r = 0; r < 2; ++r) {
        RectTransform* row = Rect(("row" + std::to_string(r)).c_str(), outer);
        auto* h = row->sceneObject()->AddComponent<HorizontalLayoutGroup>();
        h->set_spacing(4);
        h->set_childForceExpandWidth(false), h->set_childForceExpandHeight(false);
        rows.push_back(row);
        // Cells are added row by row, so cells[3] is the second cell of the second row. Cells in
        // the first row are 10 high and those in the second 20.
        for (int c = 0; c < 2; ++c) cells.push_back(Child(row, "cell", {{0, 20, 0}, {0, 10 + 10.0f * r, 0}}));
    }
    // The search climbs from the cell through its row to the outer list, because both are groups.
    // Rebuilding from there lets a changed cell move everything that depends on its size.
    EXPECT_EQ(LayoutRebuilder::LayoutRootOf(cells[3]), outer) << "the outermost rectangle whose parents are all groups";
    EXPECT_EQ(LayoutRebuilder::LayoutRootOf(outer), outer);
    Frame();
    // Rows are as wide as their cells (20 + 4 + 20) and as tall as the tallest.
    EXPECT_EQ(BoxOf(rows[0]), (Box{0, 0, 44, 10}));
    EXPECT_EQ(BoxOf(rows[1]), (Box{0, 10, 44, 20}));
    // The second cell follows 20 of the first and the spacing of 4; its row starts below the first
    // row's 10.
    EXPECT_EQ(BoxOf(cells[3]), (Box{24, 10, 20, 20}));

    // A cell that grows: the whole tree is redone at the next frame, not before.
    cells[3]->sceneObject()->GetComponent<LayoutElement>()->set_preferredWidth(50);
    // The setter only queues the rebuild, so the box is still the old one here.
    EXPECT_EQ(BoxOf(cells[3]).w, 20);
    Frame();
    EXPECT_EQ(BoxOf(cells[3]), (Box{24, 10, 50, 20}));
    // 20 + 4 + 50: the row grows with its cell in the same pass.
    EXPECT_EQ(BoxOf(rows[1]).w, 74);

    // Forced: at once, without a frame.
    cells[0]->sceneObject()->GetComponent<LayoutElement>()->set_preferredHeight(35);
    LayoutRebuilder::ForceRebuildLayoutImmediate(outer);
    EXPECT_EQ(BoxOf(rows[0]), (Box{0, 0, 44, 35}));
    // The second row moves down from 10 to 35, so the forced rebuild reaches past the row that
    // changed.
    EXPECT_EQ(BoxOf(rows[1]).y, 35);

    // A destroyed root that was queued is dropped, not touched.
    cells[1]->sceneObject()->GetComponent<LayoutElement>()->set_preferredWidth(5);
    // The width set just before has queued this root, and it is destroyed while the queue still
    // holds it. The next frame must cope with that.
    engine::Engine::DestroyImmediate(outer->sceneObject());
    Frame();
    // The message is built only if the check fails, so front() is not called on an empty list.
    EXPECT_TRUE(errors.empty()) << errors.front();
}

// A graphic whose size inputs change (a new sprite) queues its layout root
// through the UI frame's mark event.
TEST_F(LayoutTest, AGraphicThatChangesSizeIsLaidOutAgain) {
    Canvas* canvas = MakeCanvas();
    RectTransform* row = Rect("Row", canvas->transform());
    // Both anchors and the pivot are at the top left, so the size delta is the full size and the
    // row does not stretch with the canvas.
    row->set_anchorMin({0, 1}), row->set_anchorMax({0, 1}), row->set_pivot({0, 1});
    row->set_sizeDelta({150, 50});
    auto* g = row->sceneObject()->AddComponent<HorizontalLayoutGroup>();
    g->set_childForceExpandWidth(false), g->set_childForceExpandHeight(false);
    auto* tex = engine::Texture2D::Create("t", 64, 64);
    engine::ObjRef<engine::Sprite> small = engine::Sprite::Create(tex, {0, 0, 10, 10});
    engine::ObjRef<engine::Sprite> wide = engine::Sprite::Create(tex, {0, 0, 40, 10});
    Image* icon = Add<Image>("Icon", row, {0, 0, 5, 5});
    icon->set_sprite(small.get());
    // Follows the icon with no spacing, so its distance from the row's left edge equals the width
    // that the icon was given.
    RectTransform* after = Child(row, "After", {{0, 10, 0}, {0, 10, 0}});
    Frame();
    const float first = LayoutUtility::GetPreferredWidth(icon->rectTransform());
    // With a width of 0 the later check for four times the width would pass without proving
    // anything.
    ASSERT_GT(first, 0);
    EXPECT_NEAR(BoxOf(after).x - BoxOf(row).x, first, 1e-3);
    icon->set_sprite(wide.get());
    Frame();
    EXPECT_NEAR(LayoutUtility::GetPreferredWidth(icon->rectTransform()), first * 4, 1e-3);
    // The sprites are 10 and 40 pixels wide, hence the factor 4. Positions are taken relative to
    // the row, as its corner need not be at the world origin under a canvas.
    EXPECT_NEAR(BoxOf(after).x - BoxOf(row).x, first * 4, 1e-3) << "the row was laid out again";
}

TEST_F(LayoutTest, ElementPrioritiesAndReportedSizes) {
    RectTransform* r = Root("R", {10, 10});
    auto* low = r->sceneObject()->AddComponent<LayoutElement>();
    low->set_layoutPriority(1);
    low->set_minWidth(30), low->set_preferredWidth(50), low->set_flexibleWidth(2);
    low->set_minHeight(5);
    EXPECT_EQ(LayoutUtility::GetMinWidth(r), 30);
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(r), 50);
    EXPECT_EQ(LayoutUtility::GetFlexibleWidth(r), 2);
    // No preferred height was set, so the minimum of 5 takes its place.
    EXPECT_EQ(LayoutUtility::GetPreferredHeight(r), 5) << "preferred is at least min";
    EXPECT_EQ(LayoutUtility::GetFlexibleHeight(r), 0) << "flexible not set: 0";
    // A second element on the same object. The value for each size is picked separately among
    // them, so one element can supply the minimum and another the preferred width.
    auto* high = r->sceneObject()->AddComponent<LayoutElement>();
    high->set_layoutPriority(2);
    high->set_preferredWidth(20);
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(r), 30) << "the higher priority's 20, raised to the min 30 of the lower";
    EXPECT_EQ(LayoutUtility::GetMinWidth(r), 30) << "the higher one sets no min";
    high->set_layoutPriority(1);
    // At equal priority 50 wins over 20, although the 20 comes from the element added later.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(r), 50) << "equal priorities: the largest";
    low->set_enabled(false);
    // With the lower element off, its minimum of 30 is gone too, so nothing raises the 20 any
    // more.
    EXPECT_EQ(LayoutUtility::GetPreferredWidth(r), 20) << "disabled elements say nothing";
    EXPECT_EQ(LayoutUtility::GetMinWidth(r), 0);
}

}  // namespace
}  // namespace vanta::ui::test
