// JSON parse and stringify throughput beside RapidJSON (DOM, Writer) and nlohmann/json.
//
// Each document is measured as it is and repeated into one array (x4, x16), so
// the cost of large trees (allocation, cache misses, destruction) shows. The
// shared documents are skipped when their folder is missing (VANTA_SHARED_DATA
// overrides where it is looked for); the generated ones always run.
//
// Stringify reports bytes/s of the input text, like parse, and the output size
// and rate as counters. Canada and twitter are not like-for-like there: we write
// single floats with 7 digits where RapidJSON writes doubles with up to 17, and
// every UTF-16 unit above 127 as a \u escape where RapidJSON writes raw UTF-8.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <map>
#include <random>
#include <string>
#include <utility>

#include "shared_data.h"
#include "vanta/data/json.h"

namespace {

struct Document {
    const char* name;
    const char* file;  // below the shared data folder; nullptr for generated ones
    int records;       // generated: number of records
    const char* stringifyNote;
};

const Document kDocuments[] = {
    {"canada", "json/canada.json", 0, " (not like-for-like: we write singles with 7 digits)"},
    {"citm", "json/citm_catalog.json", 0, ""},
    {"twitter", "json/twitter.json", 0, " (not like-for-like: we write \\u escapes above 127)"},
    {"generated", nullptr, 20000, ""},
    {"generated-1k", nullptr, 12, ""},
};
constexpr int kScales[] = {1, 4, 16};

// Numbers, short strings and nested records, as game messages carry them.
std::string Generate(int records) {
    std::mt19937_64 rng(7);
    std::string text = "[";
    for (int i = 0; i < records; ++i) {
        if (i) text += ',';
        text += "{\"id\":" + std::to_string(rng() % 100000000) + ",\"x\":" + std::to_string(double(rng() % 1000000) / 997) +
                ",\"name\":\"unit" + std::to_string(i) + "\",\"tags\":[" + std::to_string(rng() % 50) + ",true,null]}";
    }
    return text + "]";
}

// The document's text repeated `scale` times into one array (as it is for 1);
// nullptr when its file is missing.
const std::string* Load(int doc, int scale) {
    static std::map<std::pair<int, int>, std::string> cache;
    const auto key = std::make_pair(doc, scale);
    if (auto it = cache.find(key); it != cache.end()) return &it->second;
    const Document& d = kDocuments[doc];
    std::string one;
    if (d.file) {
        auto text = vanta::testing_support::ReadSharedData(d.file);
        if (!text) return nullptr;
        one = std::move(*text);
    } else {
        one = Generate(d.records);
    }
    std::string text;
    if (scale == 1) {
        text = std::move(one);
    } else {
        text.reserve(one.size() * std::size_t(scale) + std::size_t(scale) + 2);
        text = "[";
        for (int i = 0; i < scale; ++i) {
            if (i) text += ',';
            text += one;
        }
        text += ']';
    }
    return &cache.emplace(key, std::move(text)).first->second;
}

// The document's text, or nullptr after marking the run skipped.
const std::string* Text(benchmark::State& state) {
    const int doc = int(state.range(0));
    const std::string* text = Load(doc, int(state.range(1)));
    if (!text) state.SkipWithError(vanta::testing_support::MissingSharedData(kDocuments[doc].file).c_str());
    return text;
}

std::string Name(const benchmark::State& state) {
    return std::string(kDocuments[state.range(0)].name) + " x" + std::to_string(state.range(1));
}

void Finish(benchmark::State& state, const std::string& text, std::string label) {
    state.SetLabel(label);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

// Stringify: the output size, its rate, and the note for documents that differ.
void FinishStringify(benchmark::State& state, const std::string& text, std::size_t out) {
    state.counters["out_bytes"] = double(out);
    state.counters["out_B/s"] = benchmark::Counter(double(out) * double(state.iterations()), benchmark::Counter::kIsRate,
                                                   benchmark::Counter::kIs1024);
    Finish(state, text, Name(state) + kDocuments[state.range(0)].stringifyNote);
}

void BM_Parse_Vanta(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    for (auto _ : state) {
        vanta::JsonValue v = vanta::JSON::Parse(*text);
        benchmark::DoNotOptimize(v);
    }
    Finish(state, *text, Name(state));
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text->data(), text->size());
        benchmark::DoNotOptimize(d);
    }
    Finish(state, *text, Name(state));
}

void BM_Parse_Nlohmann(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(*text);
        benchmark::DoNotOptimize(j);
    }
    Finish(state, *text, Name(state));
}

void BM_Stringify_Vanta(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    const vanta::JsonValue v = vanta::JSON::Parse(*text);
    std::size_t n = 0;
    for (auto _ : state) {
        std::string out = vanta::JSON::Stringify(v);
        n = out.size();
        benchmark::DoNotOptimize(out);
    }
    FinishStringify(state, *text, n);
}

void BM_Stringify_RapidJSON(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    rapidjson::Document d;
    d.Parse(text->data(), text->size());
    std::size_t n = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        d.Accept(w);
        n = sb.GetSize();
        benchmark::DoNotOptimize(sb.GetString());
    }
    FinishStringify(state, *text, n);
}

void BM_Stringify_Nlohmann(benchmark::State& state) {
    const std::string* text = Text(state);
    if (!text) return;
    const nlohmann::json j = nlohmann::json::parse(*text);
    std::size_t n = 0;
    for (auto _ : state) {
        std::string out = j.dump();
        n = out.size();
        benchmark::DoNotOptimize(out);
    }
    FinishStringify(state, *text, n);
}

}  // namespace

// Each case runs beside its peers (ours, RapidJSON, nlohmann for one document and
// size, then the next), so a change in the machine's load touches all alike.
int main(int argc, char** argv) {
    struct Kernel {
        const char* name;
        void (*run)(benchmark::State&);
    };
    const Kernel parse[] = {{"BM_Parse_Vanta", BM_Parse_Vanta}, {"BM_Parse_RapidJSON", BM_Parse_RapidJSON},
                            {"BM_Parse_Nlohmann", BM_Parse_Nlohmann}};
    const Kernel stringify[] = {{"BM_Stringify_Vanta", BM_Stringify_Vanta},
                                {"BM_Stringify_RapidJSON", BM_Stringify_RapidJSON},
                                {"BM_Stringify_Nlohmann", BM_Stringify_Nlohmann}};
    for (const auto* kernels : {parse, stringify})
        for (int d = 0; d < int(std::size(kDocuments)); ++d)
            for (int scale : kScales)
                for (int k = 0; k < 3; ++k)
                    benchmark::RegisterBenchmark(kernels[k].name, kernels[k].run)
                        ->Args({d, scale})
                        ->ArgNames({"doc", "scale"})
                        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
