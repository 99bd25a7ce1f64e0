// Limits on what a decoder may build from outside input, shared by every codec
// that inflates data (the framework's Compression and the native library's gzip
// reader), so one setting bounds them all.
#pragma once

#include <cstddef>

namespace vanta::limits {

// Default bound on the bytes one decompression may produce: 256 MiB.
inline constexpr std::size_t kDefaultMaxUncompressedSize = std::size_t(256) << 20;

// The bound in bytes (0 is taken as "nothing may be produced"). Safe to read and
// change from any thread; a change applies to decompressions that start after it.
std::size_t MaxUncompressedSize();
void SetMaxUncompressedSize(std::size_t bytes);

}  // namespace vanta::limits
