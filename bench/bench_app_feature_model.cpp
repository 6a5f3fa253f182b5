// Loading the largest feature model of the bundle (the adjust feature's: presets, value items,
// a multi-collection and the shared mask category) into a checked, attached item tree, beside
// reading the same property list into plain values alone; and applying a preset of that model to
// the adjust processor at an intensity (stored values converted and checked, the whole input model
// set, the adjustable values blended), beside setting the resulting input model directly.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/model/QVPresetAdjusting.h"
#include "app/feature/model/QVProcessorPresets.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/PropertyList.h"

// The adjust processor with the keys of the model's presets blending.
class BenchPresetAdjustProcessor : public MVAdjustProcessor, public QVPresetAdjusting {
    PF_CLASS(BenchPresetAdjustProcessor, MVAdjustProcessor)
public:
    using MVAdjustProcessor::MVAdjustProcessor;
    const MVKeySet& adjustablePresetPropertyKeys() const override {
        // Built on the first call and kept for the process, since the method returns a reference.
        static const MVKeySet keys{"brightness", "contrast", "exposure", "highlights", "saturation", "details"};
        return keys;
    }
};

namespace {
namespace bench_app_feature_model {

// Registers the classes as a side effect of the first call, so a caller that takes its path from
// here has them registered before it loads the model. Later calls return the stored path. If the
// lookup throws, the static stays uninitialised and the next call runs the whole lambda again.
const std::filesystem::path& modelPath() {
    static const std::filesystem::path path = [] {
        QVFeatureRegisterClasses();
        pf::registerClasses<MVAdjustProcessor>();
        auto found = pf::Bundle::main().pathForResource("QVAdjustFeatureModel", "plist");
        if (!found) throw std::runtime_error("QVAdjustFeatureModel.plist is not in the bundle");
        return *found;
    }();
    return path;
}

void ReadPlistOnly(benchmark::State& state) {
    for (auto _ : state) {
        auto values = pf::PropertyList::readFile(modelPath());
        benchmark::DoNotOptimize(values);
    }
}

void LoadLargestFeatureModel(benchmark::State& state) {
    for (auto _ : state) {
        // The model is released at the end of each pass, so its teardown counts in the time, as
        // that of the plain values does in ReadPlistOnly.
        auto model = QVFeature::loadFeatureFromPlist(modelPath());
        if (!model) state.SkipWithError(model.error().localizedDescription().c_str());
        benchmark::DoNotOptimize(model);
    }
}

// Applies the preset once and saves the input model that results, so the direct benchmark sets the
// same values the preset benchmark ends with.
struct PresetFixture {
    std::shared_ptr<BenchPresetAdjustProcessor> processor;
    QVFeaturePresetItemPtr preset;
    pf::Dictionary blended;
    PresetFixture() {
        // The context has to be current before the textures are made.
        gpubench::makeContextCurrent();
        auto input = MVMMTexture::makeWithImage(cv::Mat(64, 64, CV_8UC4, cv::Scalar(90, 120, 150, 255)));
        processor = std::make_shared<BenchPresetAdjustProcessor>(input, MVMMTexture::makeWithPropertiesOf(*input));
        auto model = QVFeature::loadFeatureFromPlist(modelPath());
        // The cast gives null both for a missing item and for an item of another kind, so the
        // check below covers both. The shared pointer keeps the preset alive after the local model
        // is gone.
        preset = std::dynamic_pointer_cast<QVFeaturePresetItem>((*model)->itemForKeyPath("Presets.Quarvel.Punch"));
        if (!preset) throw std::runtime_error("no preset Punch in the adjust model");
        qv_setPreset(*processor, preset);
        qv_setPresetIntensity(*processor, 0.6);
        // Read after both calls, so it holds the values blended at 0.6.
        blended = processor->inputModel();
    }
};

// Built on the first call and shared by both preset benchmarks, which call it before their loops,
// so loading the model and making the textures stay out of the times.
PresetFixture& presetFixture() {
    static PresetFixture f;
    return f;
}

void SetInputModelDirectly(benchmark::State& state) {
    auto& f = presetFixture();
    for (auto _ : state) {
        f.processor->setInputModel(f.blended);
        benchmark::DoNotOptimize(f.processor.get());
    }
}

void ApplyPresetAtIntensity(benchmark::State& state) {
    auto& f = presetFixture();
    for (auto _ : state) {
        qv_setPreset(*f.processor, f.preset);
        // Must stay equal to the fixture's intensity; otherwise the two benchmarks would set
        // different input models and the ratio would compare unlike work.
        qv_setPresetIntensity(*f.processor, 0.6);
        benchmark::DoNotOptimize(f.processor.get());
    }
}

BENCHMARK(ReadPlistOnly);
BENCHMARK(LoadLargestFeatureModel);
BENCHMARK(SetInputModelDirectly);
BENCHMARK(ApplyPresetAtIntensity);

// Each pair is reported only if both its benchmarks ran, so a filtered run prints no heading
// without its row. 9000 ns against 3000 ns is printed as 3.0 x.
void report_bench_app_feature_model(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    if (t.count("LoadLargestFeatureModel") && t.count("ReadPlistOnly") && t["ReadPlistOnly"] > 0) {
        r.heading("\nRatios to the reference of the same job in the same run:\n");
        // The file size is cast because %ju takes a uintmax_t.
        r.line("LoadLargestFeatureModel %.0f ns = %.1f x ReadPlistOnly (%.0f ns) for %ju bytes\n",
               t["LoadLargestFeatureModel"], t["LoadLargestFeatureModel"] / t["ReadPlistOnly"], t["ReadPlistOnly"],
               static_cast<std::uintmax_t>(std::filesystem::file_size(modelPath())));
    }
    if (t.count("ApplyPresetAtIntensity") && t.count("SetInputModelDirectly") && t["SetInputModelDirectly"] > 0) {
        r.heading("\nRatios to the reference of the same job in the same run:\n");
        r.line("ApplyPresetAtIntensity %.0f ns = %.1f x SetInputModelDirectly (%.0f ns)\n",
               t["ApplyPresetAtIntensity"], t["ApplyPresetAtIntensity"] / t["SetInputModelDirectly"],
               t["SetInputModelDirectly"]);
    }
}

const bool bench_app_feature_modelHooks = benchsupport::addFileHooks({
    .report = report_bench_app_feature_model,
});

}  // namespace bench_app_feature_model
}  // namespace
