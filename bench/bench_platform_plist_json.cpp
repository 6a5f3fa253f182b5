// Reading property lists and JSON into Values, beside the bare libraries reading the same bytes:
// the difference is the cost of the safety checks (also timed alone) and of building Values.
// Also: writing JSON of a dictionary with many keys beside parsing the same text (writing must
// stay linear in the keys), and removing every key of a large dictionary beside a hash map doing
// the same removals.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <plist/plist.h>
#include <nlohmann/json.hpp>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/RatioReporter.h"

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/PropertyListValidator.h"

namespace {
namespace bench_platform_plist_json {

// A feature model of the size the application reads at launch: a few hundred items.
pf::Value sampleModel() {
    // The 300 items carry the distinct keys "preset-0" to "preset-299", and each radius equals its
    // index, so no two items are alike.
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

// Both forms are written on the first call, whichever one is asked for, and live until the program
// ends, so callers may keep the reference. The readers call this before their loops, which leaves
// the writing outside the timing. Any format other than Xml gets the binary bytes.
const pf::Data& bytes(pf::PropertyList::Format format) {
    static const pf::Data xml = *pf::PropertyList::write(sampleModel(), pf::PropertyList::Format::Xml);
    static const pf::Data binary = *pf::PropertyList::write(sampleModel(), pf::PropertyList::Format::Binary);
    return format == pf::PropertyList::Format::Xml ? xml : binary;
}

// The text comes from the same model as the property lists, so the JSON and property list figures
// concern the same content.
const std::string& jsonText() {
    static const std::string text = *pf::Json::write(sampleModel());
    return text;
}

void PropertyListRead(benchmark::State& state) {
    // The cast relies on Xml having the value 0, because bytes() answers with the binary form for
    // any other value.
    const auto& data = bytes(static_cast<pf::PropertyList::Format>(state.range(0)));
    // The result is a temporary destroyed at the end of the statement, so each pass pays for
    // freeing the Values as well as for building them.
    for (auto _ : state) benchmark::DoNotOptimize(pf::PropertyList::read(data));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void LibplistParseOnly(benchmark::State& state) {
    const auto& data = bytes(static_cast<pf::PropertyList::Format>(state.range(0)));
    const char* text = reinterpret_cast<const char*>(data.data());
    for (auto _ : state) {
        // The root starts as null in every pass, since libplist stores a newly allocated tree
        // through the pointer.
        plist_t root = nullptr;
        // This test must agree with the format that bytes() chose from the same argument: 0 has to
        // mean XML in both places, or the parser would be given the other form.
        if (state.range(0) == 0) {
            plist_from_xml(text, static_cast<std::uint32_t>(data.size()), &root);
        } else {
            plist_from_bin(text, static_cast<std::uint32_t>(data.size()), &root);
        }
        benchmark::DoNotOptimize(root);
        // Freeing inside the loop keeps the trees from piling up over many passes, and matches
        // PropertyListRead, whose result is also destroyed within the timing.
        plist_free(root);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// Runs the validator on the very bytes that the two benchmarks above read, so the three times can
// be compared for the same argument.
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
    // ordered_json keeps object keys in the order of the text, where the default nlohmann::json
    // would sort them.
    for (auto _ : state) benchmark::DoNotOptimize(nlohmann::ordered_json::parse(jsonText()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * jsonText().size()));
}

// The heading in reportPlatformPlistJson spells out both numbers as text, so a change here needs
// the same change there.
constexpr int ManyKeys = 40000;
constexpr int Removals = 20000;

// Holds "key-0" to "key-39999", each mapped to its own number. It is built once, and
// manyKeysText() writes this same value, so the writing and parsing benchmarks handle identical
// content.
const pf::Value& manyKeys() {
    static const pf::Value value = [] {
        pf::Dictionary d;
        for (int i = 0; i < ManyKeys; ++i) d.set(pf::Value("key-" + std::to_string(i)), pf::Value(i));
        return pf::Value(std::move(d));
    }();
    return value;
}

const std::string& manyKeysText() {
    static const std::string text = *pf::Json::write(manyKeys());
    return text;
}

void JsonWriteManyKeys(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pf::Json::write(manyKeys()));
}

void JsonParseManyKeys(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(pf::Json::parse(manyKeysText()));
}

// The names are all distinct, "key-0" to "key-19999", so a container filled from them holds
// exactly as many entries as there are removals.
const std::vector<std::string>& removalKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int i = 0; i < Removals; ++i) k.push_back("key-" + std::to_string(i));
        return k;
    }();
    return keys;
}

// Removes every key, first inserted first, from a dictionary built before the timing.
void DictionaryRemoveAll(benchmark::State& state) {
    // The keys become Values ahead of the loop, so neither filling nor removing includes the cost
    // of making them.
    std::vector<pf::Value> keys;
    for (const auto& k : removalKeys()) keys.emplace_back(k);
    for (auto _ : state) {
        // Filling is left out of the timing. The dictionary goes out of scope with the clock
        // running again, but after the removals.
        state.PauseTiming();
        pf::Dictionary d;
        for (int i = 0; i < Removals; ++i) d.set(keys[static_cast<std::size_t>(i)], pf::Value(i));
        state.ResumeTiming();
        for (const auto& k : keys) d.remove(k);
        benchmark::DoNotOptimize(d.size());
    }
}

void HashMapEraseAll(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        std::unordered_map<std::string, int> m;
        // The map copies each string, so the erasures below leave the shared key list intact for
        // the next pass.
        for (int i = 0; i < Removals; ++i) m.emplace(removalKeys()[static_cast<std::size_t>(i)], i);
        state.ResumeTiming();
        for (const auto& k : removalKeys()) m.erase(k);
        benchmark::DoNotOptimize(m.size());
    }
}

// Argument 0: XML, 1: binary.
BENCHMARK(PropertyListRead)->Arg(0)->Arg(1);
BENCHMARK(LibplistParseOnly)->Arg(0)->Arg(1);
BENCHMARK(ChecksOnly)->Arg(0)->Arg(1);
BENCHMARK(JsonParse);
BENCHMARK(NlohmannParseOnly);
// The report prints the times of these last four benchmarks unscaled with the label "ms", so the
// unit here and the label there must stay in step.
BENCHMARK(JsonWriteManyKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(JsonParseManyKeys)->Unit(benchmark::kMillisecond);
BENCHMARK(DictionaryRemoveAll)->Unit(benchmark::kMillisecond);
BENCHMARK(HashMapEraseAll)->Unit(benchmark::kMillisecond);

void reportPlatformPlistJson(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        // Either benchmark may be absent, for instance when a filter selects others, and then the
        // line is left out. Testing count first also keeps the indexing from adding empty entries,
        // and the last test prevents a division by zero. With 12 ms against 10 ms the line shows
        // 1.20 x.
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-20s %10.3f ms = %7.2f x %-18s (%.3f ms)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\n40,000 keys written beside the same text parsed; 20,000 removals beside a hash map's:\n");
    ratio("JsonWriteManyKeys", "JsonParseManyKeys");
    ratio("DictionaryRemoveAll", "HashMapEraseAll");
}

// Initialising this constant makes the call during static initialisation, so main needs no mention
// of this report.
const bool platformPlistJsonHooks = benchsupport::addFileHooks({.report = reportPlatformPlistJson});

}  // namespace bench_platform_plist_json
}  // namespace
