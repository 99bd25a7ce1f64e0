// Resets for tests. Every subsystem with process-wide state registers how to bring
// it back to a clean start, with an order key; a test fixture calls RunAll between
// tests instead of listing the subsystems itself. Lower keys run first: what uses
// other subsystems resets before them. Keys in use:
//   100-699  the framework (script host first, then services, assets, SDK bridge)
//   700-899  the native SDK simulation and the native library
//   900      the engine (objects, scenes, assets, time, input, screen, prefs)
//   1000     the log (handlers, console, counters)
// A subsystem registers next to its reset, so only what a test binary links is reset:
//   static const bool kReset = vanta::TestResets::Add("Scheduler", 200, &Scheduler::ResetForTests);
#pragma once

#include <string>
#include <vector>

namespace vanta {

class TestResets {
public:
    using Reset = void (*)();
    // Returns true, so a registration can initialise a static. Registering the same
    // name twice keeps the first.
    static bool Add(const char* name, int order, Reset reset);
    // Every registered reset, by order key (then by name).
    static void RunAll();
    // The registered names in the order RunAll runs them.
    static std::vector<std::string> Names();
};

}  // namespace vanta
