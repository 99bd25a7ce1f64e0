// HttpPush's response parser (status line, headers, chunked and length bodies)
// fed arbitrary bytes, cut into pieces whose sizes the input's first byte picks;
// its top two bits pick the header limit (the default or a small one, so that
// the limit is reached by inputs of fuzzing size).
#include <cstddef>
#include <cstdint>

#include "vanta/net/http_push.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    using Type = vanta::Sock::SockMsg::Type;
    const std::size_t cut = 1 + data[0] % 64;
    static constexpr std::size_t kLimits[] = {vanta::HttpSock::kDefaultMaxHeaderBytes, 64, 512, 2048};
    const std::size_t limit = kLimits[data[0] >> 6];
    ++data;
    --size;
    vanta::HttpPush push;
    push.set_maxHeaderBytes(limit);
    std::size_t delivered = 0;
    push.onMessage = [&](vanta::Sock::Message& m) { delivered += m.data.size(); };
    push.onError = [](const std::string&) {};
    push.PushSocketMsg(Type::Open);
    push.OnTick();
    for (std::size_t i = 0; i < size; i += cut) {
        std::size_t n = size - i < cut ? size - i : cut;
        push.PushSocketMsg(Type::Message, vanta::Bytes(data + i, data + i + n));
    }
    push.OnTick();
    push.OnTick();
    if (delivered > size) __builtin_trap();  // a body can never exceed what arrived
    if (push.responseHeaders.count() > 0 && size > 0) {
        // Every header kept came from within the limit.
        std::size_t kept = 0;
        for (const auto& e : push.responseHeaders.entries()) {
            kept += e.name.size();
            for (const auto& v : e.values) kept += v == "(empty)" ? 0 : v.size();  // stands for no value
        }
        if (kept > limit) __builtin_trap();
    }
    return 0;
}
