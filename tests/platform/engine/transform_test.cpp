/*
 * Pins down the rotation and matrix conventions, then how a tree of transforms behaves when it is
 * moved, reordered, searched, carried to another scene or given a derived transform. The tree
 * tests build small hierarchies through Make, act on them, and compare placements with ExpectNear
 * because float results carry rounding. Some tables of steps and cases run against one shared
 * tree, so a row there can depend on the rows before it; the reparenting table instead resets the
 * engine for each combination.
 */
#include "engine_fixture.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/transform.h"

namespace vanta::engine::test {
namespace {

class TransformTest : public EngineTest {
protected:
    // Parenting passes false, so the new child keeps its local values instead of its world
    // placement. With a null parent the object stays a root of the scene it was created in.
    static Transform* Make(const char* name, Transform* parent = nullptr) {
        Transform* t = SceneObject::Create(name)->transform();
        if (parent) t->SetParent(parent, false);
        return t;
    }
};

// The tolerance is absolute and applies to each component, so a test with large coordinates would
// need a larger eps.
void ExpectNear(Vector3 a, Vector3 b, const std::string& what, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

TEST(Math, EulerAndRotationConventions) {
    struct Case {
        Vector3 euler;
        Vector3 in, out;
    };
    // The fourth row fixes the order of axes: pitch about X leaves (1,0,0) alone and yaw then
    // takes it to (0,0,-1). With yaw first the result would be (0,1,0).
    const Case cases[] = {
        {{0, 90, 0}, {0, 0, 1}, {1, 0, 0}},    // yaw turns forward to the right
        {{90, 0, 0}, {0, 0, 1}, {0, -1, 0}},   // pitch turns forward down
        {{0, 0, 90}, {1, 0, 0}, {0, 1, 0}},    // roll turns right to up
        {{90, 90, 0}, {1, 0, 0}, {0, 0, -1}},  // X then Y
        {{0, 0, 0}, {1, 2, 3}, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        Quaternion q = Quaternion::Euler(c.euler);
        ExpectNear(q * c.in, c.out, "rotate");
        ExpectNear(Matrix4x4::Rotate(q).MultiplyVector(c.in), c.out, "matrix");
    }
    // The round trip compares rotations and not angles, because different Euler triples can
    // describe one rotation. At a pitch of 90, as in the last row, yaw and roll turn about the
    // same axis, so the angles read back need not be the ones put in.
    const Vector3 round[] = {{10, 20, 30}, {0, 270, 0}, {45, 0, 300}, {350, 10, 5}, {90, 30, 0}};
    for (Vector3 e : round) {
        Quaternion q = Quaternion::Euler(e);
        EXPECT_TRUE(Quaternion::Euler(q.eulerAngles()) == q) << e.x << "," << e.y << "," << e.z;
    }
    ExpectNear(Quaternion::Euler(10, 20, 30).eulerAngles(), {10, 20, 30}, "euler");
}

TEST(Math, MatrixInverseAndTrs) {
    Matrix4x4 m = Matrix4x4::TRS({1, 2, 3}, Quaternion::Euler(10, 70, -20), {2, 0.5f, 3});
    EXPECT_TRUE(m * m.inverse() == Matrix4x4::identity());
    Vector3 p(4, -5, 6);
    ExpectNear(m.inverse().MultiplyPoint3x4(m.MultiplyPoint3x4(p)), p, "round trip");
    EXPECT_NEAR(Matrix4x4::Scale({2, 3, 4}).determinant(), 24.0f, 1e-5f);
    EXPECT_TRUE(Matrix4x4::Scale({1, 0, 1}).inverse() == Matrix4x4());  // singular
    Quaternion look = Quaternion::LookRotation({1, 0, 0});
    ExpectNear(look * Vector3::forward(), {1, 0, 0}, "look");
    // The rectangle includes its minimum edge and excludes its maximum edge: x = 0 is inside, x =
    // 10 is outside.
    EXPECT_TRUE(Rect(0, 0, 10, 10).Contains({0, 0}));
    EXPECT_FALSE(Rect(0, 0, 10, 10).Contains({10, 5}));
    // 0.5 * 255 is 127.5 and must round up to 128; truncation would give 127.
    EXPECT_EQ(Color32(Color(1, 0.5f, 0, 1)), Color32(255, 128, 0, 255));
}

TEST_F(TransformTest, ReparentKeepsOrKeepsNotTheWorldPlacement) {
    struct Case {
        const char* name;
        Vector3 parentPos;
        Vector3 parentEuler;
        Vector3 parentScale;
    };
    const Case cases[] = {
        {"translated", {10, 0, 0}, {}, {1, 1, 1}},
        {"rotated", {0, 0, 0}, {0, 90, 0}, {1, 1, 1}},
        {"scaled", {1, 2, 3}, {}, {2, 2, 2}},
        {"all", {5, -1, 2}, {30, 45, 60}, {2, 3, 0.5f}},
    };
    for (const auto& c : cases) {
        for (bool stays : {true, false}) {
            // Each combination starts from an empty engine, so no parent or child of the previous
            // one is left over.
            Engine::ResetForTests();
            Transform* parent = Make("parent");
            parent->set_localPosition(c.parentPos);
            parent->set_localEulerAngles(c.parentEuler);
            parent->set_localScale(c.parentScale);
            Transform* child = Make("child");
            child->set_localPosition({1, 2, 3});
            child->set_localEulerAngles({0, 30, 0});
            // The child is still a root here, so its world placement equals its local one. Both
            // values must be read before SetParent, which may rewrite the local ones.
            Vector3 worldBefore = child->position();
            Quaternion rotBefore = child->rotation();
            child->SetParent(parent, stays);
            std::string what = std::string(c.name) + (stays ? " stays" : " local");
            ASSERT_EQ(child->parent(), parent);
            if (stays) {
                ExpectNear(child->position(), worldBefore, what);
                EXPECT_TRUE(child->rotation() == rotBefore) << what;
                // World scale is compared only under unrotated parents: a rotated parent with
                // unequal scale shears the child, which a scale vector cannot express. In the
                // "scaled" case the child's local scale has to become 0.5 to cancel the parent's
                // 2.
                if (c.parentEuler == Vector3()) ExpectNear(child->lossyScale(), {1, 1, 1}, what);
            } else {
                ExpectNear(child->localPosition(), {1, 2, 3}, what);
                // For "scaled" this is (1,2,3) + 2 * (1,2,3) = (3,6,9).
                ExpectNear(child->position(), parent->TransformPoint({1, 2, 3}), what);
            }
            // Back to the root: the world placement again stays.
            Vector3 w = child->position();
            child->SetParent(nullptr, true);
            ExpectNear(child->localPosition(), w, what + " unparented");
        }
    }
}

TEST_F(TransformTest, WorldMathFollowsAncestors) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    Transform* c = Make("c", b);
    a->set_localPosition({1, 0, 0});
    b->set_localPosition({0, 1, 0});
    b->set_localScale({2, 2, 2});
    c->set_localPosition({0, 0, 1});
    // b's scale doubles c's offset: (1,0,0) + (0,1,0) + 2 * (0,0,1) = (1,1,2).
    ExpectNear(c->position(), {1, 1, 2}, "position");
    a->set_localEulerAngles({0, 90, 0});  // cached matrices below must refresh
    // Seen from a, c lies at (0,1,2); the yaw turns that to (2,1,0), and a's own position makes it
    // (3,1,0).
    ExpectNear(c->position(), {3, 1, 0}, "after parent rotation");
    ExpectNear(c->InverseTransformPoint(c->position()), {}, "inverse");
    ExpectNear(b->TransformPoint({0, 0, 1}), c->position(), "transform point");
    EXPECT_TRUE(c->localToWorldMatrix() * c->worldToLocalMatrix() == Matrix4x4::identity());
    ExpectNear(c->lossyScale(), {2, 2, 2}, "lossy");
    // The setter has to solve for a local position through a's rotation and b's scale, so reading
    // the world position back tests both directions.
    c->set_position({0, 0, 0});
    ExpectNear(c->position(), {0, 0, 0}, "set world position");
    c->set_rotation(Quaternion::identity());
    EXPECT_TRUE(c->rotation() == Quaternion::identity());
    // Directions ignore scale: the length stays 1 although c's world scale is 2.
    ExpectNear(c->TransformDirection({0, 0, 1}), {0, 0, 1}, "direction");
    EXPECT_EQ(c->root(), a);
    EXPECT_TRUE(c->IsChildOf(a));
    EXPECT_TRUE(c->IsChildOf(c));
    EXPECT_FALSE(a->IsChildOf(c));
}

TEST_F(TransformTest, SiblingOrder) {
    Transform* p = Make("p");
    Transform* a = Make("a", p);
    Transform* b = Make("b", p);
    Transform* c = Make("c", p);
    auto order = [&] {
        std::string s;
        for (int i = 0; i < p->childCount(); ++i) s += p->GetChild(i)->sceneObject()->name();
        return s;
    };
    struct Step {
        std::function<void()> act;
        const char* expected;
    };
    // The steps accumulate on one parent, so each expected string starts from the one before it.
    // An index past either end is clamped: from "bac", 99 moves b last to give "acb", and -5
    // brings it back to the front. A returning child is appended, hence "bca".
    const Step steps[] = {
        {[] {}, "abc"},
        {[&] { c->SetSiblingIndex(0); }, "cab"},
        {[&] { c->SetAsLastSibling(); }, "abc"},
        {[&] { b->SetAsFirstSibling(); }, "bac"},
        {[&] { b->SetSiblingIndex(99); }, "acb"},
        {[&] { b->SetSiblingIndex(-5); }, "bac"},
        {[&] { a->SetParent(nullptr); }, "bc"},
        {[&] { a->SetParent(p); }, "bca"},
    };
    for (const auto& s : steps) {
        s.act();
        EXPECT_EQ(order(), s.expected);
    }
    EXPECT_EQ(c->GetSiblingIndex(), 1);
    // Three children make 0 to 2 the valid indices. Unlike SetSiblingIndex, GetChild throws
    // instead of clamping.
    EXPECT_THROW(p->GetChild(3), ArgumentOutOfRangeException);
    EXPECT_THROW(p->GetChild(-1), ArgumentOutOfRangeException);
    // Roots are ordered within their scene.
    Scene* scene = SceneManager::GetActiveScene();
    a->SetParent(nullptr);
    ASSERT_EQ(scene->rootCount(), 2);  // p and a
    EXPECT_EQ(a->GetSiblingIndex(), 1);
    a->SetAsFirstSibling();
    EXPECT_EQ(scene->GetRoot(0), a);
}

TEST_F(TransformTest, HasChangedMarksTheSubtreeOnly) {
    Transform* p = Make("p");
    Transform* c = Make("c", p);
    Transform* other = Make("other");
    // Flags set by creation, parenting or an earlier case would otherwise be mistaken for the
    // effect of the next action.
    auto clear = [&] {
        for (Transform* t : {p, c, other}) t->set_hasChanged(false);
    };
    struct Case {
        const char* name;
        std::function<void()> act;
        bool p, c, other;
    };
    // A change marks the moved transform and its descendants, never its ancestors. Order matters:
    // "reparented" puts other under c, and the sibling case after it works on that arrangement.
    const Case cases[] = {
        {"parent moved", [&] { p->set_localPosition({1, 0, 0}); }, true, true, false},
        {"child scaled", [&] { c->set_localScale({2, 2, 2}); }, false, true, false},
        {"parent rotated", [&] { p->set_rotation(Quaternion::Euler(0, 10, 0)); }, true, true, false},
        {"reparented", [&] { other->SetParent(c); }, false, false, true},
        {"sibling order only", [&] { other->SetAsFirstSibling(); }, false, false, false},
        {"nothing", [] {}, false, false, false},
    };
    for (const auto& k : cases) {
        clear();
        k.act();
        EXPECT_EQ(p->hasChanged(), k.p) << k.name;
        EXPECT_EQ(c->hasChanged(), k.c) << k.name;
        EXPECT_EQ(other->hasChanged(), k.other) << k.name;
    }
}

TEST_F(TransformTest, FindByPath) {
    Transform* root = Make("root");
    Transform* panel = Make("Panel", root);
    Transform* title = Make("Title", panel);
    Make("Title", panel);  // the first match wins
    Transform* hidden = Make("Hidden", root);
    hidden->sceneObject()->SetActive(false);
    struct Case {
        const char* path;
        Transform* expected;
    };
    // An empty path yields the starting transform and ".." steps up to the parent. An empty
    // segment between or after slashes matches nothing, an inactive child is still found, and
    // "root" fails because the search begins below the starting transform.
    const Case cases[] = {
        {"Panel", panel},         {"Panel/Title", title}, {"Hidden", hidden}, {"", root},
        {"Panel/Missing", nullptr}, {"Panel//Title", nullptr}, {"Panel/", nullptr}, {"Panel/Title/..", panel},
        {"root", nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(root->Find(c.path), c.expected) << c.path;
}

TEST_F(TransformTest, RejectsCyclesAndMovesAcrossScenes) {
    Transform* a = Make("a");
    Transform* b = Make("b", a);
    EXPECT_THROW(a->SetParent(b), ArgumentException);
    EXPECT_THROW(a->SetParent(a), ArgumentException);
    // A refused SetParent must leave the hierarchy as it was.
    EXPECT_EQ(a->parent(), nullptr);

    Scene* other = SceneManager::CreateScene("Other");
    Transform* host = SceneObject::Create("host", other)->transform();
    // Moving under a parent in another scene takes the whole subtree along, so b changes scene
    // without being touched. The new scene then counts host, a and b.
    a->SetParent(host);
    EXPECT_EQ(a->sceneObject()->scene(), other);
    EXPECT_EQ(b->sceneObject()->scene(), other);
    EXPECT_EQ(SceneManager::GetActiveScene()->rootCount(), 0);
    EXPECT_EQ(other->objectCount(), 3);
}

class Rect2 : public Transform {
public:
    int copied = 0;

protected:
    // Copies nothing and does not call the base, so the placement checked in the next test has to
    // be carried over outside this hook.
    void CopyFromReplaced(const Transform&) override { ++copied; }
};

TEST_F(TransformTest, DerivedTransformReplacesTheOldOne) {
    Transform* p = Make("p");
    Transform* t = Make("t", p);
    Transform* kid = Make("kid", t);
    Make("after", p);
    t->set_localPosition({1, 2, 3});
    // An ObjRef tests false once its object is destroyed, which is how the test sees that the old
    // transform is gone.
    ObjRef<Transform> old(t);
    SceneObject* o = t->sceneObject();
    auto* r = o->AddComponent<Rect2>();
    EXPECT_FALSE(old);
    EXPECT_EQ(o->transform(), r);
    EXPECT_EQ(r->copied, 1);
    EXPECT_EQ(r->parent(), p);
    // The sibling "after" makes this telling: a replacement that was merely appended would have
    // index 1.
    EXPECT_EQ(r->GetSiblingIndex(), 0);
    EXPECT_EQ(kid->parent(), r);
    ExpectNear(r->localPosition(), {1, 2, 3}, "placement");
    EXPECT_EQ(o->AddComponent<Rect2>(), r);  // same type: kept
    EXPECT_EQ(o->GetComponent<Transform>(), r);
}

}  // namespace
}  // namespace vanta::engine::test
