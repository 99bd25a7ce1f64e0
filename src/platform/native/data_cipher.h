// Encrypted data files (scripts and other package files).
//
// Layout (all sizes in bytes):
//   0   4   magic "VLXE"
//   4   1   format version, 1
//   5   1   cipher, 1 = AES-256-GCM
//   6   2   reserved, 0
//   8   12  nonce (random per file)
//   20  n   ciphertext
//   20+n 16 GCM tag
// The first 20 bytes are authenticated with the ciphertext, so a changed header,
// body or key is detected: decryption then fails, nothing half-decrypted is
// returned. The AES key is SHA-256 of "vanta.luaX.key", the key type and the key
// (each as 4 little-endian bytes).
//
// Files without the magic are plain and pass through unchanged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta::native {

// A wrong key, a damaged file or an unknown format version.
VANTA_EXCEPTION(DecryptionException, IOException);

inline constexpr std::size_t kCipherHeaderSize = 20;
inline constexpr std::size_t kCipherTagSize = 16;

struct DataKey {
    std::int32_t type = 0;  // 0: no key (encrypted files cannot be read)
    std::int32_t value = 0;
    bool valid() const noexcept { return type != 0; }
};

bool IsEncrypted(const std::uint8_t* data, std::size_t size) noexcept;
inline bool IsEncrypted(const std::vector<std::uint8_t>& d) noexcept { return IsEncrypted(d.data(), d.size()); }

// Encrypts with a fresh random nonce. Throws ArgumentException for an invalid key.
std::vector<std::uint8_t> EncryptData(const std::uint8_t* data, std::size_t size, DataKey key);
inline std::vector<std::uint8_t> EncryptData(const std::vector<std::uint8_t>& d, DataKey key) {
    return EncryptData(d.data(), d.size(), key);
}
// Decrypts an encrypted buffer; DecryptionException when the key is wrong or
// missing, the buffer is damaged or its version is unknown.
std::vector<std::uint8_t> DecryptData(const std::uint8_t* data, std::size_t size, DataKey key);
// Plain data unchanged, encrypted data decrypted.
std::vector<std::uint8_t> DecodeData(std::vector<std::uint8_t> data, DataKey key);

}  // namespace vanta::native
