/*
 * Performs string operations on UTF-16 code units: comparing, searching, splitting, trimming,
 * padding, case mapping, normalizing and composite formatting. Methods take a view of the text and
 * return new units, leaving the input as it was. Argument checks come first, in an order that
 * decides which error a caller sees. Comparison kinds pass through shared helpers that choose
 * between ICU collation and plain unit order. Split methods supply a matcher to one common loop,
 * and Format parses placeholders and hands numbers to the formatting helpers, which work in UTF-8
 * before the result is converted back.
 */
#include "platform/lua/general/string_class.h"

#include <unicode/uchar.h>
#include <unicode/ucol.h>
#include <unicode/unorm2.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "platform/core/utf.h"

namespace vanta::game {

namespace {

using Units = String::Units;
using View = String::View;

const char* const kIndexRange = "Index was out of range. Must be non-negative and less than the size of the collection.";
const char* const kCountRange = "Count must be positive and count must refer to a location within the string/array/collection.";
const char* const kBadFormat = "Input string was not in a correct format.";

void CheckComparison(int comparison) {
    if (comparison < 0 || comparison > 5)
        throw ArgumentException("The string comparison type passed in is currently not supported.", "comparisonType");
}

// The odd kinds ignore case. Callers run CheckComparison first, so the value is within 0 to 5
// here.
bool IgnoreCase(int comparison) { return comparison == 1 || comparison == 3 || comparison == 5; }

// Maps one unit to one unit. Surrogate halves are returned untouched because they are not
// characters by themselves, and a mapping that would need two units is dropped in favour of the
// original.
char16_t UpperUnit(char16_t c) {
    if (c >= 0xD800 && c <= 0xDFFF) return c;
    UChar32 u = u_toupper(static_cast<UChar32>(c));
    return u <= 0xFFFF ? static_cast<char16_t>(u) : c;
}

// Lengths must agree before case is considered, so one unit never matches two: "ß" and "SS" differ
// even when case is ignored. The uppercase mapping runs only for units that are not already equal.
bool UnitsEqual(View a, View b, bool ignoreCase) {
    if (a.size() != b.size()) return false;
    if (!ignoreCase) return a == b;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && UpperUnit(a[i]) != UpperUnit(b[i])) return false;
    return true;
}

UCollator* Collator(bool ignoreCase) {
    static UCollator* s_Tertiary = nullptr;
    static UCollator* s_Secondary = nullptr;
    // The reference is bound to one of the two cached slots, so assigning to c below fills the
    // cache. Each collator is opened once and then reused, with its strength fixed at that time.
    UCollator*& c = ignoreCase ? s_Secondary : s_Tertiary;
    if (!c) {
        UErrorCode status = U_ZERO_ERROR;
        c = ucol_open("", &status);
        if (U_FAILURE(status) || !c) throw InvalidOperationException("the Unicode collation is unavailable");
        // Secondary strength still tells accents apart but ignores case; tertiary strength
        // distinguishes case as well.
        ucol_setStrength(c, ignoreCase ? UCOL_SECONDARY : UCOL_TERTIARY);
    }
    return c;
}

int CultureCompare(View a, View b, bool ignoreCase) {
    // Explicit lengths are passed because a view need not end in a zero and may contain zero
    // units.
    UCollationResult r = ucol_strcoll(Collator(ignoreCase), reinterpret_cast<const UChar*>(a.data()),
                                      static_cast<int32_t>(a.size()), reinterpret_cast<const UChar*>(b.data()),
                                      static_cast<int32_t>(b.size()));
    return r == UCOL_LESS ? -1 : r == UCOL_GREATER ? 1 : 0;
}

// Returns the difference at the first unequal unit, or else the difference in length: "a" against
// "c" gives -2, and "ab" against "abc" gives -1. The sizes are cast to int before subtracting,
// since unsigned subtraction would wrap.
int OrdinalCompare(View a, View b, bool ignoreCase) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        int x = ignoreCase ? UpperUnit(a[i]) : a[i];
        int y = ignoreCase ? UpperUnit(b[i]) : b[i];
        if (x != y) return x - y;
    }
    return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

// Kinds 4 and 5 compare unit by unit, the lower kinds through the collator. Kind 4 returns the raw
// difference while the others return -1, 0 or 1, so "a" against "c" is -2 for kind 4 and -1 for
// kind 5. Callers should rely on the sign alone.
int CompareBy(View a, View b, int comparison) {
    CheckComparison(comparison);
    if (comparison >= 4) {
        int c = OrdinalCompare(a, b, comparison == 5);
        return comparison == 5 ? (c < 0 ? -1 : c > 0 ? 1 : 0) : c;
    }
    return CultureCompare(a, b, IgnoreCase(comparison));
}

// A null set and an empty set both mean white space, which is how the trim methods behave when no
// characters are given.
bool InSet(char16_t c, const std::vector<char16_t>* set) {
    if (!set || set->empty()) return String::IsWhiteSpace(c);
    return std::find(set->begin(), set->end(), c) != set->end();
}

// The returned instance is owned by ICU and shared, so callers must not close it. Form numbers
// without a case are rejected before any text is examined.
const UNormalizer2* Normalizer(int form) {
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* n = nullptr;
    switch (form) {
        case 1: n = unorm2_getNFCInstance(&status); break;
        case 2: n = unorm2_getNFDInstance(&status); break;
        case 5: n = unorm2_getNFKCInstance(&status); break;
        case 6: n = unorm2_getNFKDInstance(&status); break;
        default: throw ArgumentException("Invalid or unsupported normalization form.", "normalizationForm");
    }
    if (U_FAILURE(status) || !n) throw InvalidOperationException("the Unicode normalization data is unavailable");
    return n;
}

// Allows startIndex to equal the length, with a count of 0. Comparing against size minus count
// keeps the test free of overflow, which startIndex + count would not be for large arguments.
void CheckStartCount(View s, int startIndex, int count) {
    if (startIndex < 0 || startIndex > static_cast<int>(s.size())) throw ArgumentOutOfRangeException("startIndex", kIndexRange);
    if (count < 0 || startIndex > static_cast<int>(s.size()) - count) throw ArgumentOutOfRangeException("count", kCountRange);
}

// The two ends close in on each other and stop when they meet, so text made up wholly of trimmed
// characters gives an empty result.
Units TrimWith(View s, const std::vector<char16_t>* chars, bool start, bool end) {
    std::size_t b = 0, e = s.size();
    if (start)
        while (b < e && InSet(s[b], chars)) ++b;
    if (end)
        while (e > b && InSet(s[e - 1], chars)) --e;
    return Units(s.substr(b, e - b));
}

// Finishes a split: trims and drops pieces as the options say.
void AddPiece(std::vector<Units>& out, View piece, int options) {
    // Trimming comes before the empty test, so with both option bits set a piece holding nothing
    // but spaces is dropped as well.
    Units p = (options & 2) ? TrimWith(piece, nullptr, true, true) : Units(piece);
    if ((options & 1) && p.empty()) return;
    out.push_back(std::move(p));
}

void CheckSplitArgs(int count, int options) {
    if (count < 0) throw ArgumentOutOfRangeException("count", "Count cannot be less than zero.");
    if (options < 0 || options > 3) throw ArgumentException("Value of flags is invalid.", "options");
}

template <class MatchAt>
std::vector<Units> SplitWith(View s, int count, int options, MatchAt matchAt) {
    // The matcher returns the length of a separator that starts at position i, or 0 for none. A
    // match must therefore have a positive length, which is also what moves the loop forward.
    CheckSplitArgs(count, options);
    std::vector<Units> out;
    // Empty text gives one empty piece, or none when the bit that drops empty pieces is set. A
    // count of 0 gives no pieces in either case.
    if (count == 0 || s.empty()) {
        if (count != 0 && !(options & 1)) out.emplace_back();
        return out;
    }
    // With a limit of one the text is not split at all, but the options still trim it or drop it.
    if (count == 1) {
        AddPiece(out, s, options);
        return out;
    }
    std::size_t pieceStart = 0;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t len = matchAt(i);
        if (len == 0) {
            ++i;
            continue;
        }
        // One place is kept back for the remainder. Splitting "a,b,c" at commas with count 2 adds
        // "a", stops at the second comma because out already holds one piece, and leaves "b,c" for
        // the last piece.
        if (static_cast<int>(out.size()) == count - 1) break;
        AddPiece(out, s.substr(pieceStart, i - pieceStart), options);
        i += len;
        pieceStart = i;
    }
    // Runs after the loop in every case, so text that ends in a separator gets a final empty
    // piece: "a," becomes "a" and "".
    AddPiece(out, s.substr(pieceStart), options);
    return out;
}

// --- number formatting ---

std::string Grouped(const std::string& digits) {
    std::string out;
    int n = static_cast<int>(digits.size());
    for (int i = 0; i < n; ++i) {
        out += digits[static_cast<std::size_t>(i)];
        // Counts the digits still to come, so commas fall in threes from the right: "1234567" gets
        // one after the 1 and one after the 4. The input must be bare digits without a sign.
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out += ',';
    }
    return out;
}

// Exact decimal expansion of |v| rounded half away from zero to `decimals`
// places, as integer and fraction digits.
void FixedDigits(double v, int decimals, std::string& intPart, std::string& fracPart) {
    char buf[512];
    // Prints more places than were asked for and leaves the rounding to the code below, because
    // printf would by itself round an exact half to the even digit.
    std::snprintf(buf, sizeof buf, "%.*f", std::min(decimals + 25, 340), std::fabs(v));
    std::string s = buf;
    std::size_t dot = s.find('.');
    std::string ip = s.substr(0, dot);
    std::string fp = dot == std::string::npos ? std::string() : s.substr(dot + 1);
    // Keeps one digit beyond the wanted places, padded with zeros if need be. That digit alone
    // decides whether to round up.
    fp.resize(static_cast<std::size_t>(decimals) + 1, '0');
    bool up = fp[static_cast<std::size_t>(decimals)] >= '5';
    fp.resize(static_cast<std::size_t>(decimals));
    if (up) {
        // Joins both parts so that a carry can cross the decimal point. For 9.96 at one place,
        // "99" becomes "00" and then "100", which is cut again into "10" and "0". Cutting from the
        // right keeps the fraction at its fixed length when the integer part grows.
        std::string all = ip + fp;
        int i = static_cast<int>(all.size()) - 1;
        while (i >= 0 && all[static_cast<std::size_t>(i)] == '9') all[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            all.insert(all.begin(), '1');
        else
            ++all[static_cast<std::size_t>(i)];
        ip = all.substr(0, all.size() - static_cast<std::size_t>(decimals));
        fp = all.substr(all.size() - static_cast<std::size_t>(decimals));
    }
    intPart = ip.empty() ? "0" : ip;
    fracPart = fp;
}

bool AllZero(const std::string& a, const std::string& b) {
    return a.find_first_not_of('0') == std::string::npos && b.find_first_not_of('0') == std::string::npos;
}

std::string FixedText(double v, int decimals, bool group) {
    std::string ip, fp;
    FixedDigits(v, decimals, ip, fp);
    // The sign is dropped when the rounded digits are all zero, so -0.001 at two places gives
    // "0.00" and not "-0.00".
    std::string out = (v < 0 && !AllZero(ip, fp)) ? "-" : "";
    out += group ? Grouped(ip) : ip;
    if (decimals > 0) out += "." + fp;
    return out;
}

// Rebuilds the exponent because printf writes at least two digits while the caller sets its own
// minimum. With six places and three exponent digits, 12345.678 is printed as 1.234568e+04 and
// becomes "1.234568E+004".
std::string Exponential(double v, int decimals, bool upper, int minExpDigits, bool plusSign) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%.*e", decimals, v);
    std::string s = buf;
    std::size_t e = s.find('e');
    std::string mant = s.substr(0, e);
    int exp = std::atoi(s.c_str() + e + 1);
    std::string digits = std::to_string(std::abs(exp));
    while (static_cast<int>(digits.size()) < minExpDigits) digits.insert(digits.begin(), '0');
    return mant + (upper ? "E" : "e") + (exp < 0 ? "-" : (plusSign ? "+" : "")) + digits;
}

// Shortest text that reads back as v, in the platform's general style.
std::string Shortest(double v) {
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "Infinity" : "-Infinity";
    // Zero is handled apart so that negative zero keeps its sign.
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    std::string sci(buf, r.ptr);
    std::size_t e = sci.find('e');
    int exp = std::atoi(sci.c_str() + e + 1);
    // The exponent of the scientific form selects the style. 0.00001 has exponent -5 and is
    // written out in full, whereas 1e15 becomes "1E+15" and 1.5e-7 becomes "1.5E-07".
    if (exp >= -5 && exp < 15) {
        r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
        return std::string(buf, r.ptr);
    }
    std::string mant = sci.substr(0, e);
    std::string d = std::to_string(std::abs(exp));
    if (d.size() < 2) d.insert(d.begin(), '0');
    return mant + "E" + (exp < 0 ? "-" : "+") + d;
}

// Custom numeric formats: 0 and # placeholders, '.', ',' grouping, '%',
// quoted and other literal text.
std::string CustomNumber(double v, const std::string& fmt) {
    std::string section = fmt.substr(0, fmt.find(';'));
    bool percent = section.find('%') != std::string::npos;
    if (percent) v *= 100;
    // The text from the first to the last placeholder is the pattern; whatever surrounds it is
    // literal. In "#,##0.00" the whole text is the pattern, and 1234.5 gives "1,234.50".
    std::size_t first = section.find_first_of("0#"), last = section.find_last_of("0#");
    if (first == std::string::npos) return section;
    std::string prefix = section.substr(0, first), suffix = section.substr(last + 1);
    std::string body = section.substr(first, last - first + 1);
    std::size_t dot = body.find('.');
    std::string ipat = body.substr(0, dot), fpat = dot == std::string::npos ? std::string() : body.substr(dot + 1);
    bool group = ipat.find(',') != std::string::npos;
    int minInt = static_cast<int>(std::count(ipat.begin(), ipat.end(), '0'));
    int minFrac = static_cast<int>(std::count(fpat.begin(), fpat.end(), '0'));
    // Zeros set the least number of decimals, zeros and # together the most. The number is rounded
    // to the most, then trailing zeros are removed down to the least, so "0.##" shows 2.5 as
    // "2.5".
    int maxFrac = minFrac + static_cast<int>(std::count(fpat.begin(), fpat.end(), '#'));
    std::string ip, fp;
    FixedDigits(v, maxFrac, ip, fp);
    while (static_cast<int>(fp.size()) > minFrac && !fp.empty() && fp.back() == '0') fp.pop_back();
    // Drops leading zeros so that the pattern alone decides how many appear; if there are only
    // zeros, min turns npos into the full length and the part becomes empty. With "#.##", 0.5
    // gives ".5".
    ip.erase(0, std::min(ip.find_first_not_of('0'), ip.size()));
    while (static_cast<int>(ip.size()) < minInt) ip.insert(ip.begin(), '0');
    std::string out = (v < 0 && !AllZero(ip, fp)) ? "-" : "";
    // Copies literal text, removing quote marks, backslash escapes and unescaped commas. An
    // unclosed quote runs to the end of the text.
    auto lit = [](const std::string& s) {
        std::string o;
        for (std::size_t i = 0; i < s.size(); ++i) {
            char c = s[i];
            if (c == '\'' || c == '"') {
                std::size_t j = s.find(c, i + 1);
                o += s.substr(i + 1, (j == std::string::npos ? s.size() : j) - i - 1);
                i = j == std::string::npos ? s.size() : j;
            } else if (c == '\\' && i + 1 < s.size()) {
                o += s[++i];
            } else if (c != ',') {
                o += c;
            }
        }
        return o;
    };
    out = lit(prefix) + out + (group ? Grouped(ip) : ip);
    if (!fp.empty()) out += "." + fp;
    return out + lit(suffix);
}

std::string FormatNumber(const String::FormatArg& a, const std::string& fmtText) {
    const bool isInt = a.kind == String::FormatArg::Kind::Integer;
    const double v = isInt ? static_cast<double>(a.integer) : a.number;
    // Integers are printed from their integer field and not from v, because a double cannot hold
    // every large 64-bit value exactly.
    if (fmtText.empty() || ((fmtText[0] == 'G' || fmtText[0] == 'g' || fmtText[0] == 'R' || fmtText[0] == 'r') && fmtText.size() == 1))
        return isInt ? std::to_string(a.integer) : Shortest(v);
    char k = fmtText[0];
    // A standard format is one letter followed by nothing but digits, such as "N2". Anything else,
    // for example "0.00", goes to the custom formatter.
    bool standard = std::isalpha(static_cast<unsigned char>(k)) &&
                    (fmtText.size() == 1 || std::all_of(fmtText.begin() + 1, fmtText.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }));
    if (!standard) return CustomNumber(v, fmtText);
    if (fmtText.size() > 4) throw FormatException("Format specifier was invalid.");
    // A precision of -1 means that none was given, so each case can apply its own default and
    // still accept an explicit 0.
    int prec = fmtText.size() > 1 ? std::atoi(fmtText.c_str() + 1) : -1;
    switch (k) {
        case 'D':
        case 'd': {
            if (!isInt) throw FormatException("Format specifier was invalid.");
            // The magnitude is formed in unsigned arithmetic because the lowest signed value has
            // no positive counterpart. The sign is added after the zero padding and is not counted
            // in it: -42 with "D5" gives "-00042".
            std::string d = std::to_string(a.integer < 0 ? -static_cast<unsigned long long>(a.integer) : static_cast<unsigned long long>(a.integer));
            while (static_cast<int>(d.size()) < prec) d.insert(d.begin(), '0');
            return (a.integer < 0 ? "-" : "") + d;
        }
        case 'X':
        case 'x': {
            if (!isInt) throw FormatException("Format specifier was invalid.");
            char buf[32];
            // Values that fit 32 bits are shown as 32-bit patterns, so -1 gives FFFFFFFF rather
            // than sixteen digits. Values outside that range use the full width.
            unsigned long long u = (a.integer >= INT32_MIN && a.integer <= INT32_MAX)
                                       ? static_cast<unsigned long long>(static_cast<std::uint32_t>(a.integer))
                                       : static_cast<unsigned long long>(a.integer);
            std::snprintf(buf, sizeof buf, k == 'X' ? "%llX" : "%llx", u);
            std::string d = buf;
            while (static_cast<int>(d.size()) < prec) d.insert(d.begin(), '0');
            return d;
        }
        case 'F':
        case 'f': return FixedText(v, prec < 0 ? 2 : prec, false);
        case 'N':
        case 'n': return FixedText(v, prec < 0 ? 2 : prec, true);
        case 'P':
        case 'p': return FixedText(v * 100, prec < 0 ? 2 : prec, true) + " %";
        case 'C':
        case 'c': {
            std::string t = FixedText(std::fabs(v), prec < 0 ? 2 : prec, true);
            return (v < 0 ? "-\xC2\xA4" : "\xC2\xA4") + t;
        }
        case 'E':
        case 'e': return Exponential(v, prec < 0 ? 6 : prec, k == 'E', 3, true);
        case 'G':
        case 'g': {
            // Both a missing precision and an explicit 0 select the shortest form.
            if (prec <= 0) return isInt ? std::to_string(a.integer) : Shortest(v);
            char buf[64];
            std::snprintf(buf, sizeof buf, "%.*G", prec, v);
            std::string s = buf;
            // The exponent is rewritten so that its letter follows the case of the specifier; it
            // keeps a sign and at least two digits. 1234567 with "g3" is printed as 1.23E+06 and
            // becomes "1.23e+06".
            if (std::size_t e = s.find('E'); e != std::string::npos) {
                int exp = std::atoi(s.c_str() + e + 1);
                std::string d = std::to_string(std::abs(exp));
                if (d.size() < 2) d.insert(d.begin(), '0');
                s = s.substr(0, e) + (k == 'G' ? "E" : "e") + (exp < 0 ? "-" : "+") + d;
            }
            return s;
        }
        default: throw FormatException("Format specifier was invalid.");
    }
}

}  // namespace

String String::FromUtf8(std::string_view s) { return String(utf::Utf8ToUtf16(s)); }

std::string String::ToUtf8() const { return utf::Utf16ToUtf8(m_Units); }

char16_t String::At(int index) const {
    if (index < 0 || index >= Length()) throw IndexOutOfRangeException("Index was outside the bounds of the array.");
    return m_Units[static_cast<std::size_t>(index)];
}

bool String::IsWhiteSpace(char16_t c) noexcept { return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0; }

Units String::Make(char16_t c, int count) {
    if (count < 0) throw ArgumentOutOfRangeException("count", "Non-negative number required.");
    return Units(static_cast<std::size_t>(count), c);
}

// A start equal to the size is valid when length is 0 and gives empty text.
Units String::Make(const std::vector<char16_t>& chars, int startIndex, int length) {
    if (startIndex < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
    if (length < 0) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    if (startIndex > static_cast<int>(chars.size()) - length) throw ArgumentOutOfRangeException("startIndex", kIndexRange);
    return Units(chars.begin() + startIndex, chars.begin() + startIndex + length);
}

std::vector<char16_t> String::ToCharArray(View s, int startIndex, int length) {
    if (startIndex < 0 || startIndex > static_cast<int>(s.size()) || startIndex > static_cast<int>(s.size()) - length)
        throw ArgumentOutOfRangeException("startIndex", kIndexRange);
    if (length < 0) throw ArgumentOutOfRangeException("length", kIndexRange);
    return std::vector<char16_t>(s.begin() + startIndex, s.begin() + startIndex + length);
}

// A start beyond the end makes the computed length negative, but the full form tests startIndex
// first, so the error names the start and not the length.
Units String::Substring(View s, int startIndex) { return Substring(s, startIndex, static_cast<int>(s.size()) - startIndex); }

Units String::Substring(View s, int startIndex, int length) {
    const int n = static_cast<int>(s.size());
    if (startIndex < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
    if (startIndex > n) throw ArgumentOutOfRangeException("startIndex", "startIndex cannot be larger than length of string.");
    if (length < 0) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    if (startIndex > n - length) throw ArgumentOutOfRangeException("length", "Index and length must refer to a location within the string.");
    return Units(s.substr(static_cast<std::size_t>(startIndex), static_cast<std::size_t>(length)));
}

Units String::Trim(View s, const std::vector<char16_t>* chars) { return TrimWith(s, chars, true, true); }
Units String::TrimStart(View s, const std::vector<char16_t>* chars) { return TrimWith(s, chars, true, false); }
Units String::TrimEnd(View s, const std::vector<char16_t>* chars) { return TrimWith(s, chars, false, true); }

// A missing string sorts before any text, even empty text, hence the 1.
int String::CompareTo(View s, const std::optional<Units>& other) {
    if (!other) return 1;
    return CultureCompare(s, *other, false);
}

// Works on single units, so a match has length 1. With no separators given, white space splits the
// text.
std::vector<Units> String::SplitChars(View s, const std::vector<char16_t>& separators, int count, int options) {
    return SplitWith(s, count, options, [&](std::size_t i) -> std::size_t {
        if (separators.empty()) return IsWhiteSpace(s[i]) ? 1 : 0;
        return std::find(separators.begin(), separators.end(), s[i]) != separators.end() ? 1 : 0;
    });
}

std::vector<Units> String::SplitStrings(View s, const std::vector<Units>& separators, int count, int options) {
    std::vector<Units> seps;
    // Empty separators are removed because a length of 0 means no match to SplitWith; one standing
    // early in the list would hide those after it.
    for (const Units& sep : separators)
        if (!sep.empty()) seps.push_back(sep);
    if (seps.empty()) {
        if (!separators.empty()) {
            // Only empty separators: nothing to split at.
            CheckSplitArgs(count, options);
            std::vector<Units> out;
            if (count > 0) AddPiece(out, s, options);
            return out;
        }
        return SplitChars(s, {}, count, options);
    }
    return SplitWith(s, count, options, [&](std::size_t i) -> std::size_t {
        // At a given position the earliest listed separator wins, not the longest. "a==b" with "="
        // before "==" gives "a", "" and "b"; the other order gives "a" and "b". Near the end
        // substr returns a shorter view, which simply fails to compare equal.
        for (const Units& sep : seps)
            if (s.substr(i, sep.size()) == sep) return sep.size();
        return 0;
    });
}

// The comparison kind decides only whether case counts; the match itself is unit by unit. The size
// test comes first, and an empty value is always a prefix.
bool String::StartsWith(View s, View value, int comparison) {
    CheckComparison(comparison);
    return value.size() <= s.size() && UnitsEqual(s.substr(0, value.size()), value, IgnoreCase(comparison));
}

bool String::EndsWith(View s, View value, int comparison) {
    CheckComparison(comparison);
    // The size test must stay ahead of the subtraction, which would wrap if value were longer than
    // s.
    return value.size() <= s.size() && UnitsEqual(s.substr(s.size() - value.size()), value, IgnoreCase(comparison));
}

int String::IndexOf(View s, char16_t c, int startIndex, int count) {
    CheckStartCount(s, startIndex, count);
    for (int i = startIndex; i < startIndex + count; ++i)
        if (s[static_cast<std::size_t>(i)] == c) return i;
    return -1;
}

int String::IndexOf(View s, View value, int startIndex, int count, int comparison) {
    CheckComparison(comparison);
    CheckStartCount(s, startIndex, count);
    // Empty text is found right at the start index, once the range has been validated.
    if (value.empty()) return startIndex;
    const bool ic = IgnoreCase(comparison);
    // The whole match has to lie inside the window, not just its first unit. Looking for "cd" in
    // "abcd" from 0 with count 3 tries positions 0 and 1 and returns -1.
    for (int i = startIndex; i + static_cast<int>(value.size()) <= startIndex + count; ++i)
        if (UnitsEqual(s.substr(static_cast<std::size_t>(i), value.size()), value, ic)) return i;
    return -1;
}

int String::IndexOfAny(View s, const std::vector<char16_t>& chars, int startIndex, int count) {
    CheckStartCount(s, startIndex, count);
    for (int i = startIndex; i < startIndex + count; ++i)
        if (std::find(chars.begin(), chars.end(), s[static_cast<std::size_t>(i)]) != chars.end()) return i;
    return -1;
}

namespace {
// Backward ranges: [startIndex - count + 1, startIndex], validated as the platform does.
void CheckBackward(View s, int startIndex, int count) {
    const int n = static_cast<int>(s.size());
    // Empty text accepts a start of -1 or 0, so callers may pass length - 1 without a special
    // case. They must then return before indexing, as the searches below do.
    if (n == 0) {
        if (startIndex != -1 && startIndex != 0) throw ArgumentOutOfRangeException("startIndex", kIndexRange);
        if (count < 0) throw ArgumentOutOfRangeException("count", kCountRange);
        return;
    }
    if (startIndex < 0 || startIndex >= n) throw ArgumentOutOfRangeException("startIndex", kIndexRange);
    // The lowest position reached is startIndex - count + 1. From start 2 a count of 3 ends at 0
    // and is accepted, while 4 would end at -1 and throws.
    if (count < 0 || startIndex - count + 1 < 0) throw ArgumentOutOfRangeException("count", kCountRange);
}
}  // namespace

int String::LastIndexOf(View s, char16_t c, int startIndex, int count) {
    CheckBackward(s, startIndex, count);
    if (s.empty()) return -1;
    for (int i = startIndex; i > startIndex - count; --i)
        if (s[static_cast<std::size_t>(i)] == c) return i;
    return -1;
}

int String::LastIndexOf(View s, View value, int startIndex, int count, int comparison) {
    CheckComparison(comparison);
    const int n = static_cast<int>(s.size());
    // A start one past the end is allowed for text searches, as the platform does.
    if (n > 0 && startIndex == n) {
        // Moving the start back and lowering the count together keeps the lower end in place. For
        // "abc" with start 3 and count 3, the lowest position is 1 both before and after.
        startIndex = n - 1;
        if (count > 0) --count;
    }
    CheckBackward(s, startIndex, count);
    // Empty text is found just after the start position, but no further than the end of the
    // string: in "abc" with start 2 the answer is 3.
    if (value.empty()) return std::min(startIndex + 1, n);
    if (s.empty()) return -1;
    const bool ic = IgnoreCase(comparison);
    const int lowest = startIndex - count + 1;
    // Begins where the last unit of value would fall on startIndex, so no match extends past the
    // start. In "abab" with start 3 and count 4, "ab" is first tried at 2 and found there.
    for (int i = startIndex - static_cast<int>(value.size()) + 1; i >= lowest; --i)
        if (i >= 0 && UnitsEqual(s.substr(static_cast<std::size_t>(i), value.size()), value, ic)) return i;
    return -1;
}

int String::LastIndexOfAny(View s, const std::vector<char16_t>& chars, int startIndex, int count) {
    CheckBackward(s, startIndex, count);
    if (s.empty()) return -1;
    for (int i = startIndex; i > startIndex - count; --i)
        if (std::find(chars.begin(), chars.end(), s[static_cast<std::size_t>(i)]) != chars.end()) return i;
    return -1;
}

bool String::Contains(View s, View value, int comparison) {
    return IndexOf(s, value, 0, static_cast<int>(s.size()), comparison) >= 0;
}

Units String::Normalize(View s, int form) {
    const UNormalizer2* n = Normalizer(form);
    UErrorCode status = U_ZERO_ERROR;
    const auto* src = reinterpret_cast<const UChar*>(s.data());
    // The first call has no buffer and only measures the result. A buffer overflow status is
    // therefore the expected outcome and is not treated as an error.
    int32_t len = unorm2_normalize(n, src, static_cast<int32_t>(s.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        throw ArgumentException("Invalid Unicode code point found in the string.", "strInput");
    Units out(static_cast<std::size_t>(len), u'\0');
    // The status must be cleared before the second call, because ICU functions do nothing when
    // handed a failure code.
    status = U_ZERO_ERROR;
    unorm2_normalize(n, src, static_cast<int32_t>(s.size()), reinterpret_cast<UChar*>(out.data()), len, &status);
    if (U_FAILURE(status)) throw ArgumentException("Invalid Unicode code point found in the string.", "strInput");
    return out;
}

bool String::IsNormalized(View s, int form) {
    const UNormalizer2* n = Normalizer(form);
    UErrorCode status = U_ZERO_ERROR;
    UBool r = unorm2_isNormalized(n, reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), &status);
    if (U_FAILURE(status)) throw ArgumentException("Invalid Unicode code point found in the string.", "strInput");
    return r != 0;
}

Units String::Remove(View s, int startIndex) {
    if (startIndex < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
    // The start must name an existing unit, so a start equal to the length throws here, although
    // Substring accepts it.
    if (startIndex >= static_cast<int>(s.size()))
        throw ArgumentOutOfRangeException("startIndex", "startIndex must be less than length of string.");
    return Units(s.substr(0, static_cast<std::size_t>(startIndex)));
}

Units String::Remove(View s, int startIndex, int count) {
    if (startIndex < 0) throw ArgumentOutOfRangeException("startIndex", "StartIndex cannot be less than zero.");
    if (count < 0) throw ArgumentOutOfRangeException("count", "Count cannot be less than zero.");
    // Also catches a start past the end: with length 3 and start 4 the right side is -1, so even a
    // count of 0 throws, and the error names count.
    if (count > static_cast<int>(s.size()) - startIndex)
        throw ArgumentOutOfRangeException("count", "Index and count must refer to a location within the string.");
    Units out(s.substr(0, static_cast<std::size_t>(startIndex)));
    out += s.substr(static_cast<std::size_t>(startIndex + count));
    return out;
}

// Width is counted in code units, and text already that wide is returned whole, never cut.
Units String::PadLeft(View s, int totalWidth, char16_t pad) {
    if (totalWidth < 0) throw ArgumentOutOfRangeException("totalWidth", "Non-negative number required.");
    Units out(s);
    if (static_cast<int>(out.size()) < totalWidth) out.insert(out.begin(), static_cast<std::size_t>(totalWidth) - out.size(), pad);
    return out;
}

Units String::PadRight(View s, int totalWidth, char16_t pad) {
    if (totalWidth < 0) throw ArgumentOutOfRangeException("totalWidth", "Non-negative number required.");
    Units out(s);
    if (static_cast<int>(out.size()) < totalWidth) out.append(static_cast<std::size_t>(totalWidth) - out.size(), pad);
    return out;
}

Units String::Replace(View s, char16_t oldChar, char16_t newChar) {
    Units out(s);
    std::replace(out.begin(), out.end(), oldChar, newChar);
    return out;
}

// The search resumes behind each match in the source, so inserted text is not searched again:
// replacing "aa" with "a" in "aaa" gives "aa". A missing newValue deletes the matches. An empty
// oldValue must be refused, since it would match without moving forward.
Units String::Replace(View s, View oldValue, const std::optional<Units>& newValue) {
    if (oldValue.empty()) throw ArgumentException("String cannot be of zero length.", "oldValue");
    Units out;
    std::size_t i = 0;
    for (;;) {
        std::size_t j = s.find(oldValue, i);
        if (j == View::npos) break;
        out += s.substr(i, j - i);
        if (newValue) out += *newValue;
        i = j + oldValue.size();
    }
    out += s.substr(i);
    return out;
}

Units String::Insert(View s, int startIndex, View value) {
    if (startIndex < 0 || startIndex > static_cast<int>(s.size()))
        throw ArgumentOutOfRangeException("startIndex", "startIndex cannot be larger than length of string.");
    Units out(s);
    out.insert(static_cast<std::size_t>(startIndex), value);
    return out;
}

namespace {
// Maps code points one to one and keeps the number of units unchanged. A valid surrogate pair is
// joined, mapped and split again; a half without its partner is copied as it stands.
template <class Map>
Units MapCase(View s, Map map) {
    Units out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            // The pair D801 DC28 gives 0x10000 + 0x400 + 0x28 = 0x10428. Its uppercase form
            // 0x10400 is split below into D801 DC00.
            UChar32 cp = 0x10000 + ((static_cast<UChar32>(c) - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            UChar32 m = map(cp);
            if (m < 0x10000) m = cp;  // keep the length
            m -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (m >> 10));
            out += static_cast<char16_t>(0xDC00 + (m & 0x3FF));
            ++i;
            continue;
        }
        UChar32 m = (c >= 0xD800 && c <= 0xDFFF) ? c : map(static_cast<UChar32>(c));
        // A mapping that would need two units is ignored and the original unit kept.
        out += m <= 0xFFFF ? static_cast<char16_t>(m) : c;
    }
    return out;
}
}  // namespace

Units String::ToUpper(View s) { return MapCase(s, [](UChar32 c) { return u_toupper(c); }); }
Units String::ToLower(View s) { return MapCase(s, [](UChar32 c) { return u_tolower(c); }); }

int String::Compare(const std::optional<Units>& a, const std::optional<Units>& b, int comparison) {
    CheckComparison(comparison);
    // A missing string equals another missing one and sorts before any present text.
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return CompareBy(*a, *b, comparison);
}

int String::Compare(const std::optional<Units>& a, int indexA, const std::optional<Units>& b, int indexB, int length,
                    int comparison) {
    CheckComparison(comparison);
    if (length < 0) throw ArgumentOutOfRangeException("length", "Length cannot be less than zero.");
    // Missing strings are settled before the indexes are looked at, so index errors arise only
    // when both texts exist. A negative length has already thrown by then.
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    if (indexA < 0) throw ArgumentOutOfRangeException("indexA", "Index was out of range. Must be non-negative and less than the size of the collection.");
    if (indexB < 0) throw ArgumentOutOfRangeException("indexB", "Index was out of range. Must be non-negative and less than the size of the collection.");
    if (static_cast<int>(a->size()) - indexA < 0) throw ArgumentOutOfRangeException("indexA", "Index was out of range. Must be non-negative and less than the size of the collection.");
    if (static_cast<int>(b->size()) - indexB < 0) throw ArgumentOutOfRangeException("indexB", "Index was out of range. Must be non-negative and less than the size of the collection.");
    // The length is cut to what remains, so asking for 10 units from index 3 of "hello" compares
    // 2. An index equal to the size compares empty text.
    int la = std::min(length, static_cast<int>(a->size()) - indexA);
    int lb = std::min(length, static_cast<int>(b->size()) - indexB);
    return CompareBy(View(*a).substr(static_cast<std::size_t>(indexA), static_cast<std::size_t>(la)),
                     View(*b).substr(static_cast<std::size_t>(indexB), static_cast<std::size_t>(lb)), comparison);
}

int String::CompareOrdinal(const std::optional<Units>& a, const std::optional<Units>& b) {
    if (!a || !b) return a ? 1 : (b ? -1 : 0);
    return OrdinalCompare(*a, *b, false);
}

int String::CompareOrdinal(const std::optional<Units>& a, int indexA, const std::optional<Units>& b, int indexB, int length) {
    // Kind 4 gives the raw unit difference, the same result as the form without indexes.
    return Compare(a, indexA, b, indexB, length, 4);
}

Units String::Format(View format, const std::vector<FormatArg>& args) {
    Units out;
    const std::size_t n = format.size();
    for (std::size_t i = 0; i < n;) {
        char16_t c = format[i];
        // A closing brace in literal text must be doubled. The brace that ends a placeholder is
        // consumed further down and never gets here.
        if (c == u'}') {
            if (i + 1 < n && format[i + 1] == u'}') {
                out += u'}';
                i += 2;
                continue;
            }
            throw FormatException(kBadFormat);
        }
        if (c != u'{') {
            out += c;
            ++i;
            continue;
        }
        if (i + 1 < n && format[i + 1] == u'{') {
            out += u'{';
            i += 2;
            continue;
        }
        // {index[,alignment][:format]}
        ++i;
        std::size_t start = i;
        long index = 0;
        while (i < n && format[i] >= u'0' && format[i] <= u'9') {
            index = index * 10 + (format[i] - u'0');
            // Stops long digit runs before the accumulator can overflow. The comparison with the
            // real argument count follows once the placeholder has been parsed.
            if (index > 1000000) throw FormatException(kBadFormat);
            ++i;
        }
        if (i == start) throw FormatException(kBadFormat);
        while (i < n && format[i] == u' ') ++i;
        long align = 0;
        if (i < n && format[i] == u',') {
            ++i;
            while (i < n && format[i] == u' ') ++i;
            bool neg = i < n && format[i] == u'-';
            if (neg) ++i;
            // Remembers where the digits begin, so that a comma or minus sign without a number is
            // rejected.
            std::size_t as = i;
            while (i < n && format[i] >= u'0' && format[i] <= u'9') {
                align = align * 10 + (format[i] - u'0');
                if (align > 1000000) throw FormatException(kBadFormat);
                ++i;
            }
            if (i == as) throw FormatException(kBadFormat);
            if (neg) align = -align;
            while (i < n && format[i] == u' ') ++i;
        }
        Units fmtText;
        if (i < n && format[i] == u':') {
            ++i;
            // The format text runs to the first closing brace and cannot contain braces, so
            // doubled braces are not an escape here.
            while (i < n && format[i] != u'}') {
                if (format[i] == u'{') throw FormatException(kBadFormat);
                fmtText += format[i++];
            }
        }
        // Rejects a placeholder that is cut off by the end of the text or has stray characters
        // after its index or alignment.
        if (i >= n || format[i] != u'}') throw FormatException(kBadFormat);
        ++i;
        if (index >= static_cast<long>(args.size()))
            throw FormatException("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        const FormatArg& a = args[static_cast<std::size_t>(index)];
        Units text;
        // A null argument becomes empty text, which is still padded. The format text has an effect
        // on numbers only.
        switch (a.kind) {
            case FormatArg::Kind::Null: break;
            case FormatArg::Kind::Text: text = a.text; break;
            case FormatArg::Kind::Integer:
            case FormatArg::Kind::Number: text = utf::Utf8ToUtf16(FormatNumber(a, utf::Utf16ToUtf8(fmtText))); break;
        }
        // The sign of the alignment picks the side: positive pads on the left, negative on the
        // right. Text longer than the width is not shortened.
        std::size_t width = static_cast<std::size_t>(align < 0 ? -align : align);
        if (text.size() < width) {
            if (align > 0)
                text.insert(text.begin(), width - text.size(), u' ');
            else
                text.append(width - text.size(), u' ');
        }
        out += text;
    }
    return out;
}

}  // namespace vanta::game
