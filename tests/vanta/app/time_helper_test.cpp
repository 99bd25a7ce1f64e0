/*
 * Checks a clock that follows the device until Sync gives it a server time, and from then on
 * reports that time plus the device time elapsed since. The fixture swaps the system clock for a
 * field that tests move by hand, so no test has to wait. The state behind the static calls
 * outlives a single test, which is why each one starts from a reset.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "platform/core/exceptions.h"
#include "vanta/app/time_helper.h"

using namespace vanta;
using namespace std::chrono_literals;

namespace {

// A device clock the test moves by hand.
class FakeClock : public ::testing::Test {
protected:
    using DateTime = TimeHelper::DateTime;
    using Ticks = TimeHelper::Ticks;

    void SetUp() override {
        TimeHelper::ResetForTests();
        // The source reads device at call time, so changing the field moves the clock. It captures
        // this, so TearDown has to reset the helper before the fixture goes away.
        TimeHelper::SetClockSource([this] { return device; });
    }
    void TearDown() override { TimeHelper::ResetForTests(); }

    // Ticks are counted at 1e7 per second, so 1'700'000'000.25 becomes 17'000'000'002'500'000.
    // Rounding keeps a product that lands just under a whole tick from losing one.
    static DateTime At(double secondsSinceEpoch) {
        return DateTime(Ticks(static_cast<std::int64_t>(std::llround(secondsSinceEpoch * 1e7))));
    }

    DateTime device = At(1'700'000'000.25);
};

}  // namespace

TEST(TimeHelperSystemClock, UnsyncedTimestampIsDeviceUnixTime) {
    TimeHelper::ResetForTests();
    // Two system clock reads bracket the timestamp because the second may roll over in between;
    // comparing with a single read would fail now and then.
    auto before = std::chrono::duration_cast<std::chrono::seconds>(
                      std::chrono::system_clock::now().time_since_epoch()).count();
    std::int32_t ts = TimeHelper::timestamp();
    auto after = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch()).count();
    EXPECT_GE(ts, before);
    EXPECT_LE(ts, after);
    EXPECT_FALSE(TimeHelper::synced());
}

TEST_F(FakeClock, UnsyncedReadsTheDeviceClock) {
    EXPECT_EQ(TimeHelper::timestamp(), 1'700'000'000);
    EXPECT_DOUBLE_EQ(TimeHelper::totalSeconds(), 1'700'000'000.25);
    EXPECT_EQ(TimeHelper::milliseconds(), 250);
    EXPECT_EQ(TimeHelper::now(), device);
}

TEST_F(FakeClock, SyncAdvancesServerTimeByDeviceElapsedTime) {
    TimeHelper::Sync(1'000'000);
    device += 2500ms;
    EXPECT_NEAR(TimeHelper::totalSeconds(), 1'000'002.5, 1e-6);
    EXPECT_EQ(TimeHelper::timestamp(), 1'000'002);
    EXPECT_NEAR(TimeHelper::totalMilliseconds(), 1'000'002'500.0, 1e-3);
    EXPECT_TRUE(TimeHelper::synced());
}

TEST_F(FakeClock, DeviceClockChangeAfterSyncShiftsNow) {
    TimeHelper::Sync(5000);
    DateTime before = TimeHelper::now();
    device += 1h;
    // now() follows the device difference in both directions: +1 h and then -2 h leave it one hour
    // before the first reading, so it can run backwards.
    EXPECT_EQ(TimeHelper::now() - before, Ticks(1h));
    device -= 2h;
    EXPECT_EQ(TimeHelper::now() - before, -Ticks(1h));
}

TEST_F(FakeClock, LaterSyncReplacesBothReferenceTimes) {
    TimeHelper::Sync(100);
    device += 10s;
    // Replacing both references gives 50 + 1 = 51; keeping the old device reference would give 50
    // + 11 = 61.
    TimeHelper::Sync(50);
    device += 1s;
    EXPECT_NEAR(TimeHelper::totalSeconds(), 51.0, 1e-9);
}

TEST_F(FakeClock, ComponentsAndTotalsOfTheSpan) {
    struct Case {
        double sync;
        std::int32_t hours, minutes, seconds, milliseconds;
        double totalMinutes, totalHours;
    };
    // Components wrap at the next larger unit while totals do not: 3723.5 s reads as 1 h, 2 min, 3
    // s and 500 ms, but as 62.058 total minutes.
    const Case cases[] = {
        {90000, 1, 0, 0, 0, 1500, 25},                      // 25 h after the epoch: UTC hour 1
        {3723.5, 1, 2, 3, 500, 62.058333333333, 1.034305555555},
        {86399.999, 23, 59, 59, 999, 1439.99998333, 23.9999997222},
        {0, 0, 0, 0, 0, 0, 0},
        {-3661, -1, -1, -1, 0, -61.016666666667, -1.016944444444},  // before the epoch: truncated toward zero
    };
    for (const auto& c : cases) {
        TimeHelper::Sync(c.sync);
        EXPECT_EQ(TimeHelper::hours(), c.hours) << c.sync;
        EXPECT_EQ(TimeHelper::minutes(), c.minutes) << c.sync;
        EXPECT_EQ(TimeHelper::seconds(), c.seconds) << c.sync;
        EXPECT_EQ(TimeHelper::milliseconds(), c.milliseconds) << c.sync;
        EXPECT_NEAR(TimeHelper::totalMinutes(), c.totalMinutes, 1e-6) << c.sync;
        EXPECT_NEAR(TimeHelper::totalHours(), c.totalHours, 1e-6) << c.sync;
    }
}

TEST_F(FakeClock, TimestampRangeAndOverflow) {
    struct Case {
        double sync;
        bool overflows;
        std::int32_t expected;
    };
    // The range applies to the floored value: 2147483647.9 becomes 2147483647 and fits, while
    // -2147483648.5 becomes -2147483649 and throws.
    const Case cases[] = {
        {2147483647.9, false, 2147483647},   // last second that fits
        {2147483648.0, true, 0},             // 2038-01-19 03:14:08 UTC
        {-2147483648.0, false, -2147483647 - 1},
        {-2147483648.5, true, 0},            // floor runs below the range
        {1.999, false, 1},
        {-0.5, false, -1},                   // rounded down, not toward zero
    };
    for (const auto& c : cases) {
        TimeHelper::Sync(c.sync);
        if (c.overflows) {
            EXPECT_THROW(TimeHelper::timestamp(), OverflowException) << c.sync;
            EXPECT_GT(std::abs(TimeHelper::totalSeconds()), 2147483647.0);  // other readings still work
        } else {
            EXPECT_EQ(TimeHelper::timestamp(), c.expected) << c.sync;
        }
    }
}

TEST_F(FakeClock, SyncRejectsValuesThatAreNoDateAndKeepsThePreviousSync) {
    TimeHelper::Sync(1000);
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY), 1e300, -1e300, 253402300800.0}) {
        EXPECT_THROW(TimeHelper::Sync(bad), ArgumentOutOfRangeException) << bad;
        // The device clock stands still here, so reading 1000 after each throw shows that the
        // earlier server time is still in place.
        EXPECT_EQ(TimeHelper::timestamp(), 1000);
    }
}
