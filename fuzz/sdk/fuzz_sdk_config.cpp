// The simulated native side's configuration text: whatever it holds is either
// refused with the defaults kept, or drives answers that the receiver takes in
// the following frames. The first input byte picks which operations run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/native_sdk/native_sdk.h"
#include "vanta/sdk/vanta_sdk.h"
#include "vanta/sdk/vanta_sdk_receiver.h"
#include "vanta/sdk/vanta_sdk_util.h"

namespace {

using vanta::external::VantaSDK;

// Runs once, through the static in the entry point. Console logging is switched off, and the
// receiver object is created under the simulated side's default name.
bool Setup() {
    vanta::engine::Log::set_consoleEnabled(false);
    vanta::external::VantaSDKReceiver::CreateReceiverObject(std::string(vanta::native_sdk::kDefaultReceiverName));
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A function-local static is initialised on the first call only, so one receiver object serves
    // every input of the process.
    static const bool ready = Setup();
    (void)ready;
    if (size == 0) return 0;
    // A bit mask for the calls below: 5 (1 + 4) runs the first Login and the one with a name and
    // password. The text starts after this byte, so a one-byte input tests empty text.
    const unsigned ops = data[0];
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);

    // Both sides are reset before the text is loaded, so a result depends on this input and not on
    // the one before it.
    vanta::native_sdk::NativeSdk::ResetForTests();
    VantaSDK::ResetForTests();
    const bool loaded = vanta::native_sdk::NativeSdk::LoadConfigText(text, "fuzz");
    // An accepted text must be recorded under the source name passed with it.
    if (loaded && vanta::native_sdk::NativeSdk::configSource() != "fuzz") __builtin_trap();

    auto ok = [](const std::string&, const std::string&, const std::string&, const std::string&) {};
    auto err = [](std::int32_t, const std::string&) {};
    if (ops & 1) VantaSDK::Login(ok, err);
    if (ops & 2) VantaSDK::Login(true, ok, err);
    if (ops & 4) VantaSDK::Login("ann", "pw", ok, err);
    if (ops & 8) VantaSDK::GetServerList([](const std::vector<VantaSDK::Server>&) {});
    if (ops & 16)
        VantaSDK::Purchase("gem_60", "60 gems", "o-1", 600, [](const std::string&) {},
                           [](std::int32_t, const std::string&, const std::string&) {}, [](float) {});
    if (ops & 32) VantaSDK::InitServer("1", [](const std::string&) {});
    if (ops & 64) {
        (void)VantaSDK::GetSystemLang();
        (void)VantaSDK::GetIndulgeTime();
        (void)vanta::external::VantaSDKUtil::GetPackageName();
        (void)vanta::external::VantaSDKUtil::GetObbPath();
    }
    if (ops & 128) VantaSDK::SetRemoteMessageEnabled(true);
    // Steps four frames of 1/60 s, so that answers due in later frames arrive within this input.
    for (int i = 0; i < 4; ++i) vanta::engine::Engine::Step(1.0f / 60.0f);
    return 0;
}
