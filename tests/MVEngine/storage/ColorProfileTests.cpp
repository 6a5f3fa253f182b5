#include <gtest/gtest.h>

#include <lcms2.h>
#include <tiffio.h>
#include <zlib.h>

#include <cmath>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "platform/graphics/ColorProfile.h"
#include "MVEngine/storage/MVImageDestination.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace storagetest;

namespace {

struct Chromaticities {
    double rx, ry, gx, gy, bx, by;
};
constexpr Chromaticities DisplayP3{0.680, 0.320, 0.265, 0.690, 0.150, 0.060};
constexpr Chromaticities AdobeRGB{0.640, 0.330, 0.210, 0.710, 0.150, 0.060};
constexpr Chromaticities SRGB{0.640, 0.330, 0.300, 0.600, 0.150, 0.060};
constexpr double WhiteX = 0.3127, WhiteY = 0.3290;

// The bytes of an ICC profile made here; the profile is closed.
pf::Data savedAndClosed(cmsHPROFILE profile) {
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    pf::Data bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB profile with D65 white, the given primaries and the tone curve y = x^gamma (or the sRGB
// curve for gamma 0), as colour-managed applications embed them.
pf::Data profileWith(const Chromaticities& c, double gamma) {
    cmsCIExyY white{WhiteX, WhiteY, 1};
    cmsCIExyYTRIPLE primaries{{c.rx, c.ry, 1}, {c.gx, c.gy, 1}, {c.bx, c.by, 1}};
    const cmsFloat64Number srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = gamma > 0 ? cmsBuildGamma(nullptr, gamma) : cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsFreeToneCurve(curve);
    return savedAndClosed(profile);
}

// RGB to XYZ of linear light from the primaries and white point (the usual derivation).
cv::Matx33d rgbToXYZ(const Chromaticities& c) {
    auto column = [](double x, double y) { return cv::Vec3d(x / y, 1, (1 - x - y) / y); };
    const cv::Vec3d r = column(c.rx, c.ry), g = column(c.gx, c.gy), b = column(c.bx, c.by);
    const cv::Matx33d primaries(r[0], g[0], b[0], r[1], g[1], b[1], r[2], g[2], b[2]);
    const cv::Vec3d scale = primaries.inv() * column(WhiteX, WhiteY);
    return primaries * cv::Matx33d::diag(scale);
}

double srgbDecode(double v) {
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}
double srgbEncode(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The reference conversion of straight RGBA pixels from the profile's space to sRGB, written
// out from the published definitions, without a colour management library.
cv::Mat referenceToSRGB(const cv::Mat& rgba, const Chromaticities& c, double gamma) {
    const cv::Matx33d toSRGB = rgbToXYZ(SRGB).inv() * rgbToXYZ(c);
    cv::Mat out = rgba.clone();
    for (int y = 0; y < rgba.rows; ++y)
        for (int x = 0; x < rgba.cols; ++x) {
            const cv::Vec4b p = rgba.at<cv::Vec4b>(y, x);
            cv::Vec3d linear;
            for (int i = 0; i < 3; ++i)
                linear[i] = gamma > 0 ? std::pow(p[i] / 255.0, gamma) : srgbDecode(p[i] / 255.0);
            const cv::Vec3d s = toSRGB * linear;
            for (int i = 0; i < 3; ++i)
                out.at<cv::Vec4b>(y, x)[i] = cv::saturate_cast<std::uint8_t>(srgbEncode(s[i]) * 255);
        }
    return out;
}

std::uint32_t bigEndian(const std::uint8_t* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// An iCCP chunk placed right after the IHDR chunk of a PNG.
pf::Data pngWithProfile(const pf::Data& png, const pf::Data& profile) {
    uLongf compressedSize = compressBound(static_cast<uLong>(profile.size()));
    pf::Data compressed(compressedSize);
    compress(compressed.data(), &compressedSize, profile.data(), static_cast<uLong>(profile.size()));
    compressed.resize(compressedSize);
    pf::Data body{'i', 'C', 'C', 'P', 'P', '3', 0, 0};
    body.insert(body.end(), compressed.begin(), compressed.end());
    pf::Data chunk(4);
    const std::uint32_t length = static_cast<std::uint32_t>(body.size() - 4);
    for (int i = 0; i < 4; ++i) chunk[i] = static_cast<std::uint8_t>(length >> (24 - 8 * i));
    chunk.insert(chunk.end(), body.begin(), body.end());
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int i = 0; i < 4; ++i) chunk.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
    const std::size_t afterHeader = 8 + 12 + bigEndian(&png[8]);
    pf::Data out(png.begin(), png.begin() + static_cast<long>(afterHeader));
    out.insert(out.end(), chunk.begin(), chunk.end());
    out.insert(out.end(), png.begin() + static_cast<long>(afterHeader), png.end());
    return out;
}

// A gray profile with D50 white and the tone curve y = x^gamma.
pf::Data grayProfileWith(double gamma) {
    cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
    cmsHPROFILE profile = cmsCreateGrayProfile(cmsD50_xyY(), curve);
    cmsFreeToneCurve(curve);
    return savedAndClosed(profile);
}

void appendChunk(pf::Data& png, const char* type, const pf::Data& data) {
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(data.size() >> (24 - 8 * i)));
    pf::Data body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
}

// A PNG of 8-bit gray with alpha (colour type 4), which OpenCV does not write.
pf::Data grayAlphaPNG(const cv::Mat& grayAlpha) {
    pf::Data png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    pf::Data header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(grayAlpha.cols >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(grayAlpha.rows >> (24 - 8 * i));
    }
    header[8] = 8;
    header[9] = 4;
    appendChunk(png, "IHDR", header);
    pf::Data raw;
    for (int y = 0; y < grayAlpha.rows; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), grayAlpha.ptr<std::uint8_t>(y), grayAlpha.ptr<std::uint8_t>(y) + grayAlpha.cols * 2);
    }
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    pf::Data compressed(compressedSize);
    compress(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()));
    compressed.resize(compressedSize);
    appendChunk(png, "IDAT", compressed);
    appendChunk(png, "IEND", {});
    return png;
}

// An APP2 ICC_PROFILE marker (one segment) right after the SOI of a JPEG.
pf::Data jpegWithProfile(const pf::Data& jpeg, const pf::Data& profile) {
    pf::Data segment{0xFF, 0xE2, 0, 0, 'I', 'C', 'C', '_', 'P', 'R', 'O', 'F', 'I', 'L', 'E', 0, 1, 1};
    segment.insert(segment.end(), profile.begin(), profile.end());
    const std::size_t length = segment.size() - 2;
    segment[2] = static_cast<std::uint8_t>(length >> 8);
    segment[3] = static_cast<std::uint8_t>(length);
    pf::Data out(jpeg.begin(), jpeg.begin() + 2);
    out.insert(out.end(), segment.begin(), segment.end());
    out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
    return out;
}

pf::Data tiffWithProfile(const cv::Mat& rgba, const pf::Data& profile) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "p.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, rgba.cols);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rgba.rows);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const std::uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tiff, TIFFTAG_ICCPROFILE, static_cast<std::uint32_t>(profile.size()), profile.data());
    for (int y = 0; y < rgba.rows; ++y)
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(rgba.ptr<std::uint8_t>(y)), y, 0);
    TIFFClose(tiff);
    return readFile(path);
}

cv::Mat decoded(const pf::Data& bytes) {
    auto image = MVImageSource::imageWithData(bytes.data(), bytes.size());
    EXPECT_TRUE(image) << image.error().debugDescription();
    return image ? image.value()->mat() : cv::Mat();
}

cv::Mat rgbaOf(const cv::Mat& bgr) {
    cv::Mat rgba;
    cv::cvtColor(bgr, rgba, bgr.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
    return rgba;
}

}  // namespace

TEST(ColorProfile, EmbeddedProfilesAreConvertedToSRGBOnLoad) {
    // Saturated colours show a wrong gamut most: the photo plus pure primaries and mixes.
    cv::Mat rgba = photo(24, 40, CV_8UC4, 12);
    const cv::Vec4b swatches[] = {{255, 0, 0, 255},    {0, 255, 0, 255},    {0, 0, 255, 255},
                                  {200, 100, 50, 255}, {30, 160, 220, 255}, {128, 128, 128, 255}};
    for (int i = 0; i < 6; ++i) rgba.at<cv::Vec4b>(0, i) = swatches[i];
    cv::Mat bgr, bgra;
    cv::cvtColor(rgba, bgr, cv::COLOR_RGBA2BGR);
    cv::cvtColor(rgba, bgra, cv::COLOR_RGBA2BGRA);
    struct Space {
        const char* name;
        Chromaticities primaries;
        double gamma;
    } spaces[] = {{"Display P3", DisplayP3, 0}, {"Adobe RGB", AdobeRGB, 563 / 256.0}};
    for (const auto& space : spaces) {
        SCOPED_TRACE(space.name);
        const pf::Data profile = profileWith(space.primaries, space.gamma);
        const cv::Mat expected = referenceToSRGB(rgba, space.primaries, space.gamma);
        // Lossless files: the stored pixels converted.
        std::vector<std::uint8_t> png;
        ASSERT_TRUE(cv::imencode(".png", bgr, png));
        EXPECT_LE(maxDifference(decoded(pngWithProfile(png, profile)), expected), 1) << "PNG";
        EXPECT_LE(maxDifference(decoded(tiffWithProfile(rgba, profile)), expected), 1) << "TIFF";
        // A JPEG: what OpenCV decodes from the same file (it ignores the profile), converted.
        std::vector<std::uint8_t> jpeg;
        ASSERT_TRUE(cv::imencode(".jpg", bgr, jpeg, {cv::IMWRITE_JPEG_QUALITY, 95}));
        const pf::Data tagged = jpegWithProfile(jpeg, profile);
        const cv::Mat stored = rgbaOf(cv::imdecode(tagged, cv::IMREAD_COLOR));
        EXPECT_LE(maxDifference(decoded(tagged), referenceToSRGB(stored, space.primaries, space.gamma)), 1) << "JPEG";
        // And the conversion is not a no-op: untagged, the same file reads as stored.
        EXPECT_GT(maxDifference(decoded(pf::Data(png.begin(), png.end())), expected), 10);
    }
}

// Gray files with a gray profile, with and without alpha, are converted to the working space's
// gray as exactly as RGB ones are: every one of the 256 levels, against the published curves.
TEST(ColorProfile, GrayProfilesConvertEveryLevelWithOrWithoutAlpha) {
    cv::Mat gray(16, 16, CV_8UC1), grayAlpha(16, 16, CV_8UC2);
    for (int i = 0; i < 256; ++i) {
        gray.at<std::uint8_t>(i / 16, i % 16) = static_cast<std::uint8_t>(i);
        grayAlpha.at<cv::Vec2b>(i / 16, i % 16) =
            cv::Vec2b(static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i / 2));
    }
    std::vector<std::uint8_t> grayPNG;
    ASSERT_TRUE(cv::imencode(".png", gray, grayPNG));
    for (double gamma : {1.0, 1.8, 2.2, 3.0}) {
        SCOPED_TRACE(gamma);
        const pf::Data profile = grayProfileWith(gamma);
        cv::Mat expectedGray(16, 16, CV_8UC1), expectedRGBA(16, 16, CV_8UC4);
        for (int i = 0; i < 256; ++i) {
            const auto level = cv::saturate_cast<std::uint8_t>(srgbEncode(std::pow(i / 255.0, gamma)) * 255);
            expectedGray.at<std::uint8_t>(i / 16, i % 16) = level;
            expectedRGBA.at<cv::Vec4b>(i / 16, i % 16) =
                cv::Vec4b(level, level, level, grayAlpha.at<cv::Vec2b>(i / 16, i % 16)[1]);
        }
        const cv::Mat plain = decoded(pngWithProfile(pf::Data(grayPNG.begin(), grayPNG.end()), profile));
        ASSERT_EQ(plain.type(), CV_8UC1);
        EXPECT_LE(maxDifference(plain, expectedGray), 1) << "gray";
        const cv::Mat withAlpha = decoded(pngWithProfile(grayAlphaPNG(grayAlpha), profile));
        ASSERT_EQ(withAlpha.type(), CV_8UC4);
        EXPECT_LE(maxDifference(withAlpha, expectedRGBA), 1) << "gray with alpha";
    }
    // Untagged, the same files read as stored: the profile is what changed them.
    EXPECT_EQ(maxDifference(decoded(pf::Data(grayPNG.begin(), grayPNG.end())), gray), 0);
}

TEST(ColorProfile, ProfilesThatDoNotFitThePixelsAreIgnored) {
    const cv::Mat gray = photo(8, 8, CV_8UC1, 2);
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", gray, png));
    const pf::Data rgbProfile = profileWith(DisplayP3, 0);
    // An RGB profile on a gray file, and a damaged profile on an RGB file.
    EXPECT_EQ(maxDifference(decoded(pngWithProfile(png, rgbProfile)), gray), 0);
    pf::Data damaged = rgbProfile;
    damaged.resize(damaged.size() / 2);
    cv::Mat bgr;
    cv::cvtColor(photo(8, 8, CV_8UC4, 3), bgr, cv::COLOR_RGBA2BGR);
    std::vector<std::uint8_t> colour;
    ASSERT_TRUE(cv::imencode(".png", bgr, colour));
    EXPECT_EQ(maxDifference(decoded(pngWithProfile(colour, damaged)), rgbaOf(bgr)), 0);
    // A gray profile on a coloured file.
    EXPECT_EQ(maxDifference(decoded(pngWithProfile(colour, grayProfileWith(1.8))), rgbaOf(bgr)), 0);
}

TEST(ColorProfile, ExportsAreTaggedSRGBAndReadBackUnchanged) {
    qvtest::TemporaryDirectory dir;
    const cv::Mat rgba = photo(16, 20, CV_8UC4, 5);
    struct Case {
        const char* uti;
        const char* file;
    } cases[] = {{MVUTTypeJPEG, "e.jpg"}, {MVUTTypePNG, "e.png"}, {MVUTTypeTIFF, "e.tif"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        pf::Dictionary options{{pf::Value(MVImageDestinationLossyCompressionQuality), pf::Value(1.0)}};
        auto bytes = MVImageDestination::encode(rgba, pf::ImageOrientation::Up, c.uti, pf::Value(std::move(options)));
        ASSERT_TRUE(bytes);
        writeFile(dir.path() / c.file, *bytes);
        const auto tags = exiftool(dir.path() / c.file);
        if (std::string(c.uti) == MVUTTypePNG) {
            EXPECT_TRUE(tags.contains("PNG:SRGBRendering")) << tags.dump();
        } else {
            ASSERT_TRUE(tags.contains("ICC_Profile:ProfileDescription")) << tags.dump();
            EXPECT_NE(tags["ICC_Profile:ProfileDescription"].get<std::string>().find("sRGB"), std::string::npos);
        }
        const cv::Mat back = decoded(*bytes);
        EXPECT_LE(maxDifference(back, rgba), std::string(c.uti) == MVUTTypeJPEG ? 6 : 0);
    }
}
