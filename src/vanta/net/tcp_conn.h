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

// Time limits of one connection, in milliseconds; 0 means no limit.
struct ConnTimeouts {
    int connect = 10000;    // resolve and TCP connect
    int handshake = 10000;  // the TLS handshake
    int idle = 0;           // no byte received for this long once open
    int flush = 10000;      // a closing connection whose peer takes no byte for this long
};

// How long the process exit waits for the connections still open to flush what
// they were sent (a WebSocket's close frame), all together.
inline constexpr int kExitFlushMs = 1000;

// Called on the exiting thread before the network thread flushes and stops, so
// that transports can still send a last word (a WebSocket's 1001 close).
void AddNetworkExitHook(void (*hook)());

class TcpConn {
public:
    static std::shared_ptr<TcpConn> Create(std::shared_ptr<SockQueue> queue, std::uint32_t generation,
                                           TlsOptions tls, ConnTimeouts timeouts = {});
    virtual ~TcpConn() = default;

    // Resolves `host` (IPv4), connects, runs the TLS handshake when enabled, then
    // queues Open and starts receiving. Failures queue one Error; a connect,
    // handshake or idle time-out queues an Error and then a Close.
    virtual void Start(const std::string& host, int port) = 0;
    // Any thread. Queued and written in call order.
    virtual void Send(Bytes data) = 0;
    // An empty buffer with room for n bytes, recycled from an earlier send when one
    // fits: the copying Send overloads fill it instead of allocating each time.
    virtual Bytes AcquireSendBuffer(std::size_t n) = 0;
    // Stops all events of this connection, sends everything that was already
    // sent to it, then shuts the stream down; the events of the close itself
    // carry `closeGeneration`. When fireEvent, a Close is queued once the flush
    // is done. A peer that takes no byte for the flush time-out (or a failed
    // write) makes it give up: the stream is reset, so the peer can tell, and an
    // Error is queued (then the Close when fireEvent). False when the connection
    // had already ended (the network closed it first): nothing is queued then.
    virtual bool Close(bool fireEvent, std::uint32_t closeGeneration) = 0;
    virtual void CloseAfter(int ms) = 0;
    virtual bool closed() const = 0;
};

}  // namespace vanta::net
