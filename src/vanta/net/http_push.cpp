/*
 * Turns the bytes of a long-lived HTTP response into messages. Connect starts a GET, OnOpen clears
 * what an earlier connection left, and OnResponseReceived then cuts each piece of the body by
 * chunk sizes or by Content-Length. An unfinished body waits in m_Stream, or in m_Pending when
 * much of it is still to come, until Deliver hands it to onMessage. In a chunked response
 * m_ContentSize carries the open chunk's size from call to call, and 0 means that a size line
 * comes next.
 */
#include "vanta/net/http_push.h"

#include <algorithm>
#include <charconv>

#include "vanta/net/internal_extension_method.h"

namespace vanta {

namespace {

// Bodies with more than this still to come are collected outside the stream.
constexpr int kCollectThreshold = 64 * 1024;
// A declared size is never trusted for more than this up-front allocation.
constexpr std::size_t kMaxReserve = 1u << 20;

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

// Accepts only a whole, non-negative number that fits an int: in base 16 "1A" gives 26, while
// "1Ag", "-5", "80000000" and an empty string return false. On failure out keeps its old value.
bool ParseNumber(std::string_view s, int base, int& out) {
    s = Trim(s);
    if (s.empty()) return false;
    int v = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
    if (ec != std::errc() || p != s.data() + s.size() || v < 0) return false;
    out = v;
    return true;
}

// Makes a peer's text fit for an error message: at most 40 bytes, then "..." if it was cut, with
// control characters shown as '?'.
std::string Shorten(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < 40; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        out += (c < 0x20 || c == 0x7F) ? '?' : s[i];
    }
    if (s.size() > 40) out += "...";
    return out;
}

}  // namespace

HttpPush::HttpPush() = default;
HttpPush::~HttpPush() = default;

void HttpPush::Connect(const std::string& url) {
    if (!url.starts_with("http://") && !url.starts_with("https://")) {
        NotifyErrorEvent(kSchemeError);
        return;
    }
    HttpHeaderCollection headers;
    headers.Add("Accept-Charset", "UTF-8,*;q=0.5");
    headers.Add("Connection", "Keep-Alive");
    headers.Add("Cache-Control", "no-cache");
    Request(url, std::move(headers));
}

void HttpPush::OnOpen() {
    // The parsing state is reset before the base OnOpen, because that raises onOpen and its
    // handler may destroy this object.
    m_Stream.Clear(true);
    m_ContentSize = 0;
    m_Finished = false;
    m_Pending = Bytes();
    m_Collecting = false;
    HttpSock::OnOpen();
}

void HttpPush::Deliver(Bytes body) {
    // Cleared before the event, since the handler may destroy the object; 0 also sends the loop in
    // OnResponseReceived on to the next size line.
    m_ContentSize = 0;
    NotifyMessageEvent(body);
}

void HttpPush::OnResponseReceived(const Bytes& data) {
    if (m_Finished) return;
    const bool chunked = InternalExtensionMethod::Contains(&responseHeaders, "Transfer-Encoding", "chunked");
    if (!chunked) {
        if (!InternalExtensionMethod::Contains(&responseHeaders, "Content-Length")) {
            CallbackGuard guard(*this);
            NotifyErrorEvent(kNoLengthError);
            if (guard.ok()) Close(false);
            return;
        }
        std::string length = responseHeaders.Get("Content-Length").value_or("");
        if (!ParseNumber(length, 10, m_ContentSize)) {
            FailProtocol("Malformed Content-Length header: \"" + Shorten(length) + "\"");
            return;
        }
    }

    CallbackGuard guard(*this);
    std::span<const std::uint8_t> in(data);
    if (m_Collecting) {
        // With 100000 bytes declared and 99000 collected, a read of 1500 gives 1000 to the body
        // and leaves 500 for m_Stream.
        std::size_t need = static_cast<std::size_t>(m_ContentSize) - m_Pending.size();
        std::size_t take = std::min(need, in.size());
        m_Pending.insert(m_Pending.end(), in.begin(), in.begin() + static_cast<std::ptrdiff_t>(take));
        in = in.subspan(take);
        if (m_Pending.size() < static_cast<std::size_t>(m_ContentSize)) return;
        m_Collecting = false;
        Deliver(std::move(m_Pending));
        m_Pending = Bytes();
        if (!guard.ok()) return;
        if (!chunked) {
            // One body per call: what follows waits for the next one.
            m_Stream.WriteBytes(in);
            return;
        }
    }
    m_Stream.WriteBytes(in);

    for (;;) {
        if (m_ContentSize == 0) {
            if (!chunked) return;
            std::optional<std::string> line = InternalExtensionMethod::ReadLine(m_Stream);
            if (!line) {
                // Bounded like the header block, so an endless line is never rescanned without end.
                if (static_cast<std::size_t>(m_Stream.bytesAvailable()) > maxHeaderBytes())
                    FailProtocol("HTTP chunk size line longer than the maximum of " +
                                 std::to_string(maxHeaderBytes()) + " bytes");
                return;
            }
            if (line->empty()) continue;  // the line break after a chunk's data
            // Drops a chunk extension: "1A;x=y" leaves "1A", which is 26 bytes. Without a
            // semicolon find returns npos and substr keeps the whole line.
            std::string_view size = std::string_view(*line).substr(0, line->find(';'));
            if (!ParseNumber(size, 16, m_ContentSize)) {
                m_ContentSize = 0;
                FailProtocol("Malformed HTTP chunk size line: \"" + Shorten(*line) + "\"");
                return;
            }
            if (m_ContentSize == 0) {
                m_Finished = true;
                return;
            }
        }
        int available = m_Stream.bytesAvailable();
        if (available < m_ContentSize) {
            // A chunk of 100000 bytes with 1000 here lacks 99000, more than 65536, so it moves to
            // m_Pending; one of 70000 with 10000 here lacks 60000 and waits in m_Stream. The
            // stream is emptied by the move, so surplus bytes written to it later start cleanly at
            // the next size line.
            if (m_ContentSize - available > kCollectThreshold) {
                m_Pending = Bytes();
                m_Pending.reserve(std::min(static_cast<std::size_t>(m_ContentSize), kMaxReserve));
                auto unread = m_Stream.Unread();
                m_Pending.assign(unread.begin(), unread.end());
                m_Stream.Skip(available);
                m_Collecting = true;
            }
            return;
        }
        Bytes body(static_cast<std::size_t>(m_ContentSize));
        m_Stream.ReadBytes(std::span<std::uint8_t>(body));
        Deliver(std::move(body));
        if (!guard.ok()) return;
        if (!chunked) return;
    }
}

}  // namespace vanta
