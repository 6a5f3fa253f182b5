/*
 * Checks a GPU pass that draws one photo into one cell of a collage, by building the same picture
 * on the CPU with OpenCV and comparing pixels. The fixture renders a map of two cells, and the
 * byte a pixel holds in that map decides whether the photo or the input shows there. Processor and
 * CPU reference both read this map, so it has to be rendered before either is used. Parameters are
 * set before process(), and the result is read back from the output texture.
 */
#include "app/features/compose/collage/QVCollageSingleImageProcessor.h"

#include <gtest/gtest.h>

#include <numbers>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "MVKit/MVQuad.h"
#include "MVKit/MVRotatedRect.h"
#include "app/features/compose/collage/QVCollageMaskProcessor.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace collage_single_image_tests {

// Cell n is byte 10 * n in the map, so neighbouring keys lie 10/255, about 0.039, apart. A
// tolerance of 0.02 accepts bytes up to 5 away (0.0196) and rejects 6 (0.0235), so one cell's key
// never matches the other's byte.
constexpr double kTolerance = 0.02;

// The conversion adds an alpha of 255, so the photo is opaque. If the fixture can't be read,
// imread returns an empty Mat and cvtColor throws.
cv::Mat rgbaPhoto(cv::Size size) {
    cv::Mat bgr = cv::imread(qvtest::fixturePath("photos/building.jpg").string());
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, cv::COLOR_BGR2RGBA);
    cv::resize(rgba, rgba, size, 0, 0, cv::INTER_AREA);
    return rgba;
}

// The pass's definition on the CPU: outside the cell the input, inside it the placed photo veiled
// towards the colour by alpha.
cv::Mat referenceOutput(const cv::Mat& input, const cv::Mat& placed, const cv::Mat& map, double key, double alpha,
                        cv::Vec3d color) {
    cv::Mat out = input.clone();
    for (int y = 0; y < input.rows; ++y)
        for (int x = 0; x < input.cols; ++x) {
            // The match is strict, as a difference equal to the tolerance counts as outside. With
            // the key of cell 1, byte 10 differs by 0 and is drawn, while byte 0 differs by 0.039
            // and keeps the input.
            if (std::abs(map.at<uchar>(y, x) / 255.0 - key) >= kTolerance) continue;
            const cv::Vec4b p = placed.at<cv::Vec4b>(y, x);
            cv::Vec4b& o = out.at<cv::Vec4b>(y, x);
            // With alpha 0.6 and a colour channel of 0.2, a photo value of 100 becomes 40 + 30.6,
            // rounded to 71.
            for (int c = 0; c < 3; ++c) o[c] = cv::saturate_cast<uchar>(p[c] * (1 - alpha) + 255 * color[c] * alpha);
            // Alpha is veiled towards 255 whatever the colour, so an opaque photo stays opaque.
            o[3] = cv::saturate_cast<uchar>(p[3] * (1 - alpha) + 255 * alpha);
        }
    return out;
}

// The photo warped by cv::warpAffine onto the rotated rectangle's corners, over the colour.
cv::Mat warpedPhoto(const cv::Mat& photo, const MVRotatedRect& rect, cv::Size size, cv::Vec3d color) {
    // Three corners fix an affine map. Top-left, top-right and bottom-left go to v0, v1 and v3,
    // and v2 follows because the target is a rectangle.
    const cv::Point2f src[3] = {{0, 0}, {float(photo.cols), 0}, {0, float(photo.rows)}};
    const cv::Point2f dst[3] = {{float(rect.v0().x), float(rect.v0().y)},
                                {float(rect.v1().x), float(rect.v1().y)},
                                {float(rect.v3().x), float(rect.v3().y)}};
    // The matrix leads from photo to canvas, and warpAffine inverts it itself. For a plain scaling
    // of 1.3 the correction below adds 0.5 * 1.3 - 0.5 = 0.15 to each offset; at scaling 1 it adds
    // nothing.
    cv::Mat m = cv::getAffineTransform(src, dst);
    // OpenCV puts pixel centres on whole coordinates, texture sampling half a pixel further on.
    for (int r = 0; r < 2; ++r)
        m.at<double>(r, 2) += 0.5 * (m.at<double>(r, 0) + m.at<double>(r, 1)) - 0.5;
    cv::Mat out;
    cv::warpAffine(photo, out, m, size, cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar(255 * color[0], 255 * color[1], 255 * color[2], 255));
    return out;
}

class QVCollageSingleImageProcessorTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The two quads overlap in the triangle (200, 0), (200, 240), (170, 240). Which cell owns
        // those pixels is read from the map, never worked out from the quads.
        quads = {MVQuad::quadFromRect(pf::Rect::make(0, 0, 200, 240)),
                 std::make_shared<MVQuad>(MVQuadCorners{{{200, 0}, {320, 0}, {320, 240}, {170, 240}}})};
        masks = std::make_shared<QVCollageMaskProcessor>(MVTexture::byteRedTextureWithSize(cv::Size2d(320, 240)), quads);
        // The map has to be rendered before it is read back on the next line.
        masks->process();
        map = masks->mappingTexture()->image();
        // cv::Mat takes rows first, so 240 by 320 here is the same size as Size2d(320, 240) for
        // the textures. The flat colour makes any stray write outside a cell show up.
        inputImage = cv::Mat(240, 320, CV_8UC4, cv::Scalar(10, 200, 30, 255));
        input = MVTexture::textureWithImage(inputImage);
        output = MVTexture::byteRGBATextureWithSize(cv::Size2d(320, 240));
    }

    // Processors made here share the fixture's input and output, so a later process() in the same
    // test replaces the earlier result.
    std::shared_ptr<QVCollageSingleImageProcessor> processorForCell(int cell, const cv::Mat& photoImage) {
        return std::make_shared<QVCollageSingleImageProcessor>(input, MVTexture::textureWithImage(photoImage),
                                                               cell * masks->imageMappingKey(), kTolerance,
                                                               masks->mappingTexture(), output);
    }

    // Pixels farther than two pixels from a cell edge or the photo's outline.
    cv::Mat interior(const MVRotatedRect& rect) const {
        cv::Mat edges, border = cv::Mat::zeros(240, 320, CV_8UC1);
        // Bytes of neighbouring cells differ by 10, which is well above thresholds of 1.
        cv::Canny(map, edges, 1, 1);
        std::vector<cv::Point> outline{{int(rect.v0().x), int(rect.v0().y)}, {int(rect.v1().x), int(rect.v1().y)},
                                       {int(rect.v2().x), int(rect.v2().y)}, {int(rect.v3().x), int(rect.v3().y)}};
        cv::polylines(border, std::vector<std::vector<cv::Point>>{outline}, true, cv::Scalar(255), 1);
        cv::Mat excluded = edges | border;
        // An empty kernel means 3 × 3, and two iterations widen the excluded lines by two pixels
        // on each side.
        cv::dilate(excluded, excluded, cv::Mat(), {-1, -1}, 2);
        return excluded == 0;
    }

    std::vector<std::shared_ptr<const MVQuad>> quads;
    std::shared_ptr<QVCollageMaskProcessor> masks;
    cv::Mat map, inputImage;
    std::shared_ptr<MVTexture> input, output;
};

// A turned, scaled photo in the slanted cell: the placed photo is cv::warpAffine of the photo by
// the same rotated rectangle, cut by cv::inRange of the cell map; the rest is the input.
TEST_F(QVCollageSingleImageProcessorTest, MatchesWarpAffineMaskedByTheCellMap) {
    const cv::Mat photo = rgbaPhoto({160, 120});
    struct Case {
        pf::Point translation;
        double scaling, rotation, alpha;
        cv::Vec3d color;
    };
    const Case cases[] = {
        {{0, 0}, 1, 0, 0, {0, 0, 0}},                        // top-left at the collage origin
        {{170, 60}, 1.3, std::numbers::pi / 7, 0, {1, 1, 1}},  // leaves part of the cell to the colour
        {{180, 40}, 0.8, -0.4, 0.6, {0.2, 0.4, 0.9}},          // veiled as the dragged photo's own cell
    };
    for (const auto& c : cases) {
        // The case at x = 0 tests the left cell; those at 170 and 180 test the slanted one.
        const int cell = c.translation.x == 0 ? 0 : 1;
        auto processor = processorForCell(cell, photo);
        processor->setImageTranslation(c.translation);
        processor->setImageScaling(c.scaling);
        processor->setImageRotation(c.rotation);
        processor->setAlpha(c.alpha);
        processor->setBackgroundColor({float(c.color[0]), float(c.color[1]), float(c.color[2])});
        processor->process();
        // Built from the same size, translation, scaling and rotation as the processor was given,
        // so both sides place the photo alike.
        auto rect = MVRotatedRect::rectWithSize({160, 120}, c.translation, c.scaling, c.rotation);
        cv::Mat placed = warpedPhoto(photo, *rect, {320, 240}, c.color);
        cv::Mat expected = referenceOutput(inputImage, placed, map, cell * masks->imageMappingKey(), c.alpha, c.color);
        cv::Mat actual = output->image();
        cv::Mat inCell;
        cv::inRange(map, cv::Scalar(10 * cell), cv::Scalar(10 * cell), inCell);
        // With an empty cell the comparisons below would prove nothing about the photo.
        ASSERT_GT(cv::countNonZero(inCell), 1000);
        cv::Mat diff;
        cv::absdiff(actual, expected, diff);
        // Pixels near an edge are set to zero difference, since the two rasterisers may disagree
        // there.
        diff.setTo(cv::Scalar::all(0), ~interior(*rect));
        // Bilinear sampling on the GPU and in OpenCV differ by rounding only.
        EXPECT_LE(cv::norm(diff, cv::NORM_INF), 6) << c.translation.x << " " << c.rotation;
        EXPECT_LT(cv::mean(diff)[0] + cv::mean(diff)[1] + cv::mean(diff)[2], 0.5);
        // Outside the cell the input is kept exactly.
        cv::Mat outside;
        // No seam is left out this time: right up to the cell's edge the input must come through
        // bit for bit.
        cv::absdiff(actual, inputImage, outside);
        outside.setTo(cv::Scalar::all(0), inCell);
        EXPECT_EQ(cv::norm(outside, cv::NORM_INF), 0);
    }
}

// A key that no pixel holds leaves the output equal to the input; chaining two cells keeps the
// first cell's photo.
TEST_F(QVCollageSingleImageProcessorTest, UnmatchedKeysAndChains) {
    // The key used first, 70/255, is 60 levels from the nearest byte in the map, 10, and so far
    // outside the tolerance. Scaling by 20 makes the photo 1000 pixels a side, larger than the
    // canvas, so a wrong match could not go unseen.
    const cv::Mat photo(50, 50, CV_8UC4, cv::Scalar(255, 0, 0, 255));
    auto none = std::make_shared<QVCollageSingleImageProcessor>(input, MVTexture::textureWithImage(photo), 7 * 10.0 / 255,
                                                                kTolerance, masks->mappingTexture(), output);
    none->setImageScaling(20);
    none->process();
    cv::Mat diff;
    cv::absdiff(output->image(), inputImage, diff);
    EXPECT_EQ(cv::norm(diff, cv::NORM_INF), 0);

    auto first = processorForCell(0, photo);
    first->setImageScaling(20);
    first->process();
    // The first result is the input here, so a separate output is needed: the constructor refuses
    // one texture for both.
    auto second = std::make_shared<QVCollageSingleImageProcessor>(
        output, MVTexture::textureWithImage(cv::Mat(50, 50, CV_8UC4, cv::Scalar(0, 0, 255, 255))), masks->imageMappingKey(),
        kTolerance, masks->mappingTexture(), MVTexture::byteRGBATextureWithSize(cv::Size2d(320, 240)));
    second->setImageScaling(20);
    second->setImageTranslation({200, 100});
    second->process();
    cv::Mat chained = second->outputTexture()->image();
    // Mat indices are row, then column: the first pixel is in the left cell, the second at x =
    // 290, y = 120 in the right one.
    EXPECT_EQ(chained.at<cv::Vec4b>(100, 100), cv::Vec4b(255, 0, 0, 255));
    EXPECT_EQ(chained.at<cv::Vec4b>(120, 290), cv::Vec4b(0, 0, 255, 255));
}

// The constructor refuses an output that is also the input, and an output or map whose size
// differs from the input's. Setters refuse an alpha above 1, a negative scaling and a colour
// channel above 1.
TEST_F(QVCollageSingleImageProcessorTest, ParameterAssertions) {
    auto photo = MVTexture::byteRGBATextureWithSize(cv::Size2d(4, 4));
    EXPECT_NE(gputest::reasonOf<MVInvalidArgumentException>([&] {
                  QVCollageSingleImageProcessor(input, photo, 0, kTolerance, masks->mappingTexture(), input);
              }).find("input != output"),
              std::string::npos);
    EXPECT_THROW(QVCollageSingleImageProcessor(input, photo, 0, kTolerance, masks->mappingTexture(),
                                               MVTexture::byteRGBATextureWithSize(cv::Size2d(8, 8))),
                 MVInvalidArgumentException);
    EXPECT_THROW(QVCollageSingleImageProcessor(input, photo, 0, kTolerance,
                                               MVTexture::byteRedTextureWithSize(cv::Size2d(8, 8)), output),
                 MVInvalidArgumentException);
    auto processor = processorForCell(0, cv::Mat(4, 4, CV_8UC4, cv::Scalar::all(0)));
    EXPECT_THROW(processor->setAlpha(1.5), MVInvalidArgumentException);
    EXPECT_THROW(processor->setImageScaling(-1), MVInvalidArgumentException);
    EXPECT_THROW(processor->setBackgroundColor({0, 2, 0}), MVInvalidArgumentException);
    EXPECT_EQ(processor->imageTranslation(), (pf::Point{0, 0}));
}

}  // namespace collage_single_image_tests
}  // namespace
