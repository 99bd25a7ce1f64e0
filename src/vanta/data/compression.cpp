/*
 * Packs byte ranges as GZIP, ZLIB or LZMA and unpacks them, using zlib for the first two and
 * liblzma for the third. The pointer overloads funnel into the four-argument forms, which check
 * the range and hand it to the span forms, where the algorithm picks a codec function. Those
 * functions run the library in a loop, growing the output until the end of the stream is reported.
 * Unpacking also stops with an exception once the output passes limits::MaxUncompressedSize().
 */
#include "vanta/data/compression.h"

#include <lzma.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "platform/core/data_limits.h"
#include "vanta/data/data_detail.h"

namespace vanta {

namespace {

// Lets the pointer overloads return the whole buffer for an unknown value; the span forms see only
// the range and would return just that part.
bool Known(Compression::Algorithm a) {
    return a == Compression::Algorithm::GZIP || a == Compression::Algorithm::LZMA || a == Compression::Algorithm::ZLIB;
}

std::span<const std::uint8_t> Range(const Bytes* buffer, int index, int length) {
    if (!buffer) data_detail::ThrowNullBuffer("buffer");
    if (index < 0) data_detail::ThrowNegative("index");
    if (length < 0) data_detail::ThrowNegative("length");
    // Subtracts instead of adding index and length, which is sound once index <= size is known.
    // Size 10 with index 8 and length 3 leaves 2 < 3 and throws; index 10 with length 0 is a valid
    // empty range.
    if (std::size_t(index) > buffer->size() || buffer->size() - std::size_t(index) < std::size_t(length))
        data_detail::ThrowInvalidOffLen();
    return {buffer->data() + index, std::size_t(length)};
}

// Runs while the caller's arguments are evaluated, so the null check has to be here as well as in
// Range.
int WholeLength(const Bytes* buffer) {
    if (!buffer) data_detail::ThrowNullBuffer("buffer");
    if (buffer->size() > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    return int(buffer->size());
}

[[noreturn]] void ThrowZlib(const z_stream& z, int code) {
    std::string msg = "Compressed data is not valid: ";
    // zlib's own text is preferred, and it is copied into msg while the stream is still open.
    if (z.msg) msg += z.msg;
    else if (code == Z_BUF_ERROR) msg += "unexpected end of data";
    else if (code == Z_MEM_ERROR) msg += "out of memory";
    else msg += "error " + std::to_string(code);
    throw InvalidDataException(msg);
}

[[noreturn]] void ThrowTooMuchOutput(std::size_t limit) {
    throw InvalidDataException("Uncompressed data is larger than the limit of " + std::to_string(limit) + " bytes.");
}

// One byte past the limit is room enough to tell that the limit was passed.
std::size_t RoomFor(std::size_t limit) { return limit == SIZE_MAX ? limit : limit + 1; }

// zlib counts in 32-bit units; feed large inputs in slices.
constexpr std::size_t kSlice = 1u << 30;

Bytes Deflate(std::span<const std::uint8_t> in, bool gzip) {
    z_stream z{};
    // Window bits 15 select the 32 KiB window; adding 16 asks zlib for a gzip header and trailer
    // instead of the zlib ones.
    if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw OutOfMemoryException("Could not start the deflate codec.");
    // The bound covers the first slice only, so larger inputs rely on the doubling below. The
    // extra 64 bytes keep the first room check from doubling at once.
    Bytes out(deflateBound(&z, uLong(std::min(in.size(), kSlice))) + 64);
    std::size_t done = 0, used = 0;
    int rc;
    // The body runs once even for empty input, which still needs Z_FINISH to produce a complete
    // empty stream.
    do {
        const std::size_t slice = std::min(in.size() - done, kSlice);
        z.next_in = const_cast<Bytef*>(in.data() + done);
        z.avail_in = uInt(slice);
        // Only the last slice may finish the stream: 3 GiB of input goes in as three slices, the
        // first two with Z_NO_FLUSH.
        const int flush = done + slice == in.size() ? Z_FINISH : Z_NO_FLUSH;
        done += slice;
        // A full output buffer means more may be pending, so the same slice is continued. After
        // Z_FINISH the loop also waits for Z_STREAM_END, or the trailer could be missing.
        do {
            if (out.size() - used < 64) out.resize(out.size() * 2);
            const std::size_t room = std::min(out.size() - used, kSlice);
            // Set again on each pass because resize may have moved the storage.
            z.next_out = out.data() + used;
            z.avail_out = uInt(room);
            rc = deflate(&z, flush);
            used += room - z.avail_out;
        } while (z.avail_out == 0 || (flush == Z_FINISH && rc != Z_STREAM_END));
    } while (done < in.size());
    deflateEnd(&z);
    out.resize(used);
    return out;
}

// Inflated bytes collect in a per-thread buffer that keeps its size between calls,
// then move to an array of the exact size in one copy.
struct InflateScratch {
    std::unique_ptr<std::uint8_t[]> data;
    std::size_t size = 0;
    // Only grows. keep is the number of leading bytes to carry over; Inflate starts with 0, as the
    // old contents belong to an earlier call.
    void Reserve(std::size_t n, std::size_t keep) {
        if (n <= size) return;
        auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(n);
        if (keep) std::memcpy(grown.get(), data.get(), keep);
        data = std::move(grown);
        size = n;
    }
    // Drops a buffer above 16 MiB, so that one large input does not hold its memory for the life
    // of the thread.
    void Trim() {
        if (size > (16u << 20)) {
            data.reset();
            size = 0;
        }
    }
};
thread_local InflateScratch t_Inflate;

Bytes Inflate(std::span<const std::uint8_t> in, bool gzip) {
    z_stream z{};
    if (inflateInit2(&z, gzip ? 15 + 16 : 15) != Z_OK) throw OutOfMemoryException("Could not start the inflate codec.");
    InflateScratch& buf = t_Inflate;
    // Runs on return and on a throw alike. On return the result has already been copied out of the
    // scratch buffer, so Trim may free it.
    struct End {
        z_stream* z;
        InflateScratch* buf;
        ~End() {
            inflateEnd(z);
            buf->Trim();
        }
    } end{&z, &buf};
    const std::size_t limit = limits::MaxUncompressedSize();
    const std::size_t cap = RoomFor(limit);
    // A gzip member ends with its length modulo 2^32: a good first guess.
    std::size_t guess = in.size() * 4;
    // 18 bytes is the smallest gzip frame, a 10-byte header and an 8-byte trailer; below that the
    // last four bytes cannot be a length.
    if (gzip && in.size() >= 18) {
        const std::size_t n = in.size();
        const std::uint32_t isize = std::uint32_t(in[n - 4]) | std::uint32_t(in[n - 3]) << 8 |
                                    std::uint32_t(in[n - 2]) << 16 | std::uint32_t(in[n - 1]) << 24;
        // Deflate expands at most ~1032:1; past 64 MiB grow as the data comes.
        guess = std::min<std::size_t>({std::size_t(isize), in.size() * 1032, std::size_t(64) << 20});
    }
    // The spare byte keeps a correct guess from filling the buffer: a length of 100000 reserves
    // 100001. The minimum is 4096, and cap overrides both.
    buf.Reserve(std::min(std::max<std::size_t>(guess + 1, 4096), cap), 0);
    std::size_t used = 0, done = 0;
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(std::min(in.size(), kSlice));
    for (;;) {
        if (used == buf.size) {
            if (used >= cap) ThrowTooMuchOutput(limit);
            buf.Reserve(std::min(buf.size * 2, cap), used);
        }
        // The scratch buffer may be larger than cap after an earlier call, so its size alone would
        // not hold the output to the limit.
        const std::size_t room = std::min(std::min(buf.size, cap) - used, kSlice);
        z.next_out = buf.data.get() + used;
        z.avail_out = uInt(room);
        const uInt before = z.avail_in;
        const int rc = inflate(&z, Z_NO_FLUSH);
        used += room - z.avail_out;
        done += before - z.avail_in;
        // With a limit of 1000 there is room for 1001 bytes: exactly 1000 passes, and the 1001st
        // byte throws.
        if (used > limit) ThrowTooMuchOutput(limit);
        // Refill before looking at rc, so that a further gzip member starting at a slice boundary
        // finds its input ready.
        if (z.avail_in == 0 && done < in.size()) {
            z.next_in = const_cast<Bytef*>(in.data() + done);
            z.avail_in = uInt(std::min(in.size() - done, kSlice));
        }
        if (rc == Z_STREAM_END) {
            // gzip allows several members back to back (as `cat a.gz b.gz` makes).
            if (gzip && in.size() - done >= 2 && in[done] == 0x1F && in[done + 1] == 0x8B) {
                // The reset keeps the input and output positions, so the next member's bytes are
                // appended to the result. Trailing bytes without the gzip signature are ignored.
                inflateReset(&z);
                continue;
            }
            break;
        }
        if (rc == Z_OK) continue;
        // No progress with output room left and no input means the data is truncated. In the other
        // cases the loop supplies more room or input and tries again.
        if (rc == Z_BUF_ERROR && z.avail_out != 0 && z.avail_in == 0) ThrowZlib(z, Z_BUF_ERROR);
        if (rc == Z_BUF_ERROR) continue;
        // Z_NEED_DICT ends here too, since no preset dictionary is supplied.
        ThrowZlib(z, rc);
    }
    return Bytes(buf.data.get(), buf.data.get() + used);
}

// liblzma reports bare codes without a message, so the texts are chosen here.
[[noreturn]] void ThrowLzma(lzma_ret rc) {
    const char* what;
    switch (rc) {
    case LZMA_FORMAT_ERROR: what = "the header is not valid"; break;
    case LZMA_OPTIONS_ERROR: what = "unsupported coder properties"; break;
    case LZMA_DATA_ERROR: what = "corrupt data"; break;
    case LZMA_BUF_ERROR: what = "unexpected end of data"; break;
    case LZMA_MEMLIMIT_ERROR: what = "the dictionary needs more memory than allowed"; break;
    case LZMA_MEM_ERROR: what = "out of memory"; break;
    default: what = "codec error"; break;
    }
    throw InvalidDataException(std::string("LZMA data is not valid: ") + what);
}

// Ties lzma_end to scope, so the coder's memory is released when ThrowLzma or a failed resize
// leaves the function.
struct LzmaStream {
    lzma_stream s = LZMA_STREAM_INIT;
    ~LzmaStream() { lzma_end(&s); }
};

Bytes LzmaCompress(std::span<const std::uint8_t> in) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, LZMA_PRESET_DEFAULT);
    LzmaStream st;
    const lzma_ret init = lzma_alone_encoder(&st.s, &opt);
    if (init != LZMA_OK) ThrowLzma(init);
    // Only a first estimate, 4128 bytes for an input of 3000; the loop doubles it when it is full.
    Bytes out(in.size() + in.size() / 3 + 128);
    std::size_t used = 0;
    st.s.next_in = in.data();
    st.s.avail_in = in.size();
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2);
        st.s.next_out = out.data() + used;
        st.s.avail_out = out.size() - used;
        // The whole input is supplied up front, so LZMA_FINISH is right from the first call and
        // stays the same in later ones.
        const lzma_ret rc = lzma_code(&st.s, LZMA_FINISH);
        used = out.size() - st.s.avail_out;
        if (rc == LZMA_STREAM_END) break;
        if (rc != LZMA_OK) ThrowLzma(rc);
    }
    out.resize(used);
    // The encoder leaves the length unknown (all ones); the header carries it.
    const std::uint64_t n = in.size();
    // Bytes 5 to 12 hold the length, low byte first: 1000 is 0x3E8 and is stored as E8 03 followed
    // by six zeros.
    for (int i = 0; i < 8; ++i) out[5 + i] = std::uint8_t(n >> (8 * i));
    return out;
}

Bytes LzmaUncompress(std::span<const std::uint8_t> in) {
    // A shorter input cannot hold the header, and the length is read from it before liblzma sees
    // the data.
    if (in.size() < 13) ThrowLzma(LZMA_BUF_ERROR);
    std::uint64_t declared = 0;
    for (int i = 0; i < 8; ++i) declared |= std::uint64_t(in[5 + i]) << (8 * i);
    const std::size_t limit = limits::MaxUncompressedSize();
    const std::size_t cap = RoomFor(limit);
    // The decoder stops with an error where the data disagrees with a declared
    // length, so a length past the limit can be refused before any decoding.
    if (declared != ~0ull && declared > limit) ThrowTooMuchOutput(limit);
    LzmaStream st;
    const lzma_ret init = lzma_alone_decoder(&st.s, Compression::kLzmaMemoryLimit);
    if (init != LZMA_OK) ThrowLzma(init);
    // The declared length is outside input: trust it only as far as a plausible
    // first allocation and grow from there.
    const std::size_t guess = std::max<std::size_t>(in.size() * 8, 4096);
    // For a 1000-byte input guess is 8000: a declared 500 allocates 500, while a declared 100000
    // starts at 8000 and doubles as data arrives.
    const std::size_t first = declared != ~0ull ? std::size_t(std::min<std::uint64_t>(declared, guess)) : guess;
    // At least one byte, because doubling a buffer of size 0 would never give the decoder room.
    Bytes out(std::min(std::max<std::size_t>(first, 1), cap));
    std::size_t used = 0;
    st.s.next_in = in.data();
    st.s.avail_in = in.size();
    for (;;) {
        if (used == out.size()) {
            if (used >= cap) ThrowTooMuchOutput(limit);
            out.resize(std::min(out.size() * 2, cap));
        }
        st.s.next_out = out.data() + used;
        st.s.avail_out = out.size() - used;
        const lzma_ret rc = lzma_code(&st.s, LZMA_FINISH);
        used = out.size() - st.s.avail_out;
        if (used > limit) ThrowTooMuchOutput(limit);
        if (rc == LZMA_STREAM_END) break;
        if (rc == LZMA_OK) continue;
        // Output room is guaranteed at the top of the loop, so LZMA_BUF_ERROR here means that the
        // input ended early.
        ThrowLzma(rc);
    }
    out.resize(used);
    return out;
}

}  // namespace

Bytes Compression::Compress(std::span<const std::uint8_t> data, Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::GZIP: return Deflate(data, true);
    case Algorithm::ZLIB: return Deflate(data, false);
    case Algorithm::LZMA: return LzmaCompress(data);
    }
    return Bytes(data.begin(), data.end());
}

Bytes Compression::Uncompress(std::span<const std::uint8_t> data, Algorithm algorithm) {
    switch (algorithm) {
    case Algorithm::GZIP: return Inflate(data, true);
    case Algorithm::ZLIB: return Inflate(data, false);
    case Algorithm::LZMA: return LzmaUncompress(data);
    }
    return Bytes(data.begin(), data.end());
}

Bytes Compression::Compress(const Bytes* buffer) { return Compress(buffer, 0, WholeLength(buffer), Algorithm::GZIP); }

Bytes Compression::Compress(const Bytes* buffer, Algorithm algorithm) {
    return Compress(buffer, 0, WholeLength(buffer), algorithm);
}

Bytes Compression::Compress(const Bytes* buffer, int index, int length) {
    return Compress(buffer, index, length, Algorithm::GZIP);
}

// The range is checked before the algorithm, so bad arguments throw even when the algorithm is
// unknown.
Bytes Compression::Compress(const Bytes* buffer, int index, int length, Algorithm algorithm) {
    const auto range = Range(buffer, index, length);
    if (!Known(algorithm)) return *buffer;
    return Compress(range, algorithm);
}

// GZIP is assumed, not detected; ZLIB or LZMA data needs an overload that names the algorithm.
Bytes Compression::Uncompress(const Bytes* buffer) { return Uncompress(buffer, 0, WholeLength(buffer), Algorithm::GZIP); }

Bytes Compression::Uncompress(const Bytes* buffer, Algorithm algorithm) {
    return Uncompress(buffer, 0, WholeLength(buffer), algorithm);
}

Bytes Compression::Uncompress(const Bytes* buffer, int index, int length) {
    return Uncompress(buffer, index, length, Algorithm::GZIP);
}

Bytes Compression::Uncompress(const Bytes* buffer, int index, int length, Algorithm algorithm) {
    const auto range = Range(buffer, index, length);
    // Returns the whole array, not the range: with 10 bytes, index 2 and length 3, all 10 come
    // back.
    if (!Known(algorithm)) return *buffer;
    return Uncompress(range, algorithm);
}

}  // namespace vanta
