// Encrypted data files. The first byte picks what the rest is:
//   even: a file as read from the package; decoding either passes plain data
//         through unchanged, decrypts it, or raises DecryptionException
//   odd:  plain data that is encrypted, then one byte of the result (chosen by
//         the second input byte) is changed: the untouched file must decrypt
//         to the data, the changed one must be refused
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/native/data_cipher.h"

namespace {

using vanta::native::DataKey;
using vanta::native::DecryptionException;

const DataKey kKey{1, 20190311};
const DataKey kOtherKey{1, 20190312};

void ReadAsFile(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> in(data, data + size);
    try {
        std::vector<std::uint8_t> out = vanta::native::DecodeData(in, kKey);
        if (!vanta::native::IsEncrypted(in) && out != in) __builtin_trap();  // plain data passes through
        if (vanta::native::IsEncrypted(in) &&
            out.size() + vanta::native::kCipherHeaderSize + vanta::native::kCipherTagSize != in.size())
            __builtin_trap();
    } catch (const DecryptionException&) {
        if (!vanta::native::IsEncrypted(in)) __builtin_trap();
    }
}

void Tamper(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return;
    const std::size_t pick = data[0];
    std::vector<std::uint8_t> plain(data + 1, data + size);
    std::vector<std::uint8_t> file = vanta::native::EncryptData(plain, kKey);
    if (vanta::native::DecryptData(file.data(), file.size(), kKey) != plain) __builtin_trap();
    try {
        (void)vanta::native::DecryptData(file.data(), file.size(), kOtherKey);
        __builtin_trap();  // another key must not read it
    } catch (const DecryptionException&) {
    }
    file[pick % file.size()] ^= static_cast<std::uint8_t>(1 + (pick >> 3) % 255);
    try {
        (void)vanta::native::DecryptData(file.data(), file.size(), kKey);
        __builtin_trap();  // a changed byte anywhere must be detected
    } catch (const DecryptionException&) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1)
        Tamper(data + 1, size - 1);
    else
        ReadAsFile(data + 1, size - 1);
    return 0;
}
