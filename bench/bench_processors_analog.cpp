// The analog film processor on a 4000 × 3000 photo with every effect on (structure, tone, tint,
// saturation, tiling grain, vignette, a 2048 × 2048 light leak and frame), waited for: the whole
// image, and a 1920 × 1080 visible rectangle of it, the second also with a brightness change per
// pass (a slider drag: the tone table is rebuilt every time). Beside each, OpenCV doing comparable
// per-pixel work on the same pixels: a 256-entry table look-up and a weighted sum with a second
// image; the whole image also beside a plain GPU copy pass of the same size (in the "opencv"
// counters). A drag in the feature screen draws to the screen, not into the output texture: the
// screen drag draws the visible rectangle into a screen framebuffer beside a copy pass of it.
#include <opencv2/core.hpp>

#include <cstdint>

#include "MVEngine/processors/effects/MVAnalogFilmProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_analog {

using namespace procbench;

const cv::Rect kVisible((kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080);

struct AnalogSetup {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> output = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVAnalogFilmProcessor> processor = std::make_shared<MVAnalogFilmProcessor>(input, output);
    // OpenCV's side: a tone table and a second image to blend in.
    cv::Mat lut = cv::Mat(1, 256, CV_8UC1), leak = cv::Mat(kHeight, kWidth, CV_8UC4), result;

    AnalogSetup() {
        for (int i = 0; i < 256; ++i) lut.at<uchar>(0, i) = cv::saturate_cast<uchar>(i * 1.2);
        cv::randu(leak, 0, 256);

        cv::Mat grain(256, 256, CV_8UC1), asset(2048, 2048, CV_8UC4);
        cv::randn(grain, 128, 20);
        cv::randu(asset, 0, 256);
        auto grainTexture = MVTexture::textureWithImage(grain);
        grainTexture->setWrap(MVFilmProcessor::kRepeatWrap);
        processor->setGrainTexture(grainTexture);
        processor->setGrainAmplitude(0.3);
        processor->setAssetTexture(MVTexture::textureWithImage(asset));
        processor->setStructure(0.4);
        processor->setBrightness(0.2);
        processor->setSaturation(0.3);
        processor->setColorGradientIntensity(0.5);
        processor->setColorGradientFade(0.2);
        processor->setVignetteIntensity(-0.6);
        processor->setLightLeakIntensity(0.5);
        processor->setLightLeakRotation(1);
        processor->setFrameWidth(0.3);
        // Builds the details texture once; later passes reuse it, as they do while a user edits.
        processor->process();
    }

    void opencvWork(const cv::Rect& rect) {
        cv::Mat toned;
        cv::LUT(image(rect), lut, toned);
        cv::addWeighted(toned, 0.7, leak(rect), 0.3, 0, result);
    }
};

void BM_AnalogFilmWholeImage(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    GPUWait wait(setup.output);
    compareWithOpenCV(
        state,
        [&] {
            setup.processor->process();
            wait();
        },
        [&] {
            setup.opencvWork({0, 0, kWidth, kHeight});
        });
}
BENCHMARK(BM_AnalogFilmWholeImage)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AnalogFilmWholeImageBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    GPUWait wait(setup.output);
    auto copyOutput = MVMMTexture::makeWithPropertiesOf(*setup.input);
    auto copy = std::make_shared<MVPassthroughProcessor>(setup.input, copyOutput);
    GPUWait copyWait(copyOutput);
    compareWithOpenCV(
        state,
        [&] {
            setup.processor->process();
            wait();
        },
        [&] {
            copy->process();
            copyWait();
        });
}
BENCHMARK(BM_AnalogFilmWholeImageBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AnalogFilmVisibleRect(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    GPUWait wait(setup.output);
    compareWithOpenCV(
        state,
        [&] {
            setup.processor->processInRect(kVisible);
            wait();
        },
        [&] { setup.opencvWork(kVisible); });
}
BENCHMARK(BM_AnalogFilmVisibleRect)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AnalogFilmVisibleRectWhileDragging(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    GPUWait wait(setup.output);
    int step = 0;
    compareWithOpenCV(
        state,
        [&] {
            setup.processor->setBrightness(++step % 2 ? 0.3 : 0.2);
            setup.processor->processInRect(kVisible);
            wait();
        },
        [&] { setup.opencvWork(kVisible); });
}
BENCHMARK(BM_AnalogFilmVisibleRectWhileDragging)->Unit(benchmark::kMillisecond)->UseManualTime();

// The drag benchmarks' argument: 0 the full program, 1 the one specialised to the parameters,
// 2 and 3 the floors described below.
void applyDragVariant(AnalogSetup& setup, std::int64_t variant) {
    setup.processor->setSpecializesProgram(variant != 0);
    if (variant >= 2) {
        setup.processor->setGrainAmplitude(0);
        setup.processor->setVignetteIntensity(0);
        setup.processor->setLightLeakIntensity(0);
        setup.processor->setAssetTexture(nullptr);
    }
    if (variant >= 3) setup.processor->setStructure(0);
}

// The same drag beside a copy pass of the same rectangle (in the "opencv" counters). Argument 0
// draws with the full program, 1 with the one specialised to the parameters (the grey ramp's
// tint). 2 and 3 are floors, not the look: 2 turns off the layers that depend only on the
// pixel's position (grain, vignette, light leak, frame), what caching them all could at best
// reach; 3 also the structure.
void BM_AnalogFilmVisibleRectWhileDraggingBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    applyDragVariant(setup, state.range(0));
    GPUWait wait(setup.output);
    auto copyOutput = MVMMTexture::makeWithPropertiesOf(*setup.input);
    auto copy = std::make_shared<MVPassthroughProcessor>(setup.input, copyOutput);
    GPUWait copyWait(copyOutput);
    int step = 0;
    compareWithOpenCV(
        state,
        [&] {
            setup.processor->setBrightness(++step % 2 ? 0.3 : 0.2);
            setup.processor->processInRect(kVisible);
            wait();
        },
        [&] {
            copy->processInRect(kVisible);
            copyWait();
        });
}
BENCHMARK(BM_AnalogFilmVisibleRectWhileDraggingBesideCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The drag as the feature screen draws it: each frame draws the visible rectangle of the photo
// into a 1920 x 1080 screen framebuffer (the position-only layers then come from the kept cache
// from the second frame on), beside a copy pass of the same rectangle. Arguments as above.
void BM_AnalogFilmScreenDragBesideCopyPass(benchmark::State& state) {
    makeContextCurrent();
    AnalogSetup setup;
    applyDragVariant(setup, state.range(0));
    ScreenPass screen(kVisible.size(), cv::Rect2d(kVisible));
    auto copyOutput = MVMMTexture::makeWithPropertiesOf(*setup.input);
    auto copy = std::make_shared<MVPassthroughProcessor>(setup.input, copyOutput);
    GPUWait copyWait(copyOutput);
    int step = 0;
    const auto frame = [&] {
        setup.processor->setBrightness(++step % 2 ? 0.3 : 0.2);
        screen(*setup.processor);
    };
    // A drag's first two frames come before the timing: the second keeps the position-only layers.
    for (int i = 0; i < 2; ++i) frame();
    jobBesideReference(
        state, frame,
        [&] {
            copy->processInRect(kVisible);
            copyWait();
        },
        "copy");
}
BENCHMARK(BM_AnalogFilmScreenDragBesideCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

}  // namespace bench_processors_analog
}  // namespace
