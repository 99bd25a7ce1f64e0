// ProtoReader: reads values of the protobuf wire format, without a schema.
//
// The caller walks a message: TryReadFieldHeader, dispatch on the field number
// (header >> 3) and wire type (header & 7), then the read for that field's type or
// Skip. The reader does not copy its data; the bytes must stay alive and unchanged
// while it reads. A read past the end raises IndexOutOfRangeException and leaves
// the reader unusable; TryReadFieldHeader is the end test between fields.
#pragma once

#include <bit>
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

    int position() const { return int(m_Cur - m_Begin); }
    int length() const { return int(m_End - m_Begin); }

    // At the end: false and header 0. Otherwise true and field number x 8 + wire type.
    bool TryReadFieldHeader(std::uint32_t& header) {
        if (m_Cur < m_End) {
            header = ReadUInt32();
            return true;
        }
        header = 0;
        return false;
    }

    // Varint of at most 5 bytes; the fifth byte is taken whole at shift 28.
    std::uint32_t ReadUInt32() {
        if (m_Cur < m_End && *m_Cur < 0x80) return *m_Cur++;
        return ReadUInt32Slow();
    }
    // As ReadUInt32, and also consumes the rest of the ten-byte form of a negative value.
    std::int32_t ReadInt32();
    std::int32_t ReadSInt32() {
        const std::uint32_t n = ReadUInt32();
        return static_cast<std::int32_t>((n >> 1) ^ (0u - (n & 1u)));
    }
    std::uint64_t ReadUInt64() {
        if (m_Cur < m_End && *m_Cur < 0x80) return *m_Cur++;
        return ReadUInt64Slow();
    }
    std::int64_t ReadInt64() { return static_cast<std::int64_t>(ReadUInt64()); }
    std::int64_t ReadSInt64() {
        const std::uint64_t n = ReadUInt64();
        return static_cast<std::int64_t>((n >> 1) ^ (0ull - (n & 1ull)));
    }
    std::int32_t ReadFixed32() { return static_cast<std::int32_t>(Little<std::uint32_t>()); }
    std::int64_t ReadFixed64() { return static_cast<std::int64_t>(Little<std::uint64_t>()); }
    float ReadFloat() { return std::bit_cast<float>(Little<std::uint32_t>()); }
    double ReadDouble() { return std::bit_cast<double>(Little<std::uint64_t>()); }
    // Raises "Unexpected boolean value" for a varint other than 0 or 1.
    bool ReadBoolean();
    // A varint length n, then n bytes.
    Bytes ReadBytes();
    // The same bytes without a copy (for walking a nested message in place).
    std::span<const std::uint8_t> ReadBytesView() {
        const std::uint32_t n = ReadUInt32();
        return {Take(n), n};
    }
    // The bytes decoded as UTF-8 (invalid sequences become U+FFFD).
    std::string ReadString();
    // The same into `out`, reusing its storage.
    void ReadString(std::string& out);
    // Moves past one value; group wire types and unknown values raise an error
    // with an empty message.
    void Skip(WireType type);

private:
    std::uint32_t ReadUInt32Slow();
    std::uint64_t ReadUInt64Slow();
    [[noreturn]] void ThrowPastEnd();
    // The throw alone, without the reader: a call that may touch the reader would
    // keep its cursor in memory, not a register, in loops of fixed-size reads.
    [[noreturn]] static void ThrowIndexOutOfRange();
    const std::uint8_t* Take(std::uint32_t n) {
        if (n > std::uint64_t(m_End - m_Cur)) [[unlikely]] {
            m_Cur = m_End;
            ThrowIndexOutOfRange();
        }
        const std::uint8_t* p = m_Cur;
        m_Cur += n;
        return p;
    }
    template <class T>
    T Little() {
        T v;
        std::memcpy(&v, Take(sizeof(T)), sizeof(T));
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof(T) == 4) v = __builtin_bswap32(v);
            else v = __builtin_bswap64(v);
        }
        return v;
    }

    const std::uint8_t* m_Begin = nullptr;
    const std::uint8_t* m_Cur = nullptr;
    const std::uint8_t* m_End = nullptr;
};

}  // namespace vanta
