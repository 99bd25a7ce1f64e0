// Compression: packs and unpacks byte arrays with GZIP (RFC 1952), ZLIB (RFC 1950)
// or LZMA in the classic 13-byte header layout (5 property bytes, then the
// uncompressed length as a 64-bit little-endian integer, then the raw stream).
//
// Argument checks: a missing buffer raises ArgumentNullException("buffer",
// "ArgumentNull_Buffer"); a negative index or length ArgumentOutOfRangeException
// ("index"/"length", "ArgumentOutOfRange_NeedNonNegNum"); a range past the end
// ArgumentException("Argument_InvalidOffLen"). Corrupt or truncated data raises
// InvalidDataException with the codec's message. An algorithm value outside the
// enumeration returns the whole input unchanged.
//
// Uncompress builds at most limits::MaxUncompressedSize() bytes
// (platform/core/data_limits.h, 256 MiB unless set): past it the call raises
// InvalidDataException and frees what it built. An LZMA header declaring more
// is refused before decoding; a smaller declared length is only a first guess.
#pragma once

#include <cstdint>
#include <span>

#include "vanta/data/bytes.h"

namespace vanta {

class Compression {
public:
    enum class Algorithm : std::int32_t { GZIP = 0, LZMA = 1, ZLIB = 2 };

    // The LZMA decoder refuses dictionaries that need more memory than this.
    static constexpr std::uint64_t kLzmaMemoryLimit = 512ull << 20;

    static Bytes Compress(const Bytes* buffer);
    static Bytes Compress(const Bytes* buffer, Algorithm algorithm);
    static Bytes Compress(const Bytes* buffer, int index, int length);
    static Bytes Compress(const Bytes* buffer, int index, int length, Algorithm algorithm);
    static Bytes Compress(const Bytes& buffer) { return Compress(&buffer); }
    static Bytes Compress(const Bytes& buffer, Algorithm algorithm) { return Compress(&buffer, algorithm); }
    static Bytes Compress(const Bytes& buffer, int index, int length) { return Compress(&buffer, index, length); }
    static Bytes Compress(const Bytes& buffer, int index, int length, Algorithm algorithm) {
        return Compress(&buffer, index, length, algorithm);
    }

    static Bytes Uncompress(const Bytes* buffer);
    static Bytes Uncompress(const Bytes* buffer, Algorithm algorithm);
    static Bytes Uncompress(const Bytes* buffer, int index, int length);
    static Bytes Uncompress(const Bytes* buffer, int index, int length, Algorithm algorithm);
    static Bytes Uncompress(const Bytes& buffer) { return Uncompress(&buffer); }
    static Bytes Uncompress(const Bytes& buffer, Algorithm algorithm) { return Uncompress(&buffer, algorithm); }
    static Bytes Uncompress(const Bytes& buffer, int index, int length) { return Uncompress(&buffer, index, length); }
    static Bytes Uncompress(const Bytes& buffer, int index, int length, Algorithm algorithm) {
        return Uncompress(&buffer, index, length, algorithm);
    }

    // Raw-memory forms for C++ callers (no argument checks needed).
    static Bytes Compress(std::span<const std::uint8_t> data, Algorithm algorithm);
    static Bytes Uncompress(std::span<const std::uint8_t> data, Algorithm algorithm);
};

}  // namespace vanta
