#include "vanta/data/data_detail.h"

#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/core/utf.h"
#include "vanta/data/bytes.h"

namespace vanta::data_detail {

void ThrowBytesAvailable() { throw OutOfMemoryException("bytesAvailable"); }

void ThrowNullBuffer(const char* param) { throw ArgumentNullException(param, "ArgumentNull_Buffer"); }

void ThrowNegative(const char* param) {
    throw ArgumentOutOfRangeException(param, "ArgumentOutOfRange_NeedNonNegNum");
}

void ThrowInvalidOffLen() { throw ArgumentException("Argument_InvalidOffLen"); }

void ThrowTooLarge() { throw OutOfMemoryException("The buffer would exceed 2147483647 bytes."); }

void CheckRange(bool present, std::size_t size, int offset, int length, const char* arrayParam) {
    if (!present) ThrowNullBuffer(arrayParam);
    if (offset < 0) ThrowNegative("offset");
    if (length < 0) ThrowNegative("length");
    if (std::size_t(offset) > size || size - std::size_t(offset) < std::size_t(length)) ThrowInvalidOffLen();
}

namespace {

// The length of the well-formed multi-byte sequence that starts at p[i] (a byte
// of 0x80 or above), or 0 when none starts there.
inline std::size_t SequenceAt(const std::uint8_t* p, std::size_t i, std::size_t n) {
    const std::uint8_t c = p[i];
    std::size_t len;
    std::uint32_t cp;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        len = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
    } else {
        return 0;
    }
    if (len > n - i) return 0;
    for (std::size_t k = 1; k < len; ++k) {
        if ((p[i + k] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i + k] & 0x3F);
    }
    if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
        return 0;
    return len;
}

constexpr std::uint64_t kHighBits = 0x8080808080808080ull;

// Stores a little-endian word as its eight bytes.
inline void StoreWord(char* d, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(d, &w, 8);
}

}  // namespace

std::size_t Utf8ValidPrefix(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // Skip ASCII eight bytes at a time.
        while (n - i >= 8) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & kHighBits) break;
            i += 8;
        }
        if (i >= n) break;
        if (p[i] < 0x80) {
            ++i;
            continue;
        }
        const std::size_t len = SequenceAt(p, i, n);
        if (!len) return i;
        i += len;
    }
    return n;
}

namespace {

template <class T>
inline T LoadLittle(const std::uint8_t* p) {
    T w;
    std::memcpy(&w, p, sizeof w);
    if constexpr (std::endian::native == std::endian::big) {
        if constexpr (sizeof w == 4) w = __builtin_bswap32(w);
        else w = __builtin_bswap64(w);
    }
    return w;
}

// How many bytes of a word have their high bit set.
inline std::size_t HighCount(std::uint64_t high) { return std::size_t(((high >> 7) * 0x0101010101010101ull) >> 56); }

// Set bits of a word, without relying on a popcount instruction in the baseline target.
inline std::size_t BitCount(std::uint64_t x) {
    x -= (x >> 1) & 0x5555555555555555ull;
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return std::size_t((x * 0x0101010101010101ull) >> 56);
}

// Bit k set for byte k of a word that has its high bit set.
inline unsigned PackHigh(std::uint64_t high) { return unsigned(((high >> 7) * 0x0102040810204080ull) >> 56); }

inline void PutReplacement(char* d) {
    d[0] = char(0xEF);
    d[1] = char(0xBF);
    d[2] = char(0xBD);
}

// The 16 bytes of (w0, w1) from byte `at` on, as two words (zeros shifted in).
inline void BytesFrom(std::uint64_t w0, std::uint64_t w1, std::size_t at, std::uint64_t& lo, std::uint64_t& hi) {
#if defined(__SIZEOF_INT128__)
    __extension__ using U128 = unsigned __int128;
    const U128 x = ((U128(w1) << 64) | w0) >> ((8 * at) & 127);
    lo = std::uint64_t(x);
    hi = std::uint64_t(x >> 64);
#else
    if (at >= 8) {
        lo = at >= 16 ? 0 : w1 >> (8 * (at - 8));
        hi = 0;
    } else if (at) {
        lo = (w0 >> (8 * at)) | (w1 << (64 - 8 * at));
        hi = w1 >> (8 * at);
    } else {
        lo = w0;
        hi = w1;
    }
#endif
}

// Texts of 1..16 bytes (names, keys, short labels), kept in two registers: a mask
// of the bytes that start no sequence, then one step per set bit writes the run
// before it and U+FFFD. The loop runs once per bad byte, not per word, so its
// branches follow how many bad bytes there are, not where they are; nothing goes
// through a stack buffer (a wide load of narrower stores stalls).
void RepairShort(std::string& out, const std::uint8_t* p, std::size_t n, bool copied) {
    std::uint64_t w0, w1 = 0;  // bytes past n are zero: ASCII, so the end ends no sequence
    if (n >= 8) {
        w0 = LoadLittle<std::uint64_t>(p);
        const std::size_t drop = 8 * (16 - n);
        const std::uint64_t last = LoadLittle<std::uint64_t>(p + n - 8);
        w1 = drop < 64 ? last >> drop : 0;
    } else if (n >= 4) {
        w0 = std::uint64_t(LoadLittle<std::uint32_t>(p)) | (std::uint64_t(LoadLittle<std::uint32_t>(p + n - 4)) << (8 * (n - 4)));
    } else {
        w0 = std::uint64_t(p[0]) | (std::uint64_t(p[n / 2]) << (8 * (n / 2))) | (std::uint64_t(p[n - 1]) << (8 * (n - 1)));
    }
    const std::uint64_t h0 = w0 & kHighBits, h1 = w1 & kHighBits;
    unsigned bad;
    std::size_t badCount;
    if (!((h0 & (h0 >> 8)) | (h1 & (h1 >> 8)) | ((h0 >> 56) & h1 & 0x80))) {
        // No two high bytes in a row: each one stands alone and starts no sequence.
        bad = PackHigh(h0) | (PackHigh(h1) << 8);
        badCount = HighCount(h0) + HighCount(h1);
    } else {
        // Only the high bytes need a look: a sequence clears the bits it covers.
        bad = 0;
        badCount = 0;
        for (unsigned high = PackHigh(h0) | (PackHigh(h1) << 8); high;) {
            const std::size_t i = std::size_t(std::countr_zero(high));
            if (const std::size_t len = SequenceAt(p, i, n)) {
                high &= ~0u << (i + len);
            } else {
                bad |= 1u << i;
                ++badCount;
                high &= high - 1;
            }
        }
    }
    // Well-formed text that is in place already (accented names and keys).
    if (!badCount && copied) return;
    const std::size_t length = n + 2 * badCount;
    out.resize(length + 16);  // slack for whole 16-byte stores
    char* d = out.data();
    std::size_t at = 0;
    std::uint64_t lo, hi;
    while (bad) {
        const std::size_t k = std::size_t(std::countr_zero(bad));
        BytesFrom(w0, w1, at, lo, hi);
        StoreWord(d, lo);
        StoreWord(d + 8, hi);
        d += k - at;
        PutReplacement(d);
        d += 3;
        at = k + 1;
        bad &= bad - 1;
    }
    BytesFrom(w0, w1, at, lo, hi);
    StoreWord(d, lo);
    StoreWord(d + 8, hi);
    out.resize(length);
}

// Bit k set for byte k of p[0..64) that is 0x80 or above.
inline std::uint64_t HighMask64(const std::uint8_t* p) {
#if defined(__SSE2__)
    auto mask16 = [p](int k) {
        return std::uint64_t(std::uint32_t(_mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k)))));
    };
    return mask16(0) | (mask16(1) << 16) | (mask16(2) << 32) | (mask16(3) << 48);
#else
    std::uint64_t m = 0;
    for (int k = 0; k < 8; ++k) m |= std::uint64_t(PackHigh(LoadLittle<std::uint64_t>(p + 8 * k) & kHighBits)) << (8 * k);
    return m;
#endif
}

// The mask of the 64-byte block at `at`; past n the bytes count as ASCII. n > 16.
inline std::uint64_t BlockMask(const std::uint8_t* p, std::size_t at, std::size_t n) {
    const std::size_t left = n - at;
    if (left >= 64) return HighMask64(p + at);
    if (n >= 64) return HighMask64(p + n - 64) >> (64 - left);
    // Texts of 17..63 bytes: whole words, then the last eight bytes shifted down
    // (no stack copy: a wide load of narrower stores stalls).
    std::uint64_t m = 0;
    std::size_t k = 0;
    for (; left - k >= 8; k += 8) m |= std::uint64_t(PackHigh(LoadLittle<std::uint64_t>(p + at + k) & kHighBits)) << k;
    if (k < left) m |= std::uint64_t(PackHigh(LoadLittle<std::uint64_t>(p + n - 8) & kHighBits) >> (8 - (left - k))) << k;
    return m;
}

// Classifies the 64-byte blocks of a text of more than 16 bytes: for each block,
// a mask of the bytes that start no sequence. Where no two high bytes are
// neighbours (ASCII with Latin-1 letters, the usual wrong encoding) every high
// byte stands alone and the mask is the high bytes; only blocks with a pair get
// a look at their sequences, one per high byte, never per byte.
class BadBytes {
public:
    BadBytes(const std::uint8_t* p, std::size_t n) : m_P(p), m_N(n) {}
    // The mask of the block at `at`; blocks are asked for in order.
    std::uint64_t Next(std::size_t at) {
        std::uint64_t high = BlockMask(m_P, at, m_N);
        // The bytes a sequence of the block before covers.
        high &= ~0ull << m_Skip;
        m_Skip = 0;
        const std::uint64_t nextHigh = at + 64 < m_N && m_P[at + 64] >= 0x80;
        if (!(high & ((high >> 1) | (nextHigh << 63)))) return high;
        std::uint64_t bad = 0;
        while (high) {
            const unsigned k = unsigned(std::countr_zero(high));
            if (const std::size_t len = SequenceAt(m_P, at + k, m_N)) {
                const std::size_t end = k + len;
                if (end >= 64) {
                    m_Skip = unsigned(end - 64);
                    break;
                }
                high &= ~0ull << end;
            } else {
                bad |= 1ull << k;
                high &= high - 1;
            }
        }
        return bad;
    }

private:
    const std::uint8_t* m_P;
    std::size_t m_N;
    unsigned m_Skip = 0;
};

// Texts of more than 16 bytes. One pass classifies the blocks and counts the bad
// bytes, so the second writes into a string of the final size, one step per bad
// byte: the run before it (valid sequences included), then U+FFFD. `copied`: out
// already holds the n bytes, so valid text and the run before the first bad byte
// are in place.
[[gnu::noinline]] void RepairLong(std::string& out, const std::uint8_t* p, std::size_t n, bool copied) {
    constexpr std::size_t kKept = 16;  // masks kept for the second pass (texts up to 1 KB)
    std::uint64_t kept[kKept];
    std::size_t bad = 0;
    {
        BadBytes classify(p, n);
        for (std::size_t at = 0, b = 0; at < n; at += 64, ++b) {
            const std::uint64_t m = classify.Next(at);
            if (b < kKept) kept[b] = m;
            bad += BitCount(m);
        }
    }
    if (!bad) {
        if (!copied) out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    out.resize(n + 2 * bad);
    char* const begin = out.data();
    char* d = begin;
    std::size_t from = 0;
    BadBytes classify(p, n);
    for (std::size_t at = 0, b = 0; at < n; at += 64, ++b) {
        for (std::uint64_t m = b < kKept ? kept[b] : classify.Next(at); m; m &= m - 1) {
            const std::size_t k = at + std::size_t(std::countr_zero(m));
            if (!(copied && d == begin)) std::memcpy(d, p + from, k - from);
            d += k - from;
            PutReplacement(d);
            d += 3;
            from = k + 1;
        }
        // Keeps the second classifier's state in step once it takes over.
        if (b + 1 == kKept && at + 64 < n) {
            for (std::size_t a = 0; a < at + 64; a += 64) classify.Next(a);
        }
    }
    std::memcpy(d, p + from, n - from);
}

}  // namespace

void AssignUtf8(std::string& out, const std::uint8_t* p, std::size_t n, bool copied) {
    if (n <= 16) {
        if (n) RepairShort(out, p, n, copied);
        else out.clear();
        return;
    }
    RepairLong(out, p, n, copied);
}

std::string Utf8FromBytes(const std::uint8_t* p, std::size_t n) {
    std::string out;
    AssignUtf8(out, p, n);
    return out;
}

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace

TextEncoding ParseEncoding(std::string_view name) {
    struct Entry { const char* name; TextEncoding enc; };
    static const Entry kNames[] = {
        {"utf-8", TextEncoding::Utf8},         {"utf8", TextEncoding::Utf8},
        {"utf-16", TextEncoding::Utf16LE},     {"utf-16le", TextEncoding::Utf16LE},
        {"unicode", TextEncoding::Utf16LE},    {"utf-16be", TextEncoding::Utf16BE},
        {"unicodefffe", TextEncoding::Utf16BE}, {"iso-8859-1", TextEncoding::Latin1},
        {"iso8859-1", TextEncoding::Latin1},   {"latin1", TextEncoding::Latin1},
        {"us-ascii", TextEncoding::Ascii},     {"ascii", TextEncoding::Ascii},
    };
    for (const auto& e : kNames)
        if (EqualsNoCase(name, e.name)) return e.enc;
    throw ArgumentException("'" + std::string(name) + "' is not a supported encoding name.", "name");
}

std::string DecodeText(const std::uint8_t* p, std::size_t n, TextEncoding enc) {
    switch (enc) {
    case TextEncoding::Utf8:
        return Utf8FromBytes(p, n);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        std::u16string units;
        units.reserve(n / 2 + 1);
        const bool le = enc == TextEncoding::Utf16LE;
        for (std::size_t i = 0; i + 1 < n; i += 2)
            units.push_back(le ? char16_t(p[i] | (p[i + 1] << 8)) : char16_t((p[i] << 8) | p[i + 1]));
        // A dangling odd byte is an incomplete unit.
        if (n % 2) units.push_back(u'\uFFFD');
        return utf::Utf16ToUtf8Replacing(units);
    }
    case TextEncoding::Latin1: {
        std::string out;
        out.reserve(n);
        for (std::size_t i = 0; i < n; ++i) utf::AppendUtf8(out, p[i]);
        return out;
    }
    case TextEncoding::Ascii: {
        std::string out(reinterpret_cast<const char*>(p), n);
        for (char& c : out)
            if (static_cast<unsigned char>(c) >= 0x80) c = '?';
        return out;
    }
    }
    return {};
}

std::string EncodeText(std::string_view text, TextEncoding enc) {
    switch (enc) {
    case TextEncoding::Utf8:
        return std::string(text);
    case TextEncoding::Utf16LE:
    case TextEncoding::Utf16BE: {
        std::u16string units = utf::Utf8ToUtf16Replacing(text);
        std::string out;
        out.resize(units.size() * 2);
        const bool le = enc == TextEncoding::Utf16LE;
        for (std::size_t i = 0; i < units.size(); ++i) {
            char lo = char(units[i] & 0xFF), hi = char(units[i] >> 8);
            out[2 * i] = le ? lo : hi;
            out[2 * i + 1] = le ? hi : lo;
        }
        return out;
    }
    case TextEncoding::Latin1:
    case TextEncoding::Ascii: {
        const char32_t limit = enc == TextEncoding::Latin1 ? 0xFF : 0x7F;
        std::string out;
        out.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            char32_t cp = utf::DecodeUtf8(text, i);
            out.push_back(cp <= limit ? char(cp) : '?');
        }
        return out;
    }
    }
    return {};
}

}  // namespace vanta::data_detail
