/*
 * Registers resets out of order and checks that they run by ascending key, then by name, with a
 * repeated name ignored.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/test_resets.h"

namespace vanta {
namespace {

// Collects the labels in the order the callbacks run.
std::vector<std::string>& Ran() {
    static std::vector<std::string> r;
    return r;
}

TEST(TestResets, RunByOrderKeyThenNameAndFirstRegistrationWins) {
    TestResets::Add("zz-late", -10, [] { Ran().push_back("late"); });
    TestResets::Add("zz-early", -20, [] { Ran().push_back("early"); });
    TestResets::Add("zz-b", -15, [] { Ran().push_back("b"); });
    TestResets::Add("zz-a", -15, [] { Ran().push_back("a"); });
    TestResets::Add("zz-early", -30, [] { Ran().push_back("again"); });  // ignored
    EXPECT_TRUE(TestResets::Add("zz-null", 0, nullptr));               // nothing to run

    Ran().clear();
    TestResets::RunAll();
    EXPECT_EQ(Ran(), (std::vector<std::string>{"early", "a", "b", "late"}));

    // The null reset is accepted but not listed. Both comparisons are exact, so another reset
    // registered in the same program would fail them.
    EXPECT_EQ(TestResets::Names(), (std::vector<std::string>{"zz-early", "zz-a", "zz-b", "zz-late"}));
}

}  // namespace
}  // namespace vanta
