/*
 * Turns bool, integer, floating-point and string arguments into text, either singly or inside a
 * composite format with numbered placeholders. FormatComposite parses the braces and sends each
 * item through FormatItem, which picks the conversion by the argument's held type and hands
 * numbers to FormatNumber. Numeric specifiers mostly work on a Decimal, a string of digits with a
 * power-of-ten exponent, so rounding and digit placement are string edits and not float
 * arithmetic. The usual path is FromInt or FromDouble, then a rounding step, then Split to lay out
 * the integer and fraction digits. Malformed formats and unknown specifiers end in a
 * FormatException.
 */
#include "platform/core/format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/core/exceptions.h"
#include "platform/core/utf.h"

namespace vanta {

namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kBadIndex =
    "Index (zero based) must be greater than or equal to zero and less than the size of the argument list.";
constexpr const char* kBadSpecifier = "Format specifier was invalid.";

// A decimal number: digits[0].digits[1..] x 10^exp. Zero is digits "0", exp 0.
struct Decimal {
    bool negative = false;
    std::string digits = "0";
    // Power of ten of the first digit, not of the last: 1200 is digits "12" with exp 3, and 0.05
    // is digits "5" with exp -2.
    int exp = 0;
    bool isZero() const { return digits == "0"; }
};

// Restores the normal form that isZero and the rounding code rely on: no leading or trailing
// zeros, and zero as the single digit "0". Each leading zero removed lowers exp by one, because
// exp belongs to the first digit; trailing zeros go without touching it.
void Trim(Decimal& d) {
    std::size_t nz = d.digits.find_first_not_of('0');
    if (nz == std::string::npos) {
        d.digits = "0";
        d.exp = 0;
        return;
    }
    if (nz) {
        d.digits.erase(0, nz);
        d.exp -= int(nz);
    }
    std::size_t last = d.digits.find_last_not_of('0');
    d.digits.resize(last + 1);
}

// Reads to_chars output such as "1.5e+02" into digits "15" and exp 2. The point is dropped because
// its place is fixed after the first digit.
Decimal FromScientific(const char* s, const char* end, bool negative) {
    Decimal d;
    d.negative = negative;
    d.digits.clear();
    const char* p = s;
    for (; p < end && *p != 'e'; ++p)
        if (*p != '.') d.digits.push_back(*p);
    int e = 0;
    // from_chars accepts a minus but no plus, so a '+' after the 'e' has to be stepped over.
    if (p < end) std::from_chars(p + 1 + (p[1] == '+'), end, e);
    d.exp = e;
    Trim(d);
    return d;
}

// Exact enough for rounding decisions: 40 digits past the shortest form.
Decimal FromDouble(double v, bool shortest, bool isFloat = false) {
    // The longest text has one digit, the point, 60 fraction digits and an exponent such as
    // "e+308", 67 characters in all, so the buffer cannot run out.
    char buf[128];
    bool neg = std::signbit(v);
    double a = std::fabs(v);
    std::to_chars_result r;
    if (shortest)
        r = isFloat ? std::to_chars(buf, buf + sizeof buf, float(a), std::chars_format::scientific)
                    : std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
    else
        r = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, 60);
    Decimal d = FromScientific(buf, r.ptr, neg);
    // Negative zero prints without a sign.
    if (d.isZero()) d.negative = false;
    return d;
}

Decimal FromInt(std::int64_t v) {
    Decimal d;
    d.negative = v < 0;
    // Negating in unsigned arithmetic keeps the smallest int64 valid, whose magnitude does not fit
    // in a signed 64-bit value.
    std::uint64_t a = v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v);
    d.digits = std::to_string(a);
    d.exp = int(d.digits.size()) - 1;
    Trim(d);
    return d;
}

// Keeps n significant digits, rounding half away from zero.
void RoundSignificant(Decimal& d, int n) {
    if (d.isZero()) return;
    if (n < 0) {
        d = Decimal{};
        return;
    }
    if (int(d.digits.size()) <= n) return;
    bool up = d.digits[n] >= '5';
    d.digits.resize(n);
    if (up) {
        int i = n - 1;
        while (i >= 0 && d.digits[i] == '9') d.digits[i--] = '0';
        // The carry ran through every kept digit: 99.5 to two digits turns "99" into "00", then
        // "100" with exp one higher, which Trim shortens to "1" with exp 2.
        if (i < 0) {
            d.digits.insert(d.digits.begin(), '1');
            d.exp += 1;
        } else {
            ++d.digits[i];
        }
    }
    // Nothing was kept and nothing carried. Resetting the whole value also clears the sign, so
    // -0.001 with two fraction digits prints "0.00".
    if (d.digits.empty()) {
        d = Decimal{};
        return;
    }
    bool neg = d.negative;
    Trim(d);
    d.negative = neg && !d.isZero();
}

// There are exp + 1 digits before the point. For 123.456 and two fraction digits that gives 2 + 1
// + 2 = 5 significant digits, "12346".
void RoundFraction(Decimal& d, int fractionDigits) { RoundSignificant(d, d.exp + 1 + fractionDigits); }

// Expects bare digits without a sign, since it places commas by counting the digits left to the
// right: "1234567" gives "1,234,567".
std::string GroupThousands(const std::string& intPart) {
    std::string out;
    int n = int(intPart.size());
    for (int i = 0; i < n; ++i) {
        out.push_back(intPart[i]);
        int left = n - 1 - i;
        if (left > 0 && left % 3 == 0) out.push_back(',');
    }
    return out;
}

// Integer and fraction digit strings of an already rounded decimal.
void Split(const Decimal& d, int fractionDigits, std::string& intPart, std::string& frac) {
    intPart.clear();
    frac.clear();
    if (d.isZero()) {
        intPart = "0";
        frac.assign(fractionDigits, '0');
        return;
    }
    int n = int(d.digits.size());
    // Walks the powers of ten down from exp to 0 and fills places beyond the stored digits with
    // '0', which brings back the zeros Trim removed.
    for (int pos = d.exp; pos >= 0; --pos) {
        int idx = d.exp - pos;
        intPart.push_back(idx < n ? d.digits[idx] : '0');
    }
    if (intPart.empty()) intPart = "0";
    for (int k = 1; k <= fractionDigits; ++k) {
        // A negative index is a zero between the point and the first digit: 0.05 has exp -2, so k
        // = 1 gives index -1 and '0', and k = 2 gives index 0 and '5'.
        int idx = d.exp + k;
        frac.push_back(idx >= 0 && idx < n ? d.digits[idx] : '0');
    }
}

std::string Fixed(Decimal d, int fractionDigits, bool group) {
    RoundFraction(d, fractionDigits);
    std::string ip, fp;
    Split(d, fractionDigits, ip, fp);
    std::string out = d.negative ? "-" : "";
    out += group ? GroupThousands(ip) : ip;
    if (fractionDigits > 0) out += "." + fp;
    return out;
}

std::string Exponent(int e, int minDigits, bool upper, bool plusSign) {
    std::string out(1, upper ? 'E' : 'e');
    if (e < 0) out.push_back('-');
    else if (plusSign) out.push_back('+');
    std::string ds = std::to_string(std::abs(e));
    if (int(ds.size()) < minDigits) out.append(minDigits - ds.size(), '0');
    return out + ds;
}

// One digit stands before the point, hence precision + 1 significant digits. 1234.5 with precision
// 2 becomes "1.23E+003".
std::string Scientific(Decimal d, int precision, bool upper) {
    RoundSignificant(d, precision + 1);
    std::string out = d.negative ? "-" : "";
    out.push_back(d.digits[0]);
    if (precision > 0) {
        out.push_back('.');
        for (int k = 1; k <= precision; ++k) out.push_back(k < int(d.digits.size()) ? d.digits[k] : '0');
    }
    return out + Exponent(d.isZero() ? 0 : d.exp, 3, upper, true);
}

// General form: significant digits, scientific when the exponent is >= the
// precision or below -4, without trailing zeros.
std::string General(Decimal d, int precision, bool upper) {
    // Rounding comes before the choice of notation because a carry can raise the exponent:
    // 999999.6 at six digits becomes 1 with exp 6 and prints as "1E+06".
    if (precision > 0) RoundSignificant(d, precision);
    std::string out = d.negative ? "-" : "";
    if (d.exp >= precision || d.exp < -4) {
        out.push_back(d.digits[0]);
        if (d.digits.size() > 1) out += "." + d.digits.substr(1);
        return out + Exponent(d.exp, 2, upper, true);
    }
    // Just enough fraction digits to show every stored digit: "125" with exp 0 needs two and gives
    // "1.25", while "12" with exp 3 needs none and gives "1200".
    int fraction = std::max(0, int(d.digits.size()) - 1 - d.exp);
    std::string ip, fp;
    Split(d, fraction, ip, fp);
    out += ip;
    if (!fp.empty()) out += "." + fp;
    return out;
}

// Returns true when it has written the text. These values must be caught before FromDouble, which
// expects digits.
bool NonFinite(double v, std::string& out) {
    if (std::isnan(v)) out = "NaN";
    else if (std::isinf(v)) out = v > 0 ? "Infinity" : "-Infinity";
    else return false;
    return true;
}

// FormatItem fills this by position, so the field order matters. i and intBits count when isInt is
// set, d otherwise.
struct Number {
    bool isInt = false;
    bool isFloat = false;
    std::int64_t i = 0;
    int intBits = 32;
    double d = 0;
};

// Custom digit patterns: 0 and # placeholders, '.', ',' grouping, '%', quoted or
// escaped literals before and after the digits.
std::string CustomPattern(const Number& num, std::string_view spec) {
    std::size_t semi = spec.find(';');
    // Just the section before the first ';' is used; without one, npos makes substr take the whole
    // pattern.
    std::string_view pat = spec.substr(0, semi);
    std::string prefix, suffix;
    int minInt = 0, minFrac = 0, maxFrac = 0;
    bool group = false, percent = false, seenDigit = false, inFrac = false, seenPoint = false;
    for (std::size_t k = 0; k < pat.size(); ++k) {
        char c = pat[k];
        // Literals go before the number until the first placeholder or point, and after it from
        // then on.
        std::string* lit = seenDigit ? &suffix : &prefix;
        if (c == '\'' || c == '"') {
            std::size_t close = pat.find(c, k + 1);
            if (close == std::string_view::npos) close = pat.size();
            lit->append(pat.substr(k + 1, close - k - 1));
            k = close;
        } else if (c == '\\' && k + 1 < pat.size()) {
            lit->push_back(pat[++k]);
        } else if (c == '0' || c == '#') {
            seenDigit = true;
            if (inFrac) {
                ++maxFrac;
                // The last '0' fixes how many fraction digits must stay, so "0.0#" keeps at least
                // one and at most two.
                if (c == '0') minFrac = maxFrac;
            } else if (c == '0') {
                ++minInt;
            }
        } else if (c == '.' && !seenPoint) {
            seenPoint = inFrac = true;
            seenDigit = true;
        } else if (c == ',' && !inFrac) {
            group = true;
        } else if (c == '%') {
            percent = true;
            lit->push_back('%');
        } else {
            lit->push_back(c);
        }
    }
    Decimal d = num.isInt ? FromInt(num.i) : FromDouble(num.d, false);
    // Multiplies by 100 by moving the exponent, without rounding error: 0.256 with "0.0%" gives
    // "25.6%".
    if (percent && !d.isZero()) d.exp += 2;
    RoundFraction(d, maxFrac);
    std::string ip, fp;
    Split(d, maxFrac, ip, fp);
    while (int(fp.size()) > minFrac && fp.back() == '0') fp.pop_back();
    // Without a '0' before the point a lone zero is left out, so "#.##" shows 0.5 as ".5".
    if (ip == "0" && minInt == 0) ip.clear();
    // Padding comes before grouping, so the added zeros get commas too: 5 with "0,000" gives
    // "0,005".
    if (int(ip.size()) < minInt) ip.insert(0, minInt - ip.size(), '0');
    std::string out = d.negative ? "-" : "";
    out += prefix;
    out += group ? GroupThousands(ip) : ip;
    if (!fp.empty()) out += "." + fp;
    out += suffix;
    return out;
}

// A standard specifier's precision builds a text of that many digits: past this
// a format (which may come from a downloaded language file) is refused.
constexpr int kMaxPrecision = 999;

std::string FormatNumber(const Number& num, std::string_view spec, std::string_view item) {
    std::string nonFinite;
    // NaN and the infinities ignore the specifier, so even an invalid one does not throw for them.
    if (!num.isInt && NonFinite(num.d, nonFinite)) return nonFinite;
    if (spec.empty()) {
        if (num.isInt) return std::to_string(num.i);
        return General(FromDouble(num.d, true, num.isFloat), num.isFloat ? 7 : 15, true);
    }
    char c = spec[0];
    // A standard specifier is one letter followed by nothing but digits; anything else, such as
    // "0.00", is read as a custom pattern.
    bool standard = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    int precision = -1;
    if (standard && spec.size() > 1) {
        const std::string_view digits = spec.substr(1);
        if (digits.find_first_not_of("0123456789") != std::string_view::npos) {
            standard = false;
        } else {
            int p = 0;
            auto r = std::from_chars(digits.data(), digits.data() + digits.size(), p);
            // from_chars reports a number too large for int through ec, so very long precisions
            // are refused along with those over the limit.
            if (r.ec != std::errc() || p > kMaxPrecision)
                throw FormatException("Format item '" + std::string(item) + "' has a precision above " +
                                      std::to_string(kMaxPrecision) + ".");
            precision = p;
        }
    }
    if (!standard) return CustomPattern(num, spec);
    bool upper = c >= 'A' && c <= 'Z';
    // The 60-digit expansion is used here so that rounding sees the stored binary value: 2.675 is
    // held slightly below that, and "F2" gives "2.67".
    Decimal dec = num.isInt ? FromInt(num.i) : FromDouble(num.d, false);
    // Setting bit 0x20 folds an ASCII letter to lower case; upper keeps the original case for the
    // output.
    switch (c | 0x20) {
        case 'd': {
            if (!num.isInt) throw FormatException(kBadSpecifier);
            std::string digits = dec.isZero() ? "0" : std::to_string(num.i < 0 ? 0 - std::uint64_t(num.i) : std::uint64_t(num.i));
            // Precision counts digits without the sign: -42 with "D5" gives "-00042".
            if (precision > int(digits.size())) digits.insert(0, precision - digits.size(), '0');
            return (num.i < 0 ? "-" : "") + digits;
        }
        case 'x': {
            if (!num.isInt) throw FormatException(kBadSpecifier);
            // A 32-bit value is cut to 32 bits first; otherwise sign extension would print -1 as
            // sixteen F digits instead of eight.
            std::uint64_t u = num.intBits == 32 ? std::uint64_t(std::uint32_t(num.i)) : std::uint64_t(num.i);
            char buf[32];
            auto r = std::to_chars(buf, buf + sizeof buf, u, 16);
            std::string digits(buf, r.ptr);
            if (upper)
                for (char& ch : digits) ch = char(std::toupper(static_cast<unsigned char>(ch)));
            if (precision > int(digits.size())) digits.insert(0, precision - digits.size(), '0');
            return digits;
        }
        case 'f': return Fixed(dec, precision < 0 ? 2 : precision, false);
        case 'n': return Fixed(dec, precision < 0 ? 2 : precision, true);
        case 'e': return Scientific(dec, precision < 0 ? 6 : precision, upper);
        case 'p': {
            if (!dec.isZero()) dec.exp += 2;
            return Fixed(dec, precision < 0 ? 2 : precision, true) + " %";
        }
        case 'c': {
            std::string s = Fixed(dec, precision < 0 ? 2 : precision, true);
            // The minus sign has to stand before the currency symbol, so it is taken off and put
            // back in front.
            return s[0] == '-' ? "-\xC2\xA4" + s.substr(1) : "\xC2\xA4" + s;
        }
        case 'g': {
            if (num.isInt) {
                if (precision <= 0) return std::to_string(num.i);
                return General(dec, precision, upper);
            }
            if (precision <= 0) return General(FromDouble(num.d, true, num.isFloat), num.isFloat ? 7 : 15, upper);
            return General(dec, precision, upper);
        }
        case 'r':
            if (num.isInt) return std::to_string(num.i);
            return General(FromDouble(num.d, true, num.isFloat), num.isFloat ? 7 : 15, upper);
        default: throw FormatException(kBadSpecifier);
    }
}

}  // namespace

std::string FormatDouble(double v) { return FormatValue(FormatArg(v), {}); }
std::string FormatFloat(float v) { return FormatValue(FormatArg(v), {}); }

namespace {

// `item` names the value's format in an error: the whole "{0:F2}" of a composite
// format, or the specifier alone.
std::string FormatItem(const FormatArg& arg, std::string_view spec, std::string_view item) {
    struct Visitor {
        std::string_view spec, item;
        std::string operator()(std::monostate) const { return {}; }
        std::string operator()(bool b) const { return b ? "True" : "False"; }
        std::string operator()(std::int32_t v) const { return FormatNumber({true, false, v, 32, 0}, spec, item); }
        std::string operator()(std::int64_t v) const { return FormatNumber({true, false, v, 64, 0}, spec, item); }
        std::string operator()(float v) const { return FormatNumber({false, true, 0, 0, double(v)}, spec, item); }
        std::string operator()(double v) const { return FormatNumber({false, false, 0, 0, v}, spec, item); }
        std::string operator()(const std::string& s) const { return s; }
    };
    return std::visit(Visitor{spec, item}, arg.value());
}

}  // namespace

std::string FormatValue(const FormatArg& arg, std::string_view spec) { return FormatItem(arg, spec, spec); }

// Scans once from left to right, copying plain text and replacing items. An exception discards the
// partial output.
std::string FormatComposite(std::string_view f, std::span<const FormatArg> args) {
    std::string out;
    out.reserve(f.size() + 16);
    std::size_t i = 0, n = f.size();
    while (i < n) {
        char c = f[i];
        if (c == '}') {
            if (i + 1 < n && f[i + 1] == '}') {
                out.push_back('}');
                i += 2;
                continue;
            }
            // A single '}' outside an item is an error; a literal one must be doubled.
            throw FormatException(kBadFormat);
        }
        if (c != '{') {
            out.push_back(c);
            ++i;
            continue;
        }
        if (i + 1 < n && f[i + 1] == '{') {
            out.push_back('{');
            i += 2;
            continue;
        }
        const std::size_t itemStart = i;
        ++i;
        // index
        std::size_t start = i;
        while (i < n && f[i] >= '0' && f[i] <= '9') ++i;
        // At least one digit is required, and the limit of six keeps atoi well within int range.
        if (i == start || i - start > 6) throw FormatException(kBadFormat);
        int index = std::atoi(std::string(f.substr(start, i - start)).c_str());
        while (i < n && f[i] == ' ') ++i;
        int align = 0;
        if (i < n && f[i] == ',') {
            ++i;
            while (i < n && f[i] == ' ') ++i;
            bool neg = false;
            if (i < n && f[i] == '-') {
                neg = true;
                ++i;
            }
            std::size_t as = i;
            while (i < n && f[i] >= '0' && f[i] <= '9') ++i;
            if (i == as || i - as > 6) throw FormatException(kBadFormat);
            align = std::atoi(std::string(f.substr(as, i - as)).c_str());
            if (neg) align = -align;
            while (i < n && f[i] == ' ') ++i;
        }
        std::string spec;
        if (i < n && f[i] == ':') {
            ++i;
            // Doubled braces stand for one literal brace inside the specifier, and the first
            // single '}' ends it. "{0:0}}}" therefore carries the specifier "0}".
            while (true) {
                if (i >= n) throw FormatException(kBadFormat);
                if (f[i] == '}') {
                    if (i + 1 < n && f[i + 1] == '}') {
                        spec.push_back('}');
                        i += 2;
                        continue;
                    }
                    break;
                }
                if (f[i] == '{') {
                    if (i + 1 < n && f[i + 1] == '{') {
                        spec.push_back('{');
                        i += 2;
                        continue;
                    }
                    throw FormatException(kBadFormat);
                }
                spec.push_back(f[i++]);
            }
        }
        if (i >= n || f[i] != '}') throw FormatException(kBadFormat);
        ++i;
        // Checked once the item has been parsed, so a malformed item reports its syntax error
        // before a missing argument.
        if (index >= int(args.size())) throw FormatException(kBadIndex);
        std::string text = FormatItem(args[index], spec, f.substr(itemStart, i - itemStart));
        // Alignment counts UTF-16 units, as the width of a text does everywhere else.
        int pad = std::abs(align) - int(utf::Utf16Length(text));
        // Positive alignment pads on the left and negative on the right: "ab" gives "   ab" for 5
        // and "ab   " for -5. Longer text is not cut.
        if (pad > 0 && align > 0) out.append(pad, ' ');
        out += text;
        if (pad > 0 && align < 0) out.append(pad, ' ');
    }
    return out;
}

}  // namespace vanta
