#include "vanta/data/data_detail.h"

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

bool IsUtf8(const std::uint8_t* p, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        // Skip ASCII eight bytes at a time.
        while (i + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + i, 8);
            if (w & 0x8080808080808080ull) break;
            i += 8;
        }
        if (i >= n) break;
        std::uint8_t c = p[i];
        if (c < 0x80) { ++i; continue; }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) { len = 2; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { len = 3; cp = c & 0x0F; }
        else if (c >= 0xF0 && c <= 0xF4) { len = 4; cp = c & 0x07; }
        else return false;
        if (i + len > n) return false;
        for (std::size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)))
            return false;
        i += len;
    }
    return true;
}

std::string Utf8FromBytes(const std::uint8_t* p, std::size_t n) {
    std::string_view s(reinterpret_cast<const char*>(p), n);
    if (IsUtf8(p, n)) return std::string(s);
    std::string out;
    out.reserve(n + 8);
    for (std::size_t i = 0; i < n;) utf::AppendUtf8(out, utf::DecodeUtf8(s, i));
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
