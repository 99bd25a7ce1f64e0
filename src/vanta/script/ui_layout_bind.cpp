/*
 * Makes the layout components and layout helpers usable from Lua. The binders register their
 * classes with the LuaState they are given and keep no state of their own. The horizontal,
 * vertical and grid groups build on LayoutGroup, where alignment, padding and the read-only sizes
 * are bound once for all of them. Most script reads and writes go straight to the C++ accessors;
 * alignment is range-checked and converted on the way, and a single padding side is merged into
 * the whole padding.
 */
#include "vanta/script/ui_layout_bind.h"

#include <string>

#include "platform/core/exceptions.h"
#include "platform/lua/lua_binding.h"
#include "platform/ui/layout/layout_element.h"
#include "platform/ui/layout/layout_fitters.h"
#include "platform/ui/layout/layout_group.h"
#include "platform/ui/layout/layout_rebuilder.h"
#include "platform/ui/layout/layout_types.h"
#include "platform/ui/layout/layout_utility.h"

namespace vanta::script {

using lua::LuaState;
using namespace vanta::ui;

void BindLayoutElement(LuaState& s) {
    // Templates loaded from here on may name the layout components.
    RegisterLayoutComponentTypes();
    using E = LayoutElement;
    // The width and height properties can be assigned here, in contrast to those of the same names
    // on LayoutGroup, which are bound without setters.
    lua::Class<E>(s, "LayoutElement")
        .Base<engine::Behaviour>()
        .Property("ignoreLayout", &E::ignoreLayout, &E::set_ignoreLayout)
        .Property("minWidth", &E::minWidth, &E::set_minWidth)
        .Property("minHeight", &E::minHeight, &E::set_minHeight)
        .Property("preferredWidth", &E::preferredWidth, &E::set_preferredWidth)
        .Property("preferredHeight", &E::preferredHeight, &E::set_preferredHeight)
        .Property("flexibleWidth", &E::flexibleWidth, &E::set_flexibleWidth)
        .Property("flexibleHeight", &E::flexibleHeight, &E::set_flexibleHeight)
        .Property("layoutPriority", &E::layoutPriority, &E::set_layoutPriority);
}

void BindLayoutGroups(LuaState& s) {
    // childAlignment takes the 3 x 3 anchor numbers (0 upper left ... 8 lower right).
    auto alignment = [](LayoutGroup& g, int a) {
        // 0 and 8 are accepted, while -1 and 9 throw. The check stands before the cast because
        // casting an int to an enum tests nothing, and before set_childAlignment so that a failed
        // call leaves the group's alignment as it was.
        if (a < 0 || a > 8) throw ArgumentOutOfRangeException("childAlignment", "The alignment is a number from 0 to 8.");
        g.set_childAlignment(static_cast<LayoutAnchor>(a));
    };
    // Builds the getter and setter for one padding side. The pointer to member is captured by
    // value, so both lambdas stay usable after this function returns.
    auto pad = [](float LayoutPadding::*side) {
        return std::make_pair([side](const LayoutGroup& g) { return g.padding().*side; },
                              [side](LayoutGroup& g, float v) {
                                  // Padding is set as a whole, so the setter copies it, changes
                                  // one side and writes the copy back. With left 4, right 4, top 2
                                  // and bottom 2, setting paddingLeft to 10 calls set_padding with
                                  // 10, 4, 2, 2. Setting all sides this way takes four such calls;
                                  // SetPadding needs one.
                                  LayoutPadding p = g.padding();
                                  p.*side = v;
                                  g.set_padding(p);
                              });
    };
    auto [getL, setL] = pad(&LayoutPadding::left);
    auto [getR, setR] = pad(&LayoutPadding::right);
    auto [getT, setT] = pad(&LayoutPadding::top);
    auto [getB, setB] = pad(&LayoutPadding::bottom);
    // SetPadding fills the padding from a braced list, which goes by position, so left, right,
    // top, bottom must stay in step with LayoutPadding. childAlignment reads back as the same kind
    // of number that it takes.
    lua::Class<LayoutGroup>(s, "LayoutGroup")
        .Base<engine::Behaviour>()
        .Property("childAlignment", [](const LayoutGroup& g) { return static_cast<int>(g.childAlignment()); }, alignment)
        .Property("paddingLeft", getL, setL)
        .Property("paddingRight", getR, setR)
        .Property("paddingTop", getT, setT)
        .Property("paddingBottom", getB, setB)
        .Method("SetPadding", [](LayoutGroup& g, float l, float r, float t, float b) { g.set_padding({l, r, t, b}); })
        .Args("left", "right", "top", "bottom")
        .Property("minWidth", &LayoutGroup::minWidth)
        .Property("preferredWidth", &LayoutGroup::preferredWidth)
        .Property("flexibleWidth", &LayoutGroup::flexibleWidth)
        .Property("minHeight", &LayoutGroup::minHeight)
        .Property("preferredHeight", &LayoutGroup::preferredHeight)
        .Property("flexibleHeight", &LayoutGroup::flexibleHeight);
    using HV = HorizontalOrVerticalLayoutGroup;
    lua::Class<HV>(s, "HorizontalOrVerticalLayoutGroup")
        .Base<LayoutGroup>()
        .Property("spacing", &HV::spacing, &HV::set_spacing)
        .Property("childForceExpandWidth", &HV::childForceExpandWidth, &HV::set_childForceExpandWidth)
        .Property("childForceExpandHeight", &HV::childForceExpandHeight, &HV::set_childForceExpandHeight)
        .Property("childControlWidth", &HV::childControlWidth, &HV::set_childControlWidth)
        .Property("childControlHeight", &HV::childControlHeight, &HV::set_childControlHeight);
    lua::Class<HorizontalLayoutGroup>(s, "HorizontalLayoutGroup").Base<HV>();
    lua::Class<VerticalLayoutGroup>(s, "VerticalLayoutGroup").Base<HV>();

    lua::Enum<GridCorner>(s, "GridLayoutGroup.Corner")
        .Value("UpperLeft", GridCorner::UpperLeft)
        .Value("UpperRight", GridCorner::UpperRight)
        .Value("LowerLeft", GridCorner::LowerLeft)
        .Value("LowerRight", GridCorner::LowerRight);
    lua::Enum<GridAxis>(s, "GridLayoutGroup.Axis").Value("Horizontal", GridAxis::Horizontal).Value("Vertical", GridAxis::Vertical);
    lua::Enum<GridConstraint>(s, "GridLayoutGroup.Constraint")
        .Value("Flexible", GridConstraint::Flexible)
        .Value("FixedColumnCount", GridConstraint::FixedColumnCount)
        .Value("FixedRowCount", GridConstraint::FixedRowCount);
    using G = GridLayoutGroup;
    // The grid builds on LayoutGroup directly and not on HorizontalOrVerticalLayoutGroup, so it
    // binds a spacing of its own and has no childControl or childForceExpand properties.
    lua::Class<G>(s, "GridLayoutGroup")
        .Base<LayoutGroup>()
        .Property("startCorner", &G::startCorner, &G::set_startCorner)
        .Property("startAxis", &G::startAxis, &G::set_startAxis)
        .Property("cellSize", &G::cellSize, &G::set_cellSize)
        .Property("spacing", &G::spacing, &G::set_spacing)
        .Property("constraint", &G::constraint, &G::set_constraint)
        .Property("constraintCount", &G::constraintCount, &G::set_constraintCount);
}

void BindLayoutFitters(LuaState& s) {
    using F = ContentSizeFitter;
    lua::Enum<F::FitMode>(s, "ContentSizeFitter.FitMode")
        .Value("Unconstrained", F::FitMode::Unconstrained)
        .Value("MinSize", F::FitMode::MinSize)
        .Value("PreferredSize", F::FitMode::PreferredSize);
    lua::Class<F>(s, "ContentSizeFitter")
        .Base<engine::Behaviour>()
        .Property("horizontalFit", &F::horizontalFit, &F::set_horizontalFit)
        .Property("verticalFit", &F::verticalFit, &F::set_verticalFit);
    using A = AspectRatioFitter;
    lua::Enum<A::AspectMode>(s, "AspectRatioFitter.AspectMode")
        .Value("None", A::AspectMode::None)
        .Value("WidthControlsHeight", A::AspectMode::WidthControlsHeight)
        .Value("HeightControlsWidth", A::AspectMode::HeightControlsWidth)
        .Value("FitInParent", A::AspectMode::FitInParent)
        .Value("EnvelopeParent", A::AspectMode::EnvelopeParent);
    lua::Class<A>(s, "AspectRatioFitter")
        .Base<engine::Behaviour>()
        .Property("aspectMode", &A::aspectMode, &A::set_aspectMode)
        .Property("aspectRatio", &A::aspectRatio, &A::set_aspectRatio);
}

namespace {
// Holds no data and is not created here. It gives lua::Class a type to register the script name
// LayoutUtility under, while the bound functions call the C++ LayoutUtility.
struct LayoutUtilityFacade {};
}  // namespace

void BindLayoutRebuilder(LuaState& s) {
    lua::Class<LayoutRebuilder>(s, "LayoutRebuilder")
        .StaticMethod("MarkLayoutForRebuild", [](RectTransform* r) { LayoutRebuilder::MarkLayoutForRebuild(r); }).Args("rect")
        .StaticMethod("ForceRebuildLayoutImmediate", [](RectTransform* r) { LayoutRebuilder::ForceRebuildLayoutImmediate(r); })
        .Args("layoutRoot");
    // Each query takes one rect and answers for one axis, so a script that needs both width and
    // height makes two calls.
    lua::Class<LayoutUtilityFacade>(s, "LayoutUtility")
        .StaticMethod("GetMinWidth", [](RectTransform* r) { return LayoutUtility::GetMinWidth(r); }).Args("rect")
        .StaticMethod("GetMinHeight", [](RectTransform* r) { return LayoutUtility::GetMinHeight(r); }).Args("rect")
        .StaticMethod("GetPreferredWidth", [](RectTransform* r) { return LayoutUtility::GetPreferredWidth(r); }).Args("rect")
        .StaticMethod("GetPreferredHeight", [](RectTransform* r) { return LayoutUtility::GetPreferredHeight(r); }).Args("rect")
        .StaticMethod("GetFlexibleWidth", [](RectTransform* r) { return LayoutUtility::GetFlexibleWidth(r); }).Args("rect")
        .StaticMethod("GetFlexibleHeight", [](RectTransform* r) { return LayoutUtility::GetFlexibleHeight(r); }).Args("rect");
}

}  // namespace vanta::script
