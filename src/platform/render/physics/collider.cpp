/*
 * Casts rays against box, sphere and mesh colliders and keeps the list of existing colliders.
 * Raycast does the shared work: it normalizes the ray, takes it into the collider's local space,
 * calls the shape's RaycastLocal and turns the result back into world terms. Each collider enters
 * the list in its constructor and stores its own index there, which Unlist uses and keeps correct
 * for the others.
 */
#include "platform/render/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine {

namespace {

// Being local to the function, the list is built on first use, so it exists before the first
// collider is added.
std::vector<Collider*>& List() {
    static std::vector<Collider*> list;
    return list;
}

float At(Vector3 v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }
Vector3 Axis(int i, float s) { return i == 0 ? Vector3(s, 0, 0) : (i == 1 ? Vector3(0, s, 0) : Vector3(0, 0, s)); }
Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// Slab test of o + t*d against [lo, hi]: the entry and exit parameters and the
// axis (and sign) of the entry face; false when the line misses the box.
bool Slabs(Vector3 o, Vector3 d, Vector3 lo, Vector3 hi, float& tEnter, float& tExit, int& axis, float& sign) {
    tEnter = -std::numeric_limits<float>::infinity();
    tExit = std::numeric_limits<float>::infinity();
    axis = -1;
    sign = 0;
    for (int i = 0; i < 3; ++i) {
        float oi = At(o, i), di = At(d, i), l = At(lo, i), h = At(hi, i);
        // A ray parallel to this pair of faces either lies between them, and they set no limit, or
        // misses the box. Handling it here also avoids dividing by zero.
        if (di == 0) {
            if (oi < l || oi > h) return false;
            continue;
        }
        // From -5 with direction 1, the slab [-1, 1] is entered at 4 and left at 6 through the low
        // face. From 5 with direction -1 the two come out as 6 and 4, so they are swapped and the
        // entry is the high face.
        float t1 = (l - oi) / di, t2 = (h - oi) / di;
        float s = -1;  // entering through the low face
        if (t1 > t2) {
            std::swap(t1, t2);
            s = 1;
        }
        // The line is inside the box only once it has entered all slabs, so the latest entry
        // counts, and likewise the earliest exit.
        if (t1 > tEnter) {
            tEnter = t1;
            axis = i;
            sign = s;
        }
        tExit = std::min(tExit, t2);
        if (tEnter > tExit) return false;
    }
    return true;
}

}  // namespace

Collider::Collider() {
    m_Index = List().size();
    List().push_back(this);
}

Collider::~Collider() { Unlist(); }

// Leaves the list as soon as the object is destroyed, without waiting for the destructor, which
// calls Unlist again.
void Collider::DestroyObject() {
    Unlist();
    Behaviour::DestroyObject();
}

void Collider::Unlist() noexcept {
    auto& list = List();
    // Makes a second call do nothing: after the first, the index is the largest possible value and
    // fails the range test.
    if (m_Index >= list.size() || list[m_Index] != this) return;
    // Keeps creation order, so ties between hits at one distance stay stable.
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(m_Index));
    // The colliders behind the gap moved down one place, so their stored indices must follow or
    // their own Unlist would fail to find them.
    for (std::size_t i = m_Index; i < list.size(); ++i) list[i]->m_Index = i;
    m_Index = static_cast<std::size_t>(-1);
}

const std::vector<Collider*>& Collider::all() noexcept { return List(); }

bool Collider::takesPart() const noexcept { return alive() && isActiveAndEnabled() && hasShape(); }

bool Collider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
    // Written as a negation so that a NaN distance is refused too.
    if (!takesPart() || !(maxDistance >= 0)) return false;
    const float len = ray.direction.magnitude();
    if (!(len > 0) || !std::isfinite(len)) return false;
    const Vector3 dir = ray.direction / len;
    const Matrix4x4& world = transform()->localToWorldMatrix();
    if (world.determinant() == 0) return false;  // squashed flat by a zero scale
    const Matrix4x4 inv = world.inverse();
    float t = 0;
    Vector3 n;
    int triangle = -1;
    // The local direction is deliberately left unnormalized, so t stays a world distance. At scale
    // 2, a world direction of length 1 becomes 0.5 locally, and a face 1 local unit away gives t =
    // 2.
    if (!RaycastLocal(inv.MultiplyPoint3x4(ray.origin), inv.MultiplyVector(dir), t, n, triangle)) return false;
    if (!(t <= maxDistance)) return false;
    hit.point = ray.origin + dir * t;
    // Normals go through the inverse transpose so non-uniform scale keeps them
    // perpendicular; the sign relative to the ray is preserved.
    hit.normal = inv.transpose().MultiplyVector(n).normalized();
    hit.distance = t;
    hit.collider = const_cast<Collider*>(this);
    // Stays -1 for boxes and spheres, which ignore the triangle argument.
    hit.triangleIndex = triangle;
    return true;
}

void Collider::BindType(ComponentTypeBuilder<Collider>& b) { b.Name("Collider").Base<Behaviour>(); }

// ---- box ----

bool BoxCollider::RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int&) const {
    // A negative size gives the same box as a positive one; without Abs the low and high corners
    // would change places.
    const Vector3 half = Abs(m_Size) * 0.5f;
    float tEnter, tExit, sign;
    int axis;
    if (!Slabs(o, d, m_Center - half, m_Center + half, tEnter, tExit, axis, sign)) return false;
    // Behind the origin, or the origin is inside.
    if (tExit < 0 || tEnter < 0 || axis < 0) return false;
    t = tEnter;
    normal = Axis(axis, sign);
    return true;
}

void BoxCollider::BindType(ComponentTypeBuilder<BoxCollider>& b) {
    b.Name("BoxCollider").Base<Collider>().Field("center", &BoxCollider::m_Center).Field("size", &BoxCollider::m_Size);
}

// ---- sphere ----

bool SphereCollider::RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int&) const {
    const Vector3 oc = o - m_Center;
    // Not 1 in general, because a scaled transform changes the length of d, so it has to stay in
    // the formula.
    const float a = Vector3::Dot(d, d);
    const float b = Vector3::Dot(oc, d);
    const float c = Vector3::Dot(oc, oc) - m_Radius * m_Radius;
    if (c < 0) return false;  // starts inside
    // Solves a*t*t + 2*b*t + c = 0, where the factor 2 cancels the usual 4. From 5 units away,
    // straight at a sphere of radius 1 with d of length 1: a = 1, b = -5, c = 24, disc = 1 and the
    // root is 4.
    const float disc = b * b - a * c;
    if (disc < 0) return false;
    // The smaller root is the near side of the sphere, where the ray goes in.
    const float root = (-b - std::sqrt(disc)) / a;
    if (root < 0) return false;  // behind the origin
    t = root;
    normal = (o + d * root - m_Center) / m_Radius;
    return true;
}

void SphereCollider::BindType(ComponentTypeBuilder<SphereCollider>& b) {
    b.Name("SphereCollider")
        .Base<Collider>()
        .Field("center", &SphereCollider::m_Center)
        .Field("radius", &SphereCollider::m_Radius);
}

// ---- mesh ----

bool MeshCollider::RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int& triangle) const {
    const Mesh* mesh = m_Mesh.get();
    if (!mesh || mesh->vertexCount() == 0) return false;
    {
        // The bounds first: most rays miss most meshes.
        const Bounds& bb = mesh->bounds();
        float tEnter, tExit, sign;
        int axis;
        // Unlike the box collider, a start inside the bounds goes on, since triangles may still
        // lie ahead.
        if (!Slabs(o, d, bb.min(), bb.max(), tEnter, tExit, axis, sign) || tExit < 0) return false;
    }
    const auto& v = mesh->vertices();
    bool found = false;
    float best = std::numeric_limits<float>::infinity();
    int base = 0;
    for (int sm = 0; sm < mesh->subMeshCount(); ++sm) {
        const auto& tris = mesh->GetTriangles(sm);
        for (std::size_t i = 0; i + 2 < tris.size(); i += 3) {
            // Möller-Trumbore, both faces.
            const Vector3 p0 = v[static_cast<std::size_t>(tris[i])];
            const Vector3 e1 = v[static_cast<std::size_t>(tris[i + 1])] - p0;
            const Vector3 e2 = v[static_cast<std::size_t>(tris[i + 2])] - p0;
            const Vector3 p = Vector3::Cross(d, e2);
            const float det = Vector3::Dot(e1, p);
            if (std::fabs(det) < 1e-20f) continue;  // parallel or degenerate
            const float invDet = 1.0f / det;
            const Vector3 s = o - p0;
            const float u = Vector3::Dot(s, p) * invDet;
            if (u < 0 || u > 1) continue;
            const Vector3 q = Vector3::Cross(s, e1);
            const float w = Vector3::Dot(d, q) * invDet;
            // u and w weigh the edges e1 and e2; the point is inside the triangle when both are at
            // least 0 and their sum is at most 1.
            if (w < 0 || u + w > 1) continue;
            const float tt = Vector3::Dot(e2, q) * invDet;
            // Drops hits behind the origin and those no nearer than the best so far, so of two at
            // the same distance the earlier triangle stays.
            if (tt < 0 || tt >= best) continue;
            best = tt;
            found = true;
            // Numbering runs on through the submeshes: after a first one with 12 triangles, i = 6
            // in the second gives 12 + 2 = 14.
            triangle = base + static_cast<int>(i / 3);
            Vector3 n = Vector3::Cross(e1, e2).normalized();
            // Both faces can be hit, so the normal is turned to point against the ray.
            normal = Vector3::Dot(n, d) > 0 ? -n : n;
        }
        base += static_cast<int>(tris.size() / 3);
    }
    if (found) t = best;
    return found;
}

void MeshCollider::BindType(ComponentTypeBuilder<MeshCollider>& b) {
    b.Name("MeshCollider").Base<Collider>().Field("sharedMesh", &MeshCollider::m_Mesh);
}

}  // namespace vanta::engine
