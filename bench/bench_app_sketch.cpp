// The Sketch processor's costly parts, each beside a reference timed in the same run:
//   - building the derived textures of a 4000 × 3000 photo (luminance within 1024, bilateral after
//     1 and 15 iterations, two blurs) beside OpenCV's bilateral filter and two Gaussian blurs of
//     the same 1024-pixel luminance;
//   - a stroke frame's screen pass on a 1080p photo (the canvas changed, the pass drawn to the
//     screen) beside a copy pass of the same size (30 frames per second is the aim);
//   - the full render of a 4000 × 3000 photo, derived textures built, beside a copy pass;
//   - twenty preset thumbnails drawn by one preset-rendering processor beside one full render of
//     the 1024 × 768 photo they are made from.
#include <opencv2/imgproc.hpp>

#include "MVEngine/processors/framework/MVPassthroughProcessor.h"
#include "app/features/artistic/QVArtisticFeatureClasses.h"
#include "app/features/artistic/QVSketchProcessor.h"
#include "app/features/common/QVFeatureProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_app_sketch {

using namespace procbench;

std::shared_ptr<MVTexture> sketchBenchGrey() {
    auto canvas = MVTexture::byteRedTextureWithSize({1, 1});
    canvas->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
    return canvas;
}

void BM_SketchDerivedTexturesBesideOpenCVBilateralAndBlurs(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    const cv::Mat photo = photoSizedImage();
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    QVSketchProcessor sketch(input, sketchBenchGrey(), output, qv_fullStrengthMaskTexture());
    cv::Mat grey, luminance;
    cv::cvtColor(photo, grey, cv::COLOR_RGBA2GRAY);
    cv::resize(grey, luminance, QVSketchProcessor::luminanceSizeForInputSize(photo.size()), 0, 0, cv::INTER_AREA);
    GPUWait wait(output);
    jobBesideReference(
        state,
        [&] {
            // A write renews the generation: the next build is a full one.
            input->clearWithColor(MVVector4{0, 0, 0, 0});
            input->mappedImageForWriting([&](cv::Mat* image, bool) { photo.copyTo(*image); });
            sketch.updateSmoothTextureIfNecessary();
            wait();
        },
        [&] {
            cv::Mat edges, flat, fine, coarse;
            cv::bilateralFilter(luminance, edges, 9, 25.5, 2);
            cv::bilateralFilter(edges, flat, 9, 25.5, 2);
            cv::GaussianBlur(edges, fine, {5, 5}, 1.0);
            cv::GaussianBlur(edges, coarse, {7, 7}, 1.6);
            benchmark::DoNotOptimize(coarse.data);
        },
        "opencv_bilateral_and_blurs_1024");
}
BENCHMARK(BM_SketchDerivedTexturesBesideOpenCVBilateralAndBlurs)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SketchStrokeFrameBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1920, 1080), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    auto canvas = MVTexture::textureWithSize(cv::Size2d(960, 540), MVGLPixelFormat(MVGLPixelFormatR16Float), true);
    canvas->clearWithColor(MVVector4{0.5f, 0.5f, 0.5f, 0.5f});
    QVSketchProcessor sketch(input, canvas, output, qv_fullStrengthMaskTexture());
    sketch.setSketchTextureName(std::string("SketchStrokesPencil.png"));
    sketch.setPaperTextureName(std::string("SketchPaperCream.png"));
    sketch.process();
    CopyPass copy{input};
    ScreenPass screen(cv::Size(1920, 1080), cv::Rect2d(0, 0, 1920, 1080));
    float value = 0.5f;
    jobBesideReference(
        state,
        [&] {
            // The painted canvas changes between frames as a stroke does.
            value = value < 0.1f ? 0.5f : value - 0.01f;
            canvas->clearWithColor(MVVector4{value, value, value, value});
            screen(sketch);
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_SketchStrokeFrameBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SketchFullRenderBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    const cv::Mat photo = photoSizedImage();
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(input->size());
    QVSketchProcessor sketch(input, sketchBenchGrey(), output, qv_fullStrengthMaskTexture());
    sketch.setSketchTextureName(std::string("SketchStrokesCharcoal.png"));
    sketch.setPaperTextureName(std::string("SketchPaperGrey.png"));
    sketch.process();
    CopyPass copy{input};
    GPUWait wait(output);
    double contrast = 0;
    jobBesideReference(
        state,
        [&] {
            contrast = contrast > 0.9 ? 0 : contrast + 0.1;
            sketch.setContrast(contrast);
            sketch.process();
            wait();
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_SketchFullRenderBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_SketchTwentyPresetThumbnailsBesideOneFullRender(benchmark::State& state) {
    makeContextCurrent();
    QVArtisticFeaturesRegisterClasses();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1024, 768), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(photo);
    auto full = MVTexture::byteRGBATextureWithSize(input->size());
    auto thumbnail = MVTexture::byteRGBATextureWithSize(cv::Size2d(160, 120));
    auto small = MVTexture::byteRGBATextureWithSize(cv::Size2d(160, 120));
    MVPassthroughProcessor(input, small).process();
    const std::vector<std::string> strokes{"SketchStrokesPencil.png", "SketchStrokesCharcoal.png", "SketchStrokesInk.png"};
    GPUWait wait(thumbnail), waitFull(full);
    jobBesideReference(
        state,
        [&] {
            auto presets = QVSketchProcessor::processorForPresetRendering(small, thumbnail);
            for (int preset = 0; preset < 20; ++preset) {
                presets->setSketchTextureName(strokes[preset % strokes.size()]);
                presets->setLightness((preset % 5) / 5.0 - 0.5);
                presets->process();
            }
            wait();
        },
        [&] {
            QVSketchProcessor sketch(input, sketchBenchGrey(), full, qv_fullStrengthMaskTexture());
            sketch.setSketchTextureName(strokes[0]);
            sketch.process();
            waitFull();
        },
        "full_render_1024");
}
BENCHMARK(BM_SketchTwentyPresetThumbnailsBesideOneFullRender)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_sketch
}  // namespace
