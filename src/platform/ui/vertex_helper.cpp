/*
 * Builds and rewrites an indexed triangle list held in two parallel stores, vertices and the
 * indices into them. The append methods note the vertex count first and offset their new indices
 * by it, so pieces can be added one after another. Mesh effects can expand the list to three
 * vertices per triangle, change it and put it back before FillMesh copies it out.
 */
#include "platform/ui/vertex_helper.h"

#include <string>

#include "platform/core/exceptions.h"
#include "platform/engine/assets/mesh.h"

namespace vanta::ui {

namespace {
// The size is a parameter because AddUIVertexStream checks against its input, not against the
// helper's own vertices.
void CheckIndex(int i, std::size_t n, const char* what) {
    if (i < 0 || static_cast<std::size_t>(i) >= n)
        throw ArgumentOutOfRangeException(what, "Vertex index " + std::to_string(i) + " is outside the " +
                                                    std::to_string(n) + " vertices of the helper.");
}
}  // namespace

void VertexHelper::PopulateUIVertex(UIVertex& v, int i) const {
    CheckIndex(i, m_Verts.size(), "i");
    v = m_Verts[static_cast<std::size_t>(i)];
}

void VertexHelper::SetUIVertex(const UIVertex& v, int i) {
    CheckIndex(i, m_Verts.size(), "i");
    m_Verts[static_cast<std::size_t>(i)] = v;
}

// Normal, tangent and uv1 keep the defaults of UIVertex.
void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0) {
    UIVertex& v = m_Verts.emplace_back();
    v.position = position;
    v.color = color;
    v.uv0 = uv0;
}

void VertexHelper::AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent) {
    // The braces follow the field order of UIVertex, not the parameter order; reordering the
    // struct's fields breaks this line.
    m_Verts.push_back({position, normal, tangent, color, uv0, uv1});
}

void VertexHelper::AddTriangle(int i0, int i1, int i2) {
    // All three are checked before any is stored, so a throw leaves no partial triangle.
    for (int i : {i0, i1, i2}) CheckIndex(i, m_Verts.size(), "index");
    m_Indices.insert(m_Indices.end(), {i0, i1, i2});
}

void VertexHelper::AddUIVertexQuad(std::span<const UIVertex, 4> quad) {
    // Taken before the insert: with 8 vertices present the quad adds indices 8, 9, 10, 10, 11, 8.
    int base = currentVertCount();
    m_Verts.insert(m_Verts.end(), quad.begin(), quad.end());
    m_Indices.insert(m_Indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
}

void VertexHelper::AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int> indices) {
    int base = currentVertCount();
    // Checked before anything is appended, so a bad index leaves the helper unchanged. The input
    // must not view this helper's own vertices, since the insert may reallocate them.
    for (int i : indices) CheckIndex(i, verts.size(), "indices");
    m_Verts.insert(m_Verts.end(), verts.begin(), verts.end());
    for (int i : indices) m_Indices.push_back(base + i);
}

void VertexHelper::AddUIVertexTriangleStream(std::span<const UIVertex> verts) {
    int base = currentVertCount();
    // A trailing partial triangle is dropped: 7 vertices give 6.
    std::size_t whole = verts.size() - verts.size() % 3;
    m_Verts.insert(m_Verts.end(), verts.begin(), verts.begin() + static_cast<std::ptrdiff_t>(whole));
    for (std::size_t i = 0; i < whole; ++i) m_Indices.push_back(base + static_cast<int>(i));
}

void VertexHelper::GetUIVertexStream(std::vector<UIVertex>& out) const {
    out.clear();
    out.reserve(m_Indices.size());
    // Shared corners are duplicated, so a quad's 4 vertices become 6. Indices are not checked
    // here: whoever shrinks mutableVertices must keep them valid.
    for (int i : m_Indices) out.push_back(m_Verts[static_cast<std::size_t>(i)]);
}

void VertexHelper::SetTriangleStream(std::vector<UIVertex> verts) {
    m_Verts = std::move(verts);
    // Cut to whole triangles before the indices are sized from it, so 8 vertices leave 6 of each.
    m_Verts.resize(m_Verts.size() - m_Verts.size() % 3);
    m_Indices.resize(m_Verts.size());
    for (std::size_t i = 0; i < m_Indices.size(); ++i) m_Indices[i] = static_cast<int>(i);
}

void VertexHelper::FillMesh(engine::Mesh& mesh) const {
    std::vector<Vector3> pos, nrm;
    std::vector<Color32> col;
    std::vector<Vector2> uv0, uv1;
    pos.reserve(m_Verts.size());
    nrm.reserve(m_Verts.size());
    col.reserve(m_Verts.size());
    uv0.reserve(m_Verts.size());
    uv1.reserve(m_Verts.size());
    for (const UIVertex& v : m_Verts) {
        pos.push_back(v.position);
        nrm.push_back(v.normal);
        col.push_back(v.color);
        uv0.push_back(v.uv0);
        uv1.push_back(v.uv1);
    }
    mesh.Clear(false);
    mesh.SetVertices(std::move(pos));
    mesh.SetNormals(std::move(nrm));
    mesh.SetColors(std::move(col));
    mesh.SetUVs(0, std::span<const Vector2>(uv0));
    mesh.SetUVs(1, std::span<const Vector2>(uv1));
    // Triangles go last, once the vertices they name are set. The indices are copied, so the
    // helper stays usable.
    mesh.SetTriangles(std::vector<std::int32_t>(m_Indices.begin(), m_Indices.end()), 0);
}

}  // namespace vanta::ui
