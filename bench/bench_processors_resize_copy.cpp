// Resizing, colour conversion and copies on a 4000 × 3000 RGBA8 input, waited for, each beside the
// OpenCV function doing the same job:
// - bicubic resizing to 2000 × 1500 beside cv::resize with INTER_CUBIC;
// - rect copy stretching the whole input to 2000 × 1500 (a linear resize) beside INTER_LINEAR;
// - quad copy of the whole input onto a trapezoid of a 4000 × 3000 output beside
//   cv::warpPerspective (linear, the output pixels outside the trapezoid left alone);
// - rect copy tiling a 1000 × 750 part over a 4000 × 3000 output beside cv::repeat;
// - aspect-fill resizing to 1000 × 1000 (2-D drawing on the CPU) beside INTER_AREA of the middle;
// - colour conversion to HSV beside cv::cvtColor (on three channels, the most it takes) and to
//   luminance into a one-channel texture beside RGBA to grey.
#include <opencv2/imgproc.hpp>

#include "MVEngine/processors/filters/MVAspectFillResizeProcessor.h"
#include "MVEngine/processors/filters/MVBicubicResizeProcessor.h"
#include "MVEngine/processors/filters/MVColorConversionProcessor.h"
#include "MVEngine/processors/filters/MVQuadCopyProcessor.h"
#include "MVEngine/processors/filters/MVRectCopyProcessor.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_resize_copy {

using namespace procbench;

std::shared_ptr<MVTexture> byteTexture(cv::Size size) {
    return MVMMTexture::make(cv::Size2d(size), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
}

// The GPU job is the processor's pass, waited for on its output.
template <class Processor, class OpenCVJob>
void compareProcessor(benchmark::State& state, const std::shared_ptr<Processor>& processor,
                      const std::shared_ptr<MVTexture>& output, OpenCVJob opencv) {
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            processor->process();
            wait();
        },
        opencv);
}

void BM_BicubicResizeBesideCubicResize(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), resized;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({kWidth / 2, kHeight / 2});
    compareProcessor(state, std::make_shared<MVBicubicResizeProcessor>(input, output), output, [&] {
        cv::resize(image, resized, {kWidth / 2, kHeight / 2}, 0, 0, cv::INTER_CUBIC);
    });
}
BENCHMARK(BM_BicubicResizeBesideCubicResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RectCopyStretchBesideLinearResize(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), resized;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({kWidth / 2, kHeight / 2});
    compareProcessor(state, std::make_shared<MVRectCopyProcessor>(input, output), output, [&] {
        cv::resize(image, resized, {kWidth / 2, kHeight / 2}, 0, 0, cv::INTER_LINEAR);
    });
}
BENCHMARK(BM_RectCopyStretchBesideLinearResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_QuadCopyPerspectiveBesideWarpPerspective(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), warped(image.size(), image.type(), cv::Scalar::all(0));
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({kWidth, kHeight});
    auto processor = std::make_shared<MVQuadCopyProcessor>(input, output);
    const MVQuadCorners corners = {pf::Point{600, 200}, pf::Point{3400, 300}, pf::Point{3900, 2900},
                                   pf::Point{100, 2700}};
    processor->setOutputQuad(std::make_shared<MVQuad>(corners));
    std::vector<cv::Point2f> from = {{0, 0}, {kWidth, 0}, {kWidth, kHeight}, {0, kHeight}}, to;
    for (pf::Point p : corners) to.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y));
    const cv::Mat homography = cv::getPerspectiveTransform(from, to);
    compareProcessor(state, processor, output, [&] {
        cv::warpPerspective(image, warped, homography, image.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    });
}
BENCHMARK(BM_QuadCopyPerspectiveBesideWarpPerspective)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RectCopyTileBesideRepeat(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), tiled;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({kWidth, kHeight});
    auto processor = std::make_shared<MVRectCopyProcessor>(input, output);
    processor->setInputRect(MVRotatedRect::rect(pf::Rect::make(500, 500, kWidth / 4, kHeight / 4)));
    processor->setFillMode(MVRectCopyFillModeTile);
    const cv::Mat tile = image(cv::Rect(500, 500, kWidth / 4, kHeight / 4));
    compareProcessor(state, processor, output, [&] { cv::repeat(tile, 4, 4, tiled); });
}
BENCHMARK(BM_RectCopyTileBesideRepeat)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_AspectFillResizeBesideAreaResize(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), resized;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({1000, 1000});
    const cv::Mat middle = image(cv::Rect((kWidth - kHeight) / 2, 0, kHeight, kHeight));
    compareProcessor(state, std::make_shared<MVAspectFillResizeProcessor>(input, output), output, [&] {
        cv::resize(middle, resized, {1000, 1000}, 0, 0, cv::INTER_AREA);
    });
}
BENCHMARK(BM_AspectFillResizeBesideAreaResize)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ColorConversionHSVBesideCvtColor(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), rgb, hsv;
    cv::cvtColor(image, rgb, cv::COLOR_RGBA2RGB);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = byteTexture({kWidth, kHeight});
    compareProcessor(state, std::make_shared<MVColorConversionProcessor>(input, output), output,
                     [&] { cv::cvtColor(rgb, hsv, cv::COLOR_RGB2HSV_FULL); });
}
BENCHMARK(BM_ColorConversionHSVBesideCvtColor)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ColorConversionLuminanceBesideCvtColor(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat image = photoSizedImage(), gray;
    auto input = MVMMTexture::makeWithImage(image);
    auto output = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    auto processor = std::make_shared<MVColorConversionProcessor>(input, output);
    processor->setMode(MVColorConversionModeRGBToLuminance);
    compareProcessor(state, processor, output, [&] { cv::cvtColor(image, gray, cv::COLOR_RGBA2GRAY); });
}
BENCHMARK(BM_ColorConversionLuminanceBesideCvtColor)->Unit(benchmark::kMillisecond)->UseManualTime();

// Both conversions beside a copy pass of the same size into a texture of the same format (in the
// "opencv" counters): the floor for any pass over these pixels.
void colorConversionBesideCopyPass(benchmark::State& state, std::uint64_t mode, MVGLPixelFormat format) {
    makeContextCurrent();
    auto input = MVMMTexture::makeWithImage(photoSizedImage());
    auto output = MVMMTexture::make({kWidth, kHeight}, format);
    auto copyOutput = MVMMTexture::make({kWidth, kHeight}, format);
    auto processor = std::make_shared<MVColorConversionProcessor>(input, output);
    processor->setMode(mode);
    auto copy = std::make_shared<MVPassthroughProcessor>(input, copyOutput);
    GPUWait copyWait(copyOutput);
    compareProcessor(state, processor, output, [&] {
        copy->process();
        copyWait();
    });
}

void BM_ColorConversionHSVBesideCopyPass(benchmark::State& state) {
    colorConversionBesideCopyPass(state, MVColorConversionModeRGBToHSV, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
}
BENCHMARK(BM_ColorConversionHSVBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ColorConversionLuminanceBesideCopyPass(benchmark::State& state) {
    colorConversionBesideCopyPass(state, MVColorConversionModeRGBToLuminance, MVGLPixelFormat(MVGLPixelFormatR8Unorm));
}
BENCHMARK(BM_ColorConversionLuminanceBesideCopyPass)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_resize_copy
}  // namespace
