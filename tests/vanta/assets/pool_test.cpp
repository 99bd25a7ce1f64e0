/*
 * Checks the pools, the Disposable base class and the open-addressing hash containers through
 * their visible effects. The pool tests count or record the callbacks run by Get and Release, and
 * compare shared pointers to see which element came back. The Disposable test reads a log that its
 * two cleanup steps append to. The map test applies the same random operations to the map and to
 * std::unordered_map and requires equal answers, while the set test repeats full erase and refill
 * rounds. The tests share no state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vanta/pool/disposable.h"
#include "vanta/pool/object_pool.h"
#include "platform/core/open_hash.h"

using namespace vanta;

namespace {

struct Item {
    int value = 0;
};

struct Counts {
    int created = 0, got = 0, released = 0;
};

// The callbacks hold a reference to c, so the Counts must outlive the pool. The tests declare it
// first for that reason.
ObjectPool<Item> CountingPool(Counts& c) {
    return ObjectPool<Item>(
        [&c] {
            ++c.created;
            return std::make_shared<Item>();
        },
        [&c](Item&) { ++c.got; }, [&c](Item&) { ++c.released; });
}

}  // namespace

TEST(ObjectPool, GetOnEmptyPoolCreatesThenRunsGetAction) {
    std::string order;
    ObjectPool<Item> pool(
        [&] {
            order += "create,";
            return std::make_shared<Item>();
        },
        [&](Item&) { order += "get,"; }, nullptr);
    // The pool starts empty, so Get has to create an element, and the get action then runs on the
    // new element too, not just on reused ones.
    auto a = pool.Get();
    ASSERT_TRUE(a);
    EXPECT_EQ(order, "create,get,");
}

TEST(ObjectPool, DoubleReleaseIsStoredOnceAndNeverHandedOutTwice) {
    Counts c;
    auto pool = CountingPool(c);
    auto a = pool.Get();
    pool.Release(a);
    // The element is already idle, so the second call changes nothing: it neither runs the release
    // action nor stores another entry. Otherwise two callers could later be given the same object.
    pool.Release(a);
    EXPECT_EQ(c.released, 1);
    EXPECT_EQ(pool.countInactive(), 1u);
    auto first = pool.Get();
    auto second = pool.Get();
    EXPECT_EQ(first, a);
    EXPECT_NE(second, a);
    // One creation for a and one for second, as first was reused. The get action ran on all three
    // calls.
    EXPECT_EQ(c.created, 2);
    EXPECT_EQ(c.got, 3);
}

TEST(ObjectPool, HandsOutMostRecentlyReleasedFirst) {
    Counts c;
    auto pool = CountingPool(c);
    auto a = pool.Get(), b = pool.Get(), d = pool.Get();
    pool.Release(a);
    pool.Release(b);
    pool.Release(d);
    // The last element released comes out first. Released as a, b, d, they return as d, b, a, and
    // no fourth element is created.
    EXPECT_EQ(pool.Get(), d);
    EXPECT_EQ(pool.Get(), b);
    EXPECT_EQ(pool.Get(), a);
    EXPECT_EQ(c.created, 3);
    // Taken out again, a may be released again.
    pool.Release(a);
    EXPECT_TRUE(pool.IsIdle(a.get()));
    // Three releases before the gets and one after. Taking a out must clear its idle mark, or the
    // last one would be ignored as a double release.
    EXPECT_EQ(c.released, 4);
}

TEST(ObjectPool, RejectsNullCreateActionNullElementAndNullFromCreate) {
    // A missing create action is refused in the constructor, but one that returns null is noticed
    // only when Get calls it.
    EXPECT_THROW(ObjectPool<Item>(nullptr), ArgumentNullException);
    Counts c;
    auto pool = CountingPool(c);
    EXPECT_THROW(pool.Release(nullptr), ArgumentNullException);
    EXPECT_EQ(pool.countInactive(), 0u);
    ObjectPool<Item> nulls([] { return std::shared_ptr<Item>(); });
    EXPECT_THROW(nulls.Get(), InvalidOperationException);
}

TEST(ObjectPool, ThrowingReleaseActionLeavesElementOutOfThePool) {
    bool fail = true;
    ObjectPool<Item> pool([] { return std::make_shared<Item>(); }, nullptr, [&](Item&) {
        if (fail) throw InvalidOperationException("busy");
    });
    auto a = pool.Get();
    // The release action runs before the element counts as idle, so when it throws, the element
    // stays with the caller and can be released again.
    EXPECT_THROW(pool.Release(a), InvalidOperationException);
    EXPECT_FALSE(pool.IsIdle(a.get()));
    fail = false;
    pool.Release(a);  // a retry is not mistaken for a double release
    EXPECT_EQ(pool.Get(), a);
}

TEST(ObjectPool, DisposeForgetsIdleElementsAndIsRepeatable) {
    Counts c;
    auto pool = CountingPool(c);
    auto a = pool.Get();
    std::weak_ptr<Item> weak = a;
    // Moving a leaves the pool as the only owner, which is what lets the weak pointer below show
    // that Dispose let go of the element.
    pool.Release(std::move(a));
    pool.Dispose();
    pool.Dispose();
    EXPECT_TRUE(pool.disposed());
    EXPECT_EQ(pool.countInactive(), 0u);
    EXPECT_TRUE(weak.expired());  // the pool held the last reference
    // A disposed pool still works: Get finds nothing idle and creates a second element.
    pool.Get();
    EXPECT_EQ(c.created, 2);
}

TEST(ClassPool, SharesOneCreateActionAndCallsHooks) {
    int got = 0, released = 0;
    ClassPool<Item> plain;
    ClassPool<Item> hooked([&](Item& i) { ++got, i.value = 7; }, [&](Item& i) { ++released, i.value = 0; });
    auto a = plain.Get();
    auto b = hooked.Get();
    EXPECT_EQ(a->value, 0);
    EXPECT_EQ(b->value, 7);
    hooked.Release(b);
    // b is still held here, so the effect of the release hook can be seen: the value 7 set by the
    // get hook is back to 0.
    EXPECT_EQ(b->value, 0);
    EXPECT_EQ(hooked.Get(), b);
    // Both gets were made on hooked. The plain pool has no hooks and adds nothing.
    EXPECT_EQ(got, 2);
    EXPECT_EQ(released, 1);
}

namespace {

struct Resource : Disposable {
    std::string* log;
    explicit Resource(std::string* l) : log(l) {}
    // Finalize is called here and not in the base destructor, because by then the overrides of
    // this class could no longer be reached.
    ~Resource() override { Finalize(); }
    void DisposeManagedObjects() override { *log += "managed,"; }
    void DisposeUnmanagedObjects() override { *log += "unmanaged,"; }
};

}  // namespace

TEST(Disposable, DisposeRunsBothStepsOnceAndFinaliserOnlyNativeStep) {
    struct Case {
        bool explicitDispose;
        const char* expected;
    };
    const Case cases[] = {
        {true, "managed,unmanaged,"},  // the finaliser does nothing after Dispose()
        {false, "unmanaged,"},         // collected without disposal
    };
    for (const auto& c : cases) {
        std::string log;
        {
            // The inner scope destroys r before the log is compared, so the destructor's entry is
            // included. The log is declared outside it because r keeps a pointer to it.
            Resource r(&log);
            if (c.explicitDispose) {
                r.Dispose();
                r.Dispose();
                EXPECT_TRUE(r.disposed());
            }
        }
        EXPECT_EQ(log, c.expected) << c.explicitDispose;
    }
}

// The table behind the pools and the scheduler, against std::unordered_map
// under random churn (backward-shift deletion is where such tables go wrong).
TEST(OpenHashMap, MatchesReferenceUnderChurn) {
    struct Case {
        int keySpace;
        int ops;
    };
    // 16 keys force constant reuse of the same entries, while 100000 keys with 20000 operations
    // mostly miss and make the table grow.
    const Case cases[] = {{16, 2000}, {1000, 20000}, {100000, 20000}};
    for (const auto& c : cases) {
        // The seed is fixed for each case, so a failure can be repeated.
        std::mt19937 rng(c.keySpace);
        OpenHashMap<std::int32_t, int> map;
        std::unordered_map<std::int32_t, int> ref;
        for (int i = 0; i < c.ops; ++i) {
            // Multiples of 16 have four zero low bits, like aligned addresses, which crowds a
            // table that takes its slot straight from the low bits. The largest key, 99999 * 16 =
            // 1599984, fits in 32 bits.
            std::int32_t k = static_cast<std::int32_t>(rng() % c.keySpace) * 16;  // aligned-looking keys
            switch (rng() % 3) {
                // Inserting a key that is present must return false and keep the old value, as
                // emplace does. The value check under Find would notice an overwrite.
                case 0: EXPECT_EQ(map.Insert(k, i), ref.emplace(k, i).second); break;
                case 1: EXPECT_EQ(map.Erase(k), ref.erase(k) == 1); break;
                default: {
                    const int* v = map.Find(k);
                    auto it = ref.find(k);
                    ASSERT_EQ(v != nullptr, it != ref.end());
                    if (v) {
                        EXPECT_EQ(*v, it->second);
                    }
                }
            }
            ASSERT_EQ(map.size(), ref.size());
        }
        for (auto& [k, v] : ref) ASSERT_TRUE(map.Contains(k));
        // Dividing by 16 gives back the number drawn, so about half the keys go in one pass. The
        // survivors are looked up again afterwards, as removals can move entries.
        std::size_t odd = map.EraseIf([](std::int32_t k, int) { return (k / 16) % 2 != 0; });
        std::size_t refOdd = std::erase_if(ref, [](auto& kv) { return (kv.first / 16) % 2 != 0; });
        EXPECT_EQ(odd, refOdd);
        EXPECT_EQ(map.size(), ref.size());
        for (auto& [k, v] : ref) ASSERT_TRUE(map.Contains(k)) << k;
        std::size_t cap = map.capacity();
        map.Clear();
        EXPECT_TRUE(map.empty());
        // Clear drops the entries but keeps the memory, so refilling needs no new growth.
        EXPECT_EQ(map.capacity(), cap);
        EXPECT_FALSE(map.Contains(0));
    }
}

TEST(OpenHashSet, PointerKeysAndCapacityKeptOnChurn) {
    std::vector<std::unique_ptr<int>> objs;
    for (int i = 0; i < 64; ++i) objs.push_back(std::make_unique<int>(i));
    OpenHashSet<int*> set;
    for (auto& o : objs) EXPECT_TRUE(set.Insert(o.get()));
    EXPECT_FALSE(set.Insert(objs[3].get()));
    std::size_t cap = set.capacity();
    for (int round = 0; round < 100; ++round) {
        for (auto& o : objs) EXPECT_TRUE(set.Erase(o.get()));
        EXPECT_TRUE(set.empty());
        for (auto& o : objs) EXPECT_TRUE(set.Insert(o.get()));
    }
    // After 100 rounds of erasing and inserting the same 64 pointers the table has not grown, so
    // erased entries leave nothing behind that takes up room.
    EXPECT_EQ(set.capacity(), cap);
    EXPECT_EQ(set.size(), objs.size());
}
