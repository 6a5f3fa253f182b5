#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/processors/filters/MVBilateralFilterProcessor.h"
#include "MVEngine/processors/filters/MVBoxFilterProcessor.h"
#include "MVEngine/processors/framework/MVIterativeProcessingStrategy.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

template <class Base>
class Counting : public Base {
public:
    using Base::Base;
    void iterationStarted(std::uint64_t iteration) override {
        Base::iterationStarted(iteration);
        ++passes;
    }
    int passes = 0;
};

cv::Mat toBytes(const cv::Mat& floats) {
    cv::Mat bytes;
    floats.convertTo(bytes, CV_8U);  // rounds to nearest, as a byte texture stores a colour
    return bytes;
}

// One bilateral pass written out from the filter's formula: for each target pixel, nine taps of the
// source `step` source pixels apart along the axis around the pixel's centre (bilinear samples,
// edges repeated), each weighed by exp(-k² / 8) and by exp(-|c - o|² / (2 σ²)), where c is the
// tap's RGB and o the original's RGB at the pixel's centre; the weighted mean, stored as bytes.
cv::Mat bilateralPass(const cv::Mat& source, const cv::Mat& original, cv::Size target, cv::Vec2d step, float sigma) {
    cv::Mat src = toFloat(source) / 255.0, orig = toFloat(original) / 255.0, out(target, CV_32FC4);
    double sx = static_cast<double>(source.cols) / target.width, sy = static_cast<double>(source.rows) / target.height;
    double ox = static_cast<double>(original.cols) / target.width,
           oy = static_cast<double>(original.rows) / target.height;
    for (int y = 0; y < target.height; ++y)
        for (int x = 0; x < target.width; ++x) {
            cv::Vec4f anchor = bilinearSample(orig, (x + 0.5) * ox - 0.5, (y + 0.5) * oy - 0.5);
            double cx = (x + 0.5) * sx - 0.5, cy = (y + 0.5) * sy - 0.5;
            cv::Vec4d sum;
            double total = 0;
            for (int k = -4; k <= 4; ++k) {
                cv::Vec4f c = bilinearSample(src, cx + k * step[0], cy + k * step[1]);
                double d2 = 0;
                for (int i = 0; i < 3; ++i) d2 += (c[i] - anchor[i]) * (c[i] - anchor[i]);
                double w = std::exp(-k * k / 8.0) * std::exp(-d2 / (2.0 * sigma * sigma));
                sum += cv::Vec4d(c) * w;
                total += w;
            }
            out.at<cv::Vec4f>(y, x) = cv::Vec4f(sum * (255.0 / total));
        }
    return toBytes(out);
}

// Iterations of the bilateral filter: x then y, the first pass at the input's texel, the others at
// the output's.
cv::Mat bilateralIterations(const cv::Mat& input, cv::Size output, int iterations, float sigma) {
    cv::Mat image = input;
    for (int i = 0; i < iterations; ++i) {
        cv::Vec2d alongX(i == 0 ? 1.0 : 1.0 * image.cols / output.width, 0);
        image = bilateralPass(image, input, output, alongX, sigma);
        image = bilateralPass(image, input, output, {0, 1}, sigma);
    }
    return image;
}

// Iterations of a five-texel box along x and then y, stored as bytes after every pass.
cv::Mat boxIterations(const cv::Mat& input, int iterations) {
    cv::Mat image = input;
    for (int i = 0; i < iterations; ++i) {
        cv::Mat alongX, alongY;
        cv::blur(toFloat(image), alongX, {5, 1}, {-1, -1}, cv::BORDER_REPLICATE);
        cv::blur(toFloat(toBytes(alongX)), alongY, {1, 5}, {-1, -1}, cv::BORDER_REPLICATE);
        image = toBytes(alongY);
    }
    return image;
}

class MVSmoothingFilterTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVSmoothingFilterTest);

TEST_P(MVSmoothingFilterTest, BoxFilterMatchesOpenCVsBlur) {
    cv::Mat image = photoLikeImage({97, 64});
    auto input = MVMMTexture::makeWithImage(image);
    std::vector<std::shared_ptr<MVTexture>> outputs = {rgbaTexture({97, 64}), rgbaTexture({97, 64})};
    auto filter = std::make_shared<Counting<MVBoxFilterProcessor>>(input, outputs);
    filter->setIterationsPerOutput({1, 3});
    filter->process();
    EXPECT_EQ(filter->passes, 6);

    // One iteration is a 5 × 5 box with the edges repeated.
    cv::Mat blurred;
    cv::blur(image, blurred, {5, 5}, {-1, -1}, cv::BORDER_REPLICATE);
    Difference d = difference(outputs[0]->image(), blurred);
    EXPECT_LE(d.max, 1) << d;
    EXPECT_LE(d.mean, 0.2) << d;
    d = difference(outputs[1]->image(), boxIterations(image, 3));
    EXPECT_LE(d.max, 1) << d;
    EXPECT_LE(d.mean, 0.2) << d;
}

TEST_P(MVSmoothingFilterTest, BilateralFilterFollowsItsFormula) {
    cv::Mat image = photoLikeImage({64, 48}, 7);
    auto input = MVMMTexture::makeWithImage(image);
    std::vector<std::shared_ptr<MVTexture>> outputs = {rgbaTexture({64, 48}), rgbaTexture({64, 48})};
    auto filter = std::make_shared<Counting<MVBilateralFilterProcessor>>(input, outputs);
    EXPECT_EQ(filter->auxiliaryTextures().at("originalTexture"), input);
    EXPECT_EQ(filter->rangeSigma(), 0.1f);
    filter->setRangeSigma(0.07f);
    EXPECT_EQ(filter->rangeSigma(), 0.07f);
    filter->setIterationsPerOutput({1, 15});
    filter->process();
    EXPECT_EQ(filter->passes, 30);

    Difference d = difference(outputs[0]->image(), bilateralIterations(image, {64, 48}, 1, 0.07f));
    EXPECT_LE(d.max, 1) << d;
    EXPECT_LE(d.mean, 0.05) << d;
    d = difference(outputs[1]->image(), bilateralIterations(image, {64, 48}, 15, 0.07f));
    EXPECT_LE(d.max, 2) << d;
    EXPECT_LE(d.mean, 0.05) << d;
}

TEST_P(MVSmoothingFilterTest, BilateralFilterResamplesIntoASmallerOutput) {
    cv::Mat image = photoLikeImage({96, 64}, 8);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({24, 16});
    auto filter = std::make_shared<Counting<MVBilateralFilterProcessor>>(input, std::vector{output});
    filter->setRangeSigma(0.15f);
    filter->setIterationsPerOutput({10});
    filter->process();
    EXPECT_EQ(filter->passes, 20);
    EXPECT_EQ(filter->iterativeStrategy()->intermediateTexture()->size(), cv::Size2d(24, 16));
    // Between texel centres the texture unit hands out bilinear samples of a byte texture at about
    // byte precision, and the first pass samples the input between its rows: a looser tolerance.
    Difference d = difference(output->image(), bilateralIterations(image, {24, 16}, 10, 0.15f));
    EXPECT_LE(d.max, 3) << d;
    EXPECT_LE(d.mean, 0.5) << d;
}

}  // namespace
