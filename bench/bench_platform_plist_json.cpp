// Reading property lists and JSON into Values, beside the bare libraries reading the same bytes:
// the difference is the cost of the safety checks (also timed alone) and of building Values.
#include <benchmark/benchmark.h>

#include <plist/plist.h>
#include <nlohmann/json.hpp>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListValidator.h"

namespace {

// A feature model of the size the application reads at launch: a few hundred items.
pf::Value sampleModel() {
    pf::Array items;
    for (int i = 0; i < 300; ++i) {
        items.push_back(pf::Value(pf::Dictionary{
            {"type", "QVFeaturePresetItem"},
            {"key", pf::Value("preset-" + std::to_string(i))},
            {"inputModel", pf::Value(pf::Dictionary{{"intensity", 0.75}, {"radius", i}, {"enabled", true}})},
        }));
    }
    return pf::Value(pf::Dictionary{{"name", "Presets"}, {"items", pf::Value(std::move(items))}});
}

const pf::Data& bytes(pf::PropertyList::Format format) {
    static const pf::Data xml = *pf::PropertyList::write(sampleModel(), pf::PropertyList::Format::Xml);
    static const pf::Data binary = *pf::PropertyList::write(sampleModel(), pf::PropertyList::Format::Binary);
    return format == pf::PropertyList::Format::Xml ? xml : binary;
}

const std::string& jsonText() {
    static const std::string text = *pf::Json::write(sampleModel());
    return text;
}

void PropertyListRead(benchmark::State& state) {
    const auto& data = bytes(static_cast<pf::PropertyList::Format>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(pf::PropertyList::read(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void LibplistParseOnly(benchmark::State& state) {
    const auto& data = bytes(static_cast<pf::PropertyList::Format>(state.range(0)));
    const char* text = reinterpret_cast<const char*>(data.data());
    for (auto _ : state) {
        plist_t root = nullptr;
        if (state.range(0) == 0) {
            plist_from_xml(text, static_cast<std::uint32_t>(data.size()), &root);
        } else {
            plist_from_bin(text, static_cast<std::uint32_t>(data.size()), &root);
        }
        benchmark::DoNotOptimize(root);
        plist_free(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void ChecksOnly(benchmark::State& state) {
    const auto& data = bytes(static_cast<pf::PropertyList::Format>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.range(0) == 0
                                     ? pf::PropertyListValidator::checkXml(data, pf::PropertyList::MaxDepth)
                                     : pf::PropertyListValidator::checkBinary(data, pf::PropertyList::MaxDepth));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void JsonParse(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pf::Json::parse(jsonText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonText().size()));
}

void NlohmannParseOnly(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(jsonText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonText().size()));
}

// Argument 0: XML, 1: binary.
BENCHMARK(PropertyListRead)->Arg(0)->Arg(1);
BENCHMARK(LibplistParseOnly)->Arg(0)->Arg(1);
BENCHMARK(ChecksOnly)->Arg(0)->Arg(1);
BENCHMARK(JsonParse);
BENCHMARK(NlohmannParseOnly);

}  // namespace

BENCHMARK_MAIN();
