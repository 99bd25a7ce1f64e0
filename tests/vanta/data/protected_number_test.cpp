/*
 * Checks that the protected number types give back what was stored, keep it in memory in a form
 * that differs between two objects with the same number, and throw once that memory has been
 * altered. The round trips share one template. The other two tests go beneath the interface with
 * memcpy and view a ProtectedInt32 as three 64-bit words, so they depend on its size and layout.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "vanta/data/protected_number.h"

namespace vanta {
namespace {

// Covers construction, assignment over an earlier value, conversion to T and copying. The copy is
// const, so value() must be callable on a const object.
template <class P, class T>
void RoundTrip(T a, T b) {
    P p(a);
    EXPECT_EQ(p.value(), a);
    p = b;
    EXPECT_EQ(T(p), b);
    const P copy = p;
    EXPECT_EQ(copy.value(), b);
}

TEST(ProtectedNumber, HoldsEveryType) {
    RoundTrip<ProtectedInt8>(std::int8_t(-128), std::int8_t(127));
    RoundTrip<ProtectedUInt8>(std::uint8_t(0), std::uint8_t(255));
    RoundTrip<ProtectedInt16>(std::int16_t(-32768), std::int16_t(7));
    RoundTrip<ProtectedUInt16>(std::uint16_t(65535), std::uint16_t(1));
    RoundTrip<ProtectedInt32>(std::numeric_limits<std::int32_t>::min(), 42);
    RoundTrip<ProtectedUInt32>(0xFFFFFFFFu, 3u);
    RoundTrip<ProtectedInt64>(std::numeric_limits<std::int64_t>::min(), std::int64_t(-1));
    RoundTrip<ProtectedUInt64>(std::numeric_limits<std::uint64_t>::max(), std::uint64_t(0));
    RoundTrip<ProtectedNumber>(-0.5, 1e300);
    RoundTrip<ProtectedFixed32>(Fixed32::FromDouble(1.25), Fixed32::FromDouble(-3.5));
    RoundTrip<ProtectedFixed64>(Fixed64::FromDouble(1e6 + 0.25), Fixed64::FromRaw(-1));
    EXPECT_EQ(Fixed32::FromDouble(1.5).ToDouble(), 1.5);
    EXPECT_EQ(Fixed32::FromDouble(1e9).raw, std::numeric_limits<std::int32_t>::max());  // saturates
    EXPECT_EQ(Fixed64::FromDouble(-0.25).ToDouble(), -0.25);
}

TEST(ProtectedNumber, StoredBitsAreScrambled) {
    const ProtectedInt32 a(12345), b(12345);
    // The same value is stored differently, and not in the clear.
    EXPECT_NE(std::memcmp(&a, &b, sizeof a), 0);
    // The copy reads 24 bytes from the object, so ProtectedInt32 must be at least that large.
    std::uint64_t words[3];
    std::memcpy(words, &a, sizeof words);
    EXPECT_NE(words[0], 12345u);
}

TEST(ProtectedNumber, ChangedMemoryIsDetected) {
    for (int word = 0; word < 3; ++word) {
        SCOPED_TRACE(word);
        ProtectedInt32 p(100);
        std::uint64_t words[3];
        std::memcpy(words, &p, sizeof words);
        // One flipped bit in whichever word is chosen must be noticed, so the check has to cover
        // all three.
        words[word] ^= 1;  // what a memory editor does
        std::memcpy(static_cast<void*>(&p), words, sizeof words);
        try {
            (void)p.value();
            ADD_FAILURE() << "not detected";
        } catch (const ValueChangedException& e) {
            EXPECT_STREQ(e.what(), "Value was changed.");
        }
        p = 7;  // storing again repairs it
        EXPECT_EQ(p.value(), 7);
    }
}

}  // namespace
}  // namespace vanta
