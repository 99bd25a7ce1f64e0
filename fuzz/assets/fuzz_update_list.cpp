// Arbitrary bytes as a hot-update or package-update list ("name<TAB>path" per
// line, from the persistent folder, so from a download): parsed with each
// entry's line, then put through the checks Initialize applies before it maps a
// name to a file.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/native/native_library.h"
#include "vanta/assets/list/asset_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        std::set<std::string> names;
        std::size_t lastLine = 0;
        for (const vanta::native::UpdateListEntry& e : vanta::native::ParseUpdateListLines(text)) {
            // Lines only grow, and every accepted entry stays inside its folder.
            if (e.line <= lastLine) __builtin_trap();
            lastLine = e.line;
            if (!vanta::IsContainedAssetPath(e.name)) __builtin_trap();
            std::string_view rel = !e.path.empty() && e.path.front() == '/' ? std::string_view(e.path).substr(1) : e.path;
            if (!rel.empty() && !vanta::IsContainedAssetPath(rel)) __builtin_trap();
            names.insert(e.name);
        }
        // The flat form agrees with the entries.
        if (vanta::native::ParseUpdateList(text).size() % 2 != 0) __builtin_trap();
    } catch (const vanta::FormatException&) {
    }
    return 0;
}
