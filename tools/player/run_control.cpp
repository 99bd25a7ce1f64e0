/*
 * Turns SIGINT and SIGTERM into a flag that can be polled, and spaces frames against the monotonic
 * clock. The handler stores the signal number in s_Stop, which StopSignal reads and Wait checks
 * when its sleep is interrupted. That early return needs the handlers installed first.
 */
#include "run_control.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace vanta::player {

namespace {

volatile std::sig_atomic_t s_Stop = 0;

// Async-signal-safe only: a flag, and _exit on the second signal.
extern "C" void OnStopSignal(int sig) {
    if (s_Stop != 0) _exit(128 + sig);
    s_Stop = sig;
}

constexpr long long kNs = 1000000000LL;

long long ToNs(const timespec& t) { return static_cast<long long>(t.tv_sec) * kNs + t.tv_nsec; }

timespec FromNs(long long ns) {
    timespec t{};
    t.tv_sec = static_cast<time_t>(ns / kNs);
    t.tv_nsec = static_cast<long>(ns % kNs);
    return t;
}

}  // namespace

void InstallStopSignals() {
    struct sigaction sa {};
    sa.sa_handler = &OnStopSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the pacer's sleep wakes up at once
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

int StopSignal() noexcept { return s_Stop; }

void ClearStopSignal() noexcept { s_Stop = 0; }

FramePacer::FramePacer(float fps, bool paced)
    : m_Paced(paced), m_PeriodNs(std::max(1LL, std::llround(static_cast<double>(kNs) / fps))) {
    if (!m_Paced) return;
    clock_gettime(CLOCK_MONOTONIC, &m_Next);
}

void FramePacer::Wait() {
    if (!m_Paced) return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    long long next = ToNs(m_Next) + m_PeriodNs;
    // At 60 fps the period is 16,666,667 ns, so being up to about 66.7 ms late keeps the old
    // schedule, and waits return at once until it is caught up.
    if (ToNs(now) - next > 4 * m_PeriodNs) next = ToNs(now);  // far behind: no burst of catch-up frames
    m_Next = FromNs(next);
    // The deadline is absolute, so sleeping again after an unrelated signal does not lengthen the
    // wait.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &m_Next, nullptr) == EINTR)
        if (StopSignal()) return;
}

}  // namespace vanta::player
