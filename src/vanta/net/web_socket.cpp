/*
 * Runs the client side of a WebSocket over an HTTP connection. Connect sends the upgrade request,
 * OnHeadersReceived judges the answer, and later bytes pass through m_Stream into m_Receiver,
 * which calls back into Events. m_Phase decides the fate of an outgoing frame: Open sends it,
 * Handshaking queues it in m_Outbox, Idle drops it. m_CloseSent blocks further frames once a close
 * frame went out. User callbacks may close or destroy the socket, so code after them must ask the
 * CallbackGuard before it touches a member.
 */
#include "vanta/net/web_socket.h"

#include <utility>

#include "vanta/net/tcp_conn.h"
#include "vanta/net/ws_handshake.h"

namespace vanta {

using net::WsOpcode;
using net::WsStatus;

// Receiver callbacks, run inside the socket's drain.
struct WebSocket::Events final : net::WsReceiver::Handler {
    explicit Events(WebSocket& s) : ws(s) {}
    WebSocket& ws;

    bool OnWsMessage(bool text, Bytes&& payload) override {
        CallbackGuard guard(ws);
        // Set before the event, so that lastMessageIsText() is right inside the user's handler.
        ws.m_LastText = text;
        Bytes message = std::move(payload);
        ws.NotifyMessageEvent(message);
        return guard.ok();
    }
    bool OnWsPing(Bytes&& payload) override {
        // The pong carries the ping's payload back unchanged, as RFC 6455 demands. After our close
        // frame no other frame may follow.
        if (!ws.m_CloseSent) ws.SendFrame(WsOpcode::Pong, payload);
        return true;
    }
    bool OnWsPong(Bytes&&) override { return true; }
    bool OnWsClose(int code, std::string reason) override {
        // Stored before the connection closes, so that code run by the close event can read
        // closeCode() and closeReason().
        ws.m_CloseCode = code;
        ws.m_CloseReason = std::move(reason);
        // Answer a close the peer started with the same code; either way the
        // handshake is done and the connection ends (after the answer is flushed).
        if (!ws.m_CloseSent) ws.SendClose(code == WsStatus::NoStatus ? 0 : code, {});
        ws.m_Phase = Phase::Idle;
        // The qualified call goes past WebSocket::Close(bool), which is the path that sends close
        // 1000.
        ws.TcpSock::Close(true);
        return false;
    }
    void OnWsFail(int code, std::string text) override {
        CallbackGuard guard(ws);
        ws.NotifyErrorEvent(text);
        // The error handler may already have closed or destroyed the socket; then no member may be
        // touched.
        if (!guard.ok()) return;
        if (!ws.m_CloseSent) ws.SendClose(code, {});
        ws.m_Phase = Phase::Idle;
        ws.TcpSock::Close(true);
    }
};

namespace {

// Every WebSocket in existence (main thread), so that an exiting process can
// still say goodbye on each open one. Never destroyed: the exit needs it late.
std::vector<WebSocket*>& Live() {
    static auto* s_Live = new std::vector<WebSocket*>();
    return *s_Live;
}

}  // namespace

WebSocket::WebSocket() { Live().push_back(this); }

WebSocket::~WebSocket() {
    std::erase(Live(), this);
    // Has to run in this destructor: SendFrame and SendClose use members of this class, which no
    // longer exist when the base destructors run.
    SayGoingAway();
}

void WebSocket::SayGoingAway() {
    // Tell the peer it was not a failure; the connection flushes this on its way
    // out, also when the process is exiting.
    if (connected() && m_Phase == Phase::Open && !m_CloseSent) SendClose(WsStatus::GoingAway, {});
}

void WebSocket::SayGoingAwayToAll() {
    for (WebSocket* ws : Live()) ws->SayGoingAway();
}

void WebSocket::OnClose() {
    // Frames still queued belong to the lost connection and must not reach the next one. The close
    // code and reason are kept for reading until the next OnOpen.
    m_Phase = Phase::Idle;
    m_Outbox.clear();
    HttpSock::OnClose();
}

std::string WebSocket::CreateBase64Key() {
    std::uint8_t key[16];
    net::WsRandomBytes(key, sizeof key);
    return net::Base64Encode(key);
}

void WebSocket::Connect(const std::string& url, const std::vector<std::string>& protocols) {
    // Case-sensitive, and done before any state changes, so a refused URL leaves an existing
    // connection as it was.
    if (!url.starts_with("ws://") && !url.starts_with("wss://")) {
        NotifyErrorEvent(kSchemeError);
        return;
    }
    HttpHeaderCollection headers;
    headers.Add("Upgrade", "websocket");
    headers.Add("Connection", "Upgrade");
    std::string key = CreateBase64Key();
    headers.Add("Sec-WebSocket-Key", key);
    headers.Add("Sec-WebSocket-Version", "13");
    if (!protocols.empty()) {
        std::string joined;
        for (std::size_t i = 0; i < protocols.size(); ++i) {
            if (i) joined += ',';
            joined += protocols[i];
        }
        headers.Add("Sec-WebSocket-Protocol", joined);
    }
    // Registered at the first connect, which starts the network thread anyway.
    static const bool s_Hooked = (net::AddNetworkExitHook(&SayGoingAwayToAll), true);
    (void)s_Hooked;
    // Key and protocols are kept because OnHeadersReceived checks the server's answer against
    // them. In phase Idle a frame is dropped; queueing starts with OnOpen.
    m_Key = std::move(key);
    m_Protocols = protocols;
    m_Phase = Phase::Idle;
    Request(url, std::move(headers));
}

void WebSocket::OnOpen() {
    // Left-over bytes or a half-read frame of an earlier connection would otherwise be parsed as
    // the start of this one.
    m_Stream.Clear(false);
    m_Receiver.Reset();
    m_Outbox.clear();
    m_Phase = Phase::Handshaking;
    m_CloseSent = false;
    m_CloseCode = 0;
    m_CloseReason.clear();
    m_Protocol.clear();
    // Comes last because an onOpen handler may already call Send; clearing m_Outbox after it would
    // lose those messages.
    HttpSock::OnOpen();
}

void WebSocket::FailHandshake(const std::string& text) {
    // Leaving Handshaking first means that a Send from the error handler is dropped and not
    // queued.
    m_Phase = Phase::Idle;
    m_Outbox.clear();
    CallbackGuard guard(*this);
    NotifyErrorEvent("WebSocket handshake failed: " + text);
    if (guard.ok()) TcpSock::Close(true);
}

void WebSocket::OnHeadersReceived() {
    std::string chosen;
    // An empty result means the answer was accepted; otherwise it is the text of the refusal.
    std::string refused = net::WsCheckHandshakeAnswer(statusCode(), responseHeaders, m_Key, m_Protocols, chosen);
    if (!refused.empty()) return FailHandshake(refused);
    m_Protocol = std::move(chosen);
    m_Phase = Phase::Open;
    std::vector<Bytes> outbox = std::move(m_Outbox);
    m_Outbox.clear();
    // The queued entries are complete masked frames, so they go to TcpSock directly; SendFrame
    // would wrap them a second time.
    for (Bytes& frame : outbox) TcpSock::Send(std::move(frame));
}

void WebSocket::OnResponseReceived(const Bytes& data) {
    // After a close frame or a failure the receiver has ended, and any bytes that still arrive are
    // ignored.
    if (m_Phase != Phase::Open || m_Receiver.ended()) return;
    m_Stream.WriteBytes(std::span<const std::uint8_t>(data));
    Events events(*this);
    // Must stay the last statement: a callback may have destroyed this socket.
    m_Receiver.Feed(m_Stream, events);
}

void WebSocket::SendFrame(WsOpcode opcode, std::span<const std::uint8_t> payload) {
    std::uint8_t mask[4];
    // RFC 6455 wants a fresh, unpredictable mask for each client frame.
    net::WsRandomBytes(mask, sizeof mask);
    Bytes frame;
    // 14 bytes is the longest header: 2 fixed, 8 of extended length and 4 of mask.
    frame.reserve(payload.size() + 14);
    net::WsAppendFrame(frame, opcode, true, payload, mask);
    if (m_Phase == Phase::Open)
        TcpSock::Send(std::move(frame));
    else if (m_Phase == Phase::Handshaking)
        m_Outbox.push_back(std::move(frame));
}

void WebSocket::SendClose(int code, std::string_view reason) {
    Bytes payload;
    // Code 0 stands for a close frame with an empty payload, without code or reason; it answers a
    // peer that sent no code. Otherwise the code goes high byte first: 1000 is 0x03E8, sent as 03
    // E8.
    if (code != 0) {
        payload.push_back(static_cast<std::uint8_t>(code >> 8));
        payload.push_back(static_cast<std::uint8_t>(code));
        payload.insert(payload.end(), reason.begin(), reason.end());
    }
    SendFrame(WsOpcode::Close, payload);
    m_CloseSent = true;
}

void WebSocket::Send(const std::string& text) {
    if (!connected() || m_CloseSent) return;
    // A text frame has to hold UTF-8; supplying it is up to the caller, as the bytes are sent
    // unchanged.
    SendFrame(WsOpcode::Text, std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

void WebSocket::Send(const Bytes& data) {
    if (!connected() || m_CloseSent) return;
    SendFrame(WsOpcode::Binary, data);
}

void WebSocket::Close(int code, const std::string& reason) {
    if (!net::WsIsValidCloseCode(code)) throw ArgumentOutOfRangeException("code");
    std::span<const std::uint8_t> r(reinterpret_cast<const std::uint8_t*>(reason.data()), reason.size());
    // A control frame holds at most 125 bytes and the code takes two, which leaves 123. Arguments
    // are checked before the state, so bad ones throw even on a closed socket.
    if (reason.size() > 123 || !net::WsIsValidUtf8(r))
        throw ArgumentException("The close reason must be at most 123 bytes of UTF-8.", "reason");
    if (!connected() || m_CloseSent) return;
    // Before the handshake is accepted no close frame can be sent, so the connection simply ends.
    if (m_Phase != Phase::Open) {
        TcpSock::Close(true);
        return;
    }
    SendClose(code, reason);
    // The phase stays Open, so messages still under way from the peer are delivered until its
    // close frame or the timeout.
    CloseAfter(m_CloseTimeoutMs);
}

void WebSocket::Close(bool fireEvent) {
    if (connected() && m_Phase == Phase::Open && !m_CloseSent) SendClose(WsStatus::Normal, {});
    m_Phase = Phase::Idle;
    m_Outbox.clear();
    TcpSock::Close(fireEvent);
}

}  // namespace vanta
