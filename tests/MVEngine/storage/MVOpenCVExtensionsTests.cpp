#include "MVEngine/storage/MVOpenCVExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVException.h"

namespace {

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}
float floatOf(std::uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

TEST(MVHalfFloat, ConversionsFollowTheTableMethod) {
    struct Case {
        float value;
        std::uint16_t half;
    } cases[] = {
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {65504.0f, 0x7BFF},               // the largest half
        {65520.0f, 0x7BFF},               // dropped bits round toward zero
        {70000.0f, 0x7C00},               // too large: infinity
        {std::ldexp(1.0f, -24), 0x0001},  // the smallest subnormal
        {std::ldexp(1.0f, -25), 0x0000},  // below it: zero
        {std::ldexp(1.5f, -15), 0x0300},  // a subnormal with a fraction
        {0.1f, 0x2E66},                   // truncated, not rounded (nearest is 0x2E66 too)
        {1.0009765f, 0x3C00},             // just under 1 + 2^-10: truncated to 1
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {-std::numeric_limits<float>::infinity(), 0xFC00},
    };
    for (const Case& c : cases) EXPECT_EQ(MVHalfFromFloat(c.value), c.half) << c.value;
    EXPECT_EQ(MVHalfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x7E00, 0x7E00);
    // A NaN whose payload lies only in the dropped bits becomes infinity.
    EXPECT_EQ(MVHalfFromFloat(floatOf(0x7F800001)), 0x7C00);

    // Half to float is exact for every half.
    for (std::uint32_t half = 0; half < 0x10000; ++half) {
        float value = MVFloatFromHalf(static_cast<std::uint16_t>(half));
        if (std::isnan(value)) continue;
        ASSERT_EQ(MVHalfFromFloat(value), half) << std::hex << half;
    }
    EXPECT_EQ(bitsOf(MVFloatFromHalf(0x0001)), bitsOf(std::ldexp(1.0f, -24)));
}

TEST(MVConvertMat, ChannelsThenDepth) {
    cv::Mat rgba(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    cv::Mat red;
    MVConvertMat(rgba, &red, CV_8UC1);
    EXPECT_EQ(red.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(red != 1), 0);
    cv::Mat widened;
    MVConvertMat(red, &widened, CV_8UC2);
    EXPECT_EQ(widened.at<cv::Vec2b>(1, 2), cv::Vec2b(1, 0));

    cv::Mat floats(2, 2, CV_32FC4, cv::Scalar(0.5, -2, 65504, 1));
    cv::Mat halves;
    MVConvertMat(floats, &halves, CV_16UC2);
    ASSERT_EQ(halves.type(), CV_16UC2);
    EXPECT_EQ(halves.at<cv::Vec2w>(1, 1), cv::Vec2w(0x3800, 0xC000));
    cv::Mat copy;
    MVConvertMat(floats, &copy, CV_32FC4);
    EXPECT_EQ(cv::norm(copy, floats, cv::NORM_INF), 0);
    EXPECT_NE(copy.data, floats.data);
    EXPECT_THROW(MVConvertMat(floats, &floats, CV_16UC4), MVInternalInconsistencyException);
    EXPECT_THROW(MVConvertMat(rgba, &copy, CV_32FC4), MVInternalInconsistencyException);
}

TEST(MVPixelValueFromImage, ReadsTheFourTexturePixelTypes) {
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(2, 2, CV_8UC1, cv::Scalar(255)), 1, 1), (MVVector4{1, 0, 0, 0}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_32FC1, cv::Scalar(-3.5)), 0, 0), (MVVector4{-3.5f, 0, 0, 0}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(255, 0, 51, 255)), 0, 0),
              (MVVector4{1, 0, 0.2f, 1}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_32FC4, cv::Scalar(1, 2, 3, 4)), 0, 0), (MVVector4{1, 2, 3, 4}));
    try {
        MVPixelValueFromImage(cv::Mat(1, 1, CV_8UC3), 0, 0);
        ADD_FAILURE() << "a three-channel matrix was read";
    } catch (const MVInvalidArgumentException& e) {
        EXPECT_NE(e.reason().find("Unsupported matrix type: 16"), std::string::npos);
    }
}

TEST(MVImage, SharesOrCopiesItsMatrix) {
    cv::Mat pixels(3, 5, CV_8UC4, cv::Scalar(1, 1, 1, 1));
    auto shared = MVImage::imageWithMat(pixels, false);
    auto copied = MVImage::imageWithMat(pixels, true);
    pixels.setTo(cv::Scalar(9, 9, 9, 9));
    EXPECT_EQ(shared->mat().at<cv::Vec4b>(0, 0)[0], 9);
    EXPECT_EQ(copied->mat().at<cv::Vec4b>(0, 0)[0], 1);
    EXPECT_EQ(shared->size(), cv::Size2d(5, 3));
    EXPECT_EQ(shared->depth(), MVImageDepthRGBA);
    EXPECT_EQ(MVImage::imageWithMat(cv::Mat(1, 1, CV_8UC1), false)->depth(), MVImageDepthGray);
    EXPECT_THROW(MVImage::imageWithMat(cv::Mat(1, 1, CV_8UC2), false)->depth(), MVInternalInconsistencyException);
}

}  // namespace
