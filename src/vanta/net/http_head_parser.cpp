/*
 * Cuts a response head that arrives in pieces into lines and gives each one to ParseLine. Feed
 * moves the caller's span forward as it reads and keeps an unfinished line in m_Line for the next
 * call. Once the status is Done or Failed, Feed returns it without taking input.
 */
#include "vanta/net/http_head_parser.h"

#include <charconv>
#include <cstring>

#include "platform/core/exceptions.h"

namespace vanta::net {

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

// The caller owns the headers and the status code, so it must clear those itself before another
// response; maxBytes also keeps its value.
void HttpHeadParser::Reset() {
    m_Status = Status::NeedMore;
    m_Line.clear();
    m_Bytes = 0;
    m_Error.clear();
}

// The text holds its own copy of any quoted line, so clearing m_Line, which ParseLine's view
// points into, does not damage the message.
HttpHeadParser::Status HttpHeadParser::Fail(std::string text) {
    m_Error = std::move(text);
    m_Line.clear();
    m_Status = Status::Failed;
    return m_Status;
}

HttpHeadParser::Status HttpHeadParser::Feed(std::span<const std::uint8_t>& in, HttpHeaderCollection& headers,
                                            int& statusCode) {
    while (m_Status == Status::NeedMore && !in.empty()) {
        const void* lf = std::memchr(in.data(), '\n', in.size());
        std::size_t take = lf ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(lf) - in.data()) + 1 : in.size();
        // Tested before the append, so an oversized piece is not stored. Subtracting avoids an
        // overflowing sum, and the first test keeps the subtraction from wrapping if maxBytes was
        // lowered. With a limit of 10 and 8 counted, 2 more bytes pass and 3 fail.
        if (m_Bytes > maxBytes || take > maxBytes - m_Bytes)
            return Fail("HTTP response header block larger than the maximum of " + std::to_string(maxBytes) + " bytes");
        m_Bytes += take;
        m_Line.append(reinterpret_cast<const char*>(in.data()), lf ? take - 1 : take);
        in = in.subspan(take);
        if (!lf) break;
        // Done only once the line feed is there, so a "\r\n" split between two calls still works.
        // A bare line feed also ends a line.
        if (!m_Line.empty() && m_Line.back() == '\r') m_Line.pop_back();
        if (m_Line.empty()) {
            m_Status = Status::Done;
            break;
        }
        if (!ParseLine(m_Line, headers, statusCode)) break;
        m_Line.clear();
    }
    return m_Status;
}

bool HttpHeadParser::ParseLine(std::string_view l, HttpHeaderCollection& headers, int& statusCode) {
    if (l.starts_with("HTTP")) {
        // The status is the second space-separated token.
        std::size_t sp = l.find(' ');
        std::string_view rest = sp == std::string_view::npos ? std::string_view{} : l.substr(sp + 1);
        while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
        std::string_view token = rest.substr(0, rest.find(' '));
        int code = 0;
        auto [p, ec] = std::from_chars(token.data(), token.data() + token.size(), code);
        // The whole token must be a number that fits an int: "200" passes, while "200x", "-1" and
        // a missing token fail.
        if (token.empty() || ec != std::errc() || p != token.data() + token.size() || code < 0) {
            Fail("Malformed HTTP status line: " + Quote(l));
            return false;
        }
        statusCode = code;
        return true;
    }
    // Add checks the name and value and throws on bad ones; here that becomes a Failed status. The
    // split is at the first colon, so "Host: a:80" keeps "a:80" as its value.
    try {
        std::size_t colon = l.find(':');
        if (colon == std::string_view::npos)
            headers.Add(Trim(l), "(empty)");
        else
            headers.Add(Trim(l.substr(0, colon)), Trim(l.substr(colon + 1)));
    } catch (const ArgumentException&) {
        Fail("Malformed HTTP header line: " + Quote(l));
        return false;
    }
    return true;
}

}  // namespace vanta::net
