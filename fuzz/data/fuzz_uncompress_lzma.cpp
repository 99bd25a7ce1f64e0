// Compression::Uncompress with LZMA on arbitrary bytes: corrupt data must raise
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
