// Server push over one long-lived HTTP response: every chunk of a chunked body
// (or the whole Content-Length body) reaches onMessage as one message, however
// TCP cut the bytes.
#pragma once

#include <string>

#include "vanta/net/http_sock.h"

namespace vanta {

class HttpPush : public HttpSock {
public:
    static constexpr const char* kSchemeError = "必须是http://或者https://开头";
    static constexpr const char* kNoLengthError =
        "响应头中没有发现 Content-Length 或者 TransferEncoding != 'chunked', 关闭该连接！";

    HttpPush();
    ~HttpPush() override;

    // http:// or https:// only; any other URL calls onError with kSchemeError at
    // once and opens nothing.
    void Connect(const std::string& url);

protected:
    void OnOpen() override;
    void OnResponseReceived(const Bytes& data) override;

private:
    void Deliver(Bytes body);

    int m_ContentSize = 0;
    ByteStream m_Stream{1024};
    // Set by the last (size 0) chunk: nothing more is delivered on this response.
    bool m_Finished = false;
    // A large body still incomplete is collected here instead of growing the
    // stream by every received chunk.
    Bytes m_Pending;
    bool m_Collecting = false;
};

}  // namespace vanta
