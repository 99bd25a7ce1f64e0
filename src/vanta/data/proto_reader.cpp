#include "vanta/data/proto_reader.h"

#include <bit>

#include "vanta/data/data_detail.h"

namespace vanta {

ProtoReader::ProtoReader(std::span<const std::uint8_t> data)
    : m_Length(data.size() > 0x7FFFFFFF ? 0x7FFFFFFF : int(data.size())), m_Data(data.data()) {}

ProtoReader::ProtoReader(const Bytes* data) {
    if (!data) throw ArgumentNullException("data");
    *this = ProtoReader(std::span<const std::uint8_t>(*data));
}

void ProtoReader::ThrowPastEnd() {
    m_Pos = m_Length;
    throw IndexOutOfRangeException("Index was outside the bounds of the array.");
}

const std::uint8_t* ProtoReader::Take(std::uint32_t n) {
    if (n > std::uint32_t(m_Length - m_Pos)) ThrowPastEnd();
    const std::uint8_t* p = m_Data + m_Pos;
    m_Pos += int(n);
    return p;
}

std::uint32_t ProtoReader::ReadUInt32Slow() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (m_Pos >= m_Length) ThrowPastEnd();
        const std::uint8_t b = m_Data[m_Pos++];
        v |= std::uint32_t(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
    if (m_Pos >= m_Length) ThrowPastEnd();
    return v | (std::uint32_t(m_Data[m_Pos++]) << 28);
}

std::int32_t ProtoReader::ReadInt32() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (m_Pos >= m_Length) ThrowPastEnd();
        const std::uint8_t b = m_Data[m_Pos++];
        v |= std::uint32_t(b & 0x7F) << shift;
        if (b < 0x80) return static_cast<std::int32_t>(v);
    }
    if (m_Pos >= m_Length) ThrowPastEnd();
    const std::uint8_t fifth = m_Data[m_Pos++];
    v |= std::uint32_t(fifth) << 28;
    if ((fifth & 0xF0) == 0xF0) {
        // Ten-byte form of a negative value: the sign-extension bytes carry nothing.
        int k = 0;
        for (; k < 4; ++k) {
            if (m_Pos >= m_Length) ThrowPastEnd();
            if (m_Data[m_Pos++] != 0xFF) break;
        }
        if (k == 4) {
            if (m_Pos >= m_Length) ThrowPastEnd();
            ++m_Pos;
        }
    }
    return static_cast<std::int32_t>(v);
}

std::uint64_t ProtoReader::ReadUInt64Slow() {
    std::uint64_t v = 0;
    if (m_Length - m_Pos >= 10) {
        const std::uint8_t* p = m_Data + m_Pos;
        for (int k = 0; k < 10; ++k) {
            const std::uint8_t b = p[k];
            v |= std::uint64_t(b & 0x7F) << (7 * k);
            if (b < 0x80) {
                m_Pos += k + 1;
                return v;
            }
        }
        m_Pos += 10;
        return v;
    }
    for (int k = 0; k < 10; ++k) {
        if (m_Pos >= m_Length) ThrowPastEnd();
        const std::uint8_t b = m_Data[m_Pos++];
        v |= std::uint64_t(b & 0x7F) << (7 * k);
        if (b < 0x80) break;
    }
    return v;
}

std::int32_t ProtoReader::ReadFixed32() {
    const std::uint8_t* p = Take(4);
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return static_cast<std::int32_t>(v);
}

std::int64_t ProtoReader::ReadFixed64() {
    const std::uint8_t* p = Take(8);
    std::uint64_t v;
    std::memcpy(&v, p, 8);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap64(v);
    return static_cast<std::int64_t>(v);
}

bool ProtoReader::ReadBoolean() {
    switch (ReadUInt32()) {
    case 0: return false;
    case 1: return true;
    default: throw Exception("Unexpected boolean value");
    }
}

std::span<const std::uint8_t> ProtoReader::ReadBytesView() {
    const std::uint32_t n = ReadUInt32();
    return {Take(n), n};
}

Bytes ProtoReader::ReadBytes() {
    const auto v = ReadBytesView();
    return Bytes(v.begin(), v.end());
}

std::string ProtoReader::ReadString() {
    const auto v = ReadBytesView();
    if (v.empty()) return {};
    return data_detail::Utf8FromBytes(v.data(), v.size());
}

void ProtoReader::Skip(WireType type) {
    switch (type) {
    case WireType::Variant: ReadUInt64(); return;
    case WireType::Fixed64: Take(8); return;
    case WireType::Fixed32: Take(4); return;
    case WireType::String: Take(ReadUInt32()); return;
    default: throw Exception("");
    }
}

}  // namespace vanta
