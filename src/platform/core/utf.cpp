#include "platform/core/utf.h"

namespace vanta::utf {

namespace {

// Length of the well-formed sequence of a scalar value (no surrogate) at p, or 0.
inline std::size_t ScalarLength(const unsigned char* p, std::size_t n) {
    const unsigned c = p[0];
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return n >= 2 && (p[1] & 0xC0) == 0x80 ? 2 : 0;
    if (c >= 0xE0 && c <= 0xEF) {
        if (n < 3 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80) return 0;
        if (c == 0xE0 && p[1] < 0xA0) return 0;   // overlong
        if (c == 0xED && p[1] >= 0xA0) return 0;  // surrogate
        return 3;
    }
    if (c >= 0xF0 && c <= 0xF4) {
        if (n < 4 || (p[1] & 0xC0) != 0x80 || (p[2] & 0xC0) != 0x80 || (p[3] & 0xC0) != 0x80) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;  // overlong
        if (c == 0xF4 && p[1] >= 0x90) return 0;  // beyond U+10FFFF
        return 4;
    }
    return 0;
}

inline char32_t Scalar(const unsigned char* p, std::size_t len) {
    switch (len) {
    case 1: return p[0];
    case 2: return char32_t(p[0] & 0x1F) << 6 | (p[1] & 0x3F);
    case 3: return char32_t(p[0] & 0x0F) << 12 | char32_t(p[1] & 0x3F) << 6 | (p[2] & 0x3F);
    default: return char32_t(p[0] & 0x07) << 18 | char32_t(p[1] & 0x3F) << 12 | char32_t(p[2] & 0x3F) << 6 | (p[3] & 0x3F);
    }
}

// The three-byte form of a surrogate: 0 when p holds none, else the surrogate.
inline char32_t EncodedSurrogate(const unsigned char* p, std::size_t n) {
    if (n < 3 || p[0] != 0xED || p[1] < 0xA0 || p[1] > 0xBF || (p[2] & 0xC0) != 0x80) return 0;
    return Scalar(p, 3);
}

inline bool IsHigh(char32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
inline bool IsLow(char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// An encoded high surrogate is read as one only if the unit after it is not a
// low surrogate (or the two would pair when written back). Every high surrogate
// of a run of them shares the fate of the last one; runs are looked at up to a
// bound, past which their bytes are taken as bytes (still lossless, and linear).
constexpr int kHighRunLimit = 64;

bool HighSurrogateStands(const unsigned char* p, std::size_t n) {
    std::size_t j = 3;
    for (int k = 0; k < kHighRunLimit; ++k) {
        if (j >= n) return true;
        if (ScalarLength(p + j, n - j)) return true;
        if (!IsHigh(EncodedSurrogate(p + j, n - j))) return false;
        j += 3;
    }
    return false;
}

void Put16(std::u16string& out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 | (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 | (cp & 0x3FF)));
    } else {
        out.push_back(static_cast<char16_t>(cp));
    }
}

void Put8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

// --- lossless

char32_t DecodeUtf8Lossless(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t n = s.size() - i;
    if (const std::size_t len = ScalarLength(p, n)) {
        i += len;
        return Scalar(p, len);
    }
    const char32_t u = EncodedSurrogate(p, n);
    // A lone U+DC80..U+DCFF stands for a byte, so its encoded form is bytes.
    if ((IsLow(u) && (u < 0xDC80 || u > 0xDCFF)) || (IsHigh(u) && HighSurrogateStands(p, n))) {
        i += 3;
        return u;
    }
    ++i;
    return 0xDC00 + p[0];
}

void AppendUtf8Lossless(std::string& out, char32_t cp) {
    if (cp >= 0xDC80 && cp <= 0xDCFF) out.push_back(static_cast<char>(cp - 0xDC00));
    else if (cp > 0x10FFFF) Put8(out, 0xFFFD);
    else Put8(out, cp);
}

std::u16string Utf8ToUtf16(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out.push_back(c);
            ++i;
            continue;
        }
        Put16(out, DecodeUtf8Lossless(s, i));
    }
    return out;
}

namespace {
// UTF-16 to UTF-8: surrogate pairs join into one scalar; `append` decides what
// a lone surrogate becomes.
template <class Append>
std::string FromUtf16(std::u16string_view s, Append append) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (IsHigh(c) && i + 1 < s.size() && IsLow(s[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        }
        append(out, c);
    }
    return out;
}
}  // namespace

std::string Utf16ToUtf8(std::u16string_view s) {
    return FromUtf16(s, [](std::string& out, char32_t c) { AppendUtf8Lossless(out, c); });
}

std::size_t Utf16Length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size();) n += DecodeUtf8Lossless(s, i) >= 0x10000 ? 2 : 1;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t len = ScalarLength(p + i, s.size() - i);
        if (!len) return false;
        i += len;
    }
    return true;
}

// --- replacing

char32_t DecodeUtf8(std::string_view s, std::size_t& i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + i;
    const std::size_t len = ScalarLength(p, s.size() - i);
    if (!len) {
        ++i;
        return 0xFFFD;
    }
    i += len;
    return Scalar(p, len);
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
    Put8(out, cp);
}

std::u16string Utf8ToUtf16Replacing(std::string_view s) {
    std::u16string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) Put16(out, DecodeUtf8(s, i));
    return out;
}

std::string Utf16ToUtf8Replacing(std::u16string_view s) {
    return FromUtf16(s, [](std::string& out, char32_t c) { AppendUtf8(out, c); });
}

std::string ReplaceInvalidUtf8(std::string_view s) {
    if (IsValidUtf8(s)) return std::string(s);
    std::string out;
    out.reserve(s.size() + 8);
    for (std::size_t i = 0; i < s.size();) AppendUtf8(out, DecodeUtf8(s, i));
    return out;
}

}  // namespace vanta::utf
