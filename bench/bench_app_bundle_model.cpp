// Loading a bundle model (read, parse, resolve muxers, map onto the model class) beside parsing
// the same JSON text with nlohmann-json alone. The bundle holds no large model yet, so the model
// is written here in the shape of the largest ones to come (tool tips, help documents): 200
// entries, each with a device muxer and a screen-height muxer, nested items and texts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

#include "app/foundation/models/QVJSONModule.h"
#include "app/foundation/models/QVMTLLoader.h"
#include "bench/RatioReporter.h"
#include "platform/runtime/Injector.h"

namespace {
namespace bench_app_bundle_model {

// One element of the benchmark model. In the JSON text, offset and layout are muxer objects, so
// offset can be mapped onto a double only once its muxer has been resolved to a number. layout
// stays a pf::Value, since what its muxer selects is itself an object with an anchor and margins.
class BenchEntry : public pf::Model {
    PF_CLASS(BenchEntry, pf::Model)
public:
    PF_PROPERTY(std::string, key, Key)
    PF_PROPERTY(std::string, text, Text)
    PF_PROPERTY(double, offset, Offset)
    PF_PROPERTY(std::vector<std::string>, events, Events)
    PF_PROPERTY(pf::Value, layout, Layout)
};

class BenchModel : public pf::Model {
    PF_CLASS(BenchModel, pf::Model)
public:
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(std::vector<std::shared_ptr<BenchEntry>>, entries, Entries)
};

// Builds the same text on each call, so both benchmarks handle identical bytes. Entry 0 gets the
// key "ToolTip.0" and entry 199 the key "ToolTip.199".
std::string modelText() {
    std::ostringstream out;
    out << R"({"name": "QVBenchToolTips", "entries": [)";
    for (int i = 0; i < 200; ++i) {
        // The comma goes before every entry but the first, because a trailing one would make the
        // JSON invalid.
        if (i) out << ",";
        out << R"({"key": "ToolTip.)" << i << R"(", "text": "Drag up and down on the photo to change the value of )"
            << "item " << i << R"(.", "offset": {"type": "muxer", "selectBy": "screenHeight", "muxedValue": )"
            << R"({"480": 8, "568": 10, "667": 12, "736": 14, "1024": 20}}, "events": ["QVScreenEvent", )"
            << R"("QVValueAdjustedEvent", "QVGestureEvent"], "layout": {"type": "muxer", "selectBy": "device", )"
            << R"("muxedValue": {"iphone": {"anchor": "bottom", "margins": [4, 8, 4, 8]}, "ipad": )"
            << R"({"anchor": "left", "margins": [12, 16, 12, 16]}}}})";
    }
    out << "]}";
    return out.str();
}

struct Fixture {
    std::filesystem::path folder = std::filesystem::temp_directory_path() / "quarvel-bench-models";
    std::string text = modelText();
    // folder and text are initialised before this body runs, so the file can be written straight
    // from them.
    Fixture() {
        std::filesystem::create_directories(folder);
        // The stream is a temporary: it is closed, and so flushed, at the end of this statement,
        // before a loader can open the file.
        std::ofstream(folder / "QVBenchToolTips.json") << text;
        pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>(
            std::vector<std::shared_ptr<pf::InjectorModule>>{std::make_shared<QVJSONModule>()}));
    }
    ~Fixture() { std::filesystem::remove_all(folder); }
};

// Built on the first call and kept until the program exits, when the destructor deletes the
// folder. Both benchmarks call it before their loops, so the set-up is never timed.
Fixture& fixture() {
    static Fixture f;
    return f;
}

void ParseWithNlohmann(benchmark::State& state) {
    const std::string& text = fixture().text;
    for (auto _ : state) {
        auto json = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(json);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

void LoadBundleModel(benchmark::State& state) {
    // The loader is made once, outside the timed loop; an iteration covers modelNamed alone.
    QVMTLLoader loader(pf::Bundle::atPath(fixture().folder));
    for (auto _ : state) {
        auto model = loader.modelNamed<BenchModel>("QVBenchToolTips");
        benchmark::DoNotOptimize(model);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fixture().text.size()));
}

BENCHMARK(ParseWithNlohmann);
BENCHMARK(LoadBundleModel);

void reportAppBundleModel(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // count comes first because operator[] would insert a missing name. With 3000000 ns against
    // 1000000 ns the line prints 3.0 x.
    if (t.count("LoadBundleModel") && t.count("ParseWithNlohmann") && t["ParseWithNlohmann"] > 0)
        r.line("\nLoadBundleModel %.0f ns = %.1f x ParseWithNlohmann (%.0f ns) for %zu bytes of JSON\n",
               t["LoadBundleModel"], t["LoadBundleModel"] / t["ParseWithNlohmann"], t["ParseWithNlohmann"],
               fixture().text.size());
}

const bool appBundleModelHooks = benchsupport::addFileHooks({.report = reportAppBundleModel});

}  // namespace bench_app_bundle_model
}  // namespace
