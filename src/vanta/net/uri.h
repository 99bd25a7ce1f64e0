// An absolute URL as the HTTP and WebSocket clients need it: scheme, host, port,
// path and query. Characters that may not appear in a request line (spaces,
// control characters, bytes above 0x7F, ...) are percent-escaped, so a URL can
// never add a line to a request.
#pragma once

#include <string>
#include <string_view>

namespace vanta::net {

struct Uri {
    std::string scheme;  // lower case
    std::string host;    // lower case, without brackets
    int port = -1;       // the URL's own port, -1 when it has none
    std::string path;    // escaped, starts with '/'
    std::string query;   // escaped, with its '?', or empty

    // Raises FormatException ("Invalid URI: ...") for text that is no absolute URL.
    static Uri Parse(std::string_view url);
    // The port the URL's scheme implies: 80 for http and ws, 443 for https and
    // wss, 21 for ftp; -1 for any other scheme.
    static int DefaultPort(std::string_view scheme) noexcept;

    std::string PathAndQuery() const { return path + query; }
};

}  // namespace vanta::net
