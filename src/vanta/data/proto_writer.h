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
        DemandSmall(5);
        PutVarint32(value);
    }
    // Negative values take the ten-byte form of the sign-extended value.
    void WriteInt32(std::int32_t value) {
        if (value >= 0) {
            DemandSmall(5);
            PutVarint32(static_cast<std::uint32_t>(value));
        } else {
            DemandSmall(10);
            PutVarint(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
        }
    }
    void WriteSInt32(std::int32_t value) {
        DemandSmall(5);
        PutVarint32((static_cast<std::uint32_t>(value) << 1) ^ static_cast<std::uint32_t>(value >> 31));
    }
    void WriteUInt64(std::uint64_t value) {
        DemandSmall(10);
        PutVarint(value);
    }
    void WriteInt64(std::int64_t value) { WriteUInt64(static_cast<std::uint64_t>(value)); }
    void WriteSInt64(std::int64_t value) {
        WriteUInt64((static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63));
    }
    void WriteBoolean(bool value) { WriteUInt32(value ? 1u : 0u); }
    void WriteFixed32(std::int32_t value) {
        DemandSmall(4);
        PutLittle(static_cast<std::uint32_t>(value));
    }
    void WriteFixed64(std::int64_t value) {
        DemandSmall(8);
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
        if (n <= 32 && m_Cur < m_Slack) [[likely]] {
            // Short strings (names, keys): a one-byte length and an inline copy.
            std::uint8_t* p = m_Cur;
            *p++ = static_cast<std::uint8_t>(n);
            CopyShort(p, value.data(), n);
            m_Cur = p + n;
            return;
        }
        const std::size_t room = std::size_t(m_End - m_Cur);
        // Written so that no size can wrap around.
        if (room >= 5 && n <= room - 5) {
            // Room already: no growth can move a source inside our own buffer, and
            // such a source lies wholly before the cursor, so the copy cannot overlap.
            std::uint8_t* p = EncodeVarint32(m_Cur, static_cast<std::uint32_t>(n));
            if (n) std::memcpy(p, value.data(), n);
            m_Cur = p + n;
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
    // Room of at least kSlack bytes is the usual case: one compare of the cursor
    // with m_Slack (kSlack before the end, or the buffer start when the buffer is
    // smaller) settles it for every fixed-size write; the exact DemandSpace rule
    // decides only near the end.
    static constexpr int kSlack = 40;
    void DemandSmall(int size) {
        if (m_Cur < m_Slack) [[likely]] return;
        DemandSpace(size);
    }
    void SetBuffer(std::unique_ptr<std::uint8_t[]> buffer, int used, int cap) {
        m_Buffer = std::move(buffer);
        m_Cur = m_Buffer.get() + used;
        m_End = m_Buffer.get() + cap;
        m_Slack = m_Buffer.get() + (cap >= kSlack ? cap - kSlack + 1 : 0);
    }
    void Grow(int size);
    // Copies n <= 32 bytes with a few word moves instead of a call; every load
    // comes before the stores, so the source may lie in our own buffer.
    static void CopyShort(std::uint8_t* d, const std::uint8_t* s, std::size_t n) {
        if (n > 16) {
            std::uint64_t a[2], b[2];
            std::memcpy(a, s, 16);
            std::memcpy(b, s + n - 16, 16);
            std::memcpy(d, a, 16);
            std::memcpy(d + n - 16, b, 16);
        } else if (n >= 8) {
            std::uint64_t a, b;
            std::memcpy(&a, s, 8);
            std::memcpy(&b, s + n - 8, 8);
            std::memcpy(d, &a, 8);
            std::memcpy(d + n - 8, &b, 8);
        } else if (n >= 4) {
            std::uint32_t a, b;
            std::memcpy(&a, s, 4);
            std::memcpy(&b, s + n - 4, 4);
            std::memcpy(d, &a, 4);
            std::memcpy(d + n - 4, &b, 4);
        } else if (n) {
            const std::uint8_t a = s[0], b = s[n / 2], c = s[n - 1];
            d[0] = a;
            d[n / 2] = b;
            d[n - 1] = c;
        }
    }
    void WriteBytesSlow(std::span<const std::uint8_t> value);
    template <class T>
    void PutVarint(T value) {
        std::uint8_t* p = m_Cur;
        // Tags, lengths and small numbers: the one-byte form falls straight through.
        if (value < 0x80) [[likely]] {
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
    // 32-bit varints (after DemandSpace(5)): a byte a step, the cursor in a local.
    static std::uint8_t* EncodeVarint32(std::uint8_t* p, std::uint32_t value) {
        while (value >= 0x80) {
            *p++ = static_cast<std::uint8_t>(value | 0x80);
            value >>= 7;
        }
        *p++ = static_cast<std::uint8_t>(value);
        return p;
    }
    void PutVarint32(std::uint32_t value) { m_Cur = EncodeVarint32(m_Cur, value); }
    template <class T>
    void PutLittle(T value) {
        if constexpr (std::endian::native == std::endian::big) {
            if constexpr (sizeof value == 4) value = __builtin_bswap32(value);
            else value = __builtin_bswap64(value);
        }
        // Through a local: the store may alias m_Cur as far as the compiler knows.
        std::uint8_t* p = m_Cur;
        std::memcpy(p, &value, sizeof value);
        m_Cur = p + sizeof value;
    }

    std::unique_ptr<std::uint8_t[]> m_Buffer;
    std::uint8_t* m_Cur = nullptr;
    std::uint8_t* m_End = nullptr;
    std::uint8_t* m_Slack = nullptr;
};

}  // namespace vanta
