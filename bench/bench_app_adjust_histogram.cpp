// The adjust feature's histograms of a 4000 × 3000 output beside a plain CPU readback of the same
// texture, timed in the same run. Each iteration first renders a new output (a brightness step),
// so that both read fresh pixels: the job counts the output's pixels and prettifies the grey, red,
// green and blue histograms; the reference only maps the output for reading. The ratio is the
// cost of the counting and prettifying over the render and readback both need (the histogram's own
// share, job minus reference, is aimed at under 100 ms).
//
// A curve-point drag frame beside a copy pass is timed further down.

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "app/features/tone/adjust/QVAdjustProcessor.h"
#include "app/features/tone/adjust/QVCurvesModel.h"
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

// One curve-point drag frame of the adjust feature on a 4000 × 3000 photo beside a copy pass of the
// same rectangle, timed in the same run: the editing model moves the selected point of the grey
// curve, the processor takes the new curves (recomputing the one channel that changed), and the
// 1920 × 1080 visible rectangle is processed straight into a screen framebuffer (what a drag
// redraws). The reference draws the same rectangle through a plain copy. The aim is 30 frames a
// second on the software renderer.

namespace {
namespace bench_app_adjust_curves_drag {

using namespace procbench;

const cv::Size kCurvesScreen(1920, 1080);
const cv::Rect2d kCurvesVisibleRect(1000, 900, 1920, 1080);

void BM_AdjustCurveDragFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    const cv::Mat image = photoSizedImage();
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::makeWithPropertiesOf(*input);
    auto copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    auto mask = MVTexture::textureWithImage(cv::Mat(1, 1, CV_8U, cv::Scalar(255)));
    auto processor = std::make_shared<QVAdjustProcessor>(input, mask, output);
    processor->setContrast(0.2);
    MVPassthroughProcessor copy(input, copyOutput);
    ScreenPass screen(kCurvesScreen, kCurvesVisibleRect);

    // The middle point of the grey curve, selected as a drag holds it.
    QVCurvesModel model;
    model.setControlPoints(QVAdjustProcessor::defaultControlPointValues());
    model.selectControlPointNearPoint({0.5, 0.5});
    const pf::Dictionary identity = QVAdjustProcessor::defaultControlPointValues();
    double y = 0.5, step = 0.01;
    auto dragStep = [&] {
        if (y + step > 0.8 || y + step < 0.2) step = -step;
        y += step;
        model.moveSelectedPoint({0.5, y});
        processor->setControlPoints(
            std::make_shared<QVCurvesControlPoints>(identity, identity, identity, model.controlPoints()));
    };
    dragStep();
    screen(*processor);
    jobBesideReference(
        state,
        [&] {
            dragStep();
            screen(*processor);
        },
        [&] { screen(copy); }, "copy");
}
BENCHMARK(BM_AdjustCurveDragFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_adjust_curves_drag
}  // namespace
