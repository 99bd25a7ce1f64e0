// UTF-8 <-> UTF-16 helpers. Text is UTF-8 everywhere; code that counts UTF-16
// units (JSON escapes, the String class, text indices) converts here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanta::utf {

// Invalid UTF-8 sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view s);
bool IsValidUtf8(std::string_view s);
// Number of UTF-16 units the UTF-8 text would take.
std::size_t Utf16Length(std::string_view s);
// Appends the UTF-8 form of one code point (surrogates and >0x10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one code point at s[i], advancing i; invalid input yields U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i);

}  // namespace vanta::utf
