// The arithmetic of layout groups, free of components: how the minimum,
// preferred and flexible sizes of children add up along an axis, how a group's
// size is shared out among them, and where a grid puts its cells.
//
// Positions are measured from the group rectangle's start edge on each axis:
// from the left on x and from the TOP on y (rows run downwards), so that
// axis 0 and 1 read the same way.
#pragma once

#include <span>
#include <vector>

#include "platform/core/math.h"

namespace vanta::ui {

// Free space inside a group's rectangle, in pixels.
struct LayoutPadding {
    float left = 0, right = 0, top = 0, bottom = 0;

    float horizontal() const noexcept { return left + right; }
    float vertical() const noexcept { return top + bottom; }
    float along(int axis) const noexcept { return axis == 0 ? horizontal() : vertical(); }
    float start(int axis) const noexcept { return axis == 0 ? left : top; }
};

// Where children sit when they leave room: 3 x 3, upper left first (the
// numbering of the text anchors, so scripts pass the same integers).
enum class LayoutAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// 0 = start (left, top), 0.5 = centre, 1 = end on the given axis.
float AlignmentOnAxis(LayoutAnchor a, int axis) noexcept;

// One child's sizes along one axis.
struct AxisSizes {
    float min = 0;
    float preferred = 0;
    float flexible = 0;
};

// What a group asks of its child on an axis: its element sizes when the group
// controls the size, else its current size fixed; a forced expansion makes it
// at least 1 flexible. The preferred size is never below the minimum.
AxisSizes ChildAxisSizes(AxisSizes element, float currentSize, bool controlSize, bool forceExpand) noexcept;

// The group's own sizes on an axis. Along the main axis (`stacked`) children
// add up with `spacing` between them; across it the largest child counts.
AxisSizes SumAlongAxis(std::span<const AxisSizes> children, float padding, float spacing, bool stacked) noexcept;

// A child's place along an axis: its start offset and its size.
struct AxisSlot {
    float pos = 0;
    float size = 0;
};

struct AxisPlacement {
    float size = 0;          // the group rectangle's size on the axis
    float paddingStart = 0;  // left or top
    float paddingTotal = 0;
    float spacing = 0;
    float alignment = 0;     // AlignmentOnAxis
    bool stacked = true;     // the group's main axis
    bool controlSize = true; // else each child keeps its size and is aligned in its slot
};

// Shares `p.size` out: children get their minimum, then up to their preferred
// size in proportion, then the rest by flexible weight; with nothing flexible
// the row is aligned as a whole. `current` holds the children's present sizes
// (used when the group does not control them). `totals` is SumAlongAxis.
std::vector<AxisSlot> PlaceAlongAxis(std::span<const AxisSizes> children, std::span<const float> current,
                                     AxisSizes totals, const AxisPlacement& p);

// ---- grids ----

enum class GridCorner { UpperLeft, UpperRight, LowerLeft, LowerRight };
enum class GridAxis { Horizontal, Vertical };
enum class GridConstraint { Flexible, FixedColumnCount, FixedRowCount };

struct GridSettings {
    LayoutPadding padding;
    Vector2 cellSize{100, 100};
    Vector2 spacing;
    GridCorner startCorner = GridCorner::UpperLeft;
    GridAxis startAxis = GridAxis::Horizontal;
    LayoutAnchor childAlignment = LayoutAnchor::UpperLeft;
    GridConstraint constraint = GridConstraint::Flexible;
    int constraintCount = 2;  // at least 1
};

struct GridCells {
    int columns = 0;             // cells actually used across
    int rows = 0;
    std::vector<Vector2> cells;  // each cell's top left corner: x from the left, y from the top
};

// Where `count` cells go in a rectangle of `size`.
GridCells PlaceGrid(const GridSettings& g, int count, Vector2 size);

// The grid's own minimum and preferred width; then its height, which with a
// flexible constraint depends on how many columns `width` holds.
AxisSizes GridWidth(const GridSettings& g, int count) noexcept;
AxisSizes GridHeight(const GridSettings& g, int count, float width) noexcept;

}  // namespace vanta::ui
