#include "vanta/net/tcp_conn.h"

#include <array>
#include <cstdlib>
#include <deque>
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

// The one network thread. Never destroyed: sockets may outlive the static
// destruction order, so at exit the thread is only stopped and joined.
class IoThread {
public:
    static asio::io_context& Context() {
        static IoThread* s_Instance = Create();
        return s_Instance->m_Context;
    }

private:
    static IoThread* Create() {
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
                    return;
                } catch (...) {
                    // A completion handler must never end the network thread.
                }
            }
        });
    }
    void Stop() {
        m_Work.reset();
        m_Context.stop();
        if (m_Thread.joinable()) m_Thread.join();
    }

    inline static IoThread* s_Running = nullptr;
    asio::io_context m_Context;
    asio::executor_work_guard<asio::io_context::executor_type> m_Work;
    std::thread m_Thread;
};

// TLS contexts are shared per CA file: loading the trust store once is enough.
std::shared_ptr<asio::ssl::context> TlsContextFor(const std::string& caFile) {
    static std::mutex s_Mutex;
    static std::map<std::string, std::shared_ptr<asio::ssl::context>> s_Contexts;
    std::lock_guard<std::mutex> lock(s_Mutex);
    auto it = s_Contexts.find(caFile);
    if (it != s_Contexts.end()) return it->second;
    auto ctx = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_client);
    SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
    ctx->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_compression);
    ctx->set_default_verify_paths();
    if (!caFile.empty()) {
        asio::error_code ec;
        ctx->load_verify_file(caFile, ec);
        if (ec) throw IOException("Could not load the CA file '" + caFile + "': " + ec.message());
    }
    ctx->set_verify_mode(asio::ssl::verify_peer);
    s_Contexts.emplace(caFile, ctx);
    return ctx;
}

bool IsIpAddress(const std::string& host) {
    asio::error_code ec;
    asio::ip::make_address(host, ec);
    return !ec;
}

class AsioConn final : public TcpConn, public std::enable_shared_from_this<AsioConn> {
public:
    AsioConn(std::shared_ptr<SockQueue> queue, std::uint32_t generation, TlsOptions tls)
        : m_Io(IoThread::Context()),
          m_Queue(std::move(queue)),
          m_Generation(generation),
          m_TlsOptions(std::move(tls)),
          m_Resolver(m_Io),
          m_Socket(m_Io),
          m_CloseTimer(m_Io),
          m_ShutdownTimer(m_Io) {}

    void Start(const std::string& host, int port) override {
        if (port < 0 || port > 65535) throw ArgumentOutOfRangeException("port");
        if (host.empty()) throw ArgumentNullException("host");
        if (m_TlsOptions.enabled) {
            m_TlsContext = TlsContextFor(m_TlsOptions.caFile);
            if (m_TlsOptions.serverName.empty()) m_TlsOptions.serverName = host;
        }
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

    bool Close(bool fireEvent) override {
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            if (m_Closed) return false;
            m_Closed = true;
            if (fireEvent) m_Queue->Append(m_Generation, Type::Close, {}, {});
        }
        asio::post(m_Io, [self = shared_from_this()] { self->Shutdown(); });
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

    // Ends the connection from the network side with one final event.
    void End(Type type, std::string text) {
        {
            std::lock_guard<std::mutex> lock(m_Queue->mutex);
            if (m_Closed) return;
            m_Closed = true;
            m_Queue->Append(m_Generation, type, {}, std::move(text));
        }
        Shutdown();
    }

    bool Ended() const {
        std::lock_guard<std::mutex> lock(m_Queue->mutex);
        return m_Closed;
    }

    void Resolve(const std::string& host, int port) {
        if (Ended()) return;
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
        m_Open = true;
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

    void Write() {
        m_Writing = true;
        m_Gather.clear();
        std::size_t count = 0;
        for (auto& b : m_SendQueue) {
            m_Gather.emplace_back(b.data(), b.size());
            if (++count == kMaxGather) break;
        }
        auto handler = [self = shared_from_this(), count](const asio::error_code& ec, std::size_t) {
            self->Written(ec, count);
        };
        if (m_Tls)
            asio::async_write(*m_Tls, m_Gather, std::move(handler));
        else
            asio::async_write(m_Socket, m_Gather, std::move(handler));
    }

    void Written(const asio::error_code& ec, std::size_t count) {
        m_Writing = false;
        if (m_Shut) {
            m_SendQueue.clear();
            return;
        }
        if (ec && ec != asio::error::would_block && ec != asio::error::in_progress) return End(Type::Close, {});
        {
            std::lock_guard<std::mutex> lock(m_IncomingMutex);
            for (std::size_t i = 0; i < count && !m_SendQueue.empty(); ++i) {
                Bytes& done = m_SendQueue.front();
                if (m_SendSpare.size() < kMaxSendSpare && done.capacity() <= kMaxRecycledSend) {
                    done.clear();
                    m_SendSpare.push_back(std::move(done));
                }
                m_SendQueue.pop_front();
            }
        }
        if (!m_SendQueue.empty()) return Write();
        if (m_ShutdownPending) Shutdown();
    }

    // Graceful end: what was already sent is flushed first (bounded in time), then
    // the stream is shut down and closed. Every error here is ignored.
    void Shutdown() {
        if (m_Shut) return;
        TakeIncoming();  // what was sent before the close still goes out
        if (m_Writing) {
            // The write completion calls back here once the queue is flushed.
            if (m_ShutdownPending) return;
            m_ShutdownPending = true;
            m_ShutdownTimer.expires_after(std::chrono::seconds(kFlushSeconds));
            m_ShutdownTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
                if (!ec) self->ShutNow();
            });
            return;
        }
        ShutNow();
    }

    void ShutNow() {
        if (m_Shut) return;
        m_Shut = true;
        asio::error_code ignored;
        m_Resolver.cancel();
        m_CloseTimer.cancel();
        m_ShutdownTimer.cancel();
        if (m_Open && m_Socket.is_open()) m_Socket.shutdown(tcp::socket::shutdown_both, ignored);
        m_Socket.close(ignored);
        if (!m_Writing) m_SendQueue.clear();  // else the aborted write's completion clears it
    }

    static constexpr std::size_t kMaxGather = 64;
    static constexpr std::size_t kMaxReadsPerWake = 64;
    static constexpr std::size_t kLocalSpare = 32;
    static constexpr std::size_t kMaxSendSpare = 16;
    static constexpr std::size_t kMaxRecycledSend = 256 * 1024;
    static constexpr int kFlushSeconds = 2;

    asio::io_context& m_Io;
    std::shared_ptr<SockQueue> m_Queue;
    const std::uint32_t m_Generation;
    TlsOptions m_TlsOptions;
    bool m_Closed = false;  // guarded by m_Queue->mutex

    // Network thread only.
    tcp::resolver m_Resolver;
    tcp::socket m_Socket;
    std::shared_ptr<asio::ssl::context> m_TlsContext;
    std::unique_ptr<asio::ssl::stream<tcp::socket&>> m_Tls;
    asio::steady_timer m_CloseTimer;
    asio::steady_timer m_ShutdownTimer;
    std::array<std::uint8_t, kTcpReceiveBufferSize> m_Buffer{};
    std::mutex m_IncomingMutex;
    std::vector<Bytes> m_Incoming;  // guarded by m_IncomingMutex
    bool m_WakePosted = false;      // guarded by m_IncomingMutex
    std::vector<Bytes> m_SendSpare;  // guarded by m_IncomingMutex
    std::vector<Bytes> m_Received;
    std::vector<Bytes> m_Spare;
    std::deque<Bytes> m_SendQueue;
    std::vector<asio::const_buffer> m_Gather;
    bool m_Open = false;
    bool m_Writing = false;
    bool m_ShutdownPending = false;
    bool m_Shut = false;
};

}  // namespace

std::shared_ptr<TcpConn> TcpConn::Create(std::shared_ptr<SockQueue> queue, std::uint32_t generation, TlsOptions tls) {
    return std::make_shared<AsioConn>(std::move(queue), generation, std::move(tls));
}

}  // namespace vanta::net
