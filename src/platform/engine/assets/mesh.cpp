/*
 * Keeps a mesh's vertex streams, triangle lists and bounds consistent as they are replaced.
 * Positions come first: their count decides which sizes the other streams may have and which
 * indices a triangle may use. Setters take whole arrays, check them against that count and move
 * them in. Changes to streams or triangles also bump the version, which a holder of a copy
 * compares with its own.
 */
#include "platform/engine/assets/mesh.h"

#include <algorithm>

namespace vanta::engine {

Mesh* Mesh::Create(std::string name) {
    std::unique_ptr<Mesh> m(new Mesh());
    m->set_name(std::move(name));
    return Adopt(std::move(m));
}

// Empties each triangle list but leaves the number of sub-meshes as it was, so the same sub-mesh
// indices stay valid for refilling.
void Mesh::Clear(bool keepVertexLayout) {
    ++m_Version;
    (void)keepVertexLayout;  // streams are plain vectors: nothing to keep
    m_Vertices.clear();
    m_Normals.clear();
    m_Colors.clear();
    for (auto& uv : m_UVs) uv.clear();
    for (auto& sm : m_SubMeshes) sm.clear();
    m_Bounds = {};
}

// Zero always passes, so an empty array is the way to drop an optional stream.
void Mesh::CheckStream(std::size_t n, const char* param) const {
    if (n != 0 && n != m_Vertices.size())
        throw ArgumentException("The number of elements must match the vertex count.", param);
}

void Mesh::SetVertices(std::vector<Vector3> v) {
    ++m_Version;
    m_Vertices = std::move(v);
    // Streams of the old size no longer describe these vertices.
    if (m_Normals.size() != m_Vertices.size()) m_Normals.clear();
    // A stream whose size still matches is kept, so moving vertices without changing their number
    // preserves colours and UVs.
    if (m_Colors.size() != m_Vertices.size()) m_Colors.clear();
    for (auto& uv : m_UVs)
        if (uv.size() != m_Vertices.size()) uv.clear();
    RecalculateBounds();
}

void Mesh::SetNormals(std::vector<Vector3> n) {
    ++m_Version;
    CheckStream(n.size(), "normals");
    m_Normals = std::move(n);
}

void Mesh::SetColors(std::vector<Color32> c) {
    ++m_Version;
    CheckStream(c.size(), "colors");
    m_Colors = std::move(c);
}

const std::vector<Vector4>& Mesh::GetUVs(int channel) const {
    if (channel < 0 || channel >= kUVChannels) throw ArgumentOutOfRangeException("channel");
    return m_UVs[channel];
}

// The range check is left to GetUVs; z and w are dropped from the returned copy.
std::vector<Vector2> Mesh::GetUVs2(int channel) const {
    const auto& uv = GetUVs(channel);
    std::vector<Vector2> out;
    out.reserve(uv.size());
    for (const Vector4& v : uv) out.emplace_back(v.x, v.y);
    return out;
}

void Mesh::SetUVs(int channel, std::vector<Vector4> uv) {
    ++m_Version;
    if (channel < 0 || channel >= kUVChannels) throw ArgumentOutOfRangeException("channel");
    CheckStream(uv.size(), "uvs");
    m_UVs[channel] = std::move(uv);
}

void Mesh::SetUVs(int channel, std::span<const Vector2> uv) {
    ++m_Version;
    std::vector<Vector4> v;
    v.reserve(uv.size());
    for (const Vector2& p : uv) v.emplace_back(p.x, p.y, 0.0f, 0.0f);
    SetUVs(channel, std::move(v));
}

void Mesh::set_subMeshCount(int n) {
    ++m_Version;
    if (n < 0) throw ArgumentOutOfRangeException("value");
    // Shrinking discards the last lists, growing appends empty ones, and the lists that remain are
    // untouched.
    m_SubMeshes.resize(static_cast<std::size_t>(n));
}

void Mesh::SetTriangles(std::vector<std::int32_t> triangles, int subMesh, bool calculateBounds) {
    ++m_Version;
    if (subMesh < 0 || subMesh >= subMeshCount()) throw ArgumentOutOfRangeException("submesh");
    if (triangles.size() % 3 != 0)
        throw ArgumentException("The number of indices must be a multiple of 3.", "triangles");
    // Checked before the move, so a rejected list leaves the old one in place. With 4 vertices,
    // indices 0 to 3 pass and 4 throws.
    for (std::int32_t i : triangles)
        if (i < 0 || i >= vertexCount())
            throw ArgumentException("A triangle index is out of range of the vertices.", "triangles");
    m_SubMeshes[static_cast<std::size_t>(subMesh)] = std::move(triangles);
    if (calculateBounds) RecalculateBounds();
}

const std::vector<std::int32_t>& Mesh::GetTriangles(int subMesh) const {
    if (subMesh < 0 || subMesh >= subMeshCount()) throw ArgumentOutOfRangeException("submesh");
    return m_SubMeshes[static_cast<std::size_t>(subMesh)];
}

std::vector<std::int32_t> Mesh::triangles() const {
    std::vector<std::int32_t> out;
    for (const auto& sm : m_SubMeshes) out.insert(out.end(), sm.begin(), sm.end());
    return out;
}

// Covers every vertex, whether or not a triangle uses it. For x from -1 to 3, the centre is 1 and
// the extent 2, half the width.
void Mesh::RecalculateBounds() {
    if (m_Vertices.empty()) {
        m_Bounds = {};
        return;
    }
    Vector3 lo = m_Vertices[0], hi = m_Vertices[0];
    for (const Vector3& v : m_Vertices) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    m_Bounds.center = (lo + hi) * 0.5f;
    m_Bounds.extents = (hi - lo) * 0.5f;
}

}  // namespace vanta::engine
