// URL parsing fed arbitrary text. Whatever it accepts must be safe to put in a
// request line, and parsing the parts it gave back must give the same parts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/core/exceptions.h"
#include "vanta/net/uri.h"

namespace {

bool SafeInRequestLine(const std::string& s) {
    for (unsigned char c : s)
        if (c <= 0x20 || c >= 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    vanta::net::Uri u;
    try {
        u = vanta::net::Uri::Parse(text);
    } catch (const vanta::FormatException&) {
        return 0;
    }
    if (u.scheme.empty() || u.host.empty() || u.path.empty() || u.path[0] != '/') __builtin_trap();
    if (u.port < -1 || u.port > 65535) __builtin_trap();
    if (!SafeInRequestLine(u.PathAndQuery())) __builtin_trap();
    if (!u.query.empty() && u.query[0] != '?') __builtin_trap();
    const bool v6 = u.host.find(':') != std::string::npos;
    std::string again = u.scheme + "://" + (v6 ? "[" + u.host + "]" : u.host);
    if (u.port >= 0) again += ":" + std::to_string(u.port);
    again += u.PathAndQuery();
    vanta::net::Uri v = vanta::net::Uri::Parse(again);  // must not throw
    if (v.scheme != u.scheme || v.host != u.host || v.port != u.port || v.path != u.path || v.query != u.query)
        __builtin_trap();
    return 0;
}
