// The WebSocket frame receiver fed arbitrary bytes, as a client (unmasked frames
// expected) or a server (masked), cut into pieces the input's first byte picks.
#include <cstddef>
#include <cstdint>

#include "vanta/data/byte_stream.h"
#include "vanta/net/ws_frame.h"

namespace {

struct Sink final : vanta::net::WsReceiver::Handler {
    std::size_t bytes = 0;
    bool OnWsMessage(bool text, vanta::Bytes&& p) override {
        if (text && !vanta::net::WsIsValidUtf8(p)) __builtin_trap();  // text is always checked
        bytes += p.size();
        return true;
    }
    bool OnWsPing(vanta::Bytes&& p) override {
        if (p.size() > 125) __builtin_trap();
        return true;
    }
    bool OnWsPong(vanta::Bytes&& p) override {
        if (p.size() > 125) __builtin_trap();
        return true;
    }
    bool OnWsClose(int, std::string) override { return false; }
    void OnWsFail(int, std::string) override {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool server = data[0] & 0x80;
    const std::size_t cut = 1 + (data[0] & 0x3F);
    ++data;
    --size;
    vanta::net::WsReceiver rx(server);
    rx.maxMessageSize = 1 << 16;  // keeps huge declared lengths cheap to reject
    Sink sink;
    vanta::ByteStream in;
    for (std::size_t i = 0; i < size; i += cut) {
        std::size_t n = size - i < cut ? size - i : cut;
        in.WriteBytes(std::span<const std::uint8_t>(data + i, n));
        if (!rx.Feed(in, sink)) break;
    }
    if (sink.bytes > size) __builtin_trap();
    return 0;
}
