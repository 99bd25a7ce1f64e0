// Layout groups, elements, fitters and the rebuilder as scripts see them,
// through the real script host.
#include "support/host_world.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/lua/lua_binding.h"
#include "platform/lua/lua_reference.h"
#include "platform/ui/layout/layout_element.h"
#include "platform/ui/layout/layout_fitters.h"
#include "platform/ui/layout/layout_group.h"
#include "platform/ui/rect_transform.h"

namespace vanta::test {
namespace {

using namespace vanta::ui;

// Lays out a row of two cells from Lua and checks the positions and sizes the layout code arrives
// at. SetUp builds the row, its group, a size fitter and the cells in C++ and hands them to the
// scripts as globals. The test then changes settings row by row, mostly forcing a rebuild before
// it reads a result. Spacing, padding and alignment carry over from one case to the next, so the
// expected numbers depend on the order of the table.
class LayoutScripts : public ScriptWorld {
protected:
    void SetUp() override {
        HostWorld::SetUp();
        BootScripts();
        if (HasFatalFailure()) return;
        // A row 200 x 50 (top left at the origin) with two cells of preferred width 30 and 50.
        auto* o = engine::SceneObject::Create("Row");
        m_Row = o->AddComponent<RectTransform>();
        m_Row->set_pivot({0, 1});
        m_Row->set_sizeDelta({200, 50});
        m_Group = o->AddComponent<HorizontalLayoutGroup>();
        // With forced expansion the cells would share the spare 120 units of the row (200 - 30 -
        // 50), and the expected positions, which rest on preferred widths alone, would no longer
        // hold.
        m_Group->set_childForceExpandWidth(false), m_Group->set_childForceExpandHeight(false);
        for (float w : {30.0f, 50.0f}) {
            auto* c = engine::SceneObject::Create("Cell");
            auto* rt = c->AddComponent<RectTransform>();
            rt->SetParent(m_Row.get(), false);
            auto* e = c->AddComponent<LayoutElement>();
            e->set_preferredWidth(w);
            e->set_preferredHeight(20);
            m_Cells.emplace_back(rt);
        }
        G().SetGlobal("ROW", m_Row.get());
        G().SetGlobal("G", static_cast<HorizontalOrVerticalLayoutGroup*>(m_Group.get()));
        G().SetGlobal("CELL", m_Cells[1].get());
        // E and CELL belong to the same object, the second cell with preferred width 50, so a
        // change through E shows up in the measurements of CELL and in the row's total.
        G().SetGlobal("E", m_Cells[1]->sceneObject()->GetComponent<LayoutElement>());
        // The fitter sits on the row itself and at first leaves its width alone: the right-aligned
        // case still gets 150, which is 200 - 50. The row shrinks once a case sets horizontalFit.
        G().SetGlobal("FIT", o->AddComponent<ContentSizeFitter>());
    }

    engine::ObjRef<RectTransform> m_Row;
    engine::ObjRef<HorizontalLayoutGroup> m_Group;
    std::vector<engine::ObjRef<RectTransform>> m_Cells;
};

TEST_F(LayoutScripts, GroupsElementsFittersAndTheRebuilder) {
    struct Case {
        std::string code;
        const char* result;
    };
    // The second cell's left edge, x of its bottom left corner.
    const std::string left = " return CELL:GetWorldCorners()[1].x";
    // The left edge moves from 30 to 6 + 30 + 4 = 40 with padding and spacing. After SetPadding
    // the horizontal padding is 1 + 2, so the preferred width is 3 + 30 + 4 + 50 = 87, and 107
    // once the second cell prefers 70. Ignoring that cell removes its width and the gap before it,
    // leaving 3 + 30 = 33, the width the fitter then gives the row.
    const Case cases[] = {
        {"LayoutRebuilder.ForceRebuildLayoutImmediate(ROW)" + left, "30.0"},
        {"G.spacing = 4 G.paddingLeft = 6 LayoutRebuilder.ForceRebuildLayoutImmediate(ROW)" + left, "40.0"},
        // Upper right (2): the run of 6 + 30 + 4 + 50 ends at the right edge.
        {"G.childAlignment = 2 LayoutRebuilder.ForceRebuildLayoutImmediate(ROW)" + left, "150.0"},
        {"return G.childAlignment", "2"},
        {"G:SetPadding(1, 2, 3, 4) return G.paddingLeft + G.paddingRight + G.paddingTop + G.paddingBottom", "10.0"},
        {"LayoutRebuilder.ForceRebuildLayoutImmediate(ROW) return LayoutUtility.GetPreferredWidth(ROW)", "87.0"},
        {"E.preferredWidth = 70 LayoutRebuilder.ForceRebuildLayoutImmediate(ROW) return G.preferredWidth", "107.0"},
        {"return LayoutUtility.GetPreferredHeight(CELL) .. ' ' .. LayoutUtility.GetFlexibleWidth(CELL)", "20.0 0.0"},
        {"E.ignoreLayout = true LayoutRebuilder.ForceRebuildLayoutImmediate(ROW) return G.preferredWidth", "33.0"},
        {"FIT.horizontalFit = ContentSizeFitter.FitMode.PreferredSize LayoutRebuilder.ForceRebuildLayoutImmediate(ROW) "
         "return ROW.rect.width",
         "33.0"},
        {"return FIT.horizontalFit == ContentSizeFitter.FitMode.PreferredSize", "true"},
        {"return GridLayoutGroup.Constraint.FixedRowCount ~= nil and AspectRatioFitter.AspectMode.FitInParent ~= nil", "true"},
    };
    for (const Case& c : cases) EXPECT_EQ(Eval(c.code), c.result) << c.code;
    // The nine anchors are numbered from 0, so 9 is the first value past the end and must raise an
    // error that names the range.
    EXPECT_NE(ErrorOf("G.childAlignment = 9").find("0 to 8"), std::string::npos);
}

}  // namespace
}  // namespace vanta::test
