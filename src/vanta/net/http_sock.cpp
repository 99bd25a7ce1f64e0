#include "vanta/net/http_sock.h"

#include <charconv>
#include <utility>

#include "vanta/net/internal_extension_method.h"

namespace vanta {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Peer text quoted in an error message: bounded, control bytes shown as '?'.
std::string Quote(std::string_view s) {
    constexpr std::size_t kMax = 80;
    std::string out = "\"";
    for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    if (s.size() > kMax) out += "...";
    out += '"';
    return out;
}

}  // namespace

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
    bool v6 = uri.host.find(':') != std::string::npos;
    req += "Host: " + (v6 ? "[" + uri.host + "]" : uri.host) + ":" + std::to_string(port) + "\r\n";
    req += headers.ToString();
    return req;
}

void HttpSock::SendRequest() {
    TcpSock::Send(BuildRequest(m_Uri, m_Port, m_RequestHeaders));
}

void HttpSock::ResetHeaderParser() {
    m_Stream.Clear(true);
    m_HeaderReceived = false;
    responseHeaders.Clear();
}

void HttpSock::OnOpen() {
    SendRequest();
    ResetHeaderParser();
    NotifyOpenEvent();
}

void HttpSock::FailProtocol(const std::string& text) {
    CallbackGuard guard(*this);
    NotifyErrorEvent(text);
    if (guard.ok()) Close(true);
}

bool HttpSock::ParseHeaderLine(const std::string& line) {
    std::string_view l = line;
    if (l.starts_with("HTTP")) {
        // The status is the second space-separated token.
        std::size_t sp = l.find(' ');
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : l.substr(sp + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::string_view token = rest.substr(0, rest.find(' '));
        int code = 0;
        auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), code);
        if (token.empty() || ec != std::errc() || p != token.data() + token.size() || code < 0) {
            FailProtocol("Malformed HTTP status line: " + Quote(l));
            return false;
        }
        m_StatusCode = code;
        return true;
    }
    try {
        std::size_t colon = l.find(':');
        if (colon == std::string_view::npos)
            responseHeaders.Add(Trim(l), "(empty)");
        else
            responseHeaders.Add(Trim(l.substr(0, colon)), Trim(l.substr(colon + 1)));
    } catch (const ArgumentException&) {
        FailProtocol("Malformed HTTP header line: " + Quote(l));
        return false;
    }
    return true;
}

void HttpSock::OnDataReceived(Bytes& data) {
    // Bytes still queued from a connection that was closed meanwhile are dropped.
    if (!connected()) return;
    if (m_HeaderReceived) {
        OnResponseReceived(data);
        return;
    }
    m_Stream.WriteBytes(std::span<const std::uint8_t>(data));
    for (;;) {
        std::optional<std::string> line = InternalExtensionMethod::ReadLine(m_Stream);
        if (!line) return;
        if (line->empty()) break;
        if (!ParseHeaderLine(*line)) return;
    }
    m_HeaderReceived = true;
    CallbackGuard guard(*this);
    OnHeadersReceived();
    if (!guard.ok()) return;
    if (m_Stream.bytesAvailable() > 0) {
        auto unread = m_Stream.Unread();
        Bytes rest(unread.begin(), unread.end());
        m_Stream.Skip(static_cast<int>(rest.size()));
        OnResponseReceived(rest);
    }
}

}  // namespace vanta
