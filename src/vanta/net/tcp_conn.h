// One TCP (or TLS over TCP) connection, run on the network thread. It outlives
// its socket while completions are in flight: it holds only the shared event
// queue, never the socket object.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "vanta/net/sock.h"

namespace vanta::net {

struct SockQueue;

// Bytes read per receive: one receive buffer per connection, reused for every receive.
inline constexpr int kTcpReceiveBufferSize = 8192;

struct TlsOptions {
    bool enabled = false;
    std::string serverName;
    std::string caFile;
};

class TcpConn {
public:
    static std::shared_ptr<TcpConn> Create(std::shared_ptr<SockQueue> queue, std::uint32_t generation,
                                           TlsOptions tls);
    virtual ~TcpConn() = default;

    // Resolves `host` (IPv4), connects, runs the TLS handshake when enabled, then
    // queues Open and starts receiving. Failures queue one Error.
    virtual void Start(const std::string& host, int port) = 0;
    // Any thread. Queued and written in call order.
    virtual void Send(Bytes data) = 0;
    // An empty buffer with room for n bytes, recycled from an earlier send when one
    // fits: the copying Send overloads fill it instead of allocating each time.
    virtual Bytes AcquireSendBuffer(std::size_t n) = 0;
    // Stops all events of this connection (queuing one Close first when fireEvent),
    // flushes what was already sent, then shuts the socket down. False when the
    // connection had already ended (the network closed it first).
    virtual bool Close(bool fireEvent) = 0;
    virtual void CloseAfter(int ms) = 0;
    virtual bool closed() const = 0;
};

}  // namespace vanta::net
