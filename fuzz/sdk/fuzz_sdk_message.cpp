// The receiver's handling of one native message: JSON decoding, the dispatch on
// "op", field conversions and the server list inside its text. Every event has a
// handler, so every op reaches its parsing. Nothing may escape the receiver.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/services/log.h"
#include "platform/native_sdk/native_sdk.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_receiver.h"

namespace {

using vanta::external::VantaSDK;
using vanta::external::VantaSDKReceiver;

std::size_t g_Servers = 0;

VantaSDKReceiver* Setup() {
    vanta::engine::Log::set_consoleEnabled(false);
    VantaSDK::onLoginSuccess.Add([](const std::string&, const std::string&, const std::string&, const std::string&) {});
    VantaSDK::onLoginError.Add([](std::int32_t, const std::string&) {});
    VantaSDK::onLogout.Add([] {});
    VantaSDK::onWebClose.Add([] {});
    VantaSDK::onGetServerList.Add([](const std::vector<VantaSDK::Server>& list) { g_Servers += list.size(); });
    VantaSDK::onInitServer.Add([](const std::string&) {});
    VantaSDK::onPurchaseComplete.Add([](const std::string&) {});
    VantaSDK::onPurchaseError.Add([](std::int32_t, const std::string&, const std::string&) {});
    VantaSDK::onPurchaseSuccess.Add([](float) {});
    VantaSDK::onSMSPaySuccess.Add([](const std::string&, const std::string&) {});
    VantaSDK::onSMSPayError.Add([](std::int32_t, const std::string&) {});
    VantaSDK::onSMSPayCancel.Add([] {});
    VantaSDK::onReceiveUnhandledMessage.Add([](const std::string&, const vanta::JsonValue&) {});
    return VantaSDKReceiver::CreateReceiverObject(std::string(vanta::native_sdk::kDefaultReceiverName));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static VantaSDKReceiver* receiver = Setup();
    const std::string message(reinterpret_cast<const char*>(data), size);
    receiver->OnMessageReceived(message);
    // The server list parser on its own, as the text inside a message.
    try {
        VantaSDKReceiver::ParseServerList(message);
    } catch (const vanta::external::MessageFieldException&) {
    }
    return 0;
}
