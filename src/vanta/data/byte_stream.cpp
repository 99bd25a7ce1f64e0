#include "vanta/data/byte_stream.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "vanta/data/data_detail.h"

namespace vanta {

using namespace data_detail;

namespace {

constexpr bool kHostLittle = std::endian::native == std::endian::little;

inline bool NeedsSwap(Endian e) { return (e == Endian::LittleEndian) != kHostLittle; }

}  // namespace

ByteStream::ByteStream(int capacity) {
    if (capacity < 0) capacity = 0;
    if (capacity > 0) m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(capacity));
    m_Capacity = capacity;
    m_Allocated = capacity;
}

ByteStream::ByteStream(const ByteStream& other)
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Endian(other.m_Endian), m_Allocated(other.m_Capacity) {
    if (m_Capacity > 0) {
        m_Buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(m_Capacity));
        if (m_Length > 0) std::memcpy(m_Buffer.get(), other.m_Buffer.get(), std::size_t(m_Length));
    }
}

ByteStream& ByteStream::operator=(const ByteStream& other) {
    if (this != &other) *this = ByteStream(other);
    return *this;
}

ByteStream::ByteStream(ByteStream&& other) noexcept
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Buffer(std::move(other.m_Buffer)), m_Endian(other.m_Endian), m_Allocated(other.m_Allocated) {
    other.m_Length = other.m_Position = other.m_Capacity = other.m_Allocated = 0;
}

ByteStream& ByteStream::operator=(ByteStream&& other) noexcept {
    if (this != &other) {
        m_Length = other.m_Length;
        m_Position = other.m_Position;
        m_Capacity = other.m_Capacity;
        m_Buffer = std::move(other.m_Buffer);
        m_Endian = other.m_Endian;
        m_Allocated = other.m_Allocated;
        other.m_Length = other.m_Position = other.m_Capacity = other.m_Allocated = 0;
    }
    return *this;
}

ByteStream::~ByteStream() = default;

Bytes ByteStream::ToArray() const {
    return Bytes(m_Buffer.get(), m_Buffer.get() + m_Length);
}

void ByteStream::Clear(bool cleanup) {
    if (cleanup) {
        m_Buffer.reset();
        m_Allocated = 0;
    }
    m_Capacity = m_Length = m_Position = 0;
}

void ByteStream::Skip(int count) {
    long long p = static_cast<long long>(m_Position) + count;
    m_Position = static_cast<int>(std::clamp<long long>(p, 0, m_Length));
}

int ByteStream::Find(std::uint8_t b) const {
    if (m_Position >= m_Length) return -1;
    const auto* start = m_Buffer.get() + m_Position;
    const void* hit = std::memchr(start, b, std::size_t(m_Length - m_Position));
    return hit ? int(static_cast<const std::uint8_t*>(hit) - start) : -1;
}

void ByteStream::Reserve(int size) {
    const int need = AddSize(m_Length, size);
    if (m_Capacity >= need) return;
    const int unread = m_Length - m_Position;
    if (m_Position > 0) {
        // Compact: consumed bytes go only when a write needs their room.
        if (unread > 0) std::memmove(m_Buffer.get(), m_Buffer.get() + m_Position, std::size_t(unread));
        m_Length = unread;
        m_Position = 0;
    }
    if (m_Capacity - unread >= size) return;
    const long long blocks = (static_cast<long long>(size) + 255) / 256;
    const long long grown = m_Capacity + blocks * 256;
    if (grown > 0x7FFFFFFF) ThrowTooLarge();
    const int cap = static_cast<int>(grown);
    if (cap <= m_Allocated) {
        // Storage kept by Clear(false) is large enough: reuse it.
        m_Capacity = cap;
        return;
    }
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::size_t(cap));
    if (unread > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(unread));
    m_Buffer = std::move(buffer);
    m_Capacity = m_Allocated = cap;
}

void ByteStream::Append(const void* src, int size) {
    if (size <= 0) return;
    const auto* s = static_cast<const std::uint8_t*>(src);
    if (m_Buffer && s >= m_Buffer.get() && s < m_Buffer.get() + m_Allocated) {
        // Source inside our own storage: making room may move it.
        Bytes copy(s, s + size);
        Reserve(size);
        std::memcpy(m_Buffer.get() + m_Length, copy.data(), std::size_t(size));
        m_Length += size;
        return;
    }
    Reserve(size);
    std::memcpy(m_Buffer.get() + m_Length, src, std::size_t(size));
    m_Length += size;
}

void ByteStream::AppendOrdered(const void* src, int width) {
    Reserve(width);
    std::uint8_t* dst = m_Buffer.get() + m_Length;
    if (NeedsSwap(m_Endian)) {
        const auto* s = static_cast<const std::uint8_t*>(src);
        for (int i = 0; i < width; ++i) dst[i] = s[width - 1 - i];
    } else {
        std::memcpy(dst, src, std::size_t(width));
    }
    m_Length += width;
}

void ByteStream::RequireAvailable(int size) const {
    if (size > m_Length - m_Position) ThrowBytesAvailable();
}

void ByteStream::ReadOrdered(void* dst, int width) {
    RequireAvailable(width);
    const std::uint8_t* src = m_Buffer.get() + m_Position;
    if (NeedsSwap(m_Endian)) {
        auto* d = static_cast<std::uint8_t*>(dst);
        for (int i = 0; i < width; ++i) d[i] = src[width - 1 - i];
    } else {
        std::memcpy(dst, src, std::size_t(width));
    }
    m_Position += width;
}

// --- reads

bool ByteStream::ReadBoolean() { return ReadUnsignedByte() != 0; }

std::int8_t ByteStream::ReadByte() { return static_cast<std::int8_t>(ReadUnsignedByte()); }

std::uint8_t ByteStream::ReadUnsignedByte() {
    RequireAvailable(1);
    return m_Buffer[std::size_t(m_Position++)];
}

std::int16_t ByteStream::ReadShort() {
    std::int16_t v;
    ReadOrdered(&v, 2);
    return v;
}

std::uint16_t ByteStream::ReadUnsignedShort() { return static_cast<std::uint16_t>(ReadShort()); }

std::int32_t ByteStream::ReadInt() {
    std::int32_t v;
    ReadOrdered(&v, 4);
    return v;
}

std::uint32_t ByteStream::ReadUnsignedInt() { return static_cast<std::uint32_t>(ReadInt()); }

std::int64_t ByteStream::ReadLong() {
    std::int64_t v;
    ReadOrdered(&v, 8);
    return v;
}

std::uint64_t ByteStream::ReadUnsignedLong() { return static_cast<std::uint64_t>(ReadLong()); }

float ByteStream::ReadFloat() {
    float v;
    ReadOrdered(&v, 4);
    return v;
}

double ByteStream::ReadDouble() {
    double v;
    ReadOrdered(&v, 8);
    return v;
}

std::string ByteStream::ReadMultiByte(int length, std::string_view encoding) {
    const TextEncoding enc = ParseEncoding(encoding);
    if (length < 0) ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};  // the position may lie past an empty buffer
    std::string s = DecodeText(m_Buffer.get() + m_Position, std::size_t(length), enc);
    m_Position += length;
    return s;
}

std::string ByteStream::ReadUTFBytes(int length) {
    if (length < 0) ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};
    std::string s = Utf8FromBytes(m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
    return s;
}

std::string ByteStream::ReadUTF() {
    const int start = m_Position;
    const int n = ReadUnsignedShort();
    if (n > bytesAvailable()) {
        m_Position = start;
        ThrowBytesAvailable();
    }
    if (n == 0) return {};
    std::string s = Utf8FromBytes(m_Buffer.get() + m_Position, std::size_t(n));
    m_Position += n;
    return s;
}

void ByteStream::ReadBytes(Bytes* bytes) {
    if (!bytes) ThrowNullBuffer("bytes");
    ReadBytes(bytes, 0, std::min(int(std::min<std::size_t>(bytes->size(), 0x7FFFFFFF)), bytesAvailable()));
}

void ByteStream::ReadBytes(Bytes* bytes, int offset) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (std::size_t(offset) > bytes->size()) ThrowInvalidOffLen();
    const std::size_t room = bytes->size() - std::size_t(offset);
    ReadBytes(bytes, offset, int(std::min<std::size_t>(room, std::size_t(bytesAvailable()))));
}

void ByteStream::ReadBytes(Bytes* bytes, int offset, int length) {
    CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length <= 0) return;
    RequireAvailable(length);
    std::memcpy(bytes->data() + offset, m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
}

int ByteStream::ReadBytes(std::span<std::uint8_t> out) {
    const int n = int(std::min<std::size_t>(out.size(), std::size_t(bytesAvailable())));
    if (n > 0) {
        std::memcpy(out.data(), m_Buffer.get() + m_Position, std::size_t(n));
        m_Position += n;
    }
    return n;
}

// --- writes

void ByteStream::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void ByteStream::WriteByte(int value) {
    Reserve(1);
    m_Buffer[std::size_t(m_Length++)] = static_cast<std::uint8_t>(value);
}

void ByteStream::WriteShort(int value) {
    const auto v = static_cast<std::int16_t>(value);
    AppendOrdered(&v, 2);
}

void ByteStream::WriteInt(std::int32_t value) { AppendOrdered(&value, 4); }

void ByteStream::WriteLong(std::int64_t value) { AppendOrdered(&value, 8); }

void ByteStream::WriteFloat(float value) { AppendOrdered(&value, 4); }

void ByteStream::WriteDouble(double value) { AppendOrdered(&value, 8); }

void ByteStream::WriteMultiByte(std::string_view value, std::string_view encoding) {
    const std::string bytes = EncodeText(value, ParseEncoding(encoding));
    if (bytes.size() > 0x7FFFFFFF) ThrowTooLarge();
    Append(bytes.data(), int(bytes.size()));
}

void ByteStream::WriteUTFBytes(std::string_view value) {
    if (value.size() > 0x7FFFFFFF) ThrowTooLarge();
    Append(value.data(), int(value.size()));
}

void ByteStream::WriteUTF(std::string_view value) {
    // A longer string cannot be described by the 16-bit prefix; writing only its low
    // bits would desynchronise every later read.
    if (value.size() > 0xFFFF)
        throw ArgumentException("WriteUTF: the UTF-8 form is " + std::to_string(value.size()) +
                                    " bytes long; at most 65535 fit the length prefix.",
                                "value");
    const int n = int(value.size());
    Reserve(n + 2);
    WriteShort(n);
    Append(value.data(), n);
}

void ByteStream::WriteBytes(const Bytes* bytes) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (bytes->size() > 0x7FFFFFFF) ThrowTooLarge();
    WriteBytes(bytes, 0, int(bytes->size()));
}

void ByteStream::WriteBytes(const Bytes* bytes, int offset) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (std::size_t(offset) > bytes->size()) ThrowInvalidOffLen();
    const std::size_t n = bytes->size() - std::size_t(offset);
    if (n > 0x7FFFFFFF) ThrowTooLarge();
    WriteBytes(bytes, offset, int(n));
}

void ByteStream::WriteBytes(const Bytes* bytes, int offset, int length) {
    CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length == 0) return;
    Append(bytes->data() + offset, length);
}

void ByteStream::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > 0x7FFFFFFF) ThrowTooLarge();
    Append(bytes.data(), int(bytes.size()));
}

}  // namespace vanta
