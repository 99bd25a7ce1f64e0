/*
 * Makes the keys and check words that Protected stores with each value, and converts doubles to
 * fixed point. Set takes a new key and then a check word; value() computes the word again and
 * compares. Both mix in one seed drawn per process, so stored words mean nothing in another
 * process.
 */
#include "vanta/data/protected_number.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <random>

namespace vanta {

namespace {

std::uint64_t Mix(std::uint64_t z) {
    z += 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t ProcessSeed() {
    static const std::uint64_t seed = [] {
        std::random_device rd;
        return (std::uint64_t(rd()) << 32) ^ rd();
    }();
    return seed;
}

template <class R>
R Saturate(double v, double scale) {
    const double s = std::nearbyint(v * scale);
    if (!(s == s)) return 0;
    // For 64 bits, double(max) rounds up to 2^63, which R cannot hold; >= stops that value before
    // the cast.
    if (s >= double(std::numeric_limits<R>::max())) return std::numeric_limits<R>::max();
    if (s <= double(std::numeric_limits<R>::min())) return std::numeric_limits<R>::min();
    return static_cast<R>(s);
}

}  // namespace

Fixed32 Fixed32::FromDouble(double v) { return Fixed32{Saturate<std::int32_t>(v, 65536.0)}; }

Fixed64 Fixed64::FromDouble(double v) { return Fixed64{Saturate<std::int64_t>(v, 4294967296.0)}; }

namespace protected_detail {

std::uint64_t NextKey() noexcept {
    static std::atomic<std::uint64_t> counter{0};
    return Mix(ProcessSeed() + counter.fetch_add(1, std::memory_order_relaxed) * 0xD1B54A32D192ED03ull);
}

std::uint64_t CheckWord(std::uint64_t plain, std::uint64_t key) noexcept {
    // The key is rotated because plain ^ key alone would equal the scrambled word.
    return Mix(plain ^ ((key << 17) | (key >> 47)) ^ ProcessSeed());
}

void ThrowChanged() { throw ValueChangedException("Value was changed."); }

}  // namespace protected_detail

}  // namespace vanta
