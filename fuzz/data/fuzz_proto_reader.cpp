// A schema-less ProtoReader walk: dispatch on wire types, read or skip each field,
// and walk length-delimited fields as nested messages.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "vanta/data/proto_reader.h"

namespace {

// Reads one message's fields until no header is left and calls itself on length-delimited ones,
// each call with its own reader. The field number picks the read method, so the input decides
// which are tried. An exception at any depth ends the whole walk at the entry point's catch.
void Walk(std::span<const std::uint8_t> data, int depth) {
    vanta::ProtoReader r(data);
    std::uint32_t header;
    while (r.TryReadFieldHeader(header)) {
        // The low three bits are the wire type: header 18 is field 2 of type 2, walked as a nested
        // message.
        const std::uint32_t field = header >> 3;
        switch (header & 7) {
        case 0:
            switch (field % 5) {
            case 0: (void)r.ReadUInt64(); break;
            case 1: (void)r.ReadInt32(); break;
            case 2: (void)r.ReadSInt64(); break;
            case 3: (void)r.ReadBoolean(); break;
            default: (void)r.ReadUInt32(); break;
            }
            break;
        case 1: (void)(field % 2 ? r.ReadDouble() : double(r.ReadFixed64())); break;
        case 2: {
            if (field % 3 == 0) {
                (void)r.ReadString();
            } else {
                const auto inner = r.ReadBytesView();
                // Bounds the recursion: at depth 16 the bytes are read but not walked.
                if (depth < 16) Walk(inner, depth + 1);
            }
            break;
        }
        case 5: (void)(field % 2 ? r.ReadFloat() : float(r.ReadFixed32())); break;
        default: r.Skip(static_cast<vanta::WireType>(header & 7)); break;
        }
        if (r.position() > r.length()) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        Walk({data, size}, 0);
    } catch (const vanta::Exception&) {
    }
    return 0;
}
