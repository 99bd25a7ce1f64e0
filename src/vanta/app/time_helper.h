// A clock that agrees with the game server.
//
// After Sync(serverTime) every reading is the server time advanced by the
// device's elapsed UTC time; before it, the device's UTC clock. The offset is
// measured on the device's wall clock on purpose: changing the device clock
// moves the readings with it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace vanta {

class TimeHelper {
public:
    // 100-nanosecond ticks, on the UTC (system) clock.
    using Ticks = std::chrono::duration<std::int64_t, std::ratio<1, 10'000'000>>;
    using DateTime = std::chrono::time_point<std::chrono::system_clock, Ticks>;
    using ClockSource = std::function<DateTime()>;

    // timestamp: server time in seconds since 1970-01-01 UTC.
    static void Sync(double timestamp);

    static DateTime now();
    static std::int32_t timestamp();  // throws OverflowException past the 32-bit range
    static double totalSeconds();
    static double totalMinutes();
    static double totalHours();
    static double totalMilliseconds();
    static std::int32_t hours();
    static std::int32_t minutes();
    static std::int32_t seconds();
    static std::int32_t milliseconds();

    static bool synced() noexcept;
    // The device's UTC clock; tests install their own to move it (null restores it).
    static void SetClockSource(ClockSource source);
    static DateTime DeviceNow();
    // Back to the unsynced state and the system clock.
    static void ResetForTests();

private:
    static Ticks Span();  // now - m_StandardTime
};

}  // namespace vanta
