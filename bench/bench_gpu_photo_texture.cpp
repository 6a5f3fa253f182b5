// A 4000 x 3000 photo made into the session's two textures (the photo's texture, then its GPU
// copy), beside a plain copy of the same bytes into fresh memory in the same iteration: the least
// the photo's texture costs when its memory comes in small pages.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "bench/GpuBenchSupport.h"
#include "platform/graphics/Image.h"

namespace {
namespace bench_gpu_photo_texture {

constexpr int kWidth = 4000, kHeight = 3000;

double msSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

void BM_PhotoAndCopyTexturesBesideAFreshCopy_4000x3000(benchmark::State& state) {
    gpubench::makeContextCurrent();
    // An opaque photo, as a camera's is.
    cv::Mat pixels(kHeight, kWidth, CV_8UC4);
    cv::randu(pixels, cv::Scalar::all(0), cv::Scalar::all(256));
    std::vector<cv::Mat> channels;
    cv::split(pixels, channels);
    channels[3].setTo(255);
    cv::merge(channels, pixels);
    auto image = pf::Image::withMat(pixels, 1, pf::ImageOrientation::Up).value();
    double photoMs = 0, copyMs = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        {
            auto photo = MVImage::textureWithImage(image);
            auto screen = photo->clone();
            MVGLSync::insert()->clientWait();
            const double ms = msSince(start);
            photoMs += ms;
            state.SetIterationTime(ms / 1000);
        }
        start = std::chrono::steady_clock::now();
        {
            cv::Mat fresh(kHeight, kWidth, CV_8UC4);
            pixels.copyTo(fresh);
            benchmark::DoNotOptimize(fresh.data);
            copyMs += msSince(start);
        }
    }
    const auto n = static_cast<double>(state.iterations());
    state.counters["photo_ms"] = photoMs / n;
    state.counters["fresh_copy_ms"] = copyMs / n;
    state.counters["ratio"] = copyMs > 0 ? photoMs / copyMs : 0;
}
BENCHMARK(BM_PhotoAndCopyTexturesBesideAFreshCopy_4000x3000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(8);

}  // namespace bench_gpu_photo_texture
}  // namespace
