/*
 * Checks how pf::Image wraps an OpenCV matrix: which matrices it accepts, that it shares their
 * pixels instead of copying, and how an orientation turns stored pixels upright. Sizes are those
 * of the upright image divided by the scale, so both scale and orientation matter to them.
 */
#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include "platform/graphics/GraphicsError.h"
#include "platform/graphics/Image.h"

namespace {

using pf::Image;
using pf::ImageOrientation;

TEST(Image, SharesTheMatrixPixels) {
    cv::Mat big(20, 30, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    // A window of 10 x 8 pixels into a wider matrix: its rows hold 40 bytes but lie 120 bytes
    // apart. Code that assumed packed rows would read the wrong pixels.
    const cv::Mat roi = big(cv::Rect(5, 6, 10, 8));
    auto image = Image::withMat(roi, 2, ImageOrientation::Up);
    ASSERT_TRUE(image.ok()) << image.error().debugDescription();
    EXPECT_EQ((*image)->mat().data, roi.data) << "no copy";
    EXPECT_EQ((*image)->mat().step[0], big.step[0]) << "the sub-matrix's row step is kept";
    EXPECT_EQ((*image)->format(), pf::BitmapFormat::RGBA8);
    EXPECT_EQ((*image)->uprightMat().data, roi.data) << "upright pixels of an Up image are the same pixels";
    // 10 x 8 pixels at scale 2 make 5 x 4.
    EXPECT_EQ((*image)->size(), (pf::Size{5, 4}));

    // Stored as 3 rows of 7, thus 7 wide and 3 high before the turn.
    auto grey = Image::withMat(cv::Mat(3, 7, CV_8UC1, cv::Scalar(9)), 1, ImageOrientation::Left);
    ASSERT_TRUE(grey.ok());
    EXPECT_EQ((*grey)->format(), pf::BitmapFormat::Gray8);
    EXPECT_EQ((*grey)->size(), (pf::Size{3, 7})) << "a quarter turn exchanges width and height";
}

// Pixel types other than the supported ones give a format error; an empty matrix or a scale that
// is not a positive number gives an argument error. NaN has its own row because a plain test for
// scale <= 0 is false for it.
TEST(Image, RefusesWhatItCannotHold) {
    struct Case {
        cv::Mat mat;
        double scale;
        long code;
    };
    const Case cases[] = {
        {cv::Mat(2, 2, CV_8UC3), 1, pf::GraphicsErrorUnsupportedFormat},
        {cv::Mat(2, 2, CV_32FC4), 1, pf::GraphicsErrorUnsupportedFormat},
        {cv::Mat(0, 0, CV_8UC4), 1, pf::GraphicsErrorInvalidArgument},
        {cv::Mat(2, 2, CV_8UC4), 0, pf::GraphicsErrorInvalidArgument},
        {cv::Mat(2, 2, CV_8UC4), -1, pf::GraphicsErrorInvalidArgument},
        {cv::Mat(2, 2, CV_8UC4), NAN, pf::GraphicsErrorInvalidArgument},
    };
    for (const auto& c : cases) {
        auto image = Image::withMat(c.mat, c.scale);
        ASSERT_FALSE(image.ok());
        EXPECT_EQ(image.error().domain(), pf::GraphicsErrorDomain);
        EXPECT_EQ(image.error().code(), c.code) << image.error().debugDescription();
    }
}

TEST(Image, OrientationsTurnThePixelsUpright) {
    // Stored 2 rows × 3 columns:   1 2 3
    //                              4 5 6
    const cv::Mat stored = (cv::Mat_<std::uint8_t>(2, 3) << 1, 2, 3, 4, 5, 6);
    // The six pixels all differ, so the eight orientations have eight different results and no two
    // can be confused. Left, for example, turns the stored image a quarter counterclockwise: the
    // right column 3 6 becomes the top row.
    struct Case {
        ImageOrientation orientation;
        cv::Mat upright;
    };
    const Case cases[] = {
        {ImageOrientation::Up, (cv::Mat_<std::uint8_t>(2, 3) << 1, 2, 3, 4, 5, 6)},
        {ImageOrientation::Down, (cv::Mat_<std::uint8_t>(2, 3) << 6, 5, 4, 3, 2, 1)},
        {ImageOrientation::Left, (cv::Mat_<std::uint8_t>(3, 2) << 3, 6, 2, 5, 1, 4)},
        {ImageOrientation::Right, (cv::Mat_<std::uint8_t>(3, 2) << 4, 1, 5, 2, 6, 3)},
        {ImageOrientation::UpMirrored, (cv::Mat_<std::uint8_t>(2, 3) << 3, 2, 1, 6, 5, 4)},
        {ImageOrientation::DownMirrored, (cv::Mat_<std::uint8_t>(2, 3) << 4, 5, 6, 1, 2, 3)},
        {ImageOrientation::LeftMirrored, (cv::Mat_<std::uint8_t>(3, 2) << 1, 4, 2, 5, 3, 6)},
        {ImageOrientation::RightMirrored, (cv::Mat_<std::uint8_t>(3, 2) << 6, 3, 5, 2, 4, 1)},
    };
    for (const auto& c : cases) {
        auto image = Image::withMat(stored, 1, c.orientation);
        ASSERT_TRUE(image.ok());
        const cv::Mat upright = (*image)->uprightMat();
        // Must hold before the comparison below, which needs matrices of equal size.
        ASSERT_EQ(upright.size(), c.upright.size()) << static_cast<int>(c.orientation);
        // The matrix comparison marks differing pixels with a non-zero value, so a count of zero
        // means the images are identical.
        EXPECT_EQ(cv::countNonZero(upright != c.upright), 0) << static_cast<int>(c.orientation);
        EXPECT_EQ((*image)->size().width, upright.cols) << static_cast<int>(c.orientation);
    }
}

}  // namespace
