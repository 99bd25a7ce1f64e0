// Reader and writer interfaces shared by ByteStream and ByteArray.
//
// Member order follows the binding order scripts see. Multi-byte values use the
// object's `endian`; strings are UTF-8 std::string on the C++ side.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "vanta/data/bytes.h"

namespace vanta {

// Script names are "BIG_ENDIAN" / "LITTLE_ENDIAN"; the C++ enumerators differ because
// glibc's <endian.h> defines BIG_ENDIAN and LITTLE_ENDIAN as macros.
enum class Endian : std::int32_t { BigEndian = 0, LittleEndian = 1 };

class IDataInput {
public:
    virtual ~IDataInput() = default;

    virtual int bytesAvailable() const = 0;
    virtual Endian endian() const = 0;
    virtual void set_endian(Endian value) = 0;
    virtual bool ReadBoolean() = 0;
    virtual std::int8_t ReadByte() = 0;
    // Missing array (nullptr): ArgumentNullException "bytes" / "ArgumentNull_Buffer".
    virtual void ReadBytes(Bytes* bytes) = 0;
    virtual void ReadBytes(Bytes* bytes, int offset) = 0;
    virtual void ReadBytes(Bytes* bytes, int offset, int length) = 0;
    virtual double ReadDouble() = 0;
    virtual float ReadFloat() = 0;
    virtual std::int32_t ReadInt() = 0;
    virtual std::int64_t ReadLong() = 0;
    // Encodings: "utf-8", "utf-16"/"unicode"/"utf-16le", "utf-16be"/"unicodeFFFE",
    // "iso-8859-1"/"latin1", "us-ascii"/"ascii" (case-insensitive); others raise
    // ArgumentException.
    virtual std::string ReadMultiByte(int length, std::string_view encoding) = 0;
    virtual std::int16_t ReadShort() = 0;
    virtual std::uint8_t ReadUnsignedByte() = 0;
    virtual std::uint32_t ReadUnsignedInt() = 0;
    virtual std::uint16_t ReadUnsignedShort() = 0;
    virtual std::uint64_t ReadUnsignedLong() = 0;
    virtual std::string ReadUTF() = 0;
    virtual std::string ReadUTFBytes(int length) = 0;

    void ReadBytes(Bytes& bytes) { ReadBytes(&bytes); }
    void ReadBytes(Bytes& bytes, int offset) { ReadBytes(&bytes, offset); }
    void ReadBytes(Bytes& bytes, int offset, int length) { ReadBytes(&bytes, offset, length); }
};

class IDataOutput {
public:
    virtual ~IDataOutput() = default;

    virtual Endian endian() const = 0;
    virtual void set_endian(Endian value) = 0;
    virtual void WriteBoolean(bool value) = 0;
    // Writes the low 8 bits, so both -1 and 255 give FF.
    virtual void WriteByte(int value) = 0;
    virtual void WriteBytes(const Bytes* bytes) = 0;
    virtual void WriteBytes(const Bytes* bytes, int offset) = 0;
    virtual void WriteBytes(const Bytes* bytes, int offset, int length) = 0;
    virtual void WriteDouble(double value) = 0;
    virtual void WriteFloat(float value) = 0;
    virtual void WriteInt(std::int32_t value) = 0;
    virtual void WriteLong(std::int64_t value) = 0;
    virtual void WriteMultiByte(std::string_view value, std::string_view encoding) = 0;
    // Writes the low 16 bits.
    virtual void WriteShort(int value) = 0;
    // More than 65535 UTF-8 bytes raise ArgumentException (the prefix is 16 bits).
    virtual void WriteUTF(std::string_view value) = 0;
    virtual void WriteUTFBytes(std::string_view value) = 0;

    void WriteBytes(const Bytes& bytes) { WriteBytes(&bytes); }
    void WriteBytes(const Bytes& bytes, int offset) { WriteBytes(&bytes, offset); }
    void WriteBytes(const Bytes& bytes, int offset, int length) { WriteBytes(&bytes, offset, length); }
};

}  // namespace vanta
