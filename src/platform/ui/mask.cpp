/*
 * Gives masks their stencil materials and clip rectangles, and tells the canvas what to redo when
 * one changes. Stencil copies live in one process-wide cache that is pruned on each request. A
 * Mask change recalculates the maskable graphics below it and dirties the drawing order of its
 * draw unit, while a RectMask change dirties just the batches. Raycasts against either are tested
 * on the object's rectangle.
 */
#include "platform/ui/mask.h"

#include <algorithm>
#include <map>
#include <cmath>
#include <string>
#include <tuple>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

using engine::Material;

namespace {

// Compares the base by address, which identifies a material just while it lives; StencilMaterial
// therefore drops dead entries before it looks a key up.
struct StencilKey {
    const Material* base;
    int ref;
    engine::StencilOp pass;
    engine::CompareFunction compare;
    friend bool operator<(const StencilKey& a, const StencilKey& b) {
        return std::tie(a.base, a.ref, a.pass, a.compare) < std::tie(b.base, b.ref, b.pass, b.compare);
    }
};

struct StencilCache {
    // Both sides are object references rather than raw pointers, so an entry can tell that its
    // base or its copy was destroyed.
    std::map<StencilKey, std::pair<engine::ObjRef<Material>, engine::ObjRef<Material>>> entries;  // base, copy
};

StencilCache& Cache() {
    static StencilCache c;
    return c;
}

void MarkUnitUnder(const engine::Component& c) {
    engine::SceneObject* o = c.sceneObject();
    if (!o) return;
    if (auto* canvas = o->GetComponentInParent<Canvas>())
        if (Canvas* u = canvas->drawUnit()) u->MarkOrderDirty();
}

}  // namespace

Material* Mask::StencilMaterial(Material* base, int ref, engine::StencilOp pass, engine::CompareFunction compare) {
    if (!base) return nullptr;
    auto& c = Cache();
    // Copies of destroyed bases go (their address may come back for another material).
    std::erase_if(c.entries, [](const auto& kv) { return !kv.second.first || !kv.second.second; });
    // The clamp comes before the lookup, so references 300 and 255 share one copy and the cast to
    // eight bits below cannot wrap.
    StencilKey key{base, std::clamp(ref, 0, 255), pass, compare};
    auto it = c.entries.find(key);
    if (it != c.entries.end()) return it->second.second.get();
    Material* m = Material::Create(*base);
    m->set_name(base->name() + " (stencil " + std::to_string(key.ref) + ")");
    m->set_renderQueue(base->renderQueue());
    engine::RenderState st = base->renderState();
    st.stencil.enabled = true;
    st.stencil.reference = static_cast<std::uint8_t>(key.ref);
    st.stencil.compare = compare;
    st.stencil.pass = pass;
    // Pixels failing the stencil or depth test leave the stencil as it was; pass takes effect
    // where both succeed.
    st.stencil.fail = engine::StencilOp::Keep;
    st.stencil.depthFail = engine::StencilOp::Keep;
    st.stencil.readMask = 0xff;
    st.stencil.writeMask = 0xff;
    m->set_renderState(st);
    c.entries.emplace(key, std::make_pair(engine::ObjRef<Material>(base), engine::ObjRef<Material>(m)));
    return m;
}

int Mask::cachedStencilMaterials() {
    auto& c = Cache();
    return static_cast<int>(std::count_if(c.entries.begin(), c.entries.end(),
                                          [](const auto& kv) { return kv.second.first && kv.second.second; }));
}

void Mask::set_showMaskGraphic(bool v) {
    if (v == m_ShowMaskGraphic) return;
    m_ShowMaskGraphic = v;
    MarkUnitUnder(*this);
}

Graphic* Mask::graphic() const {
    engine::SceneObject* o = sceneObject();
    return o ? o->GetComponent<Graphic>() : nullptr;
}

RectTransform* Mask::rectTransform() const { return RectTransform::Of(transform()); }

bool Mask::MaskEnabled() const { return isActiveAndEnabled() && graphic() != nullptr; }

// Tests the rectangle rather than the graphic's shape, and lets the point through when there is no
// rectangle.
bool Mask::IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    if (!rt) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void Mask::Changed() {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    // Every maskable graphic below draws with another stencil depth now.
    for (Graphic* g : o->GetComponentsInChildren<Graphic>())
        if (auto* mg = dynamic_cast<MaskableGraphic*>(g)) mg->RecalculateMasking();
    MarkUnitUnder(*this);
}

void Mask::BindType(engine::ComponentTypeBuilder<Mask>& b) {
    b.Name("Mask").Base<engine::Behaviour>().Field("showMaskGraphic", &Mask::m_ShowMaskGraphic);
}

// ---- rect mask ----

RectTransform* RectMask::rectTransform() const { return RectTransform::Of(transform()); }

void RectMask::set_padding(Vector4 p) {
    m_Padding = p;
    Changed();
}

Rect RectMask::ClipRectIn(const Canvas& canvas) const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    // Matrices apply right to left: mask local to world, then world to canvas local.
    Matrix4x4 m = canvas.transform()->worldToLocalMatrix() * rt->localToWorldMatrix();
    Rect r = rt->rect();
    // Padding is taken off in the mask's own units, before scale and rotation apply: a width of
    // 100 from 0 with padding 10 left and 20 right spans 10 to 80.
    r = Rect::MinMaxRect(r.xMin() + m_Padding.x, r.yMin() + m_Padding.y, r.xMax() - m_Padding.z, r.yMax() - m_Padding.w);
    // The infinities make the first corner set all four bounds. Every corner is needed because a
    // rotated rectangle's extremes can lie on any of them; a square of side 100 turned by 45
    // degrees yields a box about 141 wide.
    float xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    for (Vector3 c : {Vector3{r.xMin(), r.yMin(), 0}, Vector3{r.xMin(), r.yMax(), 0}, Vector3{r.xMax(), r.yMax(), 0},
                      Vector3{r.xMax(), r.yMin(), 0}}) {
        Vector3 p = m.MultiplyPoint3x4(c);
        xmin = std::min(xmin, p.x);
        ymin = std::min(ymin, p.y);
        xmax = std::max(xmax, p.x);
        ymax = std::max(ymax, p.y);
    }
    return Rect::MinMaxRect(xmin, ymin, xmax, ymax);
}

bool RectMask::IsRaycastLocationValid(Vector2 screenPoint, render::Camera* eventCamera) const {
    RectTransform* rt = rectTransform();
    if (!rt) return true;
    return RectTransformUtility::RectangleContainsScreenPoint(*rt, screenPoint, eventCamera);
}

void RectMask::Changed() {
    engine::SceneObject* o = sceneObject();
    if (!o) return;
    if (auto* canvas = o->GetComponentInParent<Canvas>())
        if (Canvas* u = canvas->drawUnit()) u->MarkBatchesDirty();
}

void RectMask::BindType(engine::ComponentTypeBuilder<RectMask>& b) {
    b.Name("RectMask").Base<engine::Behaviour>().Field("padding", &RectMask::m_Padding);
}

}  // namespace vanta::ui
