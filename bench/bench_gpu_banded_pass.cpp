// A 12-megapixel pass (a passthrough draw of a 4000 × 3000 RGBA8 texture into another, waited for)
// drawn on the GPU queue's thread, where it goes in strips that each wait for the window's frames
// and are finished one at a time, beside the same pass drawn whole on the main thread: what the
// strips cost background work when no window draws.
#include <benchmark/benchmark.h>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVBandedDraw.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_gpu_banded_pass {

constexpr int kWidth = 4000, kHeight = 3000;

struct Pass {
    std::shared_ptr<MVTexture> source, target;
    Pass() {
        gpubench::makeContextCurrent();
        source = MVMMTexture::makeWithImage(cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
        target = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        glFinish();
    }
    // Draws the source over the whole target and waits for it, on the calling thread.
    void draw() const {
        const cv::Rect2d whole(0, 0, kWidth, kHeight);
        MVRectDrawer::drawerWithSourceTexture(source)->drawRect(whole, MVFbo::fboWithTexture(target), whole);
        glFinish();
    }
};

void BM_PhotoPassWholeOnMainThread(benchmark::State& state) {
    const Pass pass;
    pass.draw();
    for (auto _ : state) pass.draw();
}
BENCHMARK(BM_PhotoPassWholeOnMainThread)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoPassInStripsOnGPUQueue(benchmark::State& state) {
    const Pass pass;
    auto queue = MVGPUQueue::make(MVGLContext::currentContext());
    // The drawer's program is linked in the queue's context by the first run.
    queue->runSyncIfNotPaused([&] { pass.draw(); });
    const std::uint64_t before = MVBandedDraw::stripsDrawn();
    for (auto _ : state) queue->runSyncIfNotPaused([&] { pass.draw(); });
    state.counters["strips"] = double(MVBandedDraw::stripsDrawn() - before) / double(state.iterations());
}
BENCHMARK(BM_PhotoPassInStripsOnGPUQueue)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportBandedPass(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string whole = "BM_PhotoPassWholeOnMainThread", strips = "BM_PhotoPassInStripsOnGPUQueue";
    if (!t.count(whole) || !t.count(strips) || t[whole] <= 0) return;
    r.heading("\nA 12-megapixel pass in strips on the GPU queue, as a ratio to the pass drawn whole:\n");
    r.line("%-36s %8.3f ms = %6.2f x %s (%.3f ms)\n", strips.c_str(), t[strips], t[strips] / t[whole], whole.c_str(),
           t[whole]);
}

const bool bandedPassHooks = benchsupport::addFileHooks({.report = reportBandedPass});

}  // namespace bench_gpu_banded_pass
}  // namespace
