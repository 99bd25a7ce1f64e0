// The running application as the host reports it: version, folders, device, and
// the quit / pause / focus notifications that reach every behaviour.
#pragma once

#include <string>

#include "platform/core/delegate.h"

namespace vanta::engine {

enum class RuntimePlatform { LinuxPlayer, Android, IPhonePlayer, WindowsPlayer, OSXPlayer };

// "LinuxPlayer", "Android", ...
const char* RuntimePlatformName(RuntimePlatform p) noexcept;

class Application {
public:
    static const std::string& version() noexcept;
    static void set_version(std::string v);
    // The per-application writable data folder.
    static const std::string& persistentDataPath() noexcept;
    static void set_persistentDataPath(std::string path);
    // The folder of files shipped inside the application package.
    static const std::string& packagePath() noexcept;
    static void set_packagePath(std::string path);
    static const std::string& deviceModel() noexcept;
    static void set_deviceModel(std::string model);
    // Stable per device; by default derived from the machine id.
    static const std::string& deviceUniqueIdentifier() noexcept;
    static void set_deviceUniqueIdentifier(std::string id);
    static RuntimePlatform platform() noexcept;
    static void set_platform(RuntimePlatform p) noexcept;
    static bool isMobilePlatform() noexcept;
    static int targetFrameRate() noexcept;
    static void set_targetFrameRate(int fps) noexcept;

    static bool isFocused() noexcept;
    static bool isPaused() noexcept;
    static bool isQuitting() noexcept;

    // Asks the player to stop after the current frame.
    static void Quit(int exitCode = 0) noexcept;
    static bool quitRequested() noexcept;
    static int exitCode() noexcept;

    // Host side. HostQuit raises `quitting`, sends OnApplicationQuit to every
    // behaviour on an active object and saves Prefs; HostPause / HostFocus send
    // OnApplicationPause / OnApplicationFocus.
    static void HostQuit();
    static void HostPause(bool paused);
    static void HostFocus(bool focused);

    static inline vanta::Event<> quitting;

    // How the host messages reach behaviours: the engine installs these when it
    // starts, so that the services need not know about objects.
    struct HostMessages {
        void (*quit)() = nullptr;
        void (*pause)(bool paused) = nullptr;
        void (*focus)(bool focused) = nullptr;
    };
    static void SetHostMessages(const HostMessages& m) noexcept;

private:
    friend class Engine;
    static void Reset();
};

}  // namespace vanta::engine
