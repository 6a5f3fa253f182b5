// The Painting processor's costly parts, each beside a reference timed in the same run:
//   - the first render of a 4000 × 3000 photo (derived textures, the oil pass at 1024 pixels on
//     the longer side, the draw) beside OpenCV's contrib oil painting of the 1024-pixel copy plus
//     a copy pass of the photo (a median blur of the same radius where contrib is missing);
//   - a slider frame on a 1080p photo (a uniform change and the screen pass) beside a copy pass
//     (30 frames per second is the aim), at the processor's defaults (a flat canvas, no colour
//     variation: the program leaves those stages out) and on a relief canvas with every stage on;
//   - twenty preset thumbnails drawn by one preset-rendering processor beside one oil pass at 1024.
#include <opencv2/imgproc.hpp>
#ifdef QV_HAVE_OPENCV_XPHOTO
#include <opencv2/xphoto/oilpainting.hpp>
#endif

#include "MVEngine/processors/effects/MVBasicOilPaintingProcessor.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVPaintingProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_painting {

using namespace procbench;

std::shared_ptr<QVPaintingStylizationModel> paintingBenchStylization(double radius) {
    pf::Dictionary values;
    values.set(pf::Value("samplingTextureName"), pf::Value("PaintingStrokesBroad.png"));
    values.set(pf::Value("radius"), pf::Value(radius));
    auto model = pf::Model::withDictionary<QVPaintingStylizationModel>(values);
    return model.ok() ? *model : nullptr;
}

cv::Mat paintingLowResolution(const cv::Mat& photo) {
    const cv::Size low = QVPaintingProcessor::lowResolutionSizeForInputSize(photo.size());
    cv::Mat small;
    cv::resize(photo, small, low, 0, 0, cv::INTER_LINEAR);
    return small;
}

void BM_PaintingFirstRenderBesideOilPaintingAndCopy(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    const cv::Mat photo = photoSizedImage();
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    auto mask = qv_fullStrengthMaskTexture();
    const cv::Mat low = paintingLowResolution(photo);
    CopyPass copy{input};
    GPUWait wait(output);
    jobBesideReference(
        state,
        [&] {
            QVPaintingProcessor painting(input, output, mask);
            painting.process();
            wait();
        },
        [&] {
            cv::Mat rgb, painted;
            cv::cvtColor(low, rgb, cv::COLOR_RGBA2RGB);
#ifdef QV_HAVE_OPENCV_XPHOTO
            cv::xphoto::oilPainting(rgb, painted, 3, 30);
#else
            cv::medianBlur(rgb, painted, 7);
#endif
            benchmark::DoNotOptimize(painted.data);
            copy();
        },
#ifdef QV_HAVE_OPENCV_XPHOTO
        "xphoto_oil_and_copy"
#else
        "median_and_copy"
#endif
    );
}
BENCHMARK(BM_PaintingFirstRenderBesideOilPaintingAndCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void paintingSliderFrameBesideCopy(benchmark::State& state, bool everyStage) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1920, 1080), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    QVPaintingProcessor painting(input, output, qv_fullStrengthMaskTexture());
    painting.setStylization(paintingBenchStylization(3));
    if (everyStage) {
        painting.setDepth(0.5);
        painting.setColorVariation(0.3);
        painting.setBalance(0.7);
        painting.setRealism(0.2);
    }
    painting.process();
    CopyPass copy{input};
    ScreenPass screen(cv::Size(1920, 1080), cv::Rect2d(0, 0, 1920, 1080));
    double shine = 0;
    const auto frame = [&] {
        shine = shine > 0.95 ? 0 : shine + 0.05;
        painting.setShininess(shine);
        screen(painting);
    };
    // A drag's first two frames come before the timing: the second makes the paint cache the later
    // frames draw from (and compiles its programs, once for the process).
    for (int i = 0; i < 2; ++i) frame();
    jobBesideReference(state, frame, [&] { copy(); }, "copy");
}

void BM_PaintingSliderFrameBesideCopy(benchmark::State& state) {
    paintingSliderFrameBesideCopy(state, false);
}
BENCHMARK(BM_PaintingSliderFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PaintingSliderFrameEveryStageBesideCopy(benchmark::State& state) {
    paintingSliderFrameBesideCopy(state, true);
}
BENCHMARK(BM_PaintingSliderFrameEveryStageBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_PaintingTwentyPresetThumbnailsBesideOneOilPass(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1024, 768), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(photo);
    auto thumbnail = MVTexture::byteRGBATextureWithSize(cv::Size2d(160, 120));
    auto small = MVTexture::byteRGBATextureWithSize(cv::Size2d(160, 120));
    MVPassthroughProcessor(input, small).process();
    const cv::Mat low = paintingLowResolution(photo);
    GPUWait wait(thumbnail);
    jobBesideReference(
        state,
        [&] {
            auto presets = QVPaintingProcessor::processorForPresetRendering(small, thumbnail);
            for (int preset = 0; preset < 20; ++preset) {
                presets->setStylization(paintingBenchStylization(1 + preset % 9));
                presets->setDepth((preset % 5) / 5.0);
                presets->process();
            }
            wait();
        },
        [&] {
            cv::Mat painted(low.size(), low.type());
            MVBasicOilPainting(low, &painted, 9, 30);
            benchmark::DoNotOptimize(painted.data);
        },
        "oil_pass_1024");
}
BENCHMARK(BM_PaintingTwentyPresetThumbnailsBesideOneOilPass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_painting
}  // namespace
