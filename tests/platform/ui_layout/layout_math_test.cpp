// Layout arithmetic against hand-computed sizes and offsets.
#include <gtest/gtest.h>

#include "platform/ui/layout/layout_math.h"

namespace vanta::ui {
namespace {

// Feeds small hand-worked inputs to the one-axis layout functions and the grid functions, and
// compares the resulting floats with EXPECT_EQ. On one axis the data flows in a fixed order:
// ChildAxisSizes settles a child's sizes, SumAlongAxis adds them up, and PlaceAlongAxis takes the
// children and those totals and returns slots. For grids, PlaceGrid gives cell positions, while
// GridWidth and GridHeight give the sizes the grid reports for itself. Pos and Sizes split slots
// into two lists so a whole run can be compared in one check.
std::vector<float> Pos(const std::vector<AxisSlot>& s) {
    std::vector<float> v;
    for (auto& x : s) v.push_back(x.pos);
    return v;
}
std::vector<float> Sizes(const std::vector<AxisSlot>& s) {
    std::vector<float> v;
    for (auto& x : s) v.push_back(x.size);
    return v;
}

// Axis 0 is horizontal and runs from 0 at the left to 1 at the right; axis 1 is vertical and runs
// from 0 at the top to 1 at the bottom. UpperRight therefore gives 1 on axis 0 and 0 on axis 1.
// The fractions 0, 0.5 and 1 are exact in binary, so EXPECT_EQ on floats holds here.
TEST(LayoutMath, AlignmentOnEachAxis) {
    struct Case {
        LayoutAnchor a;
        float x, y;
    };
    const Case cases[] = {{LayoutAnchor::UpperLeft, 0, 0},      {LayoutAnchor::UpperRight, 1, 0},  {LayoutAnchor::MiddleCenter, 0.5f, 0.5f},
                          {LayoutAnchor::LowerLeft, 0, 1},      {LayoutAnchor::LowerRight, 1, 1},  {LayoutAnchor::MiddleLeft, 0, 0.5f},
                          {LayoutAnchor::UpperCenter, 0.5f, 0}, {LayoutAnchor::LowerCenter, 0.5f, 1}};
    for (const Case& c : cases) {
        EXPECT_EQ(AlignmentOnAxis(c.a, 0), c.x) << static_cast<int>(c.a);
        EXPECT_EQ(AlignmentOnAxis(c.a, 1), c.y) << static_cast<int>(c.a);
    }
}

TEST(LayoutMath, ChildSizesFollowControlAndForceExpand) {
    struct Case {
        const char* what;
        AxisSizes element;
        // The child's present size on the axis. It counts when control is false; the controlled
        // rows set it to 99 or 0 to show that it does not leak into the result.
        float current;
        bool control, expand;
        AxisSizes want;
    };
    // With control, preferred is raised to at least min: {40, 30} becomes {40, 40}. Without
    // control, min and preferred both become the current size and the element's own flexible value
    // is dropped, so 3 turns into 0. Force expand then lifts flexible to at least 1, which leaves
    // a weight of 2.5 alone.
    const Case cases[] = {
        {"controlled", {10, 30, 0}, 99, true, false, {10, 30, 0}},
        {"preferred below min is raised", {40, 30, 2}, 99, true, false, {40, 40, 2}},
        {"not controlled keeps its size", {10, 30, 3}, 55, false, false, {55, 55, 0}},
        {"force expand gives weight 1", {10, 30, 0}, 0, true, true, {10, 30, 1}},
        {"force expand keeps a larger weight", {10, 30, 2.5f}, 0, true, true, {10, 30, 2.5f}},
        {"force expand of a fixed child", {0, 0, 0}, 20, false, true, {20, 20, 1}},
    };
    for (const Case& c : cases) {
        AxisSizes s = ChildAxisSizes(c.element, c.current, c.control, c.expand);
        EXPECT_EQ(s.min, c.want.min) << c.what;
        EXPECT_EQ(s.preferred, c.want.preferred) << c.what;
        EXPECT_EQ(s.flexible, c.want.flexible) << c.what;
    }
}

TEST(LayoutMath, TotalsAlongAndAcrossTheMainAxis) {
    // The largest min (20), preferred (50) and flexible (2) are spread over two different
    // children, so the row for the cross axis shows that each maximum is taken by itself and not
    // from one chosen child.
    const std::vector<AxisSizes> kids{{10, 30, 0}, {20, 20, 1}, {5, 50, 2}};
    struct Case {
        const char* what;
        std::vector<AxisSizes> children;
        float padding, spacing;
        // True adds the children up along the axis; false takes the largest one, as for a row's
        // height. Spacing counts only when stacked: the across row passes spacing 3, yet min is 20
        // + 4 = 24.
        bool stacked;
        AxisSizes want;
    };
    // Spacing goes between children, so n children get n - 1 gaps. With no children none is
    // subtracted either: the result stays at the padding, 6, and does not drop to 6 - 3. The
    // single child is given spacing 100 so that one gap too many would be obvious.
    const Case cases[] = {
        // 4 + (10 + 20 + 5) + 2 * 3 = 45; 4 + (30 + 20 + 50) + 6 = 110; 0 + 1 + 2.
        {"stacked", kids, 4, 3, true, {45, 110, 3}},
        {"across: the largest child plus padding", kids, 4, 3, false, {24, 54, 2}},
        {"no children: the padding", {}, 6, 3, true, {6, 6, 0}},
        {"one child: no spacing", {{10, 12, 0}}, 0, 100, true, {10, 12, 0}},
    };
    for (const Case& c : cases) {
        AxisSizes t = SumAlongAxis(c.children, c.padding, c.spacing, c.stacked);
        EXPECT_EQ(t.min, c.want.min) << c.what;
        EXPECT_EQ(t.preferred, c.want.preferred) << c.what;
        EXPECT_EQ(t.flexible, c.want.flexible) << c.what;
    }
}

// Three children along the main axis, padding 10 + 20 (start 10), spacing 5.
TEST(LayoutMath, SharingTheMainAxis) {
    // The three children differ in the gap between min and preferred (20, 0 and 40) and in weight
    // (0, 1 and 3), so each stage of sharing the space moves them by different amounts.
    const std::vector<AxisSizes> kids{{10, 30, 0}, {20, 20, 1}, {10, 50, 3}};
    struct Case {
        const char* what;
        float size;
        float alignment;
        std::vector<AxisSizes> children;
        std::vector<float> pos, sizes;
    };
    // Each position is the previous position plus the previous size plus 5. In the first row that
    // gives 10, 10 + 10 + 5 = 25 and 25 + 20 + 5 = 50, so the run ends at 60 although the
    // rectangle is 50. In the centred row the free space is 170 - 65 = 105, half of it is 52.5,
    // and the start is 10 + 52.5 = 62.5.
    const Case cases[] = {
        // totals: min 30 + 40 + 10 = 80, preferred 30 + 100 + 10 = 140, flexible 4.
        {"below the minimum: minimum sizes overflow", 50, 0, kids, {10, 25, 50}, {10, 20, 10}},
        {"at the minimum", 80, 0, kids, {10, 25, 50}, {10, 20, 10}},
        // halfway from 80 to 140: each child min + (pref - min) / 2.
        {"halfway to preferred", 110, 0, kids, {10, 35, 60}, {20, 20, 30}},
        {"at preferred", 140, 0, kids, {10, 45, 70}, {30, 20, 50}},
        // surplus 60 over flexible 4: 15 per unit.
        {"surplus by flexible weight", 200, 0, kids, {10, 45, 85}, {30, 35, 95}},
        // nothing flexible: the run (preferred 30 + 5 + 30 = 65) is aligned in 200 - 30.
        {"no flexible, aligned to the start", 200, 0, {{10, 30, 0}, {30, 30, 0}}, {10, 45}, {30, 30}},
        {"no flexible, centred", 200, 0.5f, {{10, 30, 0}, {30, 30, 0}}, {62.5f, 97.5f}, {30, 30}},
        {"no flexible, to the end", 200, 1, {{10, 30, 0}, {30, 30, 0}}, {115, 150}, {30, 30}},
    };
    for (const Case& c : cases) {
        AxisPlacement p;
        p.size = c.size, p.paddingStart = 10, p.paddingTotal = 30, p.spacing = 5, p.alignment = c.alignment;
        // The totals must be built with the same padding, spacing and stacking as p. They already
        // contain both, so p.size is compared with them directly; other values here would shift
        // the points at which minimum, preferred and flexible sizing take over.
        auto totals = SumAlongAxis(c.children, 30, 5, true);
        // The second argument is the children's own sizes. It is empty here because the slot sizes
        // themselves are what the test expects back.
        auto slots = PlaceAlongAxis(c.children, {}, totals, p);
        EXPECT_EQ(Pos(slots), c.pos) << c.what;
        EXPECT_EQ(Sizes(slots), c.sizes) << c.what;
    }
}

// Across the axis each child is placed by itself in the inside width. Its size is that width, held
// between min and preferred, or filling it when flexible is above 0. The free space times the
// alignment is added to the start padding: 10 + (70 - 40) * 0.5 = 25. With min 120 the free space
// is negative, so the child sticks out on both sides: 10 + (70 - 120) * 0.5 = -15.
TEST(LayoutMath, AcrossTheMainAxis) {
    struct Case {
        const char* what;
        AxisSizes child;
        float alignment;
        float pos, size;
    };
    // Rectangle 100, padding 10 + 20: inside 70.
    const Case cases[] = {
        {"preferred fits, start", {10, 40, 0}, 0, 10, 40},
        {"preferred fits, centre", {10, 40, 0}, 0.5f, 25, 40},
        {"preferred fits, end", {10, 40, 0}, 1, 40, 40},
        {"flexible fills the inside", {10, 40, 1}, 0.5f, 10, 70},
        {"preferred larger than the inside", {10, 90, 0}, 0, 10, 70},
        {"minimum larger than the rectangle", {120, 120, 0}, 0.5f, -15, 120},
    };
    for (const Case& c : cases) {
        AxisPlacement p;
        p.size = 100, p.paddingStart = 10, p.paddingTotal = 30, p.alignment = c.alignment, p.stacked = false;
        std::vector<AxisSizes> kids{c.child};
        auto slots = PlaceAlongAxis(kids, {}, SumAlongAxis(kids, 30, 0, false), p);
        EXPECT_EQ(slots[0].pos, c.pos) << c.what;
        EXPECT_EQ(slots[0].size, c.size) << c.what;
    }
}

// A group that does not control sizes aligns each child's own size in its slot.
TEST(LayoutMath, UncontrolledChildrenSitInTheirSlots) {
    // No control with force expand yields {20, 20, 1} and {40, 40, 1}: the empty element sizes are
    // replaced by the current size, and each child gets weight 1.
    std::vector<AxisSizes> kids{ChildAxisSizes({}, 20, false, true), ChildAxisSizes({}, 40, false, true)};
    const std::vector<float> own{20, 40};
    AxisPlacement p;
    p.size = 160, p.alignment = 0.5f, p.controlSize = false, p.spacing = 0;
    // Forced expansion: both slots get 20 + 50 and 40 + 50 (surplus 100 over weight 2).
    auto slots = PlaceAlongAxis(kids, own, SumAlongAxis(kids, 0, 0, true), p);
    // The slots are 70 and 90 wide, starting at 0 and 70. Each child is centred in its own slot at
    // its own size: (70 - 20) / 2 = 25 and 70 + (90 - 40) / 2 = 95. The reported sizes are
    // therefore 20 and 40, not the slot widths.
    EXPECT_EQ(Pos(slots), (std::vector<float>{25, 95}));
    EXPECT_EQ(Sizes(slots), (std::vector<float>{20, 40}));
}

// ---- grids ----

std::vector<Vector2> Cells(std::initializer_list<std::pair<float, float>> xy) {
    std::vector<Vector2> v;
    for (auto [x, y] : xy) v.push_back({x, y});
    return v;
}

// A cell in column c and row r, counted from the upper left, sits at x = 1 + 12c and y = 4 + 13r.
// The expected lists are in child order, so the start corner and axis change which child gets
// which place.
TEST(LayoutMath, GridCellsByCornerAxisAndConstraint) {
    // Cells 10 x 10, spacing 2 x 3, padding left 1 top 4; five cells.
    struct Case {
        const char* what;
        GridCorner corner;
        GridAxis axis;
        GridConstraint constraint;
        int constraintCount;
        Vector2 size;
        int columns, rows;
        std::vector<Vector2> cells;
    };
    // Corners mirror within the used columns and rows, not within the rectangle: from the upper
    // right, child 0 is at 1 + 2 * 12 = 25. Whichever count is not fixed is rounded up, so 5 cells
    // in 2 rows need 3 columns. A fixed count is held between 1 and the number of cells, hence 9
    // columns become 5 and 0 becomes 1. Flexible also keeps one column when floor((4 + 2) / 12) is
    // 0.
    const Case cases[] = {
        // 3 columns fit in 40 - 1: floor((39 + 2) / 12) = 3.
        {"flexible, upper left, rows first", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::Flexible, 0, {40, 100}, 3, 2,
         Cells({{1, 4}, {13, 4}, {25, 4}, {1, 17}, {13, 17}})},
        {"flexible, upper right", GridCorner::UpperRight, GridAxis::Horizontal, GridConstraint::Flexible, 0, {40, 100}, 3, 2,
         Cells({{25, 4}, {13, 4}, {1, 4}, {25, 17}, {13, 17}})},
        {"flexible, lower left", GridCorner::LowerLeft, GridAxis::Horizontal, GridConstraint::Flexible, 0, {40, 100}, 3, 2,
         Cells({{1, 17}, {13, 17}, {25, 17}, {1, 4}, {13, 4}})},
        {"flexible, lower right", GridCorner::LowerRight, GridAxis::Horizontal, GridConstraint::Flexible, 0, {40, 100}, 3, 2,
         Cells({{25, 17}, {13, 17}, {1, 17}, {25, 4}, {13, 4}})},
        // Columns first: 2 rows fit in 30 - 4: floor((26 + 3) / 13) = 2.
        {"flexible, columns first", GridCorner::UpperLeft, GridAxis::Vertical, GridConstraint::Flexible, 0, {100, 30}, 3, 2,
         Cells({{1, 4}, {1, 17}, {13, 4}, {13, 17}, {25, 4}})},
        {"two fixed columns", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::FixedColumnCount, 2, {500, 500}, 2, 3,
         Cells({{1, 4}, {13, 4}, {1, 17}, {13, 17}, {1, 30}})},
        {"two fixed rows, rows first", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::FixedRowCount, 2, {500, 500}, 3, 2,
         Cells({{1, 4}, {13, 4}, {25, 4}, {1, 17}, {13, 17}})},
        {"two fixed rows, columns first", GridCorner::UpperLeft, GridAxis::Vertical, GridConstraint::FixedRowCount, 2, {500, 500}, 3, 2,
         Cells({{1, 4}, {1, 17}, {13, 4}, {13, 17}, {25, 4}})},
        {"more fixed columns than cells", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::FixedColumnCount, 9, {500, 500}, 5, 1,
         Cells({{1, 4}, {13, 4}, {25, 4}, {37, 4}, {49, 4}})},
        {"narrower than one cell: still one column", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::Flexible, 0, {5, 500}, 1, 5,
         Cells({{1, 4}, {1, 17}, {1, 30}, {1, 43}, {1, 56}})},
        {"a count below 1 counts as 1", GridCorner::UpperLeft, GridAxis::Horizontal, GridConstraint::FixedColumnCount, 0, {500, 500}, 1, 5,
         Cells({{1, 4}, {1, 17}, {1, 30}, {1, 43}, {1, 56}})},
    };
    for (const Case& c : cases) {
        GridSettings g;
        // Padding is given as left, right, top, bottom.
        g.cellSize = {10, 10}, g.spacing = {2, 3}, g.padding = {1, 0, 4, 0};
        g.startCorner = c.corner, g.startAxis = c.axis, g.constraint = c.constraint, g.constraintCount = c.constraintCount;
        GridCells r = PlaceGrid(g, 5, c.size);
        EXPECT_EQ(r.columns, c.columns) << c.what;
        EXPECT_EQ(r.rows, c.rows) << c.what;
        EXPECT_EQ(r.cells, c.cells) << c.what;
    }
}

TEST(LayoutMath, GridAlignsTheUsedBlock) {
    GridSettings g;
    // Two fixed columns and four cells make a 2 x 2 block, each side 10 + 2 + 10 = 22.
    g.cellSize = {10, 10}, g.spacing = {2, 2}, g.constraint = GridConstraint::FixedColumnCount, g.constraintCount = 2;
    struct Case {
        LayoutAnchor a;
        Vector2 first;
    };
    // Block of 2 x 2 cells: 22 x 22 inside 100 x 50.
    const Case cases[] = {{LayoutAnchor::UpperLeft, {0, 0}}, {LayoutAnchor::MiddleCenter, {39, 14}}, {LayoutAnchor::LowerRight, {78, 28}}};
    // Alignment moves the block as a whole: centred, it starts at (100 - 22) / 2 = 39 and (50 -
    // 22) / 2 = 14. The last cell stays one step of 12 away from the first on both axes, whatever
    // the anchor.
    for (const Case& c : cases) {
        g.childAlignment = c.a;
        GridCells r = PlaceGrid(g, 4, {100, 50});
        EXPECT_EQ(r.cells[0], c.first) << static_cast<int>(c.a);
        EXPECT_EQ(r.cells[3], c.first + Vector2(12, 12)) << static_cast<int>(c.a);
    }
    // No children gives an empty list, even though the column count is fixed at 2.
    EXPECT_TRUE(PlaceGrid(g, 0, {100, 50}).cells.empty());
}

TEST(LayoutMath, GridOwnSizes) {
    struct Case {
        const char* what;
        GridConstraint constraint;
        int constraintCount, count;
        // The width the grid already has. GridHeight needs it in the flexible case to know how
        // many columns fit; the rows with a fixed count pass 0, which has no effect on them.
        float width;
        AxisSizes w, h;
    };
    // Cells 10 x 20, spacing 2 x 3, padding 1 + 2 across, 4 + 5 down.
    const Case cases[] = {
        // preferred columns ceil(sqrt(10)) = 4: 3 + 4 * 12 - 2 = 49; 30 wide holds floor((27 + 2) / 12) = 2 -> 5 rows.
        {"flexible", GridConstraint::Flexible, 0, 10, 30, {13, 49, -1}, {9 + 5 * 23 - 3.0f, 9 + 5 * 23 - 3.0f, -1}},
        {"three columns", GridConstraint::FixedColumnCount, 3, 10, 0, {37, 37, -1}, {9 + 4 * 23 - 3.0f, 9 + 4 * 23 - 3.0f, -1}},
        {"three rows", GridConstraint::FixedRowCount, 3, 10, 0, {3 + 4 * 12 - 2.0f, 3 + 4 * 12 - 2.0f, -1}, {75, 75, -1}},
        {"no cells: one column still preferred", GridConstraint::Flexible, 0, 0, 100, {13, 13, -1}, {6, 6, -1}},
    };
    for (const Case& c : cases) {
        GridSettings g;
        g.cellSize = {10, 20}, g.spacing = {2, 3}, g.padding = {1, 2, 4, 5};
        g.constraint = c.constraint, g.constraintCount = c.constraintCount;
        AxisSizes w = GridWidth(g, c.count), h = GridHeight(g, c.count, c.width);
        EXPECT_EQ(w.min, c.w.min) << c.what;
        EXPECT_EQ(w.preferred, c.w.preferred) << c.what;
        EXPECT_EQ(h.min, c.h.min) << c.what;
        EXPECT_EQ(h.preferred, c.h.preferred) << c.what;
        EXPECT_EQ(w.flexible, -1) << c.what;
    }
}

}  // namespace
}  // namespace vanta::ui
