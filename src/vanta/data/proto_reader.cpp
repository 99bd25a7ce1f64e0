#include "vanta/data/proto_reader.h"

#include "vanta/data/data_detail.h"

namespace vanta {

ProtoReader::ProtoReader(std::span<const std::uint8_t> data)
    : m_Begin(data.data()), m_Cur(data.data()), m_End(data.data() + std::min<std::size_t>(data.size(), 0x7FFFFFFF)) {}

ProtoReader::ProtoReader(const Bytes* data) {
    if (!data) throw ArgumentNullException("data");
    *this = ProtoReader(std::span<const std::uint8_t>(*data));
}

void ProtoReader::ThrowPastEnd() {
    m_Cur = m_End;
    throw IndexOutOfRangeException("Index was outside the bounds of the array.");
}

std::uint32_t ProtoReader::ReadUInt32Slow() {
    std::uint32_t v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (m_Cur >= m_End) ThrowPastEnd();
        const std::uint8_t b = *m_Cur++;
        v |= std::uint32_t(b & 0x7F) << shift;
        if (b < 0x80) return v;
    }
    if (m_Cur >= m_End) ThrowPastEnd();
    return v | (std::uint32_t(*m_Cur++) << 28);
}

std::int32_t ProtoReader::ReadInt32() {
    if (m_Cur < m_End && *m_Cur < 0x80) return *m_Cur++;
    std::uint32_t v = 0;
    for (int shift = 0; shift < 28; shift += 7) {
        if (m_Cur >= m_End) ThrowPastEnd();
        const std::uint8_t b = *m_Cur++;
        v |= std::uint32_t(b & 0x7F) << shift;
        if (b < 0x80) return static_cast<std::int32_t>(v);
    }
    if (m_Cur >= m_End) ThrowPastEnd();
    const std::uint8_t fifth = *m_Cur++;
    v |= std::uint32_t(fifth) << 28;
    if ((fifth & 0xF0) == 0xF0) {
        // Ten-byte form of a negative value: the sign-extension bytes carry nothing.
        int k = 0;
        for (; k < 4; ++k) {
            if (m_Cur >= m_End) ThrowPastEnd();
            if (*m_Cur++ != 0xFF) break;
        }
        if (k == 4) {
            if (m_Cur >= m_End) ThrowPastEnd();
            ++m_Cur;
        }
    }
    return static_cast<std::int32_t>(v);
}

std::uint64_t ProtoReader::ReadUInt64Slow() {
    std::uint64_t v = 0;
    if (m_End - m_Cur >= 10) {
        const std::uint8_t* p = m_Cur;
        for (int k = 0; k < 10; ++k) {
            const std::uint8_t b = p[k];
            v |= std::uint64_t(b & 0x7F) << (7 * k);
            if (b < 0x80) {
                m_Cur += k + 1;
                return v;
            }
        }
        m_Cur += 10;
        return v;
    }
    for (int k = 0; k < 10; ++k) {
        if (m_Cur >= m_End) ThrowPastEnd();
        const std::uint8_t b = *m_Cur++;
        v |= std::uint64_t(b & 0x7F) << (7 * k);
        if (b < 0x80) break;
    }
    return v;
}

bool ProtoReader::ReadBoolean() {
    switch (ReadUInt32()) {
    case 0: return false;
    case 1: return true;
    default: throw Exception("Unexpected boolean value");
    }
}

Bytes ProtoReader::ReadBytes() {
    const auto v = ReadBytesView();
    return Bytes(v.begin(), v.end());
}

std::string ProtoReader::ReadString() {
    std::string s;
    ReadString(s);
    return s;
}

namespace {

// Short ASCII strings are the usual case: check them with a few word loads.
bool AsciiOnly(const std::uint8_t* p, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    if (n < 8) {
        std::uint64_t w = 0;
        std::memcpy(&w, p, n);
        return !(w & kHigh);
    }
    if (n > 64) return false;
    std::uint64_t acc = 0, w;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        acc |= w;
    }
    std::memcpy(&w, p + n - 8, 8);
    return !((acc | w) & kHigh);
}

}  // namespace

void ProtoReader::ReadString(std::string& out) {
    const auto v = ReadBytesView();
    if (AsciiOnly(v.data(), v.size())) out.assign(reinterpret_cast<const char*>(v.data()), v.size());
    else data_detail::AssignUtf8(out, v.data(), v.size());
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
