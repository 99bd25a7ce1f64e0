/*
 * Sizes flow up and room flows down: ChildAxisSizes and SumAlongAxis turn children into a group's
 * totals, and PlaceAlongAxis takes those totals with the real size and hands out slots. The totals
 * must come from the same children, padding and spacing as the placing call, or the shares would
 * not add up to the rectangle. Grids work from a child count and settings alone: GridWidth and
 * GridHeight give the sizes to ask for, PlaceGrid the corners. Nothing is kept between calls.
 */
#include "platform/ui/layout/layout_math.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace vanta::ui {

float AlignmentOnAxis(LayoutAnchor a, int axis) noexcept {
    const int i = static_cast<int>(a);
    // The anchors run row by row in threes, so the remainder is the column and the quotient the
    // row. MiddleRight is 5, which gives 5 % 3 = 2, or 1.0 across, and 5 / 3 = 1, or 0.5 down.
    return axis == 0 ? static_cast<float>(i % 3) * 0.5f : static_cast<float>(i / 3) * 0.5f;
}

AxisSizes ChildAxisSizes(AxisSizes element, float currentSize, bool controlSize, bool forceExpand) noexcept {
    AxisSizes s;
    if (controlSize) {
        s.min = element.min;
        s.preferred = std::max(element.min, element.preferred);
        s.flexible = element.flexible;
    } else {
        // Equal minimum and preferred sizes make the child rigid: there is no range for
        // PlaceAlongAxis to grow it through.
        s.min = s.preferred = currentSize;
    }
    if (forceExpand) s.flexible = std::max(s.flexible, 1.0f);
    return s;
}

AxisSizes SumAlongAxis(std::span<const AxisSizes> children, float padding, float spacing, bool stacked) noexcept {
    // Padding is the starting value, so a group without children still asks for its padding.
    AxisSizes t{padding, padding, 0};
    for (const AxisSizes& c : children) {
        if (stacked) {
            t.min += c.min + spacing;
            t.preferred += c.preferred + spacing;
            t.flexible += c.flexible;
        } else {
            t.min = std::max(t.min, c.min + padding);
            t.preferred = std::max(t.preferred, c.preferred + padding);
            t.flexible = std::max(t.flexible, c.flexible);
        }
    }
    // The loop adds a gap after each child, one too many. Minimums of 30 and 50 with padding 10
    // and spacing 5 give 10 + 35 + 55 - 5 = 95. An empty group added no gap and must not lose one.
    if (stacked && !children.empty()) t.min -= spacing, t.preferred -= spacing;
    t.preferred = std::max(t.min, t.preferred);
    return t;
}

std::vector<AxisSlot> PlaceAlongAxis(std::span<const AxisSizes> children, std::span<const float> current, AxisSizes totals,
                                     const AxisPlacement& p) {
    std::vector<AxisSlot> out(children.size());
    // Falls back to the preferred size when fewer present sizes than children are passed.
    auto currentOf = [&](std::size_t i) { return i < current.size() ? current[i] : children[i].preferred; };
    // A child that keeps its own size sits in its slot by the alignment.
    auto put = [&](std::size_t i, float pos, float slot) {
        if (p.controlSize) {
            out[i] = {pos, slot};
        } else {
            const float own = currentOf(i);
            // A child of 40 in a slot of 100 moves by 30 when centred. If the child is larger than
            // its slot the shift is zero or negative, and it sticks out.
            out[i] = {pos + (slot - own) * p.alignment, own};
        }
    };
    // The start of a run of `required` pixels (without padding) aligned in the rectangle.
    auto startOffset = [&](float required) { return p.paddingStart + (p.size - (required + p.paddingTotal)) * p.alignment; };

    if (!p.stacked) {
        // With size 200 and padding 20 the inside is 180: a child that prefers 100 gets 100 if it
        // is not flexible and 180 if it is. Taking the larger of the minimum and the limit keeps
        // the bounds of the clamp in order, so a child with a minimum of 250 still gets 250.
        const float inner = p.size - p.paddingTotal;
        for (std::size_t i = 0; i < children.size(); ++i) {
            const AxisSizes& c = children[i];
            // Flexible children fill the inside; others stop at their preferred size.
            const float space = std::clamp(inner, c.min, c.flexible > 0 ? std::max(c.min, p.size) : std::max(c.min, c.preferred));
            put(i, startOffset(space), space);
        }
        return out;
    }

    float pos = p.paddingStart;
    float perFlexible = 0;
    // Room beyond the preferred total goes either into moving the whole run or into flexible
    // shares, never both. With 100 spare and weights 1 and 3, a share is 25 and the children gain
    // 25 and 75.
    const float surplus = p.size - totals.preferred;
    if (surplus > 0) {
        if (totals.flexible == 0)
            pos = startOffset(totals.preferred - p.paddingTotal);
        else
            perFlexible = surplus / totals.flexible;
    }
    // Between the minimum and the preferred total every child grows by the same share.
    float lerp = 0;
    // The test avoids dividing by zero when nothing can grow. Two children of 50 to 100 with
    // padding 20 and spacing 10 total 130 to 230; in 180 pixels the factor is 0.5, so each gets
    // 75. Below the minimum total it stays 0 and the run overflows the end.
    if (totals.min != totals.preferred) lerp = std::clamp((p.size - totals.min) / (totals.preferred - totals.min), 0.0f, 1.0f);
    for (std::size_t i = 0; i < children.size(); ++i) {
        const AxisSizes& c = children[i];
        const float size = c.min + (c.preferred - c.min) * lerp + c.flexible * perFlexible;
        put(i, pos, size);
        // Advances by the slot, not by the child's own size, so a child that keeps its size does
        // not pull its neighbours along.
        pos += size + p.spacing;
    }
    return out;
}

namespace {

// Rounds up: 7 cells in lines of 3 take (7 + 2) / 3 = 3 lines.
int CeilDiv(int a, int b) { return b <= 0 ? 0 : (a + b - 1) / b; }

// How many cells of `cell` + `spacing` fit in `space` (at least one).
int CellsThatFit(float space, float cell, float spacing) {
    if (cell + spacing <= 0) return INT_MAX;
    // One spacing is added because n cells have only n - 1 gaps: 320 pixels hold three cells of
    // 100 with gaps of 10, as 330 / 110 = 3. The small extra keeps rounding from losing a cell
    // that fits exactly.
    const double n = std::floor((space + spacing + 0.001) / (cell + spacing));
    return n < 1 ? 1 : (n > INT_MAX ? INT_MAX : static_cast<int>(n));
}

}  // namespace

GridCells PlaceGrid(const GridSettings& g, int count, Vector2 size) {
    GridCells out;
    if (count <= 0) return out;
    const int constraintCount = std::max(1, g.constraintCount);
    int cellsX = 1, cellsY = 1;
    if (g.constraint == GridConstraint::FixedColumnCount) {
        cellsX = constraintCount;
        // Otherwise a single row is enough and cellsY stays 1.
        if (count > cellsX) cellsY = CeilDiv(count, cellsX);
    } else if (g.constraint == GridConstraint::FixedRowCount) {
        cellsY = constraintCount;
        if (count > cellsY) cellsX = CeilDiv(count, cellsY);
    } else {
        cellsX = CellsThatFit(size.x - g.padding.horizontal(), g.cellSize.x, g.spacing.x);
        cellsY = CellsThatFit(size.y - g.padding.vertical(), g.cellSize.y, g.spacing.y);
    }

    const bool horizontal = g.startAxis == GridAxis::Horizontal;
    const int perLine = horizontal ? cellsX : cellsY;
    int usedX, usedY;
    if (horizontal) {
        // Cells that stay empty must not count, or alignment would centre blank columns too: 2
        // children in a grid 5 wide use 2 columns.
        usedX = std::clamp(cellsX, 1, count);
        usedY = std::clamp(cellsY, 1, CeilDiv(count, perLine));
    } else {
        usedY = std::clamp(cellsY, 1, count);
        usedX = std::clamp(cellsX, 1, CeilDiv(count, perLine));
    }
    out.columns = usedX, out.rows = usedY;

    const Vector2 required{usedX * g.cellSize.x + (usedX - 1) * g.spacing.x, usedY * g.cellSize.y + (usedY - 1) * g.spacing.y};
    const Vector2 start{g.padding.left + (size.x - (required.x + g.padding.horizontal())) * AlignmentOnAxis(g.childAlignment, 0),
                        g.padding.top + (size.y - (required.y + g.padding.vertical())) * AlignmentOnAxis(g.childAlignment, 1)};
    const bool fromRight = g.startCorner == GridCorner::UpperRight || g.startCorner == GridCorner::LowerRight;
    const bool fromBottom = g.startCorner == GridCorner::LowerLeft || g.startCorner == GridCorner::LowerRight;
    out.cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        int x = horizontal ? i % perLine : i / perLine;
        int y = horizontal ? i / perLine : i % perLine;
        // Mirrors within the used block, not the whole rectangle. With 3 columns and 2 rows filled
        // from the lower right, child 0 goes to column 2, row 1.
        if (fromRight) x = usedX - 1 - x;
        if (fromBottom) y = usedY - 1 - y;
        out.cells.push_back({start.x + (g.cellSize.x + g.spacing.x) * x, start.y + (g.cellSize.y + g.spacing.y) * y});
    }
    return out;
}

AxisSizes GridWidth(const GridSettings& g, int count) noexcept {
    int minColumns = 1, preferredColumns = 1;
    const int n = std::max(1, g.constraintCount);
    if (g.constraint == GridConstraint::FixedColumnCount) {
        minColumns = preferredColumns = n;
    } else if (g.constraint == GridConstraint::FixedRowCount) {
        minColumns = preferredColumns = CeilDiv(count, n);
    } else {
        // Prefers a roughly square grid: 5 children give 3 columns, so cells of 100 with gaps of
        // 10 ask for 3 * 110 - 10 = 320 plus padding. The minimum stays at one column.
        preferredColumns = std::max(1, static_cast<int>(std::ceil(std::sqrt(static_cast<double>(std::max(count, 0))))));
    }
    const float step = g.cellSize.x + g.spacing.x;
    return {g.padding.horizontal() + step * minColumns - g.spacing.x, g.padding.horizontal() + step * preferredColumns - g.spacing.x, -1};
}

AxisSizes GridHeight(const GridSettings& g, int count, float width) noexcept {
    int rows = 1;
    const int n = std::max(1, g.constraintCount);
    if (g.constraint == GridConstraint::FixedColumnCount) {
        rows = CeilDiv(count, n);
    } else if (g.constraint == GridConstraint::FixedRowCount) {
        rows = n;
    } else {
        // A width of 250 holds 2 columns of 100 with gaps of 10, so 5 children need 3 rows and a
        // height of 320 before padding.
        rows = CeilDiv(count, CellsThatFit(width - g.padding.horizontal(), g.cellSize.x, g.spacing.x));
    }
    const float h = g.padding.vertical() + (g.cellSize.y + g.spacing.y) * rows - g.spacing.y;
    // Minimum and preferred are equal, as the rows follow from the count and width and cells do
    // not shrink.
    return {h, h, -1};
}

}  // namespace vanta::ui
