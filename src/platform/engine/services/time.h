// Frame clock. The game clock (time, deltaTime) advances by each frame's dt times
// timeScale; the unscaled clock by dt alone. Both read the value at the start of
// the current frame. realtimeSinceStartup is the wall clock since the engine started.
#pragma once

namespace vanta::engine {

class Time {
public:
    static float time() noexcept;
    static double timeAsDouble() noexcept;
    static float unscaledTime() noexcept;
    static double unscaledTimeAsDouble() noexcept;
    static float deltaTime() noexcept;
    static float unscaledDeltaTime() noexcept;
    static float timeScale() noexcept;
    // Negative or non-finite scales are rejected with ArgumentOutOfRangeException.
    static void set_timeScale(float scale);
    // Frames started so far; 0 before the first Engine::Step.
    static int frameCount() noexcept;
    static float realtimeSinceStartup() noexcept;
    static double realtimeSinceStartupAsDouble() noexcept;

private:
    friend class Engine;
    static void BeginFrame(float dt) noexcept;
    static void Reset() noexcept;
};

}  // namespace vanta::engine
