// Archiving and unarchiving a project-sized graph of models (1,000 layers), beside the same models
// written to and read from JSON text. Prints each figure and, at the end, the archive's ratio to
// JSON measured in the same run, and the sizes of both forms.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/foundation/Json.h"
#include "platform/runtime/JsonModelAdapter.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "platform/runtime/ValueTransformerRegistry.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_platform_archive {

// Four benchmarks run over one fixed project: to archive bytes and back, and to JSON text and
// back. project() builds that graph on first use and registers what both formats need. archive()
// and jsonText() derive from it and keep their result in a function-local static, so the reading
// benchmarks decode the same input on each pass. The hooks registered at the end check the round
// trips and print ratios from the times recorded under the benchmark names.
struct BenchVec2 {
    float x, y;
};

}  // namespace bench_platform_archive
}  // namespace

// A template can be specialised only in a scope that encloses it, so the unnamed namespace closes
// before this and reopens after it.
template <>
struct pf::StructEncoding<bench_platform_archive::BenchVec2> {
    // One f for each float field, so a field added to BenchVec2 or given another type needs the
    // same change here. registerVectorForm() uses this string as its registry key.
    static constexpr std::string_view value = "{BenchVec2=ff}";
};

namespace {
namespace bench_platform_archive {

enum class BenchBlend : std::int32_t { Normal, Multiply, Screen };

class BenchLayer : public pf::Model {
    PF_CLASS(BenchLayer, pf::Model)
public:
    PF_PROPERTY(std::string, title, Title)
    PF_PROPERTY(double, opacity, Opacity, 1.0)
    PF_PROPERTY(BenchBlend, blend, Blend)
    PF_PROPERTY(bool, visible, Visible, true)
    PF_PROPERTY(BenchVec2, origin, Origin)
    PF_PROPERTY(BenchVec2, extent, Extent)
    PF_PROPERTY(std::optional<std::string>, note, Note)
    PF_PROPERTY(std::int64_t, revision, Revision)
};

class BenchProject : public pf::Model {
    PF_CLASS(BenchProject, pf::Model)
public:
    PF_PROPERTY(std::string, name, Name)
    PF_PROPERTY(std::vector<std::shared_ptr<BenchLayer>>, layers, Layers)
    PF_PROPERTY(pf::Dictionary, settings, Settings)
};

// The vector form the kit gives JSON.
void registerVectorForm() {
    // The first function turns JSON text into the struct, the second turns the struct into text.
    pf::ValueTransformerRegistry::set(
        std::string(pf::StructEncoding<BenchVec2>::value),
        pf::ValueTransformer::make(
            [](const pf::Value& v) -> pf::Result<pf::Value> {
                BenchVec2 p{0, 0};
                // Text that matches only in part keeps the zeros set above: "(3, q)" gives x = 3
                // and y = 0. A value that is no string gives (0, 0), not an error.
                if (auto s = v.asString()) std::sscanf(s->c_str(), "(%f, %f)", &p.x, &p.y);
                return pf::Value::fromStruct(p);
            },
            [](const pf::Value& v) -> pf::Result<pf::Value> {
                auto p = v.structValue<BenchVec2>().value_or(BenchVec2{0, 0});
                char text[64];
                // %g keeps six significant digits. The largest origin, (999, 1998.5), survives
                // that exactly, but 12345.67 would come back as 12345.7 and fail the isEqual test
                // in checkPlatformArchive().
                std::snprintf(text, sizeof text, "(%g, %g)", p.x, p.y);
                return pf::Value(text);
            }));
}

const std::shared_ptr<BenchProject>& project() {
    static const std::shared_ptr<BenchProject> p = [] {
        // Both registrations come before any model exists. archive() and jsonText() go through
        // project(), so no conversion here can run ahead of them.
        registerVectorForm();
        pf::registerClasses<BenchLayer, BenchProject>();
        auto project = std::make_shared<BenchProject>();
        project->setName("Holiday collage");
        std::vector<std::shared_ptr<BenchLayer>> layers;
        for (int i = 0; i < 1000; ++i) {
            auto l = std::make_shared<BenchLayer>();
            l->setTitle("Layer " + std::to_string(i));
            l->setOpacity(0.001 * i);
            // The remainder stays within the enum's three values, 0 to 2.
            l->setBlend(static_cast<BenchBlend>(i % 3));
            l->setVisible(i % 7 != 0);
            // Whole and half numbers of this size are exact in a float, so neither format has a
            // rounding excuse for a mismatch.
            l->setOrigin({static_cast<float>(i), static_cast<float>(2 * i) + 0.5f});
            l->setExtent({640, 480});
            // Only 100 of the 1,000 layers are given a note, so both formats also meet the
            // optional left unset.
            if (i % 10 == 0) l->setNote("note " + std::to_string(i));
            l->setRevision(1000000 + i);
            layers.push_back(std::move(l));
        }
        project->setLayers(std::move(layers));
        project->setSettings({{"grid", true}, {"zoom", 1.5}});
        return project;
    }();
    return p;
}

const pf::Data& archive() {
    static const pf::Data data = *pf::KeyedArchiver::archivedData(pf::Value(project()));
    return data;
}

const std::string& jsonText() {
    static const std::string text = *pf::Json::write(*pf::JsonModelAdapter::jsonFromModel(*project()));
    return text;
}

void Archive(benchmark::State& state) {
    // Wrapping the project once, outside the loop, keeps that step out of the timing.
    const pf::Value root(project());
    for (auto _ : state) benchmark::DoNotOptimize(pf::KeyedArchiver::archivedData(root));
    state.counters["bytes"] = static_cast<double>(archive().size());
}

void Unarchive(benchmark::State& state) {
    for (auto _ : state) {
        auto p = pf::KeyedUnarchiver::unarchiveObject<BenchProject>(archive());
        // SkipWithError does not leave the loop body, so the next line takes the Result itself and
        // not the model inside it.
        if (!p) state.SkipWithError(p.error().debugDescription().c_str());
        benchmark::DoNotOptimize(p);
    }
}

void JsonWrite(benchmark::State& state) {
    for (auto _ : state) {
        // Building the JSON value and printing it are timed together, since the archiver also goes
        // from model to bytes in one call.
        auto json = pf::JsonModelAdapter::jsonFromModel(*project());
        benchmark::DoNotOptimize(pf::Json::write(*json));
    }
    state.counters["bytes"] = static_cast<double>(jsonText().size());
}

void JsonRead(benchmark::State& state) {
    for (auto _ : state) {
        auto p = pf::JsonModelAdapter::modelFromJson<BenchProject>(*pf::Json::parse(jsonText()));
        if (!p) state.SkipWithError(p.error().debugDescription().c_str());
        benchmark::DoNotOptimize(p);
    }
}

BENCHMARK(Archive)->Unit(benchmark::kMicrosecond);
BENCHMARK(Unarchive)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonWrite)->Unit(benchmark::kMicrosecond);
BENCHMARK(JsonRead)->Unit(benchmark::kMicrosecond);

bool checkPlatformArchive() {
    // Both forms must read back to the same project, or the comparison means nothing.
    auto fromArchive = pf::KeyedUnarchiver::unarchiveObject<BenchProject>(archive());
    auto fromJson = pf::JsonModelAdapter::modelFromJson<BenchProject>(*pf::Json::parse(jsonText()));
    // Both results are tested before either is dereferenced; the order of the || terms matters.
    if (!fromArchive || !fromJson || !(*fromArchive)->isEqual(*project()) || !(*fromJson)->isEqual(*project())) {
        std::fprintf(stderr, "the archive or the JSON does not read back to the same project\n");
        return false;
    }
    return true;
}

void reportPlatformArchive(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // A pair is printed only if both benchmarks ran, as a filter may leave one out. Testing
    // count() first keeps operator[] from adding empty entries. 500 us beside 2000 us prints as
    // 0.25 x.
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-10s %9.1f us = %5.2f x %-10s (%.1f us)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\n1,000 models, archive beside JSON text of the same models:\n");
    ratio("Archive", "JsonWrite");
    ratio("Unarchive", "JsonRead");
    if (t.count("Archive"))
        r.line("%-10s %9zu bytes = %5.2f x JSON (%zu bytes)\n", "Size", archive().size(),
               static_cast<double>(archive().size()) / static_cast<double>(jsonText().size()), jsonText().size());
}

// The initialiser is what matters: it registers the hooks during static initialisation, and the
// bool only gives the call a place to stand.
const bool platformArchiveHooks = benchsupport::addFileHooks({
    .check = checkPlatformArchive,
    .report = reportPlatformArchive,
});

}  // namespace bench_platform_archive
}  // namespace
