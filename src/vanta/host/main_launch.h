// Main: the launch component. The first scene carries one scene object with it;
// its Start caps the resolution, keys the native Lua library, hooks the script
// reload, points the script host at the scripts and runs the launcher, then
// sends the two one-time analytics events.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/delegate.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"

namespace vanta::game {

class Main final : public engine::Behaviour {
public:
    // Launch values published to the scripts (build settings of this build).
    static constexpr bool kFinal = true;
    static constexpr bool kUseSdk = true;
    static constexpr bool kGooglePlay = true;
    static constexpr std::int32_t kVerCode = 3;

    static constexpr int kResolutionCap = 1920;
    static constexpr std::string_view kLauncherScript = "Launch.Launcher";
    static constexpr std::string_view kPreloadScript = "Launch.Preload";
    static constexpr std::string_view kReloadScript = "Main";
    static constexpr std::string_view kPackagePath = "Game";

    static void BindType(engine::ComponentTypeBuilder<Main>& b);

    // Requests width = ceil(cap / (long / short)), height = cap when the long side
    // exceeds the cap; otherwise leaves the resolution alone.
    static void AdjustResolution();
    // Runs the launcher through the script host with the four cached hooks.
    static void Launch();
    // Handler of the scripts' reload: runs "Main" again.
    static void OnReload();

    // The (width, height) AdjustResolution requests for a screen, or (0, 0) when
    // it leaves it alone.
    struct Size {
        int width = 0;
        int height = 0;
        friend bool operator==(const Size&, const Size&) = default;
    };
    static Size CappedResolution(int width, int height) noexcept;

    // How far the launch got: Failed once the preload or the launcher raised
    // (or could not be found), Running while the classes register, Done once
    // the launcher has run to its end. A host stops on Failed: nothing else
    // will ever run.
    enum class LaunchState { NotStarted, Running, Done, Failed };
    static LaunchState launchState() noexcept;

    // The cached hooks (created on first use, the same callables afterwards).
    static const Action& preloadHook();
    static const ActionOf<int>& progressHook();
    static const Action& preRunHook();
    static const Action& postRunHook();

protected:
    void Start() override;
};

}  // namespace vanta::game
