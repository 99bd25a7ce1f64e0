// ProtoWriter: writes values of the protobuf wire format into a growing buffer.
//
// There is no field-header call: write the tag (field number x 8 + wire type) with
// WriteUInt32 before each value; a nested message is another writer's GetBytes()
// written with WriteBytes. Each write first demands the space its widest form
// needs (DemandSpace); the buffer then grows to max(2 x capacity, needed).
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vanta/data/bytes.h"

namespace vanta {

class ProtoWriter {
public:
    ProtoWriter() = default;
    ProtoWriter(const ProtoWriter& other);
    ProtoWriter& operator=(const ProtoWriter& other);
    ProtoWriter(ProtoWriter&& other) noexcept;
    ProtoWriter& operator=(ProtoWriter&& other) noexcept;

    void WriteUInt32(std::uint32_t value) {
        DemandSpace(5);
        PutVarint(value);
    }
    // Negative values take the ten-byte form of the sign-extended value.
    void WriteInt32(std::int32_t value) {
        if (value >= 0) {
            DemandSpace(5);
            PutVarint(static_cast<std::uint32_t>(value));
        } else {
            DemandSpace(10);
            PutVarint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
        }
    }
    void WriteSInt32(std::int32_t value) {
        DemandSpace(5);
        PutVarint((static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31));
    }
    void WriteUInt64(std::uint64_t value) {
        DemandSpace(10);
        PutVarint(value);
    }
    void WriteInt64(std::int64_t value) { WriteUInt64(static_cast<std::uint64_t>(value)); }
    void WriteSInt64(std::int64_t value) {
        WriteUInt64((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void WriteBoolean(bool value) { WriteUInt32(value ? 1u : 0u); }
    void WriteFixed32(std::int32_t value) {
        DemandSpace(4);
        PutLittle(static_cast<std::uint32_t>(value));
    }
    void WriteFixed64(std::int64_t value) {
        DemandSpace(8);
        PutLittle(static_cast<std::uint64_t>(value));
    }
    void WriteFloat(float value) { WriteFixed32(std::bit_cast<std::int32_t>(value)); }
    void WriteDouble(double value) { WriteFixed64(std::bit_cast<std::int64_t>(value)); }
    // A varint byte count, then the UTF-8 bytes. nullptr raises ArgumentNullException.
    void WriteString(std::string_view value) {
        WriteBytes(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(value.data()), value.size()));
    }
    void WriteString(const std::string* value);
    void WriteBytes(std::span<const std::uint8_t> value) {
        const std::size_t n = value.size();
        if (n + 5 <= std::size_t(m_End - m_Cur)) {
            // Room already: no growth can move a source inside our own buffer.
            PutVarint(static_cast<std::uint32_t>(n));
            if (n) std::memmove(m_Cur, value.data(), n);
            m_Cur += n;
            return;
        }
        WriteBytesSlow(value);
    }
    void WriteBytes(const Bytes& value) { WriteBytes(std::span<const std::uint8_t>(value)); }
    void WriteBytes(const Bytes* value);

    // A new array with the bytes written so far.
    Bytes GetBytes() const { return Bytes(m_Buffer.get(), m_Cur); }
    // The bytes written so far, valid until the next write.
    std::span<const std::uint8_t> data() const { return {m_Buffer.get(), std::size_t(position())}; }
    // Starts over, keeping the storage.
    void Reset() { m_Cur = m_Buffer.get(); }

    // Ensures room for `size` more bytes.
    void DemandSpace(int size) {
        if (m_End - m_Cur < size) Grow(size);
    }
    int position() const { return int(m_Cur - m_Buffer.get()); }
    int capacity() const { return int(m_End - m_Buffer.get()); }

private:
    void Grow(int size);
    void WriteBytesSlow(std::span<const std::uint8_t> value);
    template <class T>
    void PutVarint(T value) {
        std::uint8_t* p = m_Cur;
        if (value < 0x80) {
            *p = static_cast<std::uint8_t>(value);
            m_Cur = p + 1;
            return;
        }
        // Two groups per step: half the loop branches of a byte-wise loop.
        while (value >= 0x4000) {
            p[0] = static_cast<std::uint8_t>(value | 0x80);
            p[1] = static_cast<std::uint8_t>((value >> 7) | 0x80);
            p += 2;
            value >>= 14;
        }
        if (value >= 0x80) {
            *p++ = static_cast<std::uint8_t>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<std::uint8_t>(value);
        m_Cur = p;
    }
    template <class T>
    void PutLittle(T value) {
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof value == 4) value = __builtin_bswap32(value);
            else value = __builtin_bswap64(value);
        }
        std::memcpy(m_Cur, &value, sizeof value);
        m_Cur += sizeof value;
    }

    std::unique_ptr<std::uint8_t[]> m_Buffer;
    std::uint8_t* m_Cur = nullptr;
    std::uint8_t* m_End = nullptr;
};

}  // namespace vanta
