// CRC-32C for bundle headers, tables and bodies. Three ways, picked once by what
// the processor offers: carry-less multiplication folding 256 bytes a step
// (AVX-512 VPCLMULQDQ), the CRC instruction on three streams, and a table-driven
// slice-by-8 form that runs anywhere. All give the same value (tests compare
// every available way with the table-driven one).
#include <cstring>

#include "platform/engine/assets/byte_io.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace vanta::engine {

namespace {

// Slicing-by-8 tables for the software path.
struct Crc32cTables {
    std::uint32_t t[8][256];
    Crc32cTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? (c >> 1) ^ 0x82F63B78u : c >> 1;
            t[0][i] = c;
        }
        for (std::uint32_t i = 0; i < 256; ++i)
            for (int s = 1; s < 8; ++s) t[s][i] = (t[s - 1][i] >> 8) ^ t[0][t[s - 1][i] & 0xFF];
    }
};

std::uint32_t Crc32cSoftware(std::uint32_t crc, const std::uint8_t* p, std::size_t n) noexcept {
    static const Crc32cTables tables;
    const auto& t = tables.t;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        v ^= crc;
        crc = t[7][v & 0xFF] ^ t[6][(v >> 8) & 0xFF] ^ t[5][(v >> 16) & 0xFF] ^ t[4][(v >> 24) & 0xFF] ^
              t[3][(v >> 32) & 0xFF] ^ t[2][(v >> 40) & 0xFF] ^ t[1][(v >> 48) & 0xFF] ^ t[0][v >> 56];
        p += 8;
        n -= 8;
    }
    while (n--) crc = (crc >> 8) ^ t[0][(crc ^ *p++) & 0xFF];
    return crc;
}

#if defined(__x86_64__)
// CRC arithmetic modulo the (reflected) Castagnoli polynomial. A value's bit 31
// is the coefficient of x^0, bit 0 that of x^31.
constexpr std::uint32_t kPoly = 0x82F63B78u;

std::uint32_t MulModP(std::uint32_t a, std::uint32_t b) noexcept {
    std::uint32_t m = 1u << 31, p = 0;
    for (;;) {
        if (a & m) {
            p ^= b;
            if ((a & (m - 1)) == 0) break;
        }
        m >>= 1;
        b = b & 1 ? (b >> 1) ^ kPoly : b >> 1;
    }
    return p;
}

// x^n mod P.
std::uint32_t XPow(std::uint64_t n) noexcept {
    std::uint32_t square = 1u << 30;  // x^1, then x^2, x^4, ...
    std::uint32_t r = 1u << 31;       // x^0
    for (; n; n >>= 1) {
        if (n & 1) r = MulModP(square, r);
        square = MulModP(square, square);
    }
    return r;
}

__attribute__((target("sse4.2"))) std::uint32_t Crc32cHardware1(std::uint32_t crc, const std::uint8_t* p,
                                                                  std::size_t n) noexcept {
    std::uint64_t c = crc;
    while (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        c = __builtin_ia32_crc32di(c, v);
        p += 8;
        n -= 8;
    }
    auto c32 = static_cast<std::uint32_t>(c);
    while (n--) c32 = __builtin_ia32_crc32qi(c32, *p++);
    return c32;
}

// The CRC instruction takes three cycles but can start one every cycle: three
// independent streams over thirds of a block, joined by shifting, keep it busy.
constexpr std::size_t kStream = 8192;  // bytes per stream and block

__attribute__((target("sse4.2"))) std::uint32_t Crc32cHardware(std::uint32_t crc, const std::uint8_t* p,
                                                                 std::size_t n) noexcept {
    static const std::uint32_t shift1 = XPow(8 * kStream), shift2 = XPow(16 * kStream);
    while (n >= 3 * kStream) {
        std::uint64_t a = crc, b = 0, c = 0;
        const std::uint8_t* q = p;
        for (std::size_t i = 0; i < kStream; i += 8, q += 8) {
            std::uint64_t va, vb, vc;
            std::memcpy(&va, q, 8);
            std::memcpy(&vb, q + kStream, 8);
            std::memcpy(&vc, q + 2 * kStream, 8);
            a = __builtin_ia32_crc32di(a, va);
            b = __builtin_ia32_crc32di(b, vb);
            c = __builtin_ia32_crc32di(c, vc);
        }
        crc = MulModP(shift2, static_cast<std::uint32_t>(a)) ^ MulModP(shift1, static_cast<std::uint32_t>(b)) ^
              static_cast<std::uint32_t>(c);
        p += 3 * kStream;
        n -= 3 * kStream;
    }
    return Crc32cHardware1(crc, p, n);
}

// Folding. Sixteen 128-bit lanes (four 512-bit registers) each stand for a
// polynomial congruent, modulo P, to the data they have taken in. Moving a lane
// D bits on is a carry-less multiply of its two 64-bit halves by x^(D+31) and
// x^(D-33) mod P (the extra x^33 comes from the bit order and the 32-bit
// constant), added to the data D bits on. At the end the lanes are folded into
// one, whose 16 bytes the CRC instruction reduces, and the tail goes the same way.
constexpr std::size_t kFoldStep = 256;  // bytes per step: four registers

struct FoldKeys {
    std::uint64_t step[8];       // D = 2048 bits: a register to its place one step on
    std::uint64_t reg[8];        // D = 512 bits: one register onto the next
    std::uint64_t lanes[8];      // lanes 0..2 of the last register onto lane 3; lane 3 itself
    FoldKeys() {
        auto pair = [](std::uint64_t* k, std::uint64_t d) {
            k[0] = XPow(d + 31);
            k[1] = XPow(d - 33);
        };
        for (int i = 0; i < 8; i += 2) {
            pair(step + i, 2048);
            pair(reg + i, 512);
        }
        pair(lanes + 0, 384);
        pair(lanes + 2, 256);
        pair(lanes + 4, 128);
        lanes[6] = lanes[7] = 0;
    }
};

__attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.2"))) inline __m512i Fold(__m512i x, __m512i k, __m512i data) {
    __m512i lo = _mm512_clmulepi64_epi128(x, k, 0x00);
    __m512i hi = _mm512_clmulepi64_epi128(x, k, 0x11);
    return _mm512_ternarylogic_epi64(lo, hi, data, 0x96);  // lo ^ hi ^ data
}

#define VANTA_FOLD_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.2")))

// The sixteen lanes folded into one and reduced: the register after the data
// they took in.
VANTA_FOLD_TARGET inline std::uint32_t Reduce(__m512i x0, __m512i x1, __m512i x2, __m512i x3) {
    static const FoldKeys keys;
    const __m512i reg = _mm512_loadu_si512(keys.reg);
    x1 = Fold(x0, reg, x1);
    x2 = Fold(x1, reg, x2);
    x3 = Fold(x2, reg, x3);
    // Lanes 0..2 onto lane 3: multiply each by its distance (lane 3's keys are
    // zero, so its products vanish), add lane 3 itself, then join the four lanes.
    const __m512i lanes = _mm512_loadu_si512(keys.lanes);
    __m512i lane3 = _mm512_maskz_mov_epi64(0xC0, x3);
    __m512i all = Fold(x3, lanes, lane3);
    alignas(64) std::uint64_t q[8];
    _mm512_store_si512(q, all);
    std::uint64_t c = __builtin_ia32_crc32di(0, q[0] ^ q[2] ^ q[4] ^ q[6]);
    c = __builtin_ia32_crc32di(c, q[1] ^ q[3] ^ q[5] ^ q[7]);
    return static_cast<std::uint32_t>(c);
}

// v * x^(8m) mod P, with key = x^(8m - 33) mod P: one carry-less multiply and
// the CRC instruction's reduction.
VANTA_FOLD_TARGET inline std::uint32_t Shift(std::uint32_t v, std::uint64_t key) {
    __m128i prod = _mm_clmulepi64_si128(_mm_cvtsi32_si128(static_cast<int>(v)), _mm_cvtsi64_si128(static_cast<long long>(key)), 0);
    return static_cast<std::uint32_t>(__builtin_ia32_crc32di(0, static_cast<std::uint64_t>(_mm_cvtsi128_si64(prod))));
}

// The multiplier and the CRC instruction are separate units: a chunk folds its
// first part and runs three CRC-instruction streams over the rest in the same
// loop, so both work at once; the four results are joined by shifting.
constexpr std::size_t kChunkSteps = 32;                                   // fold steps per chunk
constexpr std::size_t kStreamWords = 4;                                   // 8-byte words per stream and step
constexpr std::size_t kChunkStream = (kChunkSteps - 1) * kStreamWords * 8;  // bytes per stream
constexpr std::size_t kChunk = kChunkSteps * kFoldStep + 3 * kChunkStream;

struct ChunkKeys {
    std::uint64_t s1 = XPow(8 * kChunkStream - 33), s2 = XPow(16 * kChunkStream - 33), s3 = XPow(24 * kChunkStream - 33);
};

VANTA_FOLD_TARGET std::uint32_t Chunk(std::uint32_t crc, const std::uint8_t* p) {
    static const FoldKeys keys;
    static const ChunkKeys shifts;
    __m512i x0 = _mm512_loadu_si512(p), x1 = _mm512_loadu_si512(p + 64);
    __m512i x2 = _mm512_loadu_si512(p + 128), x3 = _mm512_loadu_si512(p + 192);
    x0 = _mm512_xor_si512(x0, _mm512_maskz_set1_epi32(1, static_cast<int>(crc)));
    const __m512i step = _mm512_loadu_si512(keys.step);
    const std::uint8_t* f = p + kFoldStep;
    const std::uint8_t* q = p + kChunkSteps * kFoldStep;
    std::uint64_t a = 0, b = 0, c = 0;
    for (std::size_t i = 1; i < kChunkSteps; ++i, f += kFoldStep) {
        x0 = Fold(x0, step, _mm512_loadu_si512(f));
        x1 = Fold(x1, step, _mm512_loadu_si512(f + 64));
        x2 = Fold(x2, step, _mm512_loadu_si512(f + 128));
        x3 = Fold(x3, step, _mm512_loadu_si512(f + 192));
        for (std::size_t w = 0; w < kStreamWords; ++w, q += 8) {
            std::uint64_t va, vb, vc;
            std::memcpy(&va, q, 8);
            std::memcpy(&vb, q + kChunkStream, 8);
            std::memcpy(&vc, q + 2 * kChunkStream, 8);
            a = __builtin_ia32_crc32di(a, va);
            b = __builtin_ia32_crc32di(b, vb);
            c = __builtin_ia32_crc32di(c, vc);
        }
    }
    const std::uint32_t folded = Reduce(x0, x1, x2, x3);
    return Shift(folded, shifts.s3) ^ Shift(static_cast<std::uint32_t>(a), shifts.s2) ^
           Shift(static_cast<std::uint32_t>(b), shifts.s1) ^ static_cast<std::uint32_t>(c);
}

VANTA_FOLD_TARGET std::uint32_t Crc32cFold(std::uint32_t crc, const std::uint8_t* p, std::size_t n) noexcept {
    for (; n >= kChunk; p += kChunk, n -= kChunk) crc = Chunk(crc, p);
    if (n < 2 * kFoldStep) return Crc32cHardware1(crc, p, n);
    static const FoldKeys keys;
    __m512i x0 = _mm512_loadu_si512(p), x1 = _mm512_loadu_si512(p + 64);
    __m512i x2 = _mm512_loadu_si512(p + 128), x3 = _mm512_loadu_si512(p + 192);
    // The register state joins the first four bytes.
    x0 = _mm512_xor_si512(x0, _mm512_maskz_set1_epi32(1, static_cast<int>(crc)));
    p += kFoldStep;
    n -= kFoldStep;
    const __m512i step = _mm512_loadu_si512(keys.step);
    for (; n >= kFoldStep; p += kFoldStep, n -= kFoldStep) {
        x0 = Fold(x0, step, _mm512_loadu_si512(p));
        x1 = Fold(x1, step, _mm512_loadu_si512(p + 64));
        x2 = Fold(x2, step, _mm512_loadu_si512(p + 128));
        x3 = Fold(x3, step, _mm512_loadu_si512(p + 192));
    }
    return Crc32cHardware1(Reduce(x0, x1, x2, x3), p, n);
}
#undef VANTA_FOLD_TARGET

bool HasCrcInstruction() noexcept {
    static const bool has = __builtin_cpu_supports("sse4.2");
    return has;
}
bool HasFolding() noexcept {
    static const bool has = HasCrcInstruction() && __builtin_cpu_supports("avx512f") &&
                            __builtin_cpu_supports("vpclmulqdq") && __builtin_cpu_supports("pclmul");
    return has;
}
#endif

std::uint32_t Update(std::uint32_t state, const std::uint8_t* p, std::size_t n) noexcept {
#if defined(__x86_64__)
    if (HasFolding()) return Crc32cFold(state, p, n);
    if (HasCrcInstruction()) return Crc32cHardware(state, p, n);
#endif
    return Crc32cSoftware(state, p, n);
}

}  // namespace

std::uint32_t Crc32c(std::span<const std::uint8_t> data) noexcept {
    return ~Update(0xFFFFFFFFu, data.data(), data.size());
}

std::uint32_t Crc32cUpdate(std::uint32_t state, std::span<const std::uint8_t> data) noexcept {
    return Update(state, data.data(), data.size());
}

std::uint32_t Crc32cPortable(std::span<const std::uint8_t> data) noexcept {
    return ~Crc32cSoftware(0xFFFFFFFFu, data.data(), data.size());
}

bool Crc32cWayAvailable(Crc32cWay way) noexcept {
    switch (way) {
        case Crc32cWay::Table: return true;
#if defined(__x86_64__)
        case Crc32cWay::Instruction: return HasCrcInstruction();
        case Crc32cWay::Folding: return HasFolding();
#else
        case Crc32cWay::Instruction:
        case Crc32cWay::Folding: return false;
#endif
    }
    return false;
}

std::uint32_t Crc32cUsing(Crc32cWay way, std::span<const std::uint8_t> data) noexcept {
    if (!Crc32cWayAvailable(way)) return Crc32cPortable(data);
    switch (way) {
        case Crc32cWay::Table: break;
#if defined(__x86_64__)
        case Crc32cWay::Instruction: return ~Crc32cHardware(0xFFFFFFFFu, data.data(), data.size());
        case Crc32cWay::Folding: return ~Crc32cFold(0xFFFFFFFFu, data.data(), data.size());
#else
        case Crc32cWay::Instruction:
        case Crc32cWay::Folding: break;
#endif
    }
    return Crc32cPortable(data);
}

}  // namespace vanta::engine
