// The simulated SDK's configuration file: parsing and checking. Internal to
// vanta_native_sdk (the format is documented in docs/sdk.md).
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vanta::native_sdk::internal {

using Json = nlohmann::ordered_json;

// What is wrong with a configuration, naming the key path ("login.result ...").
class ConfigError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Parses and checks the text; throws ConfigError. Keys the format does not know
// are listed in `unknown` (as paths) instead of failing, so a newer file still loads.
Json ParseConfig(std::string_view text, std::vector<std::string>& unknown);

// Login methods that take a login outcome.
inline constexpr std::string_view kLoginMethods[] = {"Login",      "LoginWithUUID",      "LoginWithPWD",
                                                     "Register",   "BindAccount",        "SwitchAccount",
                                                     "GooglePlayAppLogin", "FacebookAppLogin"};

}  // namespace vanta::native_sdk::internal
