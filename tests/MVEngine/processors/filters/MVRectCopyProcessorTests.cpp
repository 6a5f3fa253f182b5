#include "MVEngine/processors/filters/MVRectCopyProcessor.h"

#include <cmath>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLKitValues.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "tests/MVEngine/processors/ProcessorTestSupport.h"

using namespace gputest;
using namespace proctest;

namespace {

std::shared_ptr<MVRotatedRect> rotated(double x, double y, double w, double h, double angle = 0) {
    return MVRotatedRect::rect(pf::Rect::make(x, y, w, h), angle);
}

// What tiling shows at each output pixel of an unturned output rect filling the output: the
// point of the input rect with the fractional part of the output parameter times the repetitions,
// sampled bilinearly.
cv::Mat tiledReference(const cv::Mat& input, const MVRotatedRect& tile, cv::Size output, cv::Vec2d repetitions) {
    const cv::Mat floats = toFloat(input);
    cv::Mat result(output, CV_32FC4);
    const pf::Point v0 = tile.v0(), v1 = tile.v1(), v3 = tile.v3();
    for (int y = 0; y < output.height; ++y)
        for (int x = 0; x < output.width; ++x) {
            double u = (x + 0.5) / output.width * repetitions[0], v = (y + 0.5) / output.height * repetitions[1];
            u -= std::floor(u);
            v -= std::floor(v);
            double sx = v0.x + u * (v1.x - v0.x) + v * (v3.x - v0.x);
            double sy = v0.y + u * (v1.y - v0.y) + v * (v3.y - v0.y);
            result.at<cv::Vec4f>(y, x) = bilinearSample(floats, sx - 0.5, sy - 0.5);
        }
    return result;
}

class MVRectCopyProcessorTest : public GPUTest {};
INSTANTIATE_GPU_TEST(MVRectCopyProcessorTest);

TEST_P(MVRectCopyProcessorTest, StretchesTheWholeInputByDefaultAsALinearResize) {
    const cv::Mat image = photoLikeImage({120, 90}, 43);
    auto input = MVMMTexture::makeWithImage(image);
    for (cv::Size size : {cv::Size(200, 130), cv::Size(70, 51)}) {
        SCOPED_TRACE(testing::Message() << size);
        auto output = rgbaTexture(size);
        MVRectCopyProcessor processor(input, output);
        EXPECT_EQ(processor.fillMode(), MVRectCopyFillModeStretch);
        EXPECT_TRUE(processor.inputRect()->isEqual(*rotated(0, 0, 120, 90)));
        EXPECT_TRUE(processor.outputRect()->isEqual(*rotated(0, 0, size.width, size.height)));
        processor.process();
        cv::Mat expected;
        cv::resize(image, expected, size, 0, 0, cv::INTER_LINEAR);
        Difference d = difference(output->image(), expected);
        EXPECT_LE(d.max, 2) << d;
    }
}

TEST_P(MVRectCopyProcessorTest, CopiesPartsAndLeavesTheRestAlone) {
    const cv::Mat image = photoLikeImage({60, 40}, 47);
    auto input = MVMMTexture::makeWithImage(image);
    setNearest(input);
    auto output = rgbaTexture({50, 50});
    MVFbo::fboWithTexture(output)->clearWithColor({0, 0, 1, 1});
    const cv::Mat blue(50, 50, CV_8UC4, cv::Scalar(0, 0, 255, 255));
    MVRectCopyProcessor processor(input, output);
    processor.setInputRect(rotated(10, 5, 20, 15));
    processor.setOutputRect(rotated(25, 30, 20, 15));
    processor.process();
    cv::Mat expected = blue.clone();
    image(cv::Rect(10, 5, 20, 15)).copyTo(expected(cv::Rect(25, 30, 20, 15)));
    EXPECT_TRUE(sameImages(output->image(), expected));

    // No fill mode but the two draws anything.
    MVFbo::fboWithTexture(output)->clearWithColor({0, 0, 1, 1});
    processor.setFillMode(2);
    EXPECT_EQ(processor.valueForKey("fillMode")->uintValue(), 2u);
    processor.process();
    EXPECT_TRUE(sameImages(output->image(), blue));
}

TEST_P(MVRectCopyProcessorTest, TilesAnUnturnedRectWithItsFrameOnTheProgram) {
    const cv::Mat image = photoLikeImage({200, 100}, 53);
    auto input = MVMMTexture::makeWithImage(image);
    setNearest(input);
    auto output = rgbaTexture({300, 100});
    MVRectCopyProcessor processor(input, output);
    processor.setInputRect(rotated(0, 0, 100, 50));
    processor.setOutputRect(rotated(0, 0, 300, 100));
    processor.setFillMode(MVRectCopyFillModeTile);
    processor.process();
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("scaling")), (MVVector2{3, 2}));
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("origin")), (MVVector2{0, 0}));
    EXPECT_EQ(MVVector2Value(processor.objectForKeyedSubscript("size")), (MVVector2{0.5, 0.5}));
    EXPECT_EQ(GLKMatrix2Value(processor.objectForKeyedSubscript("toRotatedRect")), glm::mat2(1.0f));
    EXPECT_EQ(GLKMatrix2Value(processor.objectForKeyedSubscript("fromRotatedRect")), glm::mat2(1.0f));
    cv::Mat expected;
    cv::repeat(image(cv::Rect(0, 0, 100, 50)), 2, 3, expected);
    EXPECT_TRUE(sameImages(output->image(), expected));

    // A tile that does not start at the origin, repeated a fractional number of times.
    auto other = rgbaTexture({70, 45});
    MVRectCopyProcessor offset(input, other);
    offset.setInputRect(rotated(20, 10, 30, 20));
    offset.setFillMode(MVRectCopyFillModeTile);
    offset.process();
    cv::Mat tiles;
    cv::repeat(image(cv::Rect(20, 10, 30, 20)), 3, 3, tiles);
    EXPECT_TRUE(sameImages(other->image(), tiles(cv::Rect(0, 0, 70, 45))));
}

// On a texture that is not square a turned rect is a parallelogram in normalised coordinates;
// its frame there is not orthonormal, and tiles still repeat the rect exactly.
TEST_P(MVRectCopyProcessorTest, TilesATurnedRectOfAnOblongTexture) {
    const cv::Mat image = photoLikeImage({160, 80}, 59);
    auto input = MVMMTexture::makeWithImage(image);
    auto output = rgbaTexture({120, 90});
    MVRectCopyProcessor processor(input, output);
    auto tile = MVRotatedRect::rectWithCenter({80, 40}, {40, 30}, 0.5);
    processor.setInputRect(tile);
    processor.setOutputRect(rotated(0, 0, 120, 90));
    processor.setFillMode(MVRectCopyFillModeTile);
    processor.process();
    // Projecting onto the frame with its transpose and the unturned size over the texture's, as
    // if it were orthonormal, is off by more than 100 levels here.
    Difference d = difference(output->image(), tiledReference(image, *tile, {120, 90}, {3, 3}));
    EXPECT_LE(d.max, 2) << d;

    const MVVector2 e = processor.directionVectorFromFirstPoint(tile->v0(), tile->v1());
    const double ex = (tile->v1().x - tile->v0().x) / 160, ey = (tile->v1().y - tile->v0().y) / 80;
    EXPECT_NEAR(e.x, ex / std::hypot(ex, ey), 1e-6);
    EXPECT_NEAR(e.y, ey / std::hypot(ex, ey), 1e-6);
}

}  // namespace
