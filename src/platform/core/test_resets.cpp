#include "platform/core/test_resets.h"

#include <algorithm>
#include <tuple>

namespace vanta {

namespace {
struct Entry {
    std::string name;
    int order;
    TestResets::Reset reset;
};

// Built on first use: registrations run from static initialisers in any order.
std::vector<Entry>& Entries() {
    static std::vector<Entry> entries;
    return entries;
}
}  // namespace

bool TestResets::Add(const char* name, int order, Reset reset) {
    auto& e = Entries();
    if (!reset || std::any_of(e.begin(), e.end(), [name](const Entry& x) { return x.name == name; })) return true;
    Entry entry{name, order, reset};
    auto at = std::upper_bound(e.begin(), e.end(), entry, [](const Entry& a, const Entry& b) {
        return std::tie(a.order, a.name) < std::tie(b.order, b.name);
    });
    e.insert(at, std::move(entry));
    return true;
}

void TestResets::RunAll() {
    // By index: a reset may register a subsystem it initialises on the way.
    auto& e = Entries();
    for (std::size_t i = 0; i < e.size(); ++i) e[i].reset();
}

std::vector<std::string> TestResets::Names() {
    std::vector<std::string> out;
    for (const Entry& x : Entries()) out.push_back(x.name);
    return out;
}

}  // namespace vanta
