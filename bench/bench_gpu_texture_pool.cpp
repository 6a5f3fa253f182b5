// A new 4000 × 3000 RGBA8 texture (the memory-mapped kind the processors make), on fresh storage and
// on storage a released texture left in the pool (cleared before use), each beside a GPU copy of a
// texture of the same size: the pass a processor would spend writing it once.
#include <benchmark/benchmark.h>

#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "bench/GpuBenchSupport.h"
#include "bench/RatioReporter.h"

namespace {
namespace bench_gpu_texture_pool {

const cv::Size2d kPhoto(4000, 3000);
const MVGLPixelFormat kRGBA(MVGLPixelFormatRGBA8Unorm);

using gpubench::makeContextCurrent;

void BM_NewPhotoTexture_FreshStorage(benchmark::State& state) {
    makeContextCurrent();
    for (auto _ : state) {
        state.PauseTiming();
        MVGLTexturePool::purge();
        glFinish();
        state.ResumeTiming();
        auto texture = MVMMTexture::make(kPhoto, kRGBA);
        glFinish();
        state.PauseTiming();
        texture.reset();
        state.ResumeTiming();
    }
    MVGLTexturePool::purge();
}
BENCHMARK(BM_NewPhotoTexture_FreshStorage)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NewPhotoTexture_PooledStorage(benchmark::State& state) {
    makeContextCurrent();
    MVGLTexturePool::purge();
    MVMMTexture::make(kPhoto, kRGBA).reset();
    for (auto _ : state) {
        auto texture = MVMMTexture::make(kPhoto, kRGBA);
        glFinish();
        state.PauseTiming();
        if (MVGLTexturePool::parkedCount() != 0) state.SkipWithError("the new texture did not take the pooled storage");
        texture.reset();
        state.ResumeTiming();
    }
    MVGLTexturePool::purge();
}
BENCHMARK(BM_NewPhotoTexture_PooledStorage)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PhotoTextureCopyPass(benchmark::State& state) {
    makeContextCurrent();
    auto source = MVMMTexture::make(kPhoto, kRGBA);
    source->clearWithColor(MVVector4{0.5, 0.25, 0.75, 1});
    auto target = MVMMTexture::make(kPhoto, kRGBA);
    for (auto _ : state) {
        // A draw, not a fill: the fill colour would turn the copy into a clear.
        source->setFillColor(MVVector4::null());
        source->cloneTo(target);
        glFinish();
    }
}
BENCHMARK(BM_PhotoTextureCopyPass)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void reportTexturePool(benchsupport::RatioReporter& r) {
    auto& t = r.times;
    const std::string copy = "BM_PhotoTextureCopyPass";
    if (!t.count(copy) || t[copy] <= 0) return;
    r.heading("\nA new photo-sized texture, as a ratio to a GPU copy of the photo:\n");
    for (const std::string name : {"BM_NewPhotoTexture_FreshStorage", "BM_NewPhotoTexture_PooledStorage"})
        if (t.count(name))
            r.line("%-36s %8.3f ms = %6.2f x %s (%.3f ms)\n", name.c_str(), t[name], t[name] / t[copy], copy.c_str(),
                   t[copy]);
}

const bool texturePoolHooks = benchsupport::addFileHooks({.report = reportTexturePool});

}  // namespace bench_gpu_texture_pool
}  // namespace
