// Member definitions of DataBuffer; included only by byte_stream.cpp and
// byte_array.cpp, each instantiating it for its own class.
#pragma once

#include <algorithm>
#include <bit>
#include <cstring>

#include "vanta/data/byte_buffer.h"
#include "vanta/data/data_detail.h"

namespace vanta {

namespace data_detail {

// True when the wanted order differs from the host's. On a little-endian host LittleEndian gives
// true != true, so no swap; the other order gives false != true, and the bytes are reversed.
inline bool NeedsSwap(Endian e) {
    return (e == Endian::LittleEndian) != (std::endian::native == std::endian::little);
}

// Copies `width` bytes, reversing them when `swap`.
inline void CopyOrdered(void* dst, const void* src, int width, bool swap) {
    if (swap) {
        auto* d = static_cast<std::uint8_t*>(dst);
        const auto* s = static_cast<const std::uint8_t*>(src);
        // Width 4 turns 01 02 03 04 into 04 03 02 01. The two buffers must not overlap, or bytes
        // would be overwritten before they are read.
        for (int i = 0; i < width; ++i) d[i] = s[width - 1 - i];
    } else {
        std::memcpy(dst, src, std::size_t(width));
    }
}

}  // namespace data_detail

template <class D>
void DataBuffer<D>::RequireAvailable(int size) const {
    // A negative size would pass this comparison, so ReadMultiByte and ReadUTFBytes reject one
    // before they call it.
    if (size > self().bytesAvailable()) data_detail::ThrowBytesAvailable();
}

// Shared path of the 2, 4 and 8 byte reads. The check comes first and Consume last, so a read that
// throws leaves the cursor on the same value.
template <class D>
void DataBuffer<D>::ReadOrdered(void* dst, int width) {
    RequireAvailable(width);
    data_detail::CopyOrdered(dst, self().ReadCursor(), width, data_detail::NeedsSwap(self().endian()));
    self().Consume(width);
}

// WriteCursor must come first: in ByteStream it makes room and may move the storage, so the
// pointer is taken afresh for each value. The bytes count as written only after Commit.
template <class D>
void DataBuffer<D>::WriteOrdered(const void* src, int width) {
    std::uint8_t* dst = self().WriteCursor(width);
    data_detail::CopyOrdered(dst, src, width, data_detail::NeedsSwap(self().endian()));
    self().Commit(width);
}

// --- reads

template <class D>
bool DataBuffer<D>::ReadBoolean() { return ReadUnsignedByte() != 0; }

template <class D>
std::int8_t DataBuffer<D>::ReadByte() { return static_cast<std::int8_t>(ReadUnsignedByte()); }

template <class D>
std::uint8_t DataBuffer<D>::ReadUnsignedByte() {
    RequireAvailable(1);
    const std::uint8_t b = *self().ReadCursor();
    self().Consume(1);
    return b;
}

template <class D>
std::int16_t DataBuffer<D>::ReadShort() {
    std::int16_t v;
    ReadOrdered(&v, 2);
    return v;
}

// The cast undoes the sign: bytes holding 0xFFFE are -2 in ReadShort and 65534 here.
template <class D>
std::uint16_t DataBuffer<D>::ReadUnsignedShort() { return static_cast<std::uint16_t>(ReadShort()); }

template <class D>
std::int32_t DataBuffer<D>::ReadInt() {
    std::int32_t v;
    ReadOrdered(&v, 4);
    return v;
}

template <class D>
std::uint32_t DataBuffer<D>::ReadUnsignedInt() { return static_cast<std::uint32_t>(ReadInt()); }

template <class D>
std::int64_t DataBuffer<D>::ReadLong() {
    std::int64_t v;
    ReadOrdered(&v, 8);
    return v;
}

template <class D>
std::uint64_t DataBuffer<D>::ReadUnsignedLong() { return static_cast<std::uint64_t>(ReadLong()); }

template <class D>
float DataBuffer<D>::ReadFloat() {
    float v;
    ReadOrdered(&v, 4);
    return v;
}

template <class D>
double DataBuffer<D>::ReadDouble() {
    double v;
    ReadOrdered(&v, 8);
    return v;
}

// length counts encoded bytes, not characters. The cursor moves only after decoding, so an
// exception from DecodeText leaves the text unread.
template <class D>
std::string DataBuffer<D>::ReadMultiByte(int length, std::string_view encoding) {
    const data_detail::TextEncoding enc = data_detail::ParseEncoding(encoding);
    if (length < 0) data_detail::ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};  // the position may lie past an empty buffer
    std::string s = data_detail::DecodeText(self().ReadCursor(), std::size_t(length), enc);
    self().Consume(length);
    return s;
}

template <class D>
std::string DataBuffer<D>::ReadUTFBytes(int length) {
    if (length < 0) data_detail::ThrowNegative("length");
    RequireAvailable(length);
    if (length == 0) return {};
    std::string s = data_detail::Utf8FromBytes(self().ReadCursor(), std::size_t(length));
    self().Consume(length);
    return s;
}

template <class D>
std::string DataBuffer<D>::ReadUTF() {
    // Check the whole record before moving: a short body leaves the cursor on the prefix.
    RequireAvailable(2);
    std::uint16_t n;
    // Copied without Consume; ReadUnsignedShort would already have moved the cursor past the
    // prefix.
    data_detail::CopyOrdered(&n, self().ReadCursor(), 2, data_detail::NeedsSwap(self().endian()));
    // The prefix is still counted as available, hence the 2. With 6 bytes left and n = 5, 5 > 4
    // throws and the prefix can be read again later.
    if (int(n) > self().bytesAvailable() - 2) data_detail::ThrowBytesAvailable();
    self().Consume(2);
    if (n == 0) return {};
    std::string s = data_detail::Utf8FromBytes(self().ReadCursor(), std::size_t(n));
    self().Consume(n);
    return s;
}

// Fills from index 0 and never resizes the array. If the stream holds less, the rest of the array
// keeps its old bytes and nothing is thrown.
template <class D>
void DataBuffer<D>::ReadBytes(Bytes* bytes) {
    if (!bytes) data_detail::ThrowNullBuffer("bytes");
    ReadBytes(bytes, 0, int(std::min<std::size_t>(bytes->size(), std::size_t(self().bytesAvailable()))));
}

template <class D>
void DataBuffer<D>::ReadBytes(Bytes* bytes, int offset) {
    if (!bytes) data_detail::ThrowNullBuffer("bytes");
    if (offset < 0) data_detail::ThrowNegative("offset");
    // An offset equal to the size is allowed and leaves room 0. An array of 10 with offset 4 and
    // 20 bytes available takes 6.
    if (std::size_t(offset) > bytes->size()) data_detail::ThrowInvalidOffLen();
    const std::size_t room = bytes->size() - std::size_t(offset);
    ReadBytes(bytes, offset, int(std::min<std::size_t>(room, std::size_t(self().bytesAvailable()))));
}

// Unlike the two shorter forms, an explicit length is all or nothing: too few available bytes
// throw before the array is touched.
template <class D>
void DataBuffer<D>::ReadBytes(Bytes* bytes, int offset, int length) {
    data_detail::CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length <= 0) return;
    RequireAvailable(length);
    std::memcpy(bytes->data() + offset, self().ReadCursor(), std::size_t(length));
    self().Consume(length);
}

// --- writes

template <class D>
void DataBuffer<D>::WriteBoolean(bool value) { WriteByte(value ? 1 : 0); }

// Keeps the low 8 bits: 300 is stored as 44 and -1 as 0xFF.
template <class D>
void DataBuffer<D>::WriteByte(int value) {
    *self().WriteCursor(1) = static_cast<std::uint8_t>(value);
    self().Commit(1);
}

template <class D>
void DataBuffer<D>::WriteShort(int value) {
    // Narrow first, then take the address: the first two bytes of an int would be the wrong half
    // on a big-endian host. Values up to 65535 keep their 16 bits, which WriteUTF needs for its
    // prefix.
    const auto v = static_cast<std::int16_t>(value);
    WriteOrdered(&v, 2);
}

template <class D>
void DataBuffer<D>::WriteInt(std::int32_t value) { WriteOrdered(&value, 4); }

template <class D>
void DataBuffer<D>::WriteLong(std::int64_t value) { WriteOrdered(&value, 8); }

template <class D>
void DataBuffer<D>::WriteFloat(float value) { WriteOrdered(&value, 4); }

template <class D>
void DataBuffer<D>::WriteDouble(double value) { WriteOrdered(&value, 8); }

// Stores no length, so the reader must pass the encoded byte count to ReadMultiByte. The size is
// tested after encoding, because it may differ from value.size().
template <class D>
void DataBuffer<D>::WriteMultiByte(std::string_view value, std::string_view encoding) {
    const std::string bytes = data_detail::EncodeText(value, data_detail::ParseEncoding(encoding));
    if (bytes.size() > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    if (!bytes.empty()) self().WriteRaw(bytes.data(), int(bytes.size()));
}

template <class D>
void DataBuffer<D>::WriteUTFBytes(std::string_view value) {
    if (value.size() > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    if (!value.empty()) self().WriteRaw(value.data(), int(value.size()));
}

template <class D>
void DataBuffer<D>::WriteUTF(std::string_view value) {
    // A longer string cannot be described by the 16-bit prefix; writing only its low
    // bits would desynchronise every later read.
    if (value.size() > 0xFFFF)
        throw ArgumentException("WriteUTF: the UTF-8 form is " + std::to_string(value.size()) +
                                    " bytes long; at most 65535 fit the length prefix.",
                                "value");
    const int n = int(value.size());
    // Room for prefix and body is asked for together, so in ByteStream a failed allocation comes
    // before the prefix is written and none is left without its text.
    self().ReserveWrite(n + 2);
    WriteShort(n);
    if (n > 0) self().WriteRaw(value.data(), n);
}

template <class D>
void DataBuffer<D>::WriteBytes(const Bytes* bytes) {
    if (!bytes) data_detail::ThrowNullBuffer("bytes");
    if (bytes->size() > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    WriteBytes(bytes, 0, int(bytes->size()));
}

template <class D>
void DataBuffer<D>::WriteBytes(const Bytes* bytes, int offset) {
    if (!bytes) data_detail::ThrowNullBuffer("bytes");
    if (offset < 0) data_detail::ThrowNegative("offset");
    if (std::size_t(offset) > bytes->size()) data_detail::ThrowInvalidOffLen();
    const std::size_t n = bytes->size() - std::size_t(offset);
    // The limit applies to the tail, not the whole array, as only n becomes an int.
    if (n > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    WriteBytes(bytes, offset, int(n));
}

template <class D>
void DataBuffer<D>::WriteBytes(const Bytes* bytes, int offset, int length) {
    data_detail::CheckRange(bytes != nullptr, bytes ? bytes->size() : 0, offset, length);
    if (length == 0) return;
    self().WriteRaw(bytes->data() + offset, length);
}

template <class D>
void DataBuffer<D>::WriteBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return;
    if (bytes.size() > 0x7FFFFFFF) data_detail::ThrowTooLarge();
    self().WriteRaw(bytes.data(), int(bytes.size()));
}

}  // namespace vanta
