// The status line and header block of an HTTP response, read as the bytes
// arrive. Each byte is looked at once, however the response is cut, and the
// block is capped: a peer cannot make the client scan or hold more than
// maxBytes of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "vanta/net/http_header_collection.h"

namespace vanta::net {

class HttpHeadParser {
public:
    static constexpr std::size_t kDefaultMaxBytes = 64 * 1024;

    enum class Status { NeedMore, Done, Failed };

    void Reset();

    // Takes bytes from the front of `in` up to and including the blank line that
    // ends the block; what is left in `in` afterwards is body. Lines starting with
    // "HTTP" set `statusCode` (the second space-separated token); others are added
    // to `headers` (a line without a colon as a name with the value "(empty)").
    // Failed (with error() telling why) for a malformed status or header line and
    // for a block longer than maxBytes; Done and Failed are final until Reset.
    Status Feed(std::span<const std::uint8_t>& in, HttpHeaderCollection& headers, int& statusCode);

    const std::string& error() const noexcept { return m_Error; }
    // The size of the status line and headers, line ends included.
    std::size_t maxBytes = kDefaultMaxBytes;

private:
    bool ParseLine(std::string_view line, HttpHeaderCollection& headers, int& statusCode);
    Status Fail(std::string text);

    Status m_Status = Status::NeedMore;
    std::string m_Line;  // the current line, up to its line feed
    std::size_t m_Bytes = 0;
    std::string m_Error;
};

}  // namespace vanta::net
