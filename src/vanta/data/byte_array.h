// ByteArray: the random-access twin of ByteStream.
//
// It has a settable length and position; reads and writes happen at `position`.
// A write past the end makes the array `position + width` long (growing the
// storage to max(size, 256, 2 x capacity) when needed); a write in the middle
// overwrites in place and keeps the bytes after it. Bytes that a longer length
// uncovers read as 0. Reads, argument checks and byte order are those of ByteStream.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vanta/data/byte_buffer.h"
#include "vanta/data/bytes.h"

namespace vanta {

class ByteArray final : public DataBuffer<ByteArray> {
public:
    ByteArray() = default;
    // A negative capacity counts as 0.
    explicit ByteArray(int capacity);
    ByteArray(const ByteArray& other);
    ByteArray& operator=(const ByteArray& other);
    ByteArray(ByteArray&& other) noexcept;
    ByteArray& operator=(ByteArray&& other) noexcept;
    ~ByteArray() override;

    int bytesAvailable() const override { return m_Length > m_Position ? m_Length - m_Position : 0; }
    Endian endian() const override { return m_Endian; }
    void set_endian(Endian value) override { m_Endian = value; }

    int length() const { return m_Length; }
    // Negative values count as 0; then as CheckCapacity(value).
    void set_length(int value);
    int position() const { return m_Position; }
    // Negative values count as 0; the position may lie past the length.
    void set_position(int value) { m_Position = value < 0 ? 0 : value; }
    int capacity() const { return m_Capacity; }

    // Grows the storage when it holds fewer than `size` bytes (the first length()
    // bytes survive), then sets the length to `size`.
    void CheckCapacity(int size);
    // position += count, unclamped (a negative result counts as 0).
    void Skip(int count);
    void Clear();
    // The live storage, capacity() bytes long; valid until the storage grows.
    std::span<std::uint8_t> GetBuffer() { return {m_Buffer.get(), std::size_t(m_Capacity)}; }
    std::span<const std::uint8_t> GetBuffer() const { return {m_Buffer.get(), std::size_t(m_Capacity)}; }
    // Bytes 0 .. length()-1.
    Bytes ToArray() const;
    // Copies `length` bytes at srcOffset to dstOffset inside the array (overlap is
    // fine); the array grows to cover the target range and never shrinks.
    void Move(int srcOffset, int dstOffset, int length);

    // Reads from this array at position() into `target` at `offset`, growing the
    // target when needed; the default length is bytesAvailable(). The target's
    // position does not move.
    void ReadByteArray(ByteArray* target);
    void ReadByteArray(ByteArray* target, int offset);
    void ReadByteArray(ByteArray* target, int offset, int length);
    // Writes `length` bytes of `source` from `offset` (default: to its length) at
    // position(); checks as WriteBytes.
    void WriteByteArray(const ByteArray* source);
    void WriteByteArray(const ByteArray* source, int offset);
    void WriteByteArray(const ByteArray* source, int offset, int length);

    // Reads and writes: see DataBuffer.

private:
    friend class DataBuffer<ByteArray>;
    void GrowForWrite(int end);
    // DataBuffer hooks: reads and writes both happen at the position; a write
    // past the end grows the length.
    const std::uint8_t* ReadCursor() const { return m_Buffer.get() + m_Position; }
    void Consume(int n) { m_Position += n; }
    std::uint8_t* WriteCursor(int n);
    void Commit(int n) { m_Position += n; }
    void WriteRaw(const void* src, int size);
    void ReserveWrite(int) {}

    int m_Length = 0;
    int m_Position = 0;
    int m_Capacity = 0;
    std::unique_ptr<std::uint8_t[]> m_Buffer;
    Endian m_Endian = Endian::LittleEndian;
};

}  // namespace vanta
