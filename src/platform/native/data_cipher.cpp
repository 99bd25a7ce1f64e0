/*
 * Encrypts and decrypts whole buffers in memory with AES-256-GCM from OpenSSL. Both directions
 * turn the DataKey into an AES key with DeriveKey, take the nonce from the header and feed that
 * header to the cipher as authenticated data, so the two call sequences must stay mirror images.
 * DecodeData is the tolerant way in: it looks for the magic and hands only marked buffers to
 * DecryptData, which refuses unmarked ones. Failures are thrown, and the derived key is wiped
 * before the result of the cipher calls is acted on.
 */
#include "platform/native/data_cipher.h"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <array>
#include <cstring>
#include <memory>

namespace vanta::native {

namespace {

constexpr std::uint8_t kMagic[4] = {'V', 'L', 'X', 'E'};
constexpr std::uint8_t kVersion = 1;
constexpr std::uint8_t kCipherAesGcm = 1;
constexpr std::size_t kNonceSize = 12;

struct CtxFree {
    void operator()(EVP_CIPHER_CTX* c) const noexcept { EVP_CIPHER_CTX_free(c); }
};
using Ctx = std::unique_ptr<EVP_CIPHER_CTX, CtxFree>;

void PutLe32(std::uint8_t* p, std::int32_t v) {
    // Shifting the unsigned value gives the same bytes on any host, also for negative numbers: 258
    // becomes 02 01 00 00 and -2 becomes FE FF FF FF.
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(u >> (8 * i));
}

// Hashes 22 bytes: the 14 label characters without their NUL, the type at offset 14 and the value
// at offset 18. Changing the label, the order or the byte order makes existing files
// undecryptable.
std::array<std::uint8_t, 32> DeriveKey(DataKey key) {
    static const char kLabel[] = "vanta.luaX.key";
    std::uint8_t material[sizeof kLabel - 1 + 8];
    std::memcpy(material, kLabel, sizeof kLabel - 1);
    PutLe32(material + sizeof kLabel - 1, key.type);
    PutLe32(material + sizeof kLabel - 1 + 4, key.value);
    std::array<std::uint8_t, 32> out{};
    SHA256(material, sizeof material, out.data());
    OPENSSL_cleanse(material, sizeof material);
    return out;
}

}  // namespace

bool IsEncrypted(const std::uint8_t* data, std::size_t size) noexcept {
    return data && size >= 4 && std::memcmp(data, kMagic, 4) == 0;
}

std::vector<std::uint8_t> EncryptData(const std::uint8_t* data, std::size_t size, DataKey key) {
    if (!key.valid()) throw ArgumentException("key type 0 means no key: nothing can be encrypted with it", "key");
    if (size > 0x7FFFFFF0u) throw ArgumentOutOfRangeException("size", "data too large to encrypt");
    // Five bytes of data give 20 + 5 + 16 = 41 bytes. The vector starts zeroed, which is what sets
    // the reserved bytes 6 and 7 that DecryptData requires to be 0.
    std::vector<std::uint8_t> out(kCipherHeaderSize + size + kCipherTagSize);
    std::memcpy(out.data(), kMagic, 4);
    out[4] = kVersion;
    out[5] = kCipherAesGcm;
    if (RAND_bytes(out.data() + 8, static_cast<int>(kNonceSize)) != 1) throw IOException("no secure random bytes available");

    auto k = DeriveKey(key);
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    // The nonce length is set before key and nonce are loaded. The update with a null output adds
    // the header as authenticated data, so all its bytes must be final by then. The tag exists
    // only after the final call.
    bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_EncryptInit_ex(ctx.get(), nullptr, nullptr, k.data(), out.data() + 8) == 1 &&
              EVP_EncryptUpdate(ctx.get(), nullptr, &len, out.data(), static_cast<int>(kCipherHeaderSize)) == 1 &&
              (size == 0 || EVP_EncryptUpdate(ctx.get(), out.data() + kCipherHeaderSize, &len, data, static_cast<int>(size)) == 1) &&
              EVP_EncryptFinal_ex(ctx.get(), out.data() + kCipherHeaderSize + size, &len) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, static_cast<int>(kCipherTagSize),
                                  out.data() + kCipherHeaderSize + size) == 1;
    OPENSSL_cleanse(k.data(), k.size());
    if (!ok) throw IOException("encryption failed");
    return out;
}

std::vector<std::uint8_t> DecryptData(const std::uint8_t* data, std::size_t size, DataKey key) {
    if (!IsEncrypted(data, size)) throw DecryptionException("the data is not encrypted");
    // The smallest valid buffer is 36 bytes, an empty body; this test also keeps the subtraction
    // for n from wrapping.
    if (size < kCipherHeaderSize + kCipherTagSize) throw DecryptionException("the encrypted data is truncated");
    if (data[4] != kVersion || data[5] != kCipherAesGcm || data[6] != 0 || data[7] != 0)
        throw DecryptionException("unsupported encryption format version " + std::to_string(data[4]));
    if (!key.valid()) throw DecryptionException("the data is encrypted and no key is set");
    const std::size_t n = size - kCipherHeaderSize - kCipherTagSize;
    std::vector<std::uint8_t> out(n);
    auto k = DeriveKey(key);
    Ctx ctx(EVP_CIPHER_CTX_new());
    int len = 0;
    std::uint8_t tag[kCipherTagSize];
    // Copied out because the control call takes a non-const pointer.
    std::memcpy(tag, data + kCipherHeaderSize + n, kCipherTagSize);
    bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, static_cast<int>(kNonceSize), nullptr) == 1 &&
              EVP_DecryptInit_ex(ctx.get(), nullptr, nullptr, k.data(), data + 8) == 1 &&
              EVP_DecryptUpdate(ctx.get(), nullptr, &len, data, static_cast<int>(kCipherHeaderSize)) == 1 &&
              (n == 0 || EVP_DecryptUpdate(ctx.get(), out.data(), &len, data + kCipherHeaderSize, static_cast<int>(n)) == 1) &&
              EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, static_cast<int>(kCipherTagSize), tag) == 1;
    std::uint8_t final[16];
    // The tag is compared here; until this succeeds the bytes in out are unverified, which is why
    // the failure path wipes them.
    ok = ok && EVP_DecryptFinal_ex(ctx.get(), final, &len) == 1;
    OPENSSL_cleanse(k.data(), k.size());
    if (!ok) {
        OPENSSL_cleanse(out.data(), out.size());
        throw DecryptionException("wrong key or damaged encrypted data");
    }
    return out;
}

std::vector<std::uint8_t> DecodeData(std::vector<std::uint8_t> data, DataKey key) {
    // The magic alone decides, so a plain file that happens to start with those four bytes is
    // treated as encrypted.
    if (!IsEncrypted(data)) return data;
    return DecryptData(data.data(), data.size(), key);
}

}  // namespace vanta::native
