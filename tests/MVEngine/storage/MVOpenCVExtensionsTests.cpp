/*
 * Pins down the numeric behaviour of the OpenCV helpers with literal bit patterns and small
 * matrices. Half floats come first, because later tests build inputs and expected values with
 * MVHalfFromFloat and treat CV_16U matrices as holding half-float bits, not integers. The matrix
 * tests then cover channel selection, depth scaling and the refusal to write in place, followed by
 * Gaussian generation, loading from a bundle, reading single pixels and MVImage's sharing of
 * pixels. The tests share no state, and the bundle test keeps its files in its own temporary
 * directory.
 */
#include "MVEngine/storage/MVOpenCVExtensions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVError.h"
#include "MVKit/MVException.h"
#include "tests/support/TestSupport.h"

#include <opencv2/imgcodecs.hpp>

namespace {

// Copies the bytes with memcpy, since reading a float through an integer pointer would be
// undefined behaviour. Comparing bits also tells 0.0f from -0.0f, which compare equal as floats.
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
    // The mask keeps the five exponent bits and the top fraction bit, so the sign and the rest of
    // the NaN payload may vary. The half has room for the top 10 of the 23 fraction bits; the 13
    // below are dropped.
    EXPECT_EQ(MVHalfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x7E00, 0x7E00);
    // A NaN whose payload lies only in the dropped bits becomes infinity.
    EXPECT_EQ(MVHalfFromFloat(floatOf(0x7F800001)), 0x7C00);

    // Half to float is exact for every half.
    for (std::uint32_t half = 0; half < 0x10000; ++half) {
        // The counter is 32 bits wide because a 16-bit one would wrap to 0 before reaching 0x10000
        // and the loop would not end. The cast loses nothing inside the loop.
        float value = MVFloatFromHalf(static_cast<std::uint16_t>(half));
        // NaN patterns are left out of the round trip. Both infinities stay in, since isnan is
        // false for them.
        if (std::isnan(value)) continue;
        // ASSERT stops at the first bad pattern instead of reporting up to 65536 failures.
        ASSERT_EQ(MVHalfFromFloat(value), half) << std::hex << half;
    }
    // 2^-24 is subnormal as a half but normal as a float, so the conversion has to renormalise it.
    EXPECT_EQ(bitsOf(MVFloatFromHalf(0x0001)), bitsOf(std::ldexp(1.0f, -24)));
}

TEST(MVConvertMat, ChannelsThenDepth) {
    cv::Mat rgba(2, 3, CV_8UC4, cv::Scalar(1, 2, 3, 4));
    cv::Mat red;
    // Narrowing keeps the first channel. The comparison below yields a mask that is nonzero where
    // a pixel differs, so a count of 0 means that every pixel is 1.
    MVConvertMat(rgba, &red, CV_8UC1);
    EXPECT_EQ(red.type(), CV_8UC1);
    EXPECT_EQ(cv::countNonZero(red != 1), 0);
    cv::Mat widened;
    // Widening fills the added channel with 0; the checks on float RGBA below show that alpha gets
    // no special value either.
    MVConvertMat(red, &widened, CV_8UC2);
    EXPECT_EQ(widened.at<cv::Vec2b>(1, 2), cv::Vec2b(1, 0));

    cv::Mat floats(2, 2, CV_32FC4, cv::Scalar(0.5, -2, 65504, 1));
    cv::Mat halves;
    // Both steps happen in one call: four channels become two, then 0.5 and -2 become the halves
    // 0x3800 and 0xC000.
    MVConvertMat(floats, &halves, CV_16UC2);
    ASSERT_EQ(halves.type(), CV_16UC2);
    EXPECT_EQ(halves.at<cv::Vec2w>(1, 1), cv::Vec2w(0x3800, 0xC000));
    cv::Mat copy;
    // Even when the type already matches, the result gets its own buffer, so writing to one matrix
    // does not change the other.
    MVConvertMat(floats, &copy, CV_32FC4);
    EXPECT_EQ(cv::norm(copy, floats, cv::NORM_INF), 0);
    EXPECT_NE(copy.data, floats.data);
    EXPECT_THROW(MVConvertMat(floats, &floats, CV_16UC4), MVInternalInconsistencyException);
}

TEST(MVConvertMat, DepthsConvertAsTheTableSays) {
    // 8-bit gray to float RGBA: channels first at 8 bits, then scaled.
    cv::Mat gray = (cv::Mat_<std::uint8_t>(1, 2) << 51, 255), rgba;
    // 51 / 255 is 0.2 and 255 / 255 is 1. The three added channels, alpha included, stay 0.
    MVConvertMat(gray, &rgba, CV_32FC4);
    EXPECT_FLOAT_EQ(rgba.at<cv::Vec4f>(0, 0)[0], 0.2f);
    EXPECT_EQ(rgba.at<cv::Vec4f>(0, 0)[3], 0.0f);
    EXPECT_EQ(rgba.at<cv::Vec4f>(0, 1), cv::Vec4f(1, 0, 0, 0));
    // Float RGBA to 8-bit gray: the first channel times 255, rounded and clamped.
    cv::Mat floats(1, 3, CV_32FC4), bytes;
    // The 9s would clamp to 255 if a channel other than the first were read or mixed in.
    floats.at<cv::Vec4f>(0, 0) = {0.5f, 9, 9, 9};
    floats.at<cv::Vec4f>(0, 1) = {2, 0, 0, 0};
    floats.at<cv::Vec4f>(0, 2) = {-1, 0, 0, 0};
    // 0.5 * 255 is 127.5 and becomes 128; 2 and -1 lie outside the byte range and end at 255 and
    // 0.
    MVConvertMat(floats, &bytes, CV_8UC1);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 0), 128);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 1), 255);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 2), 0);
    // Halves to bytes: 127.5 ties to even, clamped at both ends.
    cv::Mat halves = (cv::Mat_<std::uint16_t>(1, 4) << MVHalfFromFloat(0.5f), MVHalfFromFloat(1.0f),
                      MVHalfFromFloat(-0.2f), MVHalfFromFloat(3.0f));
    MVConvertMat(halves, &bytes, CV_8UC1);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 0), 128);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 1), 255);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 2), 0);
    EXPECT_EQ(bytes.at<std::uint8_t>(0, 3), 255);
    // Halves to floats are exact; floats to halves truncate.
    cv::Mat back;
    MVConvertMat(halves, &back, CV_32FC1);
    EXPECT_EQ(back.at<float>(0, 0), 0.5f);
    cv::Mat one = (cv::Mat_<float>(1, 3) << 1.0009f, 65536.0f, 65504.0f), oneHalf;
    // 1.0009 is below 1 + 2^-10, the next half after 1, so it truncates to 1. 65536 is past the
    // largest half and becomes infinity, while 65504 fits exactly.
    MVConvertMat(one, &oneHalf, CV_16UC1);
    EXPECT_EQ(oneHalf.at<std::uint16_t>(0, 0), 0x3C00);
    EXPECT_EQ(oneHalf.at<std::uint16_t>(0, 1), 0x7C00);
    EXPECT_EQ(oneHalf.at<std::uint16_t>(0, 2), 0x7BFF);
    // Other depths to or from half are not conversions of this engine.
    cv::Mat ints(1, 1, CV_32SC1, cv::Scalar(1)), out;
    // A try block is used instead of EXPECT_THROW so that the reason can be checked as well. The
    // numbers in it are OpenCV depth codes: 4 is CV_32S and 2 is CV_16U.
    try {
        MVConvertMat(ints, &out, CV_16UC1);
        ADD_FAILURE() << "an integer matrix became half floats";
    } catch (const MVInternalInconsistencyException& e) {
        EXPECT_NE(e.reason().find("Unsupported half-float conversion: 4 to 2"), std::string::npos) << e.reason();
    }
    // Other pairs go through OpenCV unscaled.
    MVConvertMat(ints, &out, CV_8UC1);
    // With the float scaling this 1 would have become 255.
    EXPECT_EQ(out.at<std::uint8_t>(0, 0), 1);
    // The half steps refuse to write over their own input.
    cv::Mat aliased = halves;
    // Assigning a cv::Mat shares its pixels, so these are two Mat objects over one buffer, and
    // comparing the objects' addresses would not reveal the overlap.
    EXPECT_THROW(MVConvertHalfFloat(halves, &aliased, CV_32F), MVInvalidArgumentException);
}

// The smallest sizes are special. A 2 x 2 result is 1.0 throughout, with no zero border, while a 3
// x 3 result is zero throughout, its centre included.
TEST(MVCreateGaussianMat, SamplesAGaussianInsideZeroBorders) {
    cv::Mat small = MVCreateGaussianMat(cv::Size2d(2, 2), 0.4, true);
    EXPECT_EQ(cv::countNonZero(small != 0x3C00), 0);
    cv::Mat three = MVCreateGaussianMat(cv::Size2d(3, 3), 0.4, true);
    EXPECT_EQ(cv::countNonZero(three), 0);
    cv::Mat brush = MVCreateGaussianMat(cv::Size2d(64, 64), 0.4, true);
    ASSERT_EQ(brush.type(), CV_16UC1);
    // With an even size the centre falls between texels 31 and 32, so four texels share the peak.
    // By the formula below, unnormalised, they would be about 0.998 for sigma 0.4; normalising
    // lifts them to exactly 1.
    for (int r : {31, 32})
        for (int c : {31, 32}) EXPECT_EQ(brush.at<std::uint16_t>(r, c), 0x3C00) << r << "," << c;
    EXPECT_EQ(cv::countNonZero(brush.row(0)) + cv::countNonZero(brush.col(0)) + cv::countNonZero(brush.row(63)) +
                  cv::countNonZero(brush.col(63)),
              0);
    // Against the formula: row 1, column 10 of the unnormalised 64 x 64 Gaussian of sigma 0.3.
    cv::Mat plain = MVCreateGaussianMat(cv::Size2d(64, 64), 0.3, false);
    // The border takes one texel on each side, leaving 62, so 31 is the half width. Row 1 is inner
    // index 0 and column 10 is inner index 9; adding 0.5 samples at the texel's centre.
    const double y = (0 - 31 + 0.5) / 31, x = (9 - 31 + 0.5) / 31, k = 1 / (2 * 0.3 * 0.3);
    EXPECT_EQ(plain.at<std::uint16_t>(1, 10), MVHalfFromFloat(static_cast<float>(std::exp(-k * (x * x + y * y)))));
    // Symmetric about the block's centre.
    EXPECT_EQ(plain.at<std::uint16_t>(5, 9), plain.at<std::uint16_t>(58, 54));
}

TEST(MVLoadMatFromBundle, LoadsNamedImagesOfABundle) {
    qvtest::TemporaryDirectory bundle;
    cv::Mat gray(4, 6, CV_8UC1), bgr(4, 6, CV_8UC3, cv::Scalar(10, 20, 30));
    cv::randu(gray, 0, 256);
    // PNG is lossless, so the loaded pixels can be compared exactly.
    ASSERT_TRUE(cv::imwrite((bundle.path() / "IdentityCurve.png").string(), gray));
    ASSERT_TRUE(cv::imwrite((bundle.path() / "Colour.png").string(), bgr));
    const auto resources = pf::Bundle::atPath(bundle.path());
    ASSERT_TRUE(resources);
    cv::Mat curve = MVLoadMatFromBundle(*resources, "IdentityCurve.png").value();
    ASSERT_EQ(curve.type(), CV_8UC1);
    EXPECT_EQ(cv::norm(curve, gray, cv::NORM_INF), 0);
    cv::Mat colour = MVLoadMatFromBundle(*resources, "Colour.png").value();
    ASSERT_EQ(colour.type(), CV_8UC4);
    // imwrite takes BGR, so the stored colour is red 30, green 20, blue 10. Loading reorders it to
    // RGBA and adds an opaque alpha.
    EXPECT_EQ(colour.at<cv::Vec4b>(3, 5), cv::Vec4b(30, 20, 10, 255));
    // A missing or undecodable resource is an error in words, never an assertion.
    auto missing = MVLoadMatFromBundle(*resources, "Missing.png");
    ASSERT_FALSE(missing.ok()) << "a missing resource loaded";
    EXPECT_EQ(missing.error().code(), MVErrorCodeFileNotFound);
    EXPECT_EQ(missing.error().localizedDescription(),
              "\u201cMissing.png\u201d is missing from the application's files");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(bundle.path() / "Broken.png") << "not an image";
    auto broken = MVLoadMatFromBundle(*resources, "Broken.png");
    ASSERT_FALSE(broken.ok());
    // rfind with position 0 tests for a prefix; the detail after the colon is left open.
    EXPECT_EQ(broken.error().localizedDescription().rfind("\u201cBroken.png\u201d is damaged: ", 0), 0u)
        << broken.error().localizedDescription();
}

TEST(MVPixelValueFromImage, ReadsTheFourTexturePixelTypes) {
    // Bytes are divided by 255 and floats are passed through unchanged, even when negative.
    // Channels that the matrix lacks read as 0.
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(2, 2, CV_8UC1, cv::Scalar(255)), 1, 1), (MVVector4{1, 0, 0, 0}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_32FC1, cv::Scalar(-3.5)), 0, 0), (MVVector4{-3.5f, 0, 0, 0}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_8UC4, cv::Scalar(255, 0, 51, 255)), 0, 0),
              (MVVector4{1, 0, 0.2f, 1}));
    EXPECT_EQ(MVPixelValueFromImage(cv::Mat(1, 1, CV_32FC4, cv::Scalar(1, 2, 3, 4)), 0, 0), (MVVector4{1, 2, 3, 4}));
    try {
        MVPixelValueFromImage(cv::Mat(1, 1, CV_8UC3), 0, 0);
        ADD_FAILURE() << "a three-channel matrix was read";
    } catch (const MVInvalidArgumentException& e) {
        // 16 is OpenCV's type code for CV_8UC3.
        EXPECT_NE(e.reason().find("Unsupported matrix type: 16"), std::string::npos);
    }
}

// Half-float textures come back as 16-bit matrices holding the half-float bits.
TEST(MVPixelValueFromImage, ReadsHalfFloatPixels) {
    cv::Mat grey(2, 3, CV_16UC1, cv::Scalar(0));
    grey.at<std::uint16_t>(1, 2) = 0x3c00;  // 1
    // Sign 1, exponent field 16 for 2^1 and fraction 768 / 1024 make -(1.75 * 2), which is -3.5.
    grey.at<std::uint16_t>(0, 1) = 0xc300;  // -3.5
    // The reader takes x before y, while at() takes row before column, so row 1, column 2 is read
    // as (2, 1).
    EXPECT_EQ(MVPixelValueFromImage(grey, 2, 1), (MVVector4{1, 0, 0, 0}));
    EXPECT_EQ(MVPixelValueFromImage(grey, 1, 0), (MVVector4{-3.5f, 0, 0, 0}));
    cv::Mat rgba(1, 2, CV_16UC4, cv::Scalar(0, 0, 0, 0));
    // 0.25, 0.5, 2 and 65504, the largest half float.
    rgba.at<cv::Vec<std::uint16_t, 4>>(0, 1) = {0x3400, 0x3800, 0x4000, 0x7bff};
    EXPECT_EQ(MVPixelValueFromImage(rgba, 1, 0), (MVVector4{0.25f, 0.5f, 2, 65504}));
    EXPECT_EQ(MVPixelValueFromImage(rgba, 0, 0), (MVVector4{0, 0, 0, 0}));
}

TEST(MVImage, SharesOrCopiesItsMatrix) {
    cv::Mat pixels(3, 5, CV_8UC4, cv::Scalar(1, 1, 1, 1));
    auto shared = MVImage::imageWithMat(pixels, false);
    auto copied = MVImage::imageWithMat(pixels, true);
    // setTo writes into the existing buffer, so the sharing image sees the 9s and the copy keeps
    // its 1s.
    pixels.setTo(cv::Scalar(9, 9, 9, 9));
    EXPECT_EQ(shared->mat().at<cv::Vec4b>(0, 0)[0], 9);
    EXPECT_EQ(copied->mat().at<cv::Vec4b>(0, 0)[0], 1);
    EXPECT_EQ(shared->size(), cv::Size2d(5, 3));
    EXPECT_EQ(shared->depth(), MVImageDepthRGBA);
    EXPECT_EQ(MVImage::imageWithMat(cv::Mat(1, 1, CV_8UC1), false)->depth(), MVImageDepthGray);
    // Two channels are neither gray nor RGBA, so this throws instead of settling for the closest
    // depth.
    EXPECT_THROW(MVImage::imageWithMat(cv::Mat(1, 1, CV_8UC2), false)->depth(), MVInternalInconsistencyException);
}

}  // namespace
