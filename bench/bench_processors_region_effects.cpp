// The GPU effects of the second set (duo, colour range, tilt-shift, image border, black-and-white
// tonality, selective adjust, procedural frame) on a 4000 × 3000 photo, waited for, each beside a
// plain GPU copy pass of the same size measured in the same iterations ("effect/copy"):
//  - the whole image into the output texture;
//  - the on-screen path: the 1920 × 1080 visible rectangle drawn at screen resolution into a
//    1920 × 1080 framebuffer;
//  - for the image border, also the whole photo fitted into the screen (1440 × 1080): the
//    visible rectangle of a zoomed-in view lies clear of the border's bands and takes the program
//    without tile reads, the fitted photo takes the one with them.
// A parameter that only writes a uniform is changed before every draw, as a slider drag does.
// Textures derived from the input (pyramids, equalised details, HSV copy, smooth copy) and the
// masks are made once before the timing, as when a feature opens.
#include <chrono>
#include <functional>
#include <memory>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/effects/MVBWTonalityProcessor.h"
#include "MVEngine/processors/effects/MVColorRangeAdjustProcessor.h"
#include "MVEngine/processors/effects/MVDuoProcessor.h"
#include "MVEngine/processors/effects/MVImageBorderProcessor.h"
#include "MVEngine/processors/effects/MVProceduralFrameProcessor.h"
#include "MVEngine/processors/effects/MVSelectiveAdjustProcessor.h"
#include "MVEngine/processors/effects/MVTiltShiftProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_region_effects {

using namespace procbench;

const cv::Rect2d kVisibleRect((kWidth - 1920) / 2, (kHeight - 1080) / 2, 1920, 1080);
const cv::Size2d kScreenSize(1920, 1080);

// Both jobs alternate in every iteration; the iteration time is the effect's.
void compareWithCopy(benchmark::State& state, const std::function<void()>& effect, const std::function<void()>& copy) {
    using Clock = std::chrono::steady_clock;
    effect();
    copy();
    double effectSeconds = 0, copySeconds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        effect();
        const auto middle = Clock::now();
        copy();
        const auto end = Clock::now();
        const double effectTime = std::chrono::duration<double>(middle - start).count();
        state.SetIterationTime(effectTime);
        effectSeconds += effectTime;
        copySeconds += std::chrono::duration<double>(end - middle).count();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["effect_ms"] = 1000 * effectSeconds / iterations;
    state.counters["copy_ms"] = 1000 * copySeconds / iterations;
    state.counters["effect/copy"] = effectSeconds / copySeconds;
}

struct Photo {
    Photo() {
        makeContextCurrent();
        input = MVMMTexture::makeWithImage(photoSizedImage());
        output = MVMMTexture::makeWithPropertiesOf(*input);
        copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
        copy = std::make_shared<MVPassthroughProcessor>(input, copyOutput);
        screen = MVMMTexture::make(kScreenSize, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
        copyScreen = MVMMTexture::make(kScreenSize, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    }
    std::shared_ptr<MVTexture> input, output, copyOutput, screen, copyScreen;
    std::shared_ptr<MVPassthroughProcessor> copy;
};

const cv::Size2d kFitSize(1440, 1080);
const cv::Rect2d kWholeRect(0, 0, kWidth, kHeight);

void drawOnScreen(const std::shared_ptr<MVTexture>& screen, MVOneShotBaseImageProcessor& processor,
                  cv::Size2d size = kScreenSize, const cv::Rect2d& rect = kVisibleRect) {
    MVFbo::fboWithTexture(screen)->bindAndDrawOnScreen([&] { processor.processToFramebufferWithSize(size, rect); });
}

// A processor over the photo, with a step that changes one uniform-only parameter.
struct Subject {
    std::shared_ptr<MVOneShotBaseImageProcessor> processor;
    std::function<void(int)> step;
};

void runWhole(benchmark::State& state, Photo& photo, Subject subject) {
    subject.processor->process();
    GPUWait wait(photo.output), copyWait(photo.copyOutput);
    int n = 0;
    compareWithCopy(
        state,
        [&] {
            subject.step(++n);
            subject.processor->process();
            wait();
        },
        [&] {
            photo.copy->process();
            copyWait();
        });
}

void runScreen(benchmark::State& state, Photo& photo, Subject subject) {
    subject.processor->process();
    GPUWait wait(photo.screen), copyWait(photo.copyScreen);
    int n = 0;
    compareWithCopy(
        state,
        [&] {
            subject.step(++n);
            drawOnScreen(photo.screen, *subject.processor);
            wait();
        },
        [&] {
            drawOnScreen(photo.copyScreen, *photo.copy);
            copyWait();
        });
}

// The whole photo fitted into the screen's framebuffer, beside a copy drawn the same way.
void runFit(benchmark::State& state, Photo& photo, Subject subject) {
    subject.processor->process();
    GPUWait wait(photo.screen), copyWait(photo.copyScreen);
    int n = 0;
    compareWithCopy(
        state,
        [&] {
            subject.step(++n);
            drawOnScreen(photo.screen, *subject.processor, kFitSize, kWholeRect);
            wait();
        },
        [&] {
            drawOnScreen(photo.copyScreen, *photo.copy, kFitSize, kWholeRect);
            copyWait();
        });
}

Subject duo(Photo& photo) {
    auto p = std::make_shared<MVDuoProcessor>(photo.input, photo.output);
    p->setCenter({kWidth / 2, kHeight / 2});
    p->setDiameter(2000);
    p->setBlendMode(8);
    return {p, [p](int n) { p->setOpacity(n % 2 ? 0.6 : 0.8); }};
}

Subject colorRange(Photo& photo) {
    auto p = std::make_shared<MVColorRangeAdjustProcessor>(photo.input, photo.output);
    p->setCenter({kWidth / 2, kHeight / 2});
    p->setDiameter(2000);
    p->setSaturation(0.5);
    return {p, [p](int n) { p->setContrast(n % 2 ? 0.3 : 0.4); }};
}

// The same colour range drawn with its full program, which reads the input and its details apart.
Subject colorRangeFullProgram(Photo& photo) {
    Subject subject = colorRange(photo);
    std::static_pointer_cast<MVColorRangeAdjustProcessor>(subject.processor)->setSpecializesProgram(false);
    return subject;
}

Subject tiltShift(Photo& photo) {
    auto p = std::make_shared<MVTiltShiftProcessor>(photo.input, photo.output);
    p->setMaskType(2);
    p->setCenter({kWidth / 2, kHeight / 2});
    p->setDiameter(600);
    return {p, [p](int n) { p->setIntensity(n % 2 ? 0.7 : 0.9); }};
}

// The same tilt-shift drawn with its full program, which also samples the open user mask.
Subject tiltShiftFullProgram(Photo& photo) {
    Subject subject = tiltShift(photo);
    std::static_pointer_cast<MVTiltShiftProcessor>(subject.processor)->setSpecializesProgram(false);
    return subject;
}

Subject border(Photo& photo) {
    auto p = std::make_shared<MVImageBorderProcessor>(photo.input, photo.output);
    p->setSpread(0.02);
    return {p, [p](int n) { p->setWidth(n % 2 ? 0.05 : 0.06); }};
}

Subject tonality(Photo& photo) {
    auto p = std::make_shared<MVBWTonalityProcessor>(photo.input, photo.output);
    return {p, [p](int n) { p->setStructure(n % 2 ? 0.3 : 0.5); }};
}

Subject selective(Photo& photo) {
    auto p = std::make_shared<MVSelectiveAdjustProcessor>(photo.input, photo.output);
    p->setRedSaturation(0.5);
    return {p, [p](int n) { p->setBlueHue(n % 2 ? 0.2 : 0.3); }};
}

// The same selective adjust drawn with its full program, which weighs the six ranges per pixel
// and reads the input and its HSV copy apart.
Subject selectiveFullProgram(Photo& photo) {
    Subject subject = selective(photo);
    std::static_pointer_cast<MVSelectiveAdjustProcessor>(subject.processor)->setSpecializesProgram(false);
    return subject;
}

// The frame draws over its output, which first receives the photo (not timed: a fill per draw
// would make it a copy benchmark); each draw frames the last frame again, at the same cost.
Subject frame(Photo& photo) {
    photo.input->cloneTo(photo.output);
    auto p = std::make_shared<MVProceduralFrameProcessor>(photo.output);
    p->setWidth(5);
    p->setSpread(5);
    p->setCorner(8);
    return {p, [p](int n) { p->setNoiseAmplitude(n % 2 ? 10 : 20); }};
}

#define MV_BENCH_EFFECT(Name, make)                                                             \
    void BM_##Name##WholeImageBesideCopy(benchmark::State& state) {                             \
        Photo photo;                                                                            \
        runWhole(state, photo, make(photo));                                                    \
    }                                                                                           \
    BENCHMARK(BM_##Name##WholeImageBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime(); \
    void BM_##Name##VisibleRectOnScreenBesideCopy(benchmark::State& state) {                    \
        Photo photo;                                                                            \
        runScreen(state, photo, make(photo));                                                   \
    }                                                                                           \
    BENCHMARK(BM_##Name##VisibleRectOnScreenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

MV_BENCH_EFFECT(Duo, duo)
MV_BENCH_EFFECT(ColorRange, colorRange)
MV_BENCH_EFFECT(ColorRangeFullProgram, colorRangeFullProgram)
MV_BENCH_EFFECT(TiltShift, tiltShift)
MV_BENCH_EFFECT(TiltShiftFullProgram, tiltShiftFullProgram)
MV_BENCH_EFFECT(ImageBorder, border)
void BM_ImageBorderFitOnScreenBesideCopy(benchmark::State& state) {
    Photo photo;
    runFit(state, photo, border(photo));
}
BENCHMARK(BM_ImageBorderFitOnScreenBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();
MV_BENCH_EFFECT(BWTonality, tonality)
MV_BENCH_EFFECT(SelectiveAdjust, selective)
MV_BENCH_EFFECT(SelectiveAdjustFullProgram, selectiveFullProgram)
MV_BENCH_EFFECT(ProceduralFrame, frame)

}  // namespace bench_processors_region_effects
}  // namespace
