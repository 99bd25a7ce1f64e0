// The scheduler's hook into the host object (kept apart so the scheduler's
// data structures do not pull in the engine's scene headers).
#pragma once

#include "platform/core/delegate.h"

namespace vanta::detail {

// Subscribes `reload` to the framework's internal reload event and adds the
// component that runs Scheduler::Step every frame to the host object.
void InstallSchedulerModule(const Action& reload);
// Undoes both (test reset).
void UninstallSchedulerModule(const Action& reload);

}  // namespace vanta::detail
