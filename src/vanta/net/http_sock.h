// A minimal HTTP/1.1 client over TcpSock: one GET request when the connection
// opens, the status line and headers parsed out of the received bytes (on the
// main thread, inside the socket's drain), the body handed to the subclass.
// https (and wss) run the same bytes over TLS.
#pragma once

#include <cstdint>
#include <string>

#include "vanta/data/byte_stream.h"
#include "vanta/net/http_head_parser.h"
#include "vanta/net/http_header_collection.h"
#include "vanta/net/tcp_sock.h"
#include "vanta/net/uri.h"

namespace vanta {

class HttpSock : public TcpSock {
public:
    ~HttpSock() override;

    int statusCode() const noexcept { return m_StatusCode; }
    HttpHeaderCollection responseHeaders;

    // The port a URL connects to: its own, else its scheme's default (80 for http
    // and ws, 443 for https and wss), else -1.
    static int PortFor(const net::Uri& uri) noexcept;
    // The request text: "GET {path and query} HTTP/1.1", "Host: {host}:{port}"
    // (the port always written), the headers, the blank line.
    static std::string BuildRequest(const net::Uri& uri, int port, const HttpHeaderCollection& headers);

    // The largest status line and header block accepted (line ends included); a
    // longer one is a malformed response: onError, then the connection closes
    // with a close event. Chunk-size lines of a push body share the limit.
    static constexpr std::size_t kDefaultMaxHeaderBytes = net::HttpHeadParser::kDefaultMaxBytes;
    std::size_t maxHeaderBytes() const noexcept { return m_Head.maxBytes; }
    void set_maxHeaderBytes(std::size_t bytes) noexcept { m_Head.maxBytes = bytes; }

protected:
    HttpSock();

    // Parses `url` (FormatException when it is no absolute URL), keeps the
    // headers, chooses the port and TLS, and starts the connection.
    void Request(const std::string& url, HttpHeaderCollection headers);

    // Sends the request, resets the header parser, then raises onOpen.
    void OnOpen() override;
    void OnDataReceived(Bytes& data) override;

    virtual void OnHeadersReceived() {}
    virtual void OnResponseReceived(const Bytes& data) = 0;

    void SendRequest();
    void ResetHeaderParser();
    // A peer sent bytes that are not HTTP: report it and close with a close event.
    void FailProtocol(const std::string& text);

    net::Uri m_Uri;
    int m_Port = -1;
    HttpHeaderCollection m_RequestHeaders;
    bool m_HeaderReceived = false;

private:
    net::HttpHeadParser m_Head;
    int m_StatusCode = 0;
};

}  // namespace vanta
