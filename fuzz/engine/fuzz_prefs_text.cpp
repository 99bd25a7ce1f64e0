// The prefs file: any text parses or is refused with a reason; what parses,
// written back in the file format, parses to the same entries.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/services/prefs.h"

namespace {

bool Same(const std::vector<vanta::engine::Prefs::Entry>& a, const std::vector<vanta::engine::Prefs::Entry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].type != b[i].type || a[i].key != b[i].key || a[i].value != b[i].value) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using vanta::engine::Prefs;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<Prefs::Entry> entries;
    std::string why;
    if (!Prefs::ParseText(text, entries, why)) {
        if (why.empty()) __builtin_trap();  // a refusal always says why
        return 0;
    }
    const std::string again = Prefs::FormatText(entries);
    std::vector<Prefs::Entry> reread;
    if (!Prefs::ParseText(again, reread, why) || !Same(entries, reread)) __builtin_trap();
    return 0;
}
