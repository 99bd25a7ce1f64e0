/*
 * Replaces the global allocation functions of the binary with malloc-based ones that add to one
 * shared count while a flag is set. An AllocationCount zeroes the count and raises the flag when
 * it is built, and lowers the flag when it is destroyed. What it reports is therefore whatever
 * went through operator new in between.
 */
#include "support/alloc_counter.h"

#include <cstdlib>
#include <new>

namespace {
bool g_Counting = false;
long g_Allocations = 0;

void* Allocate(std::size_t n) {
    if (g_Counting) ++g_Allocations;
    // malloc(0) may return null, which would be taken for a full heap here, so an empty request
    // asks for 1 byte.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* AllocateAligned(std::size_t n, std::align_val_t al) {
    if (g_Counting) ++g_Allocations;
    std::size_t a = static_cast<std::size_t>(al);
    // aligned_alloc wants a size that is a multiple of the alignment, so n is rounded up: 100
    // bytes at alignment 64 become 163 / 64 * 64 = 128.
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

namespace vanta::test {

long CountAllocations(const std::function<void()>& f) {
    AllocationCount c;
    f();
    return c.count();
}

// The count is shared, so a second counter built while one is alive restarts it from 0.
AllocationCount::AllocationCount() {
    g_Allocations = 0;
    g_Counting = true;
}
AllocationCount::~AllocationCount() { g_Counting = false; }
long AllocationCount::count() const noexcept { return g_Allocations; }

}  // namespace vanta::test
