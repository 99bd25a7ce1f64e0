// The engine UI list: rectangles, canvases, groups, graphics and masks.
#include "vanta/script/ui_bind.h"

#include <array>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "platform/core/math.h"
#include "platform/lua/lua_binding.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/graphic.h"
#include "platform/ui/image.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/text_graphic.h"
#include "platform/ui/ui.h"
#include "vanta/script/ui_layout_bind.h"
#include "vanta/script/ui_text_bind.h"
#include "vanta/script/ui_events_bind.h"

namespace vanta::script {

namespace {

using lua::LuaState;
using namespace vanta::ui;

// Binds the rectangle as a value class with an empty and a four-float constructor. The four stored
// numbers are writable fields, while the edges, center and size are registered with a getter
// alone, so a script moves or resizes a rectangle by assigning x, y, width or height.
void BindRect(LuaState& s) {
    lua::ValueClass<vanta::Rect>(s, "Rect")
        .Ctor<>()
        .Ctor<float, float, float, float>().Args("x", "y", "width", "height")
        .Field("x", &vanta::Rect::x)
        .Field("y", &vanta::Rect::y)
        .Field("width", &vanta::Rect::width)
        .Field("height", &vanta::Rect::height)
        .Property("xMin", &vanta::Rect::xMin)
        .Property("yMin", &vanta::Rect::yMin)
        .Property("xMax", &vanta::Rect::xMax)
        .Property("yMax", &vanta::Rect::yMax)
        .Property("center", &vanta::Rect::center)
        .Property("size", &vanta::Rect::size)
        .Method("Contains", [](const vanta::Rect& r, Vector2 p) { return r.Contains(p); }).Args("point")
        .Method("Overlaps", [](const vanta::Rect& r, const vanta::Rect& o) { return r.Overlaps(o); }).Args("other")
        .ToString([](const vanta::Rect& r) {
            // The text is built in a fixed stack buffer and copied into a string before the buffer
            // goes out of scope. For a rectangle made from 1, 2, 3, 4 the result is "(x:1.00,
            // y:2.00, width:3.00, height:4.00)". Passing sizeof buf to snprintf bounds the write,
            // so extreme values yield text cut at 127 characters rather than an overrun.
            char buf[128];
            std::snprintf(buf, sizeof buf, "(x:%.2f, y:%.2f, width:%.2f, height:%.2f)", r.x, r.y, r.width, r.height);
            return std::string(buf);
        });
}

// Registers the two nested enumerations first, then the class whose sizing methods take them. The
// rect property has a getter but no setter, so scripts change the size through sizeDelta, the
// offsets or the two sizing methods.
void BindRectTransform(LuaState& s) {
    // The dotted script name mirrors the C++ nesting. These values serve as the edge argument of
    // SetInsetAndSizeFromParentEdge.
    lua::Enum<RectTransform::Edge>(s, "RectTransform.Edge")
        .Value("Left", RectTransform::Edge::Left)
        .Value("Right", RectTransform::Edge::Right)
        .Value("Top", RectTransform::Edge::Top)
        .Value("Bottom", RectTransform::Edge::Bottom);
    // Chooses the dimension that SetSizeWithCurrentAnchors changes, so one call sets either the
    // width or the height.
    lua::Enum<RectTransform::Axis>(s, "RectTransform.Axis")
        .Value("Horizontal", RectTransform::Axis::Horizontal)
        .Value("Vertical", RectTransform::Axis::Vertical);
    lua::Class<RectTransform>(s, "RectTransform")
        .Base<engine::Transform>()
        .Property("anchorMin", &RectTransform::anchorMin, &RectTransform::set_anchorMin)
        .Property("anchorMax", &RectTransform::anchorMax, &RectTransform::set_anchorMax)
        .Property("pivot", &RectTransform::pivot, &RectTransform::set_pivot)
        .Property("anchoredPosition", &RectTransform::anchoredPosition, &RectTransform::set_anchoredPosition)
        .Property("anchoredPosition3D", &RectTransform::anchoredPosition3D, &RectTransform::set_anchoredPosition3D)
        .Property("sizeDelta", &RectTransform::sizeDelta, &RectTransform::set_sizeDelta)
        .Property("offsetMin", &RectTransform::offsetMin, &RectTransform::set_offsetMin)
        .Property("offsetMax", &RectTransform::offsetMax, &RectTransform::set_offsetMax)
        .Property("rect", &RectTransform::rect)
        .Method("GetWorldCorners", [](const RectTransform& r) {
            // The corners are copied into a vector in the order the engine call returns them. The
            // script therefore receives a snapshot that does not follow later changes to the
            // rectangle.
            auto c = r.GetWorldCorners();
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method("GetLocalCorners", [](const RectTransform& r) {
            // Same copy as for the world corners, taken from the local-corner call instead.
            auto c = r.GetLocalCorners();
            return std::vector<Vector3>(c.begin(), c.end());
        })
        .Method("SetSizeWithCurrentAnchors", &RectTransform::SetSizeWithCurrentAnchors).Args("axis", "size")
        .Method("SetInsetAndSizeFromParentEdge", &RectTransform::SetInsetAndSizeFromParentEdge).Args("edge", "inset", "size")
        .Method("ForceUpdateRectTransforms", &RectTransform::ForceUpdateRectTransforms);
}

// Empty tag type that gives lua::Class a C++ type to register under. It holds no state and the
// binding adds static methods alone; the work is done by the engine's RectTransformUtility, called
// inside the lambdas.
struct RectTransformUtilityFacade {};

// Each helper takes the rectangle by pointer so that a null one can be answered with false instead
// of being dereferenced. The nullptr passed to the engine calls is the camera argument.
void BindRectTransformUtility(LuaState& s) {
    // Screen overlay canvases: screen pixels are world units (no camera).
    lua::Class<RectTransformUtilityFacade>(s, "RectTransformUtility")
        .StaticMethod("RectangleContainsScreenPoint", [](const RectTransform* r, Vector2 p) {
            // The test on r must stay on the left: && stops there for a null rectangle, so *r is
            // never evaluated and the script gets false.
            return r && RectTransformUtility::RectangleContainsScreenPoint(*r, p, nullptr);
        }).Args("rect", "screenPoint")
        .StaticMethod("ScreenPointToLocalPointInRectangle", [](const RectTransform* r, Vector2 p) {
            // Receives the converted point through the out parameter of the engine call. It is
            // declared outside that call because it is returned even when the conversion did not
            // run.
            Vector2 local;
            bool ok = r && RectTransformUtility::ScreenPointToLocalPointInRectangle(*r, p, nullptr, local);
            // Flag and point travel together, so a script must look at the flag first. With a null
            // rectangle, ok is false and the point is still the default-constructed local.
            return std::tuple<bool, Vector2>(ok, local);
        }).Args("rect", "screenPoint")
        .StaticMethod("ScreenPointToWorldPointInRectangle", [](const RectTransform* r, Vector2 p) {
            Vector3 world;
            // Follows the same null rule as the local-point helper, but the result is a Vector3: a
            // null rectangle skips the call and returns false with the default-constructed world.
            bool ok = r && RectTransformUtility::ScreenPointToWorldPointInRectangle(*r, p, nullptr, world);
            return std::tuple<bool, Vector3>(ok, world);
        }).Args("rect", "screenPoint");
}

// Binds the render mode values ahead of the canvas class. The root canvas queries and renderOrder
// have getters alone, so scripts can read them but influence them only through other state.
// ForceUpdateCanvases is static and is called on the class, not on an instance.
void BindCanvas(LuaState& s) {
    lua::Enum<RenderMode>(s, "RenderMode")
        .Value("ScreenSpaceOverlay", RenderMode::ScreenSpaceOverlay)
        .Value("ScreenSpaceCamera", RenderMode::ScreenSpaceCamera)
        .Value("WorldSpace", RenderMode::WorldSpace);
    lua::Class<Canvas>(s, "Canvas")
        .Base<engine::Behaviour>()
        .Property("renderMode", &Canvas::renderMode, &Canvas::set_renderMode)
        .Property("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder)
        .Property("sortingLayerName", [](const Canvas& c) { return c.sortingLayerName(); },
                  [](Canvas& c, std::string n) { c.set_sortingLayerName(std::move(n)); })
        .Property("overrideSorting", &Canvas::overrideSorting, &Canvas::set_overrideSorting)
        .Property("pixelPerfect", &Canvas::pixelPerfect, &Canvas::set_pixelPerfect)
        .Property("planeDistance", &Canvas::planeDistance, &Canvas::set_planeDistance)
        .Property("scaleFactor", &Canvas::scaleFactor, &Canvas::set_scaleFactor)
        .Property("referencePixelsPerUnit", &Canvas::referencePixelsPerUnit, &Canvas::set_referencePixelsPerUnit)
        .Property("isRootCanvas", &Canvas::isRootCanvas)
        .Property("rootCanvas", &Canvas::rootCanvas)
        .Property("renderOrder", &Canvas::renderOrder)
        .StaticMethod("ForceUpdateCanvases", &Canvas::ForceUpdateCanvases);
}

// All four settings forward straight to the engine setters. The binding does no range check on
// alpha, so any limit has to come from set_alpha itself.
void BindCanvasGroup(LuaState& s) {
    lua::Class<CanvasGroup>(s, "CanvasGroup")
        .Base<engine::Behaviour>()
        .Property("alpha", &CanvasGroup::alpha, &CanvasGroup::set_alpha)
        .Property("interactable", &CanvasGroup::interactable, &CanvasGroup::set_interactable)
        .Property("blocksRaycasts", &CanvasGroup::blocksRaycasts, &CanvasGroup::set_blocksRaycasts)
        .Property("ignoreParentGroups", &CanvasGroup::ignoreParentGroups, &CanvasGroup::set_ignoreParentGroups);
}

// Binds the common base of the drawable types before MaskableGraphic, which names it as its base.
// Members placed here are meant for images, raw images and text alike, so a change to one affects
// all of them.
void BindGraphic(LuaState& s) {
    lua::Class<Graphic>(s, "Graphic")
        .Base<engine::Behaviour>()
        .Property("color", &Graphic::color, [](Graphic& g, Color c) { g.set_color(c); })
        .Property("raycastTarget", &Graphic::raycastTarget, &Graphic::set_raycastTarget)
        .Property("canvas", &Graphic::canvas)
        .Property("depth", &Graphic::depth)
        .Property("rectTransform", &Graphic::rectTransform)
        .Method("SetAllDirty", [](Graphic& g) { g.SetAllDirty(); })
        .Method("SetVerticesDirty", [](Graphic& g) { g.SetVerticesDirty(); })
        .Method("SetMaterialDirty", [](Graphic& g) { g.SetMaterialDirty(); })
        .Method("SetLayoutDirty", [](Graphic& g) { g.SetLayoutDirty(); })
        .Method("SetNativeSize", [](Graphic& g) { g.SetNativeSize(); });
    // Middle layer of the hierarchy: Image, RawImage and Text name this class as their base, which
    // is how they gain maskable along with the Graphic members.
    lua::Class<MaskableGraphic>(s, "MaskableGraphic")
        .Base<Graphic>()
        .Property("maskable", &MaskableGraphic::maskable, &MaskableGraphic::set_maskable);
}

// Registers the nested enumerations before the class that exposes type and fillMethod. Values such
// as fillAmount go to the engine setters unchecked by the binding, and hasBorder has a getter
// alone.
void BindImage(LuaState& s) {
    lua::Enum<Image::Type>(s, "Image.Type")
        .Value("Simple", Image::Type::Simple)
        .Value("Sliced", Image::Type::Sliced)
        .Value("Tiled", Image::Type::Tiled)
        .Value("Filled", Image::Type::Filled);
    lua::Enum<Image::FillMethod>(s, "Image.FillMethod")
        .Value("Horizontal", Image::FillMethod::Horizontal)
        .Value("Vertical", Image::FillMethod::Vertical)
        .Value("Radial90", Image::FillMethod::Radial90)
        .Value("Radial180", Image::FillMethod::Radial180)
        .Value("Radial360", Image::FillMethod::Radial360);
    lua::Class<Image>(s, "Image")
        .Base<MaskableGraphic>()
        .Property("type", &Image::type, &Image::set_type)
        .Property("preserveAspect", &Image::preserveAspect, &Image::set_preserveAspect)
        .Property("fillCenter", &Image::fillCenter, &Image::set_fillCenter)
        .Property("fillMethod", &Image::fillMethod, &Image::set_fillMethod)
        .Property("fillAmount", &Image::fillAmount, &Image::set_fillAmount)
        .Property("fillClockwise", &Image::fillClockwise, &Image::set_fillClockwise)
        .Property("fillOrigin", &Image::fillOrigin, &Image::set_fillOrigin)
        .Property("pixelsPerUnitMultiplier", &Image::pixelsPerUnitMultiplier, &Image::set_pixelsPerUnitMultiplier)
        .Property("hasBorder", &Image::hasBorder);
    // RawImage is a sibling of Image, not a subclass, so the fill and border properties above are
    // not registered for it.
    lua::Class<RawImage>(s, "RawImage").Base<MaskableGraphic>().Property("uvRect", &RawImage::uvRect, &RawImage::set_uvRect);
}

// The text setter takes its string by value and moves it into set_text, which avoids a second
// copy. The getter lambda has a deduced return type, which drops any reference, so it does not
// hand out a reference to the component's own storage.
void BindText(LuaState& s) {
    lua::Class<Text>(s, "Text")
        .Base<MaskableGraphic>()
        .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string v) { t.set_text(std::move(v)); })
        .Property("fontSize", &Text::fontSize, &Text::set_fontSize)
        .Property("alignment", &Text::alignment, &Text::set_alignment)
        .Property("supportRichText", &Text::supportRichText, &Text::set_supportRichText)
        .Property("lineSpacing", &Text::lineSpacing, &Text::set_lineSpacing);
}

// Both mask types extend Behaviour rather than Graphic, so they carry no color or raycast
// properties of their own. A script reaches the drawn element of a Mask through its graphic
// property, which has no setter.
void BindMasks(LuaState& s) {
    lua::Class<Mask>(s, "Mask")
        .Base<engine::Behaviour>()
        .Property("showMaskGraphic", &Mask::showMaskGraphic, &Mask::set_showMaskGraphic)
        .Property("graphic", &Mask::graphic)
        .Property("rectTransform", &Mask::rectTransform);
    // RectMask does not derive from Mask, so graphic and showMaskGraphic are not registered on it.
    lua::Class<RectMask>(s, "RectMask").Base<engine::Behaviour>().Property("rectTransform", &RectMask::rectTransform);
}

// The UI types are registered with the component registry as the list starts,
// so templates and scripts agree on them.
void InstallUI(LuaState&) { ui::Install(); }

}  // namespace

// Hands out the binders of this file together with those declared in the layout, text and event
// headers. The local ones sit in an unnamed namespace, so this list is their way out: a new binder
// added above has no effect until it is named here. Keep InstallUI at the front, and keep
// BindGraphic ahead of BindImage and BindText, whose classes build on the ones it registers.
lua::BinderList EngineUIList() {
    return {kEngineUIListOrder,
            "engine UI",
            {&InstallUI, &BindRect, &BindRectTransform, &BindRectTransformUtility, &BindCanvas, &BindCanvasGroup,
             &BindGraphic, &BindImage, &BindText, &BindUIText, &BindMasks,
             &BindLayoutElement, &BindLayoutGroups, &BindLayoutFitters, &BindLayoutRebuilder,
             &BindEventKinds, &BindEventData, &BindEventSystem, &BindRaycasters, &BindEventTrigger, &BindSelectable,
             &BindButton, &BindToggle, &BindSlider, &BindScrollbar, &BindScrollView,
             &BindDropdown, &BindInputField}};
}

}  // namespace vanta::script
