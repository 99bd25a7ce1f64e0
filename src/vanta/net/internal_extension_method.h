// Helpers the HTTP and WebSocket clients use on streams and header collections.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vanta {

class ByteStream;
class HttpHeaderCollection;

struct InternalExtensionMethod {
    // The next line from the stream's cursor, without its line end; nothing (and
    // the cursor unchanged) when no line feed has arrived yet. A line may end in
    // CR LF or in a bare LF.
    static std::optional<std::string> ReadLine(ByteStream& stream);
    // The collection exists, is not empty and has a value for `name`.
    static bool Contains(const HttpHeaderCollection* collection, std::string_view name);
    // One of the comma-separated parts of `name`'s value, trimmed, equals `value`
    // ignoring case.
    static bool Contains(const HttpHeaderCollection* collection, std::string_view name, std::string_view value);
};

}  // namespace vanta
