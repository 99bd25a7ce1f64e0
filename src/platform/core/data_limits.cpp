/*
 * Keeps one process-wide byte limit in an atomic; relaxed ordering is enough because the number
 * publishes no other data.
 */
#include "platform/core/data_limits.h"

#include <atomic>

namespace vanta::limits {

namespace {
std::atomic<std::size_t> g_MaxUncompressed{kDefaultMaxUncompressedSize};
}  // namespace

std::size_t MaxUncompressedSize() { return g_MaxUncompressed.load(std::memory_order_relaxed); }

void SetMaxUncompressedSize(std::size_t bytes) { g_MaxUncompressed.store(bytes, std::memory_order_relaxed); }

}  // namespace vanta::limits
