// The socket model: queued events reach the main thread in order, in the next
// frame, with the state changes the drain makes.
#include <gtest/gtest.h>

#include <thread>

#include "net_test_support.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "vanta/net/sock.h"

namespace {

using vanta::Bytes;
using vanta::Sock;
using Type = Sock::SockMsg::Type;
using State = Sock::ReadyState;

// A socket without a transport: tests queue its events by hand.
class QueueSock final : public Sock {
public:
    // Does nothing, so only the queued events move the state these tests check.
    void Close(bool) override {}
    using Sock::StartGeneration;
};

// Runs exactly one frame, so a test can tell what this frame delivered from what was left for the
// next.
void Frame() { vanta::engine::Engine::Step(1.0f / 60.0f); }

TEST(SockModel, EventsOfOneFrameArriveInQueueOrderInTheNextFrame) {
    QueueSock s;
    std::vector<std::string> log;
    // The state is logged from inside the handler: the 2 and 4 in the expected list show that it
    // had already changed when onOpen and onClose ran.
    s.onOpen = [&] { log.push_back("open:" + std::to_string(int(s.readyState()))); };
    s.onMessage = [&](Sock::Message m) { log.push_back("msg:" + m.text()); };
    s.onClose = [&] { log.push_back("close:" + std::to_string(int(s.readyState()))); };
    EXPECT_EQ(s.readyState(), State::None);

    s.PushSocketMsg(Type::Open);
    s.PushSocketMsg(Type::Message, nettest::ToBytes("a"));
    s.PushSocketMsg(Type::Message, nettest::ToBytes("b"));
    s.PushSocketMsg(Type::Close);
    EXPECT_TRUE(log.empty()) << "nothing runs before the frame";
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"open:2", "msg:a", "msg:b", "close:4"}));
    EXPECT_FALSE(s.connected());
    EXPECT_EQ(s.readyState(), State::Closed);
}

TEST(SockModel, ErrorSetsStateNoneBeforeTheHandlerRuns) {
    QueueSock s;
    // Starts true, so the later check passes only if the handler ran and saw the socket
    // disconnected.
    bool sawConnected = true;
    std::string text;
    s.onError = [&](const std::string& t) {
        sawConnected = s.connected();
        text = t;
    };
    s.PushSocketMsg(Type::Open);
    Frame();
    EXPECT_TRUE(s.connected());
    s.PushSocketMsg(Type::Error, {}, "boom");
    Frame();
    EXPECT_FALSE(sawConnected);
    EXPECT_EQ(text, "boom");
    EXPECT_EQ(s.readyState(), State::None);
}

TEST(SockModel, WithoutHandlersEventsAreConsumedSilently) {
    QueueSock s;
    for (Type t : {Type::Open, Type::Message, Type::Error, Type::Close}) s.PushSocketMsg(t, nettest::ToBytes("x"), "t");
    Frame();
    EXPECT_EQ(s.readyState(), State::Closed);
    // The handler is set only after the drain. A message kept back for want of a handler would
    // raise this to 1 in the second frame.
    int calls = 0;
    s.onMessage = [&](Sock::Message) { ++calls; };
    Frame();
    EXPECT_EQ(calls, 0) << "the queue was emptied";
}

TEST(SockModel, EventQueuedDuringTheDrainWaitsForTheNextFrame) {
    QueueSock s;
    int messages = 0;
    // The first message queues another one during the drain. Counting 1 and then 2 shows that a
    // drain takes only what was queued when it began, so a handler that keeps queuing cannot hold
    // up the frame forever.
    s.onMessage = [&](Sock::Message) {
        if (++messages == 1) s.PushSocketMsg(Type::Message, nettest::ToBytes("later"));
    };
    s.PushSocketMsg(Type::Message, nettest::ToBytes("now"));
    Frame();
    EXPECT_EQ(messages, 1);
    Frame();
    EXPECT_EQ(messages, 2);
}

TEST(SockModel, MessageTextDecodesUtf8WithReplacementCharacters) {
    struct Case {
        Bytes bytes;
        std::string text;
    };
    // In these cases each undecodable byte becomes its own U+FFFD (EF BF BD): C0 80 gives two, and
    // the truncated E4 BD also gives two, not one for the whole cut sequence.
    const Case cases[] = {
        {nettest::ToBytes("plain"), "plain"},
        {{0xE4, 0xBD, 0xA0, 0xE5, 0xA5, 0xBD}, "\xE4\xBD\xA0\xE5\xA5\xBD"},
        {{'a', 0xFF, 'b'}, "a\xEF\xBF\xBD" "b"},
        {{0xC0, 0x80}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong NUL
        {{0xE4, 0xBD}, "\xEF\xBF\xBD\xEF\xBF\xBD"},  // cut short
        {{}, ""},
    };
    for (const Case& c : cases) {
        Sock::Message m{c.bytes};
        EXPECT_EQ(m.text(), c.text);
        EXPECT_EQ(m.text(), c.text) << "decoded again on each access";
    }
}

TEST(SockModel, EventsFromAnyThreadAreAllDeliveredInPerThreadOrder) {
    QueueSock s;
    constexpr int kThreads = 4, kEach = 500;
    // Handlers run on the thread that pumps the frames, so these counters need no lock although
    // four threads push.
    std::vector<int> last(kThreads, -1);
    bool ordered = true;
    int total = 0;
    s.onMessage = [&](Sock::Message m) {
        // Byte 0 is the thread and bytes 1 and 2 its index, low byte first, because 500 indexes do
        // not fit one byte: 499 travels as F3 01 and comes back as 243 + 256.
        int t = m.data[0], i = m.data[1] | (m.data[2] << 8);
        ordered = ordered && i == last[t] + 1;
        last[t] = i;
        ++total;
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                s.PushSocketMsg(Type::Message, Bytes{std::uint8_t(t), std::uint8_t(i & 0xFF), std::uint8_t(i >> 8)});
        });
    // Frames run while the threads may still be pushing, so pushes and drains overlap. The second
    // pump, after the joins, collects whatever was left.
    nettest::PumpUntil([&] { return total == kThreads * kEach; }, std::chrono::seconds(10));
    for (auto& th : threads) th.join();
    nettest::PumpUntil([&] { return total == kThreads * kEach; }, std::chrono::seconds(5));
    EXPECT_EQ(total, kThreads * kEach);
    EXPECT_TRUE(ordered);
}

TEST(SockModel, DestroyingTheSocketInsideAHandlerStopsTheDrain) {
    auto s = std::make_unique<QueueSock>();
    int calls = 0;
    // Frees the socket while its own drain is running. Message 2 is queued behind this one, so a
    // count of 2 would mean the drain went on with a destroyed socket.
    s->onMessage = [&](Sock::Message) {
        ++calls;
        s.reset();
    };
    s->PushSocketMsg(Type::Message, nettest::ToBytes("1"));
    s->PushSocketMsg(Type::Message, nettest::ToBytes("2"));
    Frame();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(s, nullptr);
    Frame();  // its task is gone
}

TEST(SockModel, ANewConnectionDropsEventsStillQueuedFromTheOldOne) {
    QueueSock s;
    int closes = 0;
    s.onClose = [&] { ++closes; };
    s.PushSocketMsg(Type::Close);
    // The Close was queued before the new generation and the Open after it. Only the latter may be
    // delivered, or a stale close would end the new connection.
    s.StartGeneration();
    s.PushSocketMsg(Type::Open);
    Frame();
    EXPECT_EQ(closes, 0);
    EXPECT_EQ(s.readyState(), State::Connected);
}

TEST(SockModel, AThrowingHandlerIsLoggedAndTheRestOfTheQueueIsDelivered) {
    QueueSock s;
    std::vector<std::string> log;
    s.onOpen = [&] {
        log.push_back("open");
        throw std::runtime_error("open handler failed");
    };
    s.onMessage = [&](Sock::Message m) {
        log.push_back("msg:" + m.text());
        if (m.text() == "a") throw vanta::InvalidOperationException("message handler failed");
    };
    s.onError = [&](const std::string& t) {
        log.push_back("error:" + t);
        throw 7;
    };
    s.onClose = [&] { log.push_back("close"); };
    // The count may already be above zero, so only its growth is checked: onOpen, message "a" and
    // onError throw, which makes 3.
    const int before = vanta::engine::Log::Count(vanta::engine::LogType::Exception);
    s.PushSocketMsg(Type::Open);
    s.PushSocketMsg(Type::Message, nettest::ToBytes("a"));
    s.PushSocketMsg(Type::Message, nettest::ToBytes("b"));
    s.PushSocketMsg(Type::Error, {}, "e");
    s.PushSocketMsg(Type::Close);
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"open", "msg:a", "msg:b", "error:e", "close"}));
    EXPECT_EQ(vanta::engine::Log::Count(vanta::engine::LogType::Exception) - before, 3);
    EXPECT_EQ(s.readyState(), State::Closed);
}

}  // namespace
