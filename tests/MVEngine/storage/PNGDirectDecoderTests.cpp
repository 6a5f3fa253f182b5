#include <gtest/gtest.h>

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <vector>

#include "MVEngine/storage/MVImageSource.h"
#include "platform/graphics/PNGDirectDecoder.h"
#include "MVKit/MVError.h"

namespace {
// Its own namespace: the helpers below have common names, and builds may merge sources.
namespace mv_png_direct_decoder_tests {

using Bytes = std::vector<std::uint8_t>;

int channelsOf(int colorType) {
    switch (colorType) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Samples of a small photo-like picture (gradients, edges and noise, alpha from clear to opaque)
// for `channels` samples of `bitDepth` bits, big-endian as PNG stores them; palette indices for a
// palette image.
Bytes samplesFor(int width, int height, int colorType, int bitDepth) {
    const int channels = channelsOf(colorType), bytesPerSample = bitDepth / 8;
    cv::RNG random(static_cast<std::uint64_t>(width * 131 + colorType * 7 + bitDepth));
    Bytes samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < channels; ++c) {
                int value = colorType == PNG_COLOR_TYPE_PALETTE
                                ? random.uniform(0, 200)
                                : (x * (c + 2) * 255 / width + y * 180 / height) / 2 + ((x / 7 + y / 5) % 4 == 0 ? 70 : 0) +
                                      random.uniform(-6, 7);
                if (c == channels - 1 && (colorType & PNG_COLOR_MASK_ALPHA)) value = (x * 37 + y * 11) % 256;
                const int wide = std::clamp(value, 0, 255) * (bytesPerSample == 2 ? 257 : 1) +
                                 (bytesPerSample == 2 ? random.uniform(-100, 100) : 0);
                const int clamped = std::clamp(wide, 0, bytesPerSample == 2 ? 65535 : 255);
                if (bytesPerSample == 2) samples.push_back(static_cast<std::uint8_t>(clamped >> 8));
                samples.push_back(static_cast<std::uint8_t>(clamped & 0xFF));
            }
    return samples;
}

struct Layout {
    const char* name;
    int colorType;
    int bitDepth;
    int filters;  // libpng's filter choice: one filter, or several for it to choose per row
    bool interlaced = false;
    bool transparentColour = false;  // a tRNS chunk
};

// A PNG written by libpng with the layout's own filter choice.
Bytes pngWith(const Layout& layout, int width, int height) {
    const Bytes samples = samplesFor(width, height, layout.colorType, layout.bitDepth);
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write " << layout.name;
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(p));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), layout.bitDepth,
                 layout.colorType, layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filters);
    std::vector<png_color> palette(200);
    std::vector<png_byte> paletteAlpha(200);
    for (int i = 0; i < 200; ++i) {
        palette[i] = {static_cast<png_byte>(i), static_cast<png_byte>(255 - i), static_cast<png_byte>(i * 7)};
        paletteAlpha[i] = static_cast<png_byte>(i * 5 % 256);
    }
    if (layout.colorType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette.data(), 200);
    if (layout.transparentColour) {
        if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
            png_set_tRNS(png, info, paletteAlpha.data(), 200, nullptr);
        } else {
            // The colour of the first pixel is the transparent one.
            png_color_16 colour{};
            colour.red = colour.gray = samples[0];
            colour.green = samples[1];
            colour.blue = samples[2];
            png_set_tRNS(png, info, nullptr, 0, &colour);
        }
    }
    png_write_info(png, info);
    const std::size_t rowBytes = samples.size() / static_cast<std::size_t>(height);
    std::vector<png_bytep> rows;
    for (int y = 0; y < height; ++y) rows.push_back(const_cast<png_bytep>(&samples[rowBytes * y]));
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// OpenCV's decode of the file as our images lay it out: gray stays one channel, the rest RGBA;
// 16-bit samples scaled to 8 bits.
cv::Mat referenceOf(const Bytes& file) {
    cv::Mat decoded = cv::imdecode(file, cv::IMREAD_UNCHANGED), out;
    if (decoded.empty()) return decoded;
    if (decoded.depth() == CV_16U) decoded.convertTo(decoded, CV_8U, 1 / 257.0);
    if (decoded.channels() == 1) return decoded;
    cv::cvtColor(decoded, out, decoded.channels() == 3 ? cv::COLOR_BGR2RGBA : cv::COLOR_BGRA2RGBA);
    return out;
}

double maxDifference(const cv::Mat& a, const cv::Mat& b) {
    if (a.size() != b.size() || a.type() != b.type()) return 1e9;
    return cv::norm(a, b, cv::NORM_INF);
}

// --- Assembling files chunk by chunk, for damage libpng would never write ---------------------

void putBigEndian(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (24 - 8 * i)));
}

void appendChunk(Bytes& png, const char* type, const Bytes& data) {
    putBigEndian(png, static_cast<std::uint32_t>(data.size()));
    Bytes body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    putBigEndian(png, static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size()))));
}

Bytes headerChunk(std::uint32_t width, std::uint32_t height, int bitDepth, int colorType) {
    Bytes header;
    putBigEndian(header, width);
    putBigEndian(header, height);
    header.insert(header.end(), {static_cast<std::uint8_t>(bitDepth), static_cast<std::uint8_t>(colorType), 0, 0, 0});
    return header;
}

// An RGB file of the given stored rows (filter type byte and samples each), compressed as one
// zlib stream and split into image data chunks of `chunkSize` bytes.
Bytes rgbFileOfRows(std::uint32_t width, std::uint32_t height, const Bytes& rows, std::size_t chunkSize = 4096) {
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(png, "IHDR", headerChunk(width, height, 8, PNG_COLOR_TYPE_RGB));
    uLongf size = compressBound(static_cast<uLong>(rows.size()));
    Bytes compressed(size);
    compress2(compressed.data(), &size, rows.data(), static_cast<uLong>(rows.size()), 6);
    compressed.resize(size);
    for (std::size_t at = 0; at < compressed.size(); at += chunkSize)
        appendChunk(png, "IDAT",
                    Bytes(compressed.begin() + static_cast<long>(at),
                          compressed.begin() + static_cast<long>(std::min(compressed.size(), at + chunkSize))));
    appendChunk(png, "IEND", {});
    return png;
}

// Stored rows of unfiltered (type 0) random samples.
Bytes plainRows(std::uint32_t width, std::uint32_t height, int firstFilter = 0) {
    Bytes rows;
    cv::RNG random(5);
    for (std::uint32_t y = 0; y < height; ++y) {
        rows.push_back(static_cast<std::uint8_t>(y == 0 ? firstFilter : 0));
        for (std::uint32_t i = 0; i < width * 3; ++i) rows.push_back(static_cast<std::uint8_t>(random.uniform(0, 256)));
    }
    return rows;
}

std::string reasonOf(const pf::Error& error) {
    return error.localizedDescription();
}

// Every filter type on every layout the direct decoder takes, at widths whose rows end inside a
// wide step of the unfiltering (37 × 3 bytes is not a multiple of 15 or 16), and the layouts it
// leaves to libpng: each decodes as OpenCV decodes the same file, through the image source, and
// directly where the direct decoder takes it.
TEST(PNGDirectDecoder, DecodesEveryFilterAndLayoutAsOpenCV) {
    const Layout layouts[] = {
        {"RGB none", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_NONE},
        {"RGB sub", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_SUB},
        {"RGB up", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_UP},
        {"RGB average", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_AVG},
        {"RGB Paeth", PNG_COLOR_TYPE_RGB, 8, PNG_FILTER_PAETH},
        {"RGB any filter", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS},
        {"RGBA sub", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_SUB},
        {"RGBA up", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_UP},
        {"RGBA average", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_AVG},
        {"RGBA Paeth", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_PAETH},
        {"RGBA any filter", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_ALL_FILTERS},
        {"gray sub", PNG_COLOR_TYPE_GRAY, 8, PNG_FILTER_SUB},
        {"gray average", PNG_COLOR_TYPE_GRAY, 8, PNG_FILTER_AVG},
        {"gray Paeth", PNG_COLOR_TYPE_GRAY, 8, PNG_FILTER_PAETH},
        {"gray any filter", PNG_COLOR_TYPE_GRAY, 8, PNG_ALL_FILTERS},
        {"gray with alpha sub", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_FILTER_SUB},
        {"gray with alpha average", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_FILTER_AVG},
        {"gray with alpha Paeth", PNG_COLOR_TYPE_GRAY_ALPHA, 8, PNG_FILTER_PAETH},
        // Left to libpng.
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, PNG_ALL_FILTERS},
        {"palette with transparency", PNG_COLOR_TYPE_PALETTE, 8, PNG_ALL_FILTERS, false, true},
        {"RGB with a transparent colour", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, false, true},
        {"16-bit RGB", PNG_COLOR_TYPE_RGB, 16, PNG_ALL_FILTERS},
        {"16-bit gray", PNG_COLOR_TYPE_GRAY, 16, PNG_ALL_FILTERS},
        {"interlaced RGB", PNG_COLOR_TYPE_RGB, 8, PNG_ALL_FILTERS, true},
        {"interlaced RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_FILTER_PAETH, true},
    };
    for (const Layout& layout : layouts)
        for (int width : {1, 5, 37, 130}) {
            SCOPED_TRACE(std::string(layout.name) + ", width " + std::to_string(width));
            const Bytes file = pngWith(layout, width, 23);
            const cv::Mat expected = referenceOf(file);
            ASSERT_FALSE(expected.empty());
            // The direct decoder takes 8-bit files that are not interlaced and have no palette; a
            // transparent colour is its caller's to judge (the image source leaves such files to
            // libpng), so its pixels are checked only without one.
            const bool direct =
                layout.bitDepth == 8 && layout.colorType != PNG_COLOR_TYPE_PALETTE && !layout.interlaced;
            // 16-bit samples are scaled by libpng, OpenCV's reference by its own rounding.
            const double tolerance = layout.bitDepth == 16 ? 1 : 0;

            auto image = MVImageSource::imageWithData(file.data(), file.size());
            ASSERT_TRUE(image) << image.error().debugDescription();
            EXPECT_LE(maxDifference(image.value()->mat(), expected), tolerance);

            auto header = pf::PNGDirectDecoder::headerOfData(file.data(), file.size());
            EXPECT_EQ(header.ok(), direct);
            if (!direct) {
                EXPECT_NE(reasonOf(header.error()).find("general decoder"), std::string::npos) << reasonOf(header.error());
                continue;
            }
            auto pixels = pf::PNGDirectDecoder::decode(file.data(), file.size(), 1 << 20);
            ASSERT_TRUE(pixels) << pixels.error().debugDescription();
            if (!layout.transparentColour) {
                EXPECT_EQ(maxDifference(*pixels, expected), 0);
            }
        }
}

// Image data cut into chunks is joined in the pixels' buffer ahead of the inflated rows, and the
// pixels are laid out over it: noise, whose stream is as large as its rows (the buffer then has
// rows to spare, given back once the pixels are laid out where the buffer is mapped), and a
// smooth gradient, whose stream is small, in chunks of one byte up to one chunk for the whole
// stream, each decode as OpenCV decodes the same file.
TEST(PNGDirectDecoder, ImageDataInManyChunksDecodesAsOpenCV) {
    const auto smoothRows = [](std::uint32_t width, std::uint32_t height) {
        Bytes rows;
        for (std::uint32_t y = 0; y < height; ++y) {
            rows.push_back(0);
            for (std::uint32_t x = 0; x < width; ++x)
                for (std::uint32_t c = 0; c < 3; ++c) rows.push_back(static_cast<std::uint8_t>((x + 2 * y + 40 * c) / 3));
        }
        return rows;
    };
    const struct {
        const char* name;
        std::uint32_t width, height;
        Bytes rows;
        std::vector<std::size_t> chunkSizes;
    } contents[] = {
        {"noise", 301, 97, plainRows(301, 97), {1, 100, 4096, std::size_t(1) << 20}},
        {"smooth", 301, 97, smoothRows(301, 97), {1, 100, 4096, std::size_t(1) << 20}},
        // Pixels of several megabytes come from mapped memory.
        {"large noise", 1201, 1000, plainRows(1201, 1000), {8192}},
    };
    for (const auto& content : contents)
        for (std::size_t chunkSize : content.chunkSizes) {
            SCOPED_TRACE(std::string(content.name) + ", chunks of " + std::to_string(chunkSize));
            const Bytes file = rgbFileOfRows(content.width, content.height, content.rows, chunkSize);
            const cv::Mat expected = referenceOf(file);
            ASSERT_FALSE(expected.empty());
            auto pixels = pf::PNGDirectDecoder::decode(file.data(), file.size(), std::uint64_t(1) << 30);
            ASSERT_TRUE(pixels) << pixels.error().debugDescription();
            EXPECT_EQ(maxDifference(*pixels, expected), 0);
            auto image = MVImageSource::imageWithData(file.data(), file.size());
            ASSERT_TRUE(image) << image.error().debugDescription();
            EXPECT_EQ(maxDifference(image.value()->mat(), expected), 0);
        }
}

// Damaged and cut files: the direct decoder names what is wrong, and the image source, which then
// hands the file to libpng, fails with libpng's reason where libpng cannot decode it either.
TEST(PNGDirectDecoder, DamagedFilesAreRefusedWithTheirReason) {
    constexpr std::uint32_t width = 40, height = 30;
    const Bytes good = rgbFileOfRows(width, height, plainRows(width, height), 512);
    ASSERT_TRUE(pf::PNGDirectDecoder::decode(good.data(), good.size(), 1 << 20));

    // The first image data chunk begins after the signature (8), the header chunk (25), and its
    // own length and type.
    const std::size_t firstData = 8 + 25 + 8;
    ASSERT_EQ(std::memcmp(&good[firstData - 4], "IDAT", 4), 0);

    Bytes flipped = good;
    flipped[firstData + 100] ^= 0x40;

    Bytes badLength = good;
    badLength[firstData - 8] = 0x80;

    Bytes shortRows = plainRows(width, height);
    shortRows.resize(shortRows.size() - 10);
    Bytes longRows = plainRows(width, height);
    longRows.insert(longRows.end(), 50, 7);
    // Damage inside the zlib stream, with the chunk's CRC made anew so that only the stream is
    // wrong: a first block of the reserved type, and a wrong checksum at the stream's end.
    Bytes badBlock = rgbFileOfRows(width, height, plainRows(width, height), 1 << 20);
    const std::uint32_t streamLength = (std::uint32_t(badBlock[firstData - 8]) << 24) |
                                       (std::uint32_t(badBlock[firstData - 7]) << 16) |
                                       (std::uint32_t(badBlock[firstData - 6]) << 8) | badBlock[firstData - 5];
    badBlock[firstData + 2] = 0x07;
    Bytes badChecksum = rgbFileOfRows(width, height, plainRows(width, height), 1 << 20);
    badChecksum[firstData + streamLength - 1] ^= 0x01;
    for (Bytes* file : {&badBlock, &badChecksum}) {
        const auto crc = static_cast<std::uint32_t>(crc32(0, &(*file)[firstData - 4], streamLength + 4));
        for (int i = 0; i < 4; ++i)
            (*file)[firstData + streamLength + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
    Bytes badHeader{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(badHeader, "IHDR", headerChunk(width, height, 4, PNG_COLOR_TYPE_RGB));
    Bytes noImageData{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    appendChunk(noImageData, "IHDR", headerChunk(width, height, 8, PNG_COLOR_TYPE_RGB));
    appendChunk(noImageData, "IEND", {});

    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;          // the direct decoder's
        bool libpngDecodesIt = false;  // libpng reads past some damage the direct decoder refuses
    } cases[] = {
        {"cut inside the image data", Bytes(good.begin(), good.begin() + static_cast<long>(firstData + 100)),
         "ends inside the IDAT chunk"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 20), "ends inside the IHDR chunk"},
        {"a flipped bit in the image data", flipped, "IDAT chunk CRC error"},
        {"a chunk length past 2^31 - 1", badLength, "length too large"},
        {"a block of the reserved type", badBlock, "damaged or cut short"},
        {"a wrong checksum of the image data", badChecksum, "damaged or cut short"},
        {"fewer rows than the header declares", rgbFileOfRows(width, height, shortRows), "ends before the last row"},
        {"more image data than rows", rgbFileOfRows(width, height, longRows), "holds more than the rows", true},
        {"an unknown filter type", rgbFileOfRows(width, height, plainRows(width, height, 5)), "unknown filter type 5 on row 0"},
        {"RGB of 4-bit samples", badHeader, "invalid colour type 2 with bit depth 4"},
        {"no image data", noImageData, "ends before its image data"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto pixels = pf::PNGDirectDecoder::decode(c.bytes.data(), c.bytes.size(), 1 << 20);
        ASSERT_FALSE(pixels);
        EXPECT_EQ(pixels.error().code(), MVErrorCodeFileReadFailed);
        EXPECT_NE(reasonOf(pixels.error()).find(c.reason), std::string::npos) << reasonOf(pixels.error());

        auto image = MVImageSource::imageWithData(c.bytes.data(), c.bytes.size());
        const cv::Mat reference = referenceOf(c.bytes);
        if (c.libpngDecodesIt) {
            ASSERT_TRUE(image) << image.error().debugDescription();
            EXPECT_EQ(maxDifference(image.value()->mat(), reference), 0);
            continue;
        }
        ASSERT_FALSE(image);
        EXPECT_TRUE(reference.empty()) << "OpenCV decodes it";
        EXPECT_EQ(image.error().code(), MVErrorCodeFileReadFailed);
        EXPECT_FALSE(reasonOf(image.error()).empty());
    }
}

// The direct decoder holds the inflated rows in the pixels' buffer: a file whose inflated rows
// (a filter type byte longer than the pixels, for RGBA) exceed the budget is refused, and the
// image source decodes it row by row instead.
TEST(PNGDirectDecoder, InflatedRowsBeyondTheBudgetAreLeftToTheRowDecoder) {
    const Layout rgba{"RGBA", PNG_COLOR_TYPE_RGB_ALPHA, 8, PNG_ALL_FILTERS};
    const Bytes file = pngWith(rgba, 10, 10);
    const std::uint64_t pixelsOnly = 10 * 10 * 4;
    auto refused = pf::PNGDirectDecoder::decode(file.data(), file.size(), pixelsOnly);
    ASSERT_FALSE(refused);
    EXPECT_NE(reasonOf(refused.error()).find("memory budget"), std::string::npos);
    ASSERT_TRUE(pf::PNGDirectDecoder::decode(file.data(), file.size(), pixelsOnly + 10));

    MVImageDecodingLimits limits;
    limits.memoryBudget = pixelsOnly;
    auto image = MVImageSource::imageWithData(file.data(), file.size(), 1, limits);
    ASSERT_TRUE(image) << image.error().debugDescription();
    EXPECT_EQ(maxDifference(image.value()->mat(), referenceOf(file)), 0);
}

}  // namespace mv_png_direct_decoder_tests
}  // namespace
