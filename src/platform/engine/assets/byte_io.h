// Little-endian readers and writers for the engine's stored formats (bundle
// files and the bodies of stored objects). The reader never reads past its span:
// running out is a FormatException, so damaged data cannot crash a load.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/exceptions.h"

namespace vanta::engine {

// CRC-32C register update without the final xor: start from 0xFFFFFFFF and
// complement the end result (Crc32c does both).
std::uint32_t Crc32cUpdate(std::uint32_t state, std::span<const std::uint8_t> data) noexcept;

class ByteWriter {
public:
    void U8(std::uint8_t v) { m_Out.push_back(v); }
    void U16(std::uint16_t v) { Raw(&v, 2); }
    void U32(std::uint32_t v) { Raw(&v, 4); }
    void U64(std::uint64_t v) { Raw(&v, 8); }
    void I32(std::int32_t v) { Raw(&v, 4); }
    void I64(std::int64_t v) { Raw(&v, 8); }
    void F32(float v) { Raw(&v, 4); }
    void F64(double v) { Raw(&v, 8); }
    void Bool(bool v) { U8(v ? 1 : 0); }
    // u32 byte count, then the bytes.
    void Str(std::string_view s) {
        U32(static_cast<std::uint32_t>(s.size()));
        Raw(s.data(), s.size());
    }
    void Blob(std::span<const std::uint8_t> b) {
        U32(static_cast<std::uint32_t>(b.size()));
        Raw(b.data(), b.size());
    }
    void Raw(const void* p, std::size_t n) {
        if (n == 0) return;
        auto* b = static_cast<const std::uint8_t*>(p);
        m_Out.insert(m_Out.end(), b, b + n);
    }
    std::size_t size() const noexcept { return m_Out.size(); }
    std::vector<std::uint8_t>& bytes() noexcept { return m_Out; }
    std::vector<std::uint8_t> Take() { return std::move(m_Out); }

private:
    static_assert(std::endian::native == std::endian::little, "stored formats are little-endian");
    std::vector<std::uint8_t> m_Out;
};

class ByteReader {
public:
    // `what` names the data in error messages ("bundle 'ui.awb'").
    ByteReader(std::span<const std::uint8_t> data, std::string what) : m_Data(data), m_What(std::move(what)) {}

    std::uint8_t U8() { return Get<std::uint8_t>(); }
    std::uint16_t U16() { return Get<std::uint16_t>(); }
    std::uint32_t U32() { return Get<std::uint32_t>(); }
    std::uint64_t U64() { return Get<std::uint64_t>(); }
    std::int32_t I32() { return Get<std::int32_t>(); }
    std::int64_t I64() { return Get<std::int64_t>(); }
    float F32() { return Get<float>(); }
    double F64() { return Get<double>(); }
    bool Bool() {
        std::uint8_t v = U8();
        if (v > 1) Fail("a flag byte holds " + std::to_string(v));
        return v == 1;
    }
    std::string Str() {
        std::uint32_t n = U32();
        Need(n);
        std::string s(reinterpret_cast<const char*>(m_Data.data() + m_Pos), n);
        m_Pos += n;
        return s;
    }
    std::span<const std::uint8_t> Blob() {
        std::uint32_t n = U32();
        return Bytes(n);
    }
    std::span<const std::uint8_t> Bytes(std::size_t n) {
        Need(n);
        auto out = m_Data.subspan(m_Pos, n);
        m_Pos += n;
        return out;
    }
    // A count of elements that each take at least `minBytes`: larger counts than the
    // remaining bytes can hold are damage, refused before anything is allocated.
    std::uint32_t Count(std::size_t minBytes = 1) {
        std::uint32_t n = U32();
        if (minBytes && n > remaining() / minBytes) Fail("a count of " + std::to_string(n) + " exceeds the data");
        return n;
    }
    // A copy of Blob(). While the checksum is tracked, the copy is checksummed in
    // pieces right after they are copied, while they are still in the cache, so
    // a large blob is read from memory once.
    std::vector<std::uint8_t> CopyBlob() {
        const std::uint32_t n = U32();
        Need(n);
        std::vector<std::uint8_t> out;
        out.reserve(n);
        const std::uint8_t* src = m_Data.data() + m_Pos;
        if (!m_Tracking) {
            out.insert(out.end(), src, src + n);
        } else {
            CatchUp();
            constexpr std::size_t kPiece = 32 * 1024;
            for (std::size_t at = 0; at < n;) {
                const std::size_t len = std::min<std::size_t>(kPiece, n - at);
                out.insert(out.end(), src + at, src + at + len);
                m_Crc = Crc32cUpdate(m_Crc, std::span<const std::uint8_t>(out.data() + at, len));
                at += len;
            }
            m_CrcPos = m_Pos + n;
        }
        m_Pos += n;
        return out;
    }
    // Checksums the data as it is read: Checksum() then gives the CRC-32C of the
    // whole span, so a body can be checked during its decoding instead of before.
    void TrackChecksum() noexcept {
        m_Tracking = true;
        m_Crc = 0xFFFFFFFFu;
        m_CrcPos = 0;
    }
    std::uint32_t Checksum() noexcept {
        m_Crc = Crc32cUpdate(m_Crc, m_Data.subspan(m_CrcPos));
        m_CrcPos = m_Data.size();
        return ~m_Crc;
    }
    std::size_t position() const noexcept { return m_Pos; }
    std::size_t remaining() const noexcept { return m_Data.size() - m_Pos; }
    bool atEnd() const noexcept { return m_Pos == m_Data.size(); }
    const std::string& what() const noexcept { return m_What; }
    // Throws FormatException("<what>: <reason>.").
    [[noreturn]] void Fail(const std::string& reason) const { throw FormatException(m_What + ": " + reason + "."); }
    void ExpectEnd() const {
        if (!atEnd()) Fail(std::to_string(remaining()) + " unexpected bytes at the end");
    }

private:
    template <class T>
    T Get() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, m_Data.data() + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return v;
    }
    void Need(std::size_t n) const {
        if (n > remaining()) Fail("the data is truncated");
    }
    // Checksums what was read and not checksummed yet.
    void CatchUp() noexcept {
        if (m_Pos <= m_CrcPos) return;
        m_Crc = Crc32cUpdate(m_Crc, m_Data.subspan(m_CrcPos, m_Pos - m_CrcPos));
        m_CrcPos = m_Pos;
    }

    std::span<const std::uint8_t> m_Data;
    std::size_t m_Pos = 0;
    std::string m_What;
    bool m_Tracking = false;
    std::uint32_t m_Crc = 0xFFFFFFFFu;
    std::size_t m_CrcPos = 0;
};

// CRC-32C (Castagnoli polynomial 0x1EDC6F41, reflected; initial value and final
// xor 0xFFFFFFFF): "123456789" gives 0xE3069283. Uses the processor's CRC
// instruction where there is one.
std::uint32_t Crc32c(std::span<const std::uint8_t> data) noexcept;
// The table-driven form, used where the processor has no CRC instruction.
std::uint32_t Crc32cPortable(std::span<const std::uint8_t> data) noexcept;

}  // namespace vanta::engine
