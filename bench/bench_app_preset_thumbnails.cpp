// Preset thumbnails of a 4000 × 3000 photo: a renderer made from the photo renders 20 adjust
// presets on the GPU queue (the first figure includes making the renderer, which resizes the photo
// once; the second renders 20 changed presets on a renderer already made). The reference is OpenCV
// resizing the same photo to the thumbnail's size 20 times, in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>

#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/effects/MVAdjustProcessor.h"
#include "app/export/QVPresetThumbnailRenderer.h"
#include "bench/ProcessorBenchSupport.h"
#include "bench/RatioReporter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Screen.h"
#include "platform/runtime/ClassDescription.h"

namespace {
namespace bench_app_preset_thumbnails {

// Declares its two fields as named properties in describe(), because the preset setup below reads
// the model through valueForKey("inputModel") on a plain pf::Object and never sees this type.
class BenchPresetItem : public pf::Object {
    PF_CLASS(BenchPresetItem, pf::Object)
public:
    static void describe(pf::ClassDescription<BenchPresetItem>& d) {
        d.property("keyPath", [](const BenchPresetItem& i) { return i.keyPath; });
        d.property("inputModel", [](const BenchPresetItem& i) { return i.inputModel; });
    }
    std::string keyPath;
    pf::Value inputModel;
};

constexpr int kPresets = 20;
// In points, not pixels: thumbnailPixels() multiplies it by the screen's scale for the OpenCV
// side.
const pf::Size kThumbnail{70, 70};

// Tells the renderer how to work with one kind of preset: the processor class, how to build a
// processor between two textures, and how to load an item's values into it.
QVPresetRenderingClass adjustPresets() {
    QVPresetRenderingClass kind;
    kind.processorClass = &MVAdjustProcessor::staticClass();
    kind.initForPresetRendering = [](std::shared_ptr<MVTexture> in, std::shared_ptr<MVTexture> out) {
        return std::make_shared<MVAdjustProcessor>(std::move(in), std::move(out));
    };
    kind.setPreset = [](MVImageProcessor& processor, const pf::Object& item) {
        // Clears what an earlier preset left behind, since the loop below sets only the keys this
        // item carries.
        processor.resetInputModel();
        auto model = item.valueForKey("inputModel");
        // An item without a dictionary leaves the processor at its reset model.
        if (!model || !model->asDictionary()) return;
        // A key the processor refuses ends the run, so no figure can come from a preset that was
        // only partly applied.
        for (const auto& entry : model->asDictionary()->entries())
            if (pf::Status s = processor.setValueForKey(entry.second, *entry.first.asString()); !s) std::abort();
    };
    return kind;
}

struct Shared {
    cv::Mat photo;
    std::shared_ptr<MVTexture> texture;
    std::shared_ptr<MVGPUQueue> queue;
};

// Built on the first call and then kept for all the benchmarks here, so the photo is made once.
Shared& shared() {
    static Shared s = [] {
        // Has to come first: the queue below is made from whatever context is current.
        procbench::makeContextCurrent();
        Shared made;
        made.photo = procbench::photoSizedImage();
        made.texture = MVMMTexture::makeWithImage(made.photo);
        made.queue = MVGPUQueue::make(MVGLContext::currentContext());
        return made;
    }();
    return s;
}

// Renders the 20 presets (each with a model it has not rendered before) and waits for the last.
void renderAll(QVPresetThumbnailRenderer& renderer, int round) {
    // The completions hold this by reference, so the function must not return before all of them
    // have run. It is a plain int, which relies on them running on this thread.
    int delivered = 0;
    for (int i = 0; i < kPresets; ++i) {
        auto item = std::make_shared<BenchPresetItem>();
        item->keyPath = "presets." + std::to_string(i);
        // Brightness runs from -0.5 (i = 0) to 0.45 (i = 19) and tells the presets of one round
        // apart. Saturation tells the rounds apart: 0.01 in round 1, 0.02 in round 2.
        item->inputModel = pf::Value(pf::Dictionary{{"brightness", -0.5 + 0.05 * i}, {"saturation", 0.01 * round}});
        renderer.renderThumbnailForPresetItem(item, [&delivered](std::shared_ptr<pf::Image> image, bool) {
            benchmark::DoNotOptimize(image.get());
            ++delivered;
        });
    }
    // Completions arrive while the main run loop is pumped. When some are still due, the thread
    // yields so that other threads can get on with their work.
    while (delivered < kPresets) {
        pf::RunLoop::main()->runUntilIdle();
        if (delivered < kPresets) std::this_thread::yield();
    }
}

void openCVResizes(const cv::Mat& photo, cv::Size size) {
    cv::Mat thumbnail;
    for (int i = 0; i < kPresets; ++i) {
        // The target size is given outright, so both scale factors stay 0. The output Mat is
        // reused, and only the first pass allocates it.
        cv::resize(photo, thumbnail, size, 0, 0, cv::INTER_AREA);
        benchmark::DoNotOptimize(thumbnail.data);
    }
}

// At a scale of 2, the 70 × 70 points become 140 × 140 pixels.
cv::Size thumbnailPixels() {
    const double scale = pf::Screen::mainScreen()->scale();
    return {cvRound(kThumbnail.width * scale), cvRound(kThumbnail.height * scale)};
}

void BM_MakeAndRender20_PresetThumbnailRenderer(benchmark::State& state) {
    Shared& s = shared();
    int round = 0;
    procbench::compareWithOpenCV(
        state,
        [&] {
            // Made inside the timed body, so its construction counts in every pass.
            auto renderer = QVPresetThumbnailRenderer::make(adjustPresets(), s.texture, kThumbnail, s.queue);
            renderAll(*renderer, ++round);
        },
        [&] { openCVResizes(s.photo, thumbnailPixels()); });
}
BENCHMARK(BM_MakeAndRender20_PresetThumbnailRenderer)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Render20_PresetThumbnailRenderer(benchmark::State& state) {
    Shared& s = shared();
    // Made outside the timed body. The round counter keeps rising across passes, so this one
    // renderer gets new models each time.
    auto renderer = QVPresetThumbnailRenderer::make(adjustPresets(), s.texture, kThumbnail, s.queue);
    int round = 0;
    procbench::compareWithOpenCV(
        state, [&] { renderAll(*renderer, ++round); }, [&] { openCVResizes(s.photo, thumbnailPixels()); });
}
BENCHMARK(BM_Render20_PresetThumbnailRenderer)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Resize20_OpenCV(benchmark::State& state) {
    Shared& s = shared();
    for (auto _ : state) openCVResizes(s.photo, thumbnailPixels());
}
BENCHMARK(BM_Resize20_OpenCV)->Unit(benchmark::kMillisecond);

void report_bench_app_preset_thumbnails(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    // Prints only when both benchmarks have a time, as a filtered run may lack one. Checking
    // count() first also keeps t[...] from inserting empty entries. Example: 12 ms against 4 ms
    // prints 3.00 x.
    auto ratio = [&](const std::string& what, const std::string& of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-44s %9.3f ms = %6.2f x %s (%.3f ms)\n", what.c_str(), t[what], t[what] / t[of], of.c_str(),
                   t[of]);
    };
    r.heading("\nRatios to the reference of the same job in the same run:\n");
    ratio("BM_MakeAndRender20_PresetThumbnailRenderer", "BM_Resize20_OpenCV");
    ratio("BM_Render20_PresetThumbnailRenderer", "BM_Resize20_OpenCV");
}

void finish_bench_app_preset_thumbnails() {
    // Released while the context is still current; the next line takes the context away.
    shared().queue.reset();
    MVGLContext::setCurrentContext(nullptr);
}

// Initialising this constant is what registers the two hooks, before main() starts.
const bool bench_app_preset_thumbnailsHooks = benchsupport::addFileHooks({
    .report = report_bench_app_preset_thumbnails,
    .finish = finish_bench_app_preset_thumbnails,
});

}  // namespace bench_app_preset_thumbnails
}  // namespace
