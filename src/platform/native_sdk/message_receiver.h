// Messages from the native side to scene objects: the native side names a scene
// object and a method, and the engine hands the text to the components of that
// object that have such a method. Components opt in by implementing
// NativeMessageReceiver.
#pragma once

#include <string>
#include <string_view>

namespace vanta::engine {
class SceneObject;
}

namespace vanta::native_sdk {

class NativeMessageReceiver {
public:
    virtual ~NativeMessageReceiver() = default;
    // Runs `method` with the message text; false when this component has no
    // method of that name.
    virtual bool ReceiveNativeMessage(std::string_view method, const std::string& message) = 0;
};

enum class DeliveryResult { Delivered, NoObject, NoReceiver };

// The first active scene object of that name, searching the loaded scenes in
// order and then the DontDestroyOnLoad scene, each depth first; null when none.
engine::SceneObject* FindActiveSceneObject(std::string_view name);

// Hands the message to every component of the object that accepts `method`, now.
// An exception thrown by a receiver is logged and does not reach the caller or
// stop the other receivers.
DeliveryResult DeliverMessage(std::string_view objectName, std::string_view method, const std::string& message);

}  // namespace vanta::native_sdk
