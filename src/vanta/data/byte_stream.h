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

#include "vanta/data/bytes.h"
#include "vanta/data/data_interfaces.h"

namespace vanta {

class ByteStream final : public IDataInput, public IDataOutput {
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

    // --- IDataInput
    bool ReadBoolean() override;
    std::int8_t ReadByte() override;
    void ReadBytes(Bytes* bytes) override;
    void ReadBytes(Bytes* bytes, int offset) override;
    void ReadBytes(Bytes* bytes, int offset, int length) override;
    double ReadDouble() override;
    float ReadFloat() override;
    std::int32_t ReadInt() override;
    std::int64_t ReadLong() override;
    std::string ReadMultiByte(int length, std::string_view encoding) override;
    std::int16_t ReadShort() override;
    std::uint8_t ReadUnsignedByte() override;
    std::uint32_t ReadUnsignedInt() override;
    std::uint16_t ReadUnsignedShort() override;
    std::uint64_t ReadUnsignedLong() override;
    // A 16-bit byte count in `endian` order, then that many UTF-8 bytes. Fails as a
    // whole (cursor unchanged) when the count or the bytes are not all there.
    std::string ReadUTF() override;
    std::string ReadUTFBytes(int length) override;
    using IDataInput::ReadBytes;
    // Fills min(out.size(), bytesAvailable()) bytes of `out`; returns how many.
    int ReadBytes(std::span<std::uint8_t> out);

    // --- IDataOutput
    void WriteBoolean(bool value) override;
    void WriteByte(int value) override;
    void WriteBytes(const Bytes* bytes) override;
    void WriteBytes(const Bytes* bytes, int offset) override;
    void WriteBytes(const Bytes* bytes, int offset, int length) override;
    void WriteDouble(double value) override;
    void WriteFloat(float value) override;
    void WriteInt(std::int32_t value) override;
    void WriteLong(std::int64_t value) override;
    void WriteMultiByte(std::string_view value, std::string_view encoding) override;
    void WriteShort(int value) override;
    void WriteUTF(std::string_view value) override;
    void WriteUTFBytes(std::string_view value) override;
    using IDataOutput::WriteBytes;
    // Appends raw memory (never "missing").
    void WriteBytes(std::span<const std::uint8_t> bytes);

private:
    // Makes room for `size` more bytes at the write end (growth rule above).
    void Reserve(int size);
    void Append(const void* src, int size);
    void AppendOrdered(const void* src, int width);
    void RequireAvailable(int size) const;
    void ReadOrdered(void* dst, int width);

    int m_Length = 0;
    int m_Position = 0;
    int m_Capacity = 0;
    std::unique_ptr<std::uint8_t[]> m_Buffer;
    Endian m_Endian = Endian::LittleEndian;
    // Real size of m_Buffer; may exceed m_Capacity after Clear(false).
    int m_Allocated = 0;
};

}  // namespace vanta
