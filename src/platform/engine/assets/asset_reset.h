// Engine reset of the asset side (Engine::ResetForTests): bundles, origins and holds.
#pragma once

namespace vanta::engine::internal {
void ResetBundles();
void ResetHolds();
}  // namespace vanta::engine::internal
