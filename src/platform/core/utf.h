// UTF-8 <-> UTF-16 helpers. Text is UTF-8 everywhere; code that counts UTF-16
// units (JSON escapes, the String class, text indices) converts here.
//
// The conversions are lossless, so text that only passes through comes out
// byte for byte, whatever it holds:
// - a byte that starts no well-formed UTF-8 sequence becomes the lone surrogate
//   U+DC80..U+DCFF (U+DC00 + the byte), and such a lone surrogate becomes that
//   byte again;
// - any other lone surrogate is written in the three-byte form (generalized
//   UTF-8) and read back from it. Where reading one back would pair it with the
//   next unit, its bytes are taken as bytes instead.
// So invalid input never turns into U+FFFD. Where well-formed text must be handed
// out, the replacing forms below give U+FFFD for each bad byte or lone surrogate.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace vanta::utf {

std::u16string Utf8ToUtf16(std::string_view s);
std::string Utf16ToUtf8(std::u16string_view s);
// One step of each: the code point or lone surrogate at s[i] (advancing i), and
// the bytes of one code point or lone surrogate.
char32_t DecodeUtf8Lossless(std::string_view s, std::size_t& i);
void AppendUtf8Lossless(std::string& out, char32_t cp);
// Number of UTF-16 units Utf8ToUtf16 gives for the text.
std::size_t Utf16Length(std::string_view s);
// Well-formed UTF-8: no bad bytes, no encoded surrogates.
bool IsValidUtf8(std::string_view s);

// --- replacing forms
std::u16string Utf8ToUtf16Replacing(std::string_view s);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8Replacing(std::u16string_view s);
// The text with each byte that starts no well-formed sequence replaced by U+FFFD.
std::string ReplaceInvalidUtf8(std::string_view s);
// Appends the UTF-8 form of one code point (surrogates and >0x10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
// Decodes one code point at s[i], advancing i; invalid input yields U+FFFD and advances one byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& i);

}  // namespace vanta::utf
