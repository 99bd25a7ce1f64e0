// ProtoReader: reads values of the protobuf wire format, without a schema.
//
// The caller walks a message: TryReadFieldHeader, dispatch on the field number
// (header >> 3) and wire type (header & 7), then the read for that field's type or
// Skip. The reader does not copy its data; the bytes must stay alive and unchanged
// while it reads. A read past the end raises IndexOutOfRangeException and leaves
// the reader unusable; TryReadFieldHeader is the end test between fields.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "vanta/data/bytes.h"

namespace vanta {

enum class WireType : std::int32_t {
    Variant = 0,
    Fixed64 = 1,
    String = 2,
    StartGroup = 3,
    EndGroup = 4,
    Fixed32 = 5,
};

class ProtoReader {
public:
    explicit ProtoReader(std::span<const std::uint8_t> data);
    // A missing array raises ArgumentNullException("data").
    explicit ProtoReader(const Bytes* data);

    int position() const { return m_Pos; }
    int length() const { return m_Length; }

    // At the end: false and header 0. Otherwise true and field number x 8 + wire type.
    bool TryReadFieldHeader(std::uint32_t& header) {
        if (m_Pos < m_Length) {
            header = ReadUInt32();
            return true;
        }
        header = 0;
        return false;
    }

    // Varint of at most 5 bytes; the fifth byte is taken whole at shift 28.
    std::uint32_t ReadUInt32() {
        if (m_Pos < m_Length && m_Data[m_Pos] < 0x80) return m_Data[m_Pos++];
        return ReadUInt32Slow();
    }
    // As ReadUInt32, and also consumes the rest of the ten-byte form of a negative value.
    std::int32_t ReadInt32();
    std::int32_t ReadSInt32() {
        const std::uint32_t n = ReadUInt32();
        return static_cast<std::int32_t>((n >> 1) ^ (0u - (n & 1u)));
    }
    std::uint64_t ReadUInt64() {
        if (m_Pos < m_Length && m_Data[m_Pos] < 0x80) return m_Data[m_Pos++];
        return ReadUInt64Slow();
    }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
    std::int64_t ReadSInt64() {
        const std::uint64_t n = ReadUInt64();
        return static_cast<std::int64_t>((n >> 1) ^ (0ull - (n & 1ull)));
    }
    std::int32_t ReadFixed32();
    std::int64_t ReadFixed64();
    float ReadFloat() {
        const std::int32_t bits = ReadFixed32();
        float f;
        std::memcpy(&f, &bits, 4);
        return f;
    }
    double ReadDouble() {
        const std::int64_t bits = ReadFixed64();
        double d;
        std::memcpy(&d, &bits, 8);
        return d;
    }
    // Raises "Unexpected boolean value" for a varint other than 0 or 1.
    bool ReadBoolean();
    // A varint length n, then n bytes.
    Bytes ReadBytes();
    // The same bytes without a copy (for walking a nested message in place).
    std::span<const std::uint8_t> ReadBytesView();
    // The bytes decoded as UTF-8 (invalid sequences become U+FFFD).
    std::string ReadString();
    // Moves past one value; group wire types and unknown values raise an error
    // with an empty message.
    void Skip(WireType type);

private:
    std::uint32_t ReadUInt32Slow();
    std::uint64_t ReadUInt64Slow();
    [[noreturn]] void ThrowPastEnd();
    const std::uint8_t* Take(std::uint32_t n);

    int m_Pos = 0;
    int m_Length = 0;
    const std::uint8_t* m_Data = nullptr;
};

}  // namespace vanta
