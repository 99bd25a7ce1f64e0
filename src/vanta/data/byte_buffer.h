// DataBuffer: the typed reads and writes that ByteStream and ByteArray share.
//
// Derived supplies where bytes come from and go to (all private, befriended):
//   const std::uint8_t* ReadCursor() const  - the next unread byte
//   void Consume(int n)                      - moves the read cursor past n bytes
//   std::uint8_t* WriteCursor(int n)         - makes room for n bytes, returns where they go
//   void Commit(int n)                       - marks those n bytes as written
//   void WriteRaw(const void* src, int n)    - copies n > 0 bytes (src may alias the storage)
//   void ReserveWrite(int n)                 - optional hint before a multi-part write
// plus bytesAvailable() and endian(). The member definitions live in
// byte_buffer_impl.h and are instantiated once, next to each derived class.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "vanta/data/bytes.h"
#include "vanta/data/data_interfaces.h"

namespace vanta {

template <class Derived>
class DataBuffer : public IDataInput, public IDataOutput {
public:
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
    // Writes raw memory (never "missing").
    void WriteBytes(std::span<const std::uint8_t> bytes);

protected:
    DataBuffer() = default;
    DataBuffer(const DataBuffer&) = default;
    DataBuffer& operator=(const DataBuffer&) = default;
    ~DataBuffer() override = default;

    void RequireAvailable(int size) const;

private:
    Derived& self() { return static_cast<Derived&>(*this); }
    const Derived& self() const { return static_cast<const Derived&>(*this); }
    void ReadOrdered(void* dst, int width);
    void WriteOrdered(const void* src, int width);
};

class ByteStream;
class ByteArray;
extern template class DataBuffer<ByteStream>;
extern template class DataBuffer<ByteArray>;

}  // namespace vanta
