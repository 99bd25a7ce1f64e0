// ByteStream operation sequences: every operation either works or raises one of
// the framework's errors, and the cursor stays within the written bytes.
#include <cstdint>
#include <cstdlib>

#include "fuzz_ops.h"
#include "vanta/data/byte_stream.h"

// Drives one stream through writes, reads and cursor moves chosen by the input. A vanta::Exception
// from an operation is swallowed and the loop goes on with the same stream, so the check after
// each round also covers what a refused call leaves behind. Here position may not pass length, so
// bytesAvailable must be their exact difference.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    // An odd first byte passes a count between -99999 and 99999, an even one 0. This is outside
    // the try, so an exception from the constructor would end the run.
    vanta::ByteStream s(in.Byte() % 2 ? in.Count() % 100000 : 0);
    while (!in.empty()) {
        try {
            switch (in.Byte() % 24) {
            case 0: s.WriteByte(in.Byte()); break;
            case 1: s.WriteShort(in.Take<std::int16_t>()); break;
            case 2: s.WriteInt(in.Take<std::int32_t>()); break;
            case 3: s.WriteLong(in.Take<std::int64_t>()); break;
            case 4: s.WriteDouble(in.Take<double>()); break;
            case 5: s.WriteUTF(in.Text()); break;
            case 6: s.WriteMultiByte(in.Text(), FuzzEncoding(in.Byte())); break;
            case 7: {
                const vanta::Bytes b = in.Chunk();
                s.WriteBytes(b, in.Count(), in.Count());
                break;
            }
            case 8:
                // The test comes before the write, so a stream just under 1048576 bytes can still
                // grow to nearly twice that.
                if (s.length() < (1 << 20)) s.WriteBytes(s.Unread());  // doubles: keep it bounded
                break;
            case 9: (void)s.ReadByte(); break;
            case 10: (void)s.ReadInt(); break;
            case 11: (void)s.ReadDouble(); break;
            case 12: (void)s.ReadUTF(); break;
            case 13: (void)s.ReadUTFBytes(in.Count()); break;
            case 14: (void)s.ReadMultiByte(in.Count(), FuzzEncoding(in.Byte())); break;
            case 15: {
                // The buffer holds 0 to 31 bytes, and the two counts are not tied to its size:
                // they can be negative or beyond its end.
                vanta::Bytes b(in.Byte() % 32);
                s.ReadBytes(b, in.Count(), in.Count());
                break;
            }
            case 16: {
                vanta::Bytes b(in.Byte() % 32);
                s.ReadBytes(b, in.Count());
                break;
            }
            case 17: s.Skip(in.Count()); break;
            case 18: (void)s.Find(in.Byte()); break;
            case 19: s.Clear(in.Byte() % 2); break;
            case 20: s.set_endian(in.Byte() % 2 ? vanta::Endian::BigEndian : vanta::Endian::LittleEndian); break;
            case 21: (void)s.ToArray(); break;
            case 22: (void)s.ReadUnsignedLong(); break;
            default: s.WriteFloat(in.Take<float>()); break;
            }
        } catch (const vanta::Exception&) {
        }
        if (s.position() < 0 || s.position() > s.length() || s.length() > s.capacity() ||
            s.bytesAvailable() != s.length() - s.position())
            std::abort();
    }
    return 0;
}
