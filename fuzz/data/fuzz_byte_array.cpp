// ByteArray operation sequences, including the random-access setters and copies
// between arrays.
#include <cstdint>
#include <cstdlib>

#include "fuzz_ops.h"
#include "vanta/data/byte_array.h"

// Turns the input into a sequence of calls on two arrays that live for the whole run. Each round
// picks a target and an operation, swallows the vanta::Exception a refused call may raise, then
// checks the target's length, position and capacity, so a failed call must also leave consistent
// state behind.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in{data, size};
    // Sizes and positions stay below 100000 so that growth fits the fuzzer's memory limit.
    vanta::ByteArray a(in.Byte() % 2 ? in.Count() % 100000 : 0), b;
    // Each round takes at least one byte, so the loop ends. Reads past the end give 0: a last byte
    // of 5 picks a, then operation 0 writes a 0.
    while (!in.empty()) {
        vanta::ByteArray& t = in.Byte() % 4 ? a : b;
        // o is the array that t is not; copies within one array come from cases 13 and 23, which
        // pass &t.
        vanta::ByteArray& o = &t == &a ? b : a;
        // Copies between and within the arrays can double them: keep them bounded.
        if (a.length() > (1 << 20)) a.Clear();
        if (b.length() > (1 << 20)) b.Clear();
        try {
            switch (in.Byte() % 24) {
            case 0: t.WriteByte(in.Byte()); break;
            case 1: t.WriteShort(in.Take<std::int16_t>()); break;
            case 2: t.WriteInt(in.Take<std::int32_t>()); break;
            case 3: t.WriteLong(in.Take<std::int64_t>()); break;
            case 4: t.WriteUTF(in.Text()); break;
            case 5: t.WriteMultiByte(in.Text(), FuzzEncoding(in.Byte())); break;
            case 6: {
                const vanta::Bytes c = in.Chunk();
                t.WriteBytes(c, in.Count(), in.Count());
                break;
            }
            // The remainder keeps its sign, so -20 stays -20 and negative positions reach the
            // setter too.
            case 7: t.set_position(in.Count() % 100000); break;
            case 8: t.set_length(in.Count() % 100000); break;
            case 9: t.Skip(in.Count() % 100000); break;
            case 10: t.Move(in.Count(), in.Count() % 100000, in.Count()); break;
            case 11: t.ReadByteArray(&o, in.Count() % 100000, in.Count()); break;
            case 12: t.WriteByteArray(&o, in.Count(), in.Count()); break;
            case 13: t.ReadByteArray(&t, in.Count() % 100000); break;
            case 14: (void)t.ReadInt(); break;
            case 15: (void)t.ReadUTF(); break;
            case 16: (void)t.ReadUTFBytes(in.Count()); break;
            case 17: (void)t.ReadMultiByte(in.Count(), FuzzEncoding(in.Byte())); break;
            case 18: {
                vanta::Bytes c(in.Byte() % 32);
                t.ReadBytes(c, in.Count(), in.Count());
                break;
            }
            case 19: t.Clear(); break;
            case 20: t.set_endian(in.Byte() % 2 ? vanta::Endian::BigEndian : vanta::Endian::LittleEndian); break;
            case 21: t.CheckCapacity(in.Count() % 100000); break;
            case 22: (void)t.ReadDouble(); break;
            default: t.WriteByteArray(&t, in.Count()); break;
            }
        } catch (const vanta::Exception&) {
        }
        // position may pass length: with length 3 and position 10, bytesAvailable must be 0, not
        // -7.
        if (t.length() < 0 || t.position() < 0 || t.length() > t.capacity() ||
            t.bytesAvailable() != (t.length() > t.position() ? t.length() - t.position() : 0))
            std::abort();
    }
    return 0;
}
