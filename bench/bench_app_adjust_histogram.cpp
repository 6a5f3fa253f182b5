// The adjust feature's histograms of a 4000 × 3000 output beside a plain CPU readback of the same
// texture, timed in the same run. Each iteration first renders a new output (a brightness step),
// so that both read fresh pixels: the job counts the output's pixels and prettifies the grey, red,
// green and blue histograms; the reference only maps the output for reading. The ratio is the
// cost of the counting and prettifying over the render and readback both need (the histogram's own
// share, job minus reference, is aimed at under 100 ms).

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_adjust_histogram {

using namespace procbench;

void BM_AdjustHistogramBesideReadback(benchmark::State& state) {
    makeContextCurrent();
    const cv::Mat image = photoSizedImage();
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto mask = MVMMTexture::makeWithImage(cv::Mat(image.size(), CV_8U, cv::Scalar(255)));
    auto processor = std::make_shared<QVAdjustProcessor>(input, mask, output);
    GPUWait wait{output};
    double brightness = 0.2;
    auto render = [&] {
        brightness = -brightness;
        processor->setBrightness(brightness);
        processor->process();
        wait();
    };
    float sink = 0;
    // Warm: the histogram processor, the output's CPU copy and the program variant exist.
    render();
    processor->processHistogram();
    jobBesideReference(
        state,
        [&] {
            render();
            processor->processHistogram();
            sink += processor->greyHistogram()(128) + processor->redHistogram()(128) +
                    processor->greenHistogram()(128) + processor->blueHistogram()(128);
        },
        [&] {
            render();
            output->mappedImageForReading([&](const cv::Mat& pixels, bool) { sink += pixels.at<cv::Vec4b>(0, 0)[0]; });
        },
        "readback");
    benchmark::DoNotOptimize(sink);
}
BENCHMARK(BM_AdjustHistogramBesideReadback)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2);

}  // namespace bench_app_adjust_histogram
}  // namespace
