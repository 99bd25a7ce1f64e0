/*
 * Casts rays at colliders placed in an otherwise empty world and compares the hit, distance, point
 * and normal with numbers worked out by hand. AddShape builds a box, a sphere or a triangle mesh
 * from the same arguments, so one table from Cases runs against all three kinds. Other tests cover
 * colliders that take no part, the order of hits, parent transforms and meshes edited between
 * casts; the plane test needs no engine state. Table rows with colliders reset the engine first,
 * so pointers from an earlier row must not be used.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"
#include "platform/render/physics/physics.h"

namespace vanta::engine {
namespace {

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Reset on both sides of a test, because a collider left over from another one could be
        // hit by these rays.
        TestResets::RunAll();
        Log::set_consoleEnabled(false);
    }
    void TearDown() override {
        TestResets::RunAll();
        Log::set_consoleEnabled(true);
    }
};

void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// A closed box of triangles with the given size around `center`.
Mesh* BoxMesh(Vector3 size, Vector3 center = {}) {
    const Vector3 h = size * 0.5f;
    std::vector<Vector3> v;
    // The bits of i pick the signs: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is therefore
    // (+x, -y, +z), which is how the index lists below are to be read.
    for (int i = 0; i < 8; ++i)
        v.push_back(center + Vector3(i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z));
    Mesh* m = Mesh::Create("box");
    m->SetVertices(v);
    // Each triangle is wound so that (b - a) x (c - a) points out of the box. Corners 0, 2, 1 give
    // +y x +x = -z.
    m->SetTriangles({0, 2, 1, 1, 2, 3,   // -z
                     4, 5, 6, 5, 7, 6,   // +z
                     0, 1, 4, 1, 5, 4,   // -y
                     2, 6, 3, 3, 6, 7,   // +y
                     0, 4, 2, 2, 4, 6,   // -x
                     1, 3, 5, 3, 7, 5}); // +x
    return m;
}

enum class Kind { Box, Sphere, Mesh };
const char* KindName(Kind k) { return k == Kind::Box ? "box" : (k == Kind::Sphere ? "sphere" : "mesh"); }

// The shape fills `size` around `center` (a sphere: radius size.x / 2).
Collider* AddShape(SceneObject* o, Kind k, Vector3 size, Vector3 center = {}) {
    switch (k) {
        case Kind::Box: {
            auto* b = o->AddComponent<BoxCollider>();
            b->set_size(size);
            b->set_center(center);
            return b;
        }
        case Kind::Sphere: {
            auto* s = o->AddComponent<SphereCollider>();
            s->set_radius(size.x / 2);
            s->set_center(center);
            return s;
        }
        case Kind::Mesh: {
            auto* m = o->AddComponent<MeshCollider>();
            // The centre is built into the vertices, while the other two kinds get it through
            // set_center.
            m->set_sharedMesh(BoxMesh(size, center));
            return m;
        }
    }
    // No value of Kind gets here; it gives the function a result on every path.
    return nullptr;
}

// The defaults describe a unit shape at the origin and a ray from z = -5 along +z that should hit
// it, so a case sets only what differs. The distance and normal are compared only when a hit is
// expected.
struct Case {
    const char* name;
    Kind kind;
    Vector3 size{1, 1, 1};
    Vector3 center;
    Vector3 position;
    Vector3 euler;
    Vector3 scale{1, 1, 1};
    Ray ray{{0, 0, -5}, {0, 0, 1}};
    float maxDistance = Physics::kInfinity;
    int layerMask = Physics::kAllLayers;
    int layer = 0;
    bool hit = true;
    float distance = 0;
    Vector3 normal;
};

// The ellipsoid x²/a² + z²/c² = 1 (y = 0) met by x = 1.5 coming from -z: the
// distance from z = -5 and the outward normal there, from the implicit form.
float EllipsoidDistance() { return 5.0f - 0.5f * std::sqrt(1.0f - 1.5f * 1.5f / 4.0f); }
Vector3 EllipsoidNormal() {
    // The negative root is the side facing the ray. With a = 2 and c = 0.5 it is z = -0.331, so
    // the distance is about 4.669. The normal is the gradient (x/a², 0, z/c²) at unit length,
    // about (0.273, 0, -0.962).
    const float z = -0.5f * std::sqrt(1.0f - 1.5f * 1.5f / 4.0f);
    return Vector3(1.5f / 4.0f, 0, z / 0.25f).normalized();
}

std::vector<Case> Cases() {
    std::vector<Case> cs;
    for (Kind k : {Kind::Box, Kind::Sphere, Kind::Mesh}) {
        // Takes the case by value and fills in the kind, so a case can go on being used as the
        // base for later ones after it was added.
        auto add = [&](Case c) {
            c.kind = k;
            cs.push_back(c);
        };
        // The base case that later ones copy: the near side lies at z = -0.5, which is 4.5 from
        // the origin at z = -5.
        Case c;
        c.name = "front hit";
        c.distance = 4.5f;
        c.normal = {0, 0, -1};
        add(c);

        Case d = c;
        d.name = "direction not unit length";
        // Distances are in world units and not in multiples of the direction, so doubling its
        // length must still give 4.5.
        d.ray.direction = {0, 0, 2};
        add(d);

        Case miss;
        miss.name = "miss beside";
        miss.ray.origin = {2, 0, -5};
        miss.hit = false;
        add(miss);

        Case behind;
        behind.name = "behind the origin";
        behind.ray.origin = {0, 0, 5};
        behind.hit = false;
        add(behind);

        Case inside;
        inside.name = "starts inside";
        inside.ray.origin = {0, 0, 0};
        // Solid shapes are not hit from inside; mesh triangles are, facing the ray.
        inside.hit = k == Kind::Mesh;
        // From the centre the mesh's far face is 0.5 away. Its winding points to +z, so the
        // expected normal is the reverse of it.
        inside.distance = 0.5f;
        inside.normal = {0, 0, -1};
        add(inside);

        // Touching the boundary counts as a hit. Together with the next case, 0.0001 further out,
        // this leaves little room for a tolerance in the shape tests.
        Case graze;
        graze.name = "grazing";
        graze.ray.origin = {0.5f, 0, -5};
        if (k == Kind::Sphere) {
            graze.distance = 5;  // the tangent point (0.5, 0, 0)
            graze.normal = {1, 0, 0};
        } else {
            graze.distance = 4.5f;  // along the x = 0.5 face, entering through -z
            graze.normal = {0, 0, -1};
        }
        add(graze);

        Case past;
        past.name = "just past the edge";
        past.ray.origin = {0.5001f, 0, -5};
        past.hit = false;
        add(past);

        Case limit = c;
        limit.name = "short of the distance limit";
        limit.maxDistance = 4.4f;
        limit.hit = false;
        add(limit);

        Case atLimit = c;
        // The limit is inclusive: a hit at exactly 4.5 is kept, while the limit of 4.4 above loses
        // it.
        atLimit.name = "at the distance limit";
        atLimit.maxDistance = 4.5f;
        add(atLimit);

        Case negLimit = c;
        negLimit.name = "negative distance limit";
        negLimit.maxDistance = -1;
        negLimit.hit = false;
        add(negLimit);

        Case masked = c;
        masked.name = "layer not in the mask";
        masked.layer = 8;
        masked.layerMask = ~(1 << 8);
        masked.hit = false;
        add(masked);

        Case onlyLayer = c;
        onlyLayer.name = "only its layer in the mask";
        onlyLayer.layer = 8;
        onlyLayer.layerMask = 1 << 8;
        add(onlyLayer);

        Case moved = c;
        moved.name = "moved";
        moved.position = {0, 0, 2};
        moved.distance = 6.5f;
        add(moved);

        // The turn brings the box's long z axis onto x, where it reaches 1.5 and so covers the ray
        // at x = 1.2; the thickness along z is then 1, hence 4.5. The sphere is moved off centre
        // instead, since turning it in place would change nothing.
        Case rotated;
        rotated.name = "rotated";
        rotated.ray.origin = {1.2f, 0, -5};
        rotated.euler = {0, 90, 0};  // local +z turns to world +x
        if (k == Kind::Sphere) {
            rotated.center = {0, 0, 1.2f};  // world centre (1.2, 0, 0)
        } else {
            rotated.size = {1, 1, 3};  // world x extent 1.5
        }
        rotated.distance = 4.5f;
        rotated.normal = {0, 0, -1};
        add(rotated);

        // The same shape without the turn: the box reaches only x = 0.5 and the sphere sits at (0,
        // 0, 1.2), so the hit above depends on the rotation.
        Case unrotated = rotated;
        unrotated.name = "not rotated misses";
        unrotated.euler = {};
        unrotated.hit = false;
        add(unrotated);

        // The half width along x becomes 2, which takes in the ray at x = 1.5. The sphere has to
        // become a true ellipsoid: a plain sphere of radius 2 would be met at about 3.68 and not
        // 4.67.
        Case scaled;
        scaled.name = "non-uniform scale";
        scaled.scale = {4, 1, 1};
        scaled.ray.origin = {1.5f, 0, -5};
        if (k == Kind::Sphere) {
            scaled.distance = EllipsoidDistance();
            scaled.normal = EllipsoidNormal();
        } else {
            scaled.distance = 4.5f;
            scaled.normal = {0, 0, -1};
        }
        add(scaled);

        // Scale applies before rotation. The stretched x axis ends up along z with a half length
        // of 1.5, so the distance is 5 - 1.5 = 3.5; turning first would leave the depth at 1 and
        // give 4.5.
        Case turnedAndStretched;
        turnedAndStretched.name = "rotated and non-uniformly scaled";
        turnedAndStretched.euler = {0, 90, 0};   // local +x turns to world -z
        turnedAndStretched.scale = {3, 1, 1};    // so the world z extent is 1.5
        turnedAndStretched.distance = 3.5f;
        turnedAndStretched.normal = {0, 0, -1};
        add(turnedAndStretched);

        // A quarter turn about z stands the long x axis upright and the ray comes from below. The
        // sphere's radius is 3 / 2 = 1.5, so both branches give 3.5.
        Case tilted;
        tilted.name = "rotated side face";
        tilted.euler = {0, 0, 90};
        tilted.size = {3, 1, 1};  // world y extent 3
        tilted.ray = {{0, -5, 0}, {0, 1, 0}};
        tilted.distance = k == Kind::Sphere ? 5.0f - 1.5f : 3.5f;
        tilted.normal = {0, -1, 0};
        add(tilted);
    }
    return cs;
}

TEST_F(PhysicsTest, RayCastsAgainstEveryColliderKind) {
    for (const Case& c : Cases()) {
        SCOPED_TRACE(std::string(KindName(c.kind)) + ": " + c.name);
        TestResets::RunAll();
        SceneObject* o = SceneObject::Create("target");
        o->set_layer(c.layer);
        o->transform()->set_localPosition(c.position);
        o->transform()->set_localEulerAngles(c.euler);
        o->transform()->set_localScale(c.scale);
        Collider* col = AddShape(o, c.kind, c.size, c.center);

        RaycastHit hit;
        const bool got = Physics::Raycast(c.ray, hit, c.maxDistance, c.layerMask);
        ASSERT_EQ(got, c.hit);
        const auto all = Physics::RaycastAll(c.ray, c.maxDistance, c.layerMask);
        // One collider gives at most one hit, even though the ray goes in and out of a closed mesh
        // and so crosses two of its faces.
        ASSERT_EQ(all.size(), c.hit ? 1u : 0u);
        if (!c.hit) continue;
        EXPECT_EQ(hit.collider, col);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        ExpectNear(hit.normal, c.normal, "normal");
        // The point is rebuilt from the expected distance along the unit direction, which holds
        // for directions of any length other than zero.
        ExpectNear(hit.point, c.ray.origin + c.ray.direction.normalized() * c.distance, "point");
        EXPECT_NEAR(all[0].distance, hit.distance, 1e-6f);
        EXPECT_EQ(all[0].collider, col);
        if (c.kind == Kind::Mesh) {
            // Only a mesh has triangles to name; the other kinds report -1.
            EXPECT_GE(hit.triangleIndex, 0);
        } else {
            EXPECT_EQ(hit.triangleIndex, -1);
        }
    }
}

TEST_F(PhysicsTest, CollidersThatDoNotTakePartAreIgnored) {
    const Ray ray{{0, 0, -5}, {0, 0, 1}};
    for (Kind k : {Kind::Box, Kind::Sphere, Kind::Mesh}) {
        SCOPED_TRACE(KindName(k));
        struct Off {
            const char* name;
            void (*apply)(SceneObject*, Collider*);
        };
        // Each entry takes the collider out of the world in a different way. The zero scale on x
        // flattens the shape and leaves a transform that has no inverse.
        const Off offs[] = {
            {"object inactive", [](SceneObject* o, Collider*) { o->SetActive(false); }},
            {"parent inactive",
             [](SceneObject* o, Collider*) {
                 SceneObject* p = SceneObject::Create("parent");
                 o->transform()->SetParent(p->transform(), true);
                 p->SetActive(false);
             }},
            {"collider disabled", [](SceneObject*, Collider* c) { c->set_enabled(false); }},
            {"collider destroyed", [](SceneObject*, Collider* c) { Engine::DestroyImmediate(c); }},
            {"object destroyed", [](SceneObject* o, Collider*) { Engine::DestroyImmediate(o); }},
            {"zero scale", [](SceneObject* o, Collider*) { o->transform()->set_localScale({0, 1, 1}); }},
        };
        for (const Off& off : offs) {
            SCOPED_TRACE(off.name);
            TestResets::RunAll();
            SceneObject* o = SceneObject::Create("target");
            Collider* c = AddShape(o, k, {1, 1, 1});
            RaycastHit hit;
            // Shows that the shape is hit beforehand, so the miss that follows comes from the
            // change and not from the setup.
            ASSERT_TRUE(Physics::Raycast(ray, hit));
            // Two of the entries destroy what o or c points to, so neither is used from here on.
            off.apply(o, c);
            EXPECT_FALSE(Physics::Raycast(ray, hit));
            EXPECT_TRUE(Physics::RaycastAll(ray).empty());
        }
        // A detached object (a template kept outside every scene) is not in the world.
        TestResets::RunAll();
        SceneObject* d = SceneObject::CreateDetached("template");
        AddShape(d, k, {1, 1, 1});
        RaycastHit hit;
        EXPECT_FALSE(Physics::Raycast(ray, hit));
    }
}

TEST_F(PhysicsTest, DisabledThenEnabledAgainTakesPart) {
    SceneObject* o = SceneObject::Create("target");
    auto* c = AddShape(o, Kind::Box, {1, 1, 1});
    c->set_enabled(false);
    o->SetActive(false);
    RaycastHit hit;
    const Ray ray{{0, 0, -5}, {0, 0, 1}};
    EXPECT_FALSE(Physics::Raycast(ray, hit));
    // The object comes back while its collider is still disabled, so the collider has to rejoin
    // through its own set_enabled.
    o->SetActive(true);
    c->set_enabled(true);
    EXPECT_TRUE(Physics::Raycast(ray, hit));
}

TEST_F(PhysicsTest, AllHitsAreSortedByDistance) {
    // Created far to near and of mixed kinds, so neither creation order nor kind
    // gives the order.
    struct Placed {
        Kind kind;
        float z;
    };
    const Placed placed[] = {{Kind::Box, 6}, {Kind::Sphere, 0}, {Kind::Mesh, 3}, {Kind::Box, 20}};
    std::vector<Collider*> cols;
    for (const Placed& p : placed) {
        SceneObject* o = SceneObject::Create("o");
        o->transform()->set_position({0, 0, p.z});
        cols.push_back(AddShape(o, p.kind, {1, 1, 1}));
    }
    const Ray ray{{0, 0, -5}, {0, 0, 1}};
    auto all = Physics::RaycastAll(ray);
    ASSERT_EQ(all.size(), 4u);
    // Every shape has a half depth of 0.5, so the distance is z + 5 - 0.5: z = 0, 3, 6 and 20 give
    // 4.5, 7.5, 10.5 and 24.5.
    const Collider* order[] = {cols[1], cols[2], cols[0], cols[3]};
    const float dist[] = {4.5f, 7.5f, 10.5f, 24.5f};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(all[i].collider, order[i]) << i;
        EXPECT_NEAR(all[i].distance, dist[i], 1e-4f) << i;
    }
    RaycastHit first;
    ASSERT_TRUE(Physics::Raycast(ray, first));
    EXPECT_EQ(first.collider, cols[1]);

    // The distance limit cuts the list; the reusing overload clears what it held.
    std::vector<RaycastHit> out(7);
    EXPECT_EQ(Physics::RaycastAll(ray, out, 10.5f), 3);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(out.back().collider, cols[0]);

    // A layer mask drops some of them from the middle.
    cols[2]->sceneObject()->set_layer(5);
    all = Physics::RaycastAll(ray, Physics::kInfinity, ~(1 << 5));
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].collider, cols[0]);
    // With only layer 5 in the mask, the ray passes the nearer sphere and reports the mesh behind
    // it.
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, first, Physics::kInfinity, 1 << 5));
    EXPECT_EQ(first.collider, cols[2]);
}

TEST_F(PhysicsTest, EqualDistancesKeepCreationOrder) {
    std::vector<Collider*> cols;
    // Three equal boxes in the same place, so their distances tie and only the order of creation
    // is left to separate them.
    for (int i = 0; i < 3; ++i) cols.push_back(AddShape(SceneObject::Create("o"), Kind::Box, {1, 1, 1}));
    auto all = Physics::RaycastAll({{0, 0, -5}, {0, 0, 1}});
    ASSERT_EQ(all.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(all[static_cast<std::size_t>(i)].collider, cols[static_cast<std::size_t>(i)]);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit));
    // The single cast settles the tie in the same way, so it agrees with the first entry of the
    // full list.
    EXPECT_EQ(hit.collider, cols[0]);
    // Destroying the first keeps the others in order.
    Engine::DestroyImmediate(cols[0]);
    all = Physics::RaycastAll({{0, 0, -5}, {0, 0, 1}});
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].collider, cols[1]);
    EXPECT_EQ(all[1].collider, cols[2]);
}

TEST_F(PhysicsTest, ChildFollowsParentTransform) {
    SceneObject* parent = SceneObject::Create("parent");
    parent->transform()->set_position({10, 0, 0});
    parent->transform()->set_localScale({2, 2, 2});
    SceneObject* child = SceneObject::Create("child");
    child->transform()->SetParent(parent->transform(), false);
    child->transform()->set_localPosition({1, 0, 0});  // world x = 12
    AddShape(child, Kind::Sphere, {1, 1, 1});           // world radius 1
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{12, 0, -5}, {0, 0, 1}}, hit));
    // The local x of 1 is doubled and added to 10. A radius of 1 puts the near side at z = -1, 4
    // away from the ray's origin.
    EXPECT_NEAR(hit.distance, 4.0f, 1e-4f);
    ExpectNear(hit.point, {12, 0, -1}, "point");
    // Moving the parent afterwards moves the collider with it.
    parent->transform()->set_position({0, 0, 0});
    // Only the parent was touched. The child is now at x = 2, so the old ray finds nothing and a
    // ray at its new place hits.
    EXPECT_FALSE(Physics::Raycast({{12, 0, -5}, {0, 0, 1}}, hit));
    EXPECT_TRUE(Physics::Raycast({{2, 0, -5}, {0, 0, 1}}, hit));
}

TEST_F(PhysicsTest, MeshColliderTrianglesAndChanges) {
    // Two quads in separate sub-meshes, at z = 0 and z = 2; the ray meets the nearer.
    Mesh* m = Mesh::Create("quads");
    m->SetVertices({{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}, {-1, -1, 2}, {1, -1, 2}, {1, 1, 2}, {-1, 1, 2}});
    m->set_subMeshCount(2);
    // The far quad goes into sub-mesh 0 and the near one into sub-mesh 1, so the nearest hit
    // cannot be had by stopping at the first triangle met.
    m->SetTriangles({4, 5, 6, 4, 6, 7}, 0);
    m->SetTriangles({0, 1, 2, 0, 2, 3}, 1);
    SceneObject* o = SceneObject::Create("quads");
    auto* mc = o->AddComponent<MeshCollider>();
    mc->set_sharedMesh(m);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({{0.5f, -0.5f, -5}, {0, 0, 1}}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-5f);
    EXPECT_EQ(hit.triangleIndex, 2);  // sub-mesh 1's first triangle follows sub-mesh 0's two
    ExpectNear(hit.normal, {0, 0, -1}, "front");
    // From behind the normal faces the ray too.
    ASSERT_TRUE(Physics::Raycast({{0.5f, -0.5f, 5}, {0, 0, -1}}, hit));
    // Coming from z = 5, the ray reaches the quad at z = 2 first.
    EXPECT_NEAR(hit.distance, 3.0f, 1e-5f);
    ExpectNear(hit.normal, {0, 0, 1}, "back");
    // The shared edge of two triangles is hit (not fallen through).
    ASSERT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit));
    EXPECT_NEAR(hit.distance, 5.0f, 1e-5f);
    // An oblique ray.
    ASSERT_TRUE(Physics::Raycast({{-1, 0, -1}, {1, 0, 1}}, hit));
    EXPECT_NEAR(hit.distance, std::sqrt(2.0f), 1e-5f);
    ExpectNear(hit.point, {0, 0, 0}, "oblique point");

    // Changing the mesh is seen at the next cast.
    m->SetTriangles({}, 1);
    ASSERT_TRUE(Physics::Raycast({{0.5f, -0.5f, -5}, {0, 0, 1}}, hit));
    // With the near quad gone, the ray goes on to z = 2, which is 7 from its origin. The collider
    // itself was not told of the change.
    EXPECT_NEAR(hit.distance, 7.0f, 1e-5f);
    // A destroyed mesh leaves nothing to hit.
    Engine::DestroyImmediate(m);
    // The collider was still set to the mesh when that was destroyed, so a cast has to cope with a
    // mesh that has gone as well as with none at all.
    EXPECT_FALSE(Physics::Raycast({{0.5f, -0.5f, -5}, {0, 0, 1}}, hit));
    mc->set_sharedMesh(nullptr);
    EXPECT_FALSE(Physics::Raycast({{0.5f, -0.5f, -5}, {0, 0, 1}}, hit));
}

TEST_F(PhysicsTest, DegenerateRaysHitNothing) {
    AddShape(SceneObject::Create("o"), Kind::Box, {1, 1, 1});
    RaycastHit hit;
    const float nan = std::nanf("");
    EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, 0}}, hit));
    // Comparisons with NaN are false, so a check written as "distance > limit" would let these
    // values through; the cast has to reject them all the same.
    EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, nan}}, hit));
    EXPECT_FALSE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit, nan));
    // The same box is hit once the ray and the limit are valid, so the misses above come from the
    // bad input.
    EXPECT_TRUE(Physics::Raycast({{0, 0, -5}, {0, 0, 1}}, hit, 4.5f));
}

TEST(PlaneTest, RayCasts) {
    struct Case {
        const char* name;
        Plane plane;
        Ray ray;
        bool hit;
        float enter;
    };
    // The oblique ray drops 2 units at 45 degrees, so it travels 2 x √2. The unnormalised row
    // expects 10 because both the normal and the direction are brought to unit length. The
    // distance form puts the plane where normal · p + d = 0, so d = -3 means y = 3. Pointing away
    // is a miss that still reports -5, the signed distance along the ray, and an origin on the
    // plane is a miss at 0.
    const Case cases[] = {
        {"straight down onto the ground", Plane({0, 1, 0}, Vector3(0, 0, 0)), {{0, 5, 0}, {0, -1, 0}}, true, 5},
        {"from below", Plane({0, 1, 0}, Vector3(0, 0, 0)), {{0, -2, 0}, {0, 1, 0}}, true, 2},
        {"oblique", Plane({0, 1, 0}, Vector3(0, 1, 0)), {{0, 3, 0}, {1, -1, 0}}, true, 2 * std::sqrt(2.0f)},
        {"unnormalised inputs", Plane({0, 0, 4}, Vector3(0, 0, 10)), {{0, 0, 0}, {0, 0, 3}}, true, 10},
        {"parallel", Plane({0, 1, 0}, Vector3(0, 0, 0)), {{0, 1, 0}, {1, 0, 0}}, false, 0},
        {"pointing away", Plane({0, 1, 0}, Vector3(0, 0, 0)), {{0, 5, 0}, {0, 1, 0}}, false, -5},
        {"origin on the plane", Plane({0, 1, 0}, Vector3(0, 0, 0)), {{0, 0, 0}, {0, -1, 0}}, false, 0},
        {"distance form", Plane({0, 1, 0}, -3.0f), {{0, 0, 0}, {0, 1, 0}}, true, 3},
        {"zero normal", Plane({0, 0, 0}, Vector3(0, 0, 0)), {{0, 5, 0}, {0, -1, 0}}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value no row expects, so the check shows that Raycast writes the distance on
        // a miss too.
        float enter = 99;
        EXPECT_EQ(c.plane.Raycast(c.ray, enter), c.hit);
        EXPECT_NEAR(enter, c.enter, 1e-5f);
        if (c.hit) {
            EXPECT_NEAR(c.plane.GetDistanceToPoint(c.ray.origin + c.ray.direction.normalized() * enter), 0, 1e-5f);
        }
    }
    Plane ground({0, 1, 0}, Vector3(0, 2, 0));
    EXPECT_TRUE(ground.GetSide({0, 3, 0}));
    EXPECT_FALSE(ground.GetSide({0, 1, 0}));
    // The distance is measured along the normal alone: y = 7 above a plane at y = 2 gives 5,
    // whatever x and z are.
    EXPECT_FLOAT_EQ(ground.GetDistanceToPoint({5, 7, 1}), 5);
}

}  // namespace
}  // namespace vanta::engine
