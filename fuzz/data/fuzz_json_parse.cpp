// JSON::Parse on arbitrary text; whatever it returns must stringify to text that
// parses again without a syntax error, to a tree of the same shape whose strings
// and keys hold the same bytes (text passes through losslessly).
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "vanta/data/json.h"

namespace {

void SameShape(const vanta::JsonValue& a, const vanta::JsonValue& b) {
    using vanta::JsonKind;
    // A number may come back as another number kind (2.5e3 is written 2500), a
    // float without a JSON form as null; every other kind stays.
    if (a.IsNumber()) {
        if (a.kind() >= JsonKind::Single && a.kind() <= JsonKind::Double && !std::isfinite(a.AsDouble())) {
            if (!b.IsNull()) std::abort();
        } else if (!b.IsNumber()) {
            std::abort();
        }
        return;
    }
    if (a.kind() != b.kind()) std::abort();
    if (a.IsString() && a.AsString() != b.AsString()) std::abort();
    if (a.IsArray()) {
        if (a.size() != b.size()) std::abort();
        for (std::size_t i = 0; i < a.size(); ++i) SameShape(a.items()[i], b.items()[i]);
    } else if (a.IsObject()) {
        if (a.size() != b.size()) std::abort();
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a.members()[i].name() != b.members()[i].name()) std::abort();
            SameShape(a.members()[i].value, b.members()[i].value);
        }
    }
}

}  // namespace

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
        if (!again.empty()) std::abort();
        SameShape(v, back);
    }
    return 0;
}
