#include "vanta/data/json_number.h"

#include <charconv>
#include <cmath>
#include <cstdint>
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

namespace {

std::size_t FormatSingleExact(float v, char* out) {
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    return FromScientific(buf, r.ptr, 7, out);
}

constexpr double kPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                             1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22, 1e23, 1e24, 1e25, 1e26, 1e27,
                             1e28, 1e29, 1e30, 1e31, 1e32, 1e33, 1e34, 1e35, 1e36, 1e37, 1e38, 1e39, 1e40, 1e41,
                             1e42, 1e43, 1e44, 1e45, 1e46, 1e47, 1e48, 1e49, 1e50, 1e51, 1e52, 1e53, 1e54};

inline double Scale(double a, int k) { return k >= 0 ? a * kPow10[k] : a / kPow10[-k]; }

}  // namespace

std::size_t FormatSingle(float v, char* out) {
    if (v == 0) {
        out[0] = '0';
        return 1;
    }
    // Seven significant digits: scale the exact value into [1e6, 1e7) and round.
    // The scaling is accurate to a few units of 1e-9; values that close to a
    // rounding tie take the exact path.
    const bool negative = v < 0;
    const double a = negative ? -double(v) : double(v);
    int e2;
    std::frexp(a, &e2);
    int exp10 = int(std::floor((e2 - 1) * 0.30102999566398120));
    double s = Scale(a, 6 - exp10);
    if (s >= 1e7) {
        ++exp10;
        s = Scale(a, 6 - exp10);
    } else if (s < 1e6) {
        --exp10;
        s = Scale(a, 6 - exp10);
    }
    const double whole = std::floor(s);
    const double frac = s - whole;
    if (!(s >= 1e6 && s < 1e7) || std::fabs(frac - 0.5) < 1e-6) return FormatSingleExact(v, out);
    auto n = static_cast<std::uint32_t>(whole) + (frac > 0.5 ? 1u : 0u);
    if (n == 10000000u) {
        n = 1000000u;
        ++exp10;
    }
    char digits[8];
    for (int i = 6; i >= 0; --i) {
        digits[i] = char('0' + n % 10);
        n /= 10;
    }
    int count = 7;
    while (count > 1 && digits[count - 1] == '0') --count;
    return Layout(negative, digits, count, exp10, 7, out);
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
