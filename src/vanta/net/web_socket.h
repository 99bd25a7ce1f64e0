// A WebSocket client (RFC 6455) over HttpSock: the opening handshake as an HTTP
// GET with the upgrade headers, the server's answer checked against the key,
// then masked frames out and whole messages in. wss runs over TLS.
//
// onOpen fires when the handshake request has been sent, before the server's
// answer; messages sent before the server accepted the handshake wait and go out
// in order once it has. A refused handshake or a protocol violation by the peer
// raises onError and closes the connection with a close event.
//
// A socket destroyed while open, and every open socket of a process that exits,
// sends close 1001 (going away); the exit waits a short while for it to go out.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "vanta/net/http_sock.h"
#include "vanta/net/ws_frame.h"

namespace vanta {

class WebSocket : public HttpSock {
public:
    static constexpr const char* kSchemeError = "必须是ws://或者wss://开头";
    // How long the closing handshake waits for the peer's close frame by default.
    static constexpr int kCloseTimeoutMs = 5000;

    WebSocket();
    ~WebSocket() override;

    // ws:// or wss:// only; any other URL calls onError with kSchemeError and
    // opens nothing. `protocols`, when given, are offered in Sec-WebSocket-Protocol.
    void Connect(const std::string& url, const std::vector<std::string>& protocols = {});

    // One text or binary message. Dropped unless connected, and after a close
    // frame went out.
    void Send(const std::string& text);
    void Send(const Bytes& data);

    // The closing handshake: sends a close frame with `code` (1000-1014 as RFC 6455
    // allows them for endpoints, or 3000-4999) and `reason` (at most 123 bytes of
    // UTF-8), then waits for the peer's close frame (closeTimeoutMs at most) and
    // closes the connection with a close event. Bad arguments raise
    // ArgumentOutOfRangeException("code") or ArgumentException("reason").
    void Close(int code, const std::string& reason);
    // Closes at once; a connection whose handshake completed first sends close 1000.
    void Close(bool fireEvent) override;

    // 16 bytes from the cryptographic random generator, Base64 (24 characters).
    static std::string CreateBase64Key();

    // Largest message accepted; a larger one closes the connection with 1009.
    std::size_t maxMessageSize() const noexcept { return m_Receiver.maxMessageSize; }
    void set_maxMessageSize(std::size_t bytes) noexcept { m_Receiver.maxMessageSize = bytes; }

    int closeTimeoutMs() const noexcept { return m_CloseTimeoutMs; }
    void set_closeTimeoutMs(int ms) noexcept { m_CloseTimeoutMs = ms < 0 ? 0 : ms; }

    // True once the server accepted the handshake, until the connection ends.
    bool handshakeComplete() const noexcept { return m_Phase == Phase::Open; }
    // Whether the last message raised through onMessage was text.
    bool lastMessageIsText() const noexcept { return m_LastText; }
    // The subprotocol the server chose, or empty.
    const std::string& protocol() const noexcept { return m_Protocol; }
    // From the peer's close frame: its code (1005 when it carried none; 0 when no
    // close frame has arrived on this connection) and reason.
    int closeCode() const noexcept { return m_CloseCode; }
    const std::string& closeReason() const noexcept { return m_CloseReason; }

protected:
    void OnOpen() override;
    void OnClose() override;
    void OnHeadersReceived() override;
    void OnResponseReceived(const Bytes& data) override;

private:
    enum class Phase { Idle, Handshaking, Open };
    struct Events;

    // Sends close 1001 on an open connection that sent no close yet.
    void SayGoingAway();
    static void SayGoingAwayToAll();
    void SendFrame(net::WsOpcode opcode, std::span<const std::uint8_t> payload);
    void SendClose(int code, std::string_view reason);
    void FailHandshake(const std::string& text);

    // m_RandomNumberGen: the class's cryptographic generator is OpenSSL's, shared.
    ByteStream m_Stream{1024};
    net::WsReceiver m_Receiver;
    std::string m_Key;
    std::vector<std::string> m_Protocols;
    std::string m_Protocol;
    Phase m_Phase = Phase::Idle;
    std::vector<Bytes> m_Outbox;
    bool m_CloseSent = false;
    bool m_LastText = false;
    int m_CloseCode = 0;
    int m_CloseTimeoutMs = kCloseTimeoutMs;
    std::string m_CloseReason;
};

}  // namespace vanta
