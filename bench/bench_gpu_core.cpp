// The small operations of the GPU core that an editor does all the time, each beside a reference
// measured in the same run:
// - reading one pixel of a 4000 × 3000 memory-mapped texture after a GPU write, beside a memcpy of
//   the whole texture's bytes (what a full read-back costs at best);
// - a small read (64 × 64) after a GPU write, beside the same memcpy;
// - cloning a 16 × 16 texture (GL storage and memory-mapped), beside a memcpy of its bytes;
// - clearing a 16 × 16 texture, beside the same memcpy.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_gpu_core {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;
constexpr int kSmall = 16;
constexpr std::size_t kSmallBytes = static_cast<std::size_t>(kSmall) * kSmall * 4;

using gpubench::makeContextCurrent;

const MVGLPixelFormat kRGBA8(MVGLPixelFormatRGBA8Unorm);

void BM_PixelAfterGPUWrite(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, kRGBA8);
    auto fbo = MVFbo::fboWithTexture(texture);
    // Warmed up: the memory is touched and the read path set up once before timing.
    texture->mappedImageForWriting([](cv::Mat* image, bool) { image->setTo(cv::Scalar::all(0)); });
    benchmark::DoNotOptimize(texture->pixelValue({1234, 2345}));
    float shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shade = shade > 0.9f ? 0 : shade + 0.1f;
        // A draw rather than a clear, so that no fill colour answers the read.
        fbo->bindAndDraw([&] { MVGLContext::currentContext()->clearWithColor({shade, 0, 0, 1}); });
        glFinish();
        state.ResumeTiming();
        benchmark::DoNotOptimize(texture->pixelValue({1234, 2345}));
    }
}
BENCHMARK(BM_PixelAfterGPUWrite)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_SmallRectAfterGPUWrite(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, kRGBA8);
    auto fbo = MVFbo::fboWithTexture(texture);
    texture->mappedImageForWriting([](cv::Mat* image, bool) { image->setTo(cv::Scalar::all(0)); });
    benchmark::DoNotOptimize(texture->imageWithRect({100, 200, 64, 64}).data);
    float shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shade = shade > 0.9f ? 0 : shade + 0.1f;
        fbo->bindAndDraw([&] { MVGLContext::currentContext()->clearWithColor({shade, 0, 0, 1}); });
        glFinish();
        state.ResumeTiming();
        cv::Mat rect = texture->imageWithRect({100, 200, 64, 64});
        benchmark::DoNotOptimize(rect.data);
    }
}
BENCHMARK(BM_SmallRectAfterGPUWrite)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpyWholeTexture(benchmark::State& state) {
    gpubench::copySameBytes(state, kBytes);
}
BENCHMARK(BM_MemcpyWholeTexture)->Iterations(20)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CloneSmallGLTexture(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVGLTexture::makeWithImage(cv::Mat(kSmall, kSmall, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
    texture->clone();  // warm-up: the first copy sets up what every later one reuses, if anything
    glFinish();
    for (auto _ : state) {
        auto copy = texture->clone();
        glFinish();
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CloneSmallGLTexture)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CloneSmallMMTexture(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::makeWithImage(cv::Mat(kSmall, kSmall, CV_8UC4, cv::Scalar(10, 20, 30, 255)));
    texture->clone();
    glFinish();
    for (auto _ : state) {
        auto copy = texture->clone();
        glFinish();
        benchmark::DoNotOptimize(copy.get());
    }
}
BENCHMARK(BM_CloneSmallMMTexture)->Iterations(100)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ClearSmallTexture(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVGLTexture::make({kSmall, kSmall}, kRGBA8, true);
    float shade = 0;
    for (auto _ : state) {
        shade = shade > 0.9f ? 0 : shade + 0.1f;
        texture->clearWithColor({shade, 0, 0, 1});
        glFinish();
    }
}
BENCHMARK(BM_ClearSmallTexture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_MemcpySmallTexture(benchmark::State& state) {
    gpubench::copySameBytes(state, kSmallBytes);
}
BENCHMARK(BM_MemcpySmallTexture)->Unit(benchmark::kMicrosecond)->UseRealTime();

void reportGpuCore(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    auto ratio = [&](const char* what, const char* of) {
        if (t.count(what) && t.count(of) && t[of] > 0)
            r.line("%-26s %10.2f us = %8.3f x %-22s (%.2f us)\n", what, t[what], t[what] / t[of], of, t[of]);
    };
    r.heading("\nFigures beside their references:\n");
    ratio("BM_PixelAfterGPUWrite", "BM_MemcpyWholeTexture");
    ratio("BM_SmallRectAfterGPUWrite", "BM_MemcpyWholeTexture");
    ratio("BM_CloneSmallGLTexture", "BM_MemcpySmallTexture");
    ratio("BM_CloneSmallMMTexture", "BM_MemcpySmallTexture");
    ratio("BM_ClearSmallTexture", "BM_MemcpySmallTexture");
}

const bool gpuCoreHooks = benchsupport::addFileHooks({.report = reportGpuCore});

}  // namespace bench_gpu_core
}  // namespace
