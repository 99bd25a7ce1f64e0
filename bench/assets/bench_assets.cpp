// The asset loader's hot path and the bundle reader's cost:
//   BM_CachedLoadAsset      a LoadAsset that the cache answers (ns per call)
//   BM_LoadBundleObjects    open a 10 MB bundle, decode every object, unload it
//   BM_ReadFileRaw          read the same file's bytes, nothing else (the peer)
//   BM_ReadFileRawUnzeroed  the same into a buffer that is not zeroed first
//   BM_ReadBodiesChecksummed each body read into its own buffer and checksummed:
//                           the floor of a checked load, with no objects made
//   BM_Crc32c               the body checksum alone, each way it can be computed
// The load benchmark also reports x_raw: its time over the median of raw reads
// made just before it. (Raw reads between the loads would change what they
// measure: their 10 MB buffer evicts the objects' memory from the cache.)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "pack.h"
#include "platform/engine/services/application.h"
#include "platform/engine/assets/bundle.h"
#include "platform/engine/assets/bundle_codecs.h"
#include "platform/engine/assets/bundle_format.h"
#include "platform/engine/assets/byte_io.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/services/log.h"
#include "platform/engine/objects/scene_object.h"
#include "platform/engine/assets/text_asset.h"
#include "vanta/assets/assets.h"

namespace fs = std::filesystem;
using namespace vanta;

namespace {

fs::path TempDir() {
    static fs::path dir = [] {
        std::random_device rd;
        fs::path d = fs::temp_directory_path() / ("vanta-bench-assets-" + std::to_string(rd()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void Write(const fs::path& p, const std::string& text) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
}

// A 10 MB bundle: 160 stored objects of 64 KB each.
const std::string& BigBundle() {
    static std::string path = [] {
        engine::BundleWriter w("big.awb");
        std::mt19937 rng(7);
        for (int i = 0; i < 160; ++i) {
            engine::codec::TextDesc t;
            t.bytes.resize(64 * 1024);
            for (auto& b : t.bytes) b = static_cast<std::uint8_t>(rng());
            w.Add("Data/blob" + std::to_string(i) + ".bytes", "TextAsset", engine::codec::Encode(t));
        }
        std::string p = (TempDir() / "big.awb").string();
        w.WriteFile(p);
        return p;
    }();
    return path;
}

// The whole file in one read.
std::vector<char> ReadRaw(const std::string& path) {
    std::vector<char> bytes(static_cast<std::size_t>(fs::file_size(path)));
    std::ifstream in(path, std::ios::binary);
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

double RawReadSeconds(const std::string& path) {
    std::vector<double> times;
    for (int i = 0; i < 21; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        auto bytes = ReadRaw(path);
        benchmark::DoNotOptimize(bytes.data());
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    std::nth_element(times.begin(), times.begin() + 10, times.end());
    return times[10];
}

void BM_ReadFileRaw(benchmark::State& state) {
    const std::string& path = BigBundle();
    for (auto _ : state) {
        auto bytes = ReadRaw(path);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
}

void BM_LoadBundleObjects(benchmark::State& state) {
    engine::Log::set_consoleEnabled(false);
    const std::string& path = BigBundle();
    const double raw = RawReadSeconds(path);
    double total = 0, open = 0, load = 0;
    using Clock = std::chrono::steady_clock;
    auto seconds = [](Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); };
    for (auto _ : state) {
        auto t0 = Clock::now();
        engine::AssetBundle* b = engine::AssetBundle::LoadFromFile(path);
        auto t1 = Clock::now();
        auto objects = b->LoadAllAssets<engine::TextAsset>();
        benchmark::DoNotOptimize(objects.data());
        auto t2 = Clock::now();
        b->Unload(true);
        auto t3 = Clock::now();
        open += seconds(t0, t1);
        load += seconds(t1, t2);
        total += seconds(t0, t3);
    }
    const auto n = static_cast<double>(state.iterations());
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(fs::file_size(path)));
    state.counters["x_raw"] = total / n / raw;
    // Where the time goes (ms per load): opening, decoding the objects, unloading.
    state.counters["open_ms"] = open / n * 1e3;
    state.counters["objects_ms"] = load / n * 1e3;
    state.counters["unload_ms"] = (total - open - load) / n * 1e3;
}

// The same bytes read into a buffer that is not zeroed first: the least any
// reader of the file pays (information beside the peer above, which zeroes).
void BM_ReadFileRawUnzeroed(benchmark::State& state) {
    const std::string& path = BigBundle();
    const auto size = static_cast<std::size_t>(fs::file_size(path));
    for (auto _ : state) {
        std::unique_ptr<char[]> bytes(new char[size]);
        std::ifstream in(path, std::ios::binary);
        in.read(bytes.get(), static_cast<std::streamsize>(size));
        benchmark::DoNotOptimize(bytes.get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(size));
}

// The least a checked load must do, without objects: read each of the 160
// bodies into storage of its own (one read each) and checksum it. Its time over
// the raw read's is the floor for BM_LoadBundleObjects on this machine.
void BM_ReadBodiesChecksummed(benchmark::State& state) {
    const std::string& path = BigBundle();
    std::vector<std::uint8_t> file(static_cast<std::size_t>(fs::file_size(path)));
    std::ifstream(path, std::ios::binary).read(reinterpret_cast<char*>(file.data()), static_cast<std::streamsize>(file.size()));
    const engine::BundleTable table = engine::ReadBundleTable(file, path);
    for (auto _ : state) {
        std::ifstream in(path, std::ios::binary);
        std::vector<std::vector<std::uint8_t>> bodies;
        bodies.reserve(table.entries.size());
        std::uint32_t crcs = 0;
        for (const auto& e : table.entries) {
            bodies.emplace_back(static_cast<std::size_t>(e.size));
            in.seekg(static_cast<std::streamoff>(table.dataOffset + e.offset));
            in.read(reinterpret_cast<char*>(bodies.back().data()), static_cast<std::streamsize>(e.size));
            crcs ^= engine::Crc32c(bodies.back()) ^ e.crc;
        }
        if (crcs != 0) state.SkipWithError("a body did not match its checksum");
        benchmark::DoNotOptimize(bodies.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}

// The checksum alone, over 10 MB and over one 64 KB body that is in the cache:
// carry-less multiplication folding (with CRC-instruction streams beside it),
// the CRC instruction on three streams, and the table-driven slice-by-8 form.
void BM_Crc32c(benchmark::State& state) {
    const auto way = static_cast<engine::Crc32cWay>(state.range(0));
    const char* names[] = {"slice-by-8", "instruction", "folding"};
    if (!engine::Crc32cWayAvailable(way)) {
        state.SkipWithError("this processor lacks it");
        return;
    }
    std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(1)));
    std::mt19937 rng(3);
    for (auto& b : data) b = static_cast<std::uint8_t>(rng());
    for (auto _ : state) benchmark::DoNotOptimize(engine::Crc32cUsing(way, data));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(data.size()));
    state.SetLabel(names[state.range(0)]);
}

void BM_CachedLoadAsset(benchmark::State& state) {
    engine::Log::set_consoleEnabled(false);
    fs::path root = TempDir() / "game";
    Write(root / "src/VantaAssets/UI/Login.template.json", R"({"children": [{"name": "Title"}]})");
    Write(root / "manifest.json", R"({"roots": ["VantaAssets/"], "bundles": [{"name": "ui.awb", "files": ["VantaAssets/UI/Login.template.json"]}]})");
    pack::Options o;
    o.source = (root / "src").string();
    o.manifest = (root / "manifest.json").string();
    o.out = (root / "package/StaticAssets").string();
    pack::Pack(o);
    engine::Application::set_persistentDataPath((root / "persistent").string());
    engine::Application::set_packagePath((root / "package").string());
    Assets::Initialize(Assets::ResourceLocation::Local);
    const AssetType type = AssetType::Of<engine::SceneObject>();
    if (!Assets::LoadAsset("UI/Login", type)) state.SkipWithError("the template did not load");
    for (auto _ : state) benchmark::DoNotOptimize(Assets::LoadAsset("UI/Login", type));
    Assets::ResetForTests();
}

}  // namespace

BENCHMARK(BM_CachedLoadAsset);
BENCHMARK(BM_LoadBundleObjects)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileRaw)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFileRawUnzeroed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBodiesChecksummed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Crc32c)
    ->ArgsProduct({{static_cast<long>(engine::Crc32cWay::Folding), static_cast<long>(engine::Crc32cWay::Instruction),
                    static_cast<long>(engine::Crc32cWay::Table)},
                   {10 << 20, 64 << 10}})
    ->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(TempDir(), ec);
    return 0;
}
