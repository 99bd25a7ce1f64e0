// Standard header names, one constant per header. A constant's name is its
// header text without hyphens (ContentMd5, Te, ETag and WwwAuthenticate aside).
#pragma once

#include <array>
#include <string_view>

namespace vanta {

// Provides header names as compile-time string views, in one struct for requests and one for
// responses. Names that occur in both have the same text in each. Each struct ends with an array
// of its constants whose size is written by hand, so a new constant needs an entry there and a
// higher count. A count that is too small does not compile, but one that is too large compiles and
// leaves empty views at the end.
struct HttpRequestHeader {
    static constexpr std::string_view Accept = "Accept";
    static constexpr std::string_view AcceptCharset = "Accept-Charset";
    static constexpr std::string_view AcceptEncoding = "Accept-Encoding";
    static constexpr std::string_view AcceptLanguage = "Accept-Language";
    static constexpr std::string_view Allow = "Allow";
    static constexpr std::string_view Authorization = "Authorization";
    static constexpr std::string_view CacheControl = "Cache-Control";
    static constexpr std::string_view Connection = "Connection";
    static constexpr std::string_view ContentEncoding = "Content-Encoding";
    static constexpr std::string_view ContentLanguage = "Content-Language";
    // The body's size in bytes, not characters: "é" in UTF-8 counts as 2. It does not go together
    // with a chunked Transfer-Encoding.
    static constexpr std::string_view ContentLength = "Content-Length";
    static constexpr std::string_view ContentLocation = "Content-Location";
    // The value is the Base64 form of the 16 digest bytes, 24 characters long, not the usual 32
    // hex digits.
    static constexpr std::string_view ContentMd5 = "Content-MD5";
    // Both ends are inclusive: "bytes 0-499/1234" is the first 500 bytes of 1234.
    static constexpr std::string_view ContentRange = "Content-Range";
    static constexpr std::string_view ContentType = "Content-Type";
    // All cookies share one header, as pairs parted by "; ", so a comma is the wrong way to join
    // them.
    static constexpr std::string_view Cookie = "Cookie";
    static constexpr std::string_view Cookie2 = "Cookie2";
    static constexpr std::string_view Date = "Date";
    // With "100-continue" the client holds back the body until the server agrees or the client
    // stops waiting.
    static constexpr std::string_view Expect = "Expect";
    static constexpr std::string_view Expires = "Expires";
    static constexpr std::string_view From = "From";
    // HTTP/1.1 requires it in each request. The port is included when it is not the scheme's
    // default.
    static constexpr std::string_view Host = "Host";
    // Makes a write depend on the entity tag read earlier, so that a change made by someone else
    // in between gives 412 and is not overwritten.
    static constexpr std::string_view IfMatch = "If-Match";
    // A server ignores this date when If-None-Match is sent too, since the tag is the more exact
    // test.
    static constexpr std::string_view IfModifiedSince = "If-Modified-Since";
    static constexpr std::string_view IfNoneMatch = "If-None-Match";
    // Takes a tag or a date. If the content has changed, the server sends all of it, so that a
    // resumed download does not mix two versions.
    static constexpr std::string_view IfRange = "If-Range";
    static constexpr std::string_view IfUnmodifiedSince = "If-Unmodified-Since";
    static constexpr std::string_view KeepAlive = "Keep-Alive";
    static constexpr std::string_view LastModified = "Last-Modified";
    static constexpr std::string_view MaxForwards = "Max-Forwards";
    static constexpr std::string_view Pragma = "Pragma";
    static constexpr std::string_view ProxyAuthorization = "Proxy-Authorization";
    static constexpr std::string_view ProxyConnection = "Proxy-Connection";
    // "bytes=0-499" asks for the first 500 bytes and "bytes=-500" for the last 500. A server may
    // ignore it and answer 200 with everything, so check for 206.
    static constexpr std::string_view Range = "Range";
    // The single "r" in the middle is the standard's own spelling; a corrected one would be a
    // different header.
    static constexpr std::string_view Referer = "Referer";
    static constexpr std::string_view SecWebSocketExtensions = "Sec-WebSocket-Extensions";
    // Base64 of 16 random bytes, so 24 characters, chosen anew for each connection.
    static constexpr std::string_view SecWebSocketKey = "Sec-WebSocket-Key";
    static constexpr std::string_view SecWebSocketProtocol = "Sec-WebSocket-Protocol";
    static constexpr std::string_view SecWebSocketVersion = "Sec-WebSocket-Version";
    static constexpr std::string_view Te = "TE";
    static constexpr std::string_view Trailer = "Trailer";
    // With "chunked" the body carries its own chunk sizes and ends with a chunk of size 0, so its
    // length need not be known beforehand.
    static constexpr std::string_view TransferEncoding = "Transfer-Encoding";
    static constexpr std::string_view Translate = "Translate";
    static constexpr std::string_view Upgrade = "Upgrade";
    static constexpr std::string_view UserAgent = "User-Agent";
    static constexpr std::string_view Via = "Via";
    static constexpr std::string_view Warning = "Warning";
    // Every constant, in declaration order.
    static constexpr std::array<std::string_view, 47> all = {
        Accept, AcceptCharset, AcceptEncoding, AcceptLanguage,
        Allow, Authorization, CacheControl, Connection,
        ContentEncoding, ContentLanguage, ContentLength, ContentLocation,
        ContentMd5, ContentRange, ContentType, Cookie,
        Cookie2, Date, Expect, Expires,
        From, Host, IfMatch, IfModifiedSince,
        IfNoneMatch, IfRange, IfUnmodifiedSince, KeepAlive,
        LastModified, MaxForwards, Pragma, ProxyAuthorization,
        ProxyConnection, Range, Referer, SecWebSocketExtensions,
        SecWebSocketKey, SecWebSocketProtocol, SecWebSocketVersion, Te,
        Trailer, TransferEncoding, Translate, Upgrade,
        UserAgent, Via, Warning,
    };
};

// A separate set because some names belong to one direction only, such as ETag and Set-Cookie
// here, or Host and Cookie in requests.
struct HttpResponseHeader {
    static constexpr std::string_view AcceptRanges = "Accept-Ranges";
    static constexpr std::string_view Allow = "Allow";
    // Counted in whole seconds, as judged by a cache that held the response.
    static constexpr std::string_view Age = "Age";
    static constexpr std::string_view CacheControl = "Cache-Control";
    static constexpr std::string_view Connection = "Connection";
    static constexpr std::string_view ContentEncoding = "Content-Encoding";
    static constexpr std::string_view ContentLanguage = "Content-Language";
    static constexpr std::string_view ContentLength = "Content-Length";
    static constexpr std::string_view ContentLocation = "Content-Location";
    static constexpr std::string_view ContentMd5 = "Content-MD5";
    static constexpr std::string_view ContentRange = "Content-Range";
    static constexpr std::string_view ContentType = "Content-Type";
    static constexpr std::string_view Date = "Date";
    // The quotes are part of the value and must be sent back with it. A W/ prefix marks a weak
    // tag, which does not promise identical bytes.
    static constexpr std::string_view ETag = "ETag";
    static constexpr std::string_view Expires = "Expires";
    static constexpr std::string_view KeepAlive = "Keep-Alive";
    static constexpr std::string_view LastModified = "Last-Modified";
    // May be relative, so it has to be resolved against the request's URL before use.
    static constexpr std::string_view Location = "Location";
    static constexpr std::string_view Pragma = "Pragma";
    // Comes with status 407, as WWW-Authenticate comes with 401.
    static constexpr std::string_view ProxyAuthenticate = "Proxy-Authenticate";
    static constexpr std::string_view ProxyConnection = "Proxy-Connection";
    static constexpr std::string_view Public = "Public";
    // Either a number of seconds or an HTTP date, so a reader has to handle both forms.
    static constexpr std::string_view RetryAfter = "Retry-After";
    // Base64 of a SHA-1 hash made from the client's key, 20 bytes and so 28 characters. The client
    // compares it with its own result before it uses the connection.
    static constexpr std::string_view SecWebSocketAccept = "Sec-WebSocket-Accept";
    static constexpr std::string_view SecWebSocketExtensions = "Sec-WebSocket-Extensions";
    static constexpr std::string_view SecWebSocketProtocol = "Sec-WebSocket-Protocol";
    static constexpr std::string_view SecWebSocketVersion = "Sec-WebSocket-Version";
    static constexpr std::string_view Server = "Server";
    // Each cookie has its own header line. An Expires date contains a comma, so values joined with
    // commas cannot be split reliably; HttpHeaderCollection::GetValues gives them apart.
    static constexpr std::string_view SetCookie = "Set-Cookie";
    static constexpr std::string_view SetCookie2 = "Set-Cookie2";
    static constexpr std::string_view Trailer = "Trailer";
    static constexpr std::string_view TransferEncoding = "Transfer-Encoding";
    static constexpr std::string_view Upgrade = "Upgrade";
    // Lists the request headers a cache must compare before it reuses the response; "*" means that
    // it cannot match a later request without asking the server.
    static constexpr std::string_view Vary = "Vary";
    static constexpr std::string_view Via = "Via";
    static constexpr std::string_view Warning = "Warning";
    static constexpr std::string_view WwwAuthenticate = "WWW-Authenticate";
    // Every constant, in declaration order.
    static constexpr std::array<std::string_view, 37> all = {
        AcceptRanges, Allow, Age, CacheControl,
        Connection, ContentEncoding, ContentLanguage, ContentLength,
        ContentLocation, ContentMd5, ContentRange, ContentType,
        Date, ETag, Expires, KeepAlive,
        LastModified, Location, Pragma, ProxyAuthenticate,
        ProxyConnection, Public, RetryAfter, SecWebSocketAccept,
        SecWebSocketExtensions, SecWebSocketProtocol, SecWebSocketVersion, Server,
        SetCookie, SetCookie2, Trailer, TransferEncoding,
        Upgrade, Vary, Via, Warning,
        WwwAuthenticate,
    };
};

}  // namespace vanta
