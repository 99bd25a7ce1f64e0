// Protobuf wire reads and writes per value beside libprotobuf's coded streams.
//
// The string reads are not like-for-like: ours checks UTF-8 (and repairs it), the
// peer's ReadString copies bytes. string16_latin1 holds 16-byte strings with two
// Latin-1 letters, which are not valid UTF-8 (each becomes U+FFFD): compare it
// first with our own valid reads, string16 (ASCII) and string_utf8 (the same texts
// encoded as UTF-8, 17-18 bytes). text128 and text128_latin1 are the same pair for
// 128-byte sentences.
#include <benchmark/benchmark.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "vanta/data/proto_reader.h"
#include "vanta/data/proto_writer.h"

namespace {

namespace pio = google::protobuf::io;
using pwire = google::protobuf::internal::WireFormatLite;

// Shared by the data, the read loops and the item count in Finish: Values stores this many per
// form, and the readers decode exactly this many from the encoded bytes, so the three must agree.
constexpr int kValues = 4096;

// The value is the benchmark's argument, the index into kNames and into the tables in Values, and
// part of the random seed. kForms stays last because it serves as the count. A new form needs a
// name at the same position and a case in Values, both writers and both readers.
enum Form {
    kSmallVarint, kMixedVarint, kNegativeInt32, kSInt32, kFixed32, kFixed64, kDouble,
    kString, kLatin1, kUtf8, kText, kTextLatin1, kForms
};
const char* kNames[] = {"small_varint", "mixed_varint", "negative_int32", "sint32", "fixed32",
                        "fixed64",      "double",       "string16",       "string16_latin1", "string_utf8",
                        "text128",      "text128_latin1"};

// A form fills one of these vectors and leaves the other two empty; the writers pick the matching
// one by the same form.
struct Data {
    std::vector<std::uint64_t> ints;
    std::vector<double> doubles;
    std::vector<std::string> strings;
};

// Builds a form's values on first use and keeps them in static storage, so the returned reference
// stays valid and the write and read runs share one set. Seeding with form + 1 makes a form's data
// repeat from run to run.
const Data& Values(int form) {
    static Data data[kForms];
    static bool ready[kForms];
    Data& d = data[form];
    if (ready[form]) return d;
    ready[form] = true;
    std::mt19937_64 rng(form + 1);
    for (int i = 0; i < kValues; ++i) {
        switch (form) {
        case kSmallVarint: d.ints.push_back(rng() % 128); break;
        // A shift of 0 to 63 spreads the magnitudes, so the varints run from one byte (a shift of
        // 57 or more leaves at most 7 bits) up to ten (top bit still set).
        case kMixedVarint: d.ints.push_back(rng() >> (rng() % 64)); break;
        // From -1 down to -100000, stored sign-extended to 64 bits; the writers narrow it back to
        // int32.
        case kNegativeInt32: d.ints.push_back(std::uint64_t(-std::int64_t(1 + rng() % 100000))); break;
        case kSInt32: {
            // Both signs, one to five bytes after zigzag.
            const auto v = std::int32_t(std::uint32_t(rng()) >> (rng() % 32));
            // Widened through int64 so the sign survives in the unsigned store: -3 is kept as
            // 0xFFFFFFFFFFFFFFFD, and the writers' cast to int32 gives -3 again.
            d.ints.push_back(std::uint64_t(std::int64_t(rng() % 2 ? v : -v)));
            break;
        }
        case kFixed32: d.ints.push_back(std::uint32_t(rng())); break;
        case kFixed64: d.ints.push_back(rng()); break;
        // At most about 6.1e18, which is below 2^63, so the readers' cast of the value to uint64
        // stays in range.
        case kDouble: d.doubles.push_back(double(rng()) / 3.0); break;
        case kString: d.strings.push_back(std::string(16, char('a' + rng() % 26))); break;
        case kLatin1:
        case kUtf8: {
            std::string t(16, char('a' + rng() % 26));
            // The two positions are drawn independently. When they coincide the second store wins
            // and one non-ASCII letter is left, which is why the UTF-8 form is 17 or 18 bytes
            // long.
            t[rng() % 16] = char(0xE0 + rng() % 32);  // a letter of U+00E0..U+00FF
            t[rng() % 16] = char(0xE9);
            if (form == kUtf8) {
                std::string u;
                for (char c : t) {
                    // Plain char may be signed, and 0xE9 would then compare as negative and pass
                    // for ASCII. As unsigned it becomes two bytes: 0xC0 | 3 = 0xC3, then 0x80 |
                    // 0x29 = 0xA9.
                    const auto b = static_cast<unsigned char>(c);
                    if (b < 0x80) u.push_back(c);
                    else u += {char(0xC0 | (b >> 6)), char(0x80 | (b & 0x3F))};
                }
                t = u;
            }
            d.strings.push_back(t);
            break;
        }
        case kText:
        case kTextLatin1: {
            static const char* kWords[] = {"the", "quest", "is", "open", "for", "every", "player", "today"};
            std::string t;
            while (t.size() < 128) t += std::string(kWords[rng() % 8]) + ' ';
            // The loop stops at 128 to 134 characters, so this may cut the last word. At exactly
            // 128 the length prefix needs two varint bytes, where the 16-byte strings need one.
            t.resize(128);
            if (form == kTextLatin1) {
                t[rng() % 128] = char(0xE0 + rng() % 32);
                t[rng() % 128] = char(0xE9);
            }
            d.strings.push_back(t);
            break;
        }
        }
    }
    return d;
}

// Writes bare values with no field tags, so a reader has to know the form and the count.
void WriteVanta(vanta::ProtoWriter& w, int form, const Data& d) {
    switch (form) {
    case kSmallVarint:
        for (auto v : d.ints) w.WriteUInt32(std::uint32_t(v));
        break;
    case kMixedVarint:
        for (auto v : d.ints) w.WriteUInt64(v);
        break;
    case kNegativeInt32:
        for (auto v : d.ints) w.WriteInt32(std::int32_t(v));
        break;
    case kSInt32:
        for (auto v : d.ints) w.WriteSInt32(std::int32_t(v));
        break;
    case kFixed32:
        for (auto v : d.ints) w.WriteFixed32(std::int32_t(v));
        break;
    case kFixed64:
        for (auto v : d.ints) w.WriteFixed64(std::int64_t(v));
        break;
    case kDouble:
        for (auto v : d.doubles) w.WriteDouble(v);
        break;
    case kString:
    case kLatin1:
    case kUtf8:
    case kText:
    case kTextLatin1:
        for (const auto& s : d.strings) w.WriteString(s);
        break;
    }
}

void WriteProtobuf(pio::CodedOutputStream& o, int form, const Data& d) {
    switch (form) {
    case kSmallVarint:
        for (auto v : d.ints) o.WriteVarint32(std::uint32_t(v));
        break;
    case kMixedVarint:
        for (auto v : d.ints) o.WriteVarint64(v);
        break;
    case kNegativeInt32:
        // Sign-extends to 64 bits as protobuf requires for int32, so a negative value takes ten
        // bytes; WriteVarint32 would emit five.
        for (auto v : d.ints) o.WriteVarint32SignExtended(std::int32_t(v));
        break;
    case kSInt32:
        // Zigzag interleaves the signs (-1 becomes 1, 1 becomes 2, -3 becomes 5), so small
        // negatives stay short.
        for (auto v : d.ints) o.WriteVarint32(pwire::ZigZagEncode32(std::int32_t(v)));
        break;
    case kFixed32:
        for (auto v : d.ints) o.WriteLittleEndian32(std::uint32_t(v));
        break;
    case kFixed64:
        for (auto v : d.ints) o.WriteLittleEndian64(v);
        break;
    case kDouble:
        for (auto v : d.doubles) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, 8);
            o.WriteLittleEndian64(bits);
        }
        break;
    case kString:
    case kLatin1:
    case kUtf8:
    case kText:
    case kTextLatin1:
        for (const auto& s : d.strings) {
            // The coded stream's WriteString emits raw bytes, so the length prefix has to be
            // written first.
            o.WriteVarint32(std::uint32_t(s.size()));
            o.WriteString(s);
        }
        break;
    }
}

void Finish(benchmark::State& state) {
    state.SetLabel(kNames[state.range(0)]);
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kValues);
}

void BM_Write_Vanta(benchmark::State& state) {
    const int form = int(state.range(0));
    const Data& d = Values(form);
    vanta::ProtoWriter w;
    for (auto _ : state) {
        w.Reset();
        WriteVanta(w, form, d);
        benchmark::DoNotOptimize(w.data().data());
    }
    Finish(state);
}

void BM_Write_Protobuf(benchmark::State& state) {
    const int form = int(state.range(0));
    const Data& d = Values(form);
    // The longest value is 128 bytes plus a 2-byte prefix, 130 of the 160 allowed. Raise the
    // factor if a longer form is added.
    std::vector<std::uint8_t> buf(kValues * 160);  // room for the longest form
    for (auto _ : state) {
        // New streams on each pass restart at the front of buf. The coded stream is declared
        // second, so it is destroyed first, while the stream it writes to still exists.
        pio::ArrayOutputStream zs(buf.data(), int(buf.size()));
        pio::CodedOutputStream o(&zs);
        WriteProtobuf(o, form, d);
        benchmark::DoNotOptimize(buf.data());
    }
    Finish(state);
}

// Both readers decode these bytes, made by our writer, so they are timed on identical input.
std::vector<std::uint8_t> Encoded(int form) {
    vanta::ProtoWriter w;
    WriteVanta(w, form, Values(form));
    return w.GetBytes();
}

void BM_Read_Vanta(benchmark::State& state) {
    const int form = int(state.range(0));
    const auto bytes = Encoded(form);
    for (auto _ : state) {
        vanta::ProtoReader r(bytes);
        std::uint64_t sum = 0;
        std::string s;
        for (int i = 0; i < kValues; ++i) {
            // The switch on form sits inside the timed loop here and in the peer, so both carry
            // its cost. The unsigned sum keeps the reads from being optimised away and may wrap
            // harmlessly.
            switch (form) {
            case kSmallVarint: sum += r.ReadUInt32(); break;
            case kMixedVarint: sum += r.ReadUInt64(); break;
            case kNegativeInt32: sum += std::uint64_t(r.ReadInt32()); break;
            case kSInt32: sum += std::uint64_t(r.ReadSInt32()); break;
            case kFixed32: sum += std::uint64_t(r.ReadFixed32()); break;
            case kFixed64: sum += std::uint64_t(r.ReadFixed64()); break;
            case kDouble: sum += std::uint64_t(r.ReadDouble()); break;
            case kString:
            case kLatin1:
            case kUtf8:
            case kText:
            case kTextLatin1:
                r.ReadString(s);  // into a reused string, as the peer reads
                sum += s.size();
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}

void BM_Read_Protobuf(benchmark::State& state) {
    const int form = int(state.range(0));
    const auto bytes = Encoded(form);
    for (auto _ : state) {
        pio::CodedInputStream in(bytes.data(), int(bytes.size()));
        std::uint64_t sum = 0;
        std::uint32_t u32;
        std::uint64_t u64;
        std::string s;
        for (int i = 0; i < kValues; ++i) {
            switch (form) {
            case kSmallVarint:
                in.ReadVarint32(&u32);
                sum += u32;
                break;
            case kMixedVarint:
            case kNegativeInt32:
                in.ReadVarint64(&u64);
                // Narrowing to int32 and widening again adds the same sign-extended value as our
                // reader's case does.
                sum += form == kNegativeInt32 ? std::uint64_t(std::int32_t(u64)) : u64;
                break;
            case kSInt32:
                in.ReadVarint32(&u32);
                sum += std::uint64_t(pwire::ZigZagDecode32(u32));
                break;
            case kFixed32:
                in.ReadLittleEndian32(&u32);
                sum += std::uint64_t(std::int32_t(u32));
                break;
            case kFixed64:
                in.ReadLittleEndian64(&u64);
                sum += u64;
                break;
            case kDouble: {
                in.ReadLittleEndian64(&u64);
                double v;
                std::memcpy(&v, &u64, 8);
                sum += std::uint64_t(v);
                break;
            }
            case kString:
            case kLatin1:
            case kUtf8:
            case kText:
            case kTextLatin1:
                in.ReadVarint32(&u32);
                // Takes exactly the number of bytes given by the prefix just read, leaving the
                // stream at the next value's prefix.
                in.ReadString(&s, int(u32));
                sum += s.size();
                break;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    Finish(state);
}

void Forms(benchmark::internal::Benchmark* b) {
    for (int f = 0; f < kForms; ++f) b->Arg(f);
}

// Four benchmarks over twelve forms give 48 runs, with one benchmark's forms registered together
// before the next benchmark's.
BENCHMARK(BM_Write_Vanta)->Apply(Forms);
BENCHMARK(BM_Write_Protobuf)->Apply(Forms);
BENCHMARK(BM_Read_Vanta)->Apply(Forms);
BENCHMARK(BM_Read_Protobuf)->Apply(Forms);

}  // namespace

BENCHMARK_MAIN();
