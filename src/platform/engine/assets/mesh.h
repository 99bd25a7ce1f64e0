// Meshes: vertex streams (positions, normals, colours, four UV channels) and
// triangle lists per sub-mesh, with bounds.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/asset.h"

namespace vanta::engine {

struct Bounds {
    Vector3 center;
    Vector3 extents;
    Vector3 min() const { return center - extents; }
    Vector3 max() const { return center + extents; }
    Vector3 size() const { return extents * 2.0f; }
};

class Mesh final : public Asset {
public:
    static constexpr int kUVChannels = 4;

    static Mesh* Create(std::string name = {});

    // Drops every stream and sub-mesh (keepVertexLayout keeps the stream sizes).
    void Clear(bool keepVertexLayout = true);
    int vertexCount() const noexcept { return static_cast<int>(m_Vertices.size()); }

    const std::vector<Vector3>& vertices() const noexcept { return m_Vertices; }
    void SetVertices(std::vector<Vector3> v);
    const std::vector<Vector3>& normals() const noexcept { return m_Normals; }
    // Throws ArgumentException unless empty or one per vertex (the same for every stream).
    void SetNormals(std::vector<Vector3> n);
    const std::vector<Color32>& colors32() const noexcept { return m_Colors; }
    void SetColors(std::vector<Color32> c);
    // Channel 0..3; two components are kept as (x, y, 0, 0).
    const std::vector<Vector4>& GetUVs(int channel) const;
    std::vector<Vector2> GetUVs2(int channel) const;
    void SetUVs(int channel, std::vector<Vector4> uv);
    void SetUVs(int channel, std::span<const Vector2> uv);

    int subMeshCount() const noexcept { return static_cast<int>(m_SubMeshes.size()); }
    void set_subMeshCount(int n);
    // Every index must name a vertex and the count must be a multiple of 3 (ArgumentException).
    void SetTriangles(std::vector<std::int32_t> triangles, int subMesh = 0, bool calculateBounds = true);
    const std::vector<std::int32_t>& GetTriangles(int subMesh = 0) const;
    // Every sub-mesh's triangles in order.
    std::vector<std::int32_t> triangles() const;

    const Bounds& bounds() const noexcept { return m_Bounds; }
    void RecalculateBounds();
    // A hint that the mesh is rebuilt often; kept for callers, no effect here.
    void MarkDynamic() noexcept { m_Dynamic = true; }
    bool isDynamic() const noexcept { return m_Dynamic; }
    // Bumped by every change of streams or triangles: a renderer holding a GPU
    // copy updates it when it differs from the one it uploaded.
    std::uint32_t version() const noexcept { return m_Version; }

private:
    Mesh() : m_SubMeshes(1) {}
    void CheckStream(std::size_t n, const char* param) const;

    std::vector<Vector3> m_Vertices;
    std::vector<Vector3> m_Normals;
    std::vector<Color32> m_Colors;
    std::vector<Vector4> m_UVs[kUVChannels];
    std::vector<std::vector<std::int32_t>> m_SubMeshes;
    Bounds m_Bounds;
    bool m_Dynamic = false;
    std::uint32_t m_Version = 0;
};

}  // namespace vanta::engine
