// How a run ends and how fast it goes: stop requests from SIGINT/SIGTERM, and
// real-time pacing of headless frames.
#pragma once

#include <csignal>
#include <ctime>

namespace vanta::player {

// Installs SIGINT/SIGTERM handlers that only record the signal, so the frame
// loop ends and the run cleans up as usual; a second signal ends the process
// at once (status 128 + signal).
void InstallStopSignals();
// The signal that asked the run to stop, or 0.
int StopSignal() noexcept;
// Test support: forget an earlier stop request.
void ClearStopSignal() noexcept;

// Holds frames to `fps` frames per second of wall time. Falling behind by more
// than a few frames starts the schedule afresh instead of running the missed
// frames back to back.
class FramePacer {
public:
    FramePacer(float fps, bool paced);
    // Sleeps until the next frame is due; returns early on a stop request.
    void Wait();

private:
    bool m_Paced;
    long long m_PeriodNs;
    timespec m_Next{};
};

}  // namespace vanta::player
