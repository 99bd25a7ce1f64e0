/*
 * Reads lines from a byte stream and looks up header values for the HTTP code. ReadLine consumes
 * input only when a full line is there, so a caller can simply try again after more bytes arrive.
 */
#include "vanta/net/internal_extension_method.h"

#include "vanta/data/byte_stream.h"
#include "vanta/net/http_header_collection.h"

namespace vanta {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        // Only ASCII letters are folded, so the result does not depend on the locale.
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

}  // namespace

std::optional<std::string> InternalExtensionMethod::ReadLine(ByteStream& stream) {
    int lf = stream.Find('\n');
    if (lf < 0) return std::nullopt;
    auto unread = stream.Unread();
    std::size_t len = static_cast<std::size_t>(lf);
    // For "abc\r\n" lf is 4 and len drops to 3, while Skip still passes all 5 bytes.
    if (len > 0 && unread[len - 1] == '\r') --len;
    std::string line(reinterpret_cast<const char*>(unread.data()), len);
    stream.Skip(lf + 1);
    return line;
}

bool InternalExtensionMethod::Contains(const HttpHeaderCollection* collection, std::string_view name) {
    return collection && !collection->empty() && collection->Has(name);
}

bool InternalExtensionMethod::Contains(const HttpHeaderCollection* collection, std::string_view name,
                                       std::string_view value) {
    if (!collection) return false;
    const auto* values = collection->GetValues(name);
    if (!values) return false;
    for (const std::string& v : *values) {
        std::string_view rest = v;
        while (true) {
            std::size_t comma = rest.find(',');
            // For "gzip, Chunked" the parts are "gzip" and "Chunked", so "chunked" matches the
            // second. In the last part comma is npos and substr takes all that remains.
            if (EqualsIgnoreCase(Trim(rest.substr(0, comma)), value)) return true;
            if (comma == std::string_view::npos) break;
            rest.remove_prefix(comma + 1);
        }
    }
    return false;
}

}  // namespace vanta
