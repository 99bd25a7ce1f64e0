// Fixed-size blocks for the engine's most numerous objects (scene objects and
// their transforms). Freed blocks go on a free list and come back first, so
// making and destroying tens of thousands of objects costs the same per object
// at any count; the general allocator slows down as its free lists fragment.
// Blocks are kept for the process: every chunk stays listed, so nothing leaks.
// Main thread only, like the objects. Sanitizer builds use the general
// allocator, which checks every use.
#pragma once

#include <cstddef>
#include <new>

namespace vanta::engine::detail {

class BlockPool {
public:
    constexpr explicit BlockPool(std::size_t blockSize) noexcept : m_Size(RoundUp(blockSize)) {}
    void* Allocate();
    void Free(void* p) noexcept;
    std::size_t blockSize() const noexcept { return m_Size; }

private:
    static constexpr std::size_t RoundUp(std::size_t n) noexcept {
        return (n + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) * alignof(std::max_align_t);
    }
    struct FreeBlock {
        FreeBlock* next;
    };
    std::size_t m_Size;
    FreeBlock* m_Free = nullptr;
    void* m_Chunks = nullptr;  // linked through each chunk's first block
};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VANTA_BLOCK_POOLS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define VANTA_BLOCK_POOLS 0
#endif
#endif
#ifndef VANTA_BLOCK_POOLS
#define VANTA_BLOCK_POOLS 1
#endif

// For a class's operator new/delete: blocks of exactly sizeof(T) come from the
// pool, anything else (a derived class) from the general allocator.
template <class T>
struct PooledBlocks {
    static void* New(std::size_t n) {
#if VANTA_BLOCK_POOLS
        if (n == sizeof(T)) return Pool().Allocate();
#endif
        return ::operator new(n);
    }
    static void Delete(void* p, std::size_t n) noexcept {
#if VANTA_BLOCK_POOLS
        if (n == sizeof(T)) return Pool().Free(p);
#endif
        (void)n;
        ::operator delete(p);
    }

private:
    static BlockPool& Pool() noexcept {
        static BlockPool pool(sizeof(T));
        return pool;
    }
};

}  // namespace vanta::engine::detail
