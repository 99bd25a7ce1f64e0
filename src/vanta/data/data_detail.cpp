#include "vanta/data/data_detail.h"

#include <bit>
#include <cstring>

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

// From i, the start of the first 32-byte block that holds a byte of 0x80 or above
// (or of the last, shorter, stretch): the ASCII bulk of a text, four words a step.
inline std::size_t SkipAsciiBlocks(const std::uint8_t* p, std::size_t i, std::size_t n) {
    while (n - i >= 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, 32);
        if ((w[0] | w[1] | w[2] | w[3]) & kHighBits) break;
        i += 32;
    }
    return i;
}

// Up to eight bytes from p[i..n) as a little-endian word (bytes past n are zero),
// and how many of them there are.
inline std::uint64_t WordAt(const std::uint8_t* p, std::size_t i, std::size_t n, std::size_t& count) {
    std::uint64_t w = 0;
    const std::size_t left = n - i;
    if (left >= 8) {
        std::memcpy(&w, p + i, 8);
        count = 8;
    } else if (n >= 8) {
        // The last eight bytes, shifted down: one load instead of a byte loop.
        std::memcpy(&w, p + n - 8, 8);
        if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
        w >>= 8 * (8 - left);
        count = left;
        return w;
    } else {
        std::memcpy(&w, p + i, left);
        count = left;
    }
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    return w;
}

// Stores a WordAt word back as its eight bytes.
inline void StoreWord(char* d, std::uint64_t w) {
    if constexpr (std::endian::native == std::endian::big) w = __builtin_bswap64(w);
    std::memcpy(d, &w, 8);
}

// How many bytes at the start of a WordAt word are ASCII.
inline std::size_t AsciiRun(std::uint64_t w, std::size_t count) {
    const std::uint64_t high = w & kHighBits;
    return high ? std::size_t(std::countr_zero(high)) / 8 : count;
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

// Copies p[i..n) to d, each byte that starts no well-formed sequence as one
// U+FFFD; d needs room for 3 x (n - i) bytes and a word of slack. Returns the end.
char* RepairUtf8(char* d, const std::uint8_t* p, std::size_t i, std::size_t n) {
    while (i < n) {
        if (const std::size_t j = SkipAsciiBlocks(p, i, n); j != i) {
            std::memcpy(d, p + i, j - i);
            d += j - i;
            i = j;
            if (i == n) break;
        }
        std::size_t count = 0;
        const std::uint64_t w = WordAt(p, i, n, count);
        std::uint64_t high = w & kHighBits;
        // A high byte followed by an ASCII byte, or by the end, starts no sequence:
        // when every high byte of the word is one of those (Latin-1 letters in
        // ASCII text), replace them all without looking at them one at a time.
        const bool last = i + count == n;
        const std::uint64_t inWord = count == 8 ? ~0ull >> (last ? 0 : 8) : ~0ull;
        const std::uint64_t lone = high & ~(high >> 8) & inWord;
        if (high && lone == high) {
            std::size_t at = 0;
            while (high) {
                const std::size_t k = std::size_t(std::countr_zero(high)) / 8;
                StoreWord(d, w >> (8 * at));
                d += k - at;
                d[0] = char(0xEF);
                d[1] = char(0xBF);
                d[2] = char(0xBD);
                d += 3;
                at = k + 1;
                high &= high - 1;
            }
            if (at < 8) StoreWord(d, w >> (8 * at));
            d += count - at;
            i += count;
            continue;
        }
        const std::size_t run = AsciiRun(w, count);
        StoreWord(d, w);
        d += run;
        i += run;
        if (run == count) continue;
        const std::size_t len = SequenceAt(p, i, n);
        if (len) {
            std::memcpy(d, p + i, len);
            d += len;
            i += len;
        } else {
            d[0] = char(0xEF);
            d[1] = char(0xBF);
            d[2] = char(0xBD);
            d += 3;
            ++i;
        }
    }
    return d;
}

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

// The bytes p[i..n) (at most eight) as a little-endian word, zeros past n,
// without reading past n.
inline std::uint64_t TailWord(const std::uint8_t* p, std::size_t i, std::size_t n) {
    const std::size_t left = n - i;
    if (n >= 8) return LoadLittle<std::uint64_t>(p + n - 8) >> (8 * (8 - left));
    std::uint64_t w = 0;
    for (std::size_t k = 0; k < left; ++k) w |= std::uint64_t(p[i + k]) << (8 * k);
    return w;
}

// How many bytes of a word have their high bit set.
inline std::size_t HighCount(std::uint64_t high) { return std::size_t(((high >> 7) * 0x0101010101010101ull) >> 56); }

// Writes the `count` bytes of word w, each byte marked in `high` as U+FFFD.
inline char* SpreadLone(char* d, std::uint64_t w, std::uint64_t high, std::size_t count) {
    std::size_t at = 0;
    while (high) {
        const std::size_t k = std::size_t(std::countr_zero(high)) / 8;
        StoreWord(d, w >> (8 * at));
        d += k - at;
        d[0] = char(0xEF);
        d[1] = char(0xBF);
        d[2] = char(0xBD);
        d += 3;
        at = k + 1;
        high &= high - 1;
    }
    if (at < 8) StoreWord(d, w >> (8 * at));
    return d + (count - at);
}

// p[0..from) is well-formed; when every non-ASCII byte of p[from..n) stands alone
// (Latin-1 letters in ASCII text, the usual wrong encoding), each of those starts
// no sequence and becomes one U+FFFD. One pass counts them (and checks that they
// stand alone), so the second writes into a string of the final size a word at a
// time. False, with `out` untouched, for other texts.
bool RepairLoneBytes(std::string& out, const std::uint8_t* p, std::size_t from, std::size_t n) {
    std::size_t bad = 0, i = from;
    std::uint64_t lastTop = 0;
    // A high byte followed by another, in a word or across two, may start a sequence.
    auto paired = [&](std::uint64_t w) {
        const std::uint64_t high = w & kHighBits;
        const bool pair = (high & (high >> 8)) | (lastTop & (high >> 7));
        lastTop = high >> 63;
        bad += HighCount(high);
        return pair;
    };
    for (; n - i >= 8; i += 8)
        if (paired(LoadLittle<std::uint64_t>(p + i))) return false;
    if (i < n && paired(TailWord(p, i, n))) return false;
    const std::size_t length = n + 2 * bad;
    out.resize(length + 8);  // a word of slack for whole-word stores
    char* d = out.data();
    if (from) std::memcpy(d, p, from);  // p may be null when there is nothing before
    d += from;
    for (i = from; n - i >= 8; i += 8) {
        const std::uint64_t w = LoadLittle<std::uint64_t>(p + i), high = w & kHighBits;
        if (!high) {
            StoreWord(d, w);
            d += 8;
        } else {
            d = SpreadLone(d, w, high, 8);
        }
    }
    if (i < n) {
        const std::uint64_t w = TailWord(p, i, n);
        SpreadLone(d, w, w & kHighBits, n - i);
    }
    out.resize(length);
    return true;
}

}  // namespace

void AssignUtf8(std::string& out, const std::uint8_t* p, std::size_t n, bool copied) {
    // Lone bytes first: their test is cheaper than the sequence checks below, and
    // valid multi-byte text fails it at its first pair of high bytes.
    if (RepairLoneBytes(out, p, 0, n)) return;
    const std::size_t i = Utf8ValidPrefix(p, n);
    if (i == n) {
        if (!copied) out.assign(reinterpret_cast<const char*>(p), n);
        return;
    }
    // Room for the worst case (three bytes for each byte left) and a word of slack
    // for whole-word stores, then cut to what was written.
    out.resize(i + 3 * (n - i) + 8);
    char* const begin = out.data();
    std::memcpy(begin, p, i);
    out.resize(std::size_t(RepairUtf8(begin + i, p, i, n) - begin));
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
