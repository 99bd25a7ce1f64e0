// JSON::Parse on arbitrary text; whatever it returns must stringify to text that
// parses again without a syntax error.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vanta/data/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    vanta::JsonValue v;
    std::string error;
    try {
        v = vanta::JSON::Parse(text, &error);
    } catch (const vanta::FormatException&) {
        return 0;
    } catch (const vanta::OverflowException&) {
        return 0;
    }
    for (int space : {0, 2}) {
        const std::string out = vanta::JSON::Stringify(v, space);
        std::string again;
        const vanta::JsonValue back = vanta::JSON::Parse(out, &again);
        if (!again.empty() || back.kind() != (v.kind() == vanta::JsonKind::Single || v.kind() == vanta::JsonKind::Double
                                                  ? back.kind()
                                                  : v.kind()))
            std::abort();
    }
    return 0;
}
