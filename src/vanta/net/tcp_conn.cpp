#include "vanta/net/tcp_conn.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <string>
#include <vector>
#include <map>
#include <mutex>
#include <thread>

#include <asio.hpp>
#include <asio/ssl.hpp>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "vanta/net/sock_queue.h"

namespace vanta::net {

namespace {

using asio::ip::tcp;
using Type = Sock::SockMsg::Type;
using SteadyClock = std::chrono::steady_clock;

class AsioConn;

std::string Millis(int ms) { return std::to_string(ms) + " ms"; }

// TLS contexts are shared per CA file: the trust store is loaded once. Only the
// network thread calls this, so loading never stalls a frame.
std::shared_ptr<asio::ssl::context> TlsContextFor(const std::string& caFile) {
    static std::mutex s_Mutex;
    static std::map<std::string, std::shared_ptr<asio::ssl::context>> s_Contexts;
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_Contexts.find(caFile);
    if (it != s_Contexts.end()) return it->second;
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
    ctx->set_default_verify_paths();  // reads the system bundle: the costly part
    if (!caFile.empty()) {
        asio::error_code ec;
        ctx->load_verify_file(caFile, ec);
        if (ec) throw IOException("Could not load the CA file '" + caFile + "': " + ec.message());
    }
    ctx->set_verify_mode(asio::ssl::verify_peer);
    s_Contexts.emplace(caFile, ctx);
    return ctx;
}

// The one network thread. Never destroyed: sockets may outlive the static
// destruction order, so at exit the thread is only stopped and joined, after
// the connections still open had a short while to flush.
class IoThread {
public:
    static IoThread& Get() {
        static IoThread* s_Instance = Create();
        return *s_Instance;
    }
    asio::io_context& context() { return m_Context; }

    void Register(AsioConn* c, std::weak_ptr<AsioConn> w) {
        std::lock_guard<std::mutex> lock(m_ConnMutex);
        m_Conns[c] = std::move(w);
    }
    void Unregister(AsioConn* c) {
        std::lock_guard<std::mutex> lock(m_ConnMutex);
        m_Conns.erase(c);
    }
    void AddExitHook(void (*hook)()) {
        std::lock_guard<std::mutex> lock(m_ConnMutex);
        if (std::find(m_ExitHooks.begin(), m_ExitHooks.end(), hook) == m_ExitHooks.end()) m_ExitHooks.push_back(hook);
    }

private:
    static IoThread* Create() {
        // OpenSSL registers its own exit cleanup when it initialises. Initialising
        // it first makes our exit hook run before that cleanup, so the network
        // thread ends (and OpenSSL frees its per-thread state) while it still can.
        OPENSSL_init_ssl(0, nullptr);
        s_Running = new IoThread();
        std::atexit(&StopAtExit);
        return s_Running;
    }
    static void StopAtExit() { s_Running->Stop(); }

    IoThread() : m_Context(1), m_Work(asio::make_work_guard(m_Context)) {
        m_Thread = std::thread([this] {
            for (;;) {
                try {
                    m_Context.run();
                    break;
                } catch (...) {
                    // A completion handler must never end the network thread.
                }
            }
            std::lock_guard<std::mutex> lock(m_DoneMutex);
            m_Done = true;
            m_DoneCv.notify_all();
        });
        // The first secure connection then finds the system trust store loaded.
        asio::post(m_Context, [] {
            try {
                TlsContextFor({});
            } catch (...) {
            }
        });
    }

    void Stop();

    inline static IoThread* s_Running = nullptr;
    asio::io_context m_Context;
    asio::executor_work_guard<asio::io_context::executor_type> m_Work;
    std::thread m_Thread;
    std::mutex m_ConnMutex;
    std::map<AsioConn*, std::weak_ptr<AsioConn>> m_Conns;  // guarded by m_ConnMutex
    std::vector<void (*)()> m_ExitHooks;                   // guarded by m_ConnMutex
    std::mutex m_DoneMutex;
    std::condition_variable m_DoneCv;
    bool m_Done = false;  // guarded by m_DoneMutex
};

bool IsIpAddress(const std::string& host) {
    asio::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

class AsioConn final : public TcpConn, public std::enable_shared_from_this<AsioConn> {
public:
    AsioConn(std::shared_ptr<SockQueue> queue, std::uint32_t generation, TlsOptions tls, ConnTimeouts timeouts)
        : m_Io(IoThread::Get().context()),
          m_Queue(std::move(queue)),
          m_Generation(generation),
          m_TlsOptions(std::move(tls)),
          m_Timeouts(timeouts),
          m_Resolver(m_Io),
          m_Socket(m_Io),
          m_PhaseTimer(m_Io),
          m_CloseTimer(m_Io),
          m_FlushTimer(m_Io) {}

    ~AsioConn() override {
        if (m_Registered) IoThread::Get().Unregister(this);
    }

    void Start(const std::string& host, int port) override {
        if (port < 0 || port > 65535) throw ArgumentOutOfRangeException("port");
        if (host.empty()) throw ArgumentNullException("host");
        if (m_TlsOptions.enabled && m_TlsOptions.serverName.empty()) m_TlsOptions.serverName = host;
        IoThread::Get().Register(this, weak_from_this());
        m_Registered = true;
        asio::post(m_Io, [self = shared_from_this(), host, port] { self->Resolve(host, port); });
    }

    void Send(Bytes data) override {
        if (data.empty()) return;
        bool wake;
        {
            // Sends made while the network thread has not yet picked up the last
            // ones ride on the same wake-up.
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            m_Incoming.push_back(std::move(data));
            wake = !m_WakePosted;
            m_WakePosted = true;
        }
        if (wake) asio::post(m_Io, [self = shared_from_this()] { self->TakeIncoming(); });
    }

    Bytes AcquireSendBuffer(std::size_t n) override {
        {
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            for (std::size_t i = m_SendSpare.size(); i-- > 0;) {
                if (m_SendSpare[i].capacity() >= n) {
                    Bytes b = std::move(m_SendSpare[i]);
                    m_SendSpare.erase(m_SendSpare.begin() + static_cast<std::ptrdiff_t>(i));
                    return b;
                }
            }
        }
        Bytes b;
        b.reserve(n);
        return b;
    }

    bool Close(bool fireEvent, std::uint32_t closeGeneration) override {
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            if (m_Closed) return false;
            m_Closed = true;
        }
        asio::post(m_Io, [self = shared_from_this(), fireEvent, closeGeneration] {
            self->m_Report = true;
            self->m_ReportClose = fireEvent;
            self->m_ReportGeneration = closeGeneration;
            if (self->m_Shut) return self->Reported(self->m_Lost ? "Closed before everything sent was written" : "");
            self->Shutdown();
        });
        return true;
    }

    void CloseAfter(int ms) override {
        asio::post(m_Io, [self = shared_from_this(), ms] {
            if (self->m_Shut) return;
            self->m_CloseTimer.expires_after(std::chrono::milliseconds(ms));
            self->m_CloseTimer.async_wait([self](const asio::error_code& ec) {
                if (!ec) self->End(Type::Close, {});
            });
        });
    }

    bool closed() const override {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        return m_Closed;
    }

    // The process exits: end gracefully now; the exit waits a short while only.
    void ShutdownForExit() {
        if (m_Shut) return;
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            m_Closed = true;
        }
        Shutdown();
    }

private:
    // --- network thread from here on ---

    void TakeIncoming() {
        std::vector<Bytes> incoming;
        {
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            incoming.swap(m_Incoming);
            m_WakePosted = false;
        }
        if (m_Shut || m_ShutdownPending) return;
        for (Bytes& b : incoming) m_SendQueue.push_back(std::move(b));
        if (!m_Writing && !m_SendQueue.empty()) Write();
    }

    // Queues one event unless the connection has ended.
    void Push(Type type, Bytes data, std::string text = {}) {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        if (m_Closed) return;
        m_Queue->Append(m_Generation, type, std::move(data), std::move(text));
    }

    // Ends the connection from the network side with one final event (an Error
    // text with `thenClose` also queues a Close after it).
    void End(Type type, std::string text, bool thenClose = false) {
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            if (m_Closed) return;
            m_Closed = true;
            m_Queue->Append(m_Generation, type, {}, std::move(text));
            if (thenClose) m_Queue->Append(m_Generation, Type::Close, {}, {});
        }
        Shutdown();
    }

    bool Ended() const {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        return m_Closed;
    }

    // One timer for the phase the connection is in: connect, handshake, idle.
    void ArmPhaseTimer(int ms) {
        if (ms <= 0) {
            ++m_PhaseToken;  // a wait already due is void too
            m_PhaseTimer.cancel();
            return;
        }
        m_PhaseTimer.expires_after(std::chrono::milliseconds(ms));
        m_PhaseTimer.async_wait([self = shared_from_this(), token = ++m_PhaseToken](const asio::error_code& ec) {
            if (!ec && token == self->m_PhaseToken) self->PhaseTimedOut();
        });
    }

    void PhaseTimedOut() {
        if (m_Shut) return;
        switch (m_Phase) {
            case Phase::Connecting:
                return End(Type::Error, "Connect timed out after " + Millis(m_Timeouts.connect), true);
            case Phase::Handshaking:
                return End(Type::Error, "TLS handshake timed out after " + Millis(m_Timeouts.handshake), true);
            case Phase::Open: {
                if (m_Timeouts.idle <= 0) return;
                auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - m_LastReceive);
                if (quiet.count() < m_Timeouts.idle) return ArmPhaseTimer(m_Timeouts.idle - static_cast<int>(quiet.count()));
                return End(Type::Error, "No data received for " + Millis(m_Timeouts.idle), true);
            }
        }
    }

    void Resolve(const std::string& host, int port) {
        if (Ended()) return;
        ArmPhaseTimer(m_Timeouts.connect);
        if (m_TlsOptions.enabled) {
            try {
                m_TlsContext = TlsContextFor(m_TlsOptions.caFile);
            } catch (const std::exception& e) {
                return End(Type::Error, e.what());
            }
        }
        m_Resolver.async_resolve(tcp::v4(), host, std::to_string(port), tcp::resolver::numeric_service,
                                 [self = shared_from_this()](const asio::error_code& ec, tcp::resolver::results_type r) {
                                     if (ec) return self->Fail(ec);
                                     self->ConnectTo(r);
                                 });
    }

    void ConnectTo(const tcp::resolver::results_type& endpoints) {
        if (Ended()) return;
        asio::async_connect(m_Socket, endpoints,
                            [self = shared_from_this()](const asio::error_code& ec, const tcp::endpoint&) {
                                if (ec) return self->Fail(ec);
                                asio::error_code ignored;
                                self->m_Socket.set_option(tcp::no_delay(true), ignored);
                                // Lets Received() take what is already buffered without a
                                // round through the completion queue.
                                self->m_Socket.non_blocking(true, ignored);
                                if (self->m_TlsContext) return self->Handshake();
                                self->Opened();
                            });
    }

    void Handshake() {
        if (Ended()) return;
        m_Phase = Phase::Handshaking;
        ArmPhaseTimer(m_Timeouts.handshake);
        m_Tls = std::make_unique<asio::ssl::stream<tcp::socket&>>(m_Socket, *m_TlsContext);
        SSL* ssl = m_Tls->native_handle();
        const std::string& name = m_TlsOptions.serverName;
        if (IsIpAddress(name)) {
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), name.c_str());
        } else {
            SSL_set_tlsext_host_name(ssl, name.c_str());
            SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
            SSL_set1_host(ssl, name.c_str());
        }
        m_Tls->async_handshake(asio::ssl::stream_base::client, [self = shared_from_this()](const asio::error_code& ec) {
            if (ec) return self->Fail(ec);
            self->Opened();
        });
    }

    void Opened() {
        if (m_Shut) return;
        m_Open = true;
        m_Phase = Phase::Open;
        m_LastReceive = SteadyClock::now();
        ArmPhaseTimer(m_Timeouts.idle);
        Push(Type::Open, {});
        Receive();
    }

    void Fail(const asio::error_code& ec) {
        // Closed meanwhile: the aborted operation is no error of the connection.
        if (ec == asio::error::operation_aborted || Ended()) return;
        std::string text = ec.message();
        if (m_Tls) {
            long verify = SSL_get_verify_result(m_Tls->native_handle());
            if (verify != X509_V_OK)
                text = "TLS handshake failed: certificate verify failed (" +
                       std::string(X509_verify_cert_error_string(verify)) + ")";
            else
                text = "TLS handshake failed: " + text;
        }
        End(Type::Error, std::move(text));
    }

    void Receive() {
        auto handler = [self = shared_from_this()](const asio::error_code& ec, std::size_t n) { self->Received(ec, n); };
        if (m_Tls)
            m_Tls->async_read_some(asio::buffer(m_Buffer), std::move(handler));
        else
            m_Socket.async_read_some(asio::buffer(m_Buffer), std::move(handler));
    }

    void Received(asio::error_code ec, std::size_t n) {
        // Plain TCP: a full read means the kernel may hold more; take it now, still
        // one buffer and one Message per read, and queue them under one lock.
        bool eof = !ec && n == 0;
        for (std::size_t reads = 1;; ++reads) {
            if (n > 0) m_Received.push_back(Chunk(n));
            if (m_Tls || ec || n < m_Buffer.size() || reads == kMaxReadsPerWake) break;
            n = m_Socket.read_some(asio::buffer(m_Buffer), ec);
            if (ec == asio::error::would_block || ec == asio::error::try_again) {
                ec = {};
                break;
            }
            eof = !ec && n == 0;
        }
        if (!m_Received.empty()) m_LastReceive = SteadyClock::now();
        PushReceived();
        if (m_Shut) return;
        if (eof) return End(Type::Close, {});
        if (ec && ec != asio::error::would_block && ec != asio::error::in_progress) return End(Type::Close, {});
        if (Ended()) return;
        Receive();
    }

    // The first n bytes of the receive buffer as a message of exactly n bytes, in
    // a recycled buffer when the drain gave one back.
    Bytes Chunk(std::size_t n) {
        Bytes b;
        if (!m_Spare.empty()) {
            b = std::move(m_Spare.back());
            m_Spare.pop_back();
        } else {
            b.reserve(SockQueue::kRecycleCapacity);
        }
        b.assign(m_Buffer.data(), m_Buffer.data() + n);
        return b;
    }

    void PushReceived() {
        if (m_Received.empty()) return;
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            if (!m_Closed)
                for (Bytes& b : m_Received) m_Queue->Append(m_Generation, Type::Message, std::move(b), {});
            while (m_Spare.size() < kLocalSpare && !m_Queue->spare.empty()) {
                m_Spare.push_back(std::move(m_Queue->spare.back()));
                m_Queue->spare.pop_back();
            }
        }
        m_Received.clear();
    }

    // Writes what the socket takes now, from the front of the send queue; a
    // partial write leaves the rest for the next round.
    void Write() {
        m_Writing = true;
        m_Gather.clear();
        std::size_t skip = m_FrontWritten;
        for (auto& b : m_SendQueue) {
            m_Gather.emplace_back(b.data() + skip, b.size() - skip);
            skip = 0;
            if (m_Gather.size() == kMaxGather) break;
        }
        auto handler = [self = shared_from_this()](const asio::error_code& ec, std::size_t n) { self->Written(ec, n); };
        if (m_Tls)
            m_Tls->async_write_some(m_Gather, std::move(handler));
        else
            m_Socket.async_write_some(m_Gather, std::move(handler));
    }

    void Written(const asio::error_code& ec, std::size_t n) {
        m_Writing = false;
        if (m_Shut) {
            m_SendQueue.clear();
            return;
        }
        if (ec && ec != asio::error::would_block && ec != asio::error::try_again &&
            ec != asio::error::in_progress) {
            // Closing: what was left is lost, and the closer hears of it.
            if (m_ShutdownPending) return GiveUp("Sending failed while closing: " + ec.message());
            return End(Type::Close, {});
        }
        if (n > 0) m_LastWrite = SteadyClock::now();
        {
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            while (n > 0 && !m_SendQueue.empty()) {
                Bytes& front = m_SendQueue.front();
                std::size_t left = front.size() - m_FrontWritten;
                if (n < left) {
                    m_FrontWritten += n;
                    break;
                }
                n -= left;
                m_FrontWritten = 0;
                if (m_SendSpare.size() < kMaxSendSpare && front.capacity() <= kMaxRecycledSend) {
                    front.clear();
                    m_SendSpare.push_back(std::move(front));
                }
                m_SendQueue.pop_front();
            }
        }
        if (!m_SendQueue.empty()) return Write();
        if (m_ShutdownPending) Shutdown();
    }

    // Graceful end: everything sent before the close goes out first, then the
    // stream is shut down. A peer that takes nothing for the flush time-out
    // makes it give up.
    void Shutdown() {
        if (m_Shut) return;
        TakeIncoming();  // what was sent before the close still goes out
        if (m_Writing) {
            // The write completion calls back here once the queue is flushed.
            if (m_ShutdownPending) return;
            m_ShutdownPending = true;
            m_LastWrite = SteadyClock::now();
            ArmFlushTimer(m_Timeouts.flush);
            return;
        }
        ShutNow(false);
        if (m_Report) Reported({});
    }

    void ArmFlushTimer(int ms) {
        if (ms <= 0) return;
        m_FlushTimer.expires_after(std::chrono::milliseconds(ms));
        m_FlushTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (ec || self->m_Shut) return;
            auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - self->m_LastWrite);
            int limit = self->m_Timeouts.flush;
            if (quiet.count() < limit) return self->ArmFlushTimer(limit - static_cast<int>(quiet.count()));
            self->GiveUp("The peer took no data for " + Millis(limit) + "; the rest of what was sent is dropped");
        });
    }

    // What was queued cannot all be sent: reset the stream, so the peer does not
    // mistake the cut for a clean end.
    void GiveUp(std::string text) {
        std::size_t left = 0;
        for (const Bytes& b : m_SendQueue) left += b.size();
        left -= m_FrontWritten;
        ShutNow(true);
        m_Lost = true;
        if (m_Report) Reported(text + " (" + std::to_string(left) + " bytes not sent)");
    }

    // The close the socket asked for is done: its events, in the close's generation.
    void Reported(const std::string& error) {
        if (!m_Report) return;
        m_Report = false;
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        if (!error.empty()) m_Queue->Append(m_ReportGeneration, Type::Error, {}, error);
        if (m_ReportClose) m_Queue->Append(m_ReportGeneration, Type::Close, {}, {});
    }

    void ShutNow(bool reset) {
        if (m_Shut) return;
        m_Shut = true;
        asio::error_code ignored;
        m_Resolver.cancel();
        m_PhaseTimer.cancel();
        m_CloseTimer.cancel();
        m_FlushTimer.cancel();
        if (reset && m_Socket.is_open()) {
            m_Socket.set_option(asio::socket_base::linger(true, 0), ignored);
        } else if (m_Open && m_Socket.is_open()) {
            m_Socket.shutdown(tcp::socket::shutdown_both, ignored);
        }
        m_Socket.close(ignored);
        if (!m_Writing) m_SendQueue.clear();  // else the aborted write's completion clears it
    }

    enum class Phase { Connecting, Handshaking, Open };

    static constexpr std::size_t kMaxGather = 64;
    static constexpr std::size_t kMaxReadsPerWake = 64;
    static constexpr std::size_t kLocalSpare = 32;
    static constexpr std::size_t kMaxSendSpare = 16;
    static constexpr std::size_t kMaxRecycledSend = 256 * 1024;

    asio::io_context& m_Io;
    std::shared_ptr<SockQueue> m_Queue;
    const std::uint32_t m_Generation;
    TlsOptions m_TlsOptions;
    const ConnTimeouts m_Timeouts;
    bool m_Closed = false;  // guarded by m_Queue->mutex
    bool m_Registered = false;

    // Network thread only.
    tcp::resolver m_Resolver;
    tcp::socket m_Socket;
    std::shared_ptr<asio::ssl::context> m_TlsContext;
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> m_Tls;
    asio::steady_timer m_PhaseTimer;
    asio::steady_timer m_CloseTimer;
    asio::steady_timer m_FlushTimer;
    std::uint64_t m_PhaseToken = 0;
    Phase m_Phase = Phase::Connecting;
    SteadyClock::time_point m_LastReceive{};
    SteadyClock::time_point m_LastWrite{};
    std::array<std::uint8_t, kTcpReceiveBufferSize> m_Buffer{};
    std::mutex m_IncomingMutex;
    std::vector<Bytes> m_Incoming;  // guarded by m_IncomingMutex
    bool m_WakePosted = false;      // guarded by m_IncomingMutex
    std::vector<Bytes> m_SendSpare;  // guarded by m_IncomingMutex
    std::vector<Bytes> m_Received;
    std::vector<Bytes> m_Spare;
    std::deque<Bytes> m_SendQueue;  // popped under m_IncomingMutex (its buffers go to m_SendSpare)
    std::size_t m_FrontWritten = 0;  // bytes of m_SendQueue.front() already written
    std::vector<asio::const_buffer> m_Gather;
    bool m_Open = false;
    bool m_Writing = false;
    bool m_ShutdownPending = false;
    bool m_Shut = false;
    bool m_Lost = false;  // the stream was reset with data unsent
    // The socket's own close: report its end with these.
    bool m_Report = false;
    bool m_ReportClose = false;
    std::uint32_t m_ReportGeneration = 0;
};

void IoThread::Stop() {
    std::vector<void (*)()> hooks;
    {
        std::lock_guard<std::mutex> lock(m_ConnMutex);
        hooks = m_ExitHooks;
    }
    for (auto hook : hooks) {
        try {
            hook();
        } catch (...) {
        }
    }
    std::vector<std::shared_ptr<AsioConn>> live;
    {
        std::lock_guard<std::mutex> lock(m_ConnMutex);
        for (auto& [ptr, weak] : m_Conns)
            if (auto c = weak.lock()) live.push_back(std::move(c));
    }
    asio::post(m_Context, [live = std::move(live)] {
        for (const auto& c : live) c->ShutdownForExit();
    });
    // Without the guard the thread's run() ends once every connection is shut.
    m_Work.reset();
    {
        std::unique_lock<std::mutex> lock(m_DoneMutex);
        m_DoneCv.wait_for(lock, std::chrono::milliseconds(kExitFlushMs), [this] { return m_Done; });
    }
    m_Context.stop();
    if (m_Thread.joinable()) m_Thread.join();
}

}  // namespace

void AddNetworkExitHook(void (*hook)()) { IoThread::Get().AddExitHook(hook); }

std::shared_ptr<TcpConn> TcpConn::Create(std::shared_ptr<SockQueue> queue, std::uint32_t generation, TlsOptions tls,
                                         ConnTimeouts timeouts) {
    return std::make_shared<AsioConn>(std::move(queue), generation, std::move(tls), timeouts);
}

}  // namespace vanta::net
