/*
 * Connects the layout components to the plain arithmetic in layout_math: gathers the children to
 * place, turns their sizes into the group's own totals, and writes the computed slots back to the
 * child rectangles. Changing a field lays nothing out at once but queues the layout root. A
 * rebuild then runs horizontal input, horizontal placing, vertical input and vertical placing, in
 * that order. Horizontal input fills m_RectChildren, which the later passes reuse, and both input
 * passes fill m_Totals, which row and column groups read again when placing. Widths come before
 * heights because a grid's height can depend on its width.
 */
#include "platform/ui/layout/layout_group.h"

#include <algorithm>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/layout/layout_utility.h"

namespace vanta::ui {

// ---- LayoutGroup ----

RectTransform* LayoutGroup::rect() const { return dynamic_cast<RectTransform*>(transform()); }

float LayoutGroup::SizeOf(int axis) const {
    RectTransform* r = rect();
    // Without a rectangle the group counts as having no size, so the math runs on 0 instead of
    // reading through null.
    if (!r) return 0;
    const Rect rc = r->rect();
    return axis == 0 ? rc.width : rc.height;
}

void LayoutGroup::OnEnable() { SetDirty(); }
void LayoutGroup::OnDisable() {
    // The parent's layout loses this group's sizes.
    if (RectTransform* r = rect()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void LayoutGroup::SetDirty() {
    if (!isActiveAndEnabled()) return;
    if (RectTransform* r = rect()) LayoutRebuilder::MarkLayoutForRebuild(r);
}

void LayoutGroup::set_padding(LayoutPadding p) {
    // There is no equality test here, so assigning the same padding still queues a rebuild.
    m_Padding = p;
    SetDirty();
}

void LayoutGroup::set_childAlignment(LayoutAnchor a) {
    if (m_ChildAlignment == a) return;
    m_ChildAlignment = a;
    SetDirty();
}

void LayoutGroup::CalculateLayoutInputHorizontal() {
    // Starts from an empty list on each pass, so children that were removed, deactivated or told
    // to ignore layout drop out. The list keeps sibling order, and its indexes are what ties sizes
    // and slots to children later.
    m_RectChildren.clear();
    engine::Transform* t = transform();
    for (int i = 0; i < t->childCount(); ++i) {
        auto* child = dynamic_cast<RectTransform*>(t->GetChild(i));
        if (!child || !child->sceneObject()->activeInHierarchy() || LayoutUtility::IgnoresLayout(child)) continue;
        m_RectChildren.push_back(child);
    }
}

AxisPlacement LayoutGroup::PlacementFor(int axis, float spacing, bool stacked, bool controlSize) const {
    AxisPlacement p;
    // Read at the time of the call: parents are placed before their children, so a parent group
    // has already set this size on the axis.
    p.size = SizeOf(axis);
    p.paddingStart = m_Padding.start(axis);
    p.paddingTotal = m_Padding.along(axis);
    p.spacing = spacing;
    p.alignment = AlignmentOnAxis(m_ChildAlignment, axis);
    p.stacked = stacked;
    p.controlSize = controlSize;
    return p;
}

// ---- horizontal and vertical ----

#define VANTA_LAYOUT_SETTER(Class, name, member)  \
    void Class::set_##name(decltype(member) v) {  \
        if (member == v) return;                  \
        member = v;                               \
        SetDirty();                               \
    }

// Each line defines a setter that ignores an equal value, so only real changes queue a rebuild.
// The parameter has the type of the field, so the declaration in the header must use that type
// too.
VANTA_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, spacing, m_Spacing)
VANTA_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandWidth, m_ChildForceExpandWidth)
VANTA_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childForceExpandHeight, m_ChildForceExpandHeight)
VANTA_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childControlWidth, m_ChildControlWidth)
VANTA_LAYOUT_SETTER(HorizontalOrVerticalLayoutGroup, childControlHeight, m_ChildControlHeight)
VANTA_LAYOUT_SETTER(GridLayoutGroup, startCorner, m_StartCorner)
VANTA_LAYOUT_SETTER(GridLayoutGroup, startAxis, m_StartAxis)
VANTA_LAYOUT_SETTER(GridLayoutGroup, cellSize, m_CellSize)
VANTA_LAYOUT_SETTER(GridLayoutGroup, spacing, m_Spacing)
VANTA_LAYOUT_SETTER(GridLayoutGroup, constraint, m_Constraint)

#undef VANTA_LAYOUT_SETTER

std::vector<AxisSizes> HorizontalOrVerticalLayoutGroup::SizesOf(int axis) const {
    const bool control = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const bool expand = axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
    std::vector<AxisSizes> out;
    out.reserve(m_RectChildren.size());
    // Produces one entry per child in the order of m_RectChildren; the placing step relies on
    // matching indexes. A child whose size is not controlled is not asked for element sizes, since
    // ChildAxisSizes then uses only its present size.
    for (RectTransform* c : m_RectChildren) {
        const Vector2 own = c->sizeDelta();
        out.push_back(ChildAxisSizes(control ? LayoutUtility::GetSizes(c, axis) : AxisSizes{}, axis == 0 ? own.x : own.y, control, expand));
    }
    return out;
}

void HorizontalOrVerticalLayoutGroup::CalcAlongAxis(int axis, bool vertical) {
    // True on the group's main axis: a vertical group stacks on axis 1 and a horizontal one on
    // axis 0. On the other axis the children overlap in range and the largest one counts.
    const bool stacked = (axis == 1) == vertical;
    const std::vector<AxisSizes> sizes = SizesOf(axis);
    SetLayoutInputForAxis(SumAlongAxis(sizes, m_Padding.along(axis), m_Spacing, stacked), axis);
}

void HorizontalOrVerticalLayoutGroup::SetChildrenAlongAxis(int axis, bool vertical) {
    const bool stacked = (axis == 1) == vertical;
    const bool control = axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
    const std::vector<AxisSizes> sizes = SizesOf(axis);
    // The present sizes matter only when the group does not control the axis; each child then gets
    // its own size written back and only its position changes.
    std::vector<float> own;
    own.reserve(m_RectChildren.size());
    for (RectTransform* c : m_RectChildren) own.push_back(axis == 0 ? c->sizeDelta().x : c->sizeDelta().y);
    // The totals as the input pass left them, so that sizes and places agree.
    const std::vector<AxisSlot> slots = PlaceAlongAxis(sizes, own, m_Totals[axis], PlacementFor(axis, m_Spacing, stacked, control));
    // PlaceAlongAxis returns one slot per entry of sizes, so i names the same child in both lists.
    for (std::size_t i = 0; i < slots.size(); ++i) LayoutUtility::SetChildAlongAxis(m_RectChildren[i], axis, slots[i].pos, slots[i].size);
}

void HorizontalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Must come first: CalcAlongAxis sums over m_RectChildren, which this call refills. In the
    // other order the width would describe the children of the previous pass.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, false);
}

void VerticalLayoutGroup::CalculateLayoutInputHorizontal() {
    // Collects the children before the width is taken; on this axis the width is that of the
    // widest child plus padding, not a sum.
    LayoutGroup::CalculateLayoutInputHorizontal();
    CalcAlongAxis(0, true);
}

// ---- grid ----

void GridLayoutGroup::set_constraintCount(int n) {
    // Clamped before the comparison, so setting 0 or -3 while the count is 1 changes nothing and
    // queues no rebuild.
    n = std::max(1, n);
    if (m_ConstraintCount == n) return;
    m_ConstraintCount = n;
    SetDirty();
}

GridSettings GridLayoutGroup::Settings() const {
    // Gathers the fields by value for the grid functions, which know nothing of components. A new
    // grid field has to be copied here to have any effect on the layout.
    GridSettings g;
    g.padding = m_Padding;
    g.cellSize = m_CellSize;
    g.spacing = m_Spacing;
    g.startCorner = m_StartCorner;
    g.startAxis = m_StartAxis;
    g.childAlignment = m_ChildAlignment;
    g.constraint = m_Constraint;
    g.constraintCount = m_ConstraintCount;
    return g;
}

void GridLayoutGroup::CalculateLayoutInputHorizontal() {
    LayoutGroup::CalculateLayoutInputHorizontal();
    // Needs only the number of children, not the rectangle, whose width may still be changed by
    // the placing pass that follows.
    SetLayoutInputForAxis(GridWidth(Settings(), static_cast<int>(m_RectChildren.size())), 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical() {
    // Uses the width left by the horizontal placing pass. With a flexible constraint a narrower
    // grid holds fewer columns and so needs more rows.
    SetLayoutInputForAxis(GridHeight(Settings(), static_cast<int>(m_RectChildren.size()), SizeOf(0)), 1);
}

void GridLayoutGroup::SetLayoutHorizontal() {
    // Sets widths only, because positions need the height: alignment uses it, and with a vertical
    // start axis even the column of a cell depends on how many rows fit. The widths cannot wait,
    // as nested layouts work out their heights next.
    for (RectTransform* c : m_RectChildren) LayoutUtility::SetSizeAlongAxis(c, 0, m_CellSize.x);
}

void GridLayoutGroup::SetLayoutVertical() {
    // Both sizes are settled by now, so the x positions are written here together with the y
    // positions.
    const GridCells cells = PlaceGrid(Settings(), static_cast<int>(m_RectChildren.size()), {SizeOf(0), SizeOf(1)});
    for (std::size_t i = 0; i < m_RectChildren.size() && i < cells.cells.size(); ++i) {
        LayoutUtility::SetChildAlongAxis(m_RectChildren[i], 0, cells.cells[i].x, m_CellSize.x);
        LayoutUtility::SetChildAlongAxis(m_RectChildren[i], 1, cells.cells[i].y, m_CellSize.y);
    }
}

// ---- authored fields ----

void LayoutGroup::BindType(engine::ComponentTypeBuilder<LayoutGroup>& b) {
    // Padding is bound through a four-number form of the struct. Both bound setters are the
    // ordinary ones, so a write through them also queues a rebuild.
    b.Name("LayoutGroup")
        .Base<engine::Behaviour>()
        .Property("padding", &LayoutGroup::paddingValues, &LayoutGroup::set_paddingValues)
        .Property("childAlignment", &LayoutGroup::childAlignment, &LayoutGroup::set_childAlignment);
}

void HorizontalOrVerticalLayoutGroup::BindType(engine::ComponentTypeBuilder<HorizontalOrVerticalLayoutGroup>& b) {
    using G = HorizontalOrVerticalLayoutGroup;
    // Lists only what this level adds; padding and childAlignment are bound by LayoutGroup.
    b.Name("HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", &G::spacing, &G::set_spacing)
        .Property("childForceExpandWidth", &G::childForceExpandWidth, &G::set_childForceExpandWidth)
        .Property("childForceExpandHeight", &G::childForceExpandHeight, &G::set_childForceExpandHeight)
        .Property("childControlWidth", &G::childControlWidth, &G::set_childControlWidth)
        .Property("childControlHeight", &G::childControlHeight, &G::set_childControlHeight);
}

void HorizontalLayoutGroup::BindType(engine::ComponentTypeBuilder<HorizontalLayoutGroup>& b) {
    b.Name("HorizontalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
}

void VerticalLayoutGroup::BindType(engine::ComponentTypeBuilder<VerticalLayoutGroup>& b) {
    b.Name("VerticalLayoutGroup").Base<HorizontalOrVerticalLayoutGroup>();
}

void GridLayoutGroup::BindType(engine::ComponentTypeBuilder<GridLayoutGroup>& b) {
    using G = GridLayoutGroup;
    // The bound constraintCount setter raises values below 1 to 1, so the bound property keeps the
    // same limit as code does.
    b.Name("GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("startCorner", &G::startCorner, &G::set_startCorner)
        .Property("startAxis", &G::startAxis, &G::set_startAxis)
        .Property("cellSize", &G::cellSize, &G::set_cellSize)
        .Property("spacing", &G::spacing, &G::set_spacing)
        .Property("constraint", &G::constraint, &G::set_constraint)
        .Property("constraintCount", &G::constraintCount, &G::set_constraintCount);
}

}  // namespace vanta::ui
