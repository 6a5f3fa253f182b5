#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "platform/photos/PhotoImageDecoder.h"
#include "tests/support/TestSupport.h"

namespace {
namespace PhotoImageDecoderPNGTests_ {

using pf::PhotoImageDecoder;

// What OpenCV's own PNG decoder gives, in the decoder's layout: one grey channel, or RGBA, with
// 16-bit samples brought to 8 bits by dividing by 257.
cv::Mat referenceDecode(const std::vector<std::uint8_t>& bytes) {
    cv::Mat raw = cv::imdecode(bytes, cv::IMREAD_UNCHANGED), out;
    if (raw.empty()) return raw;
    if (raw.depth() != CV_8U) raw.convertTo(raw, CV_8U, 1.0 / 257);
    if (raw.channels() == 1) return raw;
    cv::cvtColor(raw, out, raw.channels() == 3 ? cv::COLOR_BGR2RGBA : cv::COLOR_BGRA2RGBA);
    return out;
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// A palette PNG of the image's first 200 colours (a colour the palette lacks takes entry 0), with
// a transparency entry per colour when `alpha`; interlaced (Adam7) when asked.
std::vector<std::uint8_t> palettePNG(const cv::Mat& rgb, bool alpha, bool interlaced) {
    std::vector<png_color> palette;
    std::vector<png_byte> transparency;
    cv::Mat indices(rgb.size(), CV_8UC1);
    for (int y = 0; y < rgb.rows; ++y)
        for (int x = 0; x < rgb.cols; ++x) {
            const cv::Vec3b c = rgb.at<cv::Vec3b>(y, x);
            int found = -1;
            for (std::size_t i = 0; i < palette.size(); ++i)
                if (palette[i].red == c[0] && palette[i].green == c[1] && palette[i].blue == c[2]) found = int(i);
            if (found < 0 && palette.size() < 200) {
                palette.push_back({c[0], c[1], c[2]});
                transparency.push_back(png_byte((palette.size() * 37) % 256));
                found = int(palette.size()) - 1;
            }
            indices.at<std::uint8_t>(y, x) = std::uint8_t(std::max(found, 0));
        }
    std::vector<std::uint8_t> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    png_set_IHDR(png, info, png_uint_32(rgb.cols), png_uint_32(rgb.rows), 8, PNG_COLOR_TYPE_PALETTE,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette.data(), int(palette.size()));
    if (alpha) png_set_tRNS(png, info, transparency.data(), int(transparency.size()), nullptr);
    std::vector<png_bytep> rows(std::size_t(rgb.rows));
    for (int y = 0; y < rgb.rows; ++y) rows[std::size_t(y)] = indices.ptr<png_byte>(y);
    png_set_rows(png, info, rows.data());
    png_write_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

// The layouts a PNG is stored in decode as OpenCV decodes them, pixel for pixel: grey, colour and
// colour with alpha at 8 and 16 bits (from a photograph, at an odd size), palettes with and
// without transparency, and an interlaced file.
TEST(PhotoImageDecoderTest, PNGLayoutsDecodeAsOpenCVDecodesThem) {
    const cv::Mat photo = cv::imread(qvtest::fixturePath("photos/fruits.jpg").string(), cv::IMREAD_COLOR);
    ASSERT_FALSE(photo.empty());
    cv::Mat bgr = photo(cv::Rect(37, 21, 157, 93)).clone(), grey, bgra, greyAlpha;
    cv::cvtColor(bgr, grey, cv::COLOR_BGR2GRAY);
    cv::cvtColor(bgr, bgra, cv::COLOR_BGR2BGRA);
    // An alpha ramp across the picture.
    for (int y = 0; y < bgra.rows; ++y)
        for (int x = 0; x < bgra.cols; ++x) bgra.at<cv::Vec4b>(y, x)[3] = std::uint8_t((x * 255) / (bgra.cols - 1));
    auto to16 = [](const cv::Mat& m) {
        cv::Mat wide;
        m.convertTo(wide, CV_16U, 257.0, 91.0);  // not a multiple of 257: the low bits matter
        return wide;
    };
    auto encoded = [](const cv::Mat& m) {
        std::vector<std::uint8_t> bytes;
        EXPECT_TRUE(cv::imencode(".png", m, bytes));
        return bytes;
    };
    cv::Mat rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        int channels;
    };
    const Case cases[] = {
        {"grey, 8 bits", encoded(grey), 1},
        {"grey, 16 bits", encoded(to16(grey)), 1},
        {"colour, 8 bits", encoded(bgr), 4},
        {"colour, 16 bits", encoded(to16(bgr)), 4},
        {"colour and alpha, 8 bits", encoded(bgra), 4},
        {"colour and alpha, 16 bits", encoded(to16(bgra)), 4},
        {"palette", palettePNG(rgb, false, false), 4},
        {"palette with transparency", palettePNG(rgb, true, false), 4},
        {"interlaced palette with transparency", palettePNG(rgb, true, true), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_FALSE(c.bytes.empty());
        const cv::Mat expected = referenceDecode(c.bytes);
        ASSERT_FALSE(expected.empty());
        auto decoded = PhotoImageDecoder::decodeData(c.bytes.data(), c.bytes.size(), 0, 0);
        ASSERT_TRUE(decoded.ok()) << decoded.error().debugDescription();
        const cv::Mat& got = decoded->pixels;
        ASSERT_EQ(got.type(), CV_MAKETYPE(CV_8U, c.channels));
        ASSERT_EQ(got.size(), bgr.size());
        ASSERT_EQ(expected.type(), got.type());
        EXPECT_EQ(cv::norm(got, expected, cv::NORM_INF), 0.0);
    }

    // A file cut short or damaged inside its pixel data is an error, never a picture.
    std::vector<std::uint8_t> cut = encoded(bgr);
    cut.resize(cut.size() / 2);
    EXPECT_FALSE(PhotoImageDecoder::decodeData(cut.data(), cut.size(), 0, 0).ok());
    std::vector<std::uint8_t> damaged = encoded(bgr);
    for (std::size_t i = damaged.size() / 2; i < damaged.size() / 2 + 64; ++i) damaged[i] ^= 0x5A;
    EXPECT_FALSE(PhotoImageDecoder::decodeData(damaged.data(), damaged.size(), 0, 0).ok());
}

}  // namespace PhotoImageDecoderPNGTests_
}  // namespace
