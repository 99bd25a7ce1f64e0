// Compression::Uncompress with LZMA on arbitrary bytes: corrupt data must raise
// InvalidDataException, never crash or hang.
#include <cstdint>
#include <cstdlib>

#include "vanta/data/compression.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    vanta::Bytes in(data, data + size);
    // Large dictionaries only cost allocation time here (their refusal is tested
    // elsewhere); keep them at most 1 MiB so the decoder itself gets the runs.
    if (in.size() >= 5 && in[4] > 0) {
        in[1] = in[2] = 0;
        in[3] = std::uint8_t(in[3] & 0x0F);
        in[4] = 0;
    }
    try {
        (void)vanta::Compression::Uncompress(in, vanta::Compression::Algorithm::LZMA);
    } catch (const vanta::InvalidDataException&) {
    }
    return 0;
}
