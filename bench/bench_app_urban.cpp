// The urban processor on a 4000 × 3000 photo, each beside a reference timed in the same run:
//   - the smooth texture's build for a new input (the luminance pass down to 512 × 384, the
//     readback and the two CPU blurs over mapped memory) beside cv::GaussianBlur (5 × 5, σ 1) of
//     an 8-bit matrix of the smooth texture's size;
//   - the urban pass over the whole photo (the smooth texture already built) beside a copy pass.
#include <opencv2/imgproc.hpp>

#include <string>

#include "app/features/common/QVFeatureProcessor.h"
#include "app/features/tone/QVToneFeatureClasses.h"
#include "app/features/tone/QVUrbanProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_urban {

using namespace procbench;

std::shared_ptr<MVTexture> urbanBenchThresholdMask() {
    auto mask = MVTexture::byteRedTextureWithSize(cv::Size2d(kWidth / 2, kHeight / 2));
    mask->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 1});
    return mask;
}

void BM_UrbanSmoothTextureBesideGaussianBlur(benchmark::State& state) {
    makeContextCurrent();
    QVToneFeaturesRegisterClasses();
    auto input = MVTexture::textureWithImage(photoSizedImage());
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    QVUrbanProcessor urban(input, output, urbanBenchThresholdMask(), qv_fullStrengthMaskTexture());
    const cv::Size2d smoothSize = qv_urbanLuminanceSize(input->size());
    cv::Mat luminance(cv::Size(int(smoothSize.width), int(smoothSize.height)), CV_8U), blurred;
    cv::randu(luminance, 0, 256);
    long generation = 0;
    jobBesideReference(
        state,
        [&] {
            // A new generation stands for a new photo: the next preprocess builds again.
            input->setGenerationID("urban-bench-" + std::to_string(++generation));
            urban.preprocess();
            benchmark::DoNotOptimize(urban.smoothTexture().get());
        },
        [&] {
            cv::GaussianBlur(luminance, blurred, cv::Size(5, 5), 1.0, 1.0, cv::BORDER_REFLECT_101);
            benchmark::DoNotOptimize(blurred.data);
        },
        "gaussian_blur");
    if (urban.smoothTextureBuildCount() < static_cast<std::size_t>(state.iterations()))
        state.SkipWithError("the smooth texture was not rebuilt on every iteration");
}
BENCHMARK(BM_UrbanSmoothTextureBesideGaussianBlur)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_UrbanPassBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    QVToneFeaturesRegisterClasses();
    auto input = MVTexture::textureWithImage(photoSizedImage());
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    QVUrbanProcessor urban(input, output, urbanBenchThresholdMask(), qv_fullStrengthMaskTexture());
    urban.setUrbanTextureName(std::string("UrbanConcrete.png"));
    urban.setBlendMode(QVUrbanBlendMode(QVUrbanBlendModeOverlay));
    urban.setOpacity(0.7);
    urban.process();
    CopyPass copy{input};
    GPUWait wait(output);
    double threshold = 0.3;
    jobBesideReference(
        state,
        [&] {
            threshold = threshold > 0.65 ? 0.3 : threshold + 0.05;
            urban.setThreshold(threshold);
            urban.process();
            wait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_UrbanPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_urban
}  // namespace
