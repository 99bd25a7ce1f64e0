/*
 * Advances a scaled and an unscaled clock once per BeginFrame and serves the stored values until
 * the next one. Only the realtime methods read the system's steady clock on each call.
 */
#include "platform/engine/services/time.h"

#include <chrono>
#include <cmath>

#include "platform/core/exceptions.h"

namespace vanta::engine {

namespace {
struct Clock {
    // Totals are doubles because small steps vanish in a large float: at 524288 seconds
    // neighbouring floats are 0.0625 apart, so adding 0.016 would change nothing.
    double time = 0;
    double unscaledTime = 0;
    float deltaTime = 0;
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    int frameCount = 0;
    std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
Clock s_Clock;
}  // namespace

float Time::time() noexcept { return static_cast<float>(s_Clock.time); }
double Time::timeAsDouble() noexcept { return s_Clock.time; }
float Time::unscaledTime() noexcept { return static_cast<float>(s_Clock.unscaledTime); }
double Time::unscaledTimeAsDouble() noexcept { return s_Clock.unscaledTime; }
float Time::deltaTime() noexcept { return s_Clock.deltaTime; }
float Time::unscaledDeltaTime() noexcept { return s_Clock.unscaledDeltaTime; }
float Time::timeScale() noexcept { return s_Clock.timeScale; }
int Time::frameCount() noexcept { return s_Clock.frameCount; }

void Time::set_timeScale(float scale) {
    // NaN needs the isfinite test, since NaN < 0 is false. Zero is allowed and stops the game
    // clock.
    if (!std::isfinite(scale) || scale < 0)
        throw ArgumentOutOfRangeException("timeScale", "Time scale must be a finite value of 0 or more.");
    s_Clock.timeScale = scale;
}

double Time::realtimeSinceStartupAsDouble() noexcept {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - s_Clock.start).count();
}
float Time::realtimeSinceStartup() noexcept { return static_cast<float>(realtimeSinceStartupAsDouble()); }

// With dt 0.02 and scale 0.5, deltaTime is 0.01. The scale is read here, so a change made during a
// frame counts from the next.
void Time::BeginFrame(float dt) noexcept {
    ++s_Clock.frameCount;
    s_Clock.unscaledDeltaTime = dt;
    s_Clock.deltaTime = dt * s_Clock.timeScale;
    s_Clock.unscaledTime += dt;
    s_Clock.time += static_cast<double>(s_Clock.deltaTime);
}

// A new Clock takes a new start point, so realtime restarts from zero too.
void Time::Reset() noexcept { s_Clock = Clock(); }

}  // namespace vanta::engine
