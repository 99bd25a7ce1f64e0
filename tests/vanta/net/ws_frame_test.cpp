// WebSocket framing: frame building, masking and the receiver's parsing, on
// bytes built here (no socket).
#include <gtest/gtest.h>

#include "net_test_support.h"
#include "vanta/data/byte_stream.h"
#include "vanta/net/web_socket.h"
#include "vanta/net/ws_frame.h"

namespace {

using vanta::ByteStream;
using vanta::Bytes;
using namespace vanta::net;

// Frames are built in memory with WsAppendFrame and WsApplyMask, then parsed back by a WsReceiver
// that reads them from a ByteStream and reports through its handler. Frame, Raw, Cat and
// CloseFrame make the input bytes, and Log turns each callback into a short string, so a test
// compares one list of events. A receiver, its stream and its log have to last for a whole case,
// because a frame may arrive over several Feed calls. The handshake helpers are tested on their
// own, since they involve no frame.
TEST(WsHandshake, AcceptValueFollowsTheRfcExample) {
    EXPECT_EQ(WsAcceptFor("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WsHandshake, KeysAre24CharactersAndDiffer) {
    std::string a = vanta::WebSocket::CreateBase64Key();
    std::string b = vanta::WebSocket::CreateBase64Key();
    // Base64 turns 15 bytes into 20 characters, and the 16th byte adds two characters and two
    // pads, which makes 24.
    EXPECT_EQ(a.size(), 24u);
    EXPECT_EQ(b.size(), 24u);
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(22), "==");  // 16 bytes
}

TEST(WsFrame, HeaderLengthFollowsThePayloadSize) {
    struct Case {
        std::size_t payload, header;
    };
    const std::uint8_t key[4] = {1, 2, 3, 4};
    // The sizes sit on both sides of the two length boundaries. Up to 125 the length fits in the
    // second byte; 126 needs two more bytes (2 + 2 = 4), and 65536 no longer fits in 16 bits and
    // needs eight (2 + 8 = 10).
    for (Case c : {Case{0, 2}, Case{125, 2}, Case{126, 4}, Case{65535, 4}, Case{65536, 10}}) {
        Bytes payload(c.payload, 0x5A);
        Bytes plain, masked;
        WsAppendFrame(plain, WsOpcode::Binary, true, payload, nullptr);
        // A key adds its own four bytes between header and payload: 126 bytes of payload make 130
        // bytes plain and 134 masked.
        WsAppendFrame(masked, WsOpcode::Binary, true, payload, key);
        EXPECT_EQ(plain.size(), c.header + c.payload) << c.payload;
        EXPECT_EQ(masked.size(), c.header + 4 + c.payload) << c.payload;
        // The final-frame bit 0x80 plus the binary opcode 2.
        EXPECT_EQ(plain[0], 0x82);
        // Only the top bit is the mask flag; the lower seven carry the length and differ from case
        // to case.
        EXPECT_EQ(masked[1] & 0x80, 0x80);
        // Unmasking the masked payload gives the original back.
        WsApplyMask(masked.data() + c.header + 4, c.payload, key);
        EXPECT_TRUE(std::equal(payload.begin(), payload.end(), masked.begin() + std::ptrdiff_t(c.header + 4)));
    }
}

TEST(WsFrame, MaskMatchesTheBytewiseDefinitionAtEveryOffset) {
    const std::uint8_t key[4] = {0xA1, 0x07, 0x3C, 0xF0};
    Bytes data(100);
    // Values wrap at 256, so index 20 holds 260 - 256 = 4. No two of the 100 bytes are equal,
    // which makes a shifted byte visible.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = std::uint8_t(i * 13);
    // The offset is the position in the key at which the data starts. Offset 4 wraps round and
    // must give the same result as 0.
    for (std::size_t offset = 0; offset < 5; ++offset) {
        // The lengths lie around multiples of eight, where a routine that works in larger steps
        // changes over to its tail: 63 leaves 7 bytes and 100 leaves 4.
        for (std::size_t len : {0u, 1u, 7u, 8u, 9u, 63u, 100u}) {
            Bytes fast(data.begin(), data.begin() + std::ptrdiff_t(len)), slow = fast;
            WsApplyMask(fast.data(), len, key, offset);
            for (std::size_t i = 0; i < len; ++i) slow[i] ^= key[(i + offset) % 4];
            EXPECT_EQ(fast, slow) << offset << " " << len;
        }
    }
}

TEST(WsFrame, Utf8ValidationIsStrict) {
    struct Case {
        Bytes bytes;
        bool valid;
    };
    // The overlong forms C0 AF and E0 80 AF would both decode to 0x2F, a plain slash. ED A0 80
    // would give U+D800, and F4 90 80 80 gives 0x110000, one past the last code point.
    const Case cases[] = {
        {nettest::ToBytes("plain ascii, long enough for the fast path"), true},
        {{0xE4, 0xBD, 0xA0}, true},
        {{0xF0, 0x9F, 0x98, 0x80}, true},
        {{0xC0, 0xAF}, false},              // overlong
        {{0xE0, 0x80, 0xAF}, false},        // overlong
        {{0xED, 0xA0, 0x80}, false},        // surrogate
        {{0xF4, 0x90, 0x80, 0x80}, false},  // above U+10FFFF
        {{0xE4, 0xBD}, false},              // cut short
        {{0x80}, false},
        {{}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(WsIsValidUtf8(c.bytes), c.valid);
}

// Records what the receiver reports, as short strings.
struct Log final : WsReceiver::Handler {
    std::vector<std::string> events;
    bool OnWsMessage(bool text, Bytes&& p) override {
        events.push_back((text ? "text:" : "bin:") + std::string(p.begin(), p.end()));
        return true;
    }
    bool OnWsPing(Bytes&& p) override {
        events.push_back("ping:" + std::string(p.begin(), p.end()));
        return true;
    }
    bool OnWsPong(Bytes&& p) override {
        events.push_back("pong:" + std::string(p.begin(), p.end()));
        return true;
    }
    // The only callback that returns false; the table expects no event after a close.
    bool OnWsClose(int code, std::string reason) override {
        events.push_back("close:" + std::to_string(code) + ":" + reason);
        return false;
    }
    // The message text is dropped, so the tables depend on the failure code alone.
    void OnWsFail(int code, std::string) override { events.push_back("fail:" + std::to_string(code)); }
};

// Builds an unmasked frame, the form a default receiver expects. Opcode and fin are passed on as
// given, so the table can also ask for sequences that the receiver must refuse.
Bytes Frame(WsOpcode op, bool fin, std::string_view payload) {
    Bytes out;
    WsAppendFrame(out, op, fin, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
                  nullptr);
    return out;
}
Bytes Raw(std::initializer_list<std::uint8_t> b) { return Bytes(b); }
Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
Bytes CloseFrame(int code, std::string_view reason) {
    std::string p;
    // The code goes first, high byte before low: 1000 is 0x03E8 and becomes 03 E8.
    p += char(code >> 8);
    p += char(code & 0xFF);
    p += reason;
    return Frame(WsOpcode::Close, true, p);
}

TEST(WsReceiver, FramesBecomeMessagesAndProtocolViolationsFail) {
    const std::uint8_t key[4] = {9, 8, 7, 6};
    Bytes masked;
    WsAppendFrame(masked, WsOpcode::Text, true, Bytes{'x'}, key);
    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> events;
        std::size_t maxSize = WsReceiver::kDefaultMaxMessageSize;
    };
    // In the raw headers, 0xC1 is fin, a reserved bit and the text opcode, 0x83 is fin with the
    // undefined opcode 3, and 0x09 is a ping without fin. A second byte of 0x7F announces a 64-bit
    // length, and the last case declares 2^32 bytes but sends none of them.
    const Case cases[] = {
        {"text and binary", Cat({Frame(WsOpcode::Text, true, "hello"), Frame(WsOpcode::Binary, true, "abc")}),
         {"text:hello", "bin:abc"}},
        {"empty message", Frame(WsOpcode::Text, true, ""), {"text:"}},
        {"fragments with a ping between",
         Cat({Frame(WsOpcode::Text, false, "he"), Frame(WsOpcode::Ping, true, "p"),
              Frame(WsOpcode::Continuation, false, "ll"), Frame(WsOpcode::Continuation, true, "o")}),
         {"ping:p", "text:hello"}},
        {"a character split across fragments",
         Cat({Frame(WsOpcode::Text, false, "\xE4\xBD"), Frame(WsOpcode::Continuation, true, "\xA0")}),
         {"text:\xE4\xBD\xA0"}},
        {"pong", Frame(WsOpcode::Pong, true, "q"), {"pong:q"}},
        {"close with code and reason, then nothing more",
         Cat({CloseFrame(1000, "bye"), Frame(WsOpcode::Text, true, "late")}), {"close:1000:bye"}},
        {"close without a code", Frame(WsOpcode::Close, true, ""), {"close:1005:"}},
        {"close of one byte", Frame(WsOpcode::Close, true, "x"), {"fail:1002"}},
        {"close with a reserved code", CloseFrame(1005, ""), {"fail:1002"}},
        {"close with code 999", CloseFrame(999, ""), {"fail:1002"}},
        {"close with a reason that is not UTF-8", CloseFrame(1000, "\xFF"), {"fail:1007"}},
        {"masked frame from the server", masked, {"fail:1002"}},
        {"reserved bits", Raw({0xC1, 0x00}), {"fail:1002"}},
        {"unknown opcode", Raw({0x83, 0x00}), {"fail:1002"}},
        {"fragmented control frame", Raw({0x09, 0x00}), {"fail:1002"}},
        {"control frame over 125 bytes", Frame(WsOpcode::Ping, true, std::string(126, 'p')), {"fail:1002"}},
        {"continuation without a message", Frame(WsOpcode::Continuation, true, "x"), {"fail:1002"}},
        {"new message inside a fragmented one",
         Cat({Frame(WsOpcode::Text, false, "a"), Frame(WsOpcode::Text, true, "b")}), {"fail:1002"}},
        {"text that is not UTF-8", Frame(WsOpcode::Text, true, "ok\xC0\xAF"), {"fail:1007"}},
        {"64-bit length with the top bit", Raw({0x82, 0x7F, 0x80, 0, 0, 0, 0, 0, 0, 1}), {"fail:1002"}},
        {"message over the maximum", Frame(WsOpcode::Binary, true, std::string(101, 'b')), {"fail:1009"}, 100},
        {"fragments adding up over the maximum",
         Cat({Frame(WsOpcode::Binary, false, std::string(60, 'b')), Frame(WsOpcode::Continuation, true, std::string(60, 'b'))}),
         {"fail:1009"},
         100},
        {"message at the maximum", Frame(WsOpcode::Binary, true, std::string(100, 'b')), {"bin:" + std::string(100, 'b')}, 100},
        {"huge declared length fails before any payload", Raw({0x82, 0x7F, 0, 0, 0, 1, 0, 0, 0, 0}), {"fail:1009"}},
    };
    for (const Case& c : cases) {
        // Cuts of one and three bytes split headers, lengths and payloads across Feed calls; the
        // events must equal those of the whole input.
        for (std::size_t cut : {std::size_t(1), std::size_t(3), c.bytes.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", cut " + std::to_string(cut));
            WsReceiver rx;
            rx.maxMessageSize = c.maxSize;
            Log log;
            ByteStream in;
            // Feeding goes on after a failure or a close, so a second report for the same
            // connection would show up as an extra event.
            for (std::size_t i = 0; i < c.bytes.size(); i += cut) {
                Bytes part(c.bytes.begin() + std::ptrdiff_t(i),
                           c.bytes.begin() + std::ptrdiff_t(std::min(c.bytes.size(), i + cut)));
                in.WriteBytes(std::span<const std::uint8_t>(part));
                rx.Feed(in, log);
            }
            EXPECT_EQ(log.events, c.events);
        }
    }
}

TEST(WsReceiver, MaskedFramesAreAcceptedWhereMaskingIsExpected) {
    const std::uint8_t key[4] = {0x11, 0x22, 0x33, 0x44};
    Bytes bytes;
    std::string text(300, 'm');
    // Each half is over 125 bytes and so uses the 16-bit length. The key starts afresh in every
    // frame: 150 leaves a remainder of 2 by 4, so a position carried over from the first frame
    // would garble the second.
    WsAppendFrame(bytes, WsOpcode::Text, false, Bytes(text.begin(), text.begin() + 150), key);
    WsAppendFrame(bytes, WsOpcode::Continuation, true, Bytes(text.begin() + 150, text.end()), key);
    WsReceiver rx(true);
    Log log;
    ByteStream in;
    in.WriteBytes(std::span<const std::uint8_t>(bytes));
    rx.Feed(in, log);
    EXPECT_EQ(log.events, std::vector<std::string>{"text:" + text});
}

}  // namespace
