// Colliders: shapes on scene objects that ray casts hit. Each shape is given in
// its transform's local space and follows the full world matrix (position,
// rotation, non-uniform scale: a scaled sphere is an ellipsoid). A collider takes
// part while it is enabled on an object active in a scene. A ray that starts
// inside a box or sphere does not hit it (the touch ray starts at the camera, and
// the object it starts in is not the one it points at); mesh triangles are hit
// from either side.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::engine {

class Collider;

struct RaycastHit {
    Vector3 point;          // world space
    Vector3 normal;         // world space, unit length, facing the ray
    float distance = 0;     // from the ray's origin, in world units
    Collider* collider = nullptr;
    int triangleIndex = -1; // mesh colliders: the triangle hit (index into triangles() / 3)
};

class Collider : public Behaviour {
public:
    ~Collider() override;

    // This collider alone; `ray.direction` need not be unit length. False for a
    // zero direction, a negative or NaN maxDistance, or a collider not taking part.
    bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const;
    // Enabled, on an active object in a scene, with something to hit.
    bool takesPart() const noexcept;

    // Every collider that exists, in creation order (ray casts filter them).
    static const std::vector<Collider*>& all() noexcept;

    static void BindType(ComponentTypeBuilder<Collider>& b);

protected:
    Collider();
    void DestroyObject() override;

    // Ray o + t*d in local space (d not unit length; t is the caller's parameter).
    // Returns the smallest t >= 0 of an entry and the local normal there.
    virtual bool RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int& triangle) const = 0;
    virtual bool hasShape() const noexcept { return true; }

private:
    void Unlist() noexcept;
    std::size_t m_Index = static_cast<std::size_t>(-1);
};

class BoxCollider final : public Collider {
public:
    Vector3 center() const noexcept { return m_Center; }
    void set_center(Vector3 c) noexcept { m_Center = c; }
    Vector3 size() const noexcept { return m_Size; }
    // Negative components count as their magnitude.
    void set_size(Vector3 s) noexcept { m_Size = s; }

    static void BindType(ComponentTypeBuilder<BoxCollider>& b);

protected:
    bool RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int& triangle) const override;

private:
    Vector3 m_Center;
    Vector3 m_Size = Vector3::one();
};

class SphereCollider final : public Collider {
public:
    Vector3 center() const noexcept { return m_Center; }
    void set_center(Vector3 c) noexcept { m_Center = c; }
    float radius() const noexcept { return m_Radius; }
    void set_radius(float r) noexcept { m_Radius = r; }

    static void BindType(ComponentTypeBuilder<SphereCollider>& b);

protected:
    bool RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int& triangle) const override;
    bool hasShape() const noexcept override { return m_Radius > 0; }

private:
    Vector3 m_Center;
    float m_Radius = 0.5f;
};

// The triangles of every sub-mesh of a Mesh asset; changes to the mesh are seen
// at the next ray cast.
class MeshCollider final : public Collider {
public:
    Mesh* sharedMesh() const noexcept { return m_Mesh.get(); }
    void set_sharedMesh(Mesh* m) noexcept { m_Mesh = m; }

    static void BindType(ComponentTypeBuilder<MeshCollider>& b);

protected:
    bool RaycastLocal(Vector3 o, Vector3 d, float& t, Vector3& normal, int& triangle) const override;
    bool hasShape() const noexcept override { return m_Mesh.get() != nullptr; }

private:
    ObjRef<Mesh> m_Mesh;
};

}  // namespace vanta::engine
