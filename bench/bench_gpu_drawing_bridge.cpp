// Drawing into a 4000 × 3000 RGBA8 memory-mapped texture through a bitmap context: one small fill,
// so that the figure is the conversion to Cairo's layout and back (premultiplied memory only
// reorders bytes), beside the same over straight RGBA memory (premultiplying and back) and a
// memcpy of the same bytes twice; and making a platform image of an opaque texture (shared) and of
// a transparent one (colour made straight into new memory).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"
#include "bench/GpuBenchSupport.h"

namespace {
namespace bench_gpu_drawing_bridge {

constexpr int kWidth = 4000, kHeight = 3000;
constexpr std::size_t kBytes = static_cast<std::size_t>(kWidth) * kHeight * 4;

using gpubench::makeContextCurrent;

void fillOnePixel(pf::BitmapContext& context) {
    context.setFillColor(pf::Color::rgba(1, 0, 0, 0.5));
    context.fillRect(pf::Rect::make(0, 0, 1, 1));
}

void BM_DrawWithCoreGraphicsPremultipliedTexture(benchmark::State& state) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    texture->clearWithColor({0.2f, 0.1f, 0.3f, 0.5f});
    texture->mappedImageForReading([](const cv::Mat&, bool) {});
    for (auto _ : state) texture->drawWithCoreGraphics(fillOnePixel);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_DrawWithCoreGraphicsPremultipliedTexture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceBitmapContextOverStraightMemory(benchmark::State& state) {
    cv::Mat pixels(kHeight, kWidth, CV_8UC4, cv::Scalar(200, 100, 50, 128));
    for (auto _ : state) {
        auto context = pf::BitmapContext::withMat(pixels);
        fillOnePixel(**context);
        (*context)->flush();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_ReferenceBitmapContextOverStraightMemory)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMemcpyBothWays(benchmark::State& state) {
    std::vector<std::uint8_t> texture(kBytes, 1), cairo(kBytes);
    for (auto _ : state) {
        std::memcpy(cairo.data(), texture.data(), kBytes);
        benchmark::ClobberMemory();
        std::memcpy(texture.data(), cairo.data(), kBytes);
        benchmark::DoNotOptimize(texture.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}
BENCHMARK(BM_ReferenceMemcpyBothWays)->Unit(benchmark::kMillisecond)->UseRealTime();

void mappedImage(benchmark::State& state, MVVector4 colour) {
    makeContextCurrent();
    auto texture = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    texture->clearWithColor(colour);
    texture->mappedImageForReading([](const cv::Mat&, bool) {});
    for (auto _ : state)
        texture->mappedCGImage(
            [](const std::shared_ptr<pf::Image>& image, bool) { benchmark::DoNotOptimize(image->mat().data); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kBytes);
}

void BM_MappedCGImageOpaque(benchmark::State& state) {
    mappedImage(state, {0.2f, 0.1f, 0.3f, 1});
}
BENCHMARK(BM_MappedCGImageOpaque)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MappedCGImageTransparent(benchmark::State& state) {
    mappedImage(state, {0.2f, 0.1f, 0.3f, 0.5f});
}
BENCHMARK(BM_MappedCGImageTransparent)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReferenceMemcpyOnce(benchmark::State& state) {
    gpubench::copySameBytes(state, kBytes);
}
BENCHMARK(BM_ReferenceMemcpyOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace bench_gpu_drawing_bridge
}  // namespace
