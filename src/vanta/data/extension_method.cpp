#include "vanta/data/extension_method.h"

#include <locale.h>
#include <wctype.h>

#include "platform/core/utf.h"

namespace vanta {

namespace {

// Case tables of the built-in UTF-8 locale, independent of the process locale.
locale_t Utf8Locale() {
    static const locale_t loc = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
        return l ? l : newlocale(LC_CTYPE_MASK, "C", locale_t(0));
    }();
    return loc;
}

std::string MapFirst(std::string_view str, bool upper) {
    if (str.empty()) return {};
    std::size_t i = 0;
    const char32_t cp = utf::DecodeUtf8(str, i);
    // Invalid bytes and characters outside the basic plane are kept byte for byte.
    if (cp == 0xFFFD || cp >= 0x10000) return std::string(str);
    char32_t mapped = cp;
    if (cp < 0x80) {
        if (upper && cp >= 'a' && cp <= 'z') mapped = cp - 32;
        if (!upper && cp >= 'A' && cp <= 'Z') mapped = cp + 32;
    } else if (locale_t loc = Utf8Locale()) {
        const wint_t m = upper ? towupper_l(wint_t(cp), loc) : towlower_l(wint_t(cp), loc);
        if (m < 0x10000) mapped = char32_t(m);
    }
    if (mapped == cp) return std::string(str);
    std::string out;
    out.reserve(str.size() + 2);
    utf::AppendUtf8(out, mapped);
    out.append(str.substr(i));
    return out;
}

}  // namespace

std::string ExtensionMethod::ToUpperFirst(std::string_view str) { return MapFirst(str, true); }

std::string ExtensionMethod::ToLowerFirst(std::string_view str) { return MapFirst(str, false); }

}  // namespace vanta
