// Compression through Compression beside calling zlib and liblzma directly with
// the same settings.
#include <benchmark/benchmark.h>

#include <lzma.h>
#include <zlib.h>

#include <fstream>
#include <sstream>
#include <string>

#include "vanta/data/compression.h"

namespace {

using vanta::Bytes;
using A = vanta::Compression::Algorithm;

const Bytes& Input(bool small) {
    static Bytes full, part;
    if (full.empty()) {
        std::ifstream in(std::string(VANTA_SHARED_DATA) + "/json/twitter.json", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        const std::string s = ss.str();
        full.assign(s.begin(), s.end());
        part.assign(full.begin(), full.begin() + std::min<std::size_t>(full.size(), 64 * 1024));
    }
    return small ? part : full;
}

// LZMA is slow: measure it on the first 64 KiB.
const Bytes& InputFor(A a) { return Input(a == A::LZMA); }

Bytes DirectDeflate(const Bytes& in, bool gzip) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 31 : 15, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&z, uLong(in.size())));
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = uInt(in.size());
    z.next_out = out.data();
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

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

Bytes DirectLzma(const Bytes& in) {
    lzma_options_lzma opt;
    lzma_lzma_preset(&opt, LZMA_PRESET_DEFAULT);
    lzma_stream s = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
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
    if (lzma_alone_decoder(&s, UINT64_MAX) != LZMA_OK) return {};
    Bytes out(size);
    s.next_in = in.data();
    s.avail_in = in.size();
    s.next_out = out.data();
    s.avail_out = out.size();
    if (lzma_code(&s, LZMA_FINISH) != LZMA_STREAM_END) out.clear();
    lzma_end(&s);
    return out;
}

const char* kNames[] = {"gzip", "lzma", "zlib"};

void Finish(benchmark::State& state, const Bytes& in) {
    state.SetLabel(kNames[state.range(0)]);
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
    const Bytes packed = vanta::Compression::Compress(in, a);
    for (auto _ : state) benchmark::DoNotOptimize(vanta::Compression::Uncompress(packed, a));
    Finish(state, in);
}

// The direct calls are told the output size; Uncompress has to find it out.
void BM_Uncompress_Direct(benchmark::State& state) {
    const A a = A(state.range(0));
    const Bytes& in = InputFor(a);
    const Bytes packed = vanta::Compression::Compress(in, a);
    for (auto _ : state)
        benchmark::DoNotOptimize(a == A::LZMA ? DirectUnlzma(packed, in.size()) : DirectInflate(packed, in.size(), a == A::GZIP));
    Finish(state, in);
}

void Algorithms(benchmark::internal::Benchmark* b) {
    for (int a = 0; a < 3; ++a) b->Arg(a);
}

BENCHMARK(BM_Compress_Vanta)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Compress_Direct)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress_Vanta)->Apply(Algorithms)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Uncompress_Direct)->Apply(Algorithms)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
