// A Sock over one IPv4 TCP stream, optionally wrapped in TLS. Every chunk of
// received bytes becomes one Message event as it arrives; no framing of its own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vanta/net/sock.h"
#include "vanta/net/tcp_conn.h"

namespace vanta {

class TcpSock : public Sock {
public:
    // Bytes read from the socket per receive, and so the largest Message.
    static constexpr int kReceiveBufferSize = net::kTcpReceiveBufferSize;

    TcpSock();
    ~TcpSock() override;

    // Closes any current connection without an event, then connects asynchronously
    // to `host` (a name or an IPv4 address text) and `port`.
    void Connect(const std::string& host, int port);

    // Dropped silently unless the socket is connected. Bytes go out in call order.
    void Send(const std::string& data);
    void Send(const Bytes& data);
    void Send(Bytes&& data);
    // Sends `size` bytes from `offset`; a bad range is dropped silently.
    void Send(const Bytes& data, int offset, int size);

    // A graceful close: everything sent before it still goes out, then the
    // stream ends; with fireEvent the Close event follows once that is done.
    // Events the connection had queued and not yet delivered are dropped. When the
    // peer takes nothing for closeFlushTimeoutMs, the close gives up: the stream
    // is reset (the peer sees a reset, not a clean end) and an Error event is
    // queued, before the Close event when fireEvent.
    void Close(bool fireEvent) override;

    // Time limits in milliseconds (0 turns a limit off), read at Connect and Close.
    // A connect (name lookup and TCP connect) or TLS handshake that takes longer,
    // or an open connection that receives nothing for idleTimeoutMs, ends with an
    // Error event and then one Close event.
    static constexpr int kDefaultConnectTimeoutMs = 10000;
    static constexpr int kDefaultHandshakeTimeoutMs = 10000;
    static constexpr int kDefaultIdleTimeoutMs = 0;
    static constexpr int kDefaultCloseFlushTimeoutMs = 10000;
    int connectTimeoutMs() const noexcept { return m_Timeouts.connect; }
    void set_connectTimeoutMs(int ms) noexcept { m_Timeouts.connect = ms < 0 ? 0 : ms; }
    int handshakeTimeoutMs() const noexcept { return m_Timeouts.handshake; }
    void set_handshakeTimeoutMs(int ms) noexcept { m_Timeouts.handshake = ms < 0 ? 0 : ms; }
    int idleTimeoutMs() const noexcept { return m_Timeouts.idle; }
    void set_idleTimeoutMs(int ms) noexcept { m_Timeouts.idle = ms < 0 ? 0 : ms; }
    int closeFlushTimeoutMs() const noexcept { return m_Timeouts.flush; }
    void set_closeFlushTimeoutMs(int ms) noexcept { m_Timeouts.flush = ms < 0 ? 0 : ms; }

    // TLS: when `secure` is set, the stream is wrapped in TLS before the Open event.
    // The server's certificate is verified against the system trust store (plus
    // `caFile`, when set) and against `serverName` (the connect host when empty).
    bool secure() const noexcept { return m_Secure; }
    void set_secure(bool v) noexcept { m_Secure = v; }
    const std::string& serverName() const noexcept { return m_ServerName; }
    void set_serverName(std::string v) { m_ServerName = std::move(v); }
    const std::string& caFile() const noexcept { return m_CaFile; }
    void set_caFile(std::string path) { m_CaFile = std::move(path); }
    // The CA file every new socket starts with (for private servers and tests).
    static std::string defaultCaFile();
    static void set_defaultCaFile(std::string path);

protected:
    // Closes the connection with a Close event after `ms` milliseconds unless it
    // was closed before (bounds a closing handshake that the peer never answers).
    void CloseAfter(int ms);

    std::shared_ptr<net::TcpConn> m_Socket;

private:
    net::ConnTimeouts m_Timeouts{kDefaultConnectTimeoutMs, kDefaultHandshakeTimeoutMs, kDefaultIdleTimeoutMs,
                                 kDefaultCloseFlushTimeoutMs};
    bool m_Secure = false;
    std::string m_ServerName;
    std::string m_CaFile;
};

}  // namespace vanta
