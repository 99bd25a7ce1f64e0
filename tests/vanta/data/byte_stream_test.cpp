#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "test_util.h"
#include "vanta/data/byte_array.h"
#include "vanta/data/byte_stream.h"

namespace vanta {
namespace {

using testing::B;
using testing::ExpectThrowMessage;

// One typed value written and read through the interfaces, with its big-endian bytes.
struct TypedCase {
    const char* name;
    std::function<void(IDataOutput&)> write;
    Bytes big;
    std::function<void(IDataInput&)> check;
};

std::vector<TypedCase> TypedCases() {
    return {
        {"Boolean", [](IDataOutput& o) { o.WriteBoolean(true); }, B({1}), [](IDataInput& i) { EXPECT_TRUE(i.ReadBoolean()); }},
        {"Byte", [](IDataOutput& o) { o.WriteByte(-2); }, B({0xFE}), [](IDataInput& i) { EXPECT_EQ(i.ReadByte(), -2); }},
        {"UnsignedByte", [](IDataOutput& o) { o.WriteByte(200); }, B({200}), [](IDataInput& i) { EXPECT_EQ(i.ReadUnsignedByte(), 200); }},
        {"Short", [](IDataOutput& o) { o.WriteShort(-2); }, B({0xFF, 0xFE}), [](IDataInput& i) { EXPECT_EQ(i.ReadShort(), -2); }},
        {"UnsignedShort", [](IDataOutput& o) { o.WriteShort(0xABCD); }, B({0xAB, 0xCD}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadUnsignedShort(), 0xABCD); }},
        {"Int", [](IDataOutput& o) { o.WriteInt(1); }, B({0, 0, 0, 1}), [](IDataInput& i) { EXPECT_EQ(i.ReadInt(), 1); }},
        {"IntMin", [](IDataOutput& o) { o.WriteInt(std::numeric_limits<std::int32_t>::min()); }, B({0x80, 0, 0, 0}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadInt(), std::numeric_limits<std::int32_t>::min()); }},
        {"UnsignedInt", [](IDataOutput& o) { o.WriteInt(std::int32_t(0xDEADBEEFu)); }, B({0xDE, 0xAD, 0xBE, 0xEF}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadUnsignedInt(), 0xDEADBEEFu); }},
        {"Long", [](IDataOutput& o) { o.WriteLong(0x0102030405060708LL); }, B({1, 2, 3, 4, 5, 6, 7, 8}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadLong(), 0x0102030405060708LL); }},
        {"UnsignedLong", [](IDataOutput& o) { o.WriteLong(-1); }, B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadUnsignedLong(), std::numeric_limits<std::uint64_t>::max()); }},
        {"Float", [](IDataOutput& o) { o.WriteFloat(1.5f); }, B({0x3F, 0xC0, 0, 0}), [](IDataInput& i) { EXPECT_EQ(i.ReadFloat(), 1.5f); }},
        {"FloatNaN", [](IDataOutput& o) { o.WriteFloat(std::numeric_limits<float>::quiet_NaN()); }, B({0x7F, 0xC0, 0, 0}),
         [](IDataInput& i) { EXPECT_TRUE(std::isnan(i.ReadFloat())); }},
        {"Double", [](IDataOutput& o) { o.WriteDouble(-2.0); }, B({0xC0, 0, 0, 0, 0, 0, 0, 0}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadDouble(), -2.0); }},
        {"UTF", [](IDataOutput& o) { o.WriteUTF("\xE4\xB8\xAD\xE6\x96\x87"); }, B({0, 6, 0xE4, 0xB8, 0xAD, 0xE6, 0x96, 0x87}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadUTF(), "\xE4\xB8\xAD\xE6\x96\x87"); }},
        {"UTFEmpty", [](IDataOutput& o) { o.WriteUTF(""); }, B({0, 0}), [](IDataInput& i) { EXPECT_EQ(i.ReadUTF(), ""); }},
        {"UTFBytes", [](IDataOutput& o) { o.WriteUTFBytes("h\xC3\xA9"); }, B({'h', 0xC3, 0xA9}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadUTFBytes(3), "h\xC3\xA9"); }},
        {"Bytes", [](IDataOutput& o) { o.WriteBytes(B({9, 8, 7}), 1); }, B({8, 7}),
         [](IDataInput& i) {
             Bytes b(3, 0);
             i.ReadBytes(b, 1, 2);
             EXPECT_EQ(b, B({0, 8, 7}));
         }},
        {"MultiByteUtf16", [](IDataOutput& o) { o.WriteMultiByte("A\xC3\xA9", "unicode"); }, B({'A', 0, 0xE9, 0}),
         [](IDataInput& i) { EXPECT_EQ(i.ReadMultiByte(4, "utf-16"), "A\xC3\xA9"); }},
    };
}

Bytes Reversed(const Bytes& b, const std::string& name) {
    // Single bytes, strings and byte runs have no byte order; UTF prefixes do.
    if (b.size() <= 1 || name == "UTFBytes" || name == "Bytes" || name == "MultiByteUtf16") return b;
    if (name.rfind("UTF", 0) == 0) {
        Bytes r = b;
        std::swap(r[0], r[1]);
        return r;
    }
    return Bytes(b.rbegin(), b.rend());
}

template <class S>
Bytes Contents(const S& s) {
    return s.ToArray();
}

template <class S>
void Rewind(S&) {}
template <>
void Rewind(ByteArray& a) {
    a.set_position(0);
}

template <class S>
void RunTypedCases() {
    for (const auto& c : TypedCases()) {
        for (Endian e : {Endian::BigEndian, Endian::LittleEndian}) {
            SCOPED_TRACE(std::string(c.name) + (e == Endian::BigEndian ? " big" : " little"));
            S s;
            s.set_endian(e);
            c.write(s);
            EXPECT_EQ(Contents(s), e == Endian::BigEndian ? c.big : Reversed(c.big, c.name));
            Rewind(s);
            c.check(s);
            EXPECT_EQ(s.bytesAvailable(), 0);
        }
    }
}

TEST(ByteStream, EveryTypeRoundTripsInBothByteOrders) { RunTypedCases<ByteStream>(); }
TEST(ByteArray, EveryTypeRoundTripsInBothByteOrders) { RunTypedCases<ByteArray>(); }

TEST(ByteStream, NewStreamHasNothingToRead) {
    ByteStream s;
    EXPECT_EQ(s.bytesAvailable(), 0);
    EXPECT_EQ(s.endian(), Endian::LittleEndian);
    ExpectThrowMessage<OutOfMemoryException>([&] { s.ReadByte(); }, "bytesAvailable");
}

TEST(ByteStream, ShortReadsFailWithoutMovingTheCursor) {
    struct Case {
        const char* name;
        Bytes content;
        std::function<void(ByteStream&)> read;
    };
    const Case cases[] = {
        {"Boolean", {}, [](ByteStream& s) { s.ReadBoolean(); }},
        {"Short", B({1}), [](ByteStream& s) { s.ReadShort(); }},
        {"Int", B({1, 2, 3}), [](ByteStream& s) { s.ReadInt(); }},
        {"Float", B({1, 2, 3}), [](ByteStream& s) { s.ReadFloat(); }},
        {"Long", B({1, 2, 3, 4, 5, 6, 7}), [](ByteStream& s) { s.ReadLong(); }},
        {"Double", B({1, 2, 3, 4, 5, 6, 7}), [](ByteStream& s) { s.ReadDouble(); }},
        {"UTFBytes", B({'a', 'b', 'c'}), [](ByteStream& s) { s.ReadUTFBytes(4); }},
        {"MultiByte", B({'a', 'b', 'c'}), [](ByteStream& s) { s.ReadMultiByte(4, "utf-8"); }},
        {"Bytes", B({1, 2, 3}), [](ByteStream& s) {
             Bytes b(8);
             s.ReadBytes(b, 0, 4);
         }},
        {"UTF prefix", B({5}), [](ByteStream& s) { s.ReadUTF(); }},
        // The prefix says 5 bytes, only 1 follows.
        {"UTF body", B({5, 0, 'x'}), [](ByteStream& s) { s.ReadUTF(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream s;
        s.WriteBytes(c.content);
        ExpectThrowMessage<OutOfMemoryException>([&] { c.read(s); }, "bytesAvailable");
        EXPECT_EQ(s.position(), 0);
        EXPECT_EQ(s.bytesAvailable(), int(c.content.size()));
    }
}

TEST(ByteStream, SignedAndUnsignedViews) {
    ByteStream s;
    s.WriteBytes(B({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}));
    EXPECT_EQ(s.ReadByte(), -1);
    EXPECT_EQ(s.ReadUnsignedByte(), 255);
    EXPECT_EQ(s.ReadUnsignedShort(), 65535);
    s.Skip(-3);
    s.Skip(-100);
    EXPECT_EQ(s.position(), 0);
    s.Skip(4);
    EXPECT_EQ(s.ReadInt(), 2147483647);
}

TEST(ByteStream, GrowsInWhole256ByteBlocksSizedToTheWrite) {
    ByteStream s(0);
    EXPECT_EQ(s.capacity(), 0);
    s.WriteByte(1);
    EXPECT_EQ(s.capacity(), 256);
    s.WriteBytes(Bytes(300, 7));
    EXPECT_EQ(s.capacity(), 256 + 512);
    EXPECT_EQ(s.length(), 301);
    ByteStream negative(-5);
    EXPECT_EQ(negative.capacity(), 0);
}

TEST(ByteStream, CompactsUnreadBytesOnlyWhenAWriteNeedsRoom) {
    ByteStream s(20);
    Bytes twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back(std::uint8_t(i));
    s.WriteBytes(twenty);
    Bytes ten(10);
    s.ReadBytes(ten);
    EXPECT_EQ(s.ToArray(), twenty);  // consumed bytes stay until room is needed
    s.WriteBytes(B({100, 101, 102, 103, 104}));
    EXPECT_EQ(s.capacity(), 20);
    EXPECT_EQ(s.ToArray(), B({10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 100, 101, 102, 103, 104}));
    EXPECT_EQ(s.position(), 0);
    EXPECT_EQ(s.ReadUnsignedByte(), 10);
}

TEST(ByteStream, AppendingItsOwnUnreadBytesSurvivesTheMove) {
    ByteStream s(8);
    s.WriteBytes(B({1, 2, 3, 4, 5, 6, 7, 8}));
    s.Skip(4);
    s.WriteBytes(s.Unread());
    EXPECT_EQ(s.ToArray(), B({5, 6, 7, 8, 5, 6, 7, 8}));
}

TEST(ByteStream, ClearResetsCapacitySoTheNextWriteReallocates) {
    for (bool cleanup : {true, false}) {
        ByteStream s(1024);
        s.WriteInt(7);
        s.Clear(cleanup);
        EXPECT_EQ(s.capacity(), 0);
        EXPECT_EQ(s.length(), 0);
        EXPECT_EQ(s.bytesAvailable(), 0);
        s.WriteByte(3);
        EXPECT_EQ(s.capacity(), 256);
        EXPECT_EQ(s.ToArray(), B({3}));
    }
}

TEST(ByteStream, FindCountsFromTheCursor) {
    ByteStream s;
    s.WriteUTFBytes("ab\ncd");
    s.ReadByte();
    EXPECT_EQ(s.Find(10), 1);
    EXPECT_EQ(s.position(), 1);
    EXPECT_EQ(s.Find('z'), -1);
    s.Skip(100);
    EXPECT_EQ(s.position(), 5);
    EXPECT_EQ(s.Find('d'), -1);
}

TEST(ByteStream, WriteUtfRefusesStringsTheLengthPrefixCannotHold) {
    ByteStream s;
    s.WriteByte(1);
    const std::string ok(65535, 'x');
    s.WriteUTF(ok);
    EXPECT_EQ(s.length(), 1 + 2 + 65535);
    // 21846 three-byte characters: 65538 UTF-8 bytes.
    std::string tooLong;
    for (int i = 0; i < 21846; ++i) tooLong += "\xE4\xB8\xAD";
    EXPECT_THROW(s.WriteUTF(tooLong), ArgumentException);
    EXPECT_THROW(s.WriteUTF(std::string(65536, 'x')), ArgumentException);
    EXPECT_EQ(s.length(), 1 + 2 + 65535);  // nothing written
    s.ReadByte();
    EXPECT_EQ(s.ReadUTF(), ok);

    ByteArray a;
    EXPECT_THROW(a.WriteUTF(tooLong), ArgumentException);
    EXPECT_EQ(a.length(), 0);
}

TEST(ByteStream, ArgumentChecksOfReadBytesAndWriteBytes) {
    struct Case {
        const char* name;
        std::function<void(ByteStream&, Bytes*)> call;
        const char* kind;
        const char* param;
        const char* message;
    };
    const Case cases[] = {
        {"read null", [](ByteStream& s, Bytes*) { s.ReadBytes(static_cast<Bytes*>(nullptr), 0, 1); },
         "ArgumentNullException", "bytes", "ArgumentNull_Buffer"},
        {"read null 1", [](ByteStream& s, Bytes*) { s.ReadBytes(static_cast<Bytes*>(nullptr)); },
         "ArgumentNullException", "bytes", "ArgumentNull_Buffer"},
        {"read negative offset", [](ByteStream& s, Bytes* b) { s.ReadBytes(b, -1, 1); },
         "ArgumentOutOfRangeException", "offset", "ArgumentOutOfRange_NeedNonNegNum"},
        {"read negative length", [](ByteStream& s, Bytes* b) { s.ReadBytes(b, 0, -1); },
         "ArgumentOutOfRangeException", "length", "ArgumentOutOfRange_NeedNonNegNum"},
        {"read past array", [](ByteStream& s, Bytes* b) { s.ReadBytes(b, 3, 2); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
        {"read offset past array", [](ByteStream& s, Bytes* b) { s.ReadBytes(b, 5); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
        {"write null", [](ByteStream& s, Bytes*) { s.WriteBytes(static_cast<const Bytes*>(nullptr)); },
         "ArgumentNullException", "bytes", "ArgumentNull_Buffer"},
        {"write null 2", [](ByteStream& s, Bytes*) { s.WriteBytes(static_cast<const Bytes*>(nullptr), 1); },
         "ArgumentNullException", "bytes", "ArgumentNull_Buffer"},
        {"write negative offset", [](ByteStream& s, Bytes* b) { s.WriteBytes(b, -1, 0); },
         "ArgumentOutOfRangeException", "offset", "ArgumentOutOfRange_NeedNonNegNum"},
        {"write negative length", [](ByteStream& s, Bytes* b) { s.WriteBytes(b, 0, -2); },
         "ArgumentOutOfRangeException", "length", "ArgumentOutOfRange_NeedNonNegNum"},
        {"write past array", [](ByteStream& s, Bytes* b) { s.WriteBytes(b, 2, 3); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
        {"write offset past array", [](ByteStream& s, Bytes* b) { s.WriteBytes(b, 5); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteStream s;
        s.WriteBytes(B({1, 2, 3, 4}));
        Bytes four(4, 0);
        try {
            c.call(s, &four);
            ADD_FAILURE() << "no exception";
        } catch (const ArgumentException& e) {
            EXPECT_STREQ(e.kind(), c.kind);
            EXPECT_EQ(e.paramName(), c.param);
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(s.bytesAvailable(), 4);
        EXPECT_EQ(s.length(), 4);
    }
}

TEST(ByteStream, ReadBytesDefaultsTakeWhatFits) {
    ByteStream s;
    s.WriteBytes(B({1, 2, 3}));
    Bytes five(5, 0);
    s.ReadBytes(five, 1);
    EXPECT_EQ(five, B({0, 1, 2, 3, 0}));
    s.WriteBytes(B({4, 5, 6, 7, 8, 9}));
    Bytes two(2, 0);
    s.ReadBytes(two);
    EXPECT_EQ(two, B({4, 5}));
    // Zero lengths do nothing, even at the end of the array.
    s.ReadBytes(two, 2, 0);
    s.WriteBytes(two, 2, 0);
    EXPECT_EQ(s.bytesAvailable(), 4);
}

TEST(ByteStream, TextEncodings) {
    struct Case {
        const char* encoding;
        const char* text;
        Bytes bytes;
        const char* readBack;
    };
    const Case cases[] = {
        {"utf-8", "h\xC3\xA9", B({'h', 0xC3, 0xA9}), "h\xC3\xA9"},
        {"UTF-8", "\xF0\x9F\x98\x80", B({0xF0, 0x9F, 0x98, 0x80}), "\xF0\x9F\x98\x80"},
        {"utf-16le", "\xF0\x9F\x98\x80", B({0x3D, 0xD8, 0x00, 0xDE}), "\xF0\x9F\x98\x80"},
        {"utf-16be", "A\xC3\xA9", B({0, 'A', 0, 0xE9}), "A\xC3\xA9"},
        {"unicodeFFFE", "A", B({0, 'A'}), "A"},
        {"iso-8859-1", "\xC3\xA9\xE4\xB8\xAD", B({0xE9, '?'}), "\xC3\xA9?"},
        {"us-ascii", "a\xC3\xA9", B({'a', '?'}), "a?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.encoding);
        ByteStream s;
        s.WriteMultiByte(c.text, c.encoding);
        EXPECT_EQ(s.ToArray(), c.bytes);
        EXPECT_EQ(s.ReadMultiByte(int(c.bytes.size()), c.encoding), c.readBack);
    }
    ByteStream s;
    s.WriteByte(0x41);
    EXPECT_THROW(s.WriteMultiByte("x", "klingon"), ArgumentException);
    EXPECT_THROW(s.ReadMultiByte(1, "ebcdic"), ArgumentException);
    EXPECT_EQ(s.length(), 1);
    EXPECT_EQ(s.bytesAvailable(), 1);
}

TEST(ByteStream, InvalidUtf8ReadsAsReplacementCharacters) {
    ByteStream s;
    s.WriteBytes(B({'a', 0xFF, 'b', 0xE4, 0xB8}));
    EXPECT_EQ(s.ReadUTFBytes(5), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(ByteStream, CopiesAreIndependent) {
    ByteStream a;
    a.WriteInt(5);
    ByteStream b = a;
    b.WriteInt(6);
    EXPECT_EQ(a.length(), 4);
    EXPECT_EQ(b.length(), 8);
    ByteStream c = std::move(b);
    EXPECT_EQ(c.ReadInt(), 5);
    EXPECT_EQ(b.length(), 0);
}

// --- ByteArray

TEST(ByteArray, CapacityGrowsToTheLargestOfSize256AndDouble) {
    struct Case {
        int initial;
        int size;
        int capacity;
    };
    const Case cases[] = {{0, 1, 256}, {0, 300, 300}, {256, 257, 512}, {300, 400, 600}, {1000, 10, 1000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        ByteArray a(c.initial);
        a.CheckCapacity(c.size);
        EXPECT_EQ(a.capacity(), c.capacity);
        EXPECT_EQ(a.length(), c.size);
    }
}

TEST(ByteArray, WritesInTheMiddleOverwriteAndKeepTheTail) {
    ByteArray a;
    a.WriteLong(0x0807060504030201LL);
    EXPECT_EQ(a.length(), 8);
    a.set_position(2);
    a.WriteShort(0x7F7F);
    EXPECT_EQ(a.length(), 8);
    EXPECT_EQ(a.ToArray(), B({1, 2, 0x7F, 0x7F, 5, 6, 7, 8}));
    // Patching a length prefix after the body keeps the body.
    a.set_position(0);
    a.WriteUTFBytes("xy");
    EXPECT_EQ(a.ToArray(), B({'x', 'y', 0x7F, 0x7F, 5, 6, 7, 8}));
    // A write that runs past the end grows the array to its end.
    a.set_position(6);
    a.WriteInt(0);
    EXPECT_EQ(a.length(), 10);
    // A shorter length forgets the tail; a longer one shows zeros, never the old bytes.
    a.set_length(4);
    a.set_length(8);
    EXPECT_EQ(a.ToArray(), B({'x', 'y', 0x7F, 0x7F, 0, 0, 0, 0}));
}

TEST(ByteArray, PositionAndLengthSetters) {
    ByteArray a;
    a.WriteInt(1);
    a.set_position(-4);
    EXPECT_EQ(a.position(), 0);
    a.set_position(10);
    EXPECT_EQ(a.bytesAvailable(), 0);
    ExpectThrowMessage<OutOfMemoryException>([&] { a.ReadByte(); }, "bytesAvailable");
    a.WriteByte(9);  // past the end: the gap reads as zeros
    EXPECT_EQ(a.length(), 11);
    EXPECT_EQ(a.ToArray(), B({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9}));
    a.set_length(-1);
    EXPECT_EQ(a.length(), 0);
    a.set_position(3);
    a.Skip(5);
    EXPECT_EQ(a.position(), 8);
    a.Skip(-20);
    EXPECT_EQ(a.position(), 0);
    a.Clear();
    EXPECT_EQ(a.capacity(), 0);
    EXPECT_EQ(a.length(), 0);
    // Empty reads past the end of an empty array.
    a.set_position(21);
    EXPECT_EQ(a.ReadMultiByte(0, "utf-8"), "");
    EXPECT_EQ(a.ReadUTFBytes(0), "");
    Bytes none;
    a.ReadBytes(none);
}

TEST(ByteArray, GetBufferIsTheLiveStorage) {
    ByteArray a(4);
    a.WriteByte(1);
    a.GetBuffer()[0] = 42;
    a.set_position(0);
    EXPECT_EQ(a.ReadUnsignedByte(), 42);
    EXPECT_EQ(a.GetBuffer().size(), 4u);
}

TEST(ByteArray, MoveCopiesWithinTheArray) {
    struct Case {
        const char* name;
        int src, dst, len;
        Bytes result;
    };
    const Case cases[] = {
        {"forward overlap", 0, 2, 4, B({1, 2, 1, 2, 3, 4})},
        {"backward overlap", 2, 0, 4, B({3, 4, 5, 6, 5, 6})},
        {"grows", 4, 6, 2, B({1, 2, 3, 4, 5, 6, 5, 6})},
        {"nothing", 1, 3, 0, B({1, 2, 3, 4, 5, 6})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ByteArray a;
        a.WriteBytes(B({1, 2, 3, 4, 5, 6}));
        a.Move(c.src, c.dst, c.len);
        EXPECT_EQ(a.ToArray(), c.result);
    }
    ByteArray a;
    a.WriteBytes(B({1, 2, 3}));
    EXPECT_THROW(a.Move(-1, 0, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(a.Move(0, -1, 1), ArgumentOutOfRangeException);
    EXPECT_THROW(a.Move(0, 0, -1), ArgumentOutOfRangeException);
    EXPECT_THROW(a.Move(2, 0, 2), ArgumentException);
    EXPECT_EQ(a.ToArray(), B({1, 2, 3}));
}

TEST(ByteArray, CopiesBetweenByteArrays) {
    ByteArray src;
    src.WriteBytes(B({1, 2, 3, 4, 5}));
    src.set_position(1);
    ByteArray dst;
    src.ReadByteArray(&dst, 2, 3);
    EXPECT_EQ(dst.ToArray(), B({0, 0, 2, 3, 4}));
    EXPECT_EQ(dst.position(), 0);
    src.ReadByteArray(&dst);  // the rest: one byte, at offset 0
    EXPECT_EQ(dst.ToArray(), B({5, 0, 2, 3, 4}));
    EXPECT_EQ(src.bytesAvailable(), 0);

    ByteArray out;
    out.WriteByteArray(&src, 3);
    EXPECT_EQ(out.ToArray(), B({4, 5}));
    out.WriteByteArray(&src, 0, 1);
    EXPECT_EQ(out.ToArray(), B({4, 5, 1}));
    EXPECT_THROW(out.WriteByteArray(&src, 4, 2), ArgumentException);
    EXPECT_THROW(out.WriteByteArray(nullptr), ArgumentNullException);
    EXPECT_THROW(src.ReadByteArray(nullptr), ArgumentNullException);
    src.set_position(4);
    ExpectThrowMessage<OutOfMemoryException>([&] { src.ReadByteArray(&out, 0, 2); }, "bytesAvailable");

    // Into itself.
    ByteArray self;
    self.WriteBytes(B({1, 2, 3}));
    self.set_position(0);
    self.ReadByteArray(&self, 3, 3);
    EXPECT_EQ(self.ToArray(), B({1, 2, 3, 1, 2, 3}));
}

}  // namespace
}  // namespace vanta
