/*
 * Stores a triangle list supplied by code and replays it into the vertex helper when the graphic's
 * mesh is built. Both SetMesh overloads end in the same checks, and a change marks the vertices or
 * the material dirty instead of drawing at once. The colour tint is multiplied in during the
 * replay, so the stored vertices keep their own colours.
 */
#include "platform/ui/mesh_graphic.h"

#include <string>

#include "platform/core/exceptions.h"

namespace vanta::ui {

void MeshGraphic::SetMesh(std::vector<UIVertex> vertices, std::vector<int> indices) {
    if (indices.size() % 3 != 0)
        throw ArgumentException("The index count " + std::to_string(indices.size()) + " is not a multiple of three.",
                                "indices");
    for (int i : indices)
        if (i < 0 || static_cast<std::size_t>(i) >= vertices.size())
            throw ArgumentException("Index " + std::to_string(i) + " is outside the " + std::to_string(vertices.size()) +
                                        " vertices.",
                                    "indices");
    // Past this point nothing is rejected, so a throw above leaves the old mesh in place; index 4
    // over 4 vertices, for example, stops there.
    m_Vertices = std::move(vertices);
    m_Indices = std::move(indices);
    SetVerticesDirty();
}

void MeshGraphic::SetMesh(const engine::Mesh& mesh) {
    std::vector<UIVertex> v(mesh.vertices().size());
    const auto& col = mesh.colors32();
    const auto& uv0 = mesh.GetUVs(0);
    const auto& uv1 = mesh.GetUVs(1);
    const auto& nrm = mesh.normals();
    for (std::size_t i = 0; i < v.size(); ++i) {
        v[i].position = mesh.vertices()[i];
        // Streams may be shorter than the positions or absent; a vertex without an entry keeps the
        // UIVertex default.
        if (i < col.size()) v[i].color = col[i];
        if (i < uv0.size()) v[i].uv0 = {uv0[i].x, uv0[i].y};
        if (i < uv1.size()) v[i].uv1 = {uv1[i].x, uv1[i].y};
        if (i < nrm.size()) v[i].normal = nrm[i];
    }
    std::vector<int> idx;
    // A mesh without sub-meshes gives an empty index list, which passes the checks and draws no
    // triangles.
    if (mesh.subMeshCount() > 0)
        for (std::int32_t t : mesh.GetTriangles(0)) idx.push_back(static_cast<int>(t));
    SetMesh(std::move(v), std::move(idx));
}

void MeshGraphic::Clear() {
    m_Vertices.clear();
    m_Indices.clear();
    SetVerticesDirty();
}

void MeshGraphic::set_texture(engine::Texture* t) {
    if (m_Texture.get() == t) return;
    m_Texture = t;
    SetMaterialDirty();
}

engine::Texture* MeshGraphic::mainTexture() const {
    if (engine::Texture* t = m_Texture.get()) return t;
    return Graphic::mainTexture();
}

void MeshGraphic::OnPopulateMesh(VertexHelper& vh) {
    vh.Clear();
    const Color tint = m_Color;
    for (UIVertex v : m_Vertices) {
        Color c = v.color;
        v.color = Color32(c * tint);
        vh.AddVert(v);
    }
    for (std::size_t i = 0; i + 2 < m_Indices.size(); i += 3) vh.AddTriangle(m_Indices[i], m_Indices[i + 1], m_Indices[i + 2]);
}

void MeshGraphic::BindType(engine::ComponentTypeBuilder<MeshGraphic>& b) {
    b.Name("MeshGraphic").Base<MaskableGraphic>().Field("texture", &MeshGraphic::m_Texture);
}

}  // namespace vanta::ui
