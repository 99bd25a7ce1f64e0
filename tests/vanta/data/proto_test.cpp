/*
 * Tests the protobuf-format writer and reader, first alone against hand-written byte tables, then
 * against libprotobuf. The tables pair a name with a lambda and the expected bytes, value or
 * error, and run it on a fresh writer or reader. For malformed UTF-8, a table first confirms a
 * slow model, and the model then judges random texts that no table could list. In the differential
 * part RandomFields describes a message, both libraries encode it, and each reads the other's
 * bytes back, with Tag and WireOf supplying the same headers to all four helpers.
 */
#include <gtest/gtest.h>

#include <google/protobuf/io/coded_stream.h>
#include <google/protobuf/io/zero_copy_stream_impl_lite.h>
#include <google/protobuf/wire_format_lite.h>

#include <cstring>
#include <functional>
#include <random>
#include <variant>

#include "test_util.h"
#include "vanta/data/data_detail.h"
#include "vanta/data/proto_reader.h"
#include "vanta/data/proto_writer.h"

namespace vanta {
namespace {

using testing::B;
using google::protobuf::internal::WireFormatLite;
namespace pio = google::protobuf::io;

// Varints carry seven bits a byte, lowest group first, with the top bit set while more follow: 300
// is 2 x 128 + 44, so 0x2C becomes 0xAC and then 0x02. A negative int32 is sign-extended to 64
// bits and takes ten bytes, while sint32 is zigzag-mapped first, so -1 becomes 1 and needs one
// byte. Fixed-width forms are little-endian.
TEST(ProtoWriter, WireForms) {
    struct Case {
        const char* name;
        std::function<void(ProtoWriter&)> write;
        Bytes bytes;
    };
    const Case cases[] = {
        {"uint32 300", [](ProtoWriter& w) { w.WriteUInt32(300); }, B({0xAC, 0x02})},
        {"uint32 0", [](ProtoWriter& w) { w.WriteUInt32(0); }, B({0x00})},
        {"uint32 max", [](ProtoWriter& w) { w.WriteUInt32(0xFFFFFFFFu); }, B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
        {"int32 -1", [](ProtoWriter& w) { w.WriteInt32(-1); }, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"int32 min", [](ProtoWriter& w) { w.WriteInt32(INT32_MIN); },
         B({0x80, 0x80, 0x80, 0x80, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"int32 150", [](ProtoWriter& w) { w.WriteInt32(150); }, B({0x96, 0x01})},
        {"sint32 -1", [](ProtoWriter& w) { w.WriteSInt32(-1); }, B({0x01})},
        {"sint32 1", [](ProtoWriter& w) { w.WriteSInt32(1); }, B({0x02})},
        {"sint32 min", [](ProtoWriter& w) { w.WriteSInt32(INT32_MIN); }, B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F})},
        {"int64 -2", [](ProtoWriter& w) { w.WriteInt64(-2); }, B({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01})},
        {"uint64 2^63", [](ProtoWriter& w) { w.WriteUInt64(1ull << 63); },
         B({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01})},
        {"sint64 -3", [](ProtoWriter& w) { w.WriteSInt64(-3); }, B({0x05})},
        {"bool", [](ProtoWriter& w) { w.WriteBoolean(true); }, B({0x01})},
        {"fixed32", [](ProtoWriter& w) { w.WriteFixed32(0x01020304); }, B({4, 3, 2, 1})},
        {"fixed64", [](ProtoWriter& w) { w.WriteFixed64(-1); }, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"float", [](ProtoWriter& w) { w.WriteFloat(1.0f); }, B({0, 0, 0x80, 0x3F})},
        {"double", [](ProtoWriter& w) { w.WriteDouble(2.0); }, B({0, 0, 0, 0, 0, 0, 0, 0x40})},
        {"empty string", [](ProtoWriter& w) { w.WriteString(""); }, B({0x00})},
        {"string", [](ProtoWriter& w) { w.WriteString("h\xC3\xA9"); }, B({0x03, 'h', 0xC3, 0xA9})},
        {"bytes", [](ProtoWriter& w) { w.WriteBytes(B({9, 8})); }, B({0x02, 9, 8})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoWriter w;
        c.write(w);
        EXPECT_EQ(w.GetBytes(), c.bytes);
    }
}

TEST(ProtoWriter, DemandsSpaceBeforeEachWrite) {
    ProtoWriter w;
    EXPECT_EQ(w.capacity(), 0);
    // Doubling an empty buffer gives nothing, so the demand decides the size: max(2 x 0, 0 + 4) =
    // 4.
    w.WriteFixed32(1);
    EXPECT_EQ(w.capacity(), 4);
    // The 25 is the 20 characters plus five bytes, the longest varint a 32-bit length can need. A
    // length of 20 uses just one of them, which is why the position ends at 25 while the capacity
    // is 29.
    w.WriteString(std::string(20, 'a'));  // demands 25 more: max(2 x 4, 4 + 25)
    EXPECT_EQ(w.capacity(), 29);
    EXPECT_EQ(w.position(), 4 + 1 + 20);
    // The position is 25 here, so the demand comes to 35 and doubling 29 wins with 58. The ten
    // bytes are the full width of a negative int32.
    w.WriteInt32(-5);  // demands 10: max(58, 35)
    EXPECT_EQ(w.capacity(), 58);
}

TEST(ProtoWriter, MissingValuesAreErrors) {
    ProtoWriter w;
    // The casts select the pointer overloads, as a bare nullptr could match more than one. The
    // position check afterwards shows that the error comes before anything is written, so no stray
    // length prefix is left in the output.
    EXPECT_THROW(w.WriteString(static_cast<const std::string*>(nullptr)), ArgumentNullException);
    EXPECT_THROW(w.WriteBytes(static_cast<const Bytes*>(nullptr)), ArgumentNullException);
    EXPECT_EQ(w.position(), 0);
}

TEST(ProtoWriter, NestedMessageFromItsOwnBytes) {
    ProtoWriter inner;
    inner.WriteUInt32(8);
    inner.WriteUInt32(150);
    ProtoWriter w;
    // A nested message has the same form as a byte field: a tag, a length, then the content. Field
    // 3 with wire type 2 gives 3 x 8 + 2 = 26, or 0x1A, and the inner bytes 08 96 01 give the
    // length 3.
    w.WriteUInt32((3 << 3) | 2);
    w.WriteBytes(inner.GetBytes());
    EXPECT_EQ(w.GetBytes(), B({0x1A, 0x03, 0x08, 0x96, 0x01}));
    // Writing its own bytes again (the buffer grows under the source).
    w.WriteBytes(w.data());
    // The appended part must be the five bytes that existed before the call, with 0x05 in front. A
    // length or source looked up again after the prefix was written would count the prefix too,
    // and a source pointer kept across the growth would dangle.
    EXPECT_EQ(w.GetBytes(), B({0x1A, 0x03, 0x08, 0x96, 0x01, 0x05, 0x1A, 0x03, 0x08, 0x96, 0x01}));
}

TEST(ProtoReader, VarintForms) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(ProtoReader&)> check;
        int position;
    };
    // Several inputs carry extra bytes so that the expected position shows where reading stops. A
    // uint32 ends after five bytes and a uint64 after ten, even if the last one has its
    // continuation bit set. An int32 whose fifth byte has that bit set goes on through the sign
    // bytes until one lacks it, so the seven-byte form ends at 7 and leaves the 0x7F alone. For
    // the invalid UTF-8 case the position counts the input (1 + 2), not the longer repaired text.
    const Case cases[] = {
        {"int32 ten-byte -1", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadInt32(), -1); }, 10},
        {"int32 five-byte uint form", B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 0x7F}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadInt32(), -1); }, 5},
        {"int32 sign bytes end early", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x7F}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadInt32(), -1); }, 7},
        {"uint32 fifth byte taken whole", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadUInt32(), 0xFFFFFFFFu); }, 5},
        {"uint32 300", B({0xAC, 0x02}), [](ProtoReader& r) { EXPECT_EQ(r.ReadUInt32(), 300u); }, 2},
        {"uint64 2^63", B({0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadUInt64(), 1ull << 63); }, 10},
        {"uint64 stops after ten", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x05}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadUInt64(), ~0ull); }, 10},
        {"int64 -2", B({0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadInt64(), -2); }, 10},
        {"sint32 -1", B({0x01}), [](ProtoReader& r) { EXPECT_EQ(r.ReadSInt32(), -1); }, 1},
        {"sint32 max", B({0xFE, 0xFF, 0xFF, 0xFF, 0x0F}), [](ProtoReader& r) { EXPECT_EQ(r.ReadSInt32(), INT32_MAX); }, 5},
        {"sint64 min", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}),
         [](ProtoReader& r) { EXPECT_EQ(r.ReadSInt64(), INT64_MIN); }, 10},
        {"bool", B({0x01}), [](ProtoReader& r) { EXPECT_TRUE(r.ReadBoolean()); }, 1},
        {"fixed32", B({4, 3, 2, 0x81}), [](ProtoReader& r) { EXPECT_EQ(r.ReadFixed32(), std::int32_t(0x81020304u)); }, 4},
        {"float", B({0, 0, 0x80, 0x3F}), [](ProtoReader& r) { EXPECT_EQ(r.ReadFloat(), 1.0f); }, 4},
        {"double", B({0, 0, 0, 0, 0, 0, 0, 0x40}), [](ProtoReader& r) { EXPECT_EQ(r.ReadDouble(), 2.0); }, 8},
        {"empty string", B({0x00}), [](ProtoReader& r) { EXPECT_EQ(r.ReadString(), ""); }, 1},
        {"invalid utf-8", B({0x02, 'a', 0xFF}), [](ProtoReader& r) { EXPECT_EQ(r.ReadString(), "a\xEF\xBF\xBD"); }, 3},
        {"bytes", B({0x02, 9, 8, 7}), [](ProtoReader& r) { EXPECT_EQ(r.ReadBytes(), B({9, 8})); }, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoReader r(c.bytes);
        c.check(r);
        EXPECT_EQ(r.position(), c.position);
    }
}

// A byte-at-a-time model of the repair: a well-formed sequence is kept, any other
// byte becomes one U+FFFD.
std::string RepairedModel(const std::string& in) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(in.data());
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned c = p[i];
        // Length by lead byte, with 0 for a byte that cannot begin a sequence: a stray
        // continuation byte, C0 or C1, which could start only overlong forms, and F5 upwards,
        // which would exceed U+10FFFF.
        std::size_t len = c < 0x80 ? 1 : c >= 0xC2 && c <= 0xDF ? 2 : (c & 0xF0) == 0xE0 ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 0;
        if (len > 1) {
            // The shift leaves just the payload bits of the lead: 0x1F for two bytes, 0x0F for
            // three, 0x07 for four. For E4 B8 AD the value goes from 4 to 0x138 to 0x4E2D.
            std::uint32_t cp = c & (0x7F >> len);
            for (std::size_t k = 1; k < len; ++k) {
                // The bounds test comes first, so a sequence cut off by the end of the text is
                // rejected without reading beyond it.
                if (i + k >= n || (p[i + k] & 0xC0) != 0x80) {
                    len = 0;
                    break;
                }
                cp = cp << 6 | (p[i + k] & 0x3F);
            }
            // Values under 0x800 fit in two bytes, so three are overlong, and D800 to DFFF are
            // surrogates. ED A0 80 decodes to 0xD800 and is refused here.
            if (len == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) len = 0;
            // Catches what the lead byte alone cannot show: F0 may begin an overlong form, and F4
            // 90 80 80 decodes to 0x110000, just past the limit.
            if (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) len = 0;
        }
        if (len) {
            out.append(in, i, len);
            i += len;
        } else {
            // Only one input byte is consumed, so the bytes after a bad lead are judged afresh. E4
            // B8 z therefore becomes two replacements followed by the z, not one replacement for
            // the whole broken sequence.
            out += "\xEF\xBF\xBD";
            ++i;
        }
    }
    return out;
}

TEST(ProtoReader, ReadStringRepairsInvalidUtf8) {
    const std::string r = "\xEF\xBF\xBD";
    struct Case {
        const char* name;
        std::string in, out;
    };
    // Some literals are split, as in "a\x80" "b", because a hex escape takes in every hex digit
    // that follows it, and the b would otherwise become part of the number.
    const Case cases[] = {
        {"lone high byte", "caf\xE9", "caf" + r},
        {"two latin-1 letters", "M\xFCller \xE0 la", "M" + r + "ller " + r + " la"},
        {"only invalid bytes", "\xFF\xFE\x80", r + r + r},
        {"continuation without a lead", "a\x80" "b", "a" + r + "b"},
        {"overlong two bytes", "\xC0\xAF", r + r},
        {"overlong three bytes", "\xE0\x80\xAF", r + r + r},
        {"surrogate", "\xED\xA0\x80", r + r + r},
        {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
        {"lead F5", "\xF5\x80", r + r},
        {"truncated at the end", "abc\xE4\xB8", "abc" + r + r},
        {"truncated before ASCII", "\xE4\xB8z", r + r + "z"},
        {"valid sequences kept beside bad ones", "\xC3\xA9\xFF\xE4\xB8\xAD\xF0\x9F\x98\x80", "\xC3\xA9" + r + "\xE4\xB8\xAD\xF0\x9F\x98\x80"},
        {"a literal U+FFFD is kept", "\xEF\xBF\xBD\xFF", r + r},
        {"short valid text is kept", "h\xC3\xA9llo \xE4\xB8\xAD", "h\xC3\xA9llo \xE4\xB8\xAD"},
        // Word edges: a bad byte as the eighth byte, a sequence across two words,
        // the tail of a string of 8..15 bytes.
        {"eighth byte bad", "abcdefg\xFF" "h", "abcdefg" + r + "h"},
        {"eighth byte starts a sequence", "abcdefg\xC3\xA9\xFF", "abcdefg\xC3\xA9" + r},
        {"eighth byte bad at the end", "abcdefg\xFF", "abcdefg" + r},
        {"tail of a twelve-byte string", "abcdefghij\xFF" "k", "abcdefghij" + r + "k"},
        {"long text", std::string(70, 'x') + "\xE9" + std::string(9, 'y') + "\xC3", std::string(70, 'x') + r + std::string(9, 'y') + r},
        {"long valid text", std::string(100, 'x') + "\xC3\xA9", std::string(100, 'x') + "\xC3\xA9"},
        // Lone high bytes are counted before writing; a pair of high bytes, even
        // across two words, may be a sequence and is decoded as one.
        {"lone bytes in a long text", "\xE9" + std::string(40, 'a') + "\xFC" + std::string(30, 'b') + "\xFF",
         r + std::string(40, 'a') + r + std::string(30, 'b') + r},
        {"pair across words is a sequence", "abcdefg\xC3\xA9" "bcdefgh\xE9", "abcdefg\xC3\xA9" "bcdefgh" + r},
        {"pair across words is not", "abcdefg\xE9\xE9" "bcdefgh", "abcdefg" + r + r + "bcdefgh"},
        {"lone last byte of sixteen", "abcdefghijklmno\xE9", "abcdefghijklmno" + r},
        {"every other byte lone", "\xE9" "a\xE9" "a\xE9" "a\xE9" "a\xE9", r + "a" + r + "a" + r + "a" + r + "a" + r},
    };
    std::string reused(300, '#');  // storage from a longer earlier read
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Confirms the model on cases with known answers, since the random rounds below have
        // nothing else to be compared with.
        ASSERT_EQ(RepairedModel(c.in), c.out) << "the model disagrees with the table";
        ProtoWriter w;
        // Written twice because each ReadString overload consumes one copy: the first returns a
        // new string, the second fills an existing one. The position check at the end shows that
        // both passed over exactly their own bytes.
        w.WriteString(c.in);
        w.WriteString(c.in);
        ProtoReader rd(w.data());
        EXPECT_EQ(rd.ReadString(), c.out);
        // The target still holds the previous case's result, or 300 characters at first, so the
        // overload must replace the old content and its length rather than append or leave a tail.
        rd.ReadString(reused);
        EXPECT_EQ(reused, c.out);
        EXPECT_EQ(rd.position(), rd.length());
    }
    // Random texts of every length up to 100 from an alphabet rich in edge bytes.
    const unsigned char alphabet[] = {'a', 'z', 0x7F, 0x80, 0xBF, 0xC0, 0xC2, 0xDF, 0xE0, 0xE4, 0xED,
                                      0xEF, 0xF0, 0xF4, 0xF5, 0xFF, 0xA9, 0x9F, 0x90, 0x8F};
    // A fixed seed makes the sequence repeatable, so the round number in a failure message is
    // enough to find the same text again. The generator is shared with the long rounds below, so
    // changing the number of draws here changes their texts too.
    std::mt19937 rng(7);
    for (int round = 0; round < 4000; ++round) {
        std::string in(rng() % 101, '\0');
        const bool mostlyAscii = round % 2;
        // In odd rounds three bytes in four are plain letters, which leaves bad bytes mostly
        // isolated. In even rounds all bytes come from the alphabet, so leads and continuation
        // bytes meet in many valid and broken combinations.
        for (char& ch : in) ch = char(mostlyAscii && rng() % 4 ? 'a' + rng() % 26 : alphabet[rng() % sizeof alphabet]);
        ProtoWriter w;
        w.WriteString(in);
        ProtoReader rd(w.data());
        rd.ReadString(reused);
        ASSERT_EQ(reused, RepairedModel(in)) << "round " << round;
    }
    // Texts are classified in 64-byte blocks, with the masks of the first 16 blocks
    // kept for the writing pass and later ones computed again: long texts where
    // bad bytes and sequences sit on block edges and past the first kilobyte,
    // both Latin-1 style (lone high bytes only) and mixed with valid sequences.
    const char* const pieces[] = {"\xE9", "\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xE4\xB8", "\xFF\xFE", "\x80"};
    for (int round = 0; round < 600; ++round) {
        const std::size_t size = 17 + rng() % 1400;
        const bool latin1 = round % 3 == 0;
        std::string in;
        while (in.size() < size) {
            // Seven times in eight a run of 1 to 70 letters is added, long enough to fill a
            // 64-byte block with plain ASCII. The loop checks the size only between additions, so
            // the text may end somewhat above the chosen size.
            if (rng() % 8) {
                in.append(std::size_t(1 + rng() % 70), char('a' + rng() % 26));
            } else {
                in += latin1 ? pieces[0] : pieces[rng() % std::size(pieces)];
                // The letter keeps neighbouring pieces apart. Without it two E9 bytes could meet,
                // and a latin1 round would no longer consist of lone high bytes only.
                in.push_back('a');
            }
        }
        // One piece straddling the edge of a block.
        const std::size_t edge = 64 * (1 + rng() % (in.size() / 64 + 1)) - 1 - rng() % 3;
        // The chosen block may be the last, partial one, so the edge can lie past the text and has
        // to be checked. Four bytes replace four, which keeps the size, but they may cut through a
        // piece placed earlier and leave a broken sequence beside the valid one. Latin1 rounds
        // skip this to stay free of multi-byte sequences.
        if (!latin1 && edge + 4 <= in.size()) in.replace(edge, 4, pieces[3]);
        ProtoWriter w;
        w.WriteString(in);
        ProtoReader rd(w.data());
        rd.ReadString(reused);
        ASSERT_EQ(reused, RepairedModel(in)) << "long round " << round;
        // The helper takes the bare bytes without a length prefix and must repair them exactly as
        // the reader does.
        EXPECT_EQ(data_detail::Utf8FromBytes(reinterpret_cast<const std::uint8_t*>(in.data()), in.size()), reused)
            << "long round " << round;
    }
}

TEST(ProtoReader, FieldWalkAndSkip) {
    // Field 1: string "abc"; field 2: varint 7; field 3: fixed64; field 4: fixed32.
    const Bytes msg = B({0x0A, 3, 'a', 'b', 'c', 0x10, 7, 0x19, 1, 2, 3, 4, 5, 6, 7, 8, 0x25, 1, 2, 3, 4});
    ProtoReader r(msg);
    // Starts at a value no header here has, so the final check for 0 shows that the failing call
    // really clears it.
    std::uint32_t header = 99;
    ASSERT_TRUE(r.TryReadFieldHeader(header));
    EXPECT_EQ(header, (1u << 3) | 2);
    // A header is the field number times eight plus the wire type, and the caller must pass that
    // type on, since Skip is told what to pass over. A string's length byte is read first (1 + 3
    // bytes here), while the fixed types pass over eight or four bytes with no length.
    r.Skip(WireType::String);
    ASSERT_TRUE(r.TryReadFieldHeader(header));
    EXPECT_EQ(header, (2u << 3) | 0);
    EXPECT_EQ(r.ReadUInt32(), 7u);
    ASSERT_TRUE(r.TryReadFieldHeader(header));
    r.Skip(WireType::Fixed64);
    ASSERT_TRUE(r.TryReadFieldHeader(header));
    EXPECT_EQ(header, (4u << 3) | 5);
    r.Skip(WireType::Fixed32);
    // Reaching the end between two fields is the normal way to finish, so it is reported as false
    // rather than thrown as it is for a value cut short.
    EXPECT_FALSE(r.TryReadFieldHeader(header));
    EXPECT_EQ(header, 0u);
    EXPECT_EQ(r.position(), int(msg.size()));
}

TEST(ProtoReader, Errors) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::function<void(ProtoReader&)> read;
        const char* kind;
        const char* message;
    };
    const char* kIndex = "Index was outside the bounds of the array.";
    // The inputs fail in different places. In the int32 tail case the fifth byte still has its
    // continuation bit, so the reader goes on for sign bytes and runs out after the sixth. The
    // huge length is 0xFFFFFFFF, which must be refused rather than wrap round or turn into -1 in
    // the bounds check. The group and unknown wire types are refused for their type, with an empty
    // message, even though the buffer is empty as well.
    const Case cases[] = {
        {"bool 2", B({0x02}), [](ProtoReader& r) { r.ReadBoolean(); }, "Exception", "Unexpected boolean value"},
        {"skip start group", B({}), [](ProtoReader& r) { r.Skip(WireType::StartGroup); }, "Exception", ""},
        {"skip end group", B({}), [](ProtoReader& r) { r.Skip(WireType::EndGroup); }, "Exception", ""},
        {"skip 7", B({}), [](ProtoReader& r) { r.Skip(static_cast<WireType>(7)); }, "Exception", ""},
        {"varint cut", B({0x80, 0x80}), [](ProtoReader& r) { r.ReadUInt32(); }, "IndexOutOfRangeException", kIndex},
        {"varint64 cut", B({0x80}), [](ProtoReader& r) { r.ReadUInt64(); }, "IndexOutOfRangeException", kIndex},
        {"int32 tail cut", B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), [](ProtoReader& r) { r.ReadInt32(); },
         "IndexOutOfRangeException", kIndex},
        {"empty", B({}), [](ProtoReader& r) { r.ReadUInt32(); }, "IndexOutOfRangeException", kIndex},
        {"fixed32 cut", B({1, 2, 3}), [](ProtoReader& r) { r.ReadFixed32(); }, "IndexOutOfRangeException", kIndex},
        {"fixed64 cut", B({1, 2, 3, 4, 5, 6, 7}), [](ProtoReader& r) { r.ReadDouble(); }, "IndexOutOfRangeException", kIndex},
        {"string cut", B({0x05, 'a'}), [](ProtoReader& r) { r.ReadString(); }, "IndexOutOfRangeException", kIndex},
        {"bytes huge length", B({0xFF, 0xFF, 0xFF, 0xFF, 0x0F}), [](ProtoReader& r) { r.ReadBytes(); },
         "IndexOutOfRangeException", kIndex},
        // Skipping past the end must not leave the reader beyond its data.
        {"skip string cut", B({0x05, 'a'}), [](ProtoReader& r) { r.Skip(WireType::String); }, "IndexOutOfRangeException", kIndex},
        {"skip fixed64 cut", B({1}), [](ProtoReader& r) { r.Skip(WireType::Fixed64); }, "IndexOutOfRangeException", kIndex},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProtoReader r(c.bytes);
        try {
            c.read(r);
            ADD_FAILURE() << "no exception";
        } catch (const Exception& e) {
            // Catching by the base class accepts derived errors too, so kind() is compared to tell
            // an out-of-range read from a plain Exception.
            EXPECT_STREQ(e.kind(), c.kind);
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_LE(r.position(), r.length());
    }
    EXPECT_THROW(ProtoReader(static_cast<const Bytes*>(nullptr)), ArgumentNullException);
}

// --- differential against libprotobuf's coded streams

enum class Form { UInt32, Int32, SInt32, UInt64, Int64, SInt64, Fixed32, Fixed64, Float, Double, Bool, String, Bytes };
// Must match the number of Form enumerators, because RandomFields casts rng() % kForms to a Form.
// A smaller count would leave the last forms untested, and a larger one would produce values that
// the switches below do not handle.
constexpr int kForms = 13;

// The integer forms and Bool share the default. A new form that is not a varint needs its own
// case, or it would be tagged as one without any warning.
WireType WireOf(Form f) {
    switch (f) {
    case Form::Fixed32:
    case Form::Float: return WireType::Fixed32;
    case Form::Fixed64:
    case Form::Double: return WireType::Fixed64;
    case Form::String:
    case Form::Bytes: return WireType::String;
    default: return WireType::Variant;
    }
}

// One description serves both writers and both readers. Numeric forms use bits, and the 32-bit
// ones narrow it to the low half both when writing and when comparing. String and Bytes use text
// and ignore bits.
struct Field {
    Form form;
    std::uint64_t bits;  // the integer or the float's bits
    std::string text;
};

// Uniform 64-bit numbers would nearly all need nine or ten varint bytes, so the short encodings
// would hardly be tested. The random right shift spreads the bit lengths, and the negated case
// gives small negatives that stay negative when narrowed to 32 bits. A power of two above 2^31,
// such as 2^40, narrows to 0 there.
std::uint64_t RandomBits(std::mt19937_64& rng) {
    // Favour edges: small values, powers of two, all ones, negatives.
    switch (rng() % 6) {
    case 0: return rng() % 128;
    case 1: return 1ull << (rng() % 64);
    case 2: return ~0ull;
    case 3: return std::uint64_t(-std::int64_t(rng() % 1000));
    case 4: return rng() >> (rng() % 64);
    default: return rng();
    }
}

std::vector<Field> RandomFields(std::mt19937_64& rng, int n) {
    std::vector<Field> fields;
    for (int i = 0; i < n; ++i) {
        Field f{Form(rng() % kForms), RandomBits(rng), {}};
        if (f.form == Form::String || f.form == Form::Bytes) {
            // One text in four has 200 to 499 bytes, so its length prefix takes two bytes. The
            // others have 0 to 19 bytes, which includes empty ones and one-byte prefixes.
            const std::size_t len = rng() % 4 == 0 ? 200 + rng() % 300 : rng() % 20;
            // String gets letters only, because ReadString replaces malformed UTF-8 and the result
            // would then differ from the source text. Bytes comes back unchanged and may hold any
            // value.
            for (std::size_t k = 0; k < len; ++k)
                f.text.push_back(f.form == Form::String ? char('a' + rng() % 26) : char(rng() % 256));
        }
        // ReadBoolean throws on a varint such as 2, and the protobuf writer below sends bits as
        // they are, so only 0 and 1 may remain.
        if (f.form == Form::Bool) f.bits &= 1;
        fields.push_back(f);
    }
    return fields;
}

// Field numbers are the index plus one, as 0 is not a valid field number. From index 15 on the
// number is 16 or more and the tag reaches 128, so longer messages also cover two-byte tags.
std::uint32_t Tag(int i, Form f) { return (std::uint32_t(i + 1) << 3) | std::uint32_t(WireOf(f)); }

std::string WriteWithProtobuf(const std::vector<Field>& fields) {
    std::string out;
    {
        // The coded stream writes into buffer space borrowed from the string, and its destructor
        // gives the unused part back. The inner scope makes both streams end before out is
        // returned; otherwise out could still carry spare bytes at its end.
        pio::StringOutputStream zs(&out);
        pio::CodedOutputStream cos(&zs);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            cos.WriteTag(Tag(int(i), f.form));
            switch (f.form) {
            case Form::UInt32: cos.WriteVarint32(std::uint32_t(f.bits)); break;
            // The sign-extended call gives negatives the ten-byte form that WriteInt32 produces.
            // WriteVarint32 would give five bytes, and the exact comparison would fail.
            case Form::Int32: cos.WriteVarint32SignExtended(std::int32_t(f.bits)); break;
            case Form::SInt32: cos.WriteVarint32(WireFormatLite::ZigZagEncode32(std::int32_t(f.bits))); break;
            case Form::UInt64: cos.WriteVarint64(f.bits); break;
            case Form::Int64: cos.WriteVarint64(f.bits); break;
            case Form::SInt64: cos.WriteVarint64(WireFormatLite::ZigZagEncode64(std::int64_t(f.bits))); break;
            case Form::Fixed32:
            case Form::Float: cos.WriteLittleEndian32(std::uint32_t(f.bits)); break;
            case Form::Fixed64:
            case Form::Double: cos.WriteLittleEndian64(f.bits); break;
            case Form::Bool: cos.WriteVarint32(std::uint32_t(f.bits)); break;
            case Form::String:
            case Form::Bytes:
                cos.WriteVarint32(std::uint32_t(f.text.size()));
                cos.WriteString(f.text);
                break;
            }
        }
    }
    return out;
}

// Mirrors WriteWithProtobuf form by form, with the same tags in the same order, because the two
// outputs are compared byte for byte.
Bytes WriteWithVanta(const std::vector<Field>& fields) {
    ProtoWriter w;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        w.WriteUInt32(Tag(int(i), f.form));
        switch (f.form) {
        case Form::UInt32: w.WriteUInt32(std::uint32_t(f.bits)); break;
        case Form::Int32: w.WriteInt32(std::int32_t(f.bits)); break;
        case Form::SInt32: w.WriteSInt32(std::int32_t(f.bits)); break;
        case Form::UInt64: w.WriteUInt64(f.bits); break;
        case Form::Int64: w.WriteInt64(std::int64_t(f.bits)); break;
        case Form::SInt64: w.WriteSInt64(std::int64_t(f.bits)); break;
        case Form::Fixed32: w.WriteFixed32(std::int32_t(f.bits)); break;
        case Form::Float: {
            float v;
            const auto b = std::uint32_t(f.bits);
            // The bits are copied, not converted, so random patterns reach WriteFloat as they are.
            // The low half of ~0, for example, is a NaN, and its payload must appear in the output
            // unchanged.
            std::memcpy(&v, &b, 4);
            w.WriteFloat(v);
            break;
        }
        case Form::Fixed64: w.WriteFixed64(std::int64_t(f.bits)); break;
        case Form::Double: {
            double v;
            std::memcpy(&v, &f.bits, 8);
            w.WriteDouble(v);
            break;
        }
        case Form::Bool: w.WriteBoolean(f.bits != 0); break;
        case Form::String: w.WriteString(f.text); break;
        case Form::Bytes: w.WriteBytes(testing::B(f.text)); break;
        }
    }
    return w.GetBytes();
}

void ReadWithVanta(const Bytes& data, const std::vector<Field>& fields) {
    ProtoReader r(data);
    std::uint32_t header;
    std::size_t i = 0;
    // The reader, not the field list, drives this loop. The index check stops a surplus field, and
    // the count compared after the loop catches a message that ends too soon.
    while (r.TryReadFieldHeader(header)) {
        ASSERT_LT(i, fields.size());
        // The number in the header selects the field, and the next check requires it to be the one
        // due at position i. A field number of 0 would make the subtraction wrap, so it is sent to
        // index 0, where the tag comparison then fails.
        const Field& f = fields[header >> 3 == 0 ? 0 : (header >> 3) - 1];
        ASSERT_EQ(header, Tag(int(i), f.form));
        switch (f.form) {
        case Form::UInt32: EXPECT_EQ(r.ReadUInt32(), std::uint32_t(f.bits)); break;
        case Form::Int32: EXPECT_EQ(r.ReadInt32(), std::int32_t(f.bits)); break;
        case Form::SInt32: EXPECT_EQ(r.ReadSInt32(), std::int32_t(f.bits)); break;
        case Form::UInt64: EXPECT_EQ(r.ReadUInt64(), f.bits); break;
        case Form::Int64: EXPECT_EQ(r.ReadInt64(), std::int64_t(f.bits)); break;
        case Form::SInt64: EXPECT_EQ(r.ReadSInt64(), std::int64_t(f.bits)); break;
        case Form::Fixed32: EXPECT_EQ(r.ReadFixed32(), std::int32_t(f.bits)); break;
        case Form::Float: {
            const float v = r.ReadFloat();
            std::uint32_t b;
            // Compared as bits because a NaN is unequal even to itself, and because 0.0 and -0.0
            // would otherwise pass as the same.
            std::memcpy(&b, &v, 4);
            EXPECT_EQ(b, std::uint32_t(f.bits));
            break;
        }
        case Form::Fixed64: EXPECT_EQ(r.ReadFixed64(), std::int64_t(f.bits)); break;
        case Form::Double: {
            const double v = r.ReadDouble();
            std::uint64_t b;
            std::memcpy(&b, &v, 8);
            EXPECT_EQ(b, f.bits);
            break;
        }
        case Form::Bool: EXPECT_EQ(r.ReadBoolean(), f.bits != 0); break;
        case Form::String: EXPECT_EQ(r.ReadString(), f.text); break;
        case Form::Bytes: EXPECT_EQ(r.ReadBytes(), testing::B(f.text)); break;
        }
        ++i;
    }
    EXPECT_EQ(i, fields.size());
}

// Here the field list drives the loop, unlike in ReadWithVanta. The asserts guard the reads whose
// failure would leave u32, u64 or the string without a meaningful value to compare.
void ReadWithProtobuf(const Bytes& data, const std::vector<Field>& fields) {
    pio::CodedInputStream cis(data.data(), int(data.size()));
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        ASSERT_EQ(cis.ReadTag(), Tag(int(i), f.form));
        std::uint32_t u32 = 0;
        std::uint64_t u64 = 0;
        switch (f.form) {
        case Form::UInt32:
        case Form::Bool:
            ASSERT_TRUE(cis.ReadVarint32(&u32));
            EXPECT_EQ(u32, std::uint32_t(f.bits));
            break;
        case Form::Int32:
            ASSERT_TRUE(cis.ReadVarint64(&u64));  // sign-extended form
            EXPECT_EQ(std::int32_t(u64), std::int32_t(f.bits));
            break;
        case Form::SInt32:
            ASSERT_TRUE(cis.ReadVarint32(&u32));
            EXPECT_EQ(WireFormatLite::ZigZagDecode32(u32), std::int32_t(f.bits));
            break;
        case Form::UInt64:
        case Form::Int64:
            ASSERT_TRUE(cis.ReadVarint64(&u64));
            EXPECT_EQ(u64, f.bits);
            break;
        case Form::SInt64:
            ASSERT_TRUE(cis.ReadVarint64(&u64));
            EXPECT_EQ(WireFormatLite::ZigZagDecode64(u64), std::int64_t(f.bits));
            break;
        case Form::Fixed32:
        case Form::Float:
            ASSERT_TRUE(cis.ReadLittleEndian32(&u32));
            EXPECT_EQ(u32, std::uint32_t(f.bits));
            break;
        case Form::Fixed64:
        case Form::Double:
            ASSERT_TRUE(cis.ReadLittleEndian64(&u64));
            EXPECT_EQ(u64, f.bits);
            break;
        case Form::String:
        case Form::Bytes: {
            ASSERT_TRUE(cis.ReadVarint32(&u32));
            std::string s;
            ASSERT_TRUE(cis.ReadString(&s, int(u32)));
            EXPECT_EQ(s, f.text);
            break;
        }
        }
    }
    // ReadTag returns 0 once the input is used up, so a field left over after the expected ones
    // would show here.
    EXPECT_EQ(cis.ReadTag(), 0u);
}

TEST(ProtoDifferential, RandomMessagesBothWays) {
    std::mt19937_64 rng(20240311);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE(round);
        // Gives 1 to 40 fields, so there is no empty message, and the larger ones go past field
        // number 15.
        const auto fields = RandomFields(rng, 1 + int(rng() % 40));
        const std::string theirs = WriteWithProtobuf(fields);
        const Bytes ours = WriteWithVanta(fields);
        // Both write the canonical encoding, so the bytes agree exactly.
        ASSERT_EQ(ours, testing::B(theirs));
        // The bytes are crossed over: each reader is given what the other library wrote.
        ReadWithVanta(testing::B(theirs), fields);
        ReadWithProtobuf(ours, fields);
        // A failed ASSERT inside a helper returns only from that helper, so without this check the
        // remaining rounds would still run and bury the first failure.
        if (HasFatalFailure()) return;
    }
}

}  // namespace
}  // namespace vanta
