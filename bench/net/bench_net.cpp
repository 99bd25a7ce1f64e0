// Transport throughput, each beside its peer in the same run:
//  - TcpSock over loopback (network thread + frame-stepped drain) against a plain
//    blocking socket reading and writing the same volume with the same read size;
//  - HttpPush chunk parsing, and one frame's drain of a header block that never ends;
//  - WebSocket frame parsing and masking (the masking also against a bytewise loop).
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "platform/engine/objects/engine.h"
#include "vanta/data/byte_stream.h"
#include "vanta/net/http_push.h"
#include "vanta/net/tcp_sock.h"
#include "vanta/net/ws_frame.h"

namespace {

using vanta::Bytes;

constexpr std::size_t kVolume = 64u << 20;  // bytes per iteration

// A loopback peer on its own thread. Per request byte from the client: 'g' makes
// it write kVolume bytes; 's' makes it read kVolume bytes and answer 'k'.
class Peer {
public:
    Peer() {
        m_Listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(m_Listen, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(m_Listen, 4);
        socklen_t len = sizeof a;
        ::getsockname(m_Listen, reinterpret_cast<sockaddr*>(&a), &len);
        m_Port = ntohs(a.sin_port);
        m_Thread = std::thread([this] { Run(); });
    }
    ~Peer() {
        ::shutdown(m_Listen, SHUT_RDWR);
        ::close(m_Listen);
        if (m_Thread.joinable()) m_Thread.join();
    }
    int port() const { return m_Port; }

private:
    void Run() {
        for (;;) {
            int fd = ::accept(m_Listen, nullptr, nullptr);
            if (fd < 0) return;
            int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            Serve(fd);
            ::close(fd);
        }
    }
    static void Serve(int fd) {
        std::vector<char> block(64 * 1024, 'x');
        for (;;) {
            char cmd;
            if (::recv(fd, &cmd, 1, 0) != 1) return;
            if (cmd == 'g') {
                for (std::size_t sent = 0; sent < kVolume;) {
                    ssize_t n = ::send(fd, block.data(), std::min(block.size(), kVolume - sent), MSG_NOSIGNAL);
                    if (n <= 0) return;
                    sent += std::size_t(n);
                }
            } else if (cmd == 's') {
                for (std::size_t got = 0; got < kVolume;) {
                    ssize_t n = ::recv(fd, block.data(), std::min(block.size(), kVolume - got), 0);
                    if (n <= 0) return;
                    got += std::size_t(n);
                }
                if (::send(fd, "k", 1, MSG_NOSIGNAL) != 1) return;
            }
        }
    }

    int m_Listen = -1;
    int m_Port = 0;
    std::thread m_Thread;
};

int ConnectBlocking(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(std::uint16_t(port));
    ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

void Frame() { vanta::engine::Engine::Step(0.0f); }
// The main loop of a game that waits for its next frame: a step, then a short
// yield of the CPU. Socket events are drained in the step.
void FrameAndYield() {
    Frame();
    std::this_thread::sleep_for(std::chrono::microseconds(100));
}

void OpenTcpSock(vanta::TcpSock& s, int port, benchmark::State& state) {
    s.Connect("127.0.0.1", port);
    for (int i = 0; i < 100000 && !s.connected(); ++i) {
        Frame();
        std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
    if (!s.connected()) state.SkipWithError("could not connect");
}

// --- receive

void BM_Receive_Blocking(benchmark::State& state) {
    Peer peer;
    int fd = ConnectBlocking(peer.port());
    std::vector<char> buf(vanta::TcpSock::kReceiveBufferSize);  // the same read size as TcpSock
    for (auto _ : state) {
        ::send(fd, "g", 1, 0);
        for (std::size_t got = 0; got < kVolume;) {
            ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            got += std::size_t(n);
        }
    }
    ::close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kVolume));
}
BENCHMARK(BM_Receive_Blocking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Receive_TcpSock(benchmark::State& state) {
    Peer peer;
    vanta::TcpSock s;
    std::size_t got = 0;
    s.onMessage = [&](vanta::Sock::Message& m) { got += m.data.size(); };
    OpenTcpSock(s, peer.port(), state);
    for (auto _ : state) {
        got = 0;
        s.Send(std::string("g"));
        while (got < kVolume) FrameAndYield();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kVolume));
}
BENCHMARK(BM_Receive_TcpSock)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- send

constexpr std::size_t kSendChunk = 64 * 1024;

void BM_Send_Blocking(benchmark::State& state) {
    Peer peer;
    int fd = ConnectBlocking(peer.port());
    Bytes chunk(kSendChunk, 'y');
    for (auto _ : state) {
        ::send(fd, "s", 1, 0);
        for (std::size_t sent = 0; sent < kVolume;) {
            ssize_t n = ::send(fd, chunk.data(), std::min(chunk.size(), kVolume - sent), MSG_NOSIGNAL);
            if (n <= 0) break;
            sent += std::size_t(n);
        }
        char ack;
        ::recv(fd, &ack, 1, 0);
    }
    ::close(fd);
    state.SetBytesProcessed(std::int64_t(state.iterations() * kVolume));
}
BENCHMARK(BM_Send_Blocking)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Send_TcpSock(benchmark::State& state) {
    Peer peer;
    vanta::TcpSock s;
    bool acked = false;
    s.onMessage = [&](vanta::Sock::Message&) { acked = true; };
    OpenTcpSock(s, peer.port(), state);
    Bytes chunk(kSendChunk, 'y');
    for (auto _ : state) {
        acked = false;
        s.Send(std::string("s"));
        for (std::size_t sent = 0; sent < kVolume; sent += kSendChunk) s.Send(chunk);
        while (!acked) FrameAndYield();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * kVolume));
}
BENCHMARK(BM_Send_TcpSock)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- HttpPush chunk parsing

void BM_HttpPushChunks(benchmark::State& state) {
    const std::size_t chunkSize = std::size_t(state.range(0));
    // One received piece per 8 kB of a chunked stream, as TcpSock would hand them.
    std::string stream;
    char size[32];
    std::snprintf(size, sizeof size, "%zx\r\n", chunkSize);
    std::string payload(chunkSize, 'p');
    while (stream.size() < (4u << 20)) stream += size + payload + "\r\n";
    std::vector<Bytes> pieces;
    for (std::size_t i = 0; i < stream.size(); i += 8192)
        pieces.emplace_back(stream.begin() + std::ptrdiff_t(i),
                            stream.begin() + std::ptrdiff_t(std::min(stream.size(), i + 8192)));
    using Type = vanta::Sock::SockMsg::Type;
    vanta::HttpPush push;
    std::size_t messages = 0;
    push.onMessage = [&](vanta::Sock::Message& m) { messages += m.data.size() > 0; };
    push.PushSocketMsg(Type::Open);
    push.OnTick();
    const std::string head = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    push.PushSocketMsg(Type::Message, Bytes(head.begin(), head.end()));
    push.OnTick();
    for (auto _ : state) {
        for (const Bytes& p : pieces) push.PushSocketMsg(Type::Message, p);
        push.OnTick();
    }
    benchmark::DoNotOptimize(messages);
    state.SetBytesProcessed(std::int64_t(state.iterations() * stream.size()));
}
BENCHMARK(BM_HttpPushChunks)->Arg(64)->Arg(1024)->Arg(16 * 1024)->Unit(benchmark::kMicrosecond);

// --- a response whose header block never ends

// One frame's drain of 16 MB of header bytes without a line feed, in the 8 kB
// pieces the network thread hands over: the whole cost lands on the main thread.
// Arg 0: the default header limit (the response fails at 64 KiB and the rest is
// dropped); otherwise the limit in MB, raised so that all 16 MB are scanned.
void BM_UnterminatedHeaderFrame(benchmark::State& state) {
    constexpr std::size_t kTotal = 16u << 20;
    using Type = vanta::Sock::SockMsg::Type;
    const Bytes piece(vanta::TcpSock::kReceiveBufferSize, 'h');
    for (auto _ : state) {
        state.PauseTiming();
        vanta::HttpPush push;
        if (state.range(0) > 0) push.set_maxHeaderBytes(std::size_t(state.range(0)) << 20);
        int errors = 0;
        push.onError = [&](const std::string&) { ++errors; };
        push.PushSocketMsg(Type::Open);
        push.OnTick();
        for (std::size_t n = 0; n < kTotal; n += piece.size()) push.PushSocketMsg(Type::Message, piece);
        state.ResumeTiming();
        push.OnTick();
        benchmark::DoNotOptimize(errors);
    }
}
BENCHMARK(BM_UnterminatedHeaderFrame)->Arg(0)->Arg(32)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor beside it: looking for a line feed in the same 16 MB, piece by piece,
// and keeping the bytes (what any line reader must do at the least).
void BM_UnterminatedHeaderFrame_MemchrPeer(benchmark::State& state) {
    constexpr std::size_t kTotal = 16u << 20;
    const Bytes piece(vanta::TcpSock::kReceiveBufferSize, 'h');
    for (auto _ : state) {
        std::string kept;
        for (std::size_t n = 0; n < kTotal; n += piece.size()) {
            if (std::memchr(piece.data(), '\n', piece.size())) break;
            kept.append(reinterpret_cast<const char*>(piece.data()), piece.size());
        }
        benchmark::DoNotOptimize(kept.data());
    }
}
BENCHMARK(BM_UnterminatedHeaderFrame_MemchrPeer)->Unit(benchmark::kMillisecond)->Iterations(3);

// --- WebSocket frames

struct CountingHandler final : vanta::net::WsReceiver::Handler {
    std::size_t bytes = 0;
    bool OnWsMessage(bool, Bytes&& p) override {
        bytes += p.size();
        return true;
    }
    bool OnWsPing(Bytes&&) override { return true; }
    bool OnWsPong(Bytes&&) override { return true; }
    bool OnWsClose(int, std::string) override { return false; }
    void OnWsFail(int, std::string) override {}
};

void BM_WsFrameParse(benchmark::State& state) {
    const std::size_t frameSize = std::size_t(state.range(0));
    Bytes payload(frameSize, 'w');
    Bytes frames;
    while (frames.size() < (4u << 20)) vanta::net::WsAppendFrame(frames, vanta::net::WsOpcode::Binary, true, payload, nullptr);
    vanta::net::WsReceiver rx;
    CountingHandler h;
    vanta::ByteStream in;
    for (auto _ : state) {
        for (std::size_t i = 0; i < frames.size(); i += 8192) {
            in.WriteBytes(std::span<const std::uint8_t>(frames.data() + i, std::min<std::size_t>(8192, frames.size() - i)));
            rx.Feed(in, h);
        }
    }
    benchmark::DoNotOptimize(h.bytes);
    state.SetBytesProcessed(std::int64_t(state.iterations() * frames.size()));
}
BENCHMARK(BM_WsFrameParse)->Arg(125)->Arg(4096)->Arg(65536)->Unit(benchmark::kMicrosecond);

void BM_WsMask(benchmark::State& state) {
    Bytes data(1 << 20, 0x33);
    const std::uint8_t key[4] = {1, 2, 3, 4};
    for (auto _ : state) {
        vanta::net::WsApplyMask(data.data(), data.size(), key);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * data.size()));
}
BENCHMARK(BM_WsMask);

void BM_WsMask_Bytewise(benchmark::State& state) {
    Bytes data(1 << 20, 0x33);
    const std::uint8_t key[4] = {1, 2, 3, 4};
    for (auto _ : state) {
        std::uint8_t* p = data.data();
        for (std::size_t i = 0; i < data.size(); ++i) p[i] ^= key[i & 3];
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(std::int64_t(state.iterations() * data.size()));
}
BENCHMARK(BM_WsMask_Bytewise);

}  // namespace

BENCHMARK_MAIN();
