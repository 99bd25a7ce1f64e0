// Helpers shared by the data codecs: argument checks and text encodings.
// Internal to vanta_data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanta::data_detail {

[[noreturn]] void ThrowBytesAvailable();
[[noreturn]] void ThrowNullBuffer(const char* param);
[[noreturn]] void ThrowNegative(const char* param);
[[noreturn]] void ThrowInvalidOffLen();
[[noreturn]] void ThrowTooLarge();

// The checks of ReadBytes/WriteBytes (offset, length) against an array of `size`
// bytes; `present` is false for a missing array.
void CheckRange(bool present, std::size_t size, int offset, int length, const char* arrayParam = "bytes");

// UTF-8 text from raw bytes: each byte that starts no well-formed sequence
// becomes one U+FFFD, everything else is kept.
std::string Utf8FromBytes(const std::uint8_t* p, std::size_t n);
// The same into `out`, reusing its storage. `copied`: out already holds the n
// bytes, so well-formed text needs no copy.
void AssignUtf8(std::string& out, const std::uint8_t* p, std::size_t n, bool copied = false);
// The length of the longest well-formed UTF-8 prefix (fast ASCII path).
std::size_t Utf8ValidPrefix(const std::uint8_t* p, std::size_t n);
inline bool IsUtf8(const std::uint8_t* p, std::size_t n) { return Utf8ValidPrefix(p, n) == n; }

enum class TextEncoding { Utf8, Utf16LE, Utf16BE, Latin1, Ascii };
// Case-insensitive encoding name; unknown names raise ArgumentException.
TextEncoding ParseEncoding(std::string_view name);
std::string DecodeText(const std::uint8_t* p, std::size_t n, TextEncoding enc);
// Encodes UTF-8 `text`; characters the target cannot hold become '?'.
std::string EncodeText(std::string_view text, TextEncoding enc);

// Adds a and b as sizes of a 32-bit buffer; raises OutOfMemoryException on overflow.
inline int AddSize(int a, int b) {
    long long s = static_cast<long long>(a) + b;
    if (s > 0x7FFFFFFF) ThrowTooLarge();
    return static_cast<int>(s);
}

}  // namespace vanta::data_detail
