/*
 * Carries changes of a UI element to the canvas that draws it. Setters and engine callbacks set
 * dirty flags and queue the graphic, and Rebuild later refills the mesh and tells the canvas's
 * draw unit how much to redo. The canvas is found by walking up the parents and then cached, so
 * enabling and reparenting search again before they report to it. Raycast walks the same chain to
 * ask the filters, and MaskableGraphic walks it to count the masks that decide its stencil
 * material.
 */
#include "platform/ui/graphic.h"

#include <cmath>

#include "platform/engine/assets/texture2d.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

using engine::Material;
using engine::ObjRef;
using engine::Texture;

Material* Graphic::defaultGraphicMaterial() {
    // One material shared by all graphics that have none of their own, so changing it changes them
    // all.
    static ObjRef<Material> s_Material;
    if (!s_Material) {
        engine::Shader* s = engine::Shader::Find("UI/Default");
        if (!s) s = engine::Shader::Create("UI/Default");
        Material* m = Material::Create(s);
        m->set_name("Default UI Material");
        s_Material = m;
    }
    return s_Material.get();
}

Texture* Graphic::whiteTexture() {
    static ObjRef<engine::Texture2D> s_White;
    if (!s_White) {
        engine::Texture2D* t = engine::Texture2D::Create("UI White", 1, 1);
        const Color32 white(255, 255, 255, 255);
        t->SetPixels32(std::span<const Color32>(&white, 1));
        s_White = t;
    }
    return s_White.get();
}

Material* Graphic::material() const {
    Material* m = m_Material.get();
    return m ? m : defaultMaterial();
}

void Graphic::set_material(Material* m) {
    if (m_Material.get() == m) return;
    m_Material = m;
    SetMaterialDirty();
}

Material* Graphic::materialForRendering() const { return material(); }

void Graphic::set_color(Color c) {
    if (m_Color == c) return;
    m_Color = c;
    SetVerticesDirty();
}

Texture* Graphic::mainTexture() const {
    Material* m = material();
    Texture* t = m ? m->mainTexture() : nullptr;
    return t ? t : whiteTexture();
}

Canvas* Graphic::canvas() const {
    if (!m_CanvasKnown) const_cast<Graphic*>(this)->RefreshCanvas();
    Canvas* c = m_Canvas.get();
    // A cached canvas that has been disabled is looked up again, which may give an enabled one
    // further up. A cached null is returned without a new search.
    if (c && !c->isActiveAndEnabled()) {
        const_cast<Graphic*>(this)->RefreshCanvas();
        c = m_Canvas.get();
    }
    return c;
}

void Graphic::RefreshCanvas() {
    // Set before the search, so that finding no canvas also counts as an answer and is not
    // searched for on each call.
    m_CanvasKnown = true;
    m_Canvas = nullptr;
    engine::SceneObject* o = sceneObject();
    for (engine::Transform* t = o ? o->transform() : nullptr; t; t = t->parent()) {
        engine::SceneObject* so = t->sceneObject();
        for (int i = 1; i < so->componentCount(); ++i)
            if (auto* c = dynamic_cast<Canvas*>(so->GetComponentAt(i)); c && c->isActiveAndEnabled()) {
                m_Canvas = c;
                return;
            }
    }
}

RectTransform* Graphic::rectTransform() const { return RectTransform::Of(transform()); }

engine::Transform* Graphic::elementTransform() const { return alive() ? transform() : nullptr; }

void Graphic::QueueRebuild() {
    // An inactive graphic keeps its flags but is not queued; OnEnable marks everything dirty again
    // and queues it then.
    if (isActiveAndEnabled()) CanvasUpdateRegistry::RegisterForGraphicRebuild(this);
}

void Graphic::SetAllDirty() {
    SetLayoutDirty();
    SetVerticesDirty();
    SetMaterialDirty();
}

void Graphic::SetVerticesDirty() {
    m_VerticesDirty = true;
    QueueRebuild();
}

void Graphic::SetMaterialDirty() {
    m_MaterialDirty = true;
    QueueRebuild();
}

void Graphic::SetLayoutDirty() {
    m_LayoutDirty = true;
    // Layout does not wait for the graphic rebuild: listeners hear of the rectangle at once.
    if (isActiveAndEnabled())
        if (RectTransform* rt = rectTransform()) CanvasUpdateRegistry::onMarkLayoutForRebuild.Invoke(rt);
}

void Graphic::OnRectTransformDimensionsChange() { SetVerticesDirty(); }

// The mesh is in local space, so a move needs no new vertices; the draw unit only has to take the
// graphic in again.
void Graphic::OnTransformMoved() {
    if (!isActiveAndEnabled()) return;
    if (Canvas* c = canvas())
        if (Canvas* u = c->drawUnit()) u->GraphicChanged(*this, true);
}

void Graphic::OnEnable() {
    // The parents may have changed while this was disabled, so the cached canvas is not relied on.
    RefreshCanvas();
    SetAllDirty();
    if (Canvas* c = canvas())
        if (Canvas* u = c->drawUnit()) u->MarkOrderDirty();
}

void Graphic::OnDisable() {
    CanvasUpdateRegistry::UnregisterCanvasElementForRebuild(this);
    // Reads the cached canvas instead of calling canvas(), which could search again and pick
    // another one; the canvas that was drawing this graphic is the one to tell.
    if (Canvas* c = m_Canvas.get())
        if (Canvas* u = c->drawUnit()) u->MarkOrderDirty();
    m_Depth = -1;
    if (RectTransform* rt = rectTransform()) CanvasUpdateRegistry::onMarkLayoutForRebuild.Invoke(rt);
}

void Graphic::OnDestroy() { CanvasUpdateRegistry::UnregisterCanvasElementForRebuild(this); }

void Graphic::OnTransformParentChanged() {
    if (!isActiveAndEnabled()) {
        // Only forgets the canvas; the next canvas() call or OnEnable searches for it.
        m_CanvasKnown = false;
        return;
    }
    // Kept before the refresh overwrites it, because the old canvas loses a graphic and the new
    // one gains it, and both must redo their order.
    Canvas* before = m_Canvas.get();
    RefreshCanvas();
    if (before)
        if (Canvas* u = before->drawUnit()) u->MarkOrderDirty();
    if (Canvas* c = m_Canvas.get())
        if (Canvas* u = c->drawUnit()) u->MarkOrderDirty();
    SetAllDirty();
}

void Graphic::Rebuild(CanvasUpdate phase) {
    // In other phases the flags stay set, so the work is still waiting when PreRender comes.
    if (phase != CanvasUpdate::PreRender || !isActiveAndEnabled()) return;
    bool geometry = m_VerticesDirty;
    bool material = m_MaterialDirty;
    if (geometry) UpdateGeometry();
    if (material) UpdateMaterial();
    m_VerticesDirty = m_MaterialDirty = false;
    // Only a pure vertex change takes the cheaper path. With the material dirty as well, the
    // argument is false and the whole batching is marked dirty, since a new material can change
    // what batches together.
    if (geometry || material) TellCanvas(geometry && !material);
}

void Graphic::TellCanvas(bool geometryOnly) {
    Canvas* c = canvas();
    if (!c) return;
    Canvas* u = c->drawUnit();
    if (!u) return;
    if (geometryOnly)
        u->GraphicChanged(*this, true);
    else
        u->MarkBatchesDirty();
}

void Graphic::UpdateGeometry() {
    ++m_GeometryBuilds;
    m_Mesh.Clear();
    RectTransform* rt = rectTransform();
    // A rectangle of negative size gets no geometry of its own, while one of size zero is still
    // populated. The modifiers below run either way, on an empty mesh in the first case.
    if (rt && rt->rect().width >= 0 && rt->rect().height >= 0) OnPopulateMesh(m_Mesh);
    engine::SceneObject* o = sceneObject();
    for (int i = 1; i < o->componentCount(); ++i) {
        auto* m = dynamic_cast<MeshModifier*>(o->GetComponentAt(i));
        if (!m) continue;
        // A modifier that is also a Behaviour is skipped while disabled. The others run in
        // component order, each on what the one before it left.
        if (auto* b = dynamic_cast<engine::Behaviour*>(o->GetComponentAt(i)); b && !b->isActiveAndEnabled()) continue;
        m->ModifyMesh(m_Mesh);
    }
}

void Graphic::UpdateMaterial() {}

void Graphic::OnPopulateMesh(VertexHelper& vh) {
    Rect r = GetPixelAdjustedRect();
    Color32 c = m_Color;
    vh.Clear();
    // Corners go from min/min through min/max and max/max to max/min, so the two triangles share
    // the diagonal from 0 to 2 and wind the same way.
    vh.AddVert({r.xMin(), r.yMin(), 0}, c, {0, 0});
    vh.AddVert({r.xMin(), r.yMax(), 0}, c, {0, 1});
    vh.AddVert({r.xMax(), r.yMax(), 0}, c, {1, 1});
    vh.AddVert({r.xMax(), r.yMin(), 0}, c, {1, 0});
    vh.AddTriangle(0, 1, 2);
    vh.AddTriangle(2, 3, 0);
}

Rect Graphic::GetPixelAdjustedRect() const {
    RectTransform* rt = rectTransform();
    if (!rt) return {};
    Rect r = rt->rect();
    Canvas* c = canvas();
    if (!c || !c->pixelPerfect() || c->effectiveRenderMode() == RenderMode::WorldSpace) return r;
    // Snap the corners to whole screen pixels.
    float k = c->rootCanvas()->scaleFactor();
    // Guards the division in snap; without a positive scale the rectangle stays unsnapped.
    if (k <= 0) return r;
    // With a scale of 2, an edge at 10.3 becomes 20.6 pixels, rounds to 21 and comes back as 10.5.
    auto snap = [k](float v) { return std::round(v * k) / k; };
    return Rect::MinMaxRect(snap(r.xMin()), snap(r.yMin()), snap(r.xMax()), snap(r.yMax()));
}

// Asks the filters only: neither the rectangle nor raycastTarget is tested here, so the caller has
// to do that.
bool Graphic::Raycast(Vector2 screenPoint, render::Camera* eventCamera) const {
    if (!isActiveAndEnabled()) return false;
    bool ignoreGroups = false;
    for (const engine::Transform* t = transform(); t; t = t->parent()) {
        engine::SceneObject* o = t->sceneObject();
        bool last = false;
        for (int i = 1; i < o->componentCount(); ++i) {
            engine::Component* comp = o->GetComponentAt(i);
            // Noted instead of leaving the loop, so the remaining filters on the canvas's own
            // object are still asked before the walk ends.
            if (auto* c = dynamic_cast<Canvas*>(comp); c && c->isActiveAndEnabled() && c->overrideSorting()) last = true;
            auto* f = dynamic_cast<RaycastFilter*>(comp);
            if (!f) continue;
            if (auto* b = dynamic_cast<engine::Behaviour*>(comp); b && !b->isActiveAndEnabled()) continue;
            auto* group = dynamic_cast<CanvasGroup*>(comp);
            // Skips only canvas groups; masks and other filters further up can still refuse the
            // point.
            if (group && ignoreGroups) continue;
            if (!f->IsRaycastLocationValid(screenPoint, eventCamera)) return false;
            // Set after the group's own check, so a group that ignores its parents still has its
            // say.
            if (group && group->ignoreParentGroups()) ignoreGroups = true;
        }
        if (last) break;
    }
    return true;
}

void Graphic::BindType(engine::ComponentTypeBuilder<Graphic>& b) {
    b.Name("Graphic")
        .Base<engine::Behaviour>()
        .Field("material", &Graphic::m_Material)
        .Field("color", &Graphic::m_Color)
        .Field("raycastTarget", &Graphic::m_RaycastTarget);
}

// ---- maskable ----

void MaskableGraphic::set_maskable(bool v) {
    if (v == m_Maskable) return;
    m_Maskable = v;
    // The stencil material depends on the flag, and so does clipping, so both the material and the
    // batches are redone.
    RecalculateMasking();
    RecalculateClipping();
}

void MaskableGraphic::set_isMaskingGraphic(bool v) {
    if (v == m_IsMaskingGraphic) return;
    m_IsMaskingGraphic = v;
    SetMaterialDirty();
}

int MaskableGraphic::stencilDepth() const {
    if (!m_Maskable) return 0;
    int d = 0;
    const engine::Transform* t = transform();
    // The mask on this object masks the children, not its own graphic.
    for (t = t ? t->parent() : nullptr; t; t = t->parent()) {
        engine::SceneObject* o = t->sceneObject();
        // Counts enabled masks, not objects: a graphic below two nested masks has depth 2, and a
        // disabled mask between them adds nothing.
        for (int i = 1; i < o->componentCount(); ++i)
            if (auto* m = dynamic_cast<Mask*>(o->GetComponentAt(i)); m && m->MaskEnabled()) ++d;
    }
    return d;
}

Material* MaskableGraphic::materialForRendering() const {
    Material* base = material();
    int d = stencilDepth();
    if (d == 0) return base;
    // Draws only where the stencil test for this depth is equal, and Keep leaves the stencil as
    // the masks wrote it.
    return Mask::StencilMaterial(base, d, engine::StencilOp::Keep, engine::CompareFunction::Equal);
}

void MaskableGraphic::RecalculateMasking() { SetMaterialDirty(); }

// Clipping touches neither mesh nor material, so no rebuild is queued and only the batches are
// marked.
void MaskableGraphic::RecalculateClipping() {
    if (Canvas* c = canvas())
        if (Canvas* u = c->drawUnit()) u->MarkBatchesDirty();
}

void MaskableGraphic::BindType(engine::ComponentTypeBuilder<MaskableGraphic>& b) {
    b.Name("MaskableGraphic").Base<Graphic>().Field("maskable", &MaskableGraphic::m_Maskable);
}

}  // namespace vanta::ui
