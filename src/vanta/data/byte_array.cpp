#include "vanta/data/byte_array.h"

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

ByteArray::ByteArray(int capacity) {
    if (capacity < 0) capacity = 0;
    if (capacity > 0) m_Buffer = std::make_unique<std::uint8_t[]>(std::size_t(capacity));
    m_Capacity = capacity;
}

ByteArray::ByteArray(const ByteArray& other)
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Endian(other.m_Endian) {
    if (m_Capacity > 0) {
        m_Buffer = std::make_unique<std::uint8_t[]>(std::size_t(m_Capacity));
        std::memcpy(m_Buffer.get(), other.m_Buffer.get(), std::size_t(m_Capacity));
    }
}

ByteArray& ByteArray::operator=(const ByteArray& other) {
    if (this != &other) *this = ByteArray(other);
    return *this;
}

ByteArray::ByteArray(ByteArray&& other) noexcept
    : m_Length(other.m_Length), m_Position(other.m_Position), m_Capacity(other.m_Capacity),
      m_Buffer(std::move(other.m_Buffer)), m_Endian(other.m_Endian) {
    other.m_Length = other.m_Position = other.m_Capacity = 0;
}

ByteArray& ByteArray::operator=(ByteArray&& other) noexcept {
    if (this != &other) {
        m_Length = other.m_Length;
        m_Position = other.m_Position;
        m_Capacity = other.m_Capacity;
        m_Buffer = std::move(other.m_Buffer);
        m_Endian = other.m_Endian;
        other.m_Length = other.m_Position = other.m_Capacity = 0;
    }
    return *this;
}

ByteArray::~ByteArray() = default;

void ByteArray::set_length(int value) { CheckCapacity(value < 0 ? 0 : value); }

void ByteArray::CheckCapacity(int size) {
    if (size < 0) size = 0;
    if (m_Capacity < size) {
        long long cap = std::max<long long>({size, 256, 2LL * m_Capacity});
        if (cap > 0x7FFFFFFF) cap = 0x7FFFFFFF;
        auto buffer = std::make_unique<std::uint8_t[]>(std::size_t(cap));  // zeroed
        if (m_Length > 0) std::memcpy(buffer.get(), m_Buffer.get(), std::size_t(m_Length));
        m_Buffer = std::move(buffer);
        m_Capacity = int(cap);
    } else if (size > m_Length) {
        // Bytes beyond an earlier, longer length must not reappear.
        std::memset(m_Buffer.get() + m_Length, 0, std::size_t(size - m_Length));
    }
    m_Length = size;
}

// A write in the middle overwrites in place: the bytes after it stay (patching a
// length prefix after the body must not cut the body off).
void ByteArray::GrowForWrite(int end) {
    if (end > m_Length) CheckCapacity(end);
}

void ByteArray::Skip(int count) {
    long long p = static_cast<long long>(m_Position) + count;
    m_Position = static_cast<int>(std::clamp<long long>(p, 0, 0x7FFFFFFF));
}

void ByteArray::Clear() {
    m_Buffer.reset();
    m_Capacity = m_Length = m_Position = 0;
}

Bytes ByteArray::ToArray() const { return Bytes(m_Buffer.get(), m_Buffer.get() + m_Length); }

void ByteArray::Move(int srcOffset, int dstOffset, int length) {
    if (srcOffset < 0) ThrowNegative("srcOffset");
    if (dstOffset < 0) ThrowNegative("dstOffset");
    if (length < 0) ThrowNegative("length");
    if (srcOffset > m_Length || length > m_Length - srcOffset) ThrowInvalidOffLen();
    if (length == 0) return;
    const int end = AddSize(dstOffset, length);
    if (end > m_Length) CheckCapacity(end);
    std::memmove(m_Buffer.get() + dstOffset, m_Buffer.get() + srcOffset, std::size_t(length));
}

void ByteArray::ReadByteArray(ByteArray* target) {
    if (!target) ThrowNullBuffer("bytes");
    ReadByteArray(target, 0, bytesAvailable());
}

void ByteArray::ReadByteArray(ByteArray* target, int offset) {
    ReadByteArray(target, offset, bytesAvailable());
}

void ByteArray::ReadByteArray(ByteArray* target, int offset, int length) {
    if (!target) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (length < 0) ThrowNegative("length");
    if (length == 0) return;
    RequireAvailable(length);
    const int end = AddSize(offset, length);
    if (target == this) {
        // Reading into ourselves: copy out first, the target may grow.
        Bytes tmp(m_Buffer.get() + m_Position, m_Buffer.get() + m_Position + length);
        m_Position += length;
        if (end > m_Length) CheckCapacity(end);
        std::memcpy(m_Buffer.get() + offset, tmp.data(), tmp.size());
        return;
    }
    if (end > target->m_Length) target->CheckCapacity(end);
    std::memcpy(target->m_Buffer.get() + offset, m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
}

void ByteArray::WriteByteArray(const ByteArray* source) {
    if (!source) ThrowNullBuffer("bytes");
    WriteByteArray(source, 0, source->m_Length);
}

void ByteArray::WriteByteArray(const ByteArray* source, int offset) {
    if (!source) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (offset > source->m_Length) ThrowInvalidOffLen();
    WriteByteArray(source, offset, source->m_Length - offset);
}

void ByteArray::WriteByteArray(const ByteArray* source, int offset, int length) {
    CheckRange(source != nullptr, source ? std::size_t(source->m_Length) : 0, offset, length);
    if (length == 0) return;
    WriteRaw(source->m_Buffer.get() + offset, length);
}

void ByteArray::WriteRaw(const void* src, int size) {
    const auto* s = static_cast<const std::uint8_t*>(src);
    const int end = AddSize(m_Position, size);
    if (m_Buffer && s >= m_Buffer.get() && s < m_Buffer.get() + m_Capacity) {
        // Source inside our own storage: growing or zero-filling may touch it.
        Bytes copy(s, s + size);
        GrowForWrite(end);
        std::memcpy(m_Buffer.get() + m_Position, copy.data(), copy.size());
    } else {
        GrowForWrite(end);
        std::memmove(m_Buffer.get() + m_Position, s, std::size_t(size));
    }
    m_Position = end;
}

void ByteArray::WriteOrdered(const void* src, int width) {
    const int end = AddSize(m_Position, width);
    GrowForWrite(end);
    std::uint8_t* dst = m_Buffer.get() + m_Position;
    if (NeedsSwap(m_Endian)) {
        const auto* s = static_cast<const std::uint8_t*>(src);
        for (int i = 0; i < width; ++i) dst[i] = s[width - 1 - i];
    } else {
        std::memcpy(dst, src, std::size_t(width));
    }
    m_Position = end;
}

void ByteArray::RequireAvailable(int size) const {
    if (size > bytesAvailable()) ThrowBytesAvailable();
}

void ByteArray::ReadOrdered(void* dst, int width) {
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

bool ByteArray::ReadBoolean() { return ReadUnsignedByte() != 0; }

std::int8_t ByteArray::ReadByte() { return static_cast<std::int8_t>(ReadUnsignedByte()); }

std::uint8_t ByteArray::ReadUnsignedByte() {
    RequireAvailable(1);
    return m_Buffer[std::size_t(m_Position++)];
}

std::int16_t ByteArray::ReadShort() {
    std::int16_t v;
    ReadOrdered(&v, 2);
    return v;
}

std::uint16_t ByteArray::ReadUnsignedShort() { return static_cast<std::uint16_t>(ReadShort()); }

std::int32_t ByteArray::ReadInt() {
    std::int32_t v;
    ReadOrdered(&v, 4);
    return v;
}

std::uint32_t ByteArray::ReadUnsignedInt() { return static_cast<std::uint32_t>(ReadInt()); }

std::int64_t ByteArray::ReadLong() {
    std::int64_t v;
    ReadOrdered(&v, 8);
    return v;
}

std::uint64_t ByteArray::ReadUnsignedLong() { return static_cast<std::uint64_t>(ReadLong()); }

float ByteArray::ReadFloat() {
    float v;
    ReadOrdered(&v, 4);
    return v;
}

double ByteArray::ReadDouble() {
    double v;
    ReadOrdered(&v, 8);
    return v;
}

std::string ByteArray::ReadMultiByte(int length, std::string_view encoding) {
    const TextEncoding enc = ParseEncoding(encoding);
    if (length < 0) ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};  // the position may lie past an empty buffer
    std::string s = DecodeText(m_Buffer.get() + m_Position, std::size_t(length), enc);
    m_Position += length;
    return s;
}

std::string ByteArray::ReadUTFBytes(int length) {
    if (length < 0) ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};
    std::string s = Utf8FromBytes(m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
    return s;
}

std::string ByteArray::ReadUTF() {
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

void ByteArray::ReadBytes(Bytes* bytes) {
    if (!bytes) ThrowNullBuffer("bytes");
    ReadBytes(bytes, 0, int(std::min<std::size_t>(bytes->size(), std::size_t(bytesAvailable()))));
}

void ByteArray::ReadBytes(Bytes* bytes, int offset) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (std::size_t(offset) > bytes->size()) ThrowInvalidOffLen();
    const std::size_t room = bytes->size() - std::size_t(offset);
    ReadBytes(bytes, offset, int(std::min<std::size_t>(room, std::size_t(bytesAvailable()))));
}

void ByteArray::ReadBytes(Bytes* bytes, int offset, int length) {
    CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length <= 0) return;
    RequireAvailable(length);
    std::memcpy(bytes->data() + offset, m_Buffer.get() + m_Position, std::size_t(length));
    m_Position += length;
}

// --- writes

void ByteArray::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

void ByteArray::WriteByte(int value) {
    const auto b = static_cast<std::uint8_t>(value);
    WriteOrdered(&b, 1);
}

void ByteArray::WriteShort(int value) {
    const auto v = static_cast<std::int16_t>(value);
    WriteOrdered(&v, 2);
}

void ByteArray::WriteInt(std::int32_t value) { WriteOrdered(&value, 4); }

void ByteArray::WriteLong(std::int64_t value) { WriteOrdered(&value, 8); }

void ByteArray::WriteFloat(float value) { WriteOrdered(&value, 4); }

void ByteArray::WriteDouble(double value) { WriteOrdered(&value, 8); }

void ByteArray::WriteMultiByte(std::string_view value, std::string_view encoding) {
    const std::string bytes = EncodeText(value, ParseEncoding(encoding));
    if (bytes.size() > 0x7FFFFFFF) ThrowTooLarge();
    if (!bytes.empty()) WriteRaw(bytes.data(), int(bytes.size()));
}

void ByteArray::WriteUTFBytes(std::string_view value) {
    if (value.size() > 0x7FFFFFFF) ThrowTooLarge();
    if (!value.empty()) WriteRaw(value.data(), int(value.size()));
}

void ByteArray::WriteUTF(std::string_view value) {
    if (value.size() > 0xFFFF)
        throw ArgumentException("WriteUTF: the UTF-8 form is " + std::to_string(value.size()) +
                                    " bytes long; at most 65535 fit the length prefix.",
                                "value");
    const int n = int(value.size());
    WriteShort(n);
    if (n > 0) WriteRaw(value.data(), n);
}

void ByteArray::WriteBytes(const Bytes* bytes) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (bytes->size() > 0x7FFFFFFF) ThrowTooLarge();
    WriteBytes(bytes, 0, int(bytes->size()));
}

void ByteArray::WriteBytes(const Bytes* bytes, int offset) {
    if (!bytes) ThrowNullBuffer("bytes");
    if (offset < 0) ThrowNegative("offset");
    if (std::size_t(offset) > bytes->size()) ThrowInvalidOffLen();
    const std::size_t n = bytes->size() - std::size_t(offset);
    if (n > 0x7FFFFFFF) ThrowTooLarge();
    WriteBytes(bytes, offset, int(n));
}

void ByteArray::WriteBytes(const Bytes* bytes, int offset, int length) {
    CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length == 0) return;
    WriteRaw(bytes->data() + offset, length);
}

void ByteArray::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > 0x7FFFFFFF) ThrowTooLarge();
    WriteRaw(bytes.data(), int(bytes.size()));
}

}  // namespace vanta
