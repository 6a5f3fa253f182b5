// Smoothing filters on a 4000 × 3000 RGBA8 input, one iteration (an x and a y pass) each, waited
// for, beside the OpenCV function doing the same job: the 5 × 5 box filter beside cv::blur of
// 5 × 5, and the bilateral filter (nine taps per pass, spatial sigma 2, range sigma 0.1) beside
// cv::bilateralFilter of diameter 9 with the same sigmas (on the three colour channels, the most
// it takes; it weighs a whole 9 × 9 disc rather than two nine-tap lines).
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/filters/MVBoxFilterProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_smoothing {

using namespace procbench;

void BM_BoxFilterBesideBlur(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), blurred;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto filter = std::make_shared<MVBoxFilterProcessor>(input, std::vector<std::shared_ptr<MVTexture>>{output});
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            filter->process();
            wait();
        },
        [&] {
            cv::blur(image, blurred, {5, 5}, {-1, -1}, cv::BORDER_REPLICATE);
        });
}
BENCHMARK(BM_BoxFilterBesideBlur)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BilateralFilterBesideBilateralFilter(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), rgb, filtered;
    cv::cvtColor(image, rgb, cv::COLOR_RGBA2RGB);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto filter = std::make_shared<MVBilateralFilterProcessor>(input, std::vector<std::shared_ptr<MVTexture>>{output});
    filter->setRangeSigma(0.1f);
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            filter->process();
            wait();
        },
        [&] { cv::bilateralFilter(rgb, filtered, 9, 0.1 * 255, 2, cv::BORDER_REPLICATE); });
}
BENCHMARK(BM_BilateralFilterBesideBilateralFilter)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_smoothing
}  // namespace
