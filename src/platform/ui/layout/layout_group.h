// Layout groups: components that place their rectangle's children. Each also
// reports its own minimum, preferred and flexible size (from its children), so
// groups nest, and a content-size fitter can size a group to its content.
#pragma once

#include <vector>

#include "platform/ui/layout/layout_math.h"
#include "platform/engine/objects/component.h"
#include "platform/ui/layout/layout_rebuilder.h"

namespace vanta::ui {

// Acts in two roles during a rebuild: as a source it reports sizes upwards, and as a controller it
// places its children. Derived classes supply the vertical input pass and both placing passes, and
// must store their results with SetLayoutInputForAxis, since the size getters return nothing but
// those stored totals.
class LayoutGroup : public engine::Behaviour, public LayoutSource, public LayoutController, public RectChangeListener {
public:
    const LayoutPadding& padding() const noexcept { return m_Padding; }
    void set_padding(LayoutPadding p);
    LayoutAnchor childAlignment() const noexcept { return m_ChildAlignment; }
    void set_childAlignment(LayoutAnchor a);

    // The group's own sizes, as worked out by the last layout pass.
    float minWidth() const override { return m_Totals[0].min; }
    float preferredWidth() const override { return m_Totals[0].preferred; }
    float flexibleWidth() const override { return m_Totals[0].flexible; }
    float minHeight() const override { return m_Totals[1].min; }
    float preferredHeight() const override { return m_Totals[1].preferred; }
    float flexibleHeight() const override { return m_Totals[1].flexible; }
    int layoutPriority() const override { return 0; }

    // Collects the children it places (active, with a rectangle, not ignoring
    // layout), then works out its width; then its height.
    void CalculateLayoutInputHorizontal() override;
    // Runs after the horizontal placing pass, so an override may rely on the group's final width
    // and on the children already collected.
    void CalculateLayoutInputVertical() override = 0;

    // A new size changes how room is shared out even when no child asks for anything different.
    void OnRectTransformDimensionsChange() override { SetDirty(); }

    // The children this group places, in sibling order (after a layout pass).
    const std::vector<RectTransform*>& rectChildren() const noexcept { return m_RectChildren; }

    static void BindType(engine::ComponentTypeBuilder<LayoutGroup>& b);

protected:
    LayoutGroup() = default;
    void OnEnable() override;
    void OnDisable() override;
    // The collected list is out of date once children are added, removed or reordered, and only a
    // new pass refills it.
    void OnTransformChildrenChanged() override { SetDirty(); }
    // The layout root is found by walking up through parent groups, so a new parent can mean a
    // different root.
    void OnTransformParentChanged() override { SetDirty(); }
    // Queues a rebuild and returns without placing anything. It does nothing while the group is
    // inactive or disabled; changes made then are not lost, because OnEnable calls it again.
    void SetDirty();
    // The axis is used as an array index and must be 0 for width or 1 for height.
    void SetLayoutInputForAxis(AxisSizes totals, int axis) { m_Totals[axis] = totals; }
    // Null when the object's transform is not a RectTransform, so callers test it.
    RectTransform* rect() const;
    // The rectangle's size on `axis`.
    float SizeOf(int axis) const;
    AxisPlacement PlacementFor(int axis, float spacing, bool stacked, bool controlSize) const;

    LayoutPadding m_Padding;
    LayoutAnchor m_ChildAlignment = LayoutAnchor::UpperLeft;
    // Authored as [left, right, top, bottom].
    Vector4 paddingValues() const noexcept { return {m_Padding.left, m_Padding.right, m_Padding.top, m_Padding.bottom}; }
    // The order matches the fields of LayoutPadding, not a clockwise one: [4, 8, 2, 6] gives 12
    // across and 8 down. It goes through set_padding to queue a rebuild.
    void set_paddingValues(Vector4 v) { set_padding({v.x, v.y, v.z, v.w}); }
    // Plain pointers that the group does not own, refreshed only by the horizontal input pass. Do
    // not rely on them after children have changed and before the next pass.
    std::vector<RectTransform*> m_RectChildren;
    // Index 0 is width and 1 is height; all zeros until a pass has run.
    AxisSizes m_Totals[2];
};

// Children side by side (horizontal) or stacked (vertical).
class HorizontalOrVerticalLayoutGroup : public LayoutGroup {
public:
    float spacing() const noexcept { return m_Spacing; }
    void set_spacing(float s);
    bool childForceExpandWidth() const noexcept { return m_ChildForceExpandWidth; }
    void set_childForceExpandWidth(bool v);
    bool childForceExpandHeight() const noexcept { return m_ChildForceExpandHeight; }
    void set_childForceExpandHeight(bool v);
    bool childControlWidth() const noexcept { return m_ChildControlWidth; }
    void set_childControlWidth(bool v);
    bool childControlHeight() const noexcept { return m_ChildControlHeight; }
    void set_childControlHeight(bool v);

    static void BindType(engine::ComponentTypeBuilder<HorizontalOrVerticalLayoutGroup>& b);

protected:
    HorizontalOrVerticalLayoutGroup() = default;
    // The flag names the direction in which the group stacks, not the axis being worked on; both
    // methods compare the two to tell the main axis from the cross axis.
    void CalcAlongAxis(int axis, bool vertical);
    void SetChildrenAlongAxis(int axis, bool vertical);

    // Applied between neighbours on the main axis only.
    float m_Spacing = 0;
    // Raises each child's flexible size to at least 1, so 60 spare pixels over two otherwise rigid
    // children widen each slot by 30. If the group does not control the size, the slot grows but
    // the child does not.
    bool m_ChildForceExpandWidth = true;
    bool m_ChildForceExpandHeight = true;
    // When true, children are sized from what their layout elements ask for; when false, they keep
    // their sizeDelta and are only moved.
    bool m_ChildControlWidth = true;
    bool m_ChildControlHeight = true;

private:
    std::vector<AxisSizes> SizesOf(int axis) const;
};

class HorizontalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    HorizontalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, false); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, false); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, false); }
    static void BindType(engine::ComponentTypeBuilder<HorizontalLayoutGroup>& b);
};

class VerticalLayoutGroup final : public HorizontalOrVerticalLayoutGroup {
public:
    VerticalLayoutGroup() = default;
    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override { CalcAlongAxis(1, true); }
    void SetLayoutHorizontal() override { SetChildrenAlongAxis(0, true); }
    void SetLayoutVertical() override { SetChildrenAlongAxis(1, true); }
    static void BindType(engine::ComponentTypeBuilder<VerticalLayoutGroup>& b);
};

// Gives every child the same cell size and never asks the children for sizes of their own.
class GridLayoutGroup final : public LayoutGroup {
public:
    GridLayoutGroup() = default;
    GridCorner startCorner() const noexcept { return m_StartCorner; }
    void set_startCorner(GridCorner c);
    GridAxis startAxis() const noexcept { return m_StartAxis; }
    void set_startAxis(GridAxis a);
    Vector2 cellSize() const noexcept { return m_CellSize; }
    void set_cellSize(Vector2 s);
    Vector2 spacing() const noexcept { return m_Spacing; }
    void set_spacing(Vector2 s);
    GridConstraint constraint() const noexcept { return m_Constraint; }
    void set_constraint(GridConstraint c);
    // At least 1.
    int constraintCount() const noexcept { return m_ConstraintCount; }
    void set_constraintCount(int n);

    void CalculateLayoutInputHorizontal() override;
    void CalculateLayoutInputVertical() override;
    // Widths first; the vertical pass places every cell.
    void SetLayoutHorizontal() override;
    void SetLayoutVertical() override;

    static void BindType(engine::ComponentTypeBuilder<GridLayoutGroup>& b);

private:
    GridSettings Settings() const;

    GridCorner m_StartCorner = GridCorner::UpperLeft;
    GridAxis m_StartAxis = GridAxis::Horizontal;
    Vector2 m_CellSize{100, 100};
    // x is the gap between columns and y the gap between rows.
    Vector2 m_Spacing;
    GridConstraint m_Constraint = GridConstraint::Flexible;
    // Has an effect only with a fixed column or row count; a flexible grid goes by the rectangle.
    int m_ConstraintCount = 2;
};

}  // namespace vanta::ui
