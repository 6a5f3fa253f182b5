#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageReadingError.h"
#include "app/export/QVThumbnailGenerator.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileIO.h"
#include "tests/support/TestSupport.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(std::string_view text) { return Bytes(text.begin(), text.end()); }

Bytes encoded(const std::string& extension) {
    cv::Mat pixels(24, 32, CV_8UC3, cv::Scalar(40, 120, 200));
    std::vector<std::uint8_t> out;
    if (!cv::imencode(extension, pixels, out)) return {};
    return out;
}

// A PNG made of its signature and a header chunk declaring the size (no pixels follow).
Bytes pngHeaderDeclaring(std::uint32_t width, std::uint32_t height) {
    Bytes png = bytesOf(std::string_view("\x89PNG\r\n\x1a\n", 8));
    Bytes chunk = bytesOf("IHDR");
    for (std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(std::uint8_t(v >> shift));
    for (std::uint8_t b : {8, 2, 0, 0, 0}) chunk.push_back(b);  // 8-bit RGB, not interlaced
    const std::uint32_t crc = std::uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(13u >> shift));
    png.insert(png.end(), chunk.begin(), chunk.end());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(crc >> shift));
    // An empty data chunk: the header is read up to it.
    const Bytes idat = bytesOf("IDAT");
    const std::uint32_t idatCrc = std::uint32_t(crc32(0, idat.data(), uInt(idat.size())));
    for (int i = 0; i < 4; ++i) png.push_back(0);
    png.insert(png.end(), idat.begin(), idat.end());
    for (int shift = 24; shift >= 0; shift -= 8) png.push_back(std::uint8_t(idatCrc >> shift));
    return png;
}

std::string messageFor(const Bytes& bytes) {
    return qv_errorCauseDescription(qv_imageReadingError(bytes.data(), bytes.size()));
}

// Whatever the user is told names no class, function or bare error number.
void expectPlainWords(const std::string& message) {
    for (const char* internal : {"CG", "MV", "QV", "::", "error 2", "()", "com.quarvel"})
        EXPECT_EQ(message.find(internal), std::string::npos) << message;
}

// Formats Quarvel does not open are named from their signature, with the formats it opens; the
// files are written by OpenCV where it writes the format, made of their signature otherwise.
TEST(QVImageReadingErrorTest, AFormatNotOpenedIsNamedWithTheFormatsThatAre) {
    struct Case {
        const char* format;
        Bytes bytes;
    };
    std::vector<Case> cases = {
        {"GIF", bytesOf("GIF89a\x01\x00\x01\x00\x80\x00\x00")},
        {"WebP", bytesOf(std::string_view("RIFF\x24\0\0\0WEBPVP8 ", 16))},
        {"JPEG 2000", bytesOf(std::string_view("\0\0\0\x0CjP  \r\n\x87\n\0\0\0\x14""ftypjp2 ", 20))},
        {"ICO", bytesOf(std::string_view("\0\0\1\0\1\0\x10\x10\0\0", 10))},
        {"JPEG XR", bytesOf(std::string_view("II\xBC\x01\x08\0\0\0", 8))},
        {"HEIC", bytesOf(std::string_view("\0\0\0\x18""ftypheic\0\0\0\0mif1heic", 24))},
        {"AVIF", bytesOf(std::string_view("\0\0\0\x1C""ftypavif\0\0\0\0avifmif1", 24))},
    };
    for (const char* extension : {".bmp", ".webp"})
        if (auto bytes = encoded(extension); !bytes.empty())
            cases.push_back({extension == std::string(".bmp") ? "BMP" : "WebP", bytes});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        ASSERT_EQ(qv_imageFormatNameOfData(c.bytes.data(), c.bytes.size()), std::optional<std::string>(c.format));
        const pf::Error error = qv_imageReadingError(c.bytes.data(), c.bytes.size());
        EXPECT_EQ(error.domain(), QVErrorDomain);
        EXPECT_EQ(error.code(), QVErrorCodeImageDecodingFailed);
        // "an" before the names read out from a vowel.
        const std::string format = c.format;
        const std::string article = format == "ICO" || format == "AVIF" ? "an " : "a ";
        EXPECT_EQ(qv_errorCauseDescription(error), "It is " + article + format +
                                                       " image, a format Quarvel does not open; Quarvel opens JPEG, "
                                                       "PNG and TIFF photos.");
    }
}

// Each other way a photo cannot be read has its own words: an empty file, bytes of no image, a
// header declaring too many pixels (with the limit), a damaged photo (with the decoder's reason).
TEST(QVImageReadingErrorTest, EmptyNoImageTooLargeAndDamagedAreToldApart) {
    struct Case {
        const char* name;
        Bytes bytes;
        std::string message;
    };
    Bytes noise(4096);
    for (std::size_t i = 0; i < noise.size(); ++i) noise[i] = std::uint8_t((i * 2654435761u) >> 13);
    const Case cases[] = {
        {"empty", {}, "The file is empty."},
        {"noise", noise, "It is not an image file. Quarvel opens JPEG, PNG and TIFF photos."},
        {"text", bytesOf("not a photo at all\n"), "It is not an image file. Quarvel opens JPEG, PNG and TIFF photos."},
        {"20000 × 20000 PNG", pngHeaderDeclaring(20000, 20000),
         "The photo is too large: it is 20000 × 20000 pixels, and Quarvel opens PNG and TIFF photos of at most 268 "
         "million pixels; JPEG photos larger than that open reduced."},
        {"70000 wide PNG", pngHeaderDeclaring(70000, 10),
         "The photo is too large: it is 70000 × 10 pixels, and Quarvel opens photos of at most 65535 pixels a side."},
        {"PNG within the limits, no pixels", pngHeaderDeclaring(16000, 16000), "The photo is damaged."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(messageFor(c.bytes), c.message);
        expectPlainWords(c.message);
    }
}

// A cut JPEG is damaged in the decoder's own words, through every road that reads a photo file:
// its record reads (the header is whole), the full decode and the reduced one both fail.
TEST(QVImageReadingErrorTest, ACutJpegIsDamagedInTheDecodersWords) {
    qvtest::TemporaryDirectory dir;
    auto bytes = pf::FileIO::read(qvtest::fixturePath("photos/building.jpg"));
    ASSERT_TRUE(bytes);
    const auto path = dir.path() / "cut.jpg";
    ASSERT_TRUE(pf::FileIO::writeAtomically(path, std::span<const std::uint8_t>(bytes->data(), bytes->size() / 8)));

    const std::string expected = "The photo is damaged: Premature end of JPEG file.";
    auto decoded = MVImageLoader::loadImageWithContentsOfFile(path.string());
    ASSERT_FALSE(decoded);
    EXPECT_EQ(qv_errorCauseDescription(qv_imageReadingErrorForFile(path, decoded.error())), expected);

    pf::Error error;
    auto thumbnail = QVThumbnailGenerator().thumbnailForURLAspectFitToSize(path, pf::Size{64, 64}, &error);
    EXPECT_FALSE(thumbnail);
    EXPECT_EQ(qv_errorCauseDescription(error), expected);
    EXPECT_EQ(error.userInfo()[QVFailingItemKey], pf::Value(path.string()));
}

// A 20000 × 20000 PNG, whole and valid, is refused with the limit in words wherever it is read,
// never with the name of a decoder's class.
TEST(QVImageReadingErrorTest, AValidPngBeyondTheLimitIsRefusedWithTheLimit) {
    qvtest::TemporaryDirectory dir;
    const auto path = dir.path() / "huge.png";
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(file);
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_init_io(png, file);
        png_set_compression_level(png, 1);
        png_set_IHDR(png, info, 20000, 20000, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                     PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        std::vector<png_byte> row(20000, 128);
        for (int y = 0; y < 20000; ++y) png_write_row(png, row.data());
        png_write_end(png, nullptr);
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
    }
    pf::Error error;
    auto thumbnail = QVThumbnailGenerator().thumbnailForURLAspectFitToSize(path, pf::Size{2048, 2048}, &error);
    EXPECT_FALSE(thumbnail);
    const std::string message = qv_errorCauseDescription(error);
    EXPECT_EQ(message.rfind("The photo is too large: it is 20000 × 20000 pixels", 0), 0u) << message;
    expectPlainWords(message);
}

// A well-formed photo whose samples Quarvel does not read (64-bit floating point, as scientific and
// HDR tools write TIFFs) is a kind it does not open, not damage, wherever it is read: by name and
// as a library photo would be (the platform's decoder).
TEST(QVImageReadingErrorTest, ASampleKindNotReadIsNotDamage) {
    qvtest::TemporaryDirectory dir;
    const auto path = dir.path() / "float.tif";
    {
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        ASSERT_TRUE(tiff);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 4);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 2);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 64);
        TIFFSetField(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_IEEEFP);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 2);
        std::vector<double> row(12, 0.5);
        for (std::uint32_t y = 0; y < 2; ++y) ASSERT_EQ(TIFFWriteScanline(tiff, row.data(), y, 0), 1);
        TIFFClose(tiff);
    }
    auto decoded = MVImageLoader::loadImageWithContentsOfFile(path.string());
    ASSERT_FALSE(decoded);
    const std::string message = qv_errorCauseDescription(qv_imageReadingErrorForFile(path, decoded.error()));
    EXPECT_EQ(message, "It is a TIFF image of a kind Quarvel does not open: images with 64-bit samples.");
    expectPlainWords(message);
}

}  // namespace
