/*
 * Judges a break from two adjacent code points alone, keeping no state. Space tests come first,
 * then two punctuation lists that can veto a break, and the CJK ranges last, so an earlier rule
 * wins over a later one. The text generator joins surrogate pairs and skips tag units before it
 * asks.
 */
#include "platform/ui/text/line_breaking.h"

#include <string_view>

namespace vanta::ui::linebreak {

namespace {

// Never at the start of a line.
constexpr std::u32string_view kNoBreakBefore =
    U"!%),.:;?]}\u00A2\u00B0\u00B7\u2019\u201D\u2026\u2030\u2032\u2033\u2103\u3001\u3002\u3005\u3009\u300B\u300D"
    U"\u300F\u3011\u3015\u3017\u3019\u301F\u3041\u3043\u3045\u3047\u3049\u3063\u3083\u3085\u3087\u308E\u309D\u309E"
    U"\u30A1\u30A3\u30A5\u30A7\u30A9\u30C3\u30E3\u30E5\u30E7\u30EE\u30F5\u30F6\u30FB\u30FC\u30FD\u30FE\uFE50\uFE51"
    U"\uFE52\uFE54\uFE55\uFE56\uFE57\uFE5A\uFE5C\uFE5E\uFF01\uFF05\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D"
    U"\uFF5E\uFF61\uFF63\uFF64";
// Never at the end of a line.
constexpr std::u32string_view kNoBreakAfter =
    U"([{\u00A3\u00A5\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301D\uFE59\uFE5B\uFE5D\uFF08"
    U"\uFF3B\uFF5B\uFFE1\uFFE5";

bool In(std::u32string_view set, char32_t c) noexcept { return set.find(c) != std::u32string_view::npos; }

}  // namespace

// The no-break space U+00A0 is left out on purpose of the test: it counts as an ordinary
// character, so it gives no break and does not hang at a line end.
bool IsSpace(char32_t c) noexcept { return c == U' ' || c == U'\t' || c == 0x3000 || (c >= 0x2000 && c <= 0x200A); }

bool IsCjk(char32_t c) noexcept {
    return (c >= 0x1100 && c <= 0x11FF) || (c >= 0x2E80 && c <= 0x2FFF) || (c >= 0x3000 && c <= 0x303F) ||
           (c >= 0x3040 && c <= 0x30FF) || (c >= 0x3100 && c <= 0x31FF) || (c >= 0x3200 && c <= 0x4DBF) ||
           (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0xA000 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

bool CanBreakBetween(char32_t a, char32_t b) noexcept {
    if (IsSpace(b)) return false;  // spaces hang at the end of the line before
    // Tested before the punctuation lists, so a space followed by ')' still allows a break.
    if (IsSpace(a)) return true;
    if (In(kNoBreakBefore, b) || In(kNoBreakAfter, a)) return false;
    // An inline image (object replacement) breaks like a CJK character.
    const bool ca = IsCjk(a) || a == 0xFFFC, cb = IsCjk(b) || b == 0xFFFC;
    // One CJK side is enough: a Han character next to a Latin letter may be split, two Latin
    // letters may not.
    return ca || cb;
}

}  // namespace vanta::ui::linebreak
