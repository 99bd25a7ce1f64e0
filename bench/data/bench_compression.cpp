// Compression through Compression beside calling zlib and liblzma directly with
// the same settings, on a JSON document the benchmark writes itself (records
// like a social feed's, about 600 KiB), so it needs no outside files.
#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <random>
#include <string>

#include "vanta/data/compression.h"

namespace {

using vanta::Bytes;
using A = vanta::Compression::Algorithm;

// Records with repeated keys, words from a small vocabulary and random numbers,
// fixed by the seed so every run measures the same bytes.
std::string MakeDocument(std::size_t size) {
    // The draws below take a number modulo 24, so that figure must change along with the length of
    // this list.
    static const char* kWords[] = {"the",  "game", "level", "player", "score", "quest", "map",    "gold",
                                   "team", "win",  "new",   "event",  "today", "join",  "reward", "boss",
                                   "rank", "play", "guild", "shop",   "item",  "hero",  "daily",  "bonus"};
    std::mt19937_64 rng(2024);
    std::string doc = "{\"statuses\":[";
    // The size is tested before each record, so the text ends with a whole record and runs
    // slightly past the requested size.
    for (int id = 0; doc.size() < size; ++id) {
        if (id) doc += ',';
        doc += "{\"id\":" + std::to_string(100000000 + rng() % 900000000) + ",\"user\":{\"name\":\"";
        doc += kWords[rng() % 24];
        doc += std::to_string(rng() % 10000) + "\",\"followers\":" + std::to_string(rng() % 100000) +
               "},\"text\":\"";
        // Each text has 6 to 19 words; n is drawn once, before the words are.
        for (int w = 0, n = 6 + int(rng() % 14); w < n; ++w) {
            if (w) doc += ' ';
            doc += kWords[rng() % 24];
        }
        doc += "\",\"retweets\":" + std::to_string(rng() % 500) + ",\"lang\":\"en\"}";
    }
    return doc + "]}";
}

// Both inputs are built on the first call and kept, so the returned references stay valid and
// every benchmark sees the same bytes. The small one is the first 65,536 bytes of the full one and
// may stop in the middle of a record, which does not matter to a compressor.
const Bytes& Input(bool small) {
    static Bytes full, part;
    if (full.empty()) {
        const std::string s = MakeDocument(600 * 1024);
        full.assign(s.begin(), s.end());
        part.assign(full.begin(), full.begin() + std::min<std::size_t>(full.size(), 64 * 1024));
    }
    return small ? part : full;
}

// LZMA is slow: measure it on the first 64 KiB.
const Bytes& InputFor(A a) { return Input(a == A::LZMA); }

Bytes DirectDeflate(const Bytes& in, bool gzip) {
    z_stream z{};
    // The window bits choose the wrapper as well: 15 is the largest window with a zlib header, and
    // adding 16 makes it 31, which asks for a gzip header.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings made by deflateInit2, so it is asked for afterwards. With
    // that much room a single Z_FINISH call can complete the stream.
    Bytes out(deflateBound(&z, uLong(in.size())));
    // zlib declares the input pointer without const, though deflate only reads through it.
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// The size must be the exact uncompressed length: the buffer is neither grown nor trimmed, and the
// wrapper has to match the one used for packing.
Bytes DirectInflate(const Bytes& in, std::size_t size, bool gzip) {
    z_stream z{};
    inflateInit2(&z, gzip ? 31 : 15);
    Bytes out(size);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    inflate(&z, Z_FINISH);
    inflateEnd(&z);
    return out;
}

// Writes the older .lzma container, not .xz, and returns an empty result if the encoder cannot be
// set up or does not finish.
Bytes DirectLzma(const Bytes& in) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, LZMA_PRESET_DEFAULT);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
    // Leaves room for input that does not shrink: 65,536 bytes get 65,536 + 21,845 + 128 = 87,509.
    // One call must be able to finish, as there is no loop to supply more space.
    Bytes out(in.size() + in.size() / 3 + 128);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) out.clear();
    else out.resize(s.total_out);
    lzma_end(&s);
    return out;
}

Bytes DirectUnlzma(const Bytes& in, std::size_t size) {
    lzma_stream s = LZMA_STREAM_INIT;
    // UINT64_MAX sets no practical limit on the decoder's memory.
    if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) return {};
    Bytes out(size);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    // A stream that does not reach its end within the given size yields an empty result, not a
    // partial one.
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) out.clear();
    lzma_end(&s);
    return out;
}

// Indexed by the benchmark argument, which is also cast to the algorithm, so the order must follow
// the enum's values.
const char* kNames[] = {"gzip", "lzma", "zlib"};

void Finish(benchmark::State& state, const Bytes& in) {
    state.SetLabel(kNames[state.range(0)]);
    // Counts uncompressed bytes in both directions, so the rates for packing and unpacking can be
    // compared even though the LZMA input is smaller.
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(in.size()));
}

void BM_Compress_Vanta(benchmark::State& state) {
    const A a = A(state.range(0));
    const Bytes& in = InputFor(a);
    for (auto _ : state) benchmark::DoNotOptimize(vanta::Compression::Compress(in, a));
    Finish(state, in);
}

void BM_Compress_Direct(benchmark::State& state) {
    const A a = A(state.range(0));
    const Bytes& in = InputFor(a);
    for (auto _ : state) benchmark::DoNotOptimize(a == A::LZMA ? DirectLzma(in) : DirectDeflate(in, a == A::GZIP));
    Finish(state, in);
}

void BM_Uncompress_Vanta(benchmark::State& state) {
    const A a = A(state.range(0));
    const Bytes& in = InputFor(a);
    // Packed once before the loop, so only the unpacking is timed.
    const Bytes packed = vanta::Compression::Compress(in, a);
    for (auto _ : state) benchmark::DoNotOptimize(vanta::Compression::Uncompress(packed, a));
    Finish(state, in);
}

// The direct calls are told the output size; Uncompress has to find it out.
void BM_Uncompress_Direct(benchmark::State& state) {
    const A a = A(state.range(0));
    const Bytes& in = InputFor(a);
    // Packed by Compression and not by the direct helpers, so both unpacking benchmarks read
    // identical bytes. This relies on its output being in the formats that DirectInflate and
    // DirectUnlzma accept.
    const Bytes packed = vanta::Compression::Compress(in, a);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == A::LZMA ? DirectUnlzma(packed, in.size()) : DirectInflate(packed, in.size(), a == A::GZIP));
    Finish(state, in);
}

// Registers the arguments 0, 1 and 2, one for each entry in kNames; a new algorithm needs a change
// in both places.
void Algorithms(benchmark::internal::Benchmark* b) {
    for (int a = 0; a < 3; ++a) b->Arg(a);
}

BENCHMARK(BM_Compress_Vanta)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Direct)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress_Vanta)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress_Direct)->Apply(Algorithms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
