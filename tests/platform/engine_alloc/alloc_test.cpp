// Counts heap allocations of engine hot paths once their scratch storage is warm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/objects/transform.h"
#include "platform/engine/services/log.h"

namespace {
bool g_Counting = false;
long g_Allocations = 0;

void* Allocate(std::size_t n) {
    if (g_Counting) ++g_Allocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t al) {
    if (g_Counting) ++g_Allocations;
    std::size_t a = static_cast<std::size_t>(al);
    if (void* p = std::aligned_alloc(a, (n + a - 1) / a * a)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return Allocate(n); }
void* operator new[](std::size_t n) { return Allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void* operator new(std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return AllocateAligned(n, a); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace vanta::engine;

long Count(const std::function<void()>& f) {
    g_Allocations = 0;
    g_Counting = true;
    f();
    g_Counting = false;
    return g_Allocations;
}

class Counted : public Behaviour {
public:
    int updates = 0;

protected:
    void Update() override { ++updates; }
};
class Idle : public Behaviour {};

class EngineAlloc : public ::testing::Test {
protected:
    void SetUp() override {
        Log::set_consoleEnabled(false);
        Engine::ResetForTests();
    }
    void TearDown() override { Engine::ResetForTests(); }
};

TEST_F(EngineAlloc, ReparentingASubtreeAllocatesNothing) {
    // 1 + 4 + 16 objects, each with behaviours, moved between two parents.
    Transform* a = SceneObject::Create("a")->transform();
    Transform* b = SceneObject::Create("b")->transform();
    Transform* root = SceneObject::Create("root")->transform();
    root->sceneObject()->AddComponent<Counted>();
    for (int i = 0; i < 4; ++i) {
        auto* c = SceneObject::Create("c");
        c->AddComponent<Idle>();
        c->transform()->SetParent(root, false);
        for (int j = 0; j < 4; ++j) {
            auto* g = SceneObject::Create("g");
            g->AddComponent<Counted>();
            g->transform()->SetParent(c->transform(), false);
        }
    }
    root->SetParent(a, false);
    root->SetParent(b, true);  // warm
    for (bool stays : {false, true}) {
        EXPECT_EQ(Count([&] {
                      for (int i = 0; i < 10; ++i) root->SetParent(i % 2 ? b : a, stays);
                  }),
                  0)
            << "worldPositionStays " << stays;
    }
    EXPECT_EQ(Count([&] { root->SetParent(nullptr, true); }), 0);
    EXPECT_EQ(Count([&] { root->SetSiblingIndex(0); }), 0);
}

TEST_F(EngineAlloc, AFrameOfIdleAndUpdatingBehavioursAllocatesNothing) {
    std::vector<Counted*> counted;
    for (int i = 0; i < 200; ++i) {
        auto* o = SceneObject::Create("o");
        o->AddComponent<Idle>();
        counted.push_back(o->AddComponent<Counted>());
    }
    vanta::Action hook = [] {};
    Engine::onEndOfFrame.Add(hook);
    Engine::Step(0.016f);
    Engine::Step(0.016f);
    EXPECT_EQ(Count([] {
                  for (int i = 0; i < 10; ++i) Engine::Step(0.016f);
              }),
              0);
    EXPECT_EQ(counted.front()->updates, 12);
    Engine::onEndOfFrame.Remove(hook);
}

}  // namespace
