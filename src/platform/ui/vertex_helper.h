// UIVertex and VertexHelper: how a graphic hands its geometry to its canvas. A
// graphic's OnPopulateMesh fills the helper; mesh modifiers (shadow, outline)
// rewrite it; the canvas copies the result into its batches.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/core/math.h"

namespace vanta::engine {
class Mesh;
}

namespace vanta::ui {

struct UIVertex {
    Vector3 position;
    Vector3 normal{0, 0, -1};
    Vector4 tangent{1, 0, 0, -1};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0;
    Vector2 uv1;

    static UIVertex simpleVert() { return {}; }
};

class VertexHelper {
public:
    VertexHelper() = default;

    void Clear() {
        m_Verts.clear();
        m_Indices.clear();
    }
    int currentVertCount() const noexcept { return static_cast<int>(m_Verts.size()); }
    int currentIndexCount() const noexcept { return static_cast<int>(m_Indices.size()); }

    // Throws ArgumentOutOfRangeException for an index outside the vertices.
    void PopulateUIVertex(UIVertex& v, int i) const;
    void SetUIVertex(const UIVertex& v, int i);

    void AddVert(Vector3 position, Color32 color, Vector2 uv0);
    void AddVert(Vector3 position, Color32 color, Vector2 uv0, Vector2 uv1, Vector3 normal, Vector4 tangent);
    void AddVert(const UIVertex& v) { m_Verts.push_back(v); }
    // Indices must name vertices already added (ArgumentOutOfRangeException).
    void AddTriangle(int i0, int i1, int i2);
    // Four vertices (clockwise or not) as two triangles 0-1-2, 2-3-0.
    void AddUIVertexQuad(std::span<const UIVertex, 4> quad);
    // Vertices plus triangle indices relative to the first of them.
    void AddUIVertexStream(std::span<const UIVertex> verts, std::span<const int> indices);
    // A triangle list: every three vertices one triangle.
    void AddUIVertexTriangleStream(std::span<const UIVertex> verts);
    // The triangles expanded into a list of three vertices each.
    void GetUIVertexStream(std::vector<UIVertex>& out) const;

    // Copies into a mesh: positions, normals, colours, uv0, uv1 and one sub-mesh
    // of triangles (the mesh has no tangent stream).
    void FillMesh(engine::Mesh& mesh) const;

    const std::vector<UIVertex>& vertices() const noexcept { return m_Verts; }
    const std::vector<int>& indices() const noexcept { return m_Indices; }
    std::vector<UIVertex>& mutableVertices() noexcept { return m_Verts; }
    // Replaces everything with a triangle list (as mesh effects build theirs).
    void SetTriangleStream(std::vector<UIVertex> verts);

private:
    std::vector<UIVertex> m_Verts;
    std::vector<int> m_Indices;
};

}  // namespace vanta::ui
