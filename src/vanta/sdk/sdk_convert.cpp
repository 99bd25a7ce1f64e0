/*
 * Turns a JSON value into text, an integer, a float or a boolean by switching on its kind. Strings
 * pass through small locale-independent parsers, which trim white space and then demand that the
 * whole rest be consumed. Null and undefined give the empty or zero value of the target, while
 * unusable text, arrays and objects throw, except in the text conversion, which accepts every
 * kind. No state is kept between calls.
 */
#include "vanta/sdk/sdk_convert.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/exceptions.h"

namespace vanta::external::convert {

namespace {

constexpr const char* kBadFormat = "Input string was not in a correct format.";
constexpr const char* kInt32Range = "Value was either too large or too small for an Int32.";

// Returns a view into the caller's characters, so the result is valid only as long as they are.
// Only these six ASCII characters count as space.
std::string_view Trim(std::string_view s) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!s.empty() && space(s.front())) s.remove_prefix(1);
    while (!s.empty() && space(s.back())) s.remove_suffix(1);
    return s;
}

std::int32_t FromDouble(double d) {
    // NaN compares false against both bounds, so without this test it would reach the cast, whose
    // result would be undefined.
    if (std::isnan(d)) throw OverflowException(kInt32Range);
    double r = std::nearbyint(d);  // the default rounding mode: halves to even
    // The range is tested after rounding: 2147483647.4 becomes 2147483647 and passes, while
    // 2147483647.5 rounds to the even 2147483648 and throws. Infinities fail here too.
    if (r < -2147483648.0 || r > 2147483647.0) throw OverflowException(kInt32Range);
    return static_cast<std::int32_t>(r);
}

std::int32_t ParseInt(std::string_view text) {
    std::string_view s = Trim(text);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Catches empty text, blank text and a lone sign. A space after the sign, as in "- 5", fails
    // in the digit loop instead.
    if (s.empty()) throw FormatException(kBadFormat);
    std::int64_t value = 0;
    for (char c : s) {
        if (c < '0' || c > '9') throw FormatException(kBadFormat);
        value = value * 10 + (c - '0');
        // The limit is one above the largest Int32 so that the digits of -2147483648 get through.
        // Testing after each digit also keeps the 64-bit accumulator from overflowing, however
        // long the text is.
        if (value > 2147483648LL) throw OverflowException(kInt32Range);
    }
    if (negative) value = -value;
    // Only a positive 2147483648 can still be too large here: "-2147483648" has been negated and
    // fits, "2147483648" throws.
    if (value > std::numeric_limits<std::int32_t>::max()) throw OverflowException(kInt32Range);
    return static_cast<std::int32_t>(value);
}

double ParseDouble(std::string_view text) {
    std::string_view s = Trim(text);
    // std::from_chars does not accept a leading plus, so one is removed by hand; a second one is
    // rejected on the next line.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') throw FormatException(kBadFormat);
    double d = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), d);
    // The number must reach the end of the text, so "1.5x" and "1,5" are format errors. Text with
    // no number at all fails here as well, since end then stays at the start.
    if (end != s.data() + s.size()) throw FormatException(kBadFormat);
    if (ec == std::errc::result_out_of_range) return s.front() == '-' ? -HUGE_VAL : HUGE_VAL;
    if (ec != std::errc()) throw FormatException(kBadFormat);
    return d;
}

// Folds only A to Z, independent of the locale, which is enough for the two words it is compared
// with.
bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

[[noreturn]] void NotConvertible() { throw FormatException("An array or object cannot be converted to a number."); }

}  // namespace

std::string ToText(const JsonValue& v) {
    switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Undefined: return {};
        case JsonKind::Boolean: return v.AsBoolean() ? "true" : "false";
        case JsonKind::Decimal:
        case JsonKind::Char:
        case JsonKind::String: return std::string(v.AsString());
        case JsonKind::Array: {
            std::string out;
            bool first = true;
            for (const JsonValue& item : v.items()) {
                // A flag is used instead of testing out for emptiness because an element's text
                // may be empty: [null,1] gives ",1". Nested arrays flatten, so [1,[2,3]] gives
                // "1,2,3".
                if (!first) out += ',';
                first = false;
                out += ToText(item);
            }
            return out;
        }
        case JsonKind::Object: return "[object Object]";
        default: return v.ToString();  // numbers: their JSON text
    }
}

std::int32_t ToInt32(const JsonValue& v) {
    switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Undefined: return 0;
        case JsonKind::Boolean: return v.AsBoolean() ? 1 : 0;
        case JsonKind::Int32: return v.AsInt32();
        case JsonKind::UInt32:
        case JsonKind::Int64:
        case JsonKind::UInt64:
            try {
                return v.AsInt32();
            } catch (const OverflowException&) {
                // Replaces the accessor's own message, so that every overflow from this conversion
                // carries the same text.
                throw OverflowException(kInt32Range);
            }
        case JsonKind::Single:
        case JsonKind::Double: return FromDouble(v.AsDouble());
        // A decimal is rounded like any other number, so decimal 2.5 gives 2, whereas the string
        // "2.5" goes to ParseInt and is a format error.
        case JsonKind::Decimal: return FromDouble(ParseDouble(v.AsString()));
        case JsonKind::Char:
        case JsonKind::String: return ParseInt(v.AsString());
        case JsonKind::Array:
        case JsonKind::Object: NotConvertible();
    }
    NotConvertible();
}

float ToSingle(const JsonValue& v) {
    switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Undefined: return 0.0f;
        case JsonKind::Boolean: return v.AsBoolean() ? 1.0f : 0.0f;
        case JsonKind::Single: return v.AsSingle();
        case JsonKind::Int32:
        case JsonKind::UInt32:
        case JsonKind::Int64:
        case JsonKind::UInt64:
        // Narrowing keeps about seven significant digits: the integer 16777217 becomes 16777216.
        case JsonKind::Double: return static_cast<float>(v.AsDouble());
        case JsonKind::Decimal:
        case JsonKind::Char:
        case JsonKind::String: return static_cast<float>(ParseDouble(v.AsString()));
        case JsonKind::Array:
        case JsonKind::Object: NotConvertible();
    }
    NotConvertible();
}

bool ToBoolean(const JsonValue& v) {
    switch (v.kind()) {
        case JsonKind::Null:
        case JsonKind::Undefined: return false;
        case JsonKind::Boolean: return v.AsBoolean();
        case JsonKind::Char:
        case JsonKind::String: {
            std::string_view s = Trim(v.AsString());
            // Only the two words are accepted, so " TRUE " is true but the string "1" throws,
            // although the number 1 is true.
            if (EqualsIgnoreCase(s, "true")) return true;
            if (EqualsIgnoreCase(s, "false")) return false;
            throw FormatException("String was not recognized as a valid Boolean.");
        }
        case JsonKind::Array:
        case JsonKind::Object: throw FormatException("An array or object cannot be converted to a Boolean.");
        // NaN counts as true, because it compares unequal to zero.
        default: return v.AsDouble() != 0.0;
    }
}

}  // namespace vanta::external::convert
