// The device screen. SetResolution behaves as on a device: the request is recorded
// at once and the new size takes effect at the start of the next frame.
#pragma once

#include <optional>

namespace vanta::engine {

struct Resolution {
    int width = 0;
    int height = 0;
    int refreshRate = 60;
};

struct ResolutionRequest {
    int width = 0;
    int height = 0;
    bool fullScreen = true;
    int refreshRate = 0;
    int frame = 0;  // Time::frameCount() when requested
};

enum class ScreenOrientation { Portrait, PortraitUpsideDown, LandscapeLeft, LandscapeRight, AutoRotation };

class Screen {
public:
    static int width() noexcept;
    static int height() noexcept;
    static bool fullScreen() noexcept;
    static void set_fullScreen(bool v) noexcept;
    static float dpi() noexcept;
    // The display's own (native) resolution.
    static Resolution currentResolution() noexcept;
    static ScreenOrientation orientation() noexcept;
    static void set_orientation(ScreenOrientation o) noexcept;

    // Throws ArgumentOutOfRangeException for a width or height below 1.
    static void SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate = 0);
    // The last SetResolution call, if any since start or reset.
    static const std::optional<ResolutionRequest>& lastResolutionRequest() noexcept;
    static int resolutionRequestCount() noexcept;

    // Host side: the surface changed size (rotation, window resize); applies at once
    // and also becomes the native resolution.
    static void HostSetSize(int width, int height);
    static void HostSetDpi(float dpi) noexcept;

private:
    friend class Engine;
    static void ApplyPending() noexcept;
    static void Reset() noexcept;
};

}  // namespace vanta::engine
