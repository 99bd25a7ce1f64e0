/*
 * Decodes varints, length-prefixed bytes and text by moving one cursor over the caller's bytes.
 * The inline reads take one-byte varints themselves and come here for longer ones, where plenty of
 * room allows a loop without end checks and a short rest is checked byte by byte. Running out of
 * bytes puts the cursor at the end before the throw, so no later read can resume inside a broken
 * value.
 */
#include "vanta/data/proto_reader.h"

#include "vanta/data/data_detail.h"

namespace vanta {

// The length is capped at the largest int, so position() and length() cannot overflow; bytes
// beyond the cap are not read.
ProtoReader::ProtoReader(std::span<const std::uint8_t> data)
    : m_Begin(data.data()), m_Cur(data.data()), m_End(data.data() + std::min<std::size_t>(data.size(), 0x7FFFFFFF)) {}

ProtoReader::ProtoReader(const Bytes* data) {
    if (!data) throw ArgumentNullException("data");
    *this = ProtoReader(std::span<const std::uint8_t>(*data));
}

void ProtoReader::ThrowPastEnd() {
    m_Cur = m_End;
    ThrowIndexOutOfRange();
}

void ProtoReader::ThrowIndexOutOfRange() { throw IndexOutOfRangeException("Index was outside the bounds of the array."); }

std::uint32_t ProtoReader::ReadUInt32Slow() {
    if (m_End - m_Cur >= 5) {
        // Room for the longest form: no end checks between the bytes.
        const std::uint8_t* p = m_Cur;
        std::uint32_t v = p[0] & 0x7Fu;
        if (p[0] < 0x80) {
            m_Cur = p + 1;
            return v;
        }
        for (int k = 1; k < 4; ++k) {
            // Seven bits a byte, lowest group first: AC 02 gives 0x2C | (2 << 7) = 300.
            v |= std::uint32_t(p[k] & 0x7F) << (7 * k);
            if (p[k] < 0x80) {
                m_Cur = p + k + 1;
                return v;
            }
        }
        m_Cur = p + 5;
        // Only the low four bits of the fifth byte survive the shift, and its continuation bit is
        // not followed.
        return v | (std::uint32_t(p[4]) << 28);
    }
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
    // A negative value sign-extended to 64 bits has these four bits set: -1 is nine FF bytes and
    // then 01. The five-byte form of the same 32 bits ends in 0F and has no tail to consume.
    if ((fifth & 0xF0) == 0xF0) {
        // Ten-byte form of a negative value: the sign-extension bytes carry nothing.
        int k = 0;
        for (; k < 4; ++k) {
            if (m_Cur >= m_End) ThrowPastEnd();
            if (*m_Cur++ != 0xFF) break;
        }
        // After four FF bytes the tenth byte closes the value and is passed over unread.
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
            // At k = 9 the shift is 63, so just the lowest bit of the tenth byte counts.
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
    // The decoded number decides, not its length: 81 00 is a longer form of 1 and reads as true.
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

// ASCII is the usual case: copy the bytes and check them in the same word loads,
// so a valid text costs what a plain copy costs. Copies every byte; false when one
// of them is 0x80 or above.
bool CopyAscii(char* d, const std::uint8_t* s, std::size_t n) {
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    if (n <= 16) {
        if (n >= 8) {
            std::uint64_t a, b;
            // Two loads that may overlap cover 8 to 16 bytes without a loop: for n = 11 they take
            // bytes 0-7 and 3-10. The shared bytes are stored twice with the same value.
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
            return !((a | b) & kHigh);
        }
        if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
            return !((a | b) & 0x80808080u);
        }
        if (n == 0) return true;
        // For n = 1 the three indexes are all 0, for n = 2 they are 0, 1, 1, and for n = 3 they
        // are 0, 1, 2.
        const std::uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
        d[0] = char(a);
        d[n / 2] = char(b);
        d[n - 1] = char(c);
        return !((a | b | c) & 0x80);
    }
    std::uint64_t w[4], acc = 0;
    std::size_t i = 0;
    for (; n - i >= 32; i += 32) {
        std::memcpy(w, s + i, 32);
        std::memcpy(d + i, w, 32);
        acc |= w[0] | w[1] | w[2] | w[3];
    }
    for (; n - i >= 8; i += 8) {
        std::memcpy(w, s + i, 8);
        std::memcpy(d + i, w, 8);
        acc |= w[0];
    }
    // The tail is reread as the last 8 bytes, which is in range because n is above 16 here. For n
    // = 45 the loops stop at 40 and this takes bytes 37-44.
    if (i < n) {
        std::memcpy(w, s + n - 8, 8);
        std::memcpy(d + n - 8, w, 8);
        acc |= w[0];
    }
    return !(acc & kHigh);
}

}  // namespace

void ProtoReader::ReadString(std::string& out) {
    // The view is taken before `out` is touched, so a length past the end throws with `out`
    // unchanged.
    const auto v = ReadBytesView();
    out.resize(v.size());
    if (!CopyAscii(out.data(), v.data(), v.size())) data_detail::AssignUtf8(out, v.data(), v.size(), true);
}

void ProtoReader::Skip(WireType type) {
    switch (type) {
    // Read as 64 bits so that a ten-byte negative value is passed whole; ReadUInt32 would stop
    // after five bytes.
    case WireType::Variant: ReadUInt64(); return;
    case WireType::Fixed64: Take(8); return;
    case WireType::Fixed32: Take(4); return;
    case WireType::String: Take(ReadUInt32()); return;
    default: throw Exception("");
    }
}

}  // namespace vanta
