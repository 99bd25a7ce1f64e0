// JSON parse and stringify throughput beside RapidJSON (DOM, Writer) and nlohmann/json.
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "vanta/data/json.h"

namespace {

const std::string& Load(const std::string& name) {
    static std::map<std::string, std::string> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
    std::string text;
    if (name == "generated") {
        // Numbers, short strings and nested records, as game messages carry them.
        std::mt19937_64 rng(7);
        text = "[";
        for (int i = 0; i < 20000; ++i) {
            if (i) text += ',';
            text += "{\"id\":" + std::to_string(rng() % 100000000) + ",\"x\":" + std::to_string(double(rng() % 1000000) / 997) +
                    ",\"name\":\"unit" + std::to_string(i) + "\",\"tags\":[" + std::to_string(rng() % 50) + ",true,null]}";
        }
        text += "]";
    } else {
        std::ifstream in(std::string(VANTA_SHARED_DATA) + "/json/" + name, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    return cache.emplace(name, std::move(text)).first->second;
}

const char* kFiles[] = {"canada.json", "citm_catalog.json", "twitter.json", "generated"};

void Files(benchmark::internal::Benchmark* b) {
    for (int i = 0; i < 4; ++i) b->Arg(i);
}

void SetLabel(benchmark::State& state, const std::string& text) {
    state.SetLabel(kFiles[state.range(0)]);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(text.size()));
}

void BM_Parse_Vanta(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    for (auto _ : state) {
        vanta::JsonValue v = vanta::JSON::Parse(text);
        benchmark::DoNotOptimize(v);
    }
    SetLabel(state, text);
}

void BM_Parse_RapidJSON(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    for (auto _ : state) {
        rapidjson::Document d;
        d.Parse(text.data(), text.size());
        benchmark::DoNotOptimize(d);
    }
    SetLabel(state, text);
}

void BM_Parse_Nlohmann(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    for (auto _ : state) {
        nlohmann::json j = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(j);
    }
    SetLabel(state, text);
}

void BM_Stringify_Vanta(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    const vanta::JsonValue v = vanta::JSON::Parse(text);
    std::size_t n = 0;
    for (auto _ : state) {
        std::string out = vanta::JSON::Stringify(v);
        n = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.counters["out_bytes"] = double(n);
    SetLabel(state, text);
}

void BM_Stringify_RapidJSON(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    rapidjson::Document d;
    d.Parse(text.data(), text.size());
    std::size_t n = 0;
    for (auto _ : state) {
        rapidjson::StringBuffer sb;
        rapidjson::Writer<rapidjson::StringBuffer> w(sb);
        d.Accept(w);
        n = sb.GetSize();
        benchmark::DoNotOptimize(sb.GetString());
    }
    state.counters["out_bytes"] = double(n);
    SetLabel(state, text);
}

void BM_Stringify_Nlohmann(benchmark::State& state) {
    const std::string& text = Load(kFiles[state.range(0)]);
    const nlohmann::json j = nlohmann::json::parse(text);
    for (auto _ : state) {
        std::string out = j.dump();
        benchmark::DoNotOptimize(out);
    }
    SetLabel(state, text);
}

BENCHMARK(BM_Parse_Vanta)->Apply(Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_RapidJSON)->Apply(Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Parse_Nlohmann)->Apply(Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stringify_Vanta)->Apply(Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stringify_RapidJSON)->Apply(Files)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Stringify_Nlohmann)->Apply(Files)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
