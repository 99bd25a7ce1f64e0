#include "platform/engine/objects/block_pool.h"

#include <cstdlib>

namespace vanta::engine::detail {

namespace {
constexpr std::size_t kBlocksPerChunk = 256;
}

void* BlockPool::Allocate() {
    if (!m_Free) {
        // One chunk: its first block links the chunks, the rest go on the free list.
        auto* chunk = static_cast<char*>(std::malloc(m_Size * kBlocksPerChunk));
        if (!chunk) throw std::bad_alloc();
        *reinterpret_cast<void**>(chunk) = m_Chunks;
        m_Chunks = chunk;
        for (std::size_t i = kBlocksPerChunk - 1; i >= 1; --i) {
            auto* f = reinterpret_cast<FreeBlock*>(chunk + i * m_Size);
            f->next = m_Free;
            m_Free = f;
        }
    }
    FreeBlock* f = m_Free;
    m_Free = f->next;
    return f;
}

void BlockPool::Free(void* p) noexcept {
    if (!p) return;
    auto* f = static_cast<FreeBlock*>(p);
    f->next = m_Free;
    m_Free = f;
}

}  // namespace vanta::engine::detail
