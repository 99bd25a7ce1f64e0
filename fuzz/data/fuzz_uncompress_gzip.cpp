// Compression::Uncompress with GZIP on arbitrary bytes: corrupt data must raise
// InvalidDataException, never crash or hang.
#include <cstdint>
#include <cstdlib>

#include "vanta/data/compression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const vanta::Bytes in(data, data + size);
    try {
        (void)vanta::Compression::Uncompress(in, vanta::Compression::Algorithm::GZIP);
    } catch (const vanta::InvalidDataException&) {
    }
    // And what we pack unpacks to the same bytes.
    if (vanta::Compression::Uncompress(vanta::Compression::Compress(in, vanta::Compression::Algorithm::GZIP),
                                       vanta::Compression::Algorithm::GZIP) != in)
        std::abort();
    return 0;
}
