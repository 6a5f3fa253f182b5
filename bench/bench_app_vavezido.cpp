// The Vavezido processor's costly parts, each beside a reference timed in the same run:
//   - the frame redraw of the front at 1280 pixels (Cairo over the mapped front texture), fast and
//     at full quality, beside a Cairo fill of a surface of the same size (a frame of a drag should
//     take 16 ms or less);
//   - the mixer's screen pass while a gesture runs (the quad moves every frame), beside a copy
//     pass of the canvas;
//   - making the blurred background of a 4000 × 3000 photo beside OpenCV's pyrDown/pyrUp chain of
//     the same depth (six halvings down, five steps up) and the centred crop.
#include <opencv2/imgproc.hpp>

#include "app/features/geometry/QVRoundedRectBorderProcessor.h"
#include "app/features/geometry/QVVavezidoProcessor.h"
#include "bench/ProcessorBenchSupport.h"
#include "platform/graphics/BitmapContext.h"

namespace {
namespace bench_app_vavezido {

using namespace procbench;

void frameRedraw(benchmark::State& state, bool fast) {
    makeContextCurrent();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1280, 960), 0, 0, cv::INTER_AREA);
    auto input = MVTexture::textureWithImage(photo);
    auto output = MVTexture::byteRGBATextureWithSize(cv::Size2d(1280, 960));
    QVRoundedRectBorderProcessor border(input, output);
    border.setFastRendering(fast);
    border.setCornerRadius(0.6);
    cv::Mat pixels(960, 1280, CV_8UC4, cv::Scalar::all(0));
    auto context = pf::BitmapContext::withMat(pixels);
    if (!context.ok()) {
        state.SkipWithError("no bitmap context");
        return;
    }
    double width = 0.1;
    jobBesideReference(
        state,
        [&] {
            width = width > 0.9 ? 0.1 : width + 0.05;
            border.setWidth(width);
            border.process();
        },
        [&] {
            (*context)->setFillColor(pf::Color::rgba(0.2, 0.4, 0.6, 1));
            (*context)->fillRect(pf::Rect::make(0, 0, 1280, 960));
            (*context)->flush();
            benchmark::DoNotOptimize(pixels.data);
        },
        "cairo_fill");
}

void BM_VavezidoFrameRedrawFastBesideCairoFill(benchmark::State& state) {
    frameRedraw(state, true);
}
BENCHMARK(BM_VavezidoFrameRedrawFastBesideCairoFill)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VavezidoFrameRedrawFullBesideCairoFill(benchmark::State& state) {
    frameRedraw(state, false);
}
BENCHMARK(BM_VavezidoFrameRedrawFullBesideCairoFill)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VavezidoGestureScreenPassBesideCopy(benchmark::State& state) {
    makeContextCurrent();
    cv::Mat photo;
    cv::resize(photoSizedImage(), photo, cv::Size(1600, 1200), 0, 0, cv::INTER_AREA);
    QVVavezidoProcessor processor(MVTexture::textureWithImage(photo), 1280);
    processor.setFrameWidth(0.3);
    processor.process();
    CopyPass copy{processor.output()};
    ScreenPass screen(cv::Size(1280, 1280), cv::Rect2d(0, 0, 1280, 1280));
    screen(processor);
    double x = 0;
    jobBesideReference(
        state,
        [&] {
            x = x > 200 ? 0 : x + 7;
            processor.setObjects({MVQuad::quadFromRect(pf::Rect::make(x, 160, 1280, 960))});
            screen(processor);
        },
        [&] { copy(); }, "copy");
}
BENCHMARK(BM_VavezidoGestureScreenPassBesideCopy)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_VavezidoBlurBesideOpenCVPyramid(benchmark::State& state) {
    makeContextCurrent();
    const cv::Mat photo = photoSizedImage();
    auto input = MVTexture::textureWithImage(photo);
    jobBesideReference(
        state,
        [&] {
            auto blur = QVVavezidoProcessor::createSmoothTexture(input, {1280, 1280});
            GPUWait waitForBlur(blur);
            waitForBlur();
        },
        [&] {
            std::vector<cv::Mat> down{photo};
            for (int i = 0; i < 6; ++i) {
                cv::Mat next;
                cv::pyrDown(down.back(), next);
                down.push_back(next);
            }
            cv::Mat up = down[6];
            for (int i = 5; i >= 1; --i) {
                cv::Mat next;
                cv::pyrUp(up, next, down[i].size());
                up = next;
            }
            cv::Mat crop = up(cv::Rect(250, 0, 1500, 1500)).clone();
            benchmark::DoNotOptimize(crop.data);
        },
        "opencv");
}
BENCHMARK(BM_VavezidoBlurBesideOpenCVPyramid)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_app_vavezido
}  // namespace
