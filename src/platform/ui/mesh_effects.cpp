/*
 * Rewrites a graphic's finished mesh by putting tinted, shifted copies in front of it and
 * refilling the vertex helper. Draw order follows triangle order, so copies come first and the
 * original last. Setters and enabling or disabling just ask the graphic for new vertices; the
 * effect is applied when ModifyMesh runs on the fresh mesh. Each effect works on what the helper
 * holds at that moment, including copies made by an effect before it.
 */
#include "platform/ui/mesh_effects.h"

#include <algorithm>
#include <vector>

#include "platform/engine/objects/scene_object.h"
#include "platform/ui/graphic.h"
#include "platform/ui/vertex_helper.h"

namespace vanta::ui {

Graphic* BaseMeshEffect::graphic() const {
    engine::SceneObject* o = sceneObject();
    return o ? o->GetComponent<Graphic>() : nullptr;
}

// Adding, changing and removing an effect take the same path, since ModifyMesh leaves the mesh
// alone when the component is inactive.
void BaseMeshEffect::Refresh() {
    if (Graphic* g = graphic()) g->SetVerticesDirty();
}

void BaseMeshEffect::BindType(engine::ComponentTypeBuilder<BaseMeshEffect>& b) {
    b.Name("BaseMeshEffect").Base<engine::Behaviour>();
}

void Shadow::set_effectColor(Color c) {
    m_Color = c;
    Refresh();
}
void Shadow::set_effectDistance(Vector2 d) {
    m_Distance = {std::clamp(d.x, -600.0f, 600.0f), std::clamp(d.y, -600.0f, 600.0f)};
    Refresh();
}
void Shadow::set_useGraphicAlpha(bool v) {
    m_UseGraphicAlpha = v;
    Refresh();
}

void Shadow::AddCopy(VertexHelper& vh, int count, int triangles, float x, float y) const {
    // Copies of the original vertices go in front; every index moves behind them.
    std::vector<UIVertex>& verts = vh.mutableVertices();
    std::vector<UIVertex> copy(verts.begin(), verts.begin() + count);
    Color32 tint = m_Color;
    for (UIVertex& v : copy) {
        v.position.x += x;
        v.position.y += y;
        Color32 c = tint;
        // Integer maths rounds down: a tint alpha of 128 on a vertex alpha of 128 gives 64.
        if (m_UseGraphicAlpha) c.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
        v.color = c;
    }
    std::vector<int> idx = vh.indices();
    std::vector<UIVertex> all = std::move(copy);
    all.insert(all.end(), verts.begin(), verts.end());
    std::vector<int> newIdx;
    newIdx.reserve(idx.size() + static_cast<std::size_t>(triangles) * 3);
    // The copy's triangles (of the original geometry) first, then everything shifted.
    for (int i = 0; i < triangles * 3; ++i) newIdx.push_back(idx[static_cast<std::size_t>(i)]);
    // A quad with 4 vertices and 2 triangles ends up with the copy on indices 0 to 3 and the
    // original on 4 to 7.
    for (int i : idx) newIdx.push_back(i + count);
    vh.Clear();
    for (const UIVertex& v : all) vh.AddVert(v);
    for (std::size_t i = 0; i + 2 < newIdx.size(); i += 3) vh.AddTriangle(newIdx[i], newIdx[i + 1], newIdx[i + 2]);
}

void Shadow::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    AddCopy(vh, vh.currentVertCount(), vh.currentIndexCount() / 3, m_Distance.x, m_Distance.y);
}

void Shadow::BindType(engine::ComponentTypeBuilder<Shadow>& b) {
    b.Name("Shadow")
        .Base<BaseMeshEffect>()
        .Field("effectColor", &Shadow::m_Color)
        .Field("effectDistance", &Shadow::m_Distance)
        .Field("useGraphicAlpha", &Shadow::m_UseGraphicAlpha);
}

// Does not chain AddCopy: that takes the first vertices in the helper, which after one call are
// the shifted copy, so later offsets would add up.
void Outline::ModifyMesh(VertexHelper& vh) {
    if (!isActiveAndEnabled() || vh.currentVertCount() == 0) return;
    const int n = vh.currentVertCount();
    const int tris = vh.currentIndexCount() / 3;
    // Four tinted copies of everything, then the original on top.
    const Vector2 d = m_Distance;
    const Vector2 offsets[4] = {{d.x, d.y}, {d.x, -d.y}, {-d.x, d.y}, {-d.x, -d.y}};
    std::vector<UIVertex> original(vh.vertices().end() - n, vh.vertices().end());
    std::vector<int> originalIdx(vh.indices().begin(), vh.indices().begin() + tris * 3);
    std::vector<UIVertex> all;
    std::vector<int> idx;
    Color32 tint = m_Color;
    for (const Vector2& o : offsets) {
        int base = static_cast<int>(all.size());
        // By value, so each offset starts from the unshifted vertex and its own alpha.
        for (UIVertex v : original) {
            v.position.x += o.x;
            v.position.y += o.y;
            Color32 c = tint;
            if (m_UseGraphicAlpha) c.a = static_cast<std::uint8_t>(c.a * v.color.a / 255);
            v.color = c;
            all.push_back(v);
        }
        for (int i : originalIdx) idx.push_back(base + i);
    }
    // For a quad the copies start at 0, 4, 8 and 12 and the original at 16, 20 vertices in all,
    // five times what came in.
    int base = static_cast<int>(all.size());
    all.insert(all.end(), original.begin(), original.end());
    for (int i : originalIdx) idx.push_back(base + i);
    vh.Clear();
    for (const UIVertex& v : all) vh.AddVert(v);
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) vh.AddTriangle(idx[i], idx[i + 1], idx[i + 2]);
}

void Outline::BindType(engine::ComponentTypeBuilder<Outline>& b) { b.Name("Outline").Base<Shadow>(); }

}  // namespace vanta::ui
