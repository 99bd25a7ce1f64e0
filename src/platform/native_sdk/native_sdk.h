// The simulated native SDK: the publisher's Java classes as a device would have
// them ("com.pelnix.vanta.VantaSDK", "com.pelnix.vanta.VantaTools", the player
// class with its current activity, the chat SDK, the optional messaging service),
// answering the way a device's SDK does: never inside the call, but in a later
// frame, as a JSON text sent to the receiver's scene object by name with the
// method "OnMessageReceived".
//
// What it answers is driven by a JSON file of the game folder, "native_sdk.json"
// (format in docs/sdk.md): logins that succeed as a given user or fail with a
// code, the server list, purchase and carrier-payment outcomes, whether the
// messaging service exists, device and package values, messages pushed by the
// SDK on its own. Without the file it answers with plausible defaults.
//
// The classes are installed on first use of the Java side (java.h). Unless a
// configuration was loaded before, that first use looks for the file in the
// parent folder of Application::packagePath() (the game folder in the player's
// layout, where the package is DIR/package).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/native_sdk/java.h"  // the device's class names (kSdkClass, ...)

namespace vanta::native_sdk {

inline constexpr std::string_view kConfigFileName = "native_sdk.json";
inline constexpr std::string_view kDefaultReceiverName = "VantaSDKReceiver";

struct CrashReport {
    std::string reason;
    std::string stack;
};

struct LocalNotification {
    std::int32_t type = 0;
    std::string content;
    std::int64_t deltaSeconds = 0;
    std::int64_t intervalSeconds = 0;
};

struct SentMessage {
    std::string objectName;
    std::string method;
    std::string text;
    int frame = 0;           // Time::frameCount() when it was handed over
    bool delivered = false;  // false: no such active object, or no component took it
};

class NativeSdk {
public:
    // Reads a configuration file. False, with an error log naming the file and the
    // problem, when it cannot be read or does not follow the format; the current
    // configuration then stays as it was. Unknown keys are reported by a warning.
    static bool LoadConfig(const std::string& path);
    static bool LoadConfigText(std::string_view json, std::string_view origin = "native SDK configuration");
    // Back to the built-in defaults.
    static void UseDefaults();
    // The file path (or the origin given to LoadConfigText); "" for the defaults.
    static const std::string& configSource();

    // The scene object answers go to ("receiver" in the file, else "VantaSDKReceiver").
    static std::string receiverObjectName();

    // Queues a message for `method` of the active scene object `objectName`; it is
    // delivered at the start of the frame `delayFrames` (at least 1) after the
    // current one, never inside this call.
    static void SendMessage(std::string objectName, std::string method, std::string message, int delayFrames = 1);
    // An answer of the SDK: to the receiver object's "OnMessageReceived".
    static void SendAnswer(std::string message, int delayFrames = 1);
    static int pendingMessageCount();
    // Messages handed over so far, oldest first.
    static const std::vector<SentMessage>& sentMessages();

    // State the simulated side keeps.
    static const std::vector<CrashReport>& crashReports();
    static const std::vector<LocalNotification>& localNotifications();
    static const std::string& clipboard();
    static bool loggedIn();
    static const std::string& currentUserName();
    static bool remoteMessageEnabled();
    static const std::string& userIdentifier();

    // Everything back to a fresh start: classes, call record, state, queue, and
    // the configuration (looked up again on next use).
    static void ResetForTests();
};

}  // namespace vanta::native_sdk
