// ByteStream: a growable byte buffer with a write end and a read cursor.
//
// Writes append at the end, reads consume from the cursor. Consumed bytes stay in
// the buffer until a write needs room; then the unread bytes move to the front, and
// only if that is not enough the buffer grows by whole 256-byte blocks sized to the
// write. Every multi-byte value uses the stream's `endian` (LittleEndian by default).
//
// Errors: a read that needs more than bytesAvailable() bytes raises
// OutOfMemoryException("bytesAvailable") and leaves the cursor where it was.
// ReadBytes/WriteBytes check their array arguments: nullptr raises
// ArgumentNullException("bytes", "ArgumentNull_Buffer"), a negative offset or length
// ArgumentOutOfRangeException("offset"/"length", "ArgumentOutOfRange_NeedNonNegNum"),
// a range past the array's end ArgumentException("Argument_InvalidOffLen").
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "vanta/data/byte_buffer.h"
#include "vanta/data/bytes.h"

namespace vanta {

class ByteStream final : public DataBuffer<ByteStream> {
public:
    ByteStream() : ByteStream(0) {}
    // A negative capacity counts as 0.
    explicit ByteStream(int capacity);
    ByteStream(const ByteStream& other);
    ByteStream& operator=(const ByteStream& other);
    ByteStream(ByteStream&& other) noexcept;
    ByteStream& operator=(ByteStream&& other) noexcept;
    ~ByteStream() override;

    // Unread bytes: length() - position().
    int bytesAvailable() const override { return m_Length - m_Position; }
    Endian endian() const override { return m_Endian; }
    void set_endian(Endian value) override { m_Endian = value; }

    // Inspection for C++ callers and tests: the write end, the read cursor and the
    // capacity as last allocated (0 after Clear).
    int length() const { return m_Length; }
    int position() const { return m_Position; }
    int capacity() const { return m_Capacity; }

    // --- buffer operations
    // Bytes 0 .. length()-1, consumed bytes included.
    Bytes ToArray() const;
    // Empties the stream; capacity becomes 0 so the next write allocates. With
    // `cleanup` the storage is released now, otherwise it may be reused.
    void Clear(bool cleanup);
    // Moves the cursor forward by `count`, stopping at the end (and never before 0).
    void Skip(int count);
    // Offset from the cursor of the first byte equal to `b`, or -1. The cursor stays.
    int Find(std::uint8_t b) const;
    // The unread bytes, valid until the next write or Clear.
    std::span<const std::uint8_t> Unread() const { return {m_Buffer.get() + m_Position, std::size_t(bytesAvailable())}; }

    // Reads and writes: see DataBuffer.
    using DataBuffer::ReadBytes;
    // Fills min(out.size(), bytesAvailable()) bytes of `out`; returns how many.
    int ReadBytes(std::span<std::uint8_t> out);

private:
    friend class DataBuffer<ByteStream>;
    // Makes room for `size` more bytes at the write end (growth rule above).
    void Reserve(int size);
    // DataBuffer hooks: reads consume at the cursor, writes append at the length.
    const std::uint8_t* ReadCursor() const { return m_Buffer.get() + m_Position; }
    void Consume(int n) { m_Position += n; }
    std::uint8_t* WriteCursor(int n) {
        Reserve(n);
        return m_Buffer.get() + m_Length;
    }
    void Commit(int n) { m_Length += n; }
    void WriteRaw(const void* src, int size);
    void ReserveWrite(int size) { Reserve(size); }

    int m_Length = 0;
    int m_Position = 0;
    int m_Capacity = 0;
    std::unique_ptr<std::uint8_t[]> m_Buffer;
    Endian m_Endian = Endian::LittleEndian;
    // Real size of m_Buffer; may exceed m_Capacity after Clear(false).
    int m_Allocated = 0;
};

}  // namespace vanta
