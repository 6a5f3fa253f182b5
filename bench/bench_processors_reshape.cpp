// The reshape processor on a 4000 × 3000 RGBA8 photo, waited for, beside OpenCV doing the same job:
// - a stroke step (one push of the brush, then the photo drawn again through the mesh) beside
//   cv::remap of the photo by the displacement field the strokes made, resampled to a map per
//   pixel (the map is made once, outside the timing);
// - the push alone, over the 501 × 376 displacement texture, beside the same update of that field
//   on the CPU (the field plus the drag times the brush's weights, one cv::scaleAdd).
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/processors/retouch/MVReshapeProcessor.h"
#include "MVEngine/storage/MVOpenCVExtensions.h"
#include "bench/ProcessorBenchSupport.h"

namespace {
namespace bench_processors_reshape {

using namespace procbench;

const MVReshapeBrushParams kBrush{0.2, 0.5, 0.6};

// Touches along a gentle arc across the middle, each dragging a little.
struct Stroke {
    int step = 0;
    cv::Point2d center() const {
        const double t = (step % 200) / 200.0;
        return {0.3 + 0.4 * t, 0.5 + 0.1 * std::sin(6.28 * t)};
    }
    cv::Point2d direction() const { return {0.002, 0.001}; }
};

std::shared_ptr<MVReshapeProcessor> reshapeProcessor(const cv::Mat& image, std::shared_ptr<MVTexture>* output) {
    auto input = MVMMTexture::makeWithImage(image);
    *output = MVMMTexture::make({kWidth, kHeight}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    return std::make_shared<MVReshapeProcessor>(input, *output);
}

// The backward map of the mesh's forward warp, to first order: each pixel takes the input point
// its displacement came from.
void remapMaps(const MVReshapeProcessor& processor, cv::Mat* mapX, cv::Mat* mapY) {
    cv::Mat field, resized;
    MVConvertMat(processor.meshDisplacementTexture()->image(), &field, CV_32FC4);
    cv::resize(field, resized, {kWidth, kHeight}, 0, 0, cv::INTER_LINEAR);
    mapX->create(kHeight, kWidth, CV_32F);
    mapY->create(kHeight, kWidth, CV_32F);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const cv::Vec4f d = resized.at<cv::Vec4f>(y, x);
            mapX->at<float>(y, x) = static_cast<float>(x - d[0] * kWidth);
            mapY->at<float>(y, x) = static_cast<float>(y - d[1] * kHeight);
        }
}

void BM_ReshapeStrokeStepBesideRemap(benchmark::State& state) {
    makeContextCurrent();
    const cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> output;
    auto processor = reshapeProcessor(image, &output);
    Stroke stroke;
    for (; stroke.step < 100; ++stroke.step) benchmark::DoNotOptimize(processor->reshapeWithCenter(stroke.center(), stroke.direction(), kBrush).ok());
    cv::Mat mapX, mapY, remapped;
    remapMaps(*processor, &mapX, &mapY);
    GPUWait wait(output);
    compareWithOpenCV(
        state,
        [&] {
            benchmark::DoNotOptimize(processor->reshapeWithCenter(stroke.center(), stroke.direction(), kBrush).ok());
            ++stroke.step;
            processor->process();
            wait();
        },
        [&] { cv::remap(image, remapped, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_CONSTANT); });
}
BENCHMARK(BM_ReshapeStrokeStepBesideRemap)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReshapeBrushPushBesideFieldUpdate(benchmark::State& state) {
    makeContextCurrent();
    const cv::Mat image = photoSizedImage();
    std::shared_ptr<MVTexture> output;
    auto processor = reshapeProcessor(image, &output);
    const cv::Size meshSize(processor->meshDisplacementTexture()->width(),
                            processor->meshDisplacementTexture()->height());
    // The brush's weights over the mesh (a soft disc), and the field they move.
    cv::Mat weights(meshSize, CV_32FC2, cv::Scalar::all(0)), field(meshSize, CV_32FC2, cv::Scalar::all(0));
    const cv::Point2d center(0.5 * (meshSize.width - 1), 0.5 * (meshSize.height - 1));
    const double radius = 0.5 * kBrush.diameter * (meshSize.width - 1);
    for (int j = 0; j < meshSize.height; ++j)
        for (int i = 0; i < meshSize.width; ++i) {
            const double t = std::hypot(i - center.x, j - center.y) / radius;
            const auto w = static_cast<float>(kBrush.pressure * std::max(0.0, 1 - t * t));
            weights.at<cv::Vec2f>(j, i) = {w * 0.002f, w * 0.001f};
        }
    GPUWait wait(processor->meshDisplacementTexture());
    Stroke stroke;
    compareWithOpenCV(
        state,
        [&] {
            benchmark::DoNotOptimize(processor->reshapeWithCenter(stroke.center(), stroke.direction(), kBrush).ok());
            ++stroke.step;
            wait();
        },
        [&] { cv::scaleAdd(weights, 1.0, field, field); });
}
BENCHMARK(BM_ReshapeBrushPushBesideFieldUpdate)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace bench_processors_reshape
}  // namespace
