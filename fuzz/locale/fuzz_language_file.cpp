// A language file's key=value lines, then every stored text formatted with a
// few arguments of each kind. Keys never hold "=" or a line feed; a text either
// formats or raises FormatException.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/exceptions.h"
#include "platform/engine/services/log.h"
#include "vanta/locale/locale.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (vanta::engine::Log::set_consoleEnabled(false), true);
    (void)quiet;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vanta::Locale::Table table;
    vanta::Locale::ParseText(text, table);
    for (const auto& [key, value] : table) {
        if (key.find('=') != std::string::npos || key.find('\n') != std::string::npos) __builtin_trap();
        if (value.size() > text.size()) __builtin_trap();  // "\n" pairs only shrink
    }

    vanta::Locale::ResetForTests();
    vanta::Locale::Set("xx", table);
    vanta::Locale::set_language("xx");
    for (const auto& entry : table) {
        const std::string& key = entry.first;
        if (vanta::Locale::GetText(key) != entry.second) __builtin_trap();
        try {
            (void)vanta::Locale::GetText(key, std::int64_t(-1234567), 3.25, std::string("ann"), true);
        } catch (const vanta::FormatException&) {
        }
    }
    return 0;
}
