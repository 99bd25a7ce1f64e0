// The server's answer to a WebSocket opening handshake: the HTTP head parser
// (cut into pieces the first byte picks) and the answer check behind it.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "vanta/net/http_head_parser.h"
#include "vanta/net/ws_frame.h"
#include "vanta/net/ws_handshake.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const std::string kKey = "dGhlIHNhbXBsZSBub25jZQ==";
    static const std::vector<std::string> kOffered = {"chat", "superchat"};
    const std::size_t cut = 1 + data[0] % 64;
    ++data;
    --size;
    vanta::net::HttpHeadParser parser;
    parser.maxBytes = 4096;  // small, so the limit is reached often
    vanta::HttpHeaderCollection headers;
    int status = 0;
    auto st = vanta::net::HttpHeadParser::Status::NeedMore;
    std::size_t consumed = 0;
    for (std::size_t i = 0; i < size && st == vanta::net::HttpHeadParser::Status::NeedMore; i += cut) {
        std::span<const std::uint8_t> in(data + i, size - i < cut ? size - i : cut);
        const std::size_t before = in.size();
        st = parser.Feed(in, headers, status);
        consumed += before - in.size();
    }
    if (consumed > parser.maxBytes) __builtin_trap();  // the cap holds however the bytes are cut
    if (st == vanta::net::HttpHeadParser::Status::Failed && parser.error().empty()) __builtin_trap();
    if (st != vanta::net::HttpHeadParser::Status::Done) return 0;
    std::string chosen;
    const std::string refused = vanta::net::WsCheckHandshakeAnswer(status, headers, kKey, kOffered, chosen);
    if (refused.empty()) {
        // Accepted: then it really is an upgrade for this key.
        if (status != 101 || headers.Get("Sec-WebSocket-Accept") != vanta::net::WsAcceptFor(kKey)) __builtin_trap();
        if (!chosen.empty() && chosen != "chat" && chosen != "superchat") __builtin_trap();
    } else if (!chosen.empty()) {
        __builtin_trap();
    }
    return 0;
}
