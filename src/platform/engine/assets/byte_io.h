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
#include "platform/engine/assets/uninit_allocator.h"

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

// Where a reader's bytes come from when they are not all in memory (a bundle
// read from its file). ReadAt fills `dst` with `n` bytes from `offset` or throws
// (FormatException for a file that ends early).
class ByteSource {
public:
    virtual void ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;

protected:
    ~ByteSource() = default;
};

class ByteReader {
public:
    // `what` names the data in error messages ("bundle 'ui.awb'").
    ByteReader(std::span<const std::uint8_t> data, std::string what)
        : m_Data(data), m_Size(data.size()), m_What(std::move(what)) {}
    // `size` bytes of `source` from `offset`, read as they are needed: small fields
    // through a window, blobs straight into their copy (CopyBlob). The checksum is
    // always tracked, since nothing else sees these bytes.
    ByteReader(ByteSource& source, std::uint64_t offset, std::uint64_t size, std::string what)
        : m_Size(size), m_What(std::move(what)), m_Source(&source), m_SourceOffset(offset), m_Tracking(true) {}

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
    // Views stay valid until the next read.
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
    // pieces right after they are copied (or read from the source), while they are
    // still in the cache, so a large blob is read from memory once.
    std::vector<std::uint8_t> CopyBlob() {
        const std::uint32_t n = U32();
        if (n > remaining()) Fail("the data is truncated");
        std::vector<std::uint8_t> out;
        const std::size_t inWindow = std::min<std::size_t>(n, m_Data.size() - m_Pos);
        const std::uint8_t* src = m_Data.data() + m_Pos;
        if (!m_Tracking) {
            out.assign(src, src + n);
            m_Pos += n;
            return out;
        }
        CatchUp();
        if (inWindow == n) {
            out.reserve(n);
            for (std::size_t at = 0; at < n;) {
                const std::size_t len = std::min(kPiece, n - at);
                out.insert(out.end(), src + at, src + at + len);
                m_Crc = Crc32cUpdate(m_Crc, std::span<const std::uint8_t>(out.data() + at, len));
                at += len;
            }
            m_Pos += n;
            m_CrcPos = m_Pos;
            return out;
        }
        // Past the window: the rest comes from the source straight into the copy.
        out.resize(n);
        std::memcpy(out.data(), src, inWindow);
        m_Crc = Crc32cUpdate(m_Crc, std::span<const std::uint8_t>(out.data(), inWindow));
        std::uint64_t from = m_SourceOffset + m_Base + m_Data.size();
        for (std::size_t at = inWindow; at < n;) {
            const std::size_t len = std::min(kDirectPiece, n - at);
            m_Source->ReadAt(from, out.data() + at, len);
            m_Crc = Crc32cUpdate(m_Crc, std::span<const std::uint8_t>(out.data() + at, len));
            at += len;
            from += len;
        }
        m_Base += m_Pos + n;
        m_Data = {};
        m_Pos = m_CrcPos = 0;
        return out;
    }
    // Checksums the data as it is read: Checksum() then gives the CRC-32C of the
    // whole span, so a body can be checked during its decoding instead of before.
    void TrackChecksum() noexcept {
        if (m_Source) return;  // tracked from the start
        m_Tracking = true;
        m_Crc = 0xFFFFFFFFu;
        m_CrcPos = 0;
    }
    // The CRC-32C of all the data, read to its end where decoding stopped early.
    std::uint32_t Checksum() {
        m_Crc = Crc32cUpdate(m_Crc, m_Data.subspan(m_CrcPos));
        m_CrcPos = m_Data.size();
        if (m_Source) {
            std::uint64_t at = m_Base + m_Data.size();
            m_Base += m_Pos;
            m_Pos = 0;
            m_Data = {};
            m_CrcPos = 0;
            while (at < m_Size) {
                const std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(kRefill, m_Size - at));
                m_Buffer.resize(std::max(m_Buffer.size(), len));
                m_Source->ReadAt(m_SourceOffset + at, m_Buffer.data(), len);
                m_Crc = Crc32cUpdate(m_Crc, std::span<const std::uint8_t>(m_Buffer.data(), len));
                at += len;
            }
        }
        return ~m_Crc;
    }
    std::size_t position() const noexcept { return static_cast<std::size_t>(m_Base) + m_Pos; }
    std::size_t remaining() const noexcept { return static_cast<std::size_t>(m_Size - m_Base) - m_Pos; }
    bool atEnd() const noexcept { return remaining() == 0; }
    const std::string& what() const noexcept { return m_What; }
    // Throws FormatException("<what>: <reason>.").
    [[noreturn]] void Fail(const std::string& reason) const { throw FormatException(m_What + ": " + reason + "."); }
    void ExpectEnd() const {
        if (!atEnd()) Fail(std::to_string(remaining()) + " unexpected bytes at the end");
    }

    // A first window from a source: small, as a blob that goes straight to its
    // copy may follow the leading fields.
    static constexpr std::size_t kFirstRead = 512;

private:
    static constexpr std::size_t kPiece = 32 * 1024;          // copied, then checksummed while in L1
    static constexpr std::size_t kDirectPiece = 256 * 1024;   // read, then checksummed while in L2
    static constexpr std::size_t kRefill = 64 * 1024;

    template <class T>
    T Get() {
        Need(sizeof(T));
        T v;
        std::memcpy(&v, m_Data.data() + m_Pos, sizeof(T));
        m_Pos += sizeof(T);
        return v;
    }
    void Need(std::size_t n) {
        if (n > m_Data.size() - m_Pos) Fetch(n);
    }
    // Slides the window on so that `n` bytes follow the position.
    void Fetch(std::size_t n) {
        if (n > remaining() || !m_Source) Fail("the data is truncated");
        CatchUp();
        const std::size_t keep = m_Data.size() - m_Pos;
        const std::size_t step = m_Base == 0 && m_Data.empty() ? kFirstRead : kRefill;
        const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(std::max(n, step), remaining()));
        if (m_Buffer.size() < want) {
            UninitVector<std::uint8_t> bigger(want);
            if (keep) std::memcpy(bigger.data(), m_Data.data() + m_Pos, keep);
            m_Buffer.swap(bigger);
        } else if (keep) {
            std::memmove(m_Buffer.data(), m_Data.data() + m_Pos, keep);
        }
        m_Source->ReadAt(m_SourceOffset + m_Base + m_Data.size(), m_Buffer.data() + keep, want - keep);
        m_Base += m_Pos;
        m_Data = std::span<const std::uint8_t>(m_Buffer.data(), want);
        m_Pos = 0;
        m_CrcPos = 0;
    }
    // Checksums what was read and not checksummed yet.
    void CatchUp() noexcept {
        if (!m_Tracking || m_Pos <= m_CrcPos) return;
        m_Crc = Crc32cUpdate(m_Crc, m_Data.subspan(m_CrcPos, m_Pos - m_CrcPos));
        m_CrcPos = m_Pos;
    }

    std::span<const std::uint8_t> m_Data;  // the window: all the data, or what was read of the source
    std::size_t m_Pos = 0;                 // in the window
    std::uint64_t m_Base = 0;              // where the window starts in the data
    std::uint64_t m_Size = 0;
    std::string m_What;
    ByteSource* m_Source = nullptr;
    std::uint64_t m_SourceOffset = 0;
    UninitVector<std::uint8_t> m_Buffer;   // the window's bytes when read from the source
    bool m_Tracking = false;
    std::uint32_t m_Crc = 0xFFFFFFFFu;
    std::size_t m_CrcPos = 0;              // in the window
};

// CRC-32C (Castagnoli polynomial 0x1EDC6F41, reflected; initial value and final
// xor 0xFFFFFFFF): "123456789" gives 0xE3069283. Uses the processor's CRC
// instruction where there is one.
std::uint32_t Crc32c(std::span<const std::uint8_t> data) noexcept;
// The table-driven form, used where the processor has no CRC instruction.
std::uint32_t Crc32cPortable(std::span<const std::uint8_t> data) noexcept;
// Each way of computing it, for tests and benchmarks: Crc32c uses the fastest
// available one. A way the processor lacks falls back to the table.
enum class Crc32cWay { Table, Instruction, Folding };
bool Crc32cWayAvailable(Crc32cWay way) noexcept;
std::uint32_t Crc32cUsing(Crc32cWay way, std::span<const std::uint8_t> data) noexcept;

}  // namespace vanta::engine
