// Mapping a 4000 × 3000 RGBA8 memory-mapped texture for reading after a GPU write (the wait for the
// fence and the read-back into the texture's memory), beside a memcpy of the same bytes; and the
// same mapping when nothing changed since the last one.
#include <benchmark/benchmark.h>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "bench/GpuBenchSupport.h"

namespace {
namespace bench_gpu_mapped_read {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

using gpubench::makeContextCurrent;

void BM_MapForReadingAfterGPUWrite(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(texture);
    float shade = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shade = shade > 0.9f ? 0 : shade + 0.1f;
        fbo->clearWithColor({shade, 0, 0, 1});
        state.ResumeTiming();
        texture->mappedImageForReading([](const cv::Mat& image, bool) { benchmark::DoNotOptimize(image.data); });
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_MapForReadingAfterGPUWrite)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MapForReadingUnchanged(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    for (auto _ : state)
        texture->mappedImageForReading([](const cv::Mat& image, bool) { benchmark::DoNotOptimize(image.data); });
}
BENCHMARK(BM_MapForReadingUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ReferenceMemcpyReadBytes(benchmark::State& state) {
    gpubench::copySameBytes(state, kBytes);
}
BENCHMARK(BM_ReferenceMemcpyReadBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace bench_gpu_mapped_read
}  // namespace
