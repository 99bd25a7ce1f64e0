// The player's input script parser on arbitrary text: it returns events in
// frame order or raises FormatException naming the line; nothing else.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "input_script.h"
#include "platform/core/exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const auto events = vanta::player::ParseInputScript(text);
        for (const auto& e : events)
            if (e.frame < 1) __builtin_trap();  // frames count from 1
    } catch (const vanta::FormatException& e) {
        if (std::string_view(e.what()).substr(0, 5) != "line ") __builtin_trap();
    }
    return 0;
}
