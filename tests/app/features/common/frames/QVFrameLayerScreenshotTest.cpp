#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "app/features/common/frames/QVImageTileableFrameProcessor.h"
#include "app/features/common/frames/QVPatternModels.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/app/features/common/frames/FrameTestSupport.h"

namespace {

// A square frame mask of an edge band a tenth of the side wide, fading over a few pixels.
cv::Mat screenshotBandMask(int side) {
    cv::Mat mask(side, side, CV_8UC1);
    for (int row = 0; row < side; ++row)
        for (int col = 0; col < side; ++col) {
            const double d = std::min({col + 0.5, side - col - 0.5, row + 0.5, side - row - 0.5}) / side;
            mask.at<uchar>(row, col) = cv::saturate_cast<uchar>(255 * std::clamp((0.12 - d) / 0.03, 0.0, 1.0));
        }
    return mask;
}

// A window: covered outside a centred ellipse, open inside.
cv::Mat screenshotWindowMask(int side) {
    cv::Mat mask(side, side, CV_8UC1, cv::Scalar(255));
    cv::ellipse(mask, {side / 2, side / 2}, {side * 43 / 100, side * 36 / 100}, 0, 0, 360, cv::Scalar(0), cv::FILLED,
                cv::LINE_AA);
    cv::GaussianBlur(mask, mask, {5, 5}, 1.5);
    return mask;
}

class QVFrameLayerScreenshotTest : public gputest::GPUTest3 {};

// A real photograph with a plain, a patterned and a tiled frame layer, each written as a PNG for
// people (and the frame bundles built on these layers) to look at. The photo's middle stays as it
// was, the frame covers the edges in its colour or pattern.
TEST_F(QVFrameLayerScreenshotTest, PhotoWithPlainPatternedAndTiledFrameLayers) {
    const cv::Size size(600, 400);
    const cv::Mat photo = frametest::photo(size);
    auto input = MVTexture::textureWithImage(photo);
    auto band = MVTexture::textureWithImage(screenshotBandMask(256));
    auto window = MVTexture::textureWithImage(screenshotWindowMask(256));

    auto plainOutput = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    QVImageFrameProcessor plain(input, plainOutput);
    plain.setImageFrame(std::make_shared<QVImageFrame>(nullptr, nullptr, band, 0));
    plain.setColor({0.96f, 0.95f, 0.9f});
    plain.process();

    auto marble = QVPatternModels::modelForPatternName("QVFramePatternMarble");
    auto patternedOutput = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    QVImageFrameProcessor patterned(input, patternedOutput);
    patterned.setImageFrame(std::make_shared<QVImageFrame>(marble->baseTexture(), marble->baseMaskTexture(), window, 2,
                                                           marble->mapBaseToFullImageSize()));
    patterned.setColor(marble->suggestedColor());
    patterned.process();

    auto stripes = QVPatternModels::modelForPatternName("QVFramePatternStripes");
    auto tiledOutput = MVTexture::byteRGBATextureWithSize(cv::Size2d(size));
    QVImageTileableFrameProcessor tiled(input, tiledOutput);
    tiled.setImageFrame(std::make_shared<QVImageFrame>(stripes->baseTexture(), stripes->baseMaskTexture(), band, 0),
                        stripes->angle(), stripes->translation());
    tiled.setAdditiveAngle(-std::numbers::pi / 4);
    tiled.setWidthFactor(1.5);
    tiled.setColor(stripes->suggestedColor());
    tiled.process();

    const std::pair<const char*, std::shared_ptr<MVTexture>> shots[] = {{"frame-layer-plain", plainOutput},
                                                                        {"frame-layer-patterned", patternedOutput},
                                                                        {"frame-layer-tiled", tiledOutput}};
    const cv::Rect middle(size.width / 2 - 40, size.height / 2 - 30, 80, 60);
    for (const auto& [name, output] : shots) {
        const cv::Mat image = output->image();
        // Untouched in the middle, covered at the corner.
        EXPECT_LE(cv::norm(image(middle), photo(middle), cv::NORM_INF), 1) << name;
        EXPECT_GT(cv::norm(image(cv::Rect(0, 0, 20, 20)), photo(cv::Rect(0, 0, 20, 20)), cv::NORM_L1), 20 * 20 * 10)
            << name;
        cv::Mat bgra;
        cv::cvtColor(image, bgra, cv::COLOR_RGBA2BGRA);
        const auto path = frametest::screenshotPath(name);
        ASSERT_TRUE(cv::imwrite(path.string(), bgra)) << path;
        EXPECT_EQ(cv::imread(path.string()).size(), size) << path;
    }
    // The plain band is the frame colour at the very edge.
    EXPECT_EQ(plainOutput->image().at<cv::Vec4b>(2, 300), cv::Vec4b(245, 242, 230, 255));
}

}  // namespace
