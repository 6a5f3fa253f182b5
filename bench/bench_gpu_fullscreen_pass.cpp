// One full-screen GPU pass (a passthrough draw of a 1920 × 1080 RGBA8 texture into another, waited
// for) beside a memcpy of the same bytes on the CPU.
#include <benchmark/benchmark.h>

#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "bench/GpuBenchSupport.h"

namespace {
namespace bench_gpu_fullscreen_pass {

// Times a passthrough draw together with the wait for it, next to a CPU copy of as many bytes as
// the target holds. Both benchmarks report throughput over kBytes, 1920 × 1080 × 4 = 8,294,400, so
// their rates compare directly.
constexpr int kWidth = 1920, kHeight = 1080;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

using gpubench::makeContextCurrent;

void BM_FullScreenPass(benchmark::State& state) {
    makeContextCurrent();
    auto source = MVMMTexture::makeWithImage(cv::Mat(kHeight, kWidth, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
    auto target = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto drawer = MVRectDrawer::drawerWithSourceTexture(source);
    auto fbo = MVFbo::fboWithTexture(target);
    cv::Rect2d whole(0, 0, kWidth, kHeight);
    // One untimed draw, waited for, keeps first-use set-up such as linking a program out of the
    // first iteration.
    drawer->drawRect(whole, fbo, whole);
    glFinish();
    for (auto _ : state) {
        drawer->drawRect(whole, fbo, whole);
        // GL calls may return before the GPU has run them; without this wait the loop would mostly
        // time issuing commands.
        glFinish();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_FullScreenPass)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMemcpyPassBytes(benchmark::State& state) {
    gpubench::copySameBytes(state, kBytes);
}
BENCHMARK(BM_ReferenceMemcpyPassBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace bench_gpu_fullscreen_pass
}  // namespace
