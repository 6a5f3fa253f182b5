// Upload and read-back of a 4000 × 3000 texture in RGBA8 and RGBA16F through GL storage, each beside
// a memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "bench/GpuBenchSupport.h"

namespace {
namespace bench_gpu_texture_transfer {

// Measures each direction of a texture transfer on its own, with the pixel format passed as the
// benchmark's argument. That argument decides the OpenCV type of the CPU image and the bytes per
// pixel of the copy, so the three benchmarks move equal amounts for a given format.
constexpr int kWidth = 4000, kHeight = 3000;

using gpubench::makeContextCurrent;

// The benchmark argument arrives as a plain integer and goes back through MVGLPixelFormat, so the
// image's element type follows the texture's format instead of a second table kept here.
int typeFor(int format) {
    return MVGLPixelFormat(static_cast<std::uint64_t>(format)).matType();
}

void BM_Upload(benchmark::State& state) {
    makeContextCurrent();
    int format = static_cast<int>(state.range(0));
    cv::Mat image(kHeight, kWidth, typeFor(format), cv::Scalar::all(1));
    auto texture = MVGLTexture::make({kWidth, kHeight}, MVGLPixelFormat(static_cast<std::uint64_t>(format)), true);
    // Nothing is loaded before the loop, so the first upload into the new texture is timed with
    // the rest.
    for (auto _ : state) {
        texture->load(image);
        glFinish();
    }
    // For RGBA8 one iteration counts 4000 × 3000 × 4 = 48,000,000 bytes; RGBA16F has 8 bytes per
    // pixel and counts 96,000,000.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.total() * image.elemSize()));
}

void BM_Readback(benchmark::State& state) {
    makeContextCurrent();
    int format = static_cast<int>(state.range(0));
    cv::Mat image(kHeight, kWidth, typeFor(format), cv::Scalar::all(1));
    auto texture = MVGLTexture::makeWithImage(image);
    // Declared outside the loop so that the matrix lives on from one read to the next.
    cv::Mat out;
    for (auto _ : state) {
        // No glFinish follows: the figure is what storeRect does before it returns.
        texture->storeRect({0, 0, kWidth, kHeight}, &out);
        benchmark::DoNotOptimize(out.data);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * image.total() * image.elemSize()));
}

void BM_ReferenceMemcpyTransferBytes(benchmark::State& state) {
    std::size_t bytes = static_cast<std::size_t>(kWidth) * kHeight *
                        MVGLPixelFormat(static_cast<std::uint64_t>(state.range(0))).bytesPerPixel();
    gpubench::copySameBytes(state, bytes);
}

// Arguments: the pixel format, RGBA8Unorm (6) and RGBA16Float (7).
BENCHMARK(BM_Upload)
    ->Arg(MVGLPixelFormatRGBA8Unorm)
    ->Arg(MVGLPixelFormatRGBA16Float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Readback)
    ->Arg(MVGLPixelFormatRGBA8Unorm)
    ->Arg(MVGLPixelFormatRGBA16Float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_ReferenceMemcpyTransferBytes)
    ->Arg(MVGLPixelFormatRGBA8Unorm)
    ->Arg(MVGLPixelFormatRGBA16Float)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace bench_gpu_texture_transfer
}  // namespace
