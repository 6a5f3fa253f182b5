// The clarity feature's processor on a 4000 × 3000 photo beside the engine's clarity processor
// alone at the same values, timed in the same run: the user's mask is folded into the effect's
// own fragment program, so the feature should cost one pass like the engine (ratio near 1):
//   - a clarity step, then the whole output (the decomposition is current);
//   - a clarity step, then a 1920 × 1080 visible rectangle drawn into a screen framebuffer (what
//     a value drag redraws).

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/effects/MVClarityProcessor.h"
#include "app/features/tone/QVClarityProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_clarity_feature {

using namespace procbench;

const cv::Size kClarityScreen(1920, 1080);
const cv::Rect2d kClarityVisibleRect(1000, 900, 1920, 1080);

struct Fixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> featureOutput = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> engineOutput = MVMMTexture::makeWithPropertiesOf(*input);
    std::shared_ptr<MVTexture> mask;
    std::shared_ptr<QVClarityProcessor> feature;
    MVClarityProcessor engine{input, engineOutput};
    GPUWait featureWait{featureOutput}, engineWait{engineOutput};
    double clarity = 0.3;

    Fixture() {
        // Half the photo painted: the mask's contents do not change the work per fragment.
        cv::Mat maskImage = cv::Mat::zeros(image.size(), CV_8U);
        maskImage(cv::Rect(0, 0, kWidth / 2, kHeight)).setTo(255);
        mask = MVMMTexture::makeWithImage(maskImage);
        feature = std::make_shared<QVClarityProcessor>(input, mask, featureOutput);
        feature->setSharpen(0.4);
        engine.setSharpen(0.4);
        nudge();
        feature->process();
        engine.process();
        featureWait();
        engineWait();
    }
    // One step of a clarity drag, on both (the engine at the feature's mapped values).
    void nudge() {
        clarity = 1 - clarity;
        feature->setClarity(clarity);
        engine.setFlatten(0.85 * clarity);
        engine.setGain(0.85 * clarity);
        engine.setMediumContrast(feature->mediumContrastForClarity(clarity));
    }
};

void BM_ClarityFeatureWholeImageBesideEngine(benchmark::State& state) {
    makeContextCurrent();
    Fixture f;
    jobBesideReference(
        state,
        [&] {
            f.nudge();
            f.feature->process();
            f.featureWait();
        },
        [&] {
            f.engine.process();
            f.engineWait();
        },
        "engine");
}
BENCHMARK(BM_ClarityFeatureWholeImageBesideEngine)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ClarityFeatureVisibleRectBesideEngine(benchmark::State& state) {
    makeContextCurrent();
    Fixture f;
    auto screen = MVMMTexture::make(cv::Size2d(kClarityScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFbo::fboWithTexture(screen);
    GPUWait screenWait{screen};
    auto draw = [&](auto& processor) {
        fbo->bindAndDrawOnScreen(
            [&] { processor.processToFramebufferWithSize(cv::Size2d(kClarityScreen), kClarityVisibleRect); });
        screenWait();
    };
    jobBesideReference(
        state,
        [&] {
            f.nudge();
            draw(*f.feature);
        },
        [&] { draw(f.engine); }, "engine");
}
BENCHMARK(BM_ClarityFeatureVisibleRectBesideEngine)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_clarity_feature
}  // namespace
