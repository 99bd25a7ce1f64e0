/*
 * Collects drawable items, then turns them into sorted batches over shared vertex and index
 * arrays. Begin fixes the eye and forward that the Add calls measure distance against, so it has
 * to come first; each Add call appends one item with its sort keys already filled in. Build
 * filters out what cannot be drawn, sorts indices to the rest and walks them in that order, with
 * AppendItem copying quads and small meshes into the arrays. Items survive Build, so it can run
 * again on the same list, while its batches and geometry are replaced.
 */
#include "platform/render/draw_list.h"

#include <algorithm>
#include <functional>

namespace vanta::render {

using engine::Material;
using engine::Mesh;

void DrawList::Begin(Vector3 eye, Vector3 forward) {
    Clear();
    m_Eye = eye;
    m_Forward = forward;
}

void DrawList::Clear() {
    m_Items.clear();
    m_Order.clear();
    m_Batches.clear();
    m_Vertices.clear();
    m_Indices.clear();
    m_Skipped = 0;
}

namespace {
int QueueOf(const Material* m) { return m ? m->renderQueue() : 2000; }
}  // namespace

// The queue is read here, so changing the material's renderQueue later does not move an item
// already added. A null or destroyed material still gets an item, filed under 2000, and Build
// counts it as skipped.
void DrawList::AddMesh(Material* material, const Mesh* mesh, int subMesh, const Matrix4x4& matrix, int sortingLayer,
                       int sortingOrder) {
    DrawItem& d = m_Items.emplace_back();
    d.material = material;
    d.mesh = mesh;
    d.isMesh = true;
    d.subMesh = subMesh;
    d.matrix = matrix;
    d.queue = material && material->alive() ? QueueOf(material) : 2000;
    d.sortingLayer = sortingLayer;
    d.sortingOrder = sortingOrder;
    Vector3 c = mesh && mesh->alive() ? matrix.MultiplyPoint3x4(mesh->bounds().center) : matrix.MultiplyPoint3x4({});
    // Depth along the forward, not straight-line distance: with the eye at (0,0,-10) looking along
    // +z, a centre at (3,0,5) gives 15, and the sideways 3 does not count.
    d.distance = Vector3::Dot(c - m_Eye, m_Forward);
    d.sequence = static_cast<std::uint32_t>(m_Items.size() - 1);
}

// Delegates to the other overload for sub-mesh 0, then overwrites the distance computed there.
// Both assignments rely on the new item still being the last one.
void DrawList::AddMesh(Material* material, engine::Texture* texture, const Mesh* mesh, const Matrix4x4& matrix,
                       float distance, int sortingLayer, int sortingOrder) {
    AddMesh(material, mesh, 0, matrix, sortingLayer, sortingOrder);
    m_Items.back().texture = texture;
    m_Items.back().distance = distance;
}

void DrawList::AddQuad(Material* material, engine::Texture* texture, const Vector3 (&world)[4], const Vector2 (&uv)[4],
                       Color32 color, int sortingLayer, int sortingOrder) {
    DrawItem& d = m_Items.emplace_back();
    d.material = material;
    d.texture = texture;
    for (int i = 0; i < 4; ++i) {
        d.quad[i] = world[i];
        d.uv[i] = uv[i];
    }
    d.color = color;
    d.queue = material && material->alive() ? QueueOf(material) : 2000;
    d.sortingLayer = sortingLayer;
    d.sortingOrder = sortingOrder;
    // Corners run around the quad, so 0 and 2 are opposite and their midpoint is the centre.
    Vector3 c = (world[0] + world[2]) * 0.5f;
    d.distance = Vector3::Dot(c - m_Eye, m_Forward);
    d.sequence = static_cast<std::uint32_t>(m_Items.size() - 1);
}

namespace {

// Checked at build time because the handles may have gone null since the item was added.
// TextureOf, Mergeable and AppendItem dereference material and mesh without testing them, so they
// may only see items that pass here.
bool Drawable(const DrawItem& d) {
    engine::Material* m = d.material.get();
    if (!m) return false;
    engine::Shader* s = m->shader();
    if (!s || !s->alive()) return false;
    if (d.isMesh) {
        const engine::Mesh* mesh = d.mesh.get();
        if (!mesh) return false;
        // Sub-meshes count from 0: a mesh with two accepts 0 and 1.
        if (d.subMesh < 0 || d.subMesh >= mesh->subMeshCount()) return false;
    }
    return true;
}

// A texture destroyed since the item was added falls back to the material's own.
engine::Texture* TextureOf(const DrawItem& d) {
    engine::Texture* t = d.texture.get();
    return t ? t : d.material->mainTexture();
}

bool Mergeable(const DrawItem& d) { return !d.isMesh || d.mesh->vertexCount() <= DrawList::kMaxMergedVertices; }

}  // namespace

// Works through m_Order, a list of positions in m_Items, so the items themselves are not moved.
// The batches receive raw pointers taken from the handles, so those assets must stay alive for as
// long as the batches are used.
void DrawList::Build(bool merge) {
    m_Batches.clear();
    m_Vertices.clear();
    m_Indices.clear();
    m_Order.clear();
    m_Skipped = 0;
    for (std::uint32_t i = 0; i < m_Items.size(); ++i) {
        if (Drawable(m_Items[i]))
            m_Order.push_back(i);
        else
            ++m_Skipped;
    }
    const auto& items = m_Items;
    std::stable_sort(m_Order.begin(), m_Order.end(), [&items](std::uint32_t ia, std::uint32_t ib) {
        const DrawItem& a = items[ia];
        const DrawItem& b = items[ib];
        if (a.queue != b.queue) return a.queue < b.queue;
        // The queues are equal by now, so testing one item decides for both. Transparent items put
        // distance ahead of material, since blending depends on draw order; this can split items
        // of one material into several batches.
        if (a.queue >= kTransparentQueue) {
            if (a.sortingLayer != b.sortingLayer) return a.sortingLayer < b.sortingLayer;
            if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
            if (a.distance != b.distance) return a.distance > b.distance;
            // Equal keys fall back to the order of adding, which is what keeps items sharing one
            // distance in sequence.
            return a.sequence < b.sequence;
        }
        // Opaque: group state changes, then front to back for early depth rejection.
        if (a.material != b.material) return std::less<>()(a.material.get(), b.material.get());
        // Pointer order means nothing visually; it only brings equal textures together so that
        // they can merge.
        engine::Texture* ta = TextureOf(a);
        engine::Texture* tb = TextureOf(b);
        if (ta != tb) return ta < tb;
        if (a.distance != b.distance) return a.distance < b.distance;
        return a.sequence < b.sequence;
    });

    for (std::uint32_t i : m_Order) {
        const DrawItem& d = m_Items[i];
        engine::Texture* tex = TextureOf(d);
        // A large mesh gets a batch of its own even when merging is on, and keeps its matrix
        // because its vertices are not transformed here.
        if (!Mergeable(d)) {
            Batch& b = m_Batches.emplace_back();
            b.material = d.material.get();
            b.texture = tex;
            b.mesh = d.mesh.get();
            b.subMesh = d.subMesh;
            b.matrix = d.matrix;
            b.items = 1;
            continue;
        }
        // Only the last batch can be joined, as reaching further back would change the draw order.
        // A batch with its own mesh ends the run. Sorting layer and order need no test: triangles
        // inside a batch keep the sorted order.
        bool join = merge && !m_Batches.empty() && !m_Batches.back().mesh && m_Batches.back().material == d.material.get() &&
                    m_Batches.back().texture == tex;
        if (!join) {
            Batch& b = m_Batches.emplace_back();
            b.material = d.material.get();
            b.texture = tex;
            b.firstIndex = static_cast<std::uint32_t>(m_Indices.size());
        }
        Batch& b = m_Batches.back();
        // The item's index count is taken as the growth of m_Indices. Two quads that merge give
        // firstIndex 0, indexCount 12 and items 2.
        std::size_t before = m_Indices.size();
        AppendItem(d);
        b.indexCount += static_cast<std::uint32_t>(m_Indices.size() - before);
        ++b.items;
    }
}

// Appends one item's vertices in world space and its indices shifted by the number of vertices
// already present. The shift is needed because all merged batches share one vertex array.
void DrawList::AppendItem(const DrawItem& d) {
    auto base = static_cast<std::uint32_t>(m_Vertices.size());
    if (!d.isMesh) {
        for (int i = 0; i < 4; ++i) {
            BatchVertex& v = m_Vertices.emplace_back();
            v.position[0] = d.quad[i].x;
            v.position[1] = d.quad[i].y;
            v.position[2] = d.quad[i].z;
            v.normal[0] = 0;
            v.normal[1] = 0;
            v.normal[2] = -1;
            v.color[0] = d.color.r;
            v.color[1] = d.color.g;
            v.color[2] = d.color.b;
            v.color[3] = d.color.a;
            v.uv0[0] = d.uv[i].x;
            v.uv0[1] = d.uv[i].y;
            v.uv1[0] = v.uv1[1] = 0;
        }
        // Two triangles sharing the 0-2 diagonal. For a second quad base is 4, giving 4, 5, 6 and
        // 4, 6, 7.
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m_Indices.push_back(base + k);
        return;
    }
    const Mesh& m = *d.mesh;
    const auto& pos = m.vertices();
    const auto& nrm = m.normals();
    const auto& col = m.colors32();
    const auto& uv0 = m.GetUVs(0);
    const auto& uv1 = m.GetUVs(1);
    // The positions set the vertex count. Other attributes may be shorter or empty, so each is
    // checked by index and falls back to a default: normal -z, white, or zero coordinates.
    for (std::size_t i = 0; i < pos.size(); ++i) {
        BatchVertex& v = m_Vertices.emplace_back();
        Vector3 p = d.matrix.MultiplyPoint3x4(pos[i]);
        v.position[0] = p.x;
        v.position[1] = p.y;
        v.position[2] = p.z;
        Vector3 n = i < nrm.size() ? d.matrix.MultiplyVector(nrm[i]).normalized() : Vector3{0, 0, -1};
        v.normal[0] = n.x;
        v.normal[1] = n.y;
        v.normal[2] = n.z;
        Color32 c = i < col.size() ? col[i] : Color32(255, 255, 255, 255);
        v.color[0] = c.r;
        v.color[1] = c.g;
        v.color[2] = c.b;
        v.color[3] = c.a;
        v.uv0[0] = i < uv0.size() ? uv0[i].x : 0;
        v.uv0[1] = i < uv0.size() ? uv0[i].y : 0;
        v.uv1[0] = i < uv1.size() ? uv1[i].x : 0;
        v.uv1[1] = i < uv1.size() ? uv1[i].y : 0;
    }
    // Only the chosen sub-mesh's triangles are added, though all of the mesh's vertices were
    // copied; its indices refer to the whole vertex array, so base alone corrects them.
    for (std::int32_t idx : m.GetTriangles(d.subMesh)) m_Indices.push_back(base + static_cast<std::uint32_t>(idx));
}

}  // namespace vanta::render
