/*
 * Turns the particles of the system on the same object into quads facing the camera. Collect picks
 * the material, has BuildGeometry read the system's mesh, sort the particles by depth and write
 * the quads, then passes the result to the draw list as one shape. The vertex, index and order
 * buffers are mutable members reused between calls, so one renderer must not be built on two
 * threads at once.
 */
#include "platform/render/particle_renderer.h"

#include <algorithm>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/render/effects/particle_system.h"

namespace vanta::render {

using engine::Material;

Material* ParticleSystemRenderer::defaultMaterial() {
    // Shared by all particle renderers without a material of their own. It is made on first use,
    // and again if the reference ever tests empty.
    static engine::ObjRef<Material> mat;
    if (!mat) {
        engine::Shader* s = engine::Shader::Find("Particles/Default");
        if (!s) s = engine::Shader::Create("Particles/Default");
        Material* m = Material::Create(s);
        m->set_name("Particles-Default");
        m->set_renderQueue(3000);
        mat = m;
    }
    return mat.get();
}

void ParticleSystemRenderer::BuildGeometry(const DrawList& list, std::vector<BatchVertex>& vertices,
                                           std::vector<std::uint32_t>& indices) const {
    vertices.clear();
    indices.clear();
    auto* ps = sceneObject()->GetComponent<engine::ParticleSystem>();
    if (!ps || ps->particleCount() == 0) return;
    engine::Mesh* mesh = ps->mesh();
    const auto& uv1 = mesh->GetUVs(1);
    const auto& col = mesh->colors32();
    // Each particle takes four entries in both arrays. The shorter array decides, so 40 UVs with
    // 36 colours give 9 quads and no read past the end.
    const std::size_t quads = std::min(uv1.size(), col.size()) / 4;
    const Matrix4x4& toWorld = transform()->localToWorldMatrix();
    Vector3 fwd = list.forward().normalized();
    Vector3 up = list.up();
    Vector3 right = Vector3::Cross(up, fwd);
    // If the camera's up is parallel to its forward, the cross product vanishes and a fixed right
    // stands in.
    if (right.sqrMagnitude() < 1e-12f) right = Vector3::right();
    right = right.normalized();
    // Recomputed from the other two, so the quad's axes are perpendicular even when the camera's
    // up was tilted against its forward.
    up = Vector3::Cross(fwd, right);

    // Farthest first, so blending composes; equal distances keep emission order.
    m_Order.clear();
    for (std::size_t q = 0; q < quads; ++q) {
        // The first of a particle's four entries is enough: x, y, z hold its centre in the
        // system's space and w its size.
        const Vector4 c = uv1[q * 4];
        Vector3 w = toWorld.MultiplyPoint3x4({c.x, c.y, c.z});
        // Depth is measured along the camera's forward, not as straight distance from the eye.
        m_Order.push_back({Vector3::Dot(w - list.eye(), fwd), static_cast<std::uint32_t>(q)});
    }
    std::stable_sort(m_Order.begin(), m_Order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    static const float kCorner[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    vertices.reserve(m_Order.size() * 4);
    indices.reserve(m_Order.size() * 6);
    for (const auto& [dist, q] : m_Order) {
        const Vector4 c = uv1[q * 4];
        const Vector3 centre = toWorld.MultiplyPoint3x4({c.x, c.y, c.z});
        // Corners lie at plus and minus half the size on each axis, so size 2 reaches 1 unit each
        // way from the centre.
        const float h = 0.5f * c.w;
        const Color32 tint = col[q * 4];
        auto base = static_cast<std::uint32_t>(vertices.size());
        for (const auto& k : kCorner) {
            Vector3 p = centre + right * (k[0] * h) + up * (k[1] * h);
            BatchVertex& v = vertices.emplace_back();
            v.position[0] = p.x;
            v.position[1] = p.y;
            v.position[2] = p.z;
            v.normal[0] = -fwd.x;
            v.normal[1] = -fwd.y;
            v.normal[2] = -fwd.z;
            v.color[0] = tint.r;
            v.color[1] = tint.g;
            v.color[2] = tint.b;
            v.color[3] = tint.a;
            v.uv0[0] = k[0] > 0 ? 1.0f : 0.0f;
            v.uv0[1] = k[1] > 0 ? 1.0f : 0.0f;
            v.uv1[0] = v.uv1[1] = 0;
        }
        // Two triangles share the diagonal from corner 0 to corner 2; base moves them to this
        // quad's four vertices.
        for (std::uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(base + k);
    }
}

void ParticleSystemRenderer::Collect(DrawList& list) const {
    Material* mat = MaterialAt(0);
    if (!mat) mat = defaultMaterial();
    BuildGeometry(list, m_Vertices, m_Indices);
    list.AddShape(mat, nullptr, m_Vertices.data(), m_Vertices.size(), m_Indices.data(), m_Indices.size(),
                  SortingLayers::ValueOf(m_SortingLayer), m_SortingOrder);
}

void ParticleSystemRenderer::BindType(engine::ComponentTypeBuilder<ParticleSystemRenderer>& b) {
    b.Name("ParticleSystemRenderer").Base<Renderer>();
}

}  // namespace vanta::render
