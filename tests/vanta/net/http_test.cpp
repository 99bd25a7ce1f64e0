// The HTTP client: header tables and helpers, URL handling, the response
// parser fed in every cut, and HttpPush against peers on 127.0.0.1.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "net_test_support.h"
#include "platform/engine/objects/engine.h"
#include "recorder.h"
#include "vanta/data/byte_stream.h"
#include "vanta/net/http_head_parser.h"
#include "vanta/net/http_headers.h"
#include "vanta/net/http_push.h"
#include "vanta/net/internal_extension_method.h"

namespace {

using namespace std::chrono_literals;
using nettest::PumpFor;
using nettest::PumpUntil;
using nettest::Recorder;
using vanta::ByteStream;
using vanta::Bytes;
using vanta::HttpHeaderCollection;
using vanta::HttpPush;
using vanta::HttpSock;
using vanta::InternalExtensionMethod;
using vanta::net::Uri;
using Type = vanta::Sock::SockMsg::Type;
using State = vanta::Sock::ReadyState;

// The counts pin the size of both tables, so adding a name means changing them here too. The spot
// checks favour names whose capitals do not follow from the identifier, such as ContentMd5 giving
// "Content-MD5" and Te giving "TE". The front and back checks hold the two ends of each table in
// place.
TEST(HttpHeaders, ConstantsAreTheStandardNames) {
    EXPECT_EQ(vanta::HttpRequestHeader::all.size(), 47u);
    EXPECT_EQ(vanta::HttpResponseHeader::all.size(), 37u);
    EXPECT_EQ(vanta::HttpRequestHeader::AcceptCharset, "Accept-Charset");
    EXPECT_EQ(vanta::HttpRequestHeader::ContentMd5, "Content-MD5");
    EXPECT_EQ(vanta::HttpRequestHeader::Te, "TE");
    EXPECT_EQ(vanta::HttpRequestHeader::SecWebSocketKey, "Sec-WebSocket-Key");
    EXPECT_EQ(vanta::HttpRequestHeader::all.front(), "Accept");
    EXPECT_EQ(vanta::HttpRequestHeader::all.back(), "Warning");
    EXPECT_EQ(vanta::HttpResponseHeader::ETag, "ETag");
    EXPECT_EQ(vanta::HttpResponseHeader::WwwAuthenticate, "WWW-Authenticate");
    EXPECT_EQ(vanta::HttpResponseHeader::SecWebSocketAccept, "Sec-WebSocket-Accept");
    EXPECT_EQ(vanta::HttpResponseHeader::all.front(), "Accept-Ranges");
    EXPECT_EQ(vanta::HttpResponseHeader::all.back(), "WWW-Authenticate");
}

// Three Add calls leave two entries, because the second cookie name differs from the first only in
// case. The joined entry keeps the position and spelling of the first Add, which the ToString
// check relies on.
TEST(HttpHeaderCollection, LookupIgnoresCaseAndRepeatedNamesJoinValues) {
    HttpHeaderCollection h;
    h.Add("Set-Cookie", "a=1");
    h.Add("Content-Type", "text/plain");
    h.Add("set-cookie", "b=2");
    EXPECT_EQ(h.count(), 2);
    EXPECT_EQ(h.Get("SET-COOKIE"), "a=1,b=2");
    EXPECT_EQ(h.Get("content-type"), "text/plain");
    EXPECT_FALSE(h.Get("Missing").has_value());
    EXPECT_EQ(h.ToString(), "Set-Cookie: a=1,b=2\r\nContent-Type: text/plain\r\n\r\n");
    // Set replaces the whole joined value, where Add would have given "a=1,b=2,c=3".
    h.Set("Set-Cookie", "c=3");
    EXPECT_EQ(h.Get("Set-Cookie"), "c=3");
    EXPECT_TRUE(h.Remove("content-TYPE"));
    EXPECT_EQ(h.ToString(), "Set-Cookie: c=3\r\n\r\n");
    // Even an empty collection writes the blank line that ends a header block.
    EXPECT_EQ(HttpHeaderCollection().ToString(), "\r\n");
}

TEST(HttpHeaderCollection, RejectsNamesAndValuesThatCouldBreakTheHeaderBlock) {
    struct Case {
        std::string name, value;
        bool ok;
    };
    // Spaces and tabs are allowed in a value but not in a name. "(empty)" has to be accepted
    // because the response parser stores that text for a header without a colon. The NUL case
    // passes its length of 3, since a string built from the bare literal would stop at the NUL and
    // hold just "a".
    const Case cases[] = {
        {"X-Ok", "value with spaces\tand tab", true},
        {"X-Flag", "(empty)", true},
        {"", "v", false},
        {"Bad Name", "v", false},
        {"Bad:Name", "v", false},
        {"X-Inject", "a\r\nEvil: 1", false},
        {"X-Nul", std::string("a\0b", 3), false},
        {"X\nY", "v", false},
    };
    for (const Case& c : cases) {
        HttpHeaderCollection h;
        if (c.ok) {
            EXPECT_NO_THROW(h.Add(c.name, c.value)) << c.name;
        } else {
            EXPECT_THROW(h.Add(c.name, c.value), vanta::ArgumentException) << c.name;
            // A refused Add must leave no partial entry behind.
            EXPECT_TRUE(h.empty());
        }
    }
}

TEST(InternalExtensionMethod, ReadLineTakesCompleteLinesOnly) {
    struct Case {
        std::string bytes;
        std::vector<std::string> lines;
        int left;  // bytes still unread afterwards
    };
    // A line ends at a line feed, and one carriage return directly before it is dropped with it; a
    // carriage return elsewhere is content, so "a\rb\r\n" gives "a\rb". In "abc\r\ndef" the tail
    // "def" has no line end yet, so its 3 bytes stay unread until more data completes the line.
    const Case cases[] = {
        {"abc\r\ndef", {"abc"}, 3},
        {"no line end", {}, 11},
        {"\r\n\r\n", {"", ""}, 0},
        {"bare\nlf\r\n", {"bare", "lf"}, 0},
        {"\n", {""}, 0},
        {"a\rb\r\n", {"a\rb"}, 0},
        {"\xE4\xBD\xA0\r\n", {"\xE4\xBD\xA0"}, 0},
    };
    for (const Case& c : cases) {
        ByteStream s;
        // Nothing rewinds the stream after this write, so the test also needs writing to leave the
        // read position at the front.
        s.WriteUTFBytes(c.bytes);
        std::vector<std::string> got;
        while (auto line = InternalExtensionMethod::ReadLine(s)) got.push_back(*line);
        EXPECT_EQ(got, c.lines) << c.bytes;
        EXPECT_EQ(s.bytesAvailable(), c.left) << c.bytes;
    }
}

TEST(InternalExtensionMethod, ContainsMatchesTrimmedCommaSeparatedParts) {
    HttpHeaderCollection h;
    // The mixed case and the trailing space are deliberate: the second part has to be trimmed and
    // compared without case before it matches "chunked".
    h.Add("Transfer-Encoding", "gzip, Chunked ");
    // The two Connection values are joined under one name, so "upgrade" is found as the second
    // part of "keep-alive,Upgrade".
    h.Add("Connection", "keep-alive");
    h.Add("Connection", "Upgrade");
    struct Case {
        const char* name;
        const char* value;  // null: the name-only form
        bool expected;
    };
    // The "chunk" case shows that whole parts are compared: it is a prefix of "Chunked" and still
    // must not match.
    const Case cases[] = {
        {"transfer-encoding", nullptr, true}, {"Content-Length", nullptr, false},
        {"Transfer-Encoding", "chunked", true}, {"Transfer-Encoding", "gzip", true},
        {"Transfer-Encoding", "chunk", false},  {"Connection", "upgrade", true},
        {"Connection", "close", false},         {"Missing", "x", false},
    };
    for (const Case& c : cases) {
        bool got = c.value ? InternalExtensionMethod::Contains(&h, c.name, c.value)
                           : InternalExtensionMethod::Contains(&h, c.name);
        EXPECT_EQ(got, c.expected) << c.name << " " << (c.value ? c.value : "");
    }
    HttpHeaderCollection empty;
    EXPECT_FALSE(InternalExtensionMethod::Contains(&empty, "X"));
    // A null collection answers false in both forms, so a caller without headers needs no check of
    // its own.
    EXPECT_FALSE(InternalExtensionMethod::Contains(nullptr, "X"));
    EXPECT_FALSE(InternalExtensionMethod::Contains(nullptr, "X", "y"));
}

TEST(Uri, ParsesTheParts) {
    struct Case {
        const char* url;
        const char* scheme;
        const char* host;
        int port, effectivePort;
        const char* pathAndQuery;
    };
    // A port of -1 means the URL names none, which includes "host:" with nothing after the colon.
    // The effective port then comes from the scheme, 80 for http and 443 for https and wss, and
    // stays -1 for a scheme without a known default. User info, fragment and IPv6 brackets are
    // dropped, the scheme and host become lower case, and a missing path becomes "/". Non-ASCII
    // text is escaped byte by byte, so three UTF-8 bytes give "%E4%BD%A0".
    const Case cases[] = {
        {"http://h/path?q=1", "http", "h", -1, 80, "/path?q=1"},
        {"HTTPS://Example.COM", "https", "example.com", -1, 443, "/"},
        {"ws://127.0.0.1:9001/chat#frag", "ws", "127.0.0.1", 9001, 9001, "/chat"},
        {"wss://host:/x", "wss", "host", -1, 443, "/x"},
        {"http://user:pw@host:8080/a b", "http", "host", 8080, 8080, "/a%20b"},
        {"http://host?only=query", "http", "host", -1, 80, "/?only=query"},
        {"http://[::1]:81/v6", "http", "::1", 81, 81, "/v6"},
        {"gopher://host/", "gopher", "host", -1, -1, "/"},
        {"http://h/\xE4\xBD\xA0", "http", "h", -1, 80, "/%E4%BD%A0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        Uri u = Uri::Parse(c.url);
        EXPECT_EQ(u.scheme, c.scheme);
        EXPECT_EQ(u.host, c.host);
        EXPECT_EQ(u.port, c.port);
        EXPECT_EQ(HttpSock::PortFor(u), c.effectivePort);
        EXPECT_EQ(u.PathAndQuery(), c.pathAndQuery);
    }
}

TEST(Uri, RejectsTextThatIsNoAbsoluteUrl) {
    // 99999 is above 65535, the highest port, and "12ab" starts with digits but does not end with
    // them. A line break is refused in the host, while the request test below shows it escaped in
    // the path.
    for (const char* bad : {"", "no scheme", "://host", "http://", "http:///path", "http://host:99999/",
                            "http://host:12ab/", "http://bad host/", "http://ho\r\nst/", "http://[::1/"}) {
        EXPECT_THROW(Uri::Parse(bad), vanta::FormatException) << bad;
    }
}

TEST(HttpSock, RequestTextCarriesPathQueryAndHostWithPort) {
    HttpHeaderCollection h;
    h.Add("Accept-Charset", "UTF-8,*;q=0.5");
    Uri u = Uri::Parse("http://h/path?q=1");
    std::string req = HttpSock::BuildRequest(u, HttpSock::PortFor(u), h);
    // The Host line carries the port even when it is the default of the scheme, hence "h:80" for a
    // URL that names none.
    EXPECT_EQ(req, "GET /path?q=1 HTTP/1.1\r\nHost: h:80\r\nAccept-Charset: UTF-8,*;q=0.5\r\n\r\n");

    Uri s = Uri::Parse("https://h");
    EXPECT_TRUE(HttpSock::BuildRequest(s, HttpSock::PortFor(s), {}).starts_with("GET / HTTP/1.1\r\nHost: h:443\r\n"));
    // A line break in the URL cannot start a new request line.
    Uri evil = Uri::Parse("http://h/a\r\nX-Evil: 1");
    std::string r = HttpSock::BuildRequest(evil, 80, {});
    // The text is cut at the first line break, so a break passed through from the URL would leave
    // just "GET /a". Escaped, CR LF becomes "%0D%0A" and the space "%20", and the whole path stays
    // on the request line.
    EXPECT_EQ(r.substr(0, r.find("\r\n")), "GET /a%0D%0AX-Evil:%201 HTTP/1.1");
}

// HttpPush fed through its own event queue: the Open puts it in the connected
// state (there is no socket, so its request goes nowhere) and each Message is one
// received chunk, cut exactly as the test says.
struct Fed {
    // push is declared before rec because the recorder is built on a reference to it. Members are
    // destroyed in reverse order, so the recorder also goes first.
    HttpPush push;
    Recorder rec{push};

    // The frame makes push handle the Open before Feed queues its first Message; a response is
    // parsed in the connected state.
    Fed() {
        push.PushSocketMsg(Type::Open);
        vanta::engine::Engine::Step(0.016f);
    }
    // cut must be above zero or the loop never advances. The last piece may be shorter: 10 bytes
    // with a cut of 4 arrive as 4, 4 and 2. The pieces are all queued before a frame runs, so one
    // frame can find many of them waiting.
    void Feed(std::string_view bytes, std::size_t cut) {
        for (std::size_t i = 0; i < bytes.size(); i += cut)
            push.PushSocketMsg(Type::Message, nettest::ToBytes(bytes.substr(i, cut)));
        // Two frames run before the caller looks at the results, so an event queued while the
        // first frame handles the pieces still has a frame in which to arrive.
        vanta::engine::Engine::Step(0.016f);
        vanta::engine::Engine::Step(0.016f);
    }
};

TEST(HttpPush, ResponsesGiveOneMessagePerChunkOrBodyHoweverTheBytesAreCut) {
    const std::string big(200000, 'z');
    char bigSize[16];
    // Chunk sizes are written in hexadecimal without a prefix, so 200000 becomes "30d40".
    std::snprintf(bigSize, sizeof bigSize, "%zx", big.size());
    struct Case {
        const char* what;
        std::string response;
        std::vector<std::string> messages;
    };
    // A chunk is its size in hex, a line break, that many bytes and another line break: "a;ext=1"
    // announces 10 bytes with the extension ignored, and " 1A " announces 26. Size 0 ends the
    // body, so the well-formed chunk "not" placed after the trailers must not come out as a
    // message.
    const Case cases[] = {
        {"two chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n",
         {"hello", "abc"}},
        {"chunk extension", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\na;ext=1\r\n0123456789\r\n",
         {"0123456789"}},
        {"last chunk ends delivery, trailers ignored",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n0\r\nX-Trailer: 1\r\n\r\n3\r\nnot\r\n",
         {"ok"}},
        {"content length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nping", {"ping"}},
        {"upper-case hex and spaces", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n 1A \r\n" +
                                          std::string(26, 'q') + "\r\n",
         {std::string(26, 'q')}},
        {"large chunk", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + std::string(bigSize) + "\r\n" +
                            big + "\r\n1\r\n!\r\n",
         {big, "!"}},
        {"large content length", "HTTP/1.1 200 OK\r\nContent-Length: 200000\r\n\r\n" + big, {big}},
    };
    for (const Case& c : cases) {
        // A cut of 1 puts a boundary between every two bytes, 7 lands at shifting places inside
        // sizes, line ends and data, and 8192 splits the large bodies. The full size delivers
        // headers and body in a single piece. The messages must be the same each time.
        for (std::size_t cut : {std::size_t(1), std::size_t(7), std::size_t(8192), c.response.size()}) {
            if (c.response.size() > 50000 && cut < 7) continue;  // one-byte cuts of 200 kB add nothing
            SCOPED_TRACE(std::string(c.what) + ", cut " + std::to_string(cut));
            Fed f;
            f.Feed(c.response, cut);
            EXPECT_EQ(f.rec.texts(), c.messages);
            EXPECT_TRUE(f.rec.errors.empty()) << (f.rec.errors.empty() ? "" : f.rec.errors[0]);
            EXPECT_EQ(f.push.statusCode(), 200);
            // The end of a response does not end the connection, not even after the last chunk.
            EXPECT_TRUE(f.push.connected());
        }
    }
}

TEST(HttpPush, HeaderWithoutColonIsStoredWithValueEmpty) {
    Fed f;
    // Pieces of three bytes split names, values and line ends at varying points. The blanks around
    // "nginx" must be trimmed from the stored value.
    f.Feed("HTTP/1.1 204 No Content\r\nX-Flag\r\nServer:  nginx \r\nContent-Length: 0\r\n\r\n", 3);
    EXPECT_EQ(f.push.statusCode(), 204);
    EXPECT_EQ(f.push.responseHeaders.Get("X-Flag"), "(empty)");
    EXPECT_EQ(f.push.responseHeaders.Get("server"), "nginx");
    // A length of 0 gives no message at all, as opposed to one empty message.
    EXPECT_TRUE(f.rec.messages.empty());
}

TEST(HttpPush, NeitherChunkedNorLengthGivesTheErrorAndClosesWithoutEvent) {
    Fed f;
    // Without a length or chunked coding nothing marks where the body ends, so "body" cannot be
    // delivered as a message.
    f.Feed("HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n\r\nbody", 1000);
    // Bytes that arrive after the error must neither raise it again nor turn into a message.
    f.Feed("more", 1000);
    ASSERT_EQ(f.rec.errors.size(), 1u);
    EXPECT_EQ(f.rec.errors[0], HttpPush::kNoLengthError);
    // The check above compares with the constant and would follow any edit to it; this one fixes
    // the wording itself.
    EXPECT_EQ(f.rec.errors[0], "响应头中没有发现 Content-Length 或者 TransferEncoding != 'chunked', 关闭该连接！");
    EXPECT_TRUE(f.rec.messages.empty());
    EXPECT_EQ(f.rec.closes, 0);
    // This path stops at Closing with no close event, unlike the malformed responses below, which
    // reach Closed and raise one.
    EXPECT_EQ(f.push.readyState(), State::Closing);
}

// A peer's malformed bytes are reported through onError and end the connection
// with a close event; the frame goes on.
TEST(HttpPush, MalformedResponsesAreReportedAndCloseTheConnection) {
    struct Case {
        const char* what;
        std::string response;
        // A part of the error text that tells which element of the response was refused.
        const char* errorNames;
        std::vector<std::string> before;  // messages delivered before the fault
    };
    // "zz" follows a good chunk, so "ok" must be delivered before the error. "FFFFFFFFFF" is valid
    // hex but needs 40 bits. "-5" shows that a sign is not accepted, ";x" has no digits before its
    // extension, and "4x" must fail as a whole instead of being read as 4.
    const Case cases[] = {
        {"status not a number", "HTTP/1.1 abc OK\r\n\r\n", "status line", {}},
        {"status missing", "HTTP/1.1\r\n\r\n", "status line", {}},
        {"header name with a space", "HTTP/1.1 200 OK\r\nBad Header: x\r\n\r\n", "header line", {}},
        {"header with a control byte", "HTTP/1.1 200 OK\r\nX-A: a\x01z\r\n\r\n", "header line", {}},
        {"chunk size not hex", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\nzz\r\n", "chunk size",
         {"ok"}},
        {"chunk size too large", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFF\r\n", "chunk size", {}},
        {"chunk size negative", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n-5\r\n", "chunk size", {}},
        {"chunk size empty", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n;x\r\n", "chunk size", {}},
        {"content length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 4x\r\n\r\nping", "Content-Length", {}},
    };
    for (const Case& c : cases) {
        // One-byte pieces leave more input queued behind the fault in several cases, while the
        // full size puts everything in one piece. Either way the error and the close must each
        // come exactly once.
        for (std::size_t cut : {std::size_t(1), c.response.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", cut " + std::to_string(cut));
            Fed f;
            f.Feed(c.response, cut);
            ASSERT_EQ(f.rec.errors.size(), 1u);
            EXPECT_NE(f.rec.errors[0].find(c.errorNames), std::string::npos) << f.rec.errors[0];
            EXPECT_EQ(f.rec.texts(), c.before);
            EXPECT_EQ(f.rec.closes, 1);
            EXPECT_EQ(f.push.readyState(), State::Closed);
        }
    }
}

TEST(HttpHeadParser, ReadsTheBlockAndLeavesTheBodyHoweverItIsCut) {
    // The X-A line ends in a bare line feed and X-B has no colon, so the parser has to take mixed
    // line ends and a header without a value in one block.
    const std::string response = "HTTP/1.1 200 OK\r\nX-A: 1\nX-B\r\n\r\nbody";
    for (std::size_t cut : {std::size_t(1), std::size_t(3), response.size()}) {
        SCOPED_TRACE(cut);
        vanta::net::HttpHeadParser p;
        HttpHeaderCollection h;
        int status = 0;
        std::string body;
        // Starting at NeedMore lets the first piece into the parser.
        auto st = vanta::net::HttpHeadParser::Status::NeedMore;
        for (std::size_t i = 0; i < response.size(); i += cut) {
            Bytes piece = nettest::ToBytes(std::string_view(response).substr(i, cut));
            std::span<const std::uint8_t> in(piece);
            // Feed shortens the span by the bytes it used, so what is left in it belongs to the
            // body. With the whole response in one piece, that leaves "body". Once the state is
            // Done, later pieces bypass the parser and are appended whole.
            if (st == vanta::net::HttpHeadParser::Status::NeedMore) st = p.Feed(in, h, status);
            body.append(in.begin(), in.end());
        }
        EXPECT_EQ(st, vanta::net::HttpHeadParser::Status::Done);
        EXPECT_EQ(status, 200);
        EXPECT_EQ(h.Get("X-A"), "1");
        EXPECT_EQ(h.Get("X-B"), "(empty)");
        EXPECT_EQ(body, "body");
    }
}

// The header block is capped (a setting): past it the response is malformed.
TEST(HttpPush, HeaderBlocksLongerThanTheLimitAreMalformed) {
    const std::size_t kMax = HttpSock::kDefaultMaxHeaderBytes;
    // The default limit is 64 KiB; the cases below are built around it.
    EXPECT_EQ(kMax, 65536u);
    const std::string status = "HTTP/1.1 200 OK\r\n";
    // The leading line break ends the X-Pad line. The body "ok" follows the blank line and is not
    // counted as part of the block.
    const std::string end = "\r\nContent-Length: 2\r\n\r\nok";
    // A header line that makes the block (status, headers, blank line) exactly n bytes.
    auto blockOf = [&](std::size_t n) {
        // The fixed text is 47 bytes: 17 for the status line and 30 for the rest, so blockOf(200)
        // pads with 153 letters. n must be at least 47, because the subtraction is unsigned and
        // would wrap to a huge count.
        const std::size_t fixed = status.size() + std::string("X-Pad: \r\nContent-Length: 2\r\n\r\n").size();
        return status + "X-Pad: " + std::string(n - fixed, 'p') + end;
    };
    struct Case {
        const char* what;
        std::string response;
        std::size_t limit;  // 0: the default
        bool ok;
    };
    // The limit is inclusive: 65536 bytes pass and 65537 do not. The case without a line feed
    // shows that an unfinished line counts as well, so a peer that never ends its line cannot make
    // the buffer grow without bound.
    const Case cases[] = {
        {"exactly the limit", blockOf(kMax), 0, true},
        {"one byte over", blockOf(kMax + 1), 0, false},
        {"no line feed at all", std::string(kMax + 10, 'h'), 0, false},
        {"a raised limit", blockOf(200000), 300000, true},
        {"a lowered limit", blockOf(200), 100, false},
    };
    for (const Case& c : cases) {
        for (std::size_t cut : {std::size_t(8192), std::size_t(1000), c.response.size()}) {
            SCOPED_TRACE(std::string(c.what) + ", cut " + std::to_string(cut));
            Fed f;
            // The limit is set after the Open but before the first response byte is queued, so it
            // covers the whole block.
            if (c.limit) f.push.set_maxHeaderBytes(c.limit);
            f.Feed(c.response, cut);
            if (c.ok) {
                // The streamed text is evaluated only when the check fails, and then errors has a
                // first element.
                EXPECT_TRUE(f.rec.errors.empty()) << f.rec.errors[0];
                EXPECT_EQ(f.rec.texts(), std::vector<std::string>{"ok"});
                continue;
            }
            ASSERT_EQ(f.rec.errors.size(), 1u);
            EXPECT_NE(f.rec.errors[0].find("larger than the maximum"), std::string::npos) << f.rec.errors[0];
            EXPECT_TRUE(f.rec.messages.empty());
            EXPECT_EQ(f.rec.closes, 1);
            EXPECT_EQ(f.push.readyState(), State::Closed);
        }
    }
}

TEST(HttpPush, ChunkSizeLineLongerThanTheHeaderLimitIsMalformed) {
    Fed f;
    f.push.set_maxHeaderBytes(1024);
    // The response headers fit in 1024 bytes, and the first chunk is delivered as usual. The 3000
    // zeros never reach a line end and have the value 0, so it is the length of the line that is
    // refused, not the size it spells.
    f.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nok\r\n" + std::string(3000, '0'), 512);
    EXPECT_EQ(f.rec.texts(), std::vector<std::string>{"ok"});
    ASSERT_EQ(f.rec.errors.size(), 1u);
    EXPECT_NE(f.rec.errors[0].find("chunk size line longer"), std::string::npos) << f.rec.errors[0];
    EXPECT_EQ(f.rec.closes, 1);
}

TEST(HttpPush, ConnectWithAnotherSchemeReportsAtOnceAndOpensNothing) {
    for (const char* url : {"ftp://127.0.0.1/file", "ws://127.0.0.1/", "HTTP://127.0.0.1/", ""}) {
        HttpPush p;
        std::vector<std::string> errors;
        p.onError = [&](const std::string& t) { errors.push_back(t); };
        p.Connect(url);
        // No frame has run yet, so this holds only if onError is called from within Connect.
        ASSERT_EQ(errors.size(), 1u) << url;
        EXPECT_EQ(errors[0], "必须是http://或者https://开头");
        EXPECT_EQ(p.readyState(), State::None);
        // The extra frames would bring out a second report arriving late.
        PumpFor(20ms);
        EXPECT_EQ(errors.size(), 1u);
    }
}

TEST(HttpPush, ReceivedBytesAfterTheUserClosedAreDropped) {
    Fed f;
    // The handler closes the connection from inside the delivery of "a", while the chunk "b" from
    // the same piece is still waiting. Parsing has to notice the changed state when the handler
    // returns.
    f.push.onMessage = [&](vanta::Sock::Message) { f.push.Close(false); };
    f.Feed("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n1\r\nb\r\n", 1000);
    EXPECT_EQ(f.push.readyState(), State::Closing);
    EXPECT_TRUE(f.rec.errors.empty());
}

// --- against a scripted server on 127.0.0.1

TEST(HttpPush, SendsTheRequestAndParsesAResponseWrittenOneByteAtATime) {
    // request and its mutex are declared before the server, so they outlive the handler thread,
    // which the server joins in its destructor. The handler writes request on its own thread,
    // hence the lock on both sides.
    std::string request;
    std::mutex m;
    nettest::LoopbackServer server([&](nettest::Peer& p) {
        std::string req = p.ReadUntil("\r\n\r\n");
        {
            std::lock_guard<std::mutex> lock(m);
            request = req;
        }
        const std::string resp = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n3\r\nabc\r\n";
        // The pause, together with the no-delay option the server sets on its sockets, makes it
        // likely that the bytes reach the client one by one.
        for (char c : resp) {
            p.Write(std::string_view(&c, 1));
            std::this_thread::sleep_for(1ms);
        }
        p.WaitForEof();
    });
    HttpPush push;
    Recorder r(push);
    push.Connect("http://127.0.0.1:" + std::to_string(server.port()) + "/push/feed?id=7");
    // Events are delivered by engine frames, so the test has to pump instead of just waiting.
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 2; }));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"hello", "abc"}));
    EXPECT_EQ(r.opens, 1);
    std::lock_guard<std::mutex> lock(m);
    // The whole request is compared, which fixes the order of the headers as well as their text.
    // The port in Host is the one the system picked for this run.
    EXPECT_EQ(request, "GET /push/feed?id=7 HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(server.port()) +
                           "\r\nAccept-Charset: UTF-8,*;q=0.5\r\nConnection: Keep-Alive\r\nCache-Control: no-cache\r\n\r\n");
}

TEST(HttpPush, ReconnectResetsTheParser) {
    nettest::LoopbackServer server([&](nettest::Peer& p) {
        p.ReadUntil("\r\n\r\n");
        // The header block is split inside the X-Conn line, so each connection also has to join a
        // header across two writes.
        p.Write("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nX-Conn: ");
        p.Write(std::to_string(p.fd()) + "\r\n\r\n4\r\ndata\r\n");
        p.WaitForEof();
    });
    HttpPush push;
    Recorder r(push);
    std::string url = "http://127.0.0.1:" + std::to_string(server.port()) + "/";
    push.Connect(url);
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 1; }));
    // The second Connect comes while the first connection is still open, with no Close in between.
    push.Connect(url);
    ASSERT_TRUE(PumpUntil([&] { return r.messages.size() == 2; }));
    EXPECT_EQ(r.texts(), (std::vector<std::string>{"data", "data"}));
    // A repeated name collects values, so a header left over from the first response would make
    // this 2.
    EXPECT_EQ(push.responseHeaders.GetValues("X-Conn")->size(), 1u) << "headers of the old response were cleared";
    EXPECT_EQ(r.opens, 2);
    // Replacing a live connection is silent: two opens are seen, but no close.
    EXPECT_EQ(r.closes, 0);
}

// --- against nginx

class HttpNginx : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip raised in SetUp also keeps the test body from running, so the tests below can
        // take nginx for granted.
        if (!nettest::HaveProgram("nginx")) GTEST_SKIP() << "nginx is not installed";
        docroot = dir / "www";
        std::filesystem::create_directories(docroot);
        // The step of 7 alone would repeat every 26 letters; adding i / 1000 shifts the pattern
        // after each 1000 bytes. Index 0 gives 'a', while index 1000 gives (7000 + 1) % 26 = 7, an
        // 'h'. A lost or swapped piece of the body is therefore likely to show up in the
        // comparison.
        for (std::size_t i = 0; i < 300000; ++i) big += char('a' + (i * 7 + i / 1000) % 26);
        nettest::WriteFile(docroot / "big.txt", big);
        nettest::WriteFile(docroot / "small.txt", "ping");
    }
    std::string Url(const char* scheme, const char* host, int port, const char* path) {
        return std::string(scheme) + "://" + host + ":" + std::to_string(port) + path;
    }
    // The directory belongs to the fixture and so outlives the nginx process, which is a local of
    // the test body.
    nettest::TempDir dir;
    std::filesystem::path docroot;
    std::string big;
};

TEST_F(HttpNginx, ChunkedPushAndContentLengthBodyOverHttp) {
    nettest::NginxPeer nginx(dir, docroot);
    ASSERT_TRUE(nginx.ok()) << nginx.log();

    HttpPush chunked;
    Recorder rc(chunked);
    // Paths under /push/ go through server-side includes and come back chunked; /small.txt is
    // served as a plain file with a length. Using "localhost" for the second connection brings in
    // name lookup as well.
    chunked.Connect(Url("http", "127.0.0.1", nginx.port(), "/push/big.txt"));
    HttpPush length;
    Recorder rl(length);
    length.Connect(Url("http", "localhost", nginx.port(), "/small.txt"));

    // How nginx cuts the body is its own choice, so the wait is for the total number of bytes and
    // not for a number of messages.
    ASSERT_TRUE(PumpUntil([&] { return rc.joined().size() >= big.size() && rl.messages.size() == 1; }));
    EXPECT_EQ(chunked.statusCode(), 200);
    EXPECT_TRUE(InternalExtensionMethod::Contains(&chunked.responseHeaders, "Transfer-Encoding", "chunked"));
    EXPECT_GE(rc.messages.size(), 2u) << "nginx cuts a 300 kB body into several chunks";
    EXPECT_EQ(rc.joined(), big);
    EXPECT_EQ(rl.texts(), std::vector<std::string>{"ping"});
    EXPECT_EQ(length.responseHeaders.Get("Content-Length"), "4");
    EXPECT_TRUE(rc.errors.empty());
    EXPECT_TRUE(rl.errors.empty());
}

TEST_F(HttpNginx, HttpsWithTheTestCaVerifiesAndDelivers) {
    nettest::TestCa ca(dir);
    ASSERT_TRUE(ca.ok) << nettest::ReadFile(dir / "ca-openssl.log");
    nettest::NginxPeer nginx(dir, docroot, &ca);
    ASSERT_TRUE(nginx.ok()) << nginx.log();

    struct Case {
        const char* host;  // by IP address (no SNI) and by name (SNI)
    };
    for (Case c : {Case{"127.0.0.1"}, Case{"localhost"}}) {
        SCOPED_TRACE(c.host);
        HttpPush chunked;
        chunked.set_caFile(ca.caCert.string());
        Recorder rc(chunked);
        chunked.Connect(Url("https", c.host, nginx.port(), "/push/big.txt"));
        HttpPush length;
        length.set_caFile(ca.caCert.string());
        Recorder rl(length);
        length.Connect(Url("https", c.host, nginx.port(), "/small.txt"));
        // An error also ends the wait, so a failed handshake is reported at once with its text
        // instead of as a timeout.
        ASSERT_TRUE(PumpUntil([&] {
            return (rc.joined().size() >= big.size() && rl.messages.size() == 1) || !rc.errors.empty() ||
                   !rl.errors.empty();
        }));
        EXPECT_TRUE(rc.errors.empty()) << rc.errors[0];
        EXPECT_TRUE(rl.errors.empty()) << rl.errors[0];
        EXPECT_EQ(rc.joined(), big);
        EXPECT_EQ(rl.texts(), std::vector<std::string>{"ping"});
    }
}

TEST_F(HttpNginx, UntrustedOrMismatchedCertificatesGiveAnErrorAndNeverData) {
    nettest::TestCa ca(dir);
    ASSERT_TRUE(ca.ok);
    nettest::TestCa other(dir, "other");
    ASSERT_TRUE(other.ok);
    nettest::NginxPeer nginx(dir, docroot, &ca);
    ASSERT_TRUE(nginx.ok()) << nginx.log();

    struct Case {
        const char* what;
        std::string caFile;
        std::string serverName;
        const char* reason;
    };
    // The server keeps the same certificate throughout. In the first two cases its issuer is not
    // among the trusted ones. In the third the issuer is trusted, but the expected name is
    // "wrong.example", which the certificate does not list, although the address dialled is on it.
    const Case cases[] = {
        {"unknown CA", "", "", "unable to get local issuer certificate"},
        {"another CA", other.caCert.string(), "", "unable to get local issuer certificate"},
        {"name mismatch", ca.caCert.string(), "wrong.example", "mismatch"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HttpPush p;
        p.set_caFile(c.caFile);
        p.set_serverName(c.serverName);
        Recorder r(p);
        p.Connect(Url("https", "127.0.0.1", nginx.port(), "/small.txt"));
        ASSERT_TRUE(PumpUntil([&] { return !r.errors.empty(); }));
        // More frames run after the error so that a late open, a message or a second error would
        // be caught by the checks below.
        PumpFor(100ms);
        EXPECT_EQ(r.errors.size(), 1u);
        EXPECT_NE(r.errors[0].find(c.reason), std::string::npos) << r.errors[0];
        EXPECT_EQ(r.opens, 0);
        EXPECT_TRUE(r.messages.empty());
        EXPECT_EQ(p.readyState(), State::None);
    }
}

// The trust store is read on the network thread: a CA file that cannot be read
// until another thread writes it (a named pipe) does not hold up Connect.
TEST_F(HttpNginx, SecureConnectReadsTheTrustStoreOffTheCallingThread) {
    nettest::TestCa ca(dir);
    ASSERT_TRUE(ca.ok);
    nettest::NginxPeer nginx(dir, docroot, &ca);
    ASSERT_TRUE(nginx.ok()) << nginx.log();
    const std::filesystem::path pipe = dir / "ca-pipe.pem";
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string caText = nettest::ReadFile(ca.caCert);

    // Both flags are shared between the test thread and the writer, so they are atomic.
    std::atomic<bool> connectReturned{false}, wroteFirst{false};
    std::thread writer([&] {
        // The deadline keeps the test from hanging: if Connect did block on the pipe, the writer
        // would give up waiting after 5 seconds, supply the file and let Connect return.
        auto deadline = nettest::Clock::now() + 5s;
        while (!connectReturned && nettest::Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        // True only when the deadline passed with Connect still not back, which is the failure the
        // test looks for.
        wroteFirst = !connectReturned;
        int fd = ::open(pipe.c_str(), O_WRONLY);  // waits for the reader
        if (fd < 0) return;
        // Closing the pipe after this write gives the reader its end of file, without which it
        // would go on waiting for more certificates.
        [[maybe_unused]] ssize_t n = ::write(fd, caText.data(), caText.size());
        ::close(fd);
    });
    HttpPush p;
    p.set_caFile(pipe.string());
    Recorder r(p);
    p.Connect(Url("https", "127.0.0.1", nginx.port(), "/small.txt"));
    connectReturned = true;
    bool delivered = PumpUntil([&] { return !r.messages.empty() || !r.errors.empty(); });
    // The join comes before the ASSERT, which can leave the function: destroying a thread that is
    // still joinable ends the program. It also makes the final value of wroteFirst visible.
    writer.join();
    EXPECT_FALSE(wroteFirst) << "Connect waited for the CA file";
    ASSERT_TRUE(delivered);
    EXPECT_TRUE(r.errors.empty()) << r.errors[0];
    EXPECT_EQ(r.texts(), std::vector<std::string>{"ping"});
}

TEST(HttpPushTls, MissingCaFileIsAnErrorEvent) {
    nettest::TempDir dir;
    HttpPush p;
    p.set_caFile((dir / "missing.pem").string());
    Recorder r(p);
    // Nothing is expected to listen on this port, so a connection attempt would fail as well. The
    // text check below tells the two apart: the error must be about the CA file.
    p.Connect("https://127.0.0.1:" + std::to_string(nettest::FreePort()) + "/");
    ASSERT_TRUE(PumpUntil([&] { return !r.errors.empty(); }));
    EXPECT_NE(r.errors[0].find("CA file"), std::string::npos) << r.errors[0];
    EXPECT_EQ(p.readyState(), State::None);
}

}  // namespace
