/*
 * Holds the screen's size, mode and density in one shared state that the getters read.
 * SetResolution only stores a request, and ApplyPending later copies it into the live values,
 * while HostSetSize changes them immediately. Engine, as a friend, drives ApplyPending and Reset.
 */
#include "platform/engine/services/screen.h"

#include "platform/core/exceptions.h"
#include "platform/engine/services/time.h"

namespace vanta::engine {

namespace {
struct ScreenState {
    int width = 1920;
    int height = 1080;
    bool fullScreen = true;
    float dpi = 320;
    Resolution native{1920, 1080, 60};
    ScreenOrientation orientation = ScreenOrientation::LandscapeLeft;
    // Kept after it has been applied so that it can still be queried; pending alone tells whether
    // it is waiting.
    std::optional<ResolutionRequest> last;
    bool pending = false;
    int requests = 0;
};
ScreenState& S() {
    static ScreenState* s = new ScreenState;
    return *s;
}
}  // namespace

int Screen::width() noexcept { return S().width; }
int Screen::height() noexcept { return S().height; }
bool Screen::fullScreen() noexcept { return S().fullScreen; }
void Screen::set_fullScreen(bool v) noexcept { S().fullScreen = v; }
float Screen::dpi() noexcept { return S().dpi; }
Resolution Screen::currentResolution() noexcept { return S().native; }
ScreenOrientation Screen::orientation() noexcept { return S().orientation; }
void Screen::set_orientation(ScreenOrientation o) noexcept { S().orientation = o; }

// Both checks come before any change, so a rejected call leaves an earlier request intact. Of two
// calls before ApplyPending the later one wins, though both are counted.
void Screen::SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate) {
    if (width < 1) throw ArgumentOutOfRangeException("width", "Resolution width must be at least 1.");
    if (height < 1) throw ArgumentOutOfRangeException("height", "Resolution height must be at least 1.");
    auto& s = S();
    s.last = ResolutionRequest{width, height, fullScreen, preferredRefreshRate, Time::frameCount()};
    s.pending = true;
    ++s.requests;
}

const std::optional<ResolutionRequest>& Screen::lastResolutionRequest() noexcept { return S().last; }
int Screen::resolutionRequestCount() noexcept { return S().requests; }

void Screen::HostSetSize(int width, int height) {
    if (width < 1 || height < 1) throw ArgumentOutOfRangeException(width < 1 ? "width" : "height");
    auto& s = S();
    s.width = width;
    s.height = height;
    s.native.width = width;
    s.native.height = height;
}

void Screen::HostSetDpi(float dpi) noexcept {
    // The comparison is also false for NaN, so that is ignored along with zero and negative
    // values.
    if (dpi > 0) S().dpi = dpi;
}

// The native size is not touched: after a 1280x720 request with rate 0 on the default state,
// width() is 1280 while currentResolution() still says 1920x1080 at 60.
void Screen::ApplyPending() noexcept {
    auto& s = S();
    if (!s.pending || !s.last) return;
    s.pending = false;
    s.width = s.last->width;
    s.height = s.last->height;
    s.fullScreen = s.last->fullScreen;
    if (s.last->refreshRate > 0) s.native.refreshRate = s.last->refreshRate;
}

void Screen::Reset() noexcept { S() = ScreenState(); }

}  // namespace vanta::engine
