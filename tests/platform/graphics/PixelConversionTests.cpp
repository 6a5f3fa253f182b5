#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "platform/graphics/PixelConversion.h"

namespace {

using pf::BitmapFormat;

TEST(PixelConversion, PremultipliedValuesSurviveTheRoundTrip) {
    for (int a = 0; a < 256; ++a) {
        // Every premultiplied value comes back exactly: reading a bitmap and writing it again
        // loses nothing further.
        for (int p = 0; p <= a; ++p)
            ASSERT_EQ(pf::premultiply(pf::unpremultiply(p, a), a), p) << "alpha " << a << " value " << p;
        // Unpremultiplied colour comes back within the precision the alpha leaves.
        for (int c = 0; c < 256; ++c) {
            const int back = pf::unpremultiply(pf::premultiply(c, a), a);
            if (a == 0)
                ASSERT_EQ(back, 0);
            else
                ASSERT_LE(std::abs(back - c), 0.5 + 127.5 / a) << "alpha " << a << " colour " << c;
            ASSERT_EQ(pf::premultiply(c, a), static_cast<int>(std::lround(c * a / 255.0)));
        }
    }
    EXPECT_EQ(pf::unpremultiply(200, 100), 255) << "values above alpha are capped";
}

TEST(PixelConversion, LayoutsMeetCairosWords) {
    // RGBA 200, 100, 50 at alpha 128 is premultiplied to 100, 50, 25 in one ARGB word.
    const std::uint8_t rgba[8] = {200, 100, 50, 128, 1, 2, 3, 255};
    std::uint32_t words[2];
    pf::convertBitmapToCairo(rgba, 8, BitmapFormat::RGBA8, reinterpret_cast<std::uint8_t*>(words), 8, 2, 1);
    EXPECT_EQ(words[0], 0x80643219u);
    EXPECT_EQ(words[1], 0xff010203u);

    const std::uint8_t grey[1] = {77};
    pf::convertBitmapToCairo(grey, 1, BitmapFormat::Gray8, reinterpret_cast<std::uint8_t*>(words), 4, 1, 1);
    EXPECT_EQ(words[0], 0xff4d4d4du);

    // Back: 100·255/128 = 199.2, so red comes back one lower; alpha 0 has no colour.
    std::uint8_t out[8] = {};
    const std::uint32_t back[2] = {0x80643219u, 0x00000000u};
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(back), 8, out, 8, BitmapFormat::RGBA8, 2, 1);
    EXPECT_EQ(std::vector<int>(out, out + 8), (std::vector<int>{199, 100, 50, 128, 0, 0, 0, 0}));
}

TEST(PixelConversion, PremultipliedLayoutOnlyReordersBytes) {
    // Valid premultiplied pixels (colour at most alpha), each one Cairo's word with red, green and
    // blue moved; the way back gives the same bytes.
    cv::Mat pixels(9, 13, CV_8UC4);
    cv::randu(pixels, 0, 256);
    pixels.forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) {
        for (int c = 0; c < 3; ++c) px[c] = static_cast<std::uint8_t>(px[c] * px[3] / 255);
    });
    std::vector<std::uint32_t> words(pixels.total());
    pf::convertBitmapToCairo(pixels.data, pixels.step, BitmapFormat::PremultipliedRGBA8,
                             reinterpret_cast<std::uint8_t*>(words.data()), pixels.cols * 4, pixels.cols, pixels.rows);
    const cv::Vec4b first = pixels.at<cv::Vec4b>(0, 0);
    EXPECT_EQ(words[0], (std::uint32_t(first[3]) << 24) | (first[0] << 16) | (first[1] << 8) | first[2]);
    cv::Mat back(pixels.size(), CV_8UC4, cv::Scalar::all(7));
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(words.data()), pixels.cols * 4, back.data, back.step,
                             BitmapFormat::PremultipliedRGBA8, pixels.cols, pixels.rows);
    EXPECT_EQ(cv::norm(pixels, back, cv::NORM_INF), 0);
    EXPECT_EQ(pf::bytesPerPixel(BitmapFormat::PremultipliedRGBA8), 4);
    EXPECT_EQ(pf::matTypeOf(BitmapFormat::PremultipliedRGBA8), CV_8UC4);
}

TEST(PixelConversion, GreyIsTheLumaOpenCVComputes) {
    std::mt19937 rng(11);
    cv::Mat rgba(17, 31, CV_8UC4);
    cv::randu(rgba, 0, 256);
    rgba.forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) { px[3] = 255; });
    std::vector<std::uint32_t> words(rgba.total());
    pf::convertBitmapToCairo(rgba.data, rgba.step, BitmapFormat::RGBA8, reinterpret_cast<std::uint8_t*>(words.data()),
                             rgba.cols * 4, rgba.cols, rgba.rows);
    cv::Mat grey(rgba.rows, rgba.cols, CV_8UC1);
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(words.data()), rgba.cols * 4, grey.data, grey.step,
                             BitmapFormat::Gray8, rgba.cols, rgba.rows);
    cv::Mat reference;
    cv::cvtColor(rgba, reference, cv::COLOR_RGBA2GRAY);
    EXPECT_EQ(cv::countNonZero(grey != reference), 0);
}

TEST(PixelConversion, UnchangedPixelsKeepTheirBytesAndPaddingIsLeftAlone) {
    // Two pixels per row in a row of 12 bytes: the last four bytes are someone else's.
    std::uint8_t bitmap[24] = {200, 100, 50, 128, 10, 20, 30, 0,   0xAA, 0xAA, 0xAA, 0xAA,
                               9,   9,   9,  9,   40, 50, 60, 255, 0xAA, 0xAA, 0xAA, 0xAA};
    std::uint8_t original[24];
    std::memcpy(original, bitmap, 24);
    std::uint32_t words[4];
    pf::convertBitmapToCairo(bitmap, 12, BitmapFormat::RGBA8, reinterpret_cast<std::uint8_t*>(words), 8, 2, 2);
    words[2] = 0xff00ff00u;  // something drew green over the first pixel of row 1

    std::uint8_t kept[24];
    std::memcpy(kept, bitmap, 24);
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(words), 8, kept, 12, BitmapFormat::RGBA8, 2, 2,
                             /*keepUnchanged=*/true);
    const std::uint8_t expected[24] = {200, 100, 50, 128, 10, 20, 30, 0,   0xAA, 0xAA, 0xAA, 0xAA,
                                       0,   255, 0,  255, 40, 50, 60, 255, 0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(std::memcmp(kept, expected, 24), 0);

    // Without keeping, the colour under alpha 0 and the low-alpha precision are lost.
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(words), 8, bitmap, 12, BitmapFormat::RGBA8, 2, 2);
    EXPECT_EQ(bitmap[4], 0);
    EXPECT_EQ(bitmap[8], 0xAA);
    EXPECT_NE(std::memcmp(bitmap, original, 8), 0);
}

TEST(PixelConversion, PremultiplyingGivesTheDrawingContextsBytes) {
    // Rows of every kind: transparent, opaque but for one pixel (first, middle or last), and
    // opaque; 37 pixels a row (not a multiple of any vector width), in rows padded to 160 bytes
    // whose padding nobody may touch.
    const int width = 37, height = 6;
    cv::Mat padded(height, 40, CV_8UC4, cv::Scalar::all(0xAA));
    cv::Mat pixels = padded.colRange(0, width);
    cv::randu(pixels, 0, 256);
    for (int y = 1; y < height; ++y) pixels.row(y).forEach<cv::Vec4b>([](cv::Vec4b& px, const int*) { px[3] = 255; });
    pixels.at<cv::Vec4b>(1, 0)[3] = 254;
    pixels.at<cv::Vec4b>(2, width / 2)[3] = 0;
    pixels.at<cv::Vec4b>(3, width - 1)[3] = 1;

    // The reference: into Cairo's words, then out as premultiplied RGBA.
    std::vector<std::uint32_t> words(std::size_t(width * height));
    pf::convertBitmapToCairo(pixels.data, pixels.step, BitmapFormat::RGBA8, reinterpret_cast<std::uint8_t*>(words.data()),
                             width * 4, width, height);
    cv::Mat reference(height, width, CV_8UC4);
    pf::convertCairoToBitmap(reinterpret_cast<const std::uint8_t*>(words.data()), width * 4, reference.data,
                             reference.step, BitmapFormat::PremultipliedRGBA8, width, height);

    cv::Mat out(height, 40, CV_8UC4, cv::Scalar::all(0x55));
    pf::premultiplyRGBA(pixels.data, pixels.step, out.data, out.step, width, height);
    EXPECT_EQ(cv::norm(out.colRange(0, width), reference, cv::NORM_INF), 0);
    EXPECT_EQ(cv::countNonZero(out.colRange(width, 40).reshape(1) != 0x55), 0) << "the padding was written";
    // The rows with one transparent pixel changed colour: they were not copied as opaque.
    EXPECT_NE(cv::norm(out.row(2).colRange(0, width), pixels.row(2), cv::NORM_INF), 0);

    // In place, the same bytes.
    cv::Mat inPlace = padded.clone();
    pf::premultiplyRGBA(inPlace.data, inPlace.step, inPlace.data, inPlace.step, width, height);
    EXPECT_EQ(cv::norm(inPlace.colRange(0, width), reference, cv::NORM_INF), 0);

    // Opacity looks at every pixel of every row, and at nothing in the padding.
    EXPECT_FALSE(pf::isOpaqueRGBA(pixels.data, pixels.step, width, height));
    EXPECT_TRUE(pf::isOpaqueRGBA(pixels.row(4).data, pixels.step, width, 2));
    for (int y : {1, 2, 3}) EXPECT_FALSE(pf::isOpaqueRGBA(pixels.row(y).data, pixels.step, width, 1)) << "row " << y;
    cv::Mat opaque(2, 9, CV_8UC4, cv::Scalar(1, 2, 3, 255));
    opaque.at<cv::Vec4b>(1, 8)[3] = 0;
    EXPECT_TRUE(pf::isOpaqueRGBA(opaque.data, opaque.step, 8, 2));
    EXPECT_FALSE(pf::isOpaqueRGBA(opaque.data, opaque.step, 9, 2));
}

}  // namespace
