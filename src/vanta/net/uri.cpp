/*
 * Splits the text of an absolute URL into lower-case scheme and host, an optional port, and an
 * escaped path and query. Parse works from left to right: the scheme up to "://", the authority up
 * to the first '/', '?' or '#', then the remaining tail. Each part is checked before it is stored
 * and a bad one raises FormatException, so callers never receive a half-filled Uri. A URL without
 * a port leaves the field at -1; Parse does not call DefaultPort itself.
 */
#include "vanta/net/uri.h"

#include "platform/core/exceptions.h"

namespace vanta::net {

namespace {

// ASCII only and independent of the locale: 'A' (65) becomes 'a' (97), and bytes above 0x7F pass
// unchanged.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }

bool IsAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Characters kept as they are in a path or query; everything else is escaped.
bool KeepInPath(unsigned char c) {
    if (IsAlpha(static_cast<char>(c)) || IsDigit(static_cast<char>(c))) return true;
    switch (c) {
        case '-': case '.': case '_': case '~': case '!': case '$': case '&': case '\'': case '(':
        case ')': case '*': case '+': case ',': case ';': case '=': case ':': case '@': case '/':
        // '%' is kept so that text which is already escaped is not escaped twice: "%20" stays
        // "%20" instead of becoming "%2520".
        case '?': case '%': case '[': case ']':
            return true;
        default:
            return false;
    }
}

void AppendEscaped(std::string& out, std::string_view s) {
    static const char* kHex = "0123456789ABCDEF";
    for (char ch : s) {
        // Plain char may be signed; without the cast a byte above 0x7F would give a negative index
        // into kHex. Byte 0xE9 gives indexes 14 and 9, so "%E9".
        auto c = static_cast<unsigned char>(ch);
        if (KeepInPath(c)) {
            out += ch;
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
}

}  // namespace

// The comparison is exact, so the scheme must be in lower case, as Parse stores it; "HTTP" would
// give -1.
int Uri::DefaultPort(std::string_view scheme) noexcept {
    if (scheme == "http" || scheme == "ws") return 80;
    if (scheme == "https" || scheme == "wss") return 443;
    if (scheme == "ftp") return 21;
    return -1;
}

Uri Uri::Parse(std::string_view url) {
    // Surrounding white space is ignored, as URL parsers commonly do.
    while (!url.empty() && (url.front() == ' ' || url.front() == '\t')) url.remove_prefix(1);
    while (!url.empty() && (url.back() == ' ' || url.back() == '\t')) url.remove_suffix(1);

    Uri u;
    std::size_t colon = url.find("://");
    // url[0] is read only after a "://" was found beyond index 0, so an empty text never reaches
    // it.
    if (colon == std::string_view::npos || colon == 0 || !IsAlpha(url[0]))
        throw FormatException("Invalid URI: The format of the URI could not be determined.");
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        if (!IsAlpha(c) && !IsDigit(c) && c != '+' && c != '-' && c != '.')
            throw FormatException("Invalid URI: The URI scheme is not valid.");
        u.scheme += Lower(c);
    }
    std::string_view rest = url.substr(colon + 3);
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    std::string_view tail = end == std::string_view::npos ? std::string_view{} : rest.substr(end);

    // User information is never sent; drop it.
    if (std::size_t at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);

    std::string_view host = authority, port;
    // Colons inside brackets belong to the address and do not start a port: "[::1]:8080" gives
    // host "::1" and port "8080".
    if (!authority.empty() && authority.front() == '[') {
        std::size_t close = authority.find(']');
        if (close == std::string_view::npos) throw FormatException("Invalid URI: The hostname could not be parsed.");
        host = authority.substr(1, close - 1);
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') throw FormatException("Invalid URI: The hostname could not be parsed.");
            port = after.substr(1);
        }
        for (char c : host)
            if (!IsDigit(c) && !(Lower(c) >= 'a' && Lower(c) <= 'f') && c != ':' && c != '.')
                throw FormatException("Invalid URI: The hostname could not be parsed.");
    } else {
        // With more than one colon the last one splits, and the loop below then rejects the host:
        // "a:b:80" leaves "a:b", whose ':' is not allowed.
        if (std::size_t pc = authority.rfind(':'); pc != std::string_view::npos) {
            host = authority.substr(0, pc);
            port = authority.substr(pc + 1);
        }
        for (char c : host)
            if (!IsAlpha(c) && !IsDigit(c) && c != '-' && c != '.' && c != '_')
                throw FormatException("Invalid URI: The hostname could not be parsed.");
    }
    if (host.empty()) throw FormatException("Invalid URI: The hostname could not be parsed.");
    for (char c : host) u.host += Lower(c);

    // "host:" with an empty port means the default port.
    if (!port.empty()) {
        // Five digits keep p at 99999 or less, so the sum cannot overflow an int before the range
        // check below. Leading zeros count: "00080" is 80, "000080" is refused.
        if (port.size() > 5) throw FormatException("Invalid URI: Invalid port specified.");
        int p = 0;
        for (char c : port) {
            if (!IsDigit(c)) throw FormatException("Invalid URI: Invalid port specified.");
            p = p * 10 + (c - '0');
        }
        if (p > 65535) throw FormatException("Invalid URI: Invalid port specified.");
        u.port = p;
    }

    // The fragment stays with the client.
    if (std::size_t hash = tail.find('#'); hash != std::string_view::npos) tail = tail.substr(0, hash);
    // The fragment is already cut off, so a '?' inside it cannot start a query. The first '?'
    // splits: "/a?b?c" gives "/a" and "?b?c".
    std::size_t q = tail.find('?');
    std::string_view path = tail.substr(0, q);
    std::string_view query = q == std::string_view::npos ? std::string_view{} : tail.substr(q);
    if (path.empty()) u.path.push_back('/');
    AppendEscaped(u.path, path);
    AppendEscaped(u.query, query);
    return u;
}

}  // namespace vanta::net
