// Frames of the crop family on a 4000 × 3000 photo, each beside a reference timed in the same run:
// the darkening outside the crop rectangle blended over the drawn picture and a straighten-slider
// frame (the perspective processor's screen pass), both for the 1920 × 1080 visible rectangle
// beside a copy pass of it, the accept pass at full resolution beside cv::warpPerspective of
// the same size on the CPU, a refit slider frame (the recomposed picture at a new column count
// drawn straight to the screen for the visible rectangle) beside the same copy pass, and the
// full-size refit render at the end of a drag (the two recompose passes, then the result drawn
// for the visible rectangle) beside it too.

#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"
#include "app/features/geometry/crop/QVCropAndRefitProcessor.h"
#include "app/features/geometry/crop/QVCropDarkOverlayProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_crop {

using namespace procbench;

const cv::Size kCropScreen(1920, 1080);
const cv::Rect2d kCropVisibleRect(1000, 900, 1920, 1080);

struct CropFixture {
    cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> input = MVMMTexture::makeWithImage(image);
    std::shared_ptr<MVTexture> copyOutput = MVMMTexture::makeWithPropertiesOf(*input);
    MVPassthroughProcessor copy{input, copyOutput};
    std::shared_ptr<MVTexture> screen =
        MVMMTexture::make(cv::Size2d(kCropScreen), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    std::shared_ptr<MVFbo> fbo = MVFbo::fboWithTexture(screen);
    GPUWait screenWait{screen};

    template <class R>
    void drawOnScreen(R& runner) {
        fbo->bindAndDrawOnScreen(
            [&] { runner.processToFramebufferWithSize(cv::Size2d(kCropScreen), kCropVisibleRect); });
        screenWait();
    }
};

void BM_CropDarkeningFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    CropFixture f;
    QVCropDarkOverlayProcessor overlay(f.input, f.input);
    overlay.setCropRectangle({800, 600, 2400, 1800});
    overlay.setInputOnFramebuffer(true);
    double step = 1;
    jobBesideReference(
        state,
        [&] {
            // The picture as the canvas draws it, then the darkening over it.
            f.drawOnScreen(f.copy);
            step = -step;
            overlay.setCropRectangle({800 + step, 600, 2400, 1800});
            f.drawOnScreen(overlay);
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_CropDarkeningFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_StraightenSliderFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    CropFixture f;
    QVCropAndPerspectiveProcessor processor(f.input, 1);
    double angle = 0.1;
    jobBesideReference(
        state,
        [&] {
            angle = -angle;
            processor.setRotationAngle(angle);
            f.drawOnScreen(processor);
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_StraightenSliderFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AcceptPassBesideOpenCVWarp(benchmark::State& state) {
    makeContextCurrent();
    CropFixture f;
    QVCropAndPerspectiveProcessor processor(f.input, 0);
    processor.setPerspectiveVertical(0.15);
    processor.process();
    const cv::Mat& rgba = f.image;
    cv::Mat warped;
    jobBesideReference(
        state,
        [&] {
            processor.setApplyCrop(false);
            processor.process();
            if (!processor.finishCrop().ok()) state.SkipWithError("the accept pass failed");
            GPUWait wait(processor.outputTexture());
            wait();
        },
        [&] {
            const cv::Size2d size = processor.intermediateTexture()->size();
            const auto& p = *processor.perspectiveProcessor();
            const float w = rgba.cols, h = rgba.rows;
            const cv::Point2f source[] = {{0, 0}, {w, 0}, {0, h}, {w, h}};
            const cv::Point2f target[] = {{p.topLeft().x * float(size.width), p.topLeft().y * float(size.height)},
                                          {p.topRight().x * float(size.width), p.topRight().y * float(size.height)},
                                          {p.bottomLeft().x * float(size.width), p.bottomLeft().y * float(size.height)},
                                          {p.bottomRight().x * float(size.width),
                                           p.bottomRight().y * float(size.height)}};
            cv::warpPerspective(rgba, warped, cv::getPerspectiveTransform(source, target), cv::Size(size));
            benchmark::DoNotOptimize(warped.data);
        },
        "warpPerspective");
}
BENCHMARK(BM_AcceptPassBesideOpenCVWarp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// A freeze mask of half the photo's size with a protected band, as painted.
std::shared_ptr<MVTexture> refitBenchMask(const cv::Mat& image) {
    cv::Mat maskImage(image.rows / 2, image.cols / 2, CV_8UC1, cv::Scalar(255));
    maskImage.colRange(maskImage.cols / 3, maskImage.cols / 2).setTo(0);
    return MVTexture::textureWithImage(maskImage);
}

void BM_RefitSliderFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    CropFixture f;
    QVCropAndRefitProcessor processor(f.input, refitBenchMask(f.image));
    processor.process();  // the line orders, computed once per mask
    double cols = 300;
    jobBesideReference(
        state,
        [&] {
            cols = cols == 300 ? 301 : 300;
            processor.setColsToDecimate(cols);
            f.drawOnScreen(processor);
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_RefitSliderFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RefitFullSizeRenderBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    CropFixture f;
    QVCropAndRefitProcessor processor(f.input, refitBenchMask(f.image));
    processor.process();
    auto shownOutput = MVMMTexture::makeWithPropertiesOf(*f.input);
    MVPassthroughProcessor shown(processor.workingTexture(), shownOutput);
    double cols = 300;
    jobBesideReference(
        state,
        [&] {
            cols = cols == 300 ? 301 : 300;
            processor.setColsToDecimate(cols);
            processor.process();
            f.drawOnScreen(shown);
        },
        [&] { f.drawOnScreen(f.copy); }, "copy");
}
BENCHMARK(BM_RefitFullSizeRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_crop
}  // namespace
