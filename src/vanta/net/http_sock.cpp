/*
 * Runs one HTTP GET over a TCP connection and splits the reply into head and body. Request stores
 * the target and headers and connects; OnOpen later sends the text from BuildRequest.
 * OnDataReceived feeds the head parser until the header block is complete, and from then on passes
 * bytes straight to the subclass through OnResponseReceived.
 */
#include "vanta/net/http_sock.h"

#include <utility>

namespace vanta {

HttpSock::HttpSock() = default;
HttpSock::~HttpSock() = default;

int HttpSock::PortFor(const net::Uri& uri) noexcept {
    if (uri.port >= 0) return uri.port;
    return net::Uri::DefaultPort(uri.scheme);
}

void HttpSock::Request(const std::string& url, HttpHeaderCollection headers) {
    net::Uri uri = net::Uri::Parse(url);
    m_Uri = std::move(uri);
    m_RequestHeaders = std::move(headers);
    m_Port = PortFor(m_Uri);
    set_secure(m_Uri.scheme == "https" || m_Uri.scheme == "wss");
    TcpSock::Connect(m_Uri.host, m_Port);
}

std::string HttpSock::BuildRequest(const net::Uri& uri, int port, const HttpHeaderCollection& headers) {
    std::string req = "GET " + uri.PathAndQuery() + " HTTP/1.1\r\n";
    // A colon in the host marks an IPv6 literal, which needs brackets to keep the port apart: ::1
    // with port 8080 becomes [::1]:8080.
    bool v6 = uri.host.find(':') != std::string::npos;
    req += "Host: " + (v6 ? "[" + uri.host + "]" : uri.host) + ":" + std::to_string(port) + "\r\n";
    req += headers.ToString();
    return req;
}

void HttpSock::SendRequest() {
    TcpSock::Send(BuildRequest(m_Uri, m_Port, m_RequestHeaders));
}

void HttpSock::ResetHeaderParser() {
    m_Head.Reset();
    m_HeaderReceived = false;
    responseHeaders.Clear();
}

void HttpSock::OnOpen() {
    SendRequest();
    ResetHeaderParser();
    // Comes last because the handler may destroy the socket.
    NotifyOpenEvent();
}

void HttpSock::FailProtocol(const std::string& text) {
    CallbackGuard guard(*this);
    NotifyErrorEvent(text);
    if (guard.ok()) Close(true);
}

void HttpSock::OnDataReceived(Bytes& data) {
    // Bytes still queued from a connection that was closed meanwhile are dropped.
    if (!connected()) return;
    if (m_HeaderReceived) {
        OnResponseReceived(data);
        return;
    }
    std::span<const std::uint8_t> in(data);
    switch (m_Head.Feed(in, responseHeaders, m_StatusCode)) {
        case net::HttpHeadParser::Status::NeedMore:
            return;
        case net::HttpHeadParser::Status::Failed:
            FailProtocol(m_Head.error());
            return;
        case net::HttpHeadParser::Status::Done:
            break;
    }
    m_HeaderReceived = true;
    CallbackGuard guard(*this);
    OnHeadersReceived();
    if (!guard.ok()) return;
    // The read that completes the header block may already carry body bytes, and they must not be
    // lost.
    if (!in.empty()) {
        Bytes rest(in.begin(), in.end());
        OnResponseReceived(rest);
    }
}

}  // namespace vanta
