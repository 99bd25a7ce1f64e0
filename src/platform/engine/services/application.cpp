/*
 * Keeps one shared record of what the host reports about the application, such as folders, device,
 * platform, focus, pause and quit state. The getters and setters work on that record directly. The
 * Host calls update it first, then pass the message on through the installed function pointers.
 * Quit just records a request, while the quitting event is raised by HostQuit.
 */
#include "platform/engine/services/application.h"

#include <sys/utsname.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>

#include "platform/engine/services/log.h"
#include "platform/engine/services/prefs.h"

namespace vanta::engine {

namespace {

// Sixteen zero-padded digits and the terminator fill the 17 bytes: 255 gives "00000000000000ff".
std::string Hex64(std::uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Each byte is xored in before the multiply, which wraps modulo 2^64. The seed alters the starting
// value, so the same string gives a different hash per seed.
std::uint64_t Fnv1a(const std::string& s, std::uint64_t seed) {
    std::uint64_t h = 1469598103934665603ull ^ seed;
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// A file that can't be read leaves the id empty, as does an empty first line, and random numbers
// then take its place. The result is 32 hex digits, two hashes of the same text with different
// seeds.
std::string DefaultDeviceId() {
    std::ifstream in("/etc/machine-id");
    std::string id;
    std::getline(in, id);
    if (id.empty()) {
        std::random_device rd;
        id = std::to_string(rd()) + "-" + std::to_string(rd());
    }
    // Derived, so the raw machine id itself is never handed out.
    return Hex64(Fnv1a("vanta-device:" + id, 0)) + Hex64(Fnv1a("vanta-device:" + id, 0x9e3779b97f4a7c15ull));
}

// Operating system and machine type, for example "Linux x86_64".
std::string DefaultModel() {
    utsname u{};
    if (uname(&u) == 0) return std::string(u.sysname) + " " + u.machine;
    return "Unknown";
}

// The initialisers are the defaults Reset goes back to. Building a new record works out the model
// and device id again.
struct AppState {
    std::string version = "1.0";
    std::string persistent;
    std::string package;
    std::string model = DefaultModel();
    std::string deviceId = DefaultDeviceId();
    RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
    int targetFrameRate = -1;
    bool focused = true;
    bool paused = false;
    bool quitting = false;
    bool quitRequested = false;
    int exitCode = 0;
};

// Allocated on first use and not freed, so it can still be read while static objects are destroyed
// at exit.
AppState& S() {
    static AppState* s = new AppState;
    return *s;
}

}  // namespace

const char* RuntimePlatformName(RuntimePlatform p) noexcept {
    switch (p) {
        case RuntimePlatform::LinuxPlayer: return "LinuxPlayer";
        case RuntimePlatform::Android: return "Android";
        case RuntimePlatform::IPhonePlayer: return "IPhonePlayer";
        case RuntimePlatform::WindowsPlayer: return "WindowsPlayer";
        case RuntimePlatform::OSXPlayer: return "OSXPlayer";
    }
    // Reached for values outside the enum, which a cast can produce.
    return "LinuxPlayer";
}

// The string getters return references into the record, so a later setter call or Reset changes
// what they show.
const std::string& Application::version() noexcept { return S().version; }
void Application::set_version(std::string v) { S().version = std::move(v); }
const std::string& Application::persistentDataPath() noexcept { return S().persistent; }
void Application::set_persistentDataPath(std::string p) { S().persistent = std::move(p); }
const std::string& Application::packagePath() noexcept { return S().package; }
void Application::set_packagePath(std::string p) { S().package = std::move(p); }
const std::string& Application::deviceModel() noexcept { return S().model; }
void Application::set_deviceModel(std::string m) { S().model = std::move(m); }
const std::string& Application::deviceUniqueIdentifier() noexcept { return S().deviceId; }
void Application::set_deviceUniqueIdentifier(std::string id) { S().deviceId = std::move(id); }
RuntimePlatform Application::platform() noexcept { return S().platform; }
void Application::set_platform(RuntimePlatform p) noexcept { S().platform = p; }
bool Application::isMobilePlatform() noexcept {
    return S().platform == RuntimePlatform::Android || S().platform == RuntimePlatform::IPhonePlayer;
}
int Application::targetFrameRate() noexcept { return S().targetFrameRate; }
void Application::set_targetFrameRate(int fps) noexcept { S().targetFrameRate = fps; }
bool Application::isFocused() noexcept { return S().focused; }
bool Application::isPaused() noexcept { return S().paused; }
bool Application::isQuitting() noexcept { return S().quitting; }

// A later call replaces the exit code of an earlier one.
void Application::Quit(int exitCode) noexcept {
    S().quitRequested = true;
    S().exitCode = exitCode;
}
bool Application::quitRequested() noexcept { return S().quitRequested; }
int Application::exitCode() noexcept { return S().exitCode; }

namespace {
// Held apart from AppState, so Reset leaves the installed handlers in place.
Application::HostMessages& Messages() {
    static Application::HostMessages m;
    return m;
}
}  // namespace

void Application::SetHostMessages(const HostMessages& m) noexcept { Messages() = m; }

void Application::HostQuit() {
    if (S().quitting) return;
    // Set before anything is raised: a HostQuit called from a listener returns at once, and
    // isQuitting() is already true for listeners.
    S().quitting = true;
    try {
        quitting.Invoke();
    } catch (const std::exception& e) {
        Log::Exception(e);
    } catch (...) {
        Log::Exception("Unknown exception in Application.quitting");
    }
    // Comes before the save, so that Prefs changes made by the quit handler are written too. An
    // exception from a listener above is logged and does not stop either step.
    if (Messages().quit) Messages().quit();
    Prefs::Save();
}

// The flag changes before the message, so the handler can read isPaused(), and the save comes last
// to include what the handler stored.
void Application::HostPause(bool paused) {
    S().paused = paused;
    if (Messages().pause) Messages().pause(paused);
    if (paused) Prefs::Save();  // the process may be killed while paused
}

void Application::HostFocus(bool focused) {
    S().focused = focused;
    if (Messages().focus) Messages().focus(focused);
}

// Also clears the quitting flag, so HostQuit can run again. Listeners on the quitting event stay,
// as they are not part of the record.
void Application::Reset() { S() = AppState(); }

}  // namespace vanta::engine
