/*
 * Exercises the compression front end for gzip, LZMA and zlib by round trips, header bytes,
 * argument errors, damaged data, an output-size limit and exchange with command-line tools. Sample
 * builds repeatable input from a seed, and most tests pass it through Compress and Uncompress for
 * each entry of kAll. The limit is shared process state, so the OutputLimit fixture records it
 * before a test and restores it afterwards. ZerosBomb drives liblzma and zlib directly to make
 * small streams that expand enormously. The Peers fixture passes files through a temporary
 * directory to gzip, python3 and xz, and skips its tests when one of them is absent.
 */
#include <gtest/gtest.h>
#include <lzma.h>
#include <malloc.h>
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "platform/core/data_limits.h"
#include "test_util.h"
#include "vanta/data/compression.h"

namespace vanta {
namespace {

using testing::B;
using A = Compression::Algorithm;

// The same arguments give the same bytes on each run. Two calls with one seed and different
// lengths share a common prefix, which the limit tests rely on.
Bytes Sample(std::size_t n, std::uint64_t seed, bool compressible) {
    std::mt19937_64 rng(seed);
    Bytes b(n);
    // The phrase has 20 characters, so i % 20 never reaches its terminating zero. About one byte
    // in 50 has its low bit flipped, which keeps the text compressible without being a pure
    // repeat. The other branch keeps the low byte of each random draw, which hardly compresses.
    for (std::size_t i = 0; i < n; ++i) b[i] = compressible ? std::uint8_t("the quick brown fox "[i % 20] ^ (rng() % 50 == 0)) : std::uint8_t(rng());
    return b;
}

const A kAll[] = {A::GZIP, A::LZMA, A::ZLIB};

const char* Name(A a) { return a == A::GZIP ? "gzip" : a == A::LZMA ? "lzma" : "zlib"; }

TEST(Compression, RoundTripsEveryAlgorithm) {
    // The sizes cover no data, one byte, a short input, and inputs longer than 65536 bytes in both
    // compressible and random form.
    const Bytes inputs[] = {{}, B({42}), Sample(100, 1, false), Sample(70000, 2, true), Sample(300000, 3, false)};
    for (A a : kAll) {
        for (const auto& in : inputs) {
            SCOPED_TRACE(std::string(Name(a)) + " " + std::to_string(in.size()));
            const Bytes packed = Compression::Compress(in, a);
            EXPECT_EQ(Compression::Uncompress(packed, a), in);
        }
    }
    // The one-argument forms use gzip.
    const Bytes text = Sample(5000, 4, true);
    // 0x1F 0x8B is the gzip signature, so these checks pin the default format and not just that
    // the data survives.
    const Bytes gz = Compression::Compress(text);
    ASSERT_GE(gz.size(), 2u);
    EXPECT_EQ(gz[0], 0x1F);
    EXPECT_EQ(gz[1], 0x8B);
    EXPECT_EQ(Compression::Uncompress(gz), text);
    const Bytes z = Compression::Compress(text, A::ZLIB);
    // 0x78 opens a zlib stream that uses deflate with a 32 KiB window.
    EXPECT_EQ(z[0], 0x78);
}

TEST(Compression, RangesSelectTheBytes) {
    const Bytes all = Sample(1000, 5, true);
    // Offsets 100 up to but not including 600 make 500 bytes, matching the index 100 and length
    // 500 passed below. The third argument is a length, not an end position.
    const Bytes middle(all.begin() + 100, all.begin() + 600);
    for (A a : kAll) {
        const Bytes packed = Compression::Compress(all, 100, 500, a);
        EXPECT_EQ(Compression::Uncompress(packed, a), middle);
        // Unpack from inside a larger array.
        Bytes framed = B({1, 2, 3});
        // The packed data now starts at index 3 and is followed by one foreign byte. Uncompress
        // must read neither the prefix nor the trailing 9.
        framed.insert(framed.end(), packed.begin(), packed.end());
        framed.push_back(9);
        EXPECT_EQ(Compression::Uncompress(framed, 3, int(packed.size()), a), middle);
    }
    // Compress runs twice, once for the data and once for its length, so this needs equal input to
    // give output of equal size.
    EXPECT_EQ(Compression::Uncompress(Compression::Compress(all, 0, 10), 0, int(Compression::Compress(all, 0, 10).size())),
              Bytes(all.begin(), all.begin() + 10));
}

TEST(Compression, LzmaHeaderLayout) {
    const Bytes packed = Compression::Compress(Sample(100, 6, false), A::LZMA);
    // The header is 13 bytes: one for the properties, four for the dictionary size and eight for
    // the uncompressed length. The properties byte is (pb * 5 + lp) * 9 + lc, here (2 * 5 + 0) * 9
    // + 3 = 93 = 0x5D.
    ASSERT_GE(packed.size(), 13u);
    // lc=3 lp=0 pb=2, 8 MiB dictionary: the codec's defaults.
    EXPECT_EQ(Bytes(packed.begin(), packed.begin() + 5), B({0x5D, 0x00, 0x00, 0x80, 0x00}));
    // The length is little-endian, so 100 is stored as 0x64 followed by seven zeros.
    EXPECT_EQ(Bytes(packed.begin() + 5, packed.begin() + 13), B({0x64, 0, 0, 0, 0, 0, 0, 0}));
    const Bytes empty = Compression::Compress(Bytes{}, A::LZMA);
    // Empty input declares a known length of zero, not the all-ones value that means unknown.
    EXPECT_EQ(Bytes(empty.begin() + 5, empty.begin() + 13), B({0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(Compression, UnknownAlgorithmReturnsTheWholeInput) {
    const Bytes in = B({1, 2, 3, 4});
    EXPECT_EQ(Compression::Compress(in, static_cast<A>(5)), in);
    // The range 1, 2 is ignored for an unknown algorithm: all four bytes come back, not the two
    // selected.
    EXPECT_EQ(Compression::Uncompress(in, 1, 2, static_cast<A>(-1)), in);
}

// Each row holds a call that must throw, with the exception kind, parameter name and message it
// must carry. An empty param means that no single argument is blamed, as when index and length are
// only wrong together.
TEST(Compression, ArgumentChecks) {
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* kind;
        const char* param;
        const char* message;
    };
    const Bytes four = B({1, 2, 3, 4});
    // With four bytes, index 2 and length 3 would end at 5, one past the end. Index 5 is rejected
    // even with length 0. The casts on nullptr select the pointer overload.
    const Case cases[] = {
        {"null", [] { Compression::Compress(static_cast<const Bytes*>(nullptr)); }, "ArgumentNullException", "buffer",
         "ArgumentNull_Buffer"},
        {"null uncompress", [] { Compression::Uncompress(static_cast<const Bytes*>(nullptr), A::LZMA); },
         "ArgumentNullException", "buffer", "ArgumentNull_Buffer"},
        {"negative index", [&] { Compression::Compress(four, -1, 2); }, "ArgumentOutOfRangeException", "index",
         "ArgumentOutOfRange_NeedNonNegNum"},
        {"negative length", [&] { Compression::Uncompress(four, 0, -2, A::ZLIB); }, "ArgumentOutOfRangeException",
         "length", "ArgumentOutOfRange_NeedNonNegNum"},
        {"past the end", [&] { Compression::Compress(four, 2, 3, A::LZMA); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
        {"index past the end", [&] { Compression::Uncompress(four, 5, 0); }, "ArgumentException", "",
         "Argument_InvalidOffLen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            // This failure is not fatal, so the remaining rows still run.
            ADD_FAILURE() << "no exception";
        } catch (const ArgumentException& e) {
            // The handler catches by base class, so kind() is what tells the null, range and plain
            // argument errors apart.
            EXPECT_STREQ(e.kind(), c.kind);
            EXPECT_EQ(e.paramName(), c.param);
            EXPECT_EQ(e.message(), c.message);
        }
    }
}

TEST(Compression, CorruptDataRaisesTheCodecError) {
    const Bytes text = Sample(20000, 7, true);
    for (A a : kAll) {
        SCOPED_TRACE(Name(a));
        const Bytes good = Compression::Compress(text, a);
        std::vector<Bytes> bad;
        bad.push_back(B({}));
        bad.push_back(Sample(64, 8, false));
        bad.push_back(Bytes(good.begin(), good.begin() + long(good.size() / 2)));  // truncated
        // Losing a single byte must be noticed too. In gzip and zlib that byte belongs to the
        // trailer behind the compressed data, so a decoder that stops at the last data block would
        // miss it.
        bad.push_back(Bytes(good.begin(), good.end() - 1));
        Bytes flipped = good;
        // XOR with a nonzero mask always changes a byte, so the copy is sure to differ from the
        // good stream.
        flipped[flipped.size() / 2] ^= 0x55;
        flipped[flipped.size() / 2 + 1] ^= 0xAA;
        if (a != A::LZMA) bad.push_back(flipped);  // LZMA has no check of its own
        for (const auto& b : bad) EXPECT_THROW(Compression::Uncompress(b, a), InvalidDataException) << b.size();
    }
    // A header asking for a 4 GiB dictionary is refused, not allocated.
    Bytes huge = B({0x5D, 0xFF, 0xFF, 0xFF, 0xFF, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The declared length is only 10, so the output limit plays no part in this case.
    EXPECT_THROW(Compression::Uncompress(huge, A::LZMA), InvalidDataException);
    // A declared length far beyond the data does not allocate it up front.
    Bytes lie = Compression::Compress(B("abc"), A::LZMA);
    // Index 12 is the highest byte of the little-endian length at 5 to 12, so setting it to 1 adds
    // 2^56 to the real length of 3.
    lie[12] = 0x01;  // 2^56 + 3 bytes
    EXPECT_THROW(Compression::Uncompress(lie, A::LZMA), InvalidDataException);
}

// --- the output limit

// Sets the uncompressed-size limit for one test and puts the old one back.
class OutputLimit : public ::testing::Test {
protected:
    void TearDown() override { limits::SetMaxUncompressedSize(saved_); }
    // Initialised when the fixture is constructed, before the test body can change the setting.
    // TearDown also runs after a failed ASSERT, so a changed limit does not leak into later tests.
    std::size_t saved_ = limits::MaxUncompressedSize();
};

// `n` zero bytes compressed without ever holding them: a decompression bomb.
Bytes ZerosBomb(std::size_t n, A a) {
    // One 64 KiB block is fed again and again, so a 300 MiB bomb takes 4800 refills and only the
    // compressed output grows.
    static const std::uint8_t zeros[1 << 16] = {};
    Bytes out;
    std::uint8_t chunk[1 << 16];
    if (a == A::LZMA) {
        lzma_options_lzma opt;
        lzma_lzma_preset(&opt, 0);
        lzma_stream s = LZMA_STREAM_INIT;
        EXPECT_EQ(lzma_alone_encoder(&s, &opt), LZMA_OK);
        lzma_ret rc = LZMA_OK;
        std::size_t left = n;
        while (rc != LZMA_STREAM_END) {
            // Input is refilled only once the encoder has used up the previous block, and left
            // counts the bytes not yet handed over.
            if (s.avail_in == 0 && left) {
                s.next_in = zeros;
                s.avail_in = std::min(left, sizeof zeros);
                left -= s.avail_in;
            }
            s.next_out = chunk;
            s.avail_out = sizeof chunk;
            // Finishing starts only when nothing is left to hand over and the current block is
            // consumed. Neither value can grow again, so the action stays LZMA_FINISH until the
            // stream ends, as liblzma requires.
            rc = lzma_code(&s, left || s.avail_in ? LZMA_RUN : LZMA_FINISH);
            EXPECT_TRUE(rc == LZMA_OK || rc == LZMA_STREAM_END);
            // Only the part of chunk filled by this call is appended, since avail_out is the space
            // still free.
            out.insert(out.end(), chunk, chunk + (sizeof chunk - s.avail_out));
        }
        lzma_end(&s);
        return out;  // the length field says "unknown", as xz writes it
    }
    z_stream z{};
    // Window bits of 15 give a zlib wrapper, and adding 16 makes zlib write a gzip header and
    // trailer instead.
    deflateInit2(&z, 9, Z_DEFLATED, a == A::GZIP ? 15 + 16 : 15, 9, Z_DEFAULT_STRATEGY);
    std::size_t left = n;
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && left) {
            z.next_in = const_cast<Bytef*>(zeros);
            z.avail_in = uInt(std::min(left, sizeof zeros));
            left -= z.avail_in;
        }
        z.next_out = chunk;
        z.avail_out = sizeof chunk;
        // Z_FINISH is repeated with a fresh output buffer until deflate reports Z_STREAM_END,
        // because the tail may not fit into one chunk.
        rc = deflate(&z, left || z.avail_in ? Z_NO_FLUSH : Z_FINISH);
        out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
    }
    deflateEnd(&z);
    return out;
}

// Large blocks come straight from mmap and are counted in hblkhd, not in uordblks. Without the
// sum, a big leaked output buffer could go unseen.
std::size_t HeapInUse() {
    const auto m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

TEST_F(OutputLimit, ABombPastTheDefaultLimitRaisesAndKeepsNoMemory) {
    // The rest depends on this value: 300 MiB must exceed it, and the message below spells out 256
    // * 1048576 = 268435456.
    ASSERT_EQ(limits::MaxUncompressedSize(), std::size_t(256) << 20) << "the default";
    for (A a : kAll) {
        SCOPED_TRACE(Name(a));
        const Bytes bomb = ZerosBomb(std::size_t(300) << 20, a);
        EXPECT_LT(bomb.size(), std::size_t(1) << 20);
        // Warm the codec's own state first, so what stays is only what the bomb left.
        Compression::Uncompress(Compression::Compress(B("warm"), a), a);
        const std::size_t before = HeapInUse();
        try {
            Compression::Uncompress(bomb, a);
            ADD_FAILURE() << "no exception";
        } catch (const InvalidDataException& e) {
            EXPECT_STREQ(e.what(), "Uncompressed data is larger than the limit of 268435456 bytes.");
        }
        // The exception object is gone by now. The 1 MiB of slack absorbs small allocations, while
        // a retained output near the limit would be far larger.
        EXPECT_LT(HeapInUse(), before + (std::size_t(1) << 20)) << "the partial output is freed";
    }
}

TEST_F(OutputLimit, TheLimitIsASettingAndExactlyTheLimitPasses) {
    const std::size_t limit = 5000;
    limits::SetMaxUncompressedSize(limit);
    // Both use seed 12, so over is exact plus one byte and only the length can decide the outcome.
    const Bytes exact = Sample(limit, 12, true), over = Sample(limit + 1, 12, true);
    for (A a : kAll) {
        SCOPED_TRACE(Name(a));
        EXPECT_EQ(Compression::Uncompress(Compression::Compress(exact, a), a), exact);
        EXPECT_THROW(Compression::Uncompress(Compression::Compress(over, a), a), InvalidDataException);
        // The LZMA bomb declares no length, so here the limit has to be enforced while output is
        // produced and not from the header.
        EXPECT_THROW(Compression::Uncompress(ZerosBomb(1 << 20, a), a), InvalidDataException);
    }
    // Two gzip members count together.
    Bytes two = Compression::Compress(Sample(3000, 13, true));
    const Bytes second = Compression::Compress(Sample(3000, 14, true));
    // Each member's 3000 bytes fit under 5000, but together they give 6000.
    two.insert(two.end(), second.begin(), second.end());
    EXPECT_THROW(Compression::Uncompress(two), InvalidDataException);
    // Zero is a real limit, not a switch for unlimited: empty output still passes and a single
    // byte is too much.
    limits::SetMaxUncompressedSize(0);
    EXPECT_EQ(Compression::Uncompress(Compression::Compress(Bytes{}, A::ZLIB), A::ZLIB), Bytes{});
    EXPECT_THROW(Compression::Uncompress(Compression::Compress(B("a"), A::ZLIB), A::ZLIB), InvalidDataException);
}

TEST_F(OutputLimit, AnLzmaDeclaredLengthPastTheLimitIsRefusedBeforeDecoding) {
    limits::SetMaxUncompressedSize(1000);
    Bytes packed = Compression::Compress(Sample(100, 15, false), A::LZMA);
    EXPECT_EQ(Compression::Uncompress(packed, A::LZMA).size(), 100u);
    // The declared length is 2^40: refused at once, whatever the stream holds.
    for (int i = 0; i < 8; ++i) packed[5 + i] = i == 5 ? 1 : 0;
    // Byte 10 has weight 256^5 = 2^40. The stream itself still holds only 100 bytes, under the
    // limit of 1000, so the limit message shows that the declared length was judged.
    try {
        Compression::Uncompress(packed, A::LZMA);
        ADD_FAILURE() << "no exception";
    } catch (const InvalidDataException& e) {
        EXPECT_STREQ(e.what(), "Uncompressed data is larger than the limit of 1000 bytes.");
    }
}

// --- real peers: gzip, Python's zlib, xz --format=lzma

class Peers : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running.
        if (std::system("command -v gzip >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1 && command -v xz >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "gzip, python3 or xz missing";
    }
    std::string Path(const std::string& name) const { return dir_ / name; }
    // The stream is a temporary that closes at the end of the statement, so the data is in the
    // file before a later command opens it.
    static void Write(const std::string& path, const Bytes& b) {
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    }
    static Bytes Read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return B(ss.str());
    }
    // ASSERT_EQ needs a function returning void, and its failure leaves only Run, so the calling
    // test carries on.
    static void Run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }

    testing::TempDir dir_;
};

TEST_F(Peers, Gzip) {
    const Bytes text = Sample(100000, 9, true);
    Write(Path("ours.gz"), Compression::Compress(text));
    Run("gzip -dc '" + Path("ours.gz") + "' > '" + Path("ours.out") + "'");
    EXPECT_EQ(Read(Path("ours.out")), text);

    Write(Path("plain"), text);
    Run("gzip -9 -c '" + Path("plain") + "' > '" + Path("theirs.gz") + "'");
    EXPECT_EQ(Compression::Uncompress(Read(Path("theirs.gz"))), text);

    // Two members back to back, as concatenating gzip files gives.
    Run("cat '" + Path("theirs.gz") + "' '" + Path("ours.gz") + "' > '" + Path("two.gz") + "'");
    // Both members hold the same text, so the result is that text twice whatever the order given
    // to cat.
    Bytes twice = text;
    twice.insert(twice.end(), text.begin(), text.end());
    EXPECT_EQ(Compression::Uncompress(Read(Path("two.gz"))), twice);
}

TEST_F(Peers, PythonZlib) {
    const Bytes text = Sample(80000, 10, true);
    Write(Path("ours.z"), Compression::Compress(text, A::ZLIB));
    // The script takes an input path, an output path and a mode, where d decompresses and anything
    // else compresses. The trailing space separates it from the arguments appended below.
    const std::string py = "python3 -c \"import sys, zlib; d = open(sys.argv[1], 'rb').read(); "
                           "open(sys.argv[2], 'wb').write(zlib.decompress(d) if sys.argv[3] == 'd' else zlib.compress(d, 9))\" ";
    Run(py + "'" + Path("ours.z") + "' '" + Path("ours.out") + "' d");
    EXPECT_EQ(Read(Path("ours.out")), text);
    Write(Path("plain"), text);
    Run(py + "'" + Path("plain") + "' '" + Path("theirs.z") + "' c");
    EXPECT_EQ(Compression::Uncompress(Read(Path("theirs.z")), A::ZLIB), text);
}

TEST_F(Peers, XzLzmaAlone) {
    for (std::size_t n : {std::size_t(0), std::size_t(100), std::size_t(200000)}) {
        SCOPED_TRACE(n);
        // Size 100 gets random bytes because n > 100 is false for it, while 200000 gets
        // compressible text.
        const Bytes text = Sample(n, 11 + n, n > 100);
        Write(Path("ours.lzma"), Compression::Compress(text, A::LZMA));
        Run("xz --format=lzma -dc '" + Path("ours.lzma") + "' > '" + Path("ours.out") + "'");
        EXPECT_EQ(Read(Path("ours.out")), text);
        // xz writes an unknown length (all ones) and an end marker.
        Write(Path("plain"), text);
        Run("xz --format=lzma -c '" + Path("plain") + "' > '" + Path("theirs.lzma") + "'");
        // With no declared length, the decoder has to find the end from the marker, even for empty
        // input.
        EXPECT_EQ(Compression::Uncompress(Read(Path("theirs.lzma")), A::LZMA), text);
    }
}

}  // namespace
}  // namespace vanta
