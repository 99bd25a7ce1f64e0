#include "vanta/net/tcp_sock.h"

#include <mutex>
#include <utility>

#include "vanta/net/sock_queue.h"

namespace vanta {

namespace {
std::mutex& DefaultCaMutex() {
    static std::mutex m;
    return m;
}
std::string& DefaultCa() {
    static std::string s;
    return s;
}
}  // namespace

std::string TcpSock::defaultCaFile() {
    std::lock_guard<std::mutex> lock(DefaultCaMutex());
    return DefaultCa();
}

void TcpSock::set_defaultCaFile(std::string path) {
    std::lock_guard<std::mutex> lock(DefaultCaMutex());
    DefaultCa() = std::move(path);
}

TcpSock::TcpSock() : m_CaFile(defaultCaFile()) {}

TcpSock::~TcpSock() {
    // Completions still in flight keep the connection (not this object) alive;
    // from here on they queue nothing for it, and it still flushes what was sent.
    if (m_Socket) m_Socket->Close(false, generation());
}

void TcpSock::Connect(const std::string& host, int port) {
    Close(false);
    set_readyState(ReadyState::Connecting);
    std::uint32_t gen = StartGeneration();
    try {
        net::TlsOptions tls{m_Secure, m_ServerName, m_CaFile};
        auto conn = net::TcpConn::Create(queue(), gen, std::move(tls), m_Timeouts);
        conn->Start(host, port);
        m_Socket = std::move(conn);
    } catch (const std::exception& e) {
        m_Socket.reset();
        PushSocketMsg(SockMsg::Type::Error, {}, e.what());
    }
}

void TcpSock::Send(const std::string& data) {
    if (data.empty() || !connected() || !m_Socket) return;
    Bytes b = m_Socket->AcquireSendBuffer(data.size());
    b.assign(data.begin(), data.end());
    m_Socket->Send(std::move(b));
}

void TcpSock::Send(const Bytes& data) {
    if (data.empty() || !connected() || !m_Socket) return;
    Bytes b = m_Socket->AcquireSendBuffer(data.size());
    b.assign(data.begin(), data.end());
    m_Socket->Send(std::move(b));
}

void TcpSock::Send(Bytes&& data) {
    if (data.empty() || !connected() || !m_Socket) return;
    m_Socket->Send(std::move(data));
}

void TcpSock::Send(const Bytes& data, int offset, int size) {
    if (size < 1 || offset < 0 || data.empty() || !connected() || !m_Socket) return;
    if (static_cast<std::size_t>(offset) + static_cast<std::size_t>(size) > data.size()) return;
    Bytes b = m_Socket->AcquireSendBuffer(static_cast<std::size_t>(size));
    b.assign(data.begin() + offset, data.begin() + offset + size);
    m_Socket->Send(std::move(b));
}

void TcpSock::Close(bool fireEvent) {
    if (!BeginClosing()) return;
    std::shared_ptr<net::TcpConn> conn = std::move(m_Socket);
    m_Socket.reset();
    // What the connection queued and was not delivered yet (an open, bytes, its
    // own end) must not reach the closed socket: the close starts a new generation.
    std::uint32_t gen = StartGeneration();
    // A connection that had already ended queues nothing more: the event is ours.
    if (!(conn && conn->Close(fireEvent, gen)) && fireEvent) PushSocketMsg(SockMsg::Type::Close);
}

void TcpSock::CloseAfter(int ms) {
    if (m_Socket) m_Socket->CloseAfter(ms);
}

}  // namespace vanta
