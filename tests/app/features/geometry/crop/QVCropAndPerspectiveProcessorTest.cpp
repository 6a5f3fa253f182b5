/*
 * Checks the crop and perspective processor on the GPU, partly by plain arithmetic on its values
 * and partly against OpenCV as an independent reference. The picture tests read the four
 * normalised corners back from the inner perspective processor, warp the same photo with OpenCV
 * onto them and compare only where both results are opaque. The agreement therefore covers how the
 * picture is drawn and cropped, not how the corners were chosen. Most tests set angles or
 * perspective, call process() to bring size and output up to date, and only then touch the crop
 * rectangle or finish the crop.
 */
#include "app/features/geometry/crop/QVCropAndPerspectiveProcessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/processors/retouch/MVCropProcessor.h"
#include "MVEngine/processors/retouch/MVPerspectiveProcessor.h"
#include "MVKit/MVException.h"
#include "app/features/geometry/crop/QVTransparencyFlatteningProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVCropAndPerspectiveProcessorTest_ {

// A missing fixture is reported by a non-fatal EXPECT, because ASSERT cannot be used in a function
// that returns a value. The channels are swapped since imread yields BGR, while the textures and
// their read-back images are compared as RGBA.
cv::Mat perspectivePhoto(cv::Size size) {
    const cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string(), cv::IMREAD_COLOR);
    EXPECT_FALSE(bgr.empty());
    cv::Mat resized, rgba;
    cv::resize(bgr, resized, size, 0, 0, cv::INTER_AREA);
    cv::cvtColor(resized, rgba, cv::COLOR_BGR2RGBA);
    return rgba;
}

// The photo warped by OpenCV onto the processor's normalised corners in an output of `size`
// (pixel centres at half-integers of the corner coordinates).
cv::Mat warpedByOpenCV(const cv::Mat& photo, const MVPerspectiveProcessor& perspective, cv::Size size) {
    const float w = photo.cols, h = photo.rows;
    // OpenCV puts pixel centres at whole numbers, so the picture's outer edges lie half a pixel
    // outside them: a width of 160 spans -0.5 to 159.5.
    const cv::Point2f source[] = {{-0.5f, -0.5f}, {w - 0.5f, -0.5f}, {-0.5f, h - 0.5f}, {w - 0.5f, h - 0.5f}};
    // The order must match that of the source points, since the transform pairs them by index.
    const MVVector2 corners[] = {perspective.topLeft(), perspective.topRight(), perspective.bottomLeft(),
                                 perspective.bottomRight()};
    cv::Point2f target[4];
    // Normalised 0 and 1 become -0.5 and 159.5 for a width of 160, so untouched corners at the
    // photo's own size give the identity.
    for (int i = 0; i < 4; ++i)
        target[i] = {corners[i].x * size.width - 0.5f, corners[i].y * size.height - 0.5f};
    cv::Mat warped;
    // The transparent border gives everything outside the quad an alpha below 255, which is how
    // interiorDifference leaves it out.
    cv::warpPerspective(photo, warped, cv::getPerspectiveTransform(source, target), size, cv::INTER_LINEAR,
                        cv::BORDER_CONSTANT, cv::Scalar(0, 0, 0, 0));
    return warped;
}

// The largest and the mean difference where both images are opaque and not at an edge of the
// picture (where the two samplers treat the border differently).
std::pair<int, double> interiorDifference(const cv::Mat& a, const cv::Mat& b) {
    cv::Mat alphaA, alphaB;
    cv::extractChannel(a, alphaA, 3);
    cv::extractChannel(b, alphaB, 3);
    cv::Mat opaque = (alphaA == 255) & (alphaB == 255);
    // A 5 by 5 kernel takes two pixels off the opaque area along its edges with transparent parts.
    cv::erode(opaque, opaque, cv::Mat::ones(5, 5, CV_8U));
    cv::Mat diff;
    cv::absdiff(a, b, diff);
    int largest = 0;
    double sum = 0;
    int count = 0;
    for (int y = 0; y < a.rows; ++y)
        for (int x = 0; x < a.cols; ++x) {
            if (!opaque.at<uchar>(y, x)) continue;
            const cv::Vec4b d = diff.at<cv::Vec4b>(y, x);
            // Alpha is skipped: it is 255 in both images here and would only dilute the mean.
            for (int c = 0; c < 3; ++c) {
                largest = std::max<int>(largest, d[c]);
                sum += d[c];
            }
            ++count;
        }
    // Without a minimum overlap, two pictures that hardly share an opaque pixel would pass with a
    // difference of zero. For 160 by 120, more than 4800 pixels must be compared.
    EXPECT_GT(count, a.rows * a.cols / 4);
    return {largest, count ? sum / (3 * count) : 0};
}

class QVCropAndPerspectiveProcessorTest : public gputest::GPUTest3 {};

// A clockwise turn maps (horizontal, vertical) to (vertical, -horizontal), so (0.1, -0.05) becomes
// (-0.05, -0.1). A counter-clockwise turn does the reverse and gives (0.05, 0.1).
TEST_F(QVCropAndPerspectiveProcessorTest, TurnsAndFlipsCarryThePerspectiveValuesAndTheRatio) {
    QVCropAndPerspectiveProcessor processor(MVTexture::byteRGBATextureWithSize({400, 300}), 0);
    processor.setPerspectiveHorizontal(0.1);
    processor.setPerspectiveVertical(-0.05);
    processor.setRotationAngle(0.2);
    processor.setRatioPreset(QVCropRatio(QVCropRatio16x9));
    const auto before = processor.outputTexture();
    processor.rotateClockwise();
    EXPECT_EQ(processor.rotations(), 1);
    EXPECT_DOUBLE_EQ(processor.perspectiveHorizontal(), -0.05);
    EXPECT_DOUBLE_EQ(processor.perspectiveVertical(), -0.1);
    EXPECT_TRUE(processor.inverseRatio());
    EXPECT_DOUBLE_EQ(processor.ratio(), 9.0 / 16.0);
    processor.process();
    EXPECT_EQ(processor.size(), (pf::Size{300, 400}));
    EXPECT_NE(processor.outputTexture(), before);
    // The rectangle turned with the picture and keeps the inverted ratio.
    const MVRect turned = processor.cropRectangle();
    EXPECT_NEAR(turned.width / turned.height, 9.0 / 16.0, 0.01);

    // With the first turn this makes four, which brings the values back to the start and the count
    // to 0 rather than 4. The next turn back counts as -1, not 3.
    for (int i = 0; i < 3; ++i) processor.rotateClockwise();
    EXPECT_EQ(processor.rotations(), 0);
    EXPECT_DOUBLE_EQ(processor.perspectiveHorizontal(), 0.1);
    EXPECT_DOUBLE_EQ(processor.perspectiveVertical(), -0.05);
    EXPECT_FALSE(processor.inverseRatio());
    processor.rotateCounterClockwise();
    EXPECT_EQ(processor.rotations(), -1);
    EXPECT_DOUBLE_EQ(processor.perspectiveHorizontal(), 0.05);
    EXPECT_DOUBLE_EQ(processor.perspectiveVertical(), 0.1);

    // Each flip negates the perspective value along its own axis and also the straightening angle,
    // so the second flip brings the angle back to 0.2.
    processor.flipHorizontally();
    EXPECT_TRUE(processor.flipHorizontal());
    EXPECT_DOUBLE_EQ(processor.perspectiveHorizontal(), -0.05);
    EXPECT_DOUBLE_EQ(processor.rotationAngle(), -0.2);
    processor.flipVertically();
    EXPECT_TRUE(processor.flipVertical());
    EXPECT_DOUBLE_EQ(processor.perspectiveVertical(), -0.1);
    EXPECT_DOUBLE_EQ(processor.rotationAngle(), 0.2);

    EXPECT_THROW(processor.setDistortion(0.6), MVException);
    // Mode 1 fills the frame. It refuses the same 0.1 that mode 0 accepted above, and the refused
    // value leaves the old one in place.
    QVCropAndPerspectiveProcessor fill(MVTexture::byteRGBATextureWithSize({40, 30}), 1);
    EXPECT_THROW(fill.setPerspectiveHorizontal(0.1), MVException);
    EXPECT_DOUBLE_EQ(fill.perspectiveHorizontal(), 0);
}

TEST_F(QVCropAndPerspectiveProcessorTest, StraightenTextAndFlatteningSwitch) {
    QVCropAndPerspectiveProcessor processor(MVTexture::byteRGBATextureWithSize({40, 30}), 1);
    processor.setRotationAngle(0.1);
    // 0.1 radians is about 5.73 degrees, shown rounded to whole degrees.
    EXPECT_EQ(processor.presentableRotationAngle(), "6\u00B0");
    processor.setRotationAngle(-0.1);
    EXPECT_EQ(processor.presentableRotationAngle(), "-6\u00B0");
    EXPECT_EQ(processor.valueForKey("presentableRotationAngle").value(), pf::Value("-6\u00B0"));

    // The flattening step exists only while a colour is set. Black is a real colour, so zeros
    // cannot mean "none"; three NaN components do.
    EXPECT_FALSE(processor.transparencyProcessor());
    processor.setColorForTransparentAreas(MVVector3{0, 0, 0});
    ASSERT_TRUE(processor.transparencyProcessor());
    EXPECT_TRUE(processor.transparencyProcessor()->inplace());
    const float nan = std::nanf("");
    processor.setColorForTransparentAreas(MVVector3{nan, nan, nan});
    EXPECT_FALSE(processor.transparencyProcessor());
}

// The editing pass against OpenCV's warp from the processor's own corners, and the inside test
// against the point-in-polygon test of the same quad.
TEST_F(QVCropAndPerspectiveProcessorTest, PerspectivePassAndInsideTestMatchOpenCV) {
    const cv::Mat photo = perspectivePhoto({160, 120});
    QVCropAndPerspectiveProcessor processor(MVTexture::textureWithImage(photo), 0);
    processor.setPerspectiveHorizontal(0.2);
    processor.setPerspectiveVertical(-0.12);
    processor.setRotationAngle(0.15);
    processor.process();
    const cv::Mat expected = warpedByOpenCV(photo, *processor.perspectiveProcessor(), {160, 120});
    const auto [largest, mean] = interiorDifference(processor.outputTexture()->image(), expected);
    EXPECT_LE(largest, 24);
    EXPECT_LE(mean, 2.0);

    const auto& p = *processor.perspectiveProcessor();
    // Listed around the outline, unlike the row-by-row order used for the warp, which would make a
    // self-crossing polygon here.
    const std::vector<cv::Point2f> quad = {{p.topLeft().x * 160, p.topLeft().y * 120},
                                           {p.topRight().x * 160, p.topRight().y * 120},
                                           {p.bottomRight().x * 160, p.bottomRight().y * 120},
                                           {p.bottomLeft().x * 160, p.bottomLeft().y * 120}};
    int checked = 0;
    // The fractional steps vary where the samples fall within a pixel. They give 33 rows of 49
    // points, 1617 in all, of which more than 1000 must remain after the skip below.
    for (double y = 0.5; y < 120; y += 3.7)
        for (double x = 0.5; x < 160; x += 3.3) {
            const double distance = cv::pointPolygonTest(quad, cv::Point2f(x, y), true);
            // This close to an edge, rounding alone can decide the side. The signed distance is
            // positive inside the quad.
            if (std::abs(distance) < 0.05) continue;
            EXPECT_EQ(processor.isPointInTexture({x, y}), distance > 0) << x << ", " << y;
            ++checked;
        }
    EXPECT_GT(checked, 1000);
}

// Turned by 15 degrees in fit mode, the picture no longer covers its whole frame, so each corner
// of the rectangle has to be tested against the picture and not just the frame.
TEST_F(QVCropAndPerspectiveProcessorTest, ResetKeepsTheRectangleOnTheTransformedPicture) {
    QVCropAndPerspectiveProcessor processor(MVTexture::byteRGBATextureWithSize({400, 300}), 0);
    processor.setRotationAngle(M_PI / 12);
    processor.process();
    for (std::uint64_t preset : {std::uint64_t{QVCropRatioFree}, std::uint64_t{QVCropRatio3x2}}) {
        SCOPED_TRACE(preset);
        processor.setRatioPreset(QVCropRatio(preset));
        processor.resetCropRectangle();
        const MVRect r = processor.cropRectangle();
        for (pf::Point corner : {processor.topLeft(), processor.topRight(), processor.bottomLeft(),
                                 processor.bottomRight()})
            EXPECT_TRUE(processor.isPointInTexture(corner)) << corner.x << ", " << corner.y;
        // Grown well beyond the minimum square of 80.
        EXPECT_GT(r.width * r.height, 4 * 80 * 80);
        if (preset == QVCropRatio3x2) {
            EXPECT_NEAR(r.width / r.height, 1.5, 0.05);
        }
    }
}

// Accept: straightened by 10° in fill mode, cropped, at full resolution, against OpenCV's warp of
// the photo and the same region.
TEST_F(QVCropAndPerspectiveProcessorTest, FinalPassMatchesOpenCVAndRespectsTheLargestTexture) {
    const cv::Mat photo = perspectivePhoto({240, 160});
    QVCropAndPerspectiveProcessor processor(MVTexture::textureWithImage(photo), 1);
    processor.setRotationAngle(10 * M_PI / 180);
    processor.process();
    processor.setCropRectangle({40, 30, 120, 90});
    ASSERT_TRUE(processor.finishCrop().ok());
    const cv::Size2d finalSize = processor.intermediateTexture()->size();
    // The final pass is larger or smaller than the editing size, and the rectangle was set in
    // editing pixels, so it is scaled by the mean of both axes.
    const double k = (finalSize.width / 240 + finalSize.height / 160) / 2;
    // The corners are normalised, so those from the editing pass also serve at the final size.
    // After finishCrop the intermediate texture has the whole warped picture's size and the output
    // holds the crop.
    const cv::Mat full = warpedByOpenCV(photo, *processor.perspectiveProcessor(), cv::Size(finalSize));
    // Whole pixels as the engine crop rounds them: round(x + width) − round(x).
    const cv::Rect region(std::lround(40 * k), std::lround(30 * k), std::lround(160 * k) - std::lround(40 * k),
                          std::lround(120 * k) - std::lround(30 * k));
    const cv::Mat result = processor.outputTexture()->image();
    ASSERT_EQ(result.size(), region.size());
    const auto [largest, mean] = interiorDifference(result, full(region).clone());
    EXPECT_LE(largest, 24);
    EXPECT_LE(mean, 2.0);

    // Scaled down so that the longer side is the largest texture.
    context->setMaxTextureSize(100);
    QVCropAndPerspectiveProcessor limited(MVTexture::textureWithImage(photo), 0);
    limited.setRotationAngle(0.3);
    limited.process();
    EXPECT_EQ(limited.finalPassSize(100).width, 100);
    ASSERT_TRUE(limited.finishCrop().ok());
    EXPECT_EQ(std::max(limited.intermediateTexture()->size().width, limited.intermediateTexture()->size().height), 100);
}

// An accept whose full-size texture the context cannot make is an error that leaves the editing
// state (rectangle, working output, applyCrop off) as it was, with nothing partial handed out.
TEST_F(QVCropAndPerspectiveProcessorTest, AcceptThatCannotMakeItsTextureFailsAndKeepsEditing) {
    // A thin strip turned in fit mode shrinks a lot, so its final pass is far larger than the
    // context makes once the size limit that would scale it down is lifted.
    QVCropAndPerspectiveProcessor processor(MVTexture::byteRGBATextureWithSize({4000, 2}), 0);
    processor.setRotationAngle(0.3);
    processor.process();
    // Taken before the failing call, for comparison afterwards.
    const MVRect rect = processor.cropRectangle();
    const cv::Size2d editingSize = processor.outputTexture()->size();
    context->setMaxTextureSize(1 << 20);
    // Makes sure that the requested size really is huge; otherwise the failure expected next would
    // prove nothing.
    ASSERT_GT(processor.finalPassSize(1 << 20).width, 16384);
    const pf::Status status = processor.finishCrop();
    ASSERT_FALSE(status.ok());
    EXPECT_CONTAINS(status.error().localizedDescription(), "The cropped photo could not be made");
    EXPECT_FALSE(processor.applyCrop());
    ASSERT_TRUE(processor.outputTexture());
    // While editing, both accessors return the same texture, so equality here shows that no
    // separate crop output was left behind.
    EXPECT_EQ(processor.outputTexture(), processor.intermediateTexture());
    EXPECT_EQ(processor.outputTexture()->size(), editingSize);
    EXPECT_EQ(processor.cropRectangle(), rect);
}

// A stored rectangle from before a turn (landscape, now out of the portrait bounds) falls back to
// the default; one that fits is restored exactly.
TEST_F(QVCropAndPerspectiveProcessorTest, RestoringTheModelReprocessesBeforeTheRectangle) {
    QVCropAndPerspectiveProcessor processor(MVTexture::byteRGBATextureWithSize({400, 300}), 1);
    // Starting from the processor's own model keeps the other entries valid; only the turn and the
    // rectangle change.
    pf::Dictionary model = processor.inputModel();
    model.set(pf::Value("rotations"), pf::Value(std::int64_t{1}));
    model.set(pf::Value("cropRectangle"), valueWithMVRect({10, 20, 280, 100}));
    processor.setInputModel(model);
    // No process() call comes before this: restoring the model has already turned 400 by 300 into
    // 300 by 400. The rectangle ends at 290 across and 120 down, inside those bounds.
    EXPECT_EQ(processor.size(), (pf::Size{300, 400}));
    const MVRect exact = processor.cropRectangle();
    EXPECT_NEAR(exact.x, 10, 1e-3);
    EXPECT_NEAR(exact.width, 280, 1e-3);
    EXPECT_NEAR(exact.height, 100, 1e-3);

    // 400 across exceeds the turned width of 300. The default is the full turned frame, not the
    // 280 by 100 rectangle restored just before.
    model.set(pf::Value("cropRectangle"), valueWithMVRect({0, 0, 400, 300}));
    processor.setInputModel(model);
    const MVRect fallback = processor.cropRectangle();
    EXPECT_NEAR(fallback.width, 300, 1e-3);
    EXPECT_NEAR(fallback.height, 400, 1e-3);
}

}  // namespace QVCropAndPerspectiveProcessorTest_
}  // namespace
