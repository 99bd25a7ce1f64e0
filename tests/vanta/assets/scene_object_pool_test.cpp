#include "pack_fixture.h"
#include "platform/engine/scene/scene.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "vanta/assets/scene_object_pool.h"

namespace vanta::test {
namespace {

using engine::ObjRef;
using engine::SceneObject;

class Pools : public PackedWorld {
protected:
    void SetUp() override {
        PackedWorld::SetUp();
        Source("VantaAssets/Fx/Hit.template.json", R"({"components": [{"type": "LoaderTestProbe", "fields": {"label": "hit"}}]})");
        Source("VantaAssets/Fx/Miss.template.json", R"({})");
        Pack(R"({"roots": ["VantaAssets/"], "bundles": [{"name": "fx.awb",
                 "files": ["VantaAssets/Fx/Hit.template.json", "VantaAssets/Fx/Miss.template.json"]}]})");
        Assets::Initialize(Assets::ResourceLocation::Local);
    }
};

TEST_F(Pools, TheContainerIsNamedInactiveAndSurvivesSceneLoads) {
    SceneObjectPool pool("effects");
    SceneObject* c = pool.container();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->name(), "#GOP#effects");
    EXPECT_FALSE(c->activeSelf());
    EXPECT_EQ(c->scene(), engine::SceneManager::dontDestroyOnLoadScene());

    SceneObjectPool local("local", false);
    EXPECT_EQ(local.container()->scene(), engine::SceneManager::GetActiveScene());
    SceneObject* parent = SceneObject::Create("Parent");
    SceneObjectPool child("child", parent->transform(), false);
    EXPECT_EQ(child.container()->transform()->parent(), parent->transform());
}

TEST_F(Pools, TheMostRecentlyReturnedInstanceComesBackFirst) {
    SceneObjectPool pool("fx");
    std::vector<SceneObject*> reset;
    SceneObject* a = pool.BorrowObject("Fx/Hit", [&](SceneObject* o) { reset.push_back(o); });
    SceneObject* b = pool.BorrowObject("Fx/Hit");
    ASSERT_NE(a, b);
    EXPECT_EQ(reset, std::vector<SceneObject*>{a});
    EXPECT_EQ(a->transform()->parent(), nullptr) << "a new instance has no parent";
    EXPECT_EQ(a->GetComponent<SceneObjectPool::PoolObject>()->value, "Fx/Hit");
    EXPECT_EQ(a->GetComponent<Probe>()->label, "hit");

    pool.ReturnObject(a);
    pool.ReturnObject(b);
    pool.ReturnObject(b);  // twice: still idle once
    EXPECT_EQ(pool.idleCount("Fx/Hit"), 2u);
    EXPECT_FALSE(b->activeInHierarchy());
    EXPECT_EQ(b->transform()->parent(), pool.container()->transform());
    EXPECT_EQ(pool.BorrowObject("Fx/Hit"), b);
    EXPECT_EQ(pool.BorrowObject("Fx/Hit"), a);
    EXPECT_EQ(a->transform()->parent(), pool.container()->transform()) << "reused as it was put back";
    EXPECT_NE(pool.BorrowObject("Fx/Hit"), a);
}

TEST_F(Pools, ObjectsThePoolCannotTakeBackAreDestroyed) {
    SceneObjectPool pool("fx"), other("other");
    ObjRef<SceneObject> stray = SceneObject::Create("Stray");
    ObjRef<SceneObject> foreign = other.BorrowObject("Fx/Miss");
    pool.ReturnObject(stray.get());
    pool.ReturnObject(foreign.get());
    Frames(1);
    EXPECT_FALSE(stray);
    EXPECT_FALSE(foreign) << "this pool never borrowed that path";
    // Once the pool has borrowed the path it keeps instances of it from anywhere.
    pool.BorrowObject("Fx/Miss");
    ObjRef<SceneObject> again = other.BorrowObject("Fx/Miss");
    pool.ReturnObject(again.get());
    Frames(1);
    EXPECT_TRUE(again);
    EXPECT_EQ(pool.idleCount("Fx/Miss"), 1u);
    EXPECT_THROW(pool.BorrowObject("Fx/Nothing"), InvalidOperationException);
}

TEST_F(Pools, AsynchronousBorrows) {
    SceneObjectPool pool("fx");
    std::vector<std::string> order;
    SceneObject* made = nullptr;
    pool.BorrowObjectAsync("Fx/Hit", [&](SceneObject*) { order.push_back("reset"); },
                           [&](SceneObject* o) {
                               order.push_back("complete");
                               made = o;
                           });
    EXPECT_TRUE(order.empty());
    Frames(8);
    EXPECT_EQ(order, (std::vector<std::string>{"reset", "complete"}));
    ASSERT_NE(made, nullptr);
    // An idle instance is handed over at once.
    pool.ReturnObject(made);
    SceneObject* now = nullptr;
    pool.BorrowObjectAsync("Fx/Hit", [&](SceneObject* o) { now = o; });
    EXPECT_EQ(now, made);
}

TEST_F(Pools, DisposalDuringAnAsynchronousBorrowRunsNoCallback) {
    auto before = engine::SceneManager::GetActiveScene()->objectCount();
    int calls = 0;
    {
        SceneObjectPool pool("fx");
        pool.BorrowObjectAsync("Fx/Hit", [&](SceneObject*) { ++calls; }, [&](SceneObject*) { ++calls; });
        pool.Dispose();
        EXPECT_EQ(pool.container(), nullptr);
        EXPECT_THROW(pool.BorrowObject("Fx/Hit"), ObjectDisposedException);
    }
    {
        auto* pool = new SceneObjectPool("gone");
        pool->BorrowObjectAsync("Fx/Hit", [&](SceneObject*) { ++calls; });
        delete pool;  // the pool object itself is gone before the template arrives
    }
    Frames(8);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(engine::SceneManager::GetActiveScene()->objectCount(), before) << "no instance was made";
}

}  // namespace
}  // namespace vanta::test
