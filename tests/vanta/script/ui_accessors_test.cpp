// The engine UI list through the real script host: the rectangle's accessors
// (the extension list's number-passing pairs land on RectTransform), the UI
// classes' members, and their values crossing into the engine.
#include <string>

#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/ui/canvas.h"
#include "platform/ui/image.h"
#include "platform/ui/rect_transform.h"
#include "support/host_world.h"

namespace vanta::test {
namespace {

// Puts engine UI objects into Lua globals, runs short chunks through Eval and compares the text
// they return, then reads the same objects from C++ to see that the writes arrived. Each test
// builds its own objects and its table rows share them, so the rows run in order and later ones
// start from what earlier ones left. Reads and calls that must fail go through ErrorOf, whose text
// is searched for the offending name.
class UiScripts : public ScriptWorld {
protected:
};

TEST_F(UiScripts, RectanglePairsLiveOnTheRectangleClass) {
    auto* parentObj = engine::SceneObject::Create("Parent");
    auto* parent = parentObj->AddComponent<ui::RectTransform>();
    parent->set_sizeDelta({200, 100});
    auto* o = engine::SceneObject::Create("Child");
    auto* rt = o->AddComponent<ui::RectTransform>();
    // Two later rows depend on this parent: stretched anchors take their width from its 200, and
    // the inset is measured from its left edge.
    rt->SetParent(parent, false);
    rt->set_anchoredPosition({3, 4});
    G().SetGlobal("rt", rt);
    G().SetGlobal("obj", o);

    struct Case {
        const char* code;
        const char* expect;
    };
    // Rows build on each other. With size 30 x 40 at (1, 2) and a centred pivot, the corners are
    // (-14, -18) and (16, 22); moving the lower one to (-10, -10) gives 26 x 32, and moving the
    // upper one to (20, 30) gives 30 x 40 again.
    const Case cases[] = {
        {"return select('#', rt:GetAnchoredPosition()) .. ' ' .. table.concat({rt:GetAnchoredPosition()}, ' ')", "2 3.0 4.0"},
        {"rt:SetSizeDelta(30, 40) return rt.rect.width .. ' ' .. rt.rect.height", "30.0 40.0"},
        {"rt:SetAnchoredPosition3D(1, 2, 5) return table.concat({rt:GetAnchoredPosition3D()}, ' ')", "1.0 2.0 5.0"},
        {"rt:SetOffsetMin(-10, -10) return table.concat({rt:GetOffsetMin()}, ' ') .. ' ' .. table.concat({rt:GetSizeDelta()}, ' ')",
         "-10.0 -10.0 26.0 32.0"},
        {"rt:SetOffsetMax(20, 30) return table.concat({rt:GetOffsetMax()}, ' ')", "20.0 30.0"},
        // The object's transform is the rectangle, with the pairs too (the offset moved the size).
        {"return table.concat({obj.transform:GetSizeDelta()}, ' ')", "30.0 40.0"},
        {"rt.anchorMin = Vector2(0, 0) rt.anchorMax = Vector2(1, 1) rt:SetSizeDelta(0, 0) return rt.rect.width", "200.0"},
        {"rt:SetInsetAndSizeFromParentEdge(RectTransform.Edge.Left, 10, 50) return rt.anchorMax.x .. ' ' .. rt.rect.width",
         "0.0 50.0"},
        {"local c = rt:GetWorldCorners() return #c", "4"},
        {"local ok, p = RectTransformUtility.ScreenPointToLocalPointInRectangle(rt, Vector2(0, 0)) return tostring(ok)", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.expect) << c.code;
    // x is the 50 of the inset row; y is still the 0 of the stretched row, since a left inset
    // changes the horizontal axis alone.
    EXPECT_EQ(rt->sizeDelta(), (Vector2{50, 0})) << "the engine holds what the script set";

    // The pairs are methods here, so reading one as a property must raise an error that names it
    // rather than yield nil.
    for (const char* name : {"anchoredPosition", "anchoredPosition3D", "sizeDelta", "offsetMax", "offsetMin"}) {
        const std::string read = ErrorOf(std::string("local v = rt.") + name);
        EXPECT_NE(read.find(std::string("no member named '") + name + "'"), std::string::npos) << name << ": " << read;
    }
    EXPECT_NE(ErrorOf("rt:SetSizeDelta(1)").find("SetSizeDelta"), std::string::npos) << "a missing number is an error";
}

TEST_F(UiScripts, GraphicsAndCanvasMembers) {
    auto* co = engine::SceneObject::Create("Canvas");
    co->AddComponent<ui::RectTransform>();
    auto* canvas = co->AddComponent<ui::Canvas>();
    auto* io = engine::SceneObject::Create("Img");
    // The img.canvas row needs this parent: the image finds its canvas above itself.
    io->AddComponent<ui::RectTransform>()->SetParent(co->transform(), false);
    auto* img = io->AddComponent<ui::Image>();
    G().SetGlobal("canvas", canvas);
    G().SetGlobal("img", img);
    // fillAmount is clamped, so 2 reads back as 1.0; xMax is x plus width, 1 + 3 = 4.0;
    // sortingOrder is an integer and prints without a decimal part.
    const std::pair<const char*, const char*> cases[] = {
        {"img.fillAmount = 2 return img.fillAmount", "1.0"},
        {"img.type = Image.Type.Filled return img.type == Image.Type.Filled", "true"},
        {"img.color = Color(1, 0, 0, 1) return img.color.g", "0.0"},
        {"return img.canvas == canvas", "true"},
        {"canvas.sortingOrder = 7 return canvas.sortingOrder", "7"},
        {"return canvas.renderMode == RenderMode.ScreenSpaceOverlay", "true"},
        {"return canvas.isRootCanvas", "true"},
        {"return Rect(1, 2, 3, 4).xMax", "4.0"},
    };
    for (const auto& [code, expect] : cases) EXPECT_EQ(Eval(code), expect) << code;
    EXPECT_EQ(img->type(), ui::Image::Type::Filled);
    EXPECT_EQ(canvas->sortingOrder(), 7);
}

}  // namespace
}  // namespace vanta::test
