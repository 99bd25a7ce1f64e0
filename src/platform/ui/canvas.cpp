/*
 * Turns the graphics below each enabled canvas into batched meshes and passes them to a draw list.
 * ForceUpdateCanvases runs the stages in order: root canvases are placed, graphics rebuild their
 * own meshes, then each canvas that is its own draw unit refreshes its batches. A unit first lists
 * its graphics as entries in hierarchy order, then either patches the changed ones in place or
 * rebuilds all of its batches, and finally uploads the dirty meshes. CollectDraws only reads the
 * batches, so it has to come after that. The list of enabled canvases and an order generation
 * counter are shared by all canvases, while dirty flags on each canvas decide how much work is
 * repeated.
 */
#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/core/test_resets.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/services/screen.h"
#include "platform/render/camera.h"
#include "platform/render/draw_list.h"
#include "platform/render/renderers.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/canvas_update.h"
#include "platform/ui/graphic.h"
#include "platform/ui/mask.h"
#include "platform/ui/rect_transform.h"

namespace vanta::ui {

using engine::Material;
using engine::ObjRef;

namespace {

// A batch mesh holds at most this many vertices: an in-place patch copies one
// batch, so the cap bounds what one changed graphic costs.
constexpr int kMaxBatchVertices = 2048;
// How many batches back a graphic may move to join one of its kind.
constexpr int kMaxBatchLookBack = 32;

// Holds raw pointers without owning them, so a canvas has to leave the list when it is disabled
// and again, at the latest, in its destructor.
std::vector<Canvas*>& Enabled() {
    static std::vector<Canvas*> v;
    return v;
}

Canvas* EnabledCanvasOn(const engine::SceneObject* o) {
    for (int i = 1; i < o->componentCount(); ++i)
        if (auto* c = dynamic_cast<Canvas*>(o->GetComponentAt(i)); c && c->isActiveAndEnabled()) return c;
    return nullptr;
}

// Nearest enabled canvas strictly above c. A disabled canvas on the way is passed over, so what
// lies below it attaches to the next enabled one further up.
Canvas* ParentCanvas(const Canvas& c) {
    const engine::Transform* t = c.transform();
    for (t = t ? t->parent() : nullptr; t; t = t->parent())
        if (Canvas* p = EnabledCanvasOn(t->sceneObject())) return p;
    return nullptr;
}

Mask* EnabledMaskOn(const engine::SceneObject* o) {
    for (int i = 1; i < o->componentCount(); ++i)
        if (auto* m = dynamic_cast<Mask*>(o->GetComponentAt(i)); m && m->MaskEnabled()) return m;
    return nullptr;
}

// Vertex at fraction t from a to b, used where a clip line cuts an edge. The tangent is copied
// from a, not blended.
UIVertex Lerp(const UIVertex& a, const UIVertex& b, float t) {
    UIVertex v;
    v.position = Vector3::Lerp(a.position, b.position, t);
    v.normal = Vector3::Lerp(a.normal, b.normal, t);
    v.tangent = a.tangent;
    Color ca = a.color, cb = b.color;
    v.color = Color32(Color::Lerp(ca, cb, t));
    v.uv0 = Vector2::Lerp(a.uv0, b.uv0, t);
    v.uv1 = Vector2::Lerp(a.uv1, b.uv1, t);
    return v;
}

// Clips a convex polygon to one side of an axis-aligned line.
void ClipAgainst(std::vector<UIVertex>& poly, int axis, float bound, bool keepBelow, std::vector<UIVertex>& scratch) {
    // Walks the edges a to b of the polygon, keeping each corner inside and adding a new vertex
    // wherever an edge crosses the line. Corners exactly on the line count as inside. A polygon
    // wholly outside comes back empty.
    scratch.clear();
    auto coord = [axis](const UIVertex& v) { return axis == 0 ? v.position.x : v.position.y; };
    auto inside = [&](const UIVertex& v) { return keepBelow ? coord(v) <= bound : coord(v) >= bound; };
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const UIVertex& a = poly[i];
        const UIVertex& b = poly[(i + 1) % poly.size()];
        bool ia = inside(a), ib = inside(b);
        if (ia) scratch.push_back(a);
        if (ia != ib) {
            // The divisor cannot be zero here: one end is inside and the other is not, so their
            // coordinates differ. With a at 0, b at 10 and the bound at 4, t is 0.4.
            float t = (bound - coord(a)) / (coord(b) - coord(a));
            scratch.push_back(Lerp(a, b, t));
        }
    }
    // The result goes back through poly, and the old storage becomes the next call's scratch,
    // which saves allocations.
    poly.swap(scratch);
}

}  // namespace

// ---- properties ----

Canvas::~Canvas() { std::erase(Enabled(), this); }

void Canvas::OnDestroy() { FreeMeshes(); }

void Canvas::set_renderMode(RenderMode m) {
    if (m == m_RenderMode) return;
    m_RenderMode = m;
    MarkBatchesDirty();
}
render::Camera* Canvas::worldCamera() const { return m_WorldCamera.get(); }
void Canvas::set_worldCamera(render::Camera* c) { m_WorldCamera = c; }
void Canvas::set_planeDistance(float d) { m_PlaneDistance = d; }
void Canvas::set_sortingOrder(int o) { m_SortingOrder = o; }
void Canvas::set_sortingLayerName(std::string n) { m_SortingLayer = std::move(n); }
// The flag decides which unit draws the graphics below, so both the unit that loses them and the
// one that gains them must re-order. Marking every enabled canvas covers both.
void Canvas::set_overrideSorting(bool v) {
    if (v == m_OverrideSorting) return;
    m_OverrideSorting = v;
    for (Canvas* c : Enabled()) c->MarkOrderDirty();
}
void Canvas::set_scaleFactor(float f) {
    // Written as !(f > 0) so that NaN is refused too. A refused value leaves the old scale in
    // place.
    if (!(f > 0) || !std::isfinite(f)) return;  // a zero or negative scale would fold the canvas
    m_ScaleFactor = f;
}
void Canvas::set_referencePixelsPerUnit(float v) {
    if (v > 0) m_ReferencePixelsPerUnit = v;
}

bool Canvas::isRootCanvas() const { return ParentCanvas(*this) == nullptr; }

Canvas* Canvas::rootCanvas() const {
    const Canvas* c = this;
    while (Canvas* p = ParentCanvas(*c)) c = p;
    return const_cast<Canvas*>(c);
}

// The canvas whose batches contain this one's graphics: the first one, going up from here, that
// overrides sorting, or else the root. With A above B above C and only C overriding, B draws in A
// while C draws by itself.
Canvas* Canvas::drawUnit() const {
    const Canvas* c = this;
    while (!c->m_OverrideSorting) {
        Canvas* p = ParentCanvas(*c);
        if (!p) break;
        c = p;
    }
    return const_cast<Canvas*>(c);
}

// A nested canvas follows the mode of its root; its own m_RenderMode has no effect while it is
// nested.
RenderMode Canvas::effectiveRenderMode() const { return rootCanvas()->m_RenderMode; }

// Null means that no camera is involved. In world space a missing camera falls back to the main
// one, which renderCamera does not do.
render::Camera* Canvas::eventCamera() const {
    const Canvas* r = rootCanvas();
    switch (r->m_RenderMode) {
        case RenderMode::ScreenSpaceOverlay:
            return nullptr;
        case RenderMode::ScreenSpaceCamera:
            return r->m_WorldCamera.get();
        case RenderMode::WorldSpace:
            return r->m_WorldCamera ? r->m_WorldCamera.get() : render::Camera::main();
    }
    return nullptr;
}

// Null for overlay and world space, and also for a camera canvas that has no camera set.
// CollectDraws treats that last case as an overlay.
render::Camera* Canvas::renderCamera() const {
    const Canvas* r = rootCanvas();
    return r->m_RenderMode == RenderMode::ScreenSpaceCamera ? r->m_WorldCamera.get() : nullptr;
}

Rect Canvas::pixelRect() const {
    if (render::Camera* cam = renderCamera()) return cam->pixelRect();
    return {0, 0, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
}

const std::vector<Canvas*>& Canvas::allCanvases() { return Enabled(); }

int Canvas::drawCalls() const noexcept { return static_cast<int>(m_Batches.size()); }

// ---- lifecycle ----

void Canvas::Awake() {
    // A canvas is a UI rectangle.
    if (!dynamic_cast<RectTransform*>(transform())) sceneObject()->AddComponent<RectTransform>();
}

// Needed whenever a canvas appears, goes away or moves, because each of these can change the
// canvas that a graphic resolves to.
void Canvas::NotifyGraphicsOfHierarchy() {
    // Graphics below find their canvas again; every unit re-orders (graphics may
    // have moved between units).
    ++s_OrderGeneration;
    if (engine::SceneObject* o = sceneObject())
        for (Graphic* g : o->GetComponentsInChildren<Graphic>(true)) g->m_CanvasKnown = false;
    for (Canvas* c : Enabled()) c->MarkOrderDirty();
}

void Canvas::OnEnable() {
    // Guards against a second entry, which would make the canvas be updated and drawn twice.
    if (std::find(Enabled().begin(), Enabled().end(), this) == Enabled().end()) Enabled().push_back(this);
    m_OrderDirty = true;
    NotifyGraphicsOfHierarchy();
}

void Canvas::OnDisable() {
    // Leaves the list before notifying, so that lookups no longer find this canvas. The entries
    // are then reset before the meshes are freed, since entries hold indexes into the batches.
    std::erase(Enabled(), this);
    NotifyGraphicsOfHierarchy();
    RebuildOrderReset();
    FreeMeshes();
}

void Canvas::OnTransformParentChanged() { NotifyGraphicsOfHierarchy(); }

// A new order creates new entries with no place in any batch, so the batches become dirty as well.
// The generation bump makes graphics() collect afresh on every canvas, not just this one.
void Canvas::MarkOrderDirty() {
    ++s_OrderGeneration;
    m_OrderDirty = true;
    m_BatchesDirty = true;
}
void Canvas::MarkBatchesDirty() { m_BatchesDirty = true; }

// A change of geometry alone is queued for Patch. Anything else, such as a new material, could
// move the graphic to another batch and forces a full rebuild.
void Canvas::GraphicChanged(Graphic& g, bool geometry) {
    if (!geometry) {
        m_BatchesDirty = true;
        return;
    }
    m_Changed.emplace_back(&g);
}

// ---- order ----

const std::vector<Graphic*>& Canvas::graphics() {
    // The list is cached until the shared generation moves on, so repeated calls between hierarchy
    // changes cost one comparison.
    if (m_OwnGraphicsAt == s_OrderGeneration) return m_OwnGraphics;
    m_OwnGraphicsAt = s_OrderGeneration;
    m_OwnGraphics.clear();
    struct Walk {
        Canvas* self;
        void Visit(engine::Transform* t) {
            engine::SceneObject* o = t->sceneObject();
            // Checking activeSelf is enough, because the walk starts at an active canvas and stops
            // at the first inactive object on each branch.
            if (!o->activeSelf()) return;
            for (int i = 1; i < o->componentCount(); ++i)
                if (auto* g = dynamic_cast<Graphic*>(o->GetComponentAt(i)); g && g->isActiveAndEnabled() && g->canvas() == self)
                    self->m_OwnGraphics.push_back(g);
            for (engine::Transform* c : t->children()) Visit(c);
        }
    };
    // The walk goes down through nested canvases too; the test on g->canvas() is what leaves their
    // graphics out. A disabled canvas gets an empty list.
    if (isActiveAndEnabled()) Walk{this}.Visit(transform());
    return m_OwnGraphics;
}

// Visits parents before children and siblings in order, so later entries draw on top. The depth is
// passed by reference and runs on through nested canvases that do not override sorting, giving one
// numbering for the whole unit.
void Canvas::CollectOrder(engine::Transform* t, int& depth) {
    engine::SceneObject* o = t->sceneObject();
    if (!o->activeSelf()) return;
    if (t != transform())
        if (Canvas* c = EnabledCanvasOn(o); c && c->m_OverrideSorting) return;  // a unit of its own
    Mask* mask = EnabledMaskOn(o);
    for (int i = 1; i < o->componentCount(); ++i) {
        auto* g = dynamic_cast<Graphic*>(o->GetComponentAt(i));
        if (!g || !g->isActiveAndEnabled()) continue;
        Entry& e = m_Entries.emplace_back();
        e.graphic = g;
        e.raw = g;
        // These links lead from a graphic back to its entry, which is how Patch finds it without
        // searching. The MaskPop entry below sets none, so a mask's graphic keeps pointing at its
        // Draw entry.
        g->m_Depth = depth++;
        g->m_Entry = static_cast<int>(m_Entries.size() - 1);
        g->m_EntryUnit = this;
    }
    for (engine::Transform* c : t->children()) CollectOrder(c, depth);
    // Added after all children, so the masked content lies between the entry that opens the
    // stencil and the one that closes it.
    if (mask && mask->graphic()) {
        Entry& e = m_Entries.emplace_back();
        e.graphic = mask->graphic();
        e.raw = mask->graphic();
        e.kind = Entry::MaskPop;
    }
}

// Unlinks only graphics that still name this canvas as their unit. One that another unit has
// already claimed keeps its new links.
void Canvas::RebuildOrderReset() {
    for (Entry& e : m_Entries)
        if (Graphic* g = e.graphic.get(); g && e.kind == Entry::Draw && g->m_EntryUnit == this) {
            g->m_Entry = -1;
            g->m_Depth = -1;
            g->m_EntryUnit = nullptr;
        }
    m_Entries.clear();
    m_OrderDirty = true;
}

void Canvas::RebuildOrder() {
    RebuildOrderReset();
    // Must follow the reset, which sets the flag to true.
    m_OrderDirty = false;
    int depth = 0;
    CollectOrder(transform(), depth);
}

// ---- geometry ----

bool Canvas::IsBarrier(const Entry& e) const {
    if (e.kind == Entry::MaskPop) return true;
    Graphic* g = e.graphic.get();
    Mask* m = g ? EnabledMaskOn(g->sceneObject()) : nullptr;
    return m && m->graphic() == g;
}

// Hidden entries keep their geometry and get an alpha of zero instead, because their triangles
// still have to change the stencil.
bool Canvas::Hidden(const Entry& e) const {
    if (e.kind == Entry::MaskPop) return true;
    Graphic* g = e.graphic.get();
    Mask* m = g ? EnabledMaskOn(g->sceneObject()) : nullptr;
    return m && m->graphic() == g && !m->showMaskGraphic();
}

// A mask's graphic is drawn twice with stencil materials. At depth 0 the first pass tests for 0
// and increments to 1, the content between is drawn, and the MaskPop pass tests for 1 and
// decrements to 0 again. Other graphics use their ordinary rendering material.
Material* Canvas::EntryMaterial(const Entry& e) const {
    Graphic* g = e.graphic.get();
    if (!g) return nullptr;
    Mask* m = EnabledMaskOn(g->sceneObject());
    if (m && m->graphic() == g) {
        auto* mg = dynamic_cast<MaskableGraphic*>(g);
        int d = mg ? mg->stencilDepth() : 0;
        Material* base = g->material();
        if (e.kind == Entry::MaskPop)
            return Mask::StencilMaterial(base, d + 1, engine::StencilOp::DecrementSaturate, engine::CompareFunction::Equal);
        return Mask::StencilMaterial(base, d, engine::StencilOp::IncrementSaturate, engine::CompareFunction::Equal);
    }
    return g->materialForRendering();
}

// Produces an entry's vertices in canvas space, faded by the canvas groups and clipped by the rect
// masks above. Returns false when nothing is left to draw. m_WorldToCanvas must be current before
// the call. The clip found is stored in the entry even if the graphic is culled.
bool Canvas::MakeCanvasGeometry(Entry& e, std::vector<UIVertex>& verts, std::vector<int>& indices, Rect& bounds) {
    verts.clear();
    indices.clear();
    Graphic* g = e.graphic.get();
    if (!g) return false;
    const VertexHelper& vh = g->mesh();
    if (vh.currentVertCount() == 0 || vh.currentIndexCount() == 0) return false;
    Matrix4x4 m = m_WorldToCanvas * g->transform()->localToWorldMatrix();
    float alpha = Hidden(e) ? 0.0f : CanvasGroup::GroupAlpha(g->transform());
    verts = vh.vertices();
    float xmin = INFINITY, ymin = INFINITY, xmax = -INFINITY, ymax = -INFINITY;
    for (UIVertex& v : verts) {
        v.position = m.MultiplyPoint3x4(v.position);
        // A vertex alpha of 200 under a group alpha of 0.5 becomes 100.
        if (alpha != 1) v.color.a = static_cast<std::uint8_t>(std::lround(v.color.a * alpha));
        xmin = std::min(xmin, v.position.x);
        ymin = std::min(ymin, v.position.y);
        xmax = std::max(xmax, v.position.x);
        ymax = std::max(ymax, v.position.y);
    }
    bounds = Rect::MinMaxRect(xmin, ymin, xmax, ymax);
    indices = vh.indices();

    // Clip rectangles of the enabled rect masks above (intersected).
    bool clipped = false;
    Rect clip;
    auto* mg = dynamic_cast<MaskableGraphic*>(g);
    if (mg && mg->maskable())
        for (const engine::Transform* t = g->transform()->parent(); t; t = t->parent()) {
            engine::SceneObject* o = t->sceneObject();
            for (int i = 1; i < o->componentCount(); ++i) {
                auto* rm = dynamic_cast<RectMask*>(o->GetComponentAt(i));
                if (!rm || !rm->isActiveAndEnabled()) continue;
                Rect r = rm->ClipRectIn(*this);
                if (!clipped) {
                    clip = r;
                    clipped = true;
                } else {
                    // The larger minimum and the smaller maximum give the intersection: x ranges 0
                    // to 100 and 60 to 150 leave 60 to 100.
                    clip = Rect::MinMaxRect(std::max(clip.xMin(), r.xMin()), std::max(clip.yMin(), r.yMin()),
                                            std::min(clip.xMax(), r.xMax()), std::min(clip.yMax(), r.yMax()));
                }
            }
            if (t == transform()) break;
        }
    e.hasClip = clipped;
    e.clip = clip;
    if (!clipped) return true;
    if (clip.width <= 0 || clip.height <= 0 || !bounds.Overlaps(clip)) {
        verts.clear();
        indices.clear();
        return false;  // culled
    }
    // A graphic wholly inside skips the clipping below and keeps its shared vertices and its
    // counts, which lets Patch go on updating it in place.
    if (bounds.xMin() >= clip.xMin() && bounds.xMax() <= clip.xMax() && bounds.yMin() >= clip.yMin() &&
        bounds.yMax() <= clip.yMax())
        return true;
    // Partly inside: clip each triangle, fanning what is left.
    std::vector<UIVertex> out;
    std::vector<int> outIdx;
    std::vector<UIVertex> poly, scratch;
    // Every triangle that survives gets vertices of its own, so a clipped graphic can have more
    // vertices than its source mesh.
    for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
        poly = {verts[static_cast<std::size_t>(indices[i])], verts[static_cast<std::size_t>(indices[i + 1])],
                verts[static_cast<std::size_t>(indices[i + 2])]};
        ClipAgainst(poly, 0, clip.xMin(), false, scratch);
        if (!poly.empty()) ClipAgainst(poly, 0, clip.xMax(), true, scratch);
        if (!poly.empty()) ClipAgainst(poly, 1, clip.yMin(), false, scratch);
        if (!poly.empty()) ClipAgainst(poly, 1, clip.yMax(), true, scratch);
        if (poly.size() < 3) continue;
        int base = static_cast<int>(out.size());
        out.insert(out.end(), poly.begin(), poly.end());
        // A five-cornered polygon with base 10 becomes the triangles 10 11 12, 10 12 13 and 10 13
        // 14.
        for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k) outIdx.insert(outIdx.end(), {base, base + k, base + k + 1});
    }
    verts.swap(out);
    indices.swap(outIdx);
    if (verts.empty()) return false;
    // Clipping may have shrunk the outline, and a bound that is too large would report overlaps
    // that do not exist and split batches.
    xmin = ymin = INFINITY;
    xmax = ymax = -INFINITY;
    for (const UIVertex& v : verts) {
        xmin = std::min(xmin, v.position.x);
        ymin = std::min(ymin, v.position.y);
        xmax = std::max(xmax, v.position.x);
        ymax = std::max(ymax, v.position.y);
    }
    bounds = Rect::MinMaxRect(xmin, ymin, xmax, ymax);
    return true;
}

// ---- batches ----

void Canvas::FreeMeshes() {
    for (CanvasBatch& b : m_Batches)
        if (b.mesh) m_SpareMeshes.push_back(b.mesh);
    m_Batches.clear();
    for (auto& m : m_SpareMeshes)
        if (m) engine::Engine::DestroyImmediate(m.get());
    m_SpareMeshes.clear();
}

namespace {

Rect Union(const Rect& a, const Rect& b) {
    return Rect::MinMaxRect(std::min(a.xMin(), b.xMin()), std::min(a.yMin(), b.yMin()), std::max(a.xMax(), b.xMax()),
                            std::max(a.yMax(), b.yMax()));
}

// Whether r overlaps a graphic of the batch: the batch's outline first, then its
// graphics one by one (a grid's outline covers the gaps between its cells).
bool OverlapsAny(const CanvasBatch& b, const Rect& r) {
    // The outline contains every rectangle in the batch, so missing it rules them all out with one
    // test.
    if (!b.bounds.Overlaps(r)) return false;
    for (const Rect& g : b.rects)
        if (g.Overlaps(r)) return true;
    return false;
}

}  // namespace

// Goes through the entries in draw order and puts each into an earlier batch with the same
// material and texture if that does not change the picture, or else into a new batch. The old
// meshes become spares for FlushMeshes to reuse.
void Canvas::RebuildBatches() {
    ++m_FullRebatches;
    m_BatchesDirty = false;
    // Every entry is rebuilt below, so queued single changes are already covered.
    m_Changed.clear();
    for (CanvasBatch& b : m_Batches)
        if (b.mesh) m_SpareMeshes.push_back(b.mesh);
    m_Batches.clear();
    m_WorldToCanvas = transform()->worldToLocalMatrix();

    std::vector<UIVertex> verts;
    std::vector<int> indices;
    std::size_t barrier = 0;
    for (Entry& e : m_Entries) {
        e.batch = -1;
        e.vertexCount = e.indexCount = 0;
        bool isBarrier = IsBarrier(e);
        // The barrier is the first batch a later entry may join. It is raised before the geometry
        // check, so a mask entry without any geometry still separates what comes before it from
        // what comes after.
        if (isBarrier) barrier = m_Batches.size();
        Rect bounds;
        if (!MakeCanvasGeometry(e, verts, indices, bounds)) continue;
        Material* mat = EntryMaterial(e);
        engine::Texture* tex = e.graphic->mainTexture();
        // Graphics without a texture all share the white one, so they can batch together.
        if (!tex) tex = Graphic::whiteTexture();
        int n = static_cast<int>(verts.size());
        int target = -1;
        if (!isBarrier) {
            int looked = 0;
            // Looks from the newest batch backwards. With a text batch followed by an image batch,
            // a new text graphic joins the first if it touches no graphic in the second.
            for (std::size_t b = m_Batches.size(); b > barrier && looked < kMaxBatchLookBack; --b, ++looked) {
                CanvasBatch& cand = m_Batches[b - 1];
                // This match is tested before overlap, since a graphic may cover others in the
                // batch it joins: its triangles are appended after theirs. A batch of 2000
                // vertices accepts 48 more but not 49. A single graphic above the cap still gets a
                // batch to itself.
                if (cand.material.get() == mat && cand.texture.get() == tex &&
                    static_cast<int>(cand.positions.size()) + n <= kMaxBatchVertices) {
                    target = static_cast<int>(b - 1);
                    break;
                }
                if (OverlapsAny(cand, bounds)) break;  // drawn between: order matters
            }
        }
        // True when the graphic joined a batch that is not the last. Joining batch 0 of 3 passes
        // over batches 1 and 2, and each records the area so that Patch can tell when a later move
        // would make the order visible.
        e.reordered = target >= 0 && target != static_cast<int>(m_Batches.size()) - 1;
        if (e.reordered)
            for (std::size_t k = static_cast<std::size_t>(target) + 1; k < m_Batches.size(); ++k) {
                CanvasBatch& over = m_Batches[k];
                over.passedOver = over.hasPassedOver ? Union(over.passedOver, bounds) : bounds;
                over.hasPassedOver = true;
            }
        if (target < 0) {
            CanvasBatch& nb = m_Batches.emplace_back();
            nb.material = mat;
            nb.texture = tex;
            nb.bounds = bounds;
            target = static_cast<int>(m_Batches.size() - 1);
        }
        CanvasBatch& b = m_Batches[static_cast<std::size_t>(target)];
        e.batch = target;
        // An entry owns one contiguous run of vertices and one of indices in its batch. Patch
        // relies on these ranges to overwrite the entry in place.
        e.firstVertex = static_cast<int>(b.positions.size());
        e.vertexCount = n;
        e.firstIndex = static_cast<int>(b.indices.size());
        e.indexCount = static_cast<int>(indices.size());
        e.bounds = bounds;
        for (const UIVertex& v : verts) {
            b.positions.push_back(v.position);
            b.normals.push_back(v.normal);
            b.colors.push_back(v.color);
            b.uv0.push_back(v.uv0);
            b.uv1.push_back(v.uv1);
        }
        // Indices are local to the graphic and are shifted to its run: with a first vertex of 8,
        // index 2 becomes 10.
        for (int i : indices) b.indices.push_back(e.firstVertex + i);
        if (b.graphics > 0) b.bounds = Union(b.bounds, bounds);
        b.rects.push_back(bounds);
        ++b.graphics;
        b.meshDirty = true;
        // Nothing joins a stencil pass or moves before it.
        if (isBarrier) barrier = m_Batches.size();
    }
}

// Rewrites only the changed graphics inside their batches. It returns false as soon as one no
// longer fits, possibly with others already written; the caller must then run RebuildBatches,
// which discards the batches and clears the queue.
bool Canvas::Patch() {
    std::vector<UIVertex> verts;
    std::vector<int> indices;
    for (ObjRef<Graphic>& ref : m_Changed) {
        Graphic* g = ref.get();
        if (!g || g->m_EntryUnit != this || g->m_Entry < 0 || static_cast<std::size_t>(g->m_Entry) >= m_Entries.size())
            return false;
        Entry& e = m_Entries[static_cast<std::size_t>(g->m_Entry)];
        // A batch of -1 means the graphic had nothing to draw at the last rebuild. It has no run
        // to overwrite, so it needs a full rebuild to get one.
        if (e.raw != g || e.batch < 0) return false;
        Rect bounds;
        bool hadClip = e.hasClip;
        Rect oldClip = e.clip;
        if (!MakeCanvasGeometry(e, verts, indices, bounds)) return false;
        // Different counts would not fit the entry's run without shifting every entry after it in
        // the batch.
        if (static_cast<int>(verts.size()) != e.vertexCount || static_cast<int>(indices.size()) != e.indexCount ||
            hadClip != e.hasClip || !(oldClip == e.clip))
            return false;
        CanvasBatch& b = m_Batches[static_cast<std::size_t>(e.batch)];
        // A graphic that moved may stay where it is drawn when it kept its place in
        // the order and stays clear of every later graphic that moved before its
        // batch: those are still drawn under it only where they do not meet.
        if (!(bounds == e.bounds)) {
            // A reordered graphic was moved ahead only because it touched nothing in between, and
            // a new position no longer proves that. The second test protects graphics that were
            // moved below this batch in the same way.
            if (e.reordered || (b.hasPassedOver && bounds.Overlaps(b.passedOver))) return false;
            e.bounds = bounds;
        }
        // Only vertex data is written below, so the triangles must match those already stored,
        // shifted by the first vertex.
        for (int i = 0; i < e.indexCount; ++i)
            if (b.indices[static_cast<std::size_t>(e.firstIndex + i)] != e.firstVertex + indices[static_cast<std::size_t>(i)])
                return false;
        for (int i = 0; i < e.vertexCount; ++i) {
            const UIVertex& v = verts[static_cast<std::size_t>(i)];
            auto k = static_cast<std::size_t>(e.firstVertex + i);
            b.positions[k] = v.position;
            b.normals[k] = v.normal;
            b.colors[k] = v.color;
            b.uv0[k] = v.uv0;
            b.uv1[k] = v.uv1;
        }
        b.meshDirty = true;
        ++m_PatchedGraphics;
    }
    m_Changed.clear();
    return true;
}

// Uploads dirty batches and gives each batch without a mesh a spare one, creating a mesh only when
// the spares run out.
void Canvas::FlushMeshes() {
    for (CanvasBatch& b : m_Batches) {
        if (!b.meshDirty && b.mesh) continue;
        if (!b.mesh) {
            // A spare may have been destroyed in the meantime and read as null, so the loop goes
            // on until it finds a live one.
            while (!m_SpareMeshes.empty() && !b.mesh) {
                b.mesh = m_SpareMeshes.back();
                m_SpareMeshes.pop_back();
            }
            if (!b.mesh) {
                engine::Mesh* m = engine::Mesh::Create("Canvas Batch");
                m->MarkDynamic();
                b.mesh = m;
            }
        }
        engine::Mesh& m = *b.mesh.get();
        // A reused mesh still holds its former contents, perhaps of another size, so it is emptied
        // before the new arrays go in.
        m.Clear(false);
        m.SetVertices(b.positions);
        m.SetNormals(b.normals);
        m.SetColors(b.colors);
        m.SetUVs(0, std::span<const Vector2>(b.uv0));
        m.SetUVs(1, std::span<const Vector2>(b.uv1));
        m.SetTriangles(b.indices, 0);
        b.meshDirty = false;
    }
    // Meshes no batch uses any more.
    for (auto& m : m_SpareMeshes)
        if (m) engine::Engine::DestroyImmediate(m.get());
    m_SpareMeshes.clear();
}

void Canvas::UpdateBatches() {
    // The order comes first because both patching and batching work on its entries.
    if (m_OrderDirty) RebuildOrder();
    // A destroyed material or texture falls back (to the defaults) at re-batching.
    for (const CanvasBatch& b : m_Batches)
        if (!b.material || !b.texture || !b.mesh) m_BatchesDirty = true;
    if (!m_BatchesDirty && !m_Changed.empty()) {
        // Patch works through MakeCanvasGeometry, which reads this matrix. RebuildBatches fetches
        // it for itself.
        m_WorldToCanvas = transform()->worldToLocalMatrix();
        if (!Patch()) m_BatchesDirty = true;
    }
    if (m_BatchesDirty) RebuildBatches();
    FlushMeshes();
}

// ---- placement ----

void Canvas::PlaceRoot() {
    auto* rt = RectTransform::Of(transform());
    if (!rt) return;
    RenderMode mode = m_RenderMode;
    render::Camera* cam = m_WorldCamera.get();
    // A world space canvas is positioned by its owner, so its transform is left alone.
    if (mode == RenderMode::WorldSpace) return;
    float k = m_ScaleFactor;
    Rect px = pixelRect();
    // The size is in canvas units: 1920 by 1080 pixels at scale factor 2 gives 960 by 540.
    Vector2 size{px.width / k, px.height / k};
    // Writes only when the value differs, so a canvas that is already in place calls no setters.
    auto setIf = [](auto get, auto set, auto want) {
        if (!(get() == want)) set(want);
    };
    setIf([&] { return rt->anchorMin(); }, [&](Vector2 v) { rt->set_anchorMin(v); }, Vector2{0, 0});
    setIf([&] { return rt->anchorMax(); }, [&](Vector2 v) { rt->set_anchorMax(v); }, Vector2{0, 0});
    setIf([&] { return rt->pivot(); }, [&](Vector2 v) { rt->set_pivot(v); }, Vector2{0.5f, 0.5f});
    if (rt->sizeDelta().x != size.x || rt->sizeDelta().y != size.y) rt->set_sizeDelta(size);
    if (mode == RenderMode::ScreenSpaceCamera && cam) {
        float d = m_PlaneDistance;
        // Height of the camera's view at the plane distance. A 60 degree field of view at distance
        // 100 gives 2 * 100 * tan(30 degrees), about 115.5 units.
        float worldH = cam->orthographic() ? 2 * cam->orthographicSize()
                                           : 2 * d * std::tan(cam->fieldOfView() * 0.5f * 3.14159265358979f / 180.0f);
        // World units for each canvas unit. The factor k cancels the division in size, so the
        // canvas fills the view at any scale factor; 115.5 units over 1080 pixels with k at 1
        // gives about 0.107.
        float s = px.height > 0 ? k * worldH / px.height : 1;
        Vector3 pos = cam->transform()->position() + cam->transform()->forward() * d;
        Quaternion rot = cam->transform()->rotation();
        if (!(rt->position() == pos)) rt->set_position(pos);
        if (!(rt->rotation() == rot)) rt->set_rotation(rot);
        if (!(rt->lossyScale() == Vector3{s, s, s})) rt->set_localScale({s, s, s});
        return;
    }
    // Overlay placement, where one world unit is one pixel: a 1920 by 1080 screen puts the centre
    // at 960, 540. A camera canvas with no camera ends up here as well.
    Vector3 pos{px.x + px.width / 2, px.y + px.height / 2, 0};
    if (!(rt->position() == pos)) rt->set_position(pos);
    if (!(rt->rotation() == Quaternion::identity())) rt->set_rotation(Quaternion::identity());
    if (!(rt->localScale() == Vector3{k, k, k})) rt->set_localScale({k, k, k});
}

void Canvas::UpdatePlacements() {
    // Loops over a copy, so the iteration stays valid if a canvas is enabled or disabled along the
    // way.
    for (Canvas* c : std::vector<Canvas*>(Enabled())) {
        if (!c->isRootCanvas()) continue;
        // The scaler runs first because PlaceRoot divides by the scale factor.
        if (auto* s = c->sceneObject()->GetComponent<CanvasScaler>(); s && s->isActiveAndEnabled()) s->Handle();
        c->PlaceRoot();
    }
}

void Canvas::UpdateAllBatches() {
    for (Canvas* c : std::vector<Canvas*>(Enabled())) {
        if (c->drawUnit() == c) {
            c->UpdateBatches();
        } else if (!c->m_Batches.empty() || !c->m_Entries.empty()) {
            c->RebuildOrderReset();
            c->FreeMeshes();
        }
    }
}

// The order matters: placement can resize rectangles, graphics build their meshes from those, and
// batching copies the meshes.
void Canvas::ForceUpdateCanvases() {
    UpdatePlacements();
    CanvasUpdateRegistry::PerformGraphicUpdate();
    UpdateAllBatches();
}

// Adds the batches that belong to one camera, or the overlay ones when cam is null. It rebuilds
// nothing and draws what the last UpdateAllBatches left.
void Canvas::CollectDraws(render::Camera* cam, render::DrawList& list) {
    std::vector<Canvas*> units;
    for (Canvas* c : Enabled()) {
        if (c->drawUnit() != c || c->m_Batches.empty()) continue;
        RenderMode mode = c->effectiveRenderMode();
        render::Camera* rc = c->renderCamera();
        bool overlay = mode == RenderMode::ScreenSpaceOverlay || (mode == RenderMode::ScreenSpaceCamera && !rc);
        bool take = false;
        if (!cam)
            take = overlay;
        else if (mode == RenderMode::ScreenSpaceCamera)
            take = rc == cam;
        else if (mode == RenderMode::WorldSpace)
            take = (cam->cullingMask() & (1 << c->sceneObject()->layer())) != 0;
        if (take) units.push_back(c);
    }
    // Sorts by layer value, then by sorting order. The sort is stable, so canvases equal in both
    // keep the order in which they were enabled.
    std::stable_sort(units.begin(), units.end(), [](const Canvas* a, const Canvas* b) {
        int la = render::SortingLayers::ValueOf(a->m_SortingLayer), lb = render::SortingLayers::ValueOf(b->m_SortingLayer);
        if (la != lb) return la < lb;
        return a->m_SortingOrder < b->m_SortingOrder;
    });
    int order = 0;
    for (Canvas* c : units) {
        // Numbered afresh in each call, so the value is the position among the canvases drawn by
        // the latest call that included this one.
        c->m_RenderOrder = order++;
        const Matrix4x4& m = c->transform()->localToWorldMatrix();
        float distance = 0;
        if (cam) {
            engine::Transform* ct = cam->transform();
            // A camera canvas uses the root's plane distance. A world space one uses its depth
            // along the camera's view direction, not the straight-line distance.
            distance = c->effectiveRenderMode() == RenderMode::ScreenSpaceCamera
                           ? c->rootCanvas()->m_PlaneDistance
                           : Vector3::Dot(c->transform()->position() - ct->position(), ct->forward());
        }
        int layer = render::SortingLayers::ValueOf(c->m_SortingLayer);
        // Batches are added in stored order, which is the draw order RebuildBatches worked out.
        for (const CanvasBatch& b : c->m_Batches)
            list.AddMesh(b.material.get(), b.texture.get(), b.mesh.get(), m, distance, layer, c->m_SortingOrder);
    }
}

// Binds the settings only. Entries, batches and dirty flags stay out because they are derived
// again from the hierarchy.
void Canvas::BindType(engine::ComponentTypeBuilder<Canvas>& b) {
    b.Name("Canvas")
        .Base<engine::Behaviour>()
        .Field("renderMode", &Canvas::m_RenderMode)
        .Field("worldCamera", &Canvas::m_WorldCamera)
        .Field("planeDistance", &Canvas::m_PlaneDistance)
        .Field("sortingOrder", &Canvas::m_SortingOrder)
        .Field("sortingLayerName", &Canvas::m_SortingLayer)
        .Field("overrideSorting", &Canvas::m_OverrideSorting)
        .Field("pixelPerfect", &Canvas::m_PixelPerfect)
        .Field("scaleFactor", &Canvas::m_ScaleFactor)
        .Field("referencePixelsPerUnit", &Canvas::m_ReferencePixelsPerUnit);
}

}  // namespace vanta::ui
