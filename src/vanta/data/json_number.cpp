#include "vanta/data/json_number.h"

#include <charconv>
#include <cstring>

namespace vanta::json_detail {

namespace {

// Lays out the significant digits `d` (n of them, no trailing zeros) with decimal
// exponent `exp` (value = d[0].d[1..] x 10^exp) the way the general format does:
// fixed notation when -5 < exp < precision, else d.dddE+XX.
std::size_t Layout(bool negative, const char* d, int n, int exp, int precision, char* out) {
    char* p = out;
    if (negative) *p++ = '-';
    if (exp > -5 && exp < precision) {
        if (exp >= 0) {
            const int whole = exp + 1;
            for (int i = 0; i < whole; ++i) *p++ = i < n ? d[i] : '0';
            if (n > whole) {
                *p++ = '.';
                for (int i = whole; i < n; ++i) *p++ = d[i];
            }
        } else {
            *p++ = '0';
            *p++ = '.';
            for (int i = 0; i < -exp - 1; ++i) *p++ = '0';
            for (int i = 0; i < n; ++i) *p++ = d[i];
        }
    } else {
        *p++ = d[0];
        if (n > 1) {
            *p++ = '.';
            for (int i = 1; i < n; ++i) *p++ = d[i];
        }
        *p++ = 'E';
        *p++ = exp < 0 ? '-' : '+';
        int e = exp < 0 ? -exp : exp;
        if (e >= 100) {
            *p++ = char('0' + e / 100);
            e %= 100;
        }
        *p++ = char('0' + e / 10);
        *p++ = char('0' + e % 10);
    }
    return std::size_t(p - out);
}

// Splits scientific text "[-]d[.ddd]e[+-]XX" into digits and exponent.
std::size_t FromScientific(const char* s, const char* end, int precision, char* out) {
    bool negative = false;
    if (*s == '-') {
        negative = true;
        ++s;
    }
    char digits[40];
    int n = 0;
    const char* q = s;
    for (; q < end && *q != 'e'; ++q)
        if (*q != '.') digits[n++] = *q;
    int exp = 0;
    std::from_chars(q + 1 + (q[1] == '+'), end, exp);
    while (n > 1 && digits[n - 1] == '0') --n;
    return Layout(negative, digits, n, exp, precision, out);
}

int SignificantDigits(const char* s, const char* end) {
    int n = 0;
    for (const char* q = s; q < end && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') ++n;
    return n;
}

}  // namespace

std::size_t FormatSingle(float v, char* out) {
    if (v == 0) {
        out[0] = '0';
        return 1;
    }
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    return FromScientific(buf, r.ptr, 7, out);
}

std::size_t FormatDouble(double v, char* out) {
    if (v == 0) {
        out[0] = '0';
        return 1;
    }
    char buf[48];
    // The shortest round-trip digits are the 15-digit rounding whenever there are at
    // most 15 of them (a double resolves finer than 15-digit steps).
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    if (SignificantDigits(buf, r.ptr) > 15) r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
    return FromScientific(buf, r.ptr, 15, out);
}

}  // namespace vanta::json_detail
