// Between the Java registry and the simulated SDK. Internal to vanta_native_sdk.
#pragma once

namespace vanta::native_sdk::internal {

// Defines the simulated SDK's classes in the registry (java.cpp calls it on first
// use and after a reset).
void InstallSimulatedSdk();
// The registry has its classes (a configuration loaded later re-applies them).
bool RegistryInstalled();

}  // namespace vanta::native_sdk::internal
