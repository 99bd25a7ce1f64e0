// The native library's gzip reader (compressType 1). The first byte picks what
// the rest is:
//   even: a file's bytes: they inflate or raise IOException, and what inflates
//         is what zlib's own one-shot reader gives
//   odd:  plain data, gzip-compressed here (zlib is not instrumented, so the
//         fuzzer could not build valid streams itself), then cut short at a
//         point the second byte picks: whole it reads back exactly, cut short it
//         is refused
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/native/native_library.h"

namespace {

void ReadAsFile(const std::vector<std::uint8_t>& in) {
    std::vector<std::uint8_t> out;
    try {
        out = vanta::native::Gunzip(in);
    } catch (const vanta::IOException&) {
        return;
    }
    z_stream zs{};
    if (inflateInit2(&zs, 16 + MAX_WBITS) != Z_OK) return;
    std::vector<std::uint8_t> check(out.size() + 1);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = check.data();
    zs.avail_out = static_cast<uInt>(check.size());
    int rc = inflate(&zs, Z_FINISH);
    const std::size_t got = check.size() - zs.avail_out;
    inflateEnd(&zs);
    if (rc != Z_STREAM_END || got != out.size()) __builtin_trap();
    check.resize(got);
    if (check != out) __builtin_trap();
}

std::vector<std::uint8_t> GzipOf(const std::uint8_t* data, std::size_t size, int level) {
    z_stream zs{};
    if (deflateInit2(&zs, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) __builtin_trap();
    std::vector<std::uint8_t> out(deflateBound(&zs, static_cast<uLong>(size)) + 32);
    zs.next_in = const_cast<Bytef*>(data);
    zs.avail_in = static_cast<uInt>(size);
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    if (deflate(&zs, Z_FINISH) != Z_STREAM_END) __builtin_trap();
    out.resize(out.size() - zs.avail_out);
    deflateEnd(&zs);
    return out;
}

void Compressed(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const unsigned cut = data[0];
    const std::vector<std::uint8_t> plain(data + 1, data + size);
    const std::vector<std::uint8_t> gz = GzipOf(plain.data(), plain.size(), static_cast<int>(cut % 10));
    if (vanta::native::Gunzip(gz) != plain) __builtin_trap();
    const std::size_t keep = gz.size() * (cut % 128) / 128;  // always short of the whole stream
    try {
        (void)vanta::native::Gunzip(std::vector<std::uint8_t>(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(keep)));
        __builtin_trap();
    } catch (const vanta::IOException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        Compressed(data + 1, size - 1);
    else
        ReadAsFile(std::vector<std::uint8_t>(data + 1, data + size));
    return 0;
}
