// The black-and-white processor on a 4000 × 3000 photo, waited for:
//  - the whole image, beside OpenCV turning the same matrix grey and through a 256-entry table
//    (the CPU form of the pass's grey value and tone);
//  - the slider-drag path: a contrast change (a tone-table rebuild) and a 1920 × 1080 visible
//    rectangle redrawn, beside OpenCV doing the grey and table on that rectangle, and beside a
//    plain GPU copy pass of the same rectangle.
// The equalised details and the vignette are made once, before the timing, as they are when a
// feature opens; a slider drag does not rebuild them. The frames around a vignette change, which
// renders the mask again, are measured apart. From its second frame a drag of a slider other than
// the grey's reads the grey from the processor's cache of the rectangle.
#include <memory>

#include "MVEngine/processors/effects/MVBWProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_film {

using namespace procbench;

const cv::Rect2d kVisibleRect((kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080);

struct Fixture {
    Fixture() {
        makeContextCurrent();
        image = photoSizedImage();
        input = MVMMTexture::makeWithImage(image);
        output = MVMMTexture::makeWithPropertiesOf(*input);
        processor = std::make_shared<MVBWProcessor>(input, output);
        processor->setStructure(0.3);
        processor->setVignetteIntensity(-0.4);
        processor->process();
        for (int i = 0; i < 256; ++i) table.at<uchar>(0, i) = cv::saturate_cast<uchar>(i * 1.2 - 20);
    }

    cv::Mat image, grey, toned;
    cv::Mat table = cv::Mat(1, 256, CV_8UC1);
    std::shared_ptr<MVTexture> input, output;
    std::shared_ptr<MVBWProcessor> processor;
};

void greyThroughTable(const cv::Mat& rgba, const cv::Mat& table, cv::Mat& grey, cv::Mat& toned) {
    cv::cvtColor(rgba, grey, cv::COLOR_RGBA2GRAY);
    cv::LUT(grey, table, toned);
}

void BM_BWProcessorWholeImageBesideGreyAndTable(benchmark::State& state) {
    Fixture f;
    GPUWait wait(f.output);
    compareWithOpenCV(
        state,
        [&] {
            f.processor->process();
            wait();
        },
        [&] { greyThroughTable(f.image, f.table, f.grey, f.toned); });
}
BENCHMARK(BM_BWProcessorWholeImageBesideGreyAndTable)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_BWProcessorSliderDragBesideGreyAndTable(benchmark::State& state) {
    Fixture f;
    GPUWait wait(f.output);
    const cv::Mat visible = f.image(cv::Rect(kVisibleRect));
    int step = 0;
    compareWithOpenCV(
        state,
        [&] {
            f.processor->setContrast((++step % 2) ? 0.3 : -0.3);
            f.processor->processInRect(kVisibleRect);
            wait();
        },
        [&] { greyThroughTable(visible, f.table, f.grey, f.toned); });
}
BENCHMARK(BM_BWProcessorSliderDragBesideGreyAndTable)->Unit(benchmark::kMillisecond)->UseManualTime();

// Times the frames (drawn into the fixture's output, waited for) beside the cheapest pass over the
// visible rectangle, a copy, in the "opencv" counters.
template <class Frames>
void framesBesideCopyPass(benchmark::State& state, Fixture& f, Frames frames) {
    GPUWait wait(f.output);
    auto copyOutput = MVMMTexture::makeWithPropertiesOf(*f.input);
    auto copy = std::make_shared<MVPassthroughProcessor>(f.input, copyOutput);
    GPUWait copyWait(copyOutput);
    compareWithOpenCV(
        state,
        [&] {
            frames();
            wait();
        },
        [&] {
            copy->processInRect(kVisibleRect);
            copyWait();
        });
}

// The same drag beside the cheapest pass over the rectangle, a copy (in the "opencv" counters).
// Argument 0 draws with the full program, 1 with the one specialised to the parameters (no grain,
// no frame here), which from the second frame on reads the grey of the rectangle from its cache, 2
// with the specialised program without the cache.
void BM_BWProcessorSliderDragBesideCopyPass(benchmark::State& state) {
    Fixture f;
    f.processor->setSpecializesProgram(state.range(0) != 0);
    f.processor->setCachesGrey(state.range(0) == 1);
    int step = 0;
    framesBesideCopyPass(state, f, [&] {
        f.processor->setContrast((++step % 2) ? 0.3 : -0.3);
        f.processor->processInRect(kVisibleRect);
    });
}
BENCHMARK(BM_BWProcessorSliderDragBesideCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// What the grey cache costs the frames that do not read it: argument 0 is a frame of a structure
// drag (the grey changes, so every frame draws with the ordinary program), 1 that frame followed
// by the frame of another slider that draws the cache of the rectangle and reads it, each beside a
// copy pass of the rectangle (in the "opencv" counters).
void BM_BWProcessorStructureFrameThenCacheFrameBesideCopyPass(benchmark::State& state) {
    Fixture f;
    int step = 0;
    framesBesideCopyPass(state, f, [&] {
        f.processor->setStructure((++step % 2) ? 0.3 : 0.35);
        f.processor->processInRect(kVisibleRect);
        if (state.range(0) != 0) {
            f.processor->setContrast((step % 2) ? 0.3 : -0.3);
            f.processor->processInRect(kVisibleRect);
        }
    });
}
BENCHMARK(BM_BWProcessorStructureFrameThenCacheFrameBesideCopyPass)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// What a vignette change costs the frames around it: a frame of a vignette-shape drag (the mask
// rendered again) and the next frame of another slider, together beside a copy pass of the
// rectangle (in the "opencv" counters). Work that a vignette change invalidates at full size shows
// here rather than in the slider drag above.
void BM_BWProcessorVignetteFrameThenSliderFrameBesideCopyPass(benchmark::State& state) {
    Fixture f;
    int step = 0;
    framesBesideCopyPass(state, f, [&] {
        f.processor->setVignetteSpread((++step % 2) ? 60 : 80);
        f.processor->processInRect(kVisibleRect);
        f.processor->setContrast((step % 2) ? 0.3 : -0.3);
        f.processor->processInRect(kVisibleRect);
    });
}
BENCHMARK(BM_BWProcessorVignetteFrameThenSliderFrameBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_film
}  // namespace
