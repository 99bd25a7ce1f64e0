// Protected numeric values: the value is kept scrambled in memory beside a check
// word, so a memory editor that changes the stored bits is caught on the next read
// ("Value was changed."). An anti-tamper measure, not cryptography.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "platform/core/exceptions.h"

namespace vanta {

VANTA_EXCEPTION(ValueChangedException, Exception);

// Fixed-point numbers: 16.16 in 32 bits and 32.32 in 64 bits.
struct Fixed32 {
    std::int32_t raw = 0;
    static constexpr Fixed32 FromRaw(std::int32_t r) { return Fixed32{r}; }
    static Fixed32 FromDouble(double v);
    constexpr double ToDouble() const { return raw / 65536.0; }
    friend constexpr bool operator==(Fixed32, Fixed32) = default;
};

struct Fixed64 {
    std::int64_t raw = 0;
    static constexpr Fixed64 FromRaw(std::int64_t r) { return Fixed64{r}; }
    static Fixed64 FromDouble(double v);
    constexpr double ToDouble() const { return static_cast<double>(raw) / 4294967296.0; }
    friend constexpr bool operator==(Fixed64, Fixed64) = default;
};

namespace protected_detail {
std::uint64_t NextKey() noexcept;
std::uint64_t CheckWord(std::uint64_t plain, std::uint64_t key) noexcept;
[[noreturn]] void ThrowChanged();
}  // namespace protected_detail

template <class T>
class Protected {
    static_assert(sizeof(T) <= 8 && std::is_trivially_copyable_v<T>);

public:
    using value_type = T;

    Protected() : Protected(T{}) {}
    Protected(T value) { Set(value); }  // NOLINT: converts like the plain number

    // Raises ValueChangedException("Value was changed.") when the stored bits no
    // longer match their check word.
    T value() const {
        const std::uint64_t plain = m_Scrambled ^ m_Key;
        if (protected_detail::CheckWord(plain, m_Key) != m_Check) protected_detail::ThrowChanged();
        T v;
        std::memcpy(static_cast<void*>(&v), &plain, sizeof(T));
        return v;
    }
    operator T() const { return value(); }  // NOLINT

    // Re-keys on every store, so equal values do not look alike in memory.
    void Set(T v) {
        std::uint64_t plain = 0;
        std::memcpy(&plain, &v, sizeof(T));
        m_Key = protected_detail::NextKey();
        m_Scrambled = plain ^ m_Key;
        m_Check = protected_detail::CheckWord(plain, m_Key);
    }
    Protected& operator=(T v) {
        Set(v);
        return *this;
    }

private:
    std::uint64_t m_Scrambled = 0;
    std::uint64_t m_Key = 0;
    std::uint64_t m_Check = 0;
};

using ProtectedInt8 = Protected<std::int8_t>;
using ProtectedUInt8 = Protected<std::uint8_t>;
using ProtectedInt16 = Protected<std::int16_t>;
using ProtectedUInt16 = Protected<std::uint16_t>;
using ProtectedInt32 = Protected<std::int32_t>;
using ProtectedUInt32 = Protected<std::uint32_t>;
using ProtectedInt64 = Protected<std::int64_t>;
using ProtectedUInt64 = Protected<std::uint64_t>;
using ProtectedFixed32 = Protected<Fixed32>;
using ProtectedFixed64 = Protected<Fixed64>;
// The general number.
using ProtectedNumber = Protected<double>;

}  // namespace vanta
