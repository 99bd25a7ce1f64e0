// WebSocket: the handshake against a scripted server in this process, and the
// data layer against the Node.js `ws` echo server, both on 127.0.0.1.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <mutex>

#include "net_test_support.h"
#include "platform/engine/services/log.h"
#include "recorder.h"
#include "vanta/net/web_socket.h"
#include "vanta/net/ws_frame.h"

namespace {

using namespace std::chrono_literals;
using nettest::LoopbackServer;
using nettest::Peer;
using nettest::PumpFor;
using nettest::PumpUntil;
using nettest::Recorder;
using vanta::Bytes;
using vanta::WebSocket;
using State = vanta::Sock::ReadyState;
namespace ws = vanta::net;

// Returns the value of a header, or an empty string when it is absent, so a missing header and an
// empty one look alike. The leading CRLF in the search ties the name to the start of a line, and
// the match is case-sensitive. The 4 skips that CRLF and the ": " after the name: for "Host" the
// value starts at + 8.
std::string HeaderValue(const std::string& request, const std::string& name) {
    auto at = request.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    auto start = at + 4 + name.size();
    return request.substr(start, request.find("\r\n", start) - start);
}

// Builds a valid answer by deriving the accept value from the key inside the request, so it needs
// the full request text. It ends with the blank line, which lets callers append frames straight
// after it.
std::string Accept101(const std::string& request) {
    return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Accept: " +
           ws::WsAcceptFor(HeaderValue(request, "Sec-WebSocket-Key")) + "\r\n\r\n";
}

// Builds one complete frame as a server sends it: unmasked, hence the null in place of a mask key.
std::string ServerFrame(ws::WsOpcode op, std::string_view payload) {
    Bytes out;
    ws::WsAppendFrame(out, op, true, std::span(reinterpret_cast<const std::uint8_t*>(payload.data()), payload.size()),
                      nullptr);
    return std::string(out.begin(), out.end());
}

// Reads one masked client frame; returns opcode and unmasked payload.
std::pair<int, std::string> ReadClientFrame(Peer& p) {
    Bytes h = p.ReadExactly(2, 5s);
    // A short read gives opcode -1, so a closed or silent connection fails the caller's comparison
    // instead of reading past the header.
    if (h.size() < 2) return {-1, {}};
    std::size_t len = h[1] & 0x7F;
    // Lengths up to 125 sit in the second byte itself; 126 and 127 announce a 2-byte or 8-byte
    // big-endian length. A payload of 300 arrives as 126, 0x01, 0x2C, and (1 << 8) | 0x2C gives
    // 300 again.
    if (len == 126) {
        Bytes e = p.ReadExactly(2);
        len = (std::size_t(e[0]) << 8) | e[1];
    } else if (len == 127) {
        Bytes e = p.ReadExactly(8);
        len = 0;
        for (auto b : e) len = (len << 8) | b;
    }
    if (!(h[1] & 0x80)) return {-2, {}};  // a client frame must be masked
    Bytes key = p.ReadExactly(4);
    Bytes payload = p.ReadExactly(len, 10s);
    // Masking is an XOR with the repeating 4-byte key, so applying it a second time restores the
    // payload.
    ws::WsApplyMask(payload.data(), payload.size(), key.data());
    // The low four bits are the opcode. The FIN bit above them is dropped, so a fragment would not
    // be told apart from a whole message.
    return {h[0] & 0x0F, std::string(payload.begin(), payload.end())};
}

TEST(WebSocket, ConnectWithAnotherSchemeReportsAtOnce) {
    for (const char* url : {"http://127.0.0.1/", "ftp://x/", "WS://127.0.0.1/"}) {
        WebSocket s;
        std::vector<std::string> errors;
        s.onError = [&](const std::string& t) { errors.push_back(t); };
        s.Connect(url);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0], "必须是ws://或者wss://开头");
        // A refused URL leaves the socket in None, not Closed: no connection was ever begun.
        EXPECT_EQ(s.readyState(), State::None);
    }
}

TEST(WebSocket, HandshakeRequestCarriesTheUpgradeHeaders) {
    // Guards requests, which the server's handler fills while the test body polls it.
    std::mutex m;
    std::vector<std::string> requests;
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        {
            std::lock_guard<std::mutex> lock(m);
            requests.push_back(req);
        }
        // The handler never answers the upgrade; it just holds the connection open, so whatever
        // the test sees happens before any handshake completes.
        p.WaitForEof();
    });
    WebSocket s;
    Recorder r(s);
    std::string url = "ws://127.0.0.1:" + std::to_string(server.port()) + "/chat?room=1";
    s.Connect(url, {"a", "b"});
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return requests.size() == 1;
    }));
    EXPECT_EQ(r.opens, 1) << "onOpen fires once the request is sent";
    // Connecting again on the same socket, this time without protocols, shows that the key is
    // renewed and the protocol header left out.
    s.Connect(url);
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return requests.size() == 2;
    }));
    // Held to the end of the test, because req refers to an element of the vector and another
    // push_back could move it.
    std::lock_guard<std::mutex> lock(m);
    const std::string& req = requests[0];
    std::string key = HeaderValue(req, "Sec-WebSocket-Key");
    // The whole request is compared, which pins the header order and the "a,b" list without a
    // space. The key differs on each connect, so it is taken from the request itself and checked
    // separately.
    EXPECT_EQ(req, "GET /chat?room=1 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                       "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key +
                       "\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Protocol: a,b\r\n\r\n");
    // The key is 16 bytes in base64: six groups of three bytes, the last one padded, give 6 * 4 =
    // 24 characters.
    EXPECT_EQ(key.size(), 24u);
    std::string key2 = HeaderValue(requests[1], "Sec-WebSocket-Key");
    EXPECT_EQ(key2.size(), 24u);
    EXPECT_NE(key, key2);
    EXPECT_EQ(HeaderValue(requests[1], "Sec-WebSocket-Protocol"), "") << "no protocols, no header";
}

TEST(WebSocket, RefusedHandshakesGiveAnErrorAndAClose) {
    // One refusal: a label for the trace, a function that turns the request into the faulty
    // answer, and a piece of text that the reported error must contain.
    struct Case {
        const char* what;
        std::function<std::string(const std::string&)> answer;
        const char* names;
    };
    // Works on a copy and changes the first occurrence. The text in from must be present:
    // otherwise find gives npos and std::string::replace throws std::out_of_range.
    auto replace = [](std::string s, const std::string& from, const std::string& to) {
        return s.replace(s.find(from), from.size(), to);
    };
    const Case cases[] = {
        {"status 200", [](const std::string&) { return std::string("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n"); },
         "status 200"},
        {"no Upgrade", [&](const std::string& r) { return replace(Accept101(r), "Upgrade: websocket\r\n", ""); },
         "\"Upgrade\""},
        {"Connection without Upgrade",
         [&](const std::string& r) { return replace(Accept101(r), "Connection: Upgrade", "Connection: keep-alive"); },
         "\"Connection\""},
        {"accept for another key",
         [&](const std::string&) {
             // The accept value is well formed but computed from a fixed key instead of the one in
             // the request, so only a client that compares it with its own key refuses it.
             return "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Accept: " +
                    ws::WsAcceptFor("dGhlIHNhbXBsZSBub25jZQ==") + "\r\n\r\n";
         },
         "Sec-WebSocket-Accept"},
        {"extension not offered",
         [&](const std::string& r) {
             // The header goes in by replacing the closing blank line with the new line plus a
             // fresh blank line.
             return replace(Accept101(r), "\r\n\r\n", "\r\nSec-WebSocket-Extensions: permessage-deflate\r\n\r\n");
         },
         "extension"},
        {"protocol not offered",
         [&](const std::string& r) { return replace(Accept101(r), "\r\n\r\n", "\r\nSec-WebSocket-Protocol: x\r\n\r\n"); },
         "subprotocol"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LoopbackServer server([&](Peer& p) {
            std::string req = p.ReadUntil("\r\n\r\n");
            // A text frame travels in the same write as the bad answer. It must never reach
            // onMessage, which the check for empty messages below confirms.
            p.Write(c.answer(req) + ServerFrame(ws::WsOpcode::Text, "never"));
            p.WaitForEof();
        });
        WebSocket s;
        Recorder r(s);
        s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
        ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
        // Keeps pumping after the first close so that a second close or a late error would still
        // be counted.
        PumpFor(50ms);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find("WebSocket handshake failed"), std::string::npos) << r.errors[0];
        EXPECT_NE(r.errors[0].find(c.names), std::string::npos) << r.errors[0];
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(r.closes, 1);
        EXPECT_FALSE(s.handshakeComplete());
        EXPECT_EQ(s.readyState(), State::Closed);
    }
}

TEST(WebSocket, FramesArrivingWithTheHandshakeAnswerAreKept) {
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        // One write: the answer, a whole frame and the first half of another.
        std::string second = ServerFrame(ws::WsOpcode::Binary, "second");
        // "second" makes a frame of 8 bytes, 2 of header and 6 of payload. Cutting at 3 leaves the
        // header and one payload byte, so the client has to keep a partial frame across reads.
        p.Write(Accept101(req) + ServerFrame(ws::WsOpcode::Text, "first") + second.substr(0, 3));
        // The pause makes it likely that the two halves arrive in separate reads.
        std::this_thread::sleep_for(50ms);
        p.Write(second.substr(3));
        p.WaitForEof();
    });
    WebSocket s;
    Recorder r(s);
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 2; }));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"first", "second"}));
    // The flag follows the latest message, which was the binary one.
    EXPECT_FALSE(s.lastMessageIsText());
    EXPECT_TRUE(s.handshakeComplete());
}

TEST(WebSocket, MessagesSentBeforeTheAnswerGoOutAfterItInOrder) {
    std::mutex m;
    std::vector<std::pair<int, std::string>> frames;
    // Atomic because the server's handler writes it and the test body reads it.
    std::atomic<bool> earlyBytes{false};
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        // Nothing may follow the request before the handshake is answered.
        earlyBytes = !p.ReadExactly(1, 200ms).empty();
        p.Write(Accept101(req));
        for (int i = 0; i < 2; ++i) {
            auto f = ReadClientFrame(p);
            std::lock_guard<std::mutex> lock(m);
            frames.push_back(f);
        }
        p.WaitForEof();
    });
    WebSocket s;
    // onOpen fires once the request is sent, before the server answers, so both messages are
    // handed over while the handshake is still pending and have to be queued.
    s.onOpen = [&] {
        s.Send(std::string("one"));
        s.Send(Bytes{'t', 'w', 'o'});
    };
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        return frames.size() == 2;
    }));
    EXPECT_FALSE(earlyBytes);
    std::lock_guard<std::mutex> lock(m);
    // A std::string goes out as opcode 1 (text) and Bytes as opcode 2 (binary).
    EXPECT_EQ(frames[0], (std::pair<int, std::string>{1, "one"}));
    EXPECT_EQ(frames[1], (std::pair<int, std::string>{2, "two"}));
}

TEST(WebSocket, PingIsAnsweredWithPongAndProtocolErrorsCloseWithTheirCode) {
    std::mutex m;
    std::vector<std::pair<int, std::string>> frames;
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        // Ping, text and the invalid frame come in one write, so the client must deal with the
        // good frames before the bad one ends the connection. The explicit length 2 keeps the zero
        // byte, which would otherwise end the string. 0x83 is the FIN bit 0x80 plus opcode 3.
        p.Write(Accept101(req) + ServerFrame(ws::WsOpcode::Ping, "are you there") + ServerFrame(ws::WsOpcode::Text, "ok") +
                std::string("\x83\x00", 2));  // opcode 3 is reserved
        for (int i = 0; i < 2; ++i) {
            auto f = ReadClientFrame(p);
            std::lock_guard<std::mutex> lock(m);
            frames.push_back(f);
        }
        p.WaitForEof();
    });
    WebSocket s;
    Recorder r(s);
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] {
        std::lock_guard<std::mutex> lock(m);
        // Waits for both sides: the pong and close frames read by the server, and the close event
        // raised on the client.
        return frames.size() == 2 && r.closes == 1;
    }));
    EXPECT_EQ(r.texts(), std::vector<std::string>{"ok"});
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("opcode"), std::string::npos) << r.errors[0];
    std::lock_guard<std::mutex> lock(m);
    // Opcode 0xA is a pong, and it must carry the ping's payload back unchanged.
    EXPECT_EQ(frames[0], (std::pair<int, std::string>{0xA, "are you there"}));
    EXPECT_EQ(frames[1].first, 0x8);
    // A close payload starts with the code in big-endian order: 0x03EA is 3 * 256 + 234 = 1002,
    // protocol error. Only two bytes are compared because a reason may follow.
    EXPECT_EQ(frames[1].second.substr(0, 2), std::string("\x03\xEA", 2)) << "close 1002";
}

TEST(WebSocket, CloseHandshakeThatThePeerNeverAnswersEndsAfterTheTimeout) {
    std::atomic<int> closeFrames{0};
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        p.Write(Accept101(req));
        if (ReadClientFrame(p).first == 0x8) ++closeFrames;
        // Holds the connection open far longer than the 300 ms close timeout, so the close event
        // can only come from the client's own timer.
        p.WaitForEof(10s);  // never answers
    });
    WebSocket s;
    s.set_closeTimeoutMs(300);
    Recorder r(s);
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] { return s.handshakeComplete(); }));
    // 1005 is reserved for "no code received" and may not be sent in a close frame.
    EXPECT_THROW(s.Close(1005, ""), vanta::ArgumentOutOfRangeException);
    // A control frame carries at most 125 bytes, and the code takes 2 of them, leaving 123 for the
    // reason; 124 is one too many. Both refused calls leave the connection open, so the valid
    // Close below still works.
    EXPECT_THROW(s.Close(1000, std::string(124, 'r')), vanta::ArgumentException);
    s.Close(1000, "done");
    s.Send(std::string("after close"));  // dropped
    ASSERT_TRUE(PumpUntil([&] { return r.closes == 1; }, 5s));
    EXPECT_EQ(closeFrames, 1);
    EXPECT_EQ(s.readyState(), State::Closed);
}

TEST(WebSocket, AThrowingMessageHandlerLosesNoLaterMessage) {
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        // Everything in one write, so it all arrives in one frame's drain.
        p.Write(Accept101(req) + ServerFrame(ws::WsOpcode::Text, "1") + ServerFrame(ws::WsOpcode::Text, "2") +
                ServerFrame(ws::WsOpcode::Text, "3"));
        p.WaitForEof();
    });
    WebSocket s;
    std::vector<std::string> got;
    s.onMessage = [&](vanta::Sock::Message& m) {
        // Recorded before the throw, so got counts every call of the handler.
        got.push_back(m.text());
        throw std::runtime_error("handler failed on " + m.text());
    };
    // The counter may already hold exceptions from earlier tests, so the check uses the
    // difference.
    const int before = vanta::engine::Log::Count(vanta::engine::LogType::Exception);
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] { return got.size() == 3; }, 5s)) << got.size();
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(vanta::engine::Log::Count(vanta::engine::LogType::Exception) - before, 3);
    // An exception from the handler is logged and does not bring the connection down.
    EXPECT_TRUE(s.connected());
}

TEST(WebSocket, HandshakeAnswerLongerThanTheHeaderLimitFails) {
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        std::string answer = Accept101(req);
        // Two bytes before the end lies between the last header's CRLF and the blank line, so the
        // padding becomes one more well-formed header. Its 70000 characters alone exceed the
        // 65536-byte limit.
        answer.insert(answer.size() - 2, "X-Pad: " + std::string(70000, 'p') + "\r\n");
        p.Write(answer);
        p.WaitForEof();
    });
    WebSocket s;
    Recorder r(s);
    s.Connect("ws://127.0.0.1:" + std::to_string(server.port()) + "/");
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("larger than the maximum of 65536 bytes"), std::string::npos) << r.errors[0];
    EXPECT_FALSE(s.handshakeComplete());
}

// --- a process that exits with an open WebSocket

// Run as a child of the tests below (never on its own): connects to the URL in
// VANTA_NET_EXIT_URL and exits the process with the socket open.
TEST(WebSocketExitChild, ConnectsAndExits) {
    const char* url = std::getenv("VANTA_NET_EXIT_URL");
    // In an ordinary run the variable is unset and the test skips; RunExitChild sets it for the
    // child process.
    if (!url) GTEST_SKIP() << "runs as a child of WebSocketExit";
    // Must be set whenever the URL is, since building a std::string from a null pointer is
    // undefined; RunExitChild sets both.
    const std::string mode = std::getenv("VANTA_NET_EXIT_MODE");
    auto* s = new WebSocket();  // never destroyed in the "leak" mode
    s->Connect(url);
    // _Exit ends the process without running exit handlers or static destructors, so a failed
    // handshake does not go through the exit path under test.
    if (!PumpUntil([&] { return s->handshakeComplete(); })) std::_Exit(3);
    // 32u << 20 is 33,554,432 bytes (32 MiB), meant to leave plenty unsent when the process exits.
    if (mode == "flood") s->Send(Bytes(32u << 20, 0x5A));  // a peer that reads none of it
    if (mode == "destroy") delete s;
    // std::exit runs the exit handlers and static destructors but destroys no locals, so in the
    // "leak" mode the close has to come from there and not from the socket's destructor.
    std::exit(0);
}

// Starts this same test binary again, filtered to the child test. The parameters travel through
// the environment: set before the child starts so that it inherits them, and removed afterwards so
// that the child test still skips in this process. Returns 0 once the child has ended, or -1 if it
// is still running after 30 s.
int RunExitChild(const std::string& url, const std::string& mode, nettest::TempDir& dir) {
    ::setenv("VANTA_NET_EXIT_URL", url.c_str(), 1);
    ::setenv("VANTA_NET_EXIT_MODE", mode.c_str(), 1);
    nettest::ChildProcess child({"/proc/self/exe", "--gtest_filter=WebSocketExitChild.ConnectsAndExits"},
                                dir / "child.log");
    ::unsetenv("VANTA_NET_EXIT_URL");
    ::unsetenv("VANTA_NET_EXIT_MODE");
    // Drain its output (so it never blocks on a full pipe) until it ends.
    auto deadline = nettest::Clock::now() + 30s;
    while (!child.Exited() && nettest::Clock::now() < deadline) child.ReadLine(50ms);
    return child.Exited() ? 0 : -1;
}

TEST(WebSocketExit, TheProcessExitSendsGoingAwayToThePeer) {
    std::string why;
    if (!nettest::WsPeer::Available(&why)) GTEST_SKIP() << why;
    // Both ways out must look the same to the peer: the socket leaked and closed during process
    // exit, or deleted just before it.
    for (const char* mode : {"leak", "destroy"}) {
        SCOPED_TRACE(mode);
        nettest::WsPeer peer;
        ASSERT_TRUE(peer.ok());
        nettest::TempDir dir;
        ASSERT_EQ(RunExitChild(peer.url(), mode, dir), 0) << "the child did not exit";
        // An event reads "closed", the code, then the reason; the trailing space is left by an
        // empty reason.
        EXPECT_EQ(peer.NextEvent(), "closed 1001 ") << nettest::ReadFile(dir / "child.log");
    }
}

TEST(WebSocketExit, APeerThatReadsNothingDoesNotHoldUpTheExit) {
    std::atomic<bool> handshaken{false}, done{false};
    LoopbackServer server([&](Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        p.Write(Accept101(req));
        handshaken = true;
        while (!done) std::this_thread::sleep_for(5ms);  // reads nothing more
    });
    // Sets done on every way out of the test, including the early return of a failed ASSERT. Being
    // declared after the server, it is destroyed first, so the handler's loop is released before
    // the server is torn down.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = true; }
    } release{done};
    nettest::TempDir dir;
    ASSERT_EQ(RunExitChild("ws://127.0.0.1:" + std::to_string(server.port()) + "/", "flood", dir), 0)
        << "the exit hung on the unread data";
    // Shows that the child got as far as an open connection, so its exit was tested with a live
    // peer.
    EXPECT_TRUE(handshaken);
}

// --- against the Node.js `ws` server

class WebSocketNode : public ::testing::Test {
protected:
    // A skip or a fatal failure here keeps the test body from running, so the bodies can use peer
    // without a null check.
    void SetUp() override {
        std::string why;
        if (!nettest::WsPeer::Available(&why)) GTEST_SKIP() << why;
        peer = std::make_unique<nettest::WsPeer>();
        ASSERT_TRUE(peer->ok()) << "the ws peer did not start";
    }
    // Waits for the completed handshake and not for onOpen, which fires as soon as the request is
    // sent.
    void Open(WebSocket& s) {
        s.Connect(peer->url());
        ASSERT_TRUE(PumpUntil([&] { return s.handshakeComplete(); }));
    }
    std::unique_ptr<nettest::WsPeer> peer;
};

TEST_F(WebSocketNode, EchoesTextBinaryAndLargeMessages) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    Bytes big(1 << 20);
    // i * 7 alone repeats every 256 bytes; adding i >> 10 shifts the pattern by one for each KiB,
    // so lost or swapped blocks show up. Byte 0 is 0, while byte 1024 is 7168 + 1, which is 1
    // modulo 256.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = std::uint8_t(i * 7 + (i >> 10));
    const std::string text = "你好, websocket";
    s.Send(text);
    s.Send(Bytes{0, 1, 2, 255});
    s.Send(big);
    // An empty message still counts as one and must come back as the fourth. As a text message it
    // also settles lastMessageIsText below.
    s.Send(std::string());
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 4; }, 20s));
    EXPECT_EQ(nettest::ToString(r.messages[0]), text);
    EXPECT_EQ(r.messages[1], (Bytes{0, 1, 2, 255}));
    EXPECT_EQ(r.messages[2], big);
    EXPECT_TRUE(r.messages[3].empty());
    EXPECT_TRUE(s.lastMessageIsText());
    EXPECT_TRUE(r.errors.empty());
}

TEST_F(WebSocketNode, ReassemblesFragmentedAndLargeServerMessages) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    // The peer treats text starting with "cmd:" as an instruction. The three pieces must surface
    // as a single message, "abcdef".
    s.Send(std::string("cmd:frag:ab|cd|ef"));
    s.Send(std::string("cmd:fragbin:100000"));
    s.Send(std::string("cmd:big:1048576"));
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 3; }, 20s));
    EXPECT_EQ(nettest::ToString(r.messages[0]), "abcdef");
    ASSERT_EQ(r.messages[1].size(), 100000u);
    // ASSERT stops at the first wrong byte, where EXPECT could print a failure for each of the
    // 100000.
    for (std::size_t i = 0; i < 100000; ++i) ASSERT_EQ(r.messages[1][i], std::uint8_t(i % 256)) << i;
    ASSERT_EQ(r.messages[2].size(), 1048576u);
    // The pattern's period of 251 does not divide power-of-two block sizes, so a block out of
    // place is noticed: byte 65536 must be 25, not 0.
    for (std::size_t i = 0; i < r.messages[2].size(); ++i) ASSERT_EQ(r.messages[2][i], std::uint8_t(i % 251)) << i;
}

TEST_F(WebSocketNode, AnswersThePeersPing) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    s.Send(std::string("cmd:ping:hello"));
    ASSERT_TRUE(PumpUntil([&] { return !r.messages.empty(); }));
    // The peer reports the pong it received as a text message, which proves that the ping's
    // payload went back to it.
    EXPECT_EQ(nettest::ToString(r.messages[0]), "pong:hello");
}

TEST_F(WebSocketNode, NegotiatesASubprotocol) {
    WebSocket s;
    Recorder r(s);
    s.Connect(peer->url(), {"chat.v2", "chat.v1"});
    ASSERT_TRUE(PumpUntil([&] { return s.handshakeComplete(); }));
    EXPECT_EQ(s.protocol(), "chat.v2");
    // Asks the peer for its own view, so both ends are shown to agree on the chosen protocol.
    s.Send(std::string("cmd:protocol"));
    ASSERT_TRUE(PumpUntil([&] { return !r.messages.empty(); }));
    EXPECT_EQ(nettest::ToString(r.messages[0]), "protocol:chat.v2");
}

TEST_F(WebSocketNode, ServerInitiatedCloseIsAnsweredAndGivesOneClose) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    s.Send(std::string("cmd:close:4001:going away now"));
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    // Leaves time for a duplicate close event, which the exact count below would catch.
    PumpFor(100ms);
    EXPECT_EQ(r.closes, 1);
    EXPECT_EQ(s.closeCode(), 4001);
    EXPECT_EQ(s.closeReason(), "going away now");
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(s.readyState(), State::Closed);
    EXPECT_EQ(peer->NextEvent(), "closed 4001 ") << "the answer echoes the code";
}

TEST_F(WebSocketNode, ClientCloseHandshakeCarriesCodeAndReason) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    s.Close(4000, "done here");
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.closes, 1);
    EXPECT_EQ(s.closeCode(), 4000) << "the server's answering close frame";
    // The peer's event shows that both the code and the reason reached the other side.
    EXPECT_EQ(peer->NextEvent(), "closed 4000 done here");
}

TEST_F(WebSocketNode, MessageOverTheMaximumClosesWith1009) {
    WebSocket s;
    s.set_maxMessageSize(1000);
    Recorder r(s);
    Open(s);
    // The limit is inclusive: 1000 bytes are still delivered, while 1001 bytes raise the error and
    // close the connection.
    s.Send(std::string("cmd:big:1000"));
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 1; }));
    s.Send(std::string("cmd:big:1001"));
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    EXPECT_EQ(r.messages.size(), 1u);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_NE(r.errors[0].find("maximum"), std::string::npos) << r.errors[0];
    EXPECT_EQ(peer->NextEvent(), "closed 1009 ");
}

TEST_F(WebSocketNode, ServerKilledMidStreamGivesExactlyOneClose) {
    WebSocket s;
    Recorder r(s);
    Open(s);
    Bytes block(256 * 1024, 0x42);
    // Eight blocks of 256 KiB put 2 MiB in flight, so traffic is under way in both directions
    // around the kill.
    for (int i = 0; i < 8; ++i) s.Send(block);
    s.Send(std::string("cmd:big:4000000"));
    ASSERT_TRUE(PumpUntil([&] { return !r.messages.empty(); }, 20s));
    peer->Kill();
    // Sending after the peer has died must neither throw nor add further close events.
    for (int i = 0; i < 8; ++i) s.Send(block);  // into a dead connection
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    PumpFor(200ms);
    EXPECT_EQ(r.closes, 1);
    EXPECT_EQ(s.readyState(), State::Closed);
}

TEST_F(WebSocketNode, DestroyingAnOpenSocketTellsThePeer) {
    auto s = std::make_unique<WebSocket>();
    Open(*s);
    s->Send(std::string("last words"));
    // Nothing pumps after this, so the destructor itself has to get the close frame out; 1001 is
    // the "going away" code.
    s.reset();
    EXPECT_EQ(peer->NextEvent(), "closed 1001 ");
}

}  // namespace
