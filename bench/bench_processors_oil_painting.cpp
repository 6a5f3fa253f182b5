// The oil-painting filter on the CPU over all cores, at 4000 × 3000 and at 1024 pixels on the long
// side (the size the painting feature works at), radius 3 and 20 classes, beside OpenCV's own oil
// painting of the same window ("oil/opencv"; cv::xphoto::oilPainting, or a median blur of the same
// radius where the contrib module is not installed). OpenCV gets as many threads as llvmpipe.
#include <chrono>
#include <memory>

#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "bench/ProcessorBenchSupport.h"

#ifdef QV_HAVE_OPENCV_XPHOTO
#include <opencv2/xphoto/oilpainting.hpp>
#endif

namespace {
namespace bench_processors_oil_painting {

using namespace procbench;

constexpr unsigned kRadius = 3, kQuantization = 20;

void compareWithOpenCVOil(benchmark::State& state, cv::Size size) {
    makeContextCurrent();
    cv::Mat rgba;
    cv::resize(photoSizedImage(), rgba, size, 0, 0, cv::INTER_AREA);
    auto input = MVMMTexture::makeWithImage(rgba);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    MVBasicOilPaintingProcessor oil(input, output);
    oil.setRadius(kRadius);
    oil.setQuantization(kQuantization);
    cv::Mat bgr, reference;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    auto opencv = [&] {
#ifdef QV_HAVE_OPENCV_XPHOTO
        cv::xphoto::oilPainting(bgr, reference, 2 * kRadius + 1, 256 / kQuantization);
#else
        cv::medianBlur(bgr, reference, 2 * kRadius + 1);
#endif
    };
    using Clock = std::chrono::steady_clock;
    oil.process();
    opencv();
    double oilSeconds = 0, opencvSeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        oil.process();
        const auto middle = Clock::now();
        opencv();
        const auto end = Clock::now();
        const double oilTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(oilTime);
        oilSeconds += oilTime;
        opencvSeconds += std::chrono::duration<double>(end - middle).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["oil_ms"] = 1000 * oilSeconds / iterations;
    state.counters["opencv_ms"] = 1000 * opencvSeconds / iterations;
    state.counters["oil/opencv"] = oilSeconds / opencvSeconds;
}

void BM_OilPaintingLongSide1024BesideOpenCV(benchmark::State& state) {
    compareWithOpenCVOil(state, {1024, 768});
}
BENCHMARK(BM_OilPaintingLongSide1024BesideOpenCV)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OilPainting12MPBesideOpenCV(benchmark::State& state) {
    compareWithOpenCVOil(state, {kWidth, kHeight});
}
BENCHMARK(BM_OilPainting12MPBesideOpenCV)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);

}  // namespace bench_processors_oil_painting
}  // namespace
