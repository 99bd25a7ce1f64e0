// Every subsystem the script host brings along registers its test reset, in layer
// order: a fixture's one TestResets::RunAll call reaches all of them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"
#include "support/host_world.h"

namespace vanta::test {
namespace {

TEST(TestResetsOfTheHost, EverySubsystemInLayerOrder) {
    const std::vector<std::string> expected = {"VantaLua",  "Scheduler",     "VantaHelper", "Assets", "Locale",
                                               "TimeHelper", "VantaSDK",     "VantaSDKUtil", "NativeSdk", "Java",
                                               "NativeLibrary", "UI", "Engine", "Log"};
    EXPECT_EQ(TestResets::Names(), expected);
}

}  // namespace
}  // namespace vanta::test
