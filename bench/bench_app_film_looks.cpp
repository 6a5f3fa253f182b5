// The black-and-white and analog features on a 4000 × 3000 photo, each beside a reference timed in
// the same run:
//   - a value drag's redraw: the visible 1920 × 1080 rectangle drawn into a screen framebuffer,
//     beside a copy pass drawing the same rectangle (the mask is folded into the effect's one
//     pass, so the ratio is the effect's own cost over a plain copy);
//   - the analog asset's frame composition at 2048 × 2048 (the frame mask copied into the asset's
//     alpha through the two textures' mappings) beside a memcpy of the asset's bytes.

#include <cstring>
#include <vector>

#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "app/features/tone/QVAnalogProcessor.h"
#include "app/features/tone/QVBWProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_film_looks {

using namespace procbench;

const cv::Size kFilmLookScreen(1920, 1080);
const cv::Rect2d kFilmLookVisibleRect(1000, 900, 1920, 1080);

struct FilmLookFixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> mask;
    std::shared_ptr<MVTexture> copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    MVPassthroughProcessor copy{input, copyOutput};

    FilmLookFixture() {
        cv::Mat maskImage = cv::Mat::zeros(image.size(), CV_8U);
        maskImage(cv::Rect(0, 0, kWidth / 2, kHeight)).setTo(255);
        mask = MVMMTexture::makeWithImage(maskImage);
    }
};

template <class Processor, class Nudge>
void filmLookScreenBesideCopy(benchmark::State& state, Nudge nudge) {
    makeContextCurrent();
    FilmLookFixture f;
    auto output = MVMMTexture::makeWithPropertiesOf(*f.input);
    Processor processor(f.input, f.mask, output);
    ScreenPass draw(kFilmLookScreen, kFilmLookVisibleRect);
    // The look is set up, and its images loaded, before the timing; so are a drag's first two
    // frames, the second of which makes what the later frames of a drag reuse (and compiles its
    // programs, once for the process).
    for (int frame = 0; frame < 2; ++frame) {
        nudge(processor);
        draw(processor);
    }
    draw(f.copy);
    jobBesideReference(
        state,
        [&] {
            nudge(processor);
            draw(processor);
        },
        [&] { draw(f.copy); }, "copy");
}

void BM_BWVisibleRectBesideCopy(benchmark::State& state) {
    double hue = 0.2;
    filmLookScreenBesideCopy<QVBWProcessor>(state, [&](QVBWProcessor& p) {
        // A tint drag: the grey before toning stays, the tint changes.
        hue = 1 - hue;
        p.setHueIntensity(0.8);
        p.setHue(hue);
        p.setGrainIntensity(0.3);
        p.setVignetteIntensity(0.4);
    });
}
BENCHMARK(BM_BWVisibleRectBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

// A colour-fade drag. Argument 0 has no light-leak or frame image chosen (the feature's default,
// whose neutral asset the pass leaves out), 1 has both chosen.
void BM_AnalogVisibleRectBesideCopy(benchmark::State& state) {
    double fade = 0.2;
    const bool withAssets = state.range(0) != 0;
    filmLookScreenBesideCopy<QVAnalogProcessor>(state, [&](QVAnalogProcessor& p) {
        if (withAssets && !p.frameTextureName()) {
            p.setLightLeakTextureName("AnalogLightLeakWarm.png");
            p.setFrameTextureName("AnalogFrameRough.png");
            p.setFrameWidth(0.3);
        }
        fade = 1 - fade;
        p.setHueIntensity(0.6);
        p.setColorFade(fade);
        p.setGrainIntensity(0.3);
        p.setLightLeakIntensity(0.7);
    });
}
BENCHMARK(BM_AnalogVisibleRectBesideCopy)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AnalogFrameCompositionBesideMemcpy(benchmark::State& state) {
    makeContextCurrent();
    FilmLookFixture f;
    auto output = MVMMTexture::makeWithPropertiesOf(*f.input);
    QVAnalogProcessor processor(f.input, f.mask, output);
    processor.setLightLeakTextureName("AnalogLightLeakWarm.png");
    processor.setFrameTextureName("AnalogFrameRough.png");
    if (processor.frameTextureName() != "AnalogFrameRough.png") {
        state.SkipWithError("the analog frame images are not in the bundle");
        return;
    }
    const std::size_t bytes = std::size_t(QVAnalogProcessor::kAssetSide) * QVAnalogProcessor::kAssetSide * 4;
    std::vector<unsigned char> from(bytes, 7), to(bytes);
    jobBesideReference(
        state, [&] { processor.updateTexture(); },
        [&] {
            std::memcpy(to.data(), from.data(), bytes);
            benchmark::DoNotOptimize(to.data());
            benchmark::ClobberMemory();
        },
        "memcpy");
}
BENCHMARK(BM_AnalogFrameCompositionBesideMemcpy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_film_looks
}  // namespace
