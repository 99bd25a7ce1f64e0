// TcpSock against a TCP server running in this test process on 127.0.0.1.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

#include "net_test_support.h"
#include "recorder.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "vanta/net/sock_queue.h"
#include "vanta/net/tcp_sock.h"

namespace {

using namespace std::chrono_literals;
using nettest::LoopbackServer;
using nettest::Peer;
using nettest::PumpFor;
using nettest::PumpUntil;
using nettest::Recorder;
using vanta::Bytes;
using vanta::TcpSock;
using State = vanta::Sock::ReadyState;

// Drives TcpSock through connecting, receiving, sending, closing, time-outs and load, and checks
// which events arrive and which state remains. A typical test starts a loopback server whose
// handler runs on its own thread, connects a socket, and pumps frames on the test thread, where
// the socket's events are delivered. Flags shared with server handlers are therefore atomic, while
// the recorded events need no lock. Many payloads come from a repeatable byte pattern, so lost or
// reordered data shows up in a comparison.
Bytes Pattern(std::size_t n, std::uint32_t seed) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>((i * 31 + seed + (i >> 9)) & 0xFF);
    return b;
}

TEST(TcpSock, PeerBurstArrivesInChunksOfAtMostTheBufferSizeInOrder) {
    const Bytes burst = Pattern(20000, 7);
    LoopbackServer server([&](Peer& p) {
        p.Write(burst);
        p.WaitForEof();
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return r.joined().size() >= burst.size(); }));
    EXPECT_EQ(r.opens, 1);
    // Holds for any receive buffer below 10000 bytes, since two such messages could not carry
    // 20000. The exact number depends on timing.
    EXPECT_GE(r.messages.size(), 3u);
    for (const auto& m : r.messages) {
        EXPECT_GT(m.size(), 0u);
        EXPECT_LE(m.size(), std::size_t(TcpSock::kReceiveBufferSize));
    }
    EXPECT_EQ(r.joined(), nettest::ToString(burst));
    EXPECT_TRUE(s.connected());
}

TEST(TcpSock, PeerCloseGivesOneCloseEventAndStateClosed) {
    LoopbackServer server([](Peer& p) {
        p.Write("bye");
        p.Close();
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    // The wait above ends at the first close; these extra frames give a second one the chance to
    // show up.
    PumpFor(100ms);
    EXPECT_EQ(r.closes, 1);
    EXPECT_EQ(r.joined(), "bye");
    EXPECT_EQ(r.order.back(), "close");
    EXPECT_EQ(s.readyState(), State::Closed);
    EXPECT_TRUE(r.errors.empty());
}

TEST(TcpSock, CloseWithoutEventLeavesClosingAndALaterConnectStartsAfresh) {
    std::atomic<int> eofs{0};
    LoopbackServer server([&](Peer& p) {
        p.Write("hello");
        if (p.WaitForEof()) ++eofs;
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    s.Close(false);
    // Close(false) raises no event, so nothing moves the state on to Closed. It stays Closing even
    // after the peer has seen the end.
    EXPECT_EQ(s.readyState(), State::Closing);
    PumpFor(100ms);
    EXPECT_EQ(r.closes, 0);
    EXPECT_EQ(s.readyState(), State::Closing);
    EXPECT_TRUE(PumpUntil([&] { return eofs == 1; })) << "the peer sees the connection end";

    s.Close(true);  // not connecting or connected: nothing happens
    PumpFor(50ms);
    EXPECT_EQ(r.closes, 0);

    s.Connect("127.0.0.1", server.port());
    EXPECT_EQ(s.readyState(), State::Connecting);
    ASSERT_TRUE(PumpUntil([&] { return r.opens == 2; }));
    EXPECT_TRUE(s.connected());
    // The first connection may or may not have delivered its "hello" before it was closed, so only
    // the end of the joined text is certain.
    EXPECT_TRUE(PumpUntil([&] { return r.joined().ends_with("hello"); }));
}

TEST(TcpSock, ConnectFailuresGiveOneErrorAndStateNone) {
    struct Case {
        const char* what;
        std::string host;
        int port;
    };
    // 70000 and -1 lie outside the port range of 0 to 65535, and an empty host names no peer. Such
    // input must come back as an error event, just like the refused port, and not as an exception
    // out of Connect.
    const Case cases[] = {
        {"refused port", "127.0.0.1", nettest::FreePort()},
        {"port out of range", "127.0.0.1", 70000},
        {"negative port", "127.0.0.1", -1},
        {"empty host", "", 80},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpSock s;
        Recorder r(s);
        s.Connect(c.host, c.port);
        ASSERT_TRUE(PumpUntil([&] { return !r.errors.empty(); }, 20s));
        PumpFor(50ms);
        EXPECT_EQ(r.errors.size(), 1u);
        EXPECT_FALSE(r.errors[0].empty());
        EXPECT_EQ(r.opens, 0);
        EXPECT_EQ(r.closes, 0);
        EXPECT_EQ(s.readyState(), State::None);
    }
}

TEST(TcpSock, RefusedPortCarriesThePlatformText) {
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", nettest::FreePort());
    ASSERT_TRUE(PumpUntil([&] { return !r.errors.empty(); }));
    // This is the text Linux gives for ECONNREFUSED.
    EXPECT_EQ(r.errors[0], "Connection refused");
}

TEST(TcpSock, SendBeforeTheOpenIsDrainedIsDropped) {
    LoopbackServer server([](Peer& p) {
        std::string got = p.ReadUntil("\n", 3s);
        p.Write("got:" + got);
        p.WaitForEof();
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    // No frame has run since Connect, so the socket counts as unconnected even if the network
    // thread is already through. The line is dropped, not kept for later.
    s.Send(std::string("early\n"));  // still Connecting
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    s.Send(std::string("late\n"));
    // "got:late\n" has 9 bytes. Had the early line been sent, the answer would begin with
    // "got:early\n", which is also long enough to end this wait and then fail the comparison.
    ASSERT_TRUE(PumpUntil([&] { return r.joined().size() >= 9; }));
    EXPECT_EQ(r.joined(), "got:late\n");
}

TEST(TcpSock, SendRangesOutsideTheArrayAreDropped) {
    LoopbackServer server([](Peer& p) {
        std::string got = p.ReadUntil("!", 5s);
        p.Write(got);
        p.WaitForEof();
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    const Bytes data = nettest::ToBytes("abcdef!");
    struct Case {
        int offset, size;
    };
    // The array holds 7 bytes: {5, 3} would end at 8 and {7, 1} starts past the last byte, while
    // the others have a negative offset or a size of zero or less. None of them may send anything
    // or throw.
    for (Case c : {Case{0, 0}, Case{-1, 2}, Case{5, 3}, Case{0, -4}, Case{7, 1}}) s.Send(data, c.offset, c.size);
    s.Send(Bytes{}, 0, 1);
    s.Send(data, 1, 2);  // "bc"
    // Offset 6 is the last valid index. The "!" also ends the peer's ReadUntil, so the echo
    // contains everything that was sent before it.
    s.Send(data, 6, 1);  // "!"
    ASSERT_TRUE(PumpUntil([&] { return r.joined().ends_with("!"); }));
    EXPECT_EQ(r.joined(), "bc!");
}

TEST(TcpSock, ConnectWhileConnectedClosesTheFirstWithoutAnEvent) {
    std::atomic<int> eofs{0};
    LoopbackServer server([&](Peer& p) {
        p.Write("hi");
        if (p.WaitForEof(20s)) ++eofs;
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    // The first "hi" must be delivered before the second Connect, which drops events still queued
    // from the old connection. Otherwise "hihi" could not be expected.
    ASSERT_TRUE(PumpUntil([&] { return r.joined() == "hi"; }));
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return r.opens == 2 && r.joined() == "hihi"; }));
    EXPECT_TRUE(PumpUntil([&] { return eofs == 1; }));
    EXPECT_EQ(r.closes, 0);
    EXPECT_TRUE(s.connected());
}

// Sends started back to back must reach the peer whole and in call order, also
// when each is far larger than one socket write.
TEST(TcpSock, BackToBackSendsKeepCallOrder) {
    constexpr int kSends = 40;
    constexpr std::size_t kSize = 256 * 1024;
    std::atomic<bool> ok{false};
    LoopbackServer server([&](Peer& p) {
        bool good = true;
        // Block i is compared with the pattern seeded with i, so two swapped blocks would both
        // differ. A timeout gives a shorter block, which fails the comparison too.
        for (int i = 0; i < kSends && good; ++i) good = p.ReadExactly(kSize, 20s) == Pattern(kSize, std::uint32_t(i));
        // Stored before "done" is written, so the result is final once the client has that text.
        // "done" is sent after a mismatch as well, so the failure shows in `ok` instead of as a
        // timeout.
        ok = good;
        p.Write("done");
        p.WaitForEof();
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    for (int i = 0; i < kSends; ++i) s.Send(Pattern(kSize, std::uint32_t(i)));
    ASSERT_TRUE(PumpUntil([&] { return r.joined() == "done"; }, 30s));
    EXPECT_TRUE(ok);
}

TEST(TcpSock, HostNameIsResolved) {
    LoopbackServer server([](Peer& p) {
        p.Write("named");
        p.WaitForEof();
    });
    TcpSock s;
    Recorder r(s);
    // The name may also resolve to ::1, where this server does not listen, so the connect has to
    // succeed through 127.0.0.1.
    s.Connect("localhost", server.port());
    ASSERT_TRUE(PumpUntil([&] { return r.joined() == "named"; }));
}

TEST(TcpSock, DestroyingSocketsWithCompletionsInFlightIsSafe) {
    // The server keeps streaming; sockets die mid-connect, mid-receive and with
    // sends queued. Nothing may touch a destroyed socket afterwards.
    LoopbackServer server([](Peer& p) {
        const Bytes block = Pattern(64 * 1024, 1);
        // A failed write ends the loop, so a handler whose client is gone need not work through
        // all 200 blocks (12.5 MiB).
        for (int i = 0; i < 200 && p.Write(block); ++i) {
        }
    });
    for (int round = 0; round < 30; ++round) {
        auto s = std::make_unique<TcpSock>();
        int messages = 0;
        s->onMessage = [&](vanta::Sock::Message) { ++messages; };
        s->Connect("127.0.0.1", server.port());
        // The round picks the moment of destruction: remainder 0 is right after Connect, 1 is once
        // connected, 2 is after more than three messages with ten sends just started. Running into
        // the 2 s limit is no failure, as the socket is destroyed either way.
        if (round % 3 == 1) PumpUntil([&] { return s->connected(); }, 2s);
        if (round % 3 == 2) {
            PumpUntil([&] { return messages > 3; }, 2s);
            for (int i = 0; i < 10; ++i) s->Send(Pattern(32 * 1024, 2));
        }
        s.reset();
        // Anything left over from the destroyed socket would run in these frames.
        PumpFor(5ms);
    }
    PumpFor(100ms);
    SUCCEED();
}

TEST(TcpSock, DestroyingTheSocketFromItsOwnHandlerIsSafe) {
    LoopbackServer server([](Peer& p) {
        const Bytes block = Pattern(64 * 1024, 3);
        for (int i = 0; i < 50 && p.Write(block); ++i) {
        }
    });
    auto s = std::make_unique<TcpSock>();
    int messages = 0;
    s->onMessage = [&](vanta::Sock::Message) {
        // The peer sends up to 50 blocks, so more data is normally on its way when the socket
        // goes. A count above 2 would mean delivery went on after the destruction.
        if (++messages == 2) s.reset();
    };
    s->Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return s == nullptr; }));
    PumpFor(100ms);
    EXPECT_EQ(messages, 2);
}

TEST(TcpSock, PeerKilledMidStreamGivesExactlyOneCloseEvent) {
    std::atomic<bool> kill{false};
    LoopbackServer server([&](Peer& p) {
        const Bytes block = Pattern(16 * 1024, 4);
        while (!kill && p.Write(block)) std::this_thread::sleep_for(1ms);
        p.Abort();  // reset, as a killed process would
    });
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    // More than ten messages show that the stream is running, so the reset falls in the middle of
    // it and not into the connect.
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() > 10; }));
    // Keep sending while the peer dies, so both directions see the failure.
    for (int i = 0; i < 20; ++i) s.Send(Pattern(64 * 1024, 5));
    // The peer never reads, and 20 sends of 64 KiB (1.25 MiB) have been started. The reset can
    // therefore end a receive and a send at once, and the two must still add up to one close.
    kill = true;
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    // The close has been delivered by now, so these sends must be dropped without raising an
    // error.
    for (int i = 0; i < 5; ++i) s.Send(Pattern(1024, 6));
    s.Close(true);  // racing the network close: still one event
    PumpFor(200ms);
    EXPECT_EQ(r.closes, 1);
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(s.readyState(), State::Closed);
}

// A TcpSock whose queue the test can look at: whether the network thread has
// queued an event that no frame has delivered yet.
class ProbeSock final : public TcpSock {
public:
    // Only looks at the flag and drains nothing, so a test can wait for the network thread while
    // its events stay queued.
    bool eventsWaiting() const { return queue()->pending.load(); }
};

// Waits, without running a frame, until the connect has completed on the network
// thread and its Open waits in the queue.
bool WaitForQueuedOpen(const ProbeSock& s, const LoopbackServer& server) {
    auto deadline = nettest::Clock::now() + 10s;
    // The count covers the server's whole life, so for a second socket on the same server it is
    // already above zero and the queue flag alone decides.
    while (!(server.accepted() > 0 && s.eventsWaiting())) {
        if (nettest::Clock::now() > deadline) return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(TcpSock, CloseBeforeTheOpenIsDeliveredDropsIt) {
    LoopbackServer server([](Peer& p) {
        p.Write("early bytes");
        p.WaitForEof();
    });
    {
        SCOPED_TRACE("Close(false)");
        ProbeSock s;
        Recorder r(s);
        s.Connect("127.0.0.1", server.port());
        ASSERT_TRUE(WaitForQueuedOpen(s, server));
        // The Open, and perhaps "early bytes" behind it, are in the queue. Both must be dropped,
        // or the next frame would mark a closed socket as connected.
        s.Close(false);
        PumpFor(150ms);
        EXPECT_EQ(r.opens, 0);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_FALSE(s.connected());
        EXPECT_EQ(s.readyState(), State::Closing);
    }
    {
        SCOPED_TRACE("Close(true), and handlers that close again");
        ProbeSock s;
        Recorder r(s);
        // Replaces the Recorder's handler, so the count is kept here and `order` no longer
        // receives this event.
        s.onOpen = [&] {
            ++r.opens;
            s.Close(true);
        };
        s.onClose = [&] {
            ++r.closes;
            // The state is already Closed when this runs, so the call must do nothing. If it
            // queued another event, the handler would be called again and again.
            s.Close(true);
        };
        s.Connect("127.0.0.1", server.port());
        ASSERT_TRUE(WaitForQueuedOpen(s, server));
        s.Close(true);
        ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
        PumpFor(150ms);
        // A close can arrive with no open before it, so a caller that pairs the two must allow for
        // that.
        EXPECT_EQ(r.opens, 0);
        EXPECT_EQ(r.closes, 1);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(s.readyState(), State::Closed);
    }
}

TEST(TcpSock, CloseAfterTheNetworkEndedStillGivesOneClose) {
    LoopbackServer server([](Peer& p) {
        // Keeps the connection up until the client's byte arrives. The Open has been delivered by
        // then, so the next event to wait in the queue is the peer's end.
        p.ReadExactly(1);
        p.Close();
    });
    for (bool fire : {false, true}) {
        SCOPED_TRACE(fire ? "Close(true)" : "Close(false)");
        ProbeSock s;
        Recorder r(s);
        s.Connect("127.0.0.1", server.port());
        ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
        s.Send(std::string("x"));  // the peer closes on it
        // The peer's end is queued (not delivered) when the socket closes.
        auto deadline = nettest::Clock::now() + 10s;
        while (!s.eventsWaiting() && nettest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // The queued end must not be delivered on top of the requested close: Close(true) gives
        // one event in total, and Close(false) none.
        s.Close(fire);
        PumpFor(150ms);
        EXPECT_EQ(r.closes, fire ? 1 : 0);
        EXPECT_EQ(s.readyState(), fire ? State::Closed : State::Closing);
    }
}

TEST(TcpSock, AThrowingHandlerIsLoggedAndTheLaterEventsStillArrive) {
    struct Case {
        const char* what;
        std::function<void()> raise;
    };
    // The bare int matters: a drain that caught only exception classes would pass the first two
    // cases and fail the third.
    const Case cases[] = {
        {"framework exception", [] { throw vanta::InvalidOperationException("handler failed"); }},
        {"standard exception", [] { throw std::runtime_error("handler failed"); }},
        {"anything else", [] { throw 42; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::atomic<bool> served{false};
        LoopbackServer server([&](Peer& p) {
            p.Write("one");
            // The pause makes it likely that the two writes arrive as separate messages. The
            // checks hold either way, because they join the texts and count the messages actually
            // seen.
            std::this_thread::sleep_for(30ms);
            p.Write("two");
            std::this_thread::sleep_for(30ms);
            p.Close();
            served = true;
        });
        TcpSock s;
        Recorder r(s);
        std::vector<std::string> seen;
        s.onMessage = [&](vanta::Sock::Message& m) {
            // Stored before the throw, or the bytes would be missing from the final comparison.
            seen.push_back(nettest::ToString(m.data));
            c.raise();
        };
        s.onOpen = [&] {
            ++r.opens;
            c.raise();
        };
        const int before = vanta::engine::Log::Count(vanta::engine::LogType::Exception);
        s.Connect("127.0.0.1", server.port());
        // No frame runs until every event waits in the queue: one drain gets them all.
        auto deadline = nettest::Clock::now() + 10s;
        while (!served && nettest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // `served` says only that the peer has closed. The client's network thread needs a little
        // longer to queue the last bytes and the end.
        std::this_thread::sleep_for(100ms);
        ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
        std::string all;
        for (const auto& m : seen) all += m;
        EXPECT_EQ(all, "onetwo");
        EXPECT_EQ(r.opens, 1);
        EXPECT_EQ(r.closes, 1);
        EXPECT_FALSE(s.connected());
        // One exception for each message and one for onOpen: with "one" and "two" delivered
        // separately that makes 3. onClose is still the Recorder's handler, which does not throw.
        EXPECT_EQ(vanta::engine::Log::Count(vanta::engine::LogType::Exception) - before, int(seen.size()) + 1);
    }
}

// A peer that reads nothing for a while, then everything until the end.
struct SlowReader {
    std::atomic<std::size_t> received{0};
    // 3 stands for another receive error. It stays 0 while no end has been seen, also when Serve
    // gives up waiting for data.
    std::atomic<int> end{0};  // 1 clean end, 2 reset
    std::atomic<bool> go{false};

    // Reads nothing until `go` is set or the pause is over, so the socket buffers can fill and the
    // rest has to wait on the sending side. After that it counts bytes until the stream ends.
    void Serve(Peer& p, std::chrono::milliseconds pause) {
        auto until = nettest::Clock::now() + pause;
        while (!go && nettest::Clock::now() < until) std::this_thread::sleep_for(5ms);
        std::vector<std::uint8_t> buf(256 * 1024);
        for (;;) {
            pollfd pf{p.fd(), POLLIN, 0};
            // Gives up after 20 s without data, so a stuck sender cannot keep the handler, and the
            // server that joins it, waiting forever.
            if (::poll(&pf, 1, 20000) <= 0) return;
            ssize_t n = ::recv(p.fd(), buf.data(), buf.size(), 0);
            if (n > 0) {
                received += std::size_t(n);
                continue;
            }
            // recv returns 0 for an orderly end and -1 with ECONNRESET for a reset. That
            // difference is how the tests tell a finished stream from one that was cut off.
            end = n == 0 ? 1 : (errno == ECONNRESET ? 2 : 3);
            return;
        }
    }
};

TEST(TcpSock, GracefulCloseSendsEverythingQueuedToASlowReader) {
    constexpr std::size_t kTotal = 20u << 20;
    SlowReader reader;
    LoopbackServer server([&](Peer& p) { reader.Serve(p, 3s); });  // longer than the old 2 s flush
    TcpSock s;
    Recorder r(s);
    s.Connect("127.0.0.1", server.port());
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    for (std::size_t sent = 0; sent < kTotal; sent += 1u << 20) s.Send(Pattern(1u << 20, 9));
    // The reader pauses for up to 3 s, which is within the default flush limit of 10000 ms, so all
    // 20 MiB must go out before the stream ends.
    s.Close(true);
    ASSERT_TRUE(PumpUntil([&] { return reader.end != 0; }, 30s));
    EXPECT_EQ(reader.end, 1) << "a clean end";
    EXPECT_EQ(reader.received, kTotal);
    ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }));
    EXPECT_TRUE(r.errors.empty());
    EXPECT_EQ(s.readyState(), State::Closed);
}

TEST(TcpSock, GracefulCloseThatMustGiveUpResetsTheStreamAndReportsIt) {
    constexpr std::size_t kTotal = 48u << 20;  // more than the socket buffers hold
    for (bool fire : {true, false}) {
        SCOPED_TRACE(fire ? "Close(true)" : "Close(false)");
        SlowReader reader;
        LoopbackServer server([&](Peer& p) { reader.Serve(p, 30s); });
        TcpSock s;
        // Far shorter than the reader's pause of 30 s, so the limit runs out while data is still
        // unsent.
        s.set_closeFlushTimeoutMs(200);
        Recorder r(s);
        s.Connect("127.0.0.1", server.port());
        ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
        for (std::size_t sent = 0; sent < kTotal; sent += 1u << 20) s.Send(Pattern(1u << 20, 10));
        s.Close(fire);
        ASSERT_TRUE(PumpUntil([&] { return !r.errors.empty(); }, 20s));
        reader.go = true;  // the peer reads again, and finds the reset
        ASSERT_TRUE(PumpUntil([&] { return reader.end != 0; }, 20s));
        EXPECT_EQ(reader.end, 2) << "the peer must see a reset, not a clean end";
        // Bytes the system had already taken may still arrive, so the count only has to stay below
        // the 48 MiB sent.
        EXPECT_LT(reader.received, kTotal);
        PumpFor(100ms);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find("not sent"), std::string::npos) << r.errors[0];
        // The error comes with either argument, so lost data is reported even after Close(false).
        // Only the close event depends on the argument.
        EXPECT_EQ(r.closes, fire ? 1 : 0);
        if (fire) {
            EXPECT_EQ(r.order, (std::vector<std::string>{"open", "error", "close"}));
        }
    }
}

// A listening socket whose backlog is full: further connects are never answered.
class FullBacklog {
public:
    // The port stays 0 in the zeroed address, so bind takes a free one and getsockname reads it
    // back for the filler to connect to. Linux still queues one finished connection with a backlog
    // of 0. The filler takes that place, and later connects wait without an answer.
    FullBacklog() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_Listen, 0);
        socklen_t len = sizeof a;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        // One connection that is never accepted fills it.
        m_Filler = ::socket(AF_INET, SOCK_STREAM, 0);
        ::connect(m_Filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
    }
    ~FullBacklog() {
        ::close(m_Filler);
        ::close(m_Listen);
    }
    int port() const { return m_Port; }

private:
    int m_Listen = -1, m_Filler = -1, m_Port = 0;
};

TEST(TcpSock, TimeOutsEndInOneErrorAndOneClose) {
    FullBacklog backlog;
    LoopbackServer silent([](Peer& p) { p.WaitForEof(20s); });  // never says a word
    LoopbackServer stalls([](Peer& p) {
        p.Write("first");
        p.WaitForEof(20s);  // then nothing
    });
    struct Case {
        const char* what;
        int port;
        std::function<void(TcpSock&)> setup;
        const char* error;
        std::string before;  // bytes delivered first
        int opens;
    };
    // Each case lets one limit run out: the full backlog never answers the connect, the silent
    // peer never answers the TLS hello, and the third goes quiet after 5 bytes. The TLS case
    // expects no open although TCP is connected, because the open has to wait for the handshake.
    const Case cases[] = {
        {"connect", backlog.port(), [](TcpSock& s) { s.set_connectTimeoutMs(200); }, "Connect timed out after 200 ms",
         "", 0},
        {"TLS handshake", silent.port(),
         [](TcpSock& s) {
             s.set_secure(true);
             // Only this limit is lowered. The connect limit keeps its default, so the error text
             // proves which of the two ran out.
             s.set_handshakeTimeoutMs(200);
         },
         "TLS handshake timed out after 200 ms", "", 0},
        {"idle", stalls.port(), [](TcpSock& s) { s.set_idleTimeoutMs(300); }, "No data received for 300 ms", "first",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpSock s;
        Recorder r(s);
        c.setup(s);
        s.Connect("127.0.0.1", c.port);
        ASSERT_TRUE(PumpUntil([&] { return r.closes > 0; }, 20s));
        PumpFor(100ms);
        ASSERT_EQ(r.errors.size(), 1u);
        EXPECT_EQ(r.errors[0], c.error);
        // Unlike a refused connect, which raises only an error and ends in None, a timeout raises
        // an error and a close and ends in Closed.
        EXPECT_EQ(r.closes, 1);
        EXPECT_EQ(r.opens, c.opens);
        EXPECT_EQ(r.joined(), c.before);
        EXPECT_EQ(s.readyState(), State::Closed);
    }
}

TEST(TcpSock, TimeOutDefaultsAndNoIdleLimitUnlessAsked) {
    TcpSock s;
    EXPECT_EQ(s.connectTimeoutMs(), 10000);
    EXPECT_EQ(s.handshakeTimeoutMs(), 10000);
    EXPECT_EQ(s.idleTimeoutMs(), 0);
    EXPECT_EQ(s.closeFlushTimeoutMs(), 10000);
    // A negative limit is stored as 0. The same socket connects with it below, so 0 must not make
    // a connect time out at once.
    s.set_connectTimeoutMs(-5);
    EXPECT_EQ(s.connectTimeoutMs(), 0);

    LoopbackServer quiet([](Peer& p) { p.WaitForEof(20s); });
    Recorder r(s);
    s.Connect("127.0.0.1", quiet.port());
    ASSERT_TRUE(PumpUntil([&] { return s.connected(); }));
    // This silence is longer than the 300 ms idle limit of the test above, and with the default of
    // 0 it must have no effect.
    PumpFor(500ms);
    EXPECT_TRUE(s.connected());
    EXPECT_TRUE(r.errors.empty());
}

// 200 connections each stream 10 MB through an echo peer; every byte must come
// back in order. Bounded: a stuck run fails at the deadline instead of hanging.
TEST(TcpSockLoad, TwoHundredConnectionsStreamTenMegabytesEachThroughAnEcho) {
    constexpr int kConns = 200;
    constexpr std::size_t kTotal = 10u * 1000 * 1000;
    constexpr std::size_t kChunk = 32 * 1024;
    // Limits the bytes sent but not yet echoed on one connection. Without it the loop could queue
    // the full 10 MB for each connection, about 2 GB for all 200.
    constexpr std::size_t kWindow = 256 * 1024;

    LoopbackServer echo([](Peer& p) {
        std::uint8_t buf[64 * 1024];
        for (;;) {
            // Returns 0 or less once the client's side has ended, so destroying a socket also ends
            // its echo thread.
            ssize_t n = ::recv(p.fd(), buf, sizeof buf, 0);
            if (n <= 0) break;
            if (!p.Write(std::string_view(reinterpret_cast<char*>(buf), std::size_t(n)))) break;
        }
    });

    // i * 131 alone repeats every 256 bytes, which would hide a lost or swapped block. i >> 12
    // shifts the values every 4096 bytes: for connection 0, offset 0 gives 0 and offset 4096 gives
    // 1. The connection's share exposes bytes that reach the wrong socket.
    auto byteAt = [](int conn, std::size_t i) {
        return static_cast<std::uint8_t>((i * 131 + std::size_t(conn) * 7 + (i >> 12)) & 0xFF);
    };
    struct Conn {
        std::unique_ptr<TcpSock> sock;
        std::size_t sent = 0, received = 0;
        bool bad = false;
        int closes = 0, errors = 0;
    };
    // Sized once and not grown later: the handlers keep references to the elements, which a
    // reallocation would leave dangling.
    std::vector<Conn> conns(kConns);
    for (int c = 0; c < kConns; ++c) {
        Conn& k = conns[std::size_t(c)];
        k.sock = std::make_unique<TcpSock>();
        k.sock->onMessage = [&k, c, &byteAt](vanta::Sock::Message& m) {
            for (std::uint8_t b : m.data) {
                // The count of received bytes is also the position in the stream, so each byte is
                // checked against the offset the sender used for it.
                if (b != byteAt(c, k.received)) k.bad = true;
                ++k.received;
            }
        };
        k.sock->onClose = [&k] { ++k.closes; };
        k.sock->onError = [&k](const std::string&) { ++k.errors; };
        k.sock->Connect("127.0.0.1", echo.port());
    }

    Bytes chunk(kChunk);
    auto deadline = nettest::Clock::now() + 120s;
    bool done = false;
    while (!done && nettest::Clock::now() < deadline) {
        vanta::engine::Engine::Step(1.0f / 60.0f);
        done = true;
        bool progressed = false;
        for (int c = 0; c < kConns; ++c) {
            Conn& k = conns[std::size_t(c)];
            // A failed connection no longer holds `done` back, so a broken run can finish early
            // and is counted below.
            if (k.errors || k.closes || k.bad) continue;
            // Tested before connected(), so a connection that is still opening counts as
            // unfinished. In the other order the first round, with none connected yet, could end
            // the loop.
            if (k.received < kTotal) done = false;
            if (!k.sock->connected()) continue;
            // Tested before a whole chunk is added, so the outstanding bytes can pass the window
            // by just under 32 KiB.
            while (k.sent < kTotal && k.sent - k.received < kWindow) {
                // The total is no multiple of the chunk: 305 full chunks make 9,994,240 bytes, and
                // the last send carries the remaining 5,760.
                std::size_t n = std::min(kChunk, kTotal - k.sent);
                for (std::size_t i = 0; i < n; ++i) chunk[i] = byteAt(c, k.sent + i);
                // The buffer is refilled for the next send at once, so this relies on Send having
                // taken the bytes by the time it returns.
                k.sock->Send(chunk, 0, int(n));
                k.sent += n;
                progressed = true;
            }
        }
        // With nothing to send the loop would only spin; the sleep leaves the processor to the
        // network and echo threads.
        if (!progressed) std::this_thread::sleep_for(200us);
    }
    int bad = 0, short_ = 0, failed = 0;
    for (const Conn& k : conns) {
        bad += k.bad;
        // Stricter than the loop's own test, which is content with kTotal or more: surplus bytes
        // are counted here as well.
        short_ += k.received != kTotal;
        failed += k.errors + k.closes;
    }
    EXPECT_TRUE(done) << "not finished within the deadline";
    EXPECT_EQ(bad, 0) << "connections that got a wrong byte";
    EXPECT_EQ(short_, 0) << "connections that did not get every byte back";
    EXPECT_EQ(failed, 0) << "error or close events";
    conns.clear();
}

}  // namespace
