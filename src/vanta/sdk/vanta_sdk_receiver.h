// VantaSDKReceiver: the scene component that receives every answer of the native
// SDK as one JSON text (the native side addresses it by its scene object's name
// and the method "OnMessageReceived") and raises the matching VantaSDK event.
//
// Each event is raised only when it has a handler; otherwise the message is
// dropped. Text that is not a JSON object is ignored without a log. A message
// whose op is known but whose field is missing or unreadable raises nothing and
// logs a warning naming the op and the field.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/component_type.h"
#include "platform/native_sdk/message_receiver.h"
#include "vanta/sdk/vanta_sdk.h"

namespace vanta::external {

// A message field that is missing or cannot be read as the value its op needs.
class MessageFieldException : public vanta::Exception {
public:
    // An empty `problem` means the field is missing.
    MessageFieldException(std::string field, std::string problem)
        : vanta::Exception(problem.empty() ? "no field \"" + field + "\"" : "field \"" + field + "\" " + problem,
                           "MessageFieldException"),
          m_Field(std::move(field)),
          m_Problem(std::move(problem)) {}
    const std::string& field() const noexcept { return m_Field; }
    const std::string& problem() const noexcept { return m_Problem; }

private:
    std::string m_Field;
    std::string m_Problem;
};

class VantaSDKReceiver final : public engine::Behaviour, public native_sdk::NativeMessageReceiver {
public:
    void OnMessageReceived(const std::string& message);

    // Servers of the JSON text {"servers": [{...}, ...]}: elements that are not
    // objects are skipped, and text of any other shape gives an empty list. An
    // element without one of the fields throws MessageFieldException.
    static std::vector<VantaSDK::Server> ParseServerList(std::string_view serverList);

    bool ReceiveNativeMessage(std::string_view method, const std::string& message) override;

    static void BindType(engine::ComponentTypeBuilder<VantaSDKReceiver>& b);

    // For hosts without an authored receiver: a scene object named `objectName`
    // (the name the native side sends answers to), kept across scene loads,
    // carrying a receiver.
    static VantaSDKReceiver* CreateReceiverObject(std::string objectName);
};

}  // namespace vanta::external
