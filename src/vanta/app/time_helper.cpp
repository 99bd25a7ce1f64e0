/*
 * Keeps a clock that can be aligned to a remote time and reads it as a date-time, as totals since
 * the 1970 epoch, or as hour-to-millisecond components. Sync stores a pair of readings, remote and
 * device, taken at the same moment; now() adds the device time elapsed since then to the remote
 * one. The other readings go through Span(), so they follow the sync too. Before the first Sync
 * they show plain device time.
 */
#include "vanta/app/time_helper.h"

#include <cmath>
#include <limits>
#include <utility>

#include "platform/core/exceptions.h"
#include "platform/core/test_resets.h"

namespace vanta {

namespace {

using Ticks = TimeHelper::Ticks;
using DateTime = TimeHelper::DateTime;

constexpr std::int64_t kTicksPerMillisecond = 10'000;
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
// Date-times span the years 1 to 9999; seconds from the epoch to either end.
constexpr double kMinEpochSeconds = -62135596800.0;
constexpr double kMaxEpochSeconds = 253402300800.0;

struct State {
    DateTime m_StandardTime{};  // 1970-01-01 00:00:00 UTC: the system clock's epoch
    bool m_Synced = false;
    DateTime m_LocalTimeAtSync{};
    DateTime m_RemoteTimeAtSync{};
    TimeHelper::ClockSource clock;
};

// Built on first use, so it is ready even for calls made during static initialisation.
State& S() {
    static State s;
    return s;
}

}  // namespace

DateTime TimeHelper::DeviceNow() {
    State& s = S();
    if (s.clock) return s.clock();
    return std::chrono::time_point_cast<Ticks>(std::chrono::system_clock::now());
}

// An empty source brings back the system clock.
void TimeHelper::SetClockSource(ClockSource source) { S().clock = std::move(source); }

void TimeHelper::ResetForTests() {
    State& s = S();
    s.m_Synced = false;
    s.m_LocalTimeAtSync = {};
    s.m_RemoteTimeAtSync = {};
    s.clock = nullptr;
}

bool TimeHelper::synced() noexcept { return S().m_Synced; }

void TimeHelper::Sync(double timestamp) {
    // A NaN or far-off value cannot become a date-time; keep the previous sync.
    if (!(timestamp >= kMinEpochSeconds && timestamp < kMaxEpochSeconds))
        throw ArgumentOutOfRangeException("timestamp", "ArgumentOutOfRange_AddValue");
    State& s = S();
    // Read before any field changes, so a clock source that throws leaves the previous sync whole.
    DateTime local = DeviceNow();
    // The range check above keeps the product near 2.5e18 at most, which fits in 64 bits.
    auto remote = static_cast<std::int64_t>(std::llround(timestamp * static_cast<double>(kTicksPerSecond)));
    s.m_LocalTimeAtSync = local;
    s.m_RemoteTimeAtSync = s.m_StandardTime + Ticks(remote);
    s.m_Synced = true;
}

DateTime TimeHelper::now() {
    State& s = S();
    DateTime device = DeviceNow();
    if (!s.m_Synced) return device;
    // Synced to 1000 s while the device read 400 s, a device reading of 405 s gives 1005 s.
    return s.m_RemoteTimeAtSync + (device - s.m_LocalTimeAtSync);
}

Ticks TimeHelper::Span() { return now() - S().m_StandardTime; }

std::int32_t TimeHelper::timestamp() {
    // Floors rather than truncates: half a second before the epoch gives -1, where seconds() gives
    // 0.
    double floored = std::floor(totalSeconds());
    if (!(floored >= static_cast<double>(std::numeric_limits<std::int32_t>::min()) &&
          floored <= static_cast<double>(std::numeric_limits<std::int32_t>::max())))
        throw OverflowException("Value was either too large or too small for an Int32.");
    return static_cast<std::int32_t>(floored);
}

double TimeHelper::totalSeconds() { return static_cast<double>(Span().count()) / kTicksPerSecond; }
double TimeHelper::totalMinutes() { return static_cast<double>(Span().count()) / kTicksPerMinute; }
double TimeHelper::totalHours() { return static_cast<double>(Span().count()) / kTicksPerHour; }
double TimeHelper::totalMilliseconds() { return static_cast<double>(Span().count()) / kTicksPerMillisecond; }

// Components of the span truncate toward zero, so they are negative before the epoch.
std::int32_t TimeHelper::hours() { return static_cast<std::int32_t>(Span().count() / kTicksPerHour % 24); }
std::int32_t TimeHelper::minutes() { return static_cast<std::int32_t>(Span().count() / kTicksPerMinute % 60); }
// Divides to whole seconds first, then drops full minutes: 90061 s leaves 1. Each component call
// reads the clock again, so two calls can straddle a boundary.
std::int32_t TimeHelper::seconds() { return static_cast<std::int32_t>(Span().count() / kTicksPerSecond % 60); }
std::int32_t TimeHelper::milliseconds() {
    return static_cast<std::int32_t>(Span().count() / kTicksPerMillisecond % 1000);
}

namespace {
[[maybe_unused]] const bool kTestReset = TestResets::Add("TimeHelper", 600, &TimeHelper::ResetForTests);
}  // namespace

}  // namespace vanta
