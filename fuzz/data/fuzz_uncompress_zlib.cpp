// Compression::Uncompress with ZLIB on arbitrary bytes: corrupt data must raise
// InvalidDataException, never crash or hang.
#include <cstdint>
#include <cstdlib>

#include "platform/core/data_limits.h"
#include "vanta/data/compression.h"

// A low output limit: high-ratio inputs (the seeds hold some) reach the refusal
// after 8 MiB instead of building 256 MiB each.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    vanta::limits::SetMaxUncompressedSize(std::size_t(8) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vanta::Bytes in(data, data + size);
    try {
        (void)vanta::Compression::Uncompress(in, vanta::Compression::Algorithm::ZLIB);
    } catch (const vanta::InvalidDataException&) {
    }
    // And what we pack unpacks to the same bytes.
    if (vanta::Compression::Uncompress(vanta::Compression::Compress(in, vanta::Compression::Algorithm::ZLIB),
                                       vanta::Compression::Algorithm::ZLIB) != in)
        std::abort();
    return 0;
}
