// ProtoWriter: writes values of the protobuf wire format into a growing buffer.
//
// There is no field-header call: write the tag (field number x 8 + wire type) with
// WriteUInt32 before each value; a nested message is another writer's GetBytes()
// written with WriteBytes. Each write first demands the space its widest form
// needs (DemandSpace); the buffer then grows to max(2 x capacity, needed).
#pragma once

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
        PutLittle(&value, 4);
    }
    void WriteFixed64(std::int64_t value) {
        DemandSpace(8);
        PutLittle(&value, 8);
    }
    void WriteFloat(float value) {
        std::int32_t bits;
        std::memcpy(&bits, &value, 4);
        WriteFixed32(bits);
    }
    void WriteDouble(double value) {
        std::int64_t bits;
        std::memcpy(&bits, &value, 8);
        WriteFixed64(bits);
    }
    // A varint byte count, then the UTF-8 bytes. nullptr raises ArgumentNullException.
    void WriteString(std::string_view value);
    void WriteString(const std::string* value);
    void WriteBytes(std::span<const std::uint8_t> value);
    void WriteBytes(const Bytes& value) { WriteBytes(std::span<const std::uint8_t>(value)); }
    void WriteBytes(const Bytes* value);

    // A new array with the bytes written so far.
    Bytes GetBytes() const { return Bytes(m_Buffer.get(), m_Buffer.get() + m_Position); }
    // The bytes written so far, valid until the next write.
    std::span<const std::uint8_t> data() const { return {m_Buffer.get(), std::size_t(m_Position)}; }
    // Starts over, keeping the storage.
    void Reset() { m_Position = 0; }

    // Ensures room for `size` more bytes.
    void DemandSpace(int size) {
        if (m_Capacity - m_Position < size) Grow(size);
    }
    int position() const { return m_Position; }
    int capacity() const { return m_Capacity; }

private:
    void Grow(int size);
    template <class T>
    void PutVarint(T value) {
        std::uint8_t* p = m_Buffer.get() + m_Position;
        while (value >= 0x80) {
            *p++ = static_cast<std::uint8_t>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<std::uint8_t>(value);
        m_Position = static_cast<int>(p - m_Buffer.get());
    }
    void PutLittle(const void* src, int width);

    std::unique_ptr<std::uint8_t[]> m_Buffer;
    int m_Capacity = 0;
    int m_Position = 0;
};

}  // namespace vanta
