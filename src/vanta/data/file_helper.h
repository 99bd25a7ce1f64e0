// FileHelper: whole-file reads and writes, and MD5 digests.
//
// The reads return nothing only when there is no file at the path (missing, or a
// directory); every other failure raises IOException naming the path and the
// system's reason. WriteBytes and WriteString replace the file atomically: the data
// goes to a temporary file beside it, which is flushed and then renamed over the
// old one, so a crash leaves either the old file or the new one.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "vanta/data/bytes.h"

namespace vanta {

class FileHelper {
public:
    static std::optional<Bytes> ReadBytes(const std::string& path);
    // UTF-8 text; a leading byte-order mark (UTF-8, UTF-16 or UTF-32) selects the
    // encoding and is dropped. Invalid sequences become U+FFFD.
    static std::optional<std::string> ReadString(const std::string& path);
    // Creates the directory (with its parents) when missing.
    static void WriteBytes(const std::string& path, std::span<const std::uint8_t> data);
    // A missing array raises ArgumentNullException("bytes").
    static void WriteBytes(const std::string& path, const Bytes* data);
    static void WriteBytes(const std::string& path, const Bytes& data) { WriteBytes(path, std::span<const std::uint8_t>(data)); }
    // UTF-8 without a byte-order mark.
    static void WriteString(const std::string& path, std::string_view content);
    // Appends UTF-8 without a byte-order mark, creating the directory and file when missing.
    static void AppendText(const std::string& path, std::string_view content);
    // 32 lowercase hexadecimal characters; "" when the file does not exist.
    static std::string GetMD5Hash(const std::string& path);
    // "" for a missing array.
    static std::string GetMD5Hash(const Bytes* buffer);
    static std::string GetMD5Hash(const Bytes& buffer) { return GetMD5Hash(&buffer); }
};

}  // namespace vanta
