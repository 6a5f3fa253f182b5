#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <csetjmp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVError.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace storagetest;

namespace {

std::shared_ptr<pf::Image> decode(const pf::Data& bytes) {
    auto image = MVImageSource::imageWithData(bytes.data(), bytes.size());
    EXPECT_TRUE(image) << image.error().debugDescription();
    return image ? image.value() : nullptr;
}

cv::Mat rgbOf(const cv::Mat& rgba) {
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

cv::Mat rgbFromOpenCV(const fs::path& path) {
    cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR), rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// A TIFF written with libtiff directly, for layouts our encoder never makes.
pf::Data tiffWith(int width, int height, int samples, int photometric, const std::vector<std::uint8_t>& pixels) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "t.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    if (photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&pixels[y * width * samples]), y, 0);
    TIFFClose(tiff);
    return readFile(path);
}

// A four-component JPEG as Adobe applications write it: inks inverted, an Adobe marker.
pf::Data adobeCMYKJPEG(const cv::Mat& inks) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = inks.cols;
    info.image_height = inks.rows;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    cv::Mat stored = cv::Scalar::all(255) - inks;
    for (int y = 0; y < inks.rows; ++y) {
        JSAMPROW row = stored.ptr<JSAMPLE>(y);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    pf::Data bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

TEST(MVImageSource, DecodesLikeOpenCVForEveryFormatAndLayout) {
    qvtest::TemporaryDirectory dir;
    const cv::Mat rgb = rgbOf(photo(37, 53));
    cv::Mat bgr, gray;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    struct Case {
        std::string file;
        cv::Mat written;
        bool isGray;
    } cases[] = {{"c.jpg", bgr, false}, {"g.jpg", gray, true}, {"c.png", bgr, false},
                 {"g.png", gray, true}, {"c.tif", bgr, false}, {"g.tif", gray, true}};
    for (const auto& c : cases) {
        const auto path = dir.path() / c.file;
        ASSERT_TRUE(cv::imwrite(path.string(), c.written));
        auto image = decode(readFile(path));
        ASSERT_TRUE(image) << c.file;
        EXPECT_EQ(image->orientation(), pf::ImageOrientation::Up);
        if (c.isGray) {
            ASSERT_EQ(image->mat().type(), CV_8UC1) << c.file;
            EXPECT_LE(maxDifference(image->mat(), cv::imread(path.string(), cv::IMREAD_GRAYSCALE)), 0) << c.file;
        } else {
            ASSERT_EQ(image->mat().type(), CV_8UC4) << c.file;
            EXPECT_LE(maxDifference(rgbOf(image->mat()), rgbFromOpenCV(path)), 0) << c.file;
            cv::Mat alpha;
            cv::extractChannel(image->mat(), alpha, 3);
            EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << c.file;
        }
    }
}

TEST(MVImageSource, KeepsAlphaUnpremultiplied) {
    qvtest::TemporaryDirectory dir;
    cv::Mat bgra = photo(20, 30, CV_8UC4, 4);
    for (int x = 0; x < 30; ++x) bgra.col(x).setTo(cv::Scalar(200, 100, 50, x * 8));
    // OpenCV writes TIFF alpha without saying what it is; it is straight alpha.
    for (const char* name : {"a.png", "a.tif"}) {
        const auto path = dir.path() / name;
        ASSERT_TRUE(cv::imwrite(path.string(), bgra));
        auto image = decode(readFile(path));
        ASSERT_TRUE(image);
        cv::Mat expected;
        cv::cvtColor(bgra, expected, cv::COLOR_BGRA2RGBA);
        // Colour under zero alpha carries no information once premultiplied; OpenCV keeps it, so do we.
        EXPECT_EQ(maxDifference(image->mat(), expected), 0) << name;
    }
}

TEST(MVImageSource, EveryExifOrientationIsRecordedAndShowsUprightAsOpenCVShowsIt) {
    qvtest::TemporaryDirectory dir;
    const pf::ImageOrientation expected[] = {pf::ImageOrientation::Up,
                                             pf::ImageOrientation::UpMirrored,
                                             pf::ImageOrientation::Down,
                                             pf::ImageOrientation::DownMirrored,
                                             pf::ImageOrientation::LeftMirrored,
                                             pf::ImageOrientation::Right,
                                             pf::ImageOrientation::RightMirrored,
                                             pf::ImageOrientation::Left};
    cv::Mat bgr;
    cv::cvtColor(photo(30, 20), bgr, cv::COLOR_RGBA2BGR);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto path = dir.path() / ("o" + std::to_string(orientation) + ".jpg");
        ASSERT_TRUE(cv::imwrite(path.string(), bgr));
        run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " '" + path.string() +
            "'");
        auto image = decode(readFile(path));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->orientation(), expected[orientation - 1]) << orientation;
        EXPECT_EQ(image->mat().cols, 20);  // stored as it was written
        EXPECT_LE(maxDifference(rgbOf(image->uprightMat()), rgbFromOpenCV(path)), 0) << orientation;
    }
    // The TIFF orientation tag counts the same way.
    const auto tiffPath = dir.path() / "o.tif";
    ASSERT_TRUE(cv::imwrite(tiffPath.string(), bgr));
    run("exiftool -q -overwrite_original -Orientation#=6 '" + tiffPath.string() + "'");
    auto tiff = decode(readFile(tiffPath));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->orientation(), pf::ImageOrientation::Right);
    EXPECT_EQ(tiff->size().width, 30);
}

TEST(MVImageSource, OtherColourModelsBecomeRGB) {
    // CMYK JPEG, Adobe's inverted form, beside OpenCV's conversion of the same file.
    qvtest::TemporaryDirectory dir;
    cv::Mat inks(16, 24, CV_8UC4);
    cv::randu(inks, 0, 256);
    const pf::Data cmyk = adobeCMYKJPEG(inks);
    writeFile(dir.path() / "cmyk.jpg", cmyk);
    auto image = decode(cmyk);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->mat().type(), CV_8UC4);
    EXPECT_LE(maxDifference(rgbOf(image->mat()), rgbFromOpenCV(dir.path() / "cmyk.jpg")), 2);

    // CMYK and CIE Lab TIFFs: no ink is white, full black ink is black, a red is red.
    auto cmykTiff = decode(tiffWith(3, 1, 4, PHOTOMETRIC_SEPARATED, {0, 0, 0, 0, 0, 0, 0, 255, 0, 255, 255, 0}));
    ASSERT_TRUE(cmykTiff);
    EXPECT_EQ(cmykTiff->mat().at<cv::Vec4b>(0, 0), cv::Vec4b(255, 255, 255, 255));
    EXPECT_EQ(cmykTiff->mat().at<cv::Vec4b>(0, 1), cv::Vec4b(0, 0, 0, 255));
    EXPECT_EQ(cmykTiff->mat().at<cv::Vec4b>(0, 2), cv::Vec4b(255, 0, 0, 255));
    // L 100 / 0 and a strongly positive a (red).
    auto lab = decode(tiffWith(3, 1, 3, PHOTOMETRIC_CIELAB, {255, 0, 0, 0, 0, 0, 135, 80, 60}));
    ASSERT_TRUE(lab);
    const auto white = lab->mat().at<cv::Vec4b>(0, 0), black = lab->mat().at<cv::Vec4b>(0, 1),
               red = lab->mat().at<cv::Vec4b>(0, 2);
    EXPECT_GE(std::min({white[0], white[1], white[2]}), 250);
    EXPECT_LE(std::max({black[0], black[1], black[2]}), 5);
    EXPECT_GT(red[0], red[1] + 100);
}

TEST(MVImageSource, DamagedOrUnusableDataIsAReadErrorWithAReason) {
    qvtest::TemporaryDirectory dir;
    cv::Mat bgr;
    cv::cvtColor(photo(40, 40), bgr, cv::COLOR_RGBA2BGR);
    std::vector<std::uint8_t> jpeg, png;
    cv::imencode(".jpg", bgr, jpeg);
    cv::imencode(".png", bgr, png);
    pf::Data hugeJPEG = jpeg;
    // SOF0 height and width fields set to 65000 x 65000.
    for (std::size_t i = 0; i + 8 < hugeJPEG.size(); ++i)
        if (hugeJPEG[i] == 0xFF && hugeJPEG[i + 1] == 0xC0) {
            hugeJPEG[i + 5] = hugeJPEG[i + 7] = 0xFD;
            hugeJPEG[i + 6] = hugeJPEG[i + 8] = 0xE8;
            break;
        }
    struct Case {
        std::string name;
        pf::Data bytes;
        std::string reason;
    } cases[] = {
        {"empty", {}, "not an image"},
        {"text", pf::Data{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a JPEG, PNG or TIFF"},
        {"truncated JPEG", pf::Data(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "JPEG decoding failed"},
        {"huge JPEG", hugeJPEG, "too large"},
        {"truncated PNG", pf::Data(png.begin(), png.begin() + png.size() / 2), "PNG decoding failed"},
        {"TIFF in LogLuv without its coding", tiffWith(2, 2, 3, PHOTOMETRIC_LOGLUV, std::vector<std::uint8_t>(12, 9)),
         "Unsupported TIFF image"},
        {"TIFF in ICC Lab", tiffWith(2, 1, 3, PHOTOMETRIC_ICCLAB, std::vector<std::uint8_t>(6, 9)),
         "Unsupported TIFF image"},
    };
    for (const auto& c : cases) {
        auto image = MVImageSource::imageWithData(c.bytes.data(), c.bytes.size());
        ASSERT_FALSE(image) << c.name;
        EXPECT_EQ(image.error().code(), MVErrorCodeFileReadFailed) << c.name;
        EXPECT_NE(mv_description(image.error()).value_or("").find(c.reason), std::string::npos)
            << c.name << ": " << mv_description(image.error()).value_or("");
    }
}

TEST(MVImageLoader, LoadsFilesNamesAndDataAndAnswersNothingForBadOnes) {
    qvtest::TemporaryDirectory dir;
    cv::Mat bgr;
    cv::cvtColor(photo(10, 12), bgr, cv::COLOR_RGBA2BGR);
    ASSERT_TRUE(cv::imwrite((dir.path() / "pic.png").string(), bgr));
    ASSERT_TRUE(cv::imwrite((dir.path() / "pic@2x.png").string(), bgr));
    writeFile(dir.path() / "bad.png", pf::Data{1, 2, 3, 4, 5});
    const MVImageLoader& loader = *MVImageLoader::sharedInstance();
    EXPECT_EQ(&loader, MVImageLoader::sharedInstance().get());

    auto image = loader.imageWithContentsOfFile((dir.path() / "pic.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 1);
    auto retina = loader.imageWithContentsOfFile((dir.path() / "pic@2x.png").string());
    ASSERT_TRUE(retina);
    EXPECT_EQ(retina->scale(), 2);
    EXPECT_EQ(retina->size().width, 6);
    ASSERT_TRUE(loader.imageWithData(readFile(dir.path() / "pic.png")));

    EXPECT_FALSE(loader.imageWithContentsOfFile((dir.path() / "bad.png").string()));
    EXPECT_FALSE(loader.imageWithContentsOfFile((dir.path() / "absent.png").string()));
    EXPECT_FALSE(loader.imageWithData({}));
    auto missing = MVImageLoader::loadImageWithContentsOfFile((dir.path() / "absent.png").string());
    EXPECT_EQ(missing.error().code(), MVErrorCodeFileNotFound);
    auto bad = MVImageLoader::loadImageWithContentsOfFile((dir.path() / "bad.png").string());
    EXPECT_EQ(bad.error().code(), MVErrorCodeFileReadFailed);
    EXPECT_EQ(mv_path(bad.error()), (dir.path() / "bad.png").string());

    ::setenv("QUARVEL_RESOURCES", dir.path().c_str(), 1);
    EXPECT_TRUE(loader.imageNamed("pic"));
    EXPECT_TRUE(loader.imageNamed("pic.png"));
    EXPECT_FALSE(loader.imageNamed("nothing"));
    EXPECT_FALSE(loader.imageNamed((dir.path() / "pic.png").string()));  // names, not paths
    ::unsetenv("QUARVEL_RESOURCES");
}

}  // namespace
