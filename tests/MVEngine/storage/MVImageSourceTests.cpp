/*
 * Feeds image bytes to the decoder, the loader and the metadata reader, and holds the results
 * against OpenCV's reading of the same file, against values worked out in the test, or against the
 * reason expected in an error. Test images come from OpenCV, from exiftool edits, from stored
 * fixtures, or from helpers that drive libtiff, libjpeg and zlib directly for layouts OpenCV does
 * not write. Decoded pixels are gray or RGBA while OpenCV works in BGR, hence the many
 * conversions. The loader tests steer the name lookup through the environment variable
 * QUARVEL_RESOURCES, which belongs to the whole process and is unset again at their end.
 */
#include <gtest/gtest.h>

#include <jpeglib.h>
#include <tiffio.h>
#include <zlib.h>
#include <csetjmp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/storage/MVImageLoader.h"
#include "MVEngine/storage/MVImageProperties.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVKit/MVError.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/CapturingLogTarget.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using namespace storagetest;

namespace {

// A failure is recorded here and returned as null, so each caller asserts on the pointer before
// touching the pixels. Tests that expect a refusal or pass limits call MVImageSource themselves.
std::shared_ptr<pf::Image> decode(const pf::Data& bytes) {
    auto image = MVImageSource::imageWithData(bytes.data(), bytes.size());
    EXPECT_TRUE(image) << image.error().debugDescription();
    return image ? image.value() : nullptr;
}

// Drops alpha, so that a decoded RGBA image can be compared with the three channels OpenCV
// returns.
cv::Mat rgbOf(const cv::Mat& rgba) {
    cv::Mat rgb;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2RGB);
    return rgb;
}

// With IMREAD_COLOR OpenCV gives eight-bit BGR and also turns the picture by its EXIF orientation.
// The result is thus the upright image, to be compared with uprightMat() wherever an orientation
// is set.
cv::Mat rgbFromOpenCV(const fs::path& path) {
    cv::Mat bgr = cv::imread(path.string(), cv::IMREAD_COLOR), rgb;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    return rgb;
}

// A TIFF written with libtiff directly, for layouts our encoder never makes.
pf::Data tiffWith(int width, int height, int samples, int photometric, const std::vector<std::uint8_t>& pixels) {
    // The pixels are interleaved eight-bit samples, row after row, and must number width × height
    // × samples: a 3 × 1 CMYK picture needs 12 bytes.
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "t.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // The ink set has meaning only for separated images; it says that the four samples are cyan,
    // magenta, yellow and black.
    if (photometric == PHOTOMETRIC_SEPARATED) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    // Row y starts at y × width × samples. The cast is needed because libtiff takes a non-const
    // buffer.
    for (int y = 0; y < height; ++y)
        TIFFWriteScanline(tiff, const_cast<std::uint8_t*>(&pixels[y * width * samples]), y, 0);
    // Closing writes the TIFF directory, so the file can be read only after this call.
    TIFFClose(tiff);
    return readFile(path);
}

// A four-component JPEG as Adobe applications write it: inks inverted, an Adobe marker.
pf::Data adobeCMYKJPEG(const cv::Mat& inks) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // libjpeg allocates the output with malloc and sets both variables when compression finishes.
    // The bytes are therefore copied out after jpeg_finish_compress, and the buffer is released
    // with free().
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = inks.cols;
    info.image_height = inks.rows;
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    // Must follow in_color_space, from which the defaults are derived; for CMYK input they include
    // writing the Adobe marker.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 100, TRUE);
    jpeg_start_compress(&info, TRUE);
    // In the argument 255 means full ink, in the file no ink: ink 0 is stored as 255.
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
    cv::Mat bgr, gray, largeBgr;
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    cv::cvtColor(rgb, gray, cv::COLOR_RGB2GRAY);
    // Over four megabytes of RGBA: decoded straight into storage of the large pixel allocator.
    cv::cvtColor(photo(1000, 1100, CV_8UC3, 2), largeBgr, cv::COLOR_RGB2BGR);
    // The flag isGray selects the layout expected: one channel for gray files, four for colour.
    // Both are compared without any tolerance, JPEG included, since the reference is OpenCV's
    // decode of the same file and not the source picture.
    struct Case {
        std::string file;
        cv::Mat written;
        bool isGray;
    } cases[] = {{"c.jpg", bgr, false},       {"g.jpg", gray, true}, {"c.png", bgr, false},
                 {"g.png", gray, true},       {"c.tif", bgr, false}, {"g.tif", gray, true},
                 {"large.jpg", largeBgr, false}};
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
            // Files without transparency must come back fully opaque: all values in the fourth
            // channel are 255.
            cv::extractChannel(image->mat(), alpha, 3);
            EXPECT_EQ(cv::countNonZero(alpha != 255), 0) << c.file;
        }
    }
}

TEST(MVImageSource, KeepsAlphaUnpremultiplied) {
    qvtest::TemporaryDirectory dir;
    cv::Mat bgra = photo(20, 30, CV_8UC4, 4);
    // Alpha rises by 8 a column, from 0 to 232, under one constant colour. Premultiplying would
    // lose it at the low end: at alpha 8 a 200 becomes 6, which divides back to 191. Column 0
    // covers colour under zero alpha.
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
    // Indexed by the EXIF value less one: value 6 is at index 5, Right. The order is EXIF's own,
    // where 5 to 8 are the four that swap width and height.
    const pf::ImageOrientation expected[] = {pf::ImageOrientation::Up,
                                             pf::ImageOrientation::UpMirrored,
                                             pf::ImageOrientation::Down,
                                             pf::ImageOrientation::DownMirrored,
                                             pf::ImageOrientation::LeftMirrored,
                                             pf::ImageOrientation::Right,
                                             pf::ImageOrientation::RightMirrored,
                                             pf::ImageOrientation::Left};
    cv::Mat bgr;
    // Thirty rows by twenty columns: not square, so a quarter turn that is left out or done twice
    // changes the size and not only the content.
    cv::cvtColor(photo(30, 20), bgr, cv::COLOR_RGBA2BGR);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto path = dir.path() / ("o" + std::to_string(orientation) + ".jpg");
        ASSERT_TRUE(cv::imwrite(path.string(), bgr));
        // The "#" makes exiftool take the number itself instead of an orientation's name, and
        // -overwrite_original leaves no backup copy in the directory.
        run("exiftool -q -overwrite_original -Orientation#=" + std::to_string(orientation) + " '" + path.string() +
            "'");
        auto image = decode(readFile(path));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->orientation(), expected[orientation - 1]) << orientation;
        EXPECT_EQ(image->mat().cols, 20);  // stored as it was written
        // The decoder only records the orientation. Turning happens in uprightMat(), whose result
        // must equal what OpenCV shows after applying the same tag.
        EXPECT_LE(maxDifference(rgbOf(image->uprightMat()), rgbFromOpenCV(path)), 0) << orientation;
    }
    // The TIFF orientation tag counts the same way.
    const auto tiffPath = dir.path() / "o.tif";
    ASSERT_TRUE(cv::imwrite(tiffPath.string(), bgr));
    run("exiftool -q -overwrite_original -Orientation#=6 '" + tiffPath.string() + "'");
    auto tiff = decode(readFile(tiffPath));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(tiff->orientation(), pf::ImageOrientation::Right);
    // The size() of the image follows the orientation: 20 stored columns and 30 rows shown as
    // Right are 30 wide.
    EXPECT_EQ(tiff->size().width, 30);
}

TEST(MVImageSource, OtherColourModelsBecomeRGB) {
    // CMYK JPEG, Adobe's inverted form, beside OpenCV's conversion of the same file.
    qvtest::TemporaryDirectory dir;
    cv::Mat inks(16, 24, CV_8UC4);
    cv::randu(inks, 0, 256);
    const pf::Data cmyk = adobeCMYKJPEG(inks);
    // The same bytes go to a file because OpenCV's reference is read from a path. Two levels of
    // difference are allowed for rounding in the two conversions from ink to RGB.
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
    // Starts from a valid JPEG of 40 × 40, so that the declared size is the only thing wrong with
    // it and the data runs out long before the pixels do.
    pf::Data hugeJPEG = jpeg;
    // SOF0 height and width fields set to 65000 x 65000.
    for (std::size_t i = 0; i + 8 < hugeJPEG.size(); ++i)
        if (hugeJPEG[i] == 0xFF && hugeJPEG[i + 1] == 0xC0) {
            // After the marker come two bytes of length and one of precision, which puts the
            // height at offsets 5 and 6 and the width at 7 and 8, high byte first: 0xFDE8 is
            // 65,000.
            hugeJPEG[i + 5] = hugeJPEG[i + 7] = 0xFD;
            hugeJPEG[i + 6] = hugeJPEG[i + 8] = 0xE8;
            break;
        }
    // IHDR width and height set to 65535 x 65535, its checksum made anew.
    pf::Data hugePNG(png.begin(), png.end());
    // The signature takes 8 bytes and the chunk's length and type 8 more, so width is at 16 to 19
    // and height at 20 to 23. Each gets 00 00 FF FF, which is 65,535.
    for (int i = 16; i < 24; ++i) hugePNG[i] = (i % 4 < 2) ? 0 : 0xFF;
    // The checksum covers the 4 bytes of type and 13 of header, and is stored high byte first at
    // 29. With the old one the file would be refused as corrupt before its size mattered.
    const auto crc = static_cast<std::uint32_t>(crc32(0, &hugePNG[12], 17));
    for (int i = 0; i < 4; ++i) hugePNG[29 + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    // The reason is looked for as part of the error's description. All cases share one error code,
    // so only this text shows that each was refused for its own fault and not for another.
    struct Case {
        std::string name;
        pf::Data bytes;
        std::string reason;
    } cases[] = {
        {"empty", {}, "not an image"},
        {"text", pf::Data{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, "not a JPEG, PNG or TIFF"},
        {"truncated JPEG", pf::Data(jpeg.begin(), jpeg.begin() + jpeg.size() / 2), "JPEG decoding failed"},
        // Decoded downscaled now, so it fails on its missing pixels, not on its size.
        {"huge JPEG", hugeJPEG, "JPEG decoding failed"},
        {"PNG declaring more pixels than any decode may take", hugePNG, "too large"},
        {"truncated PNG", pf::Data(png.begin(), png.begin() + png.size() / 2), "PNG decoding failed"},
        {"TIFF in LogLuv without its coding", tiffWith(2, 2, 3, PHOTOMETRIC_LOGLUV, std::vector<std::uint8_t>(12, 9)),
         "Unsupported TIFF image"},
        {"TIFF in ICC Lab", tiffWith(2, 1, 3, PHOTOMETRIC_ICCLAB, std::vector<std::uint8_t>(6, 9)),
         "Unsupported TIFF image"},
    };
    for (const auto& c : cases) {
        // Called directly and not through decode(), which would count the expected refusal as a
        // test failure. The empty case passes a length of zero, perhaps with a null pointer.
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
    // The suffix "@2x" in the name stands for scale 2: the same 12 pixels then measure 6 points
    // across, as checked below, while "pic.png" stays at scale 1.
    ASSERT_TRUE(cv::imwrite((dir.path() / "pic@2x.png").string(), bgr));
    writeFile(dir.path() / "bad.png", pf::Data{1, 2, 3, 4, 5});
    // Only a reference is held, which relies on the shared instance living on; the next line
    // checks that a second request gives the same object.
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

    // These methods answer with a null image whatever went wrong. The static load functions below
    // return the error itself and tell a missing file from an unreadable one.
    EXPECT_FALSE(loader.imageWithContentsOfFile((dir.path() / "bad.png").string()));
    EXPECT_FALSE(loader.imageWithContentsOfFile((dir.path() / "absent.png").string()));
    EXPECT_FALSE(loader.imageWithData({}));
    auto missing = MVImageLoader::loadImageWithContentsOfFile((dir.path() / "absent.png").string());
    EXPECT_EQ(missing.error().code(), MVErrorCodeFileNotFound);
    auto bad = MVImageLoader::loadImageWithContentsOfFile((dir.path() / "bad.png").string());
    EXPECT_EQ(bad.error().code(), MVErrorCodeFileReadFailed);
    // The decoder sees only bytes and knows no path, so the loader has to add the file's path to
    // the error.
    EXPECT_EQ(mv_path(bad.error()), (dir.path() / "bad.png").string());

    ::setenv("QUARVEL_RESOURCES", dir.path().c_str(), 1);
    // A name without an extension finds the PNG, and one with its extension works as well; both
    // are resolved inside the folder the variable points to.
    EXPECT_TRUE(loader.imageNamed("pic"));
    EXPECT_TRUE(loader.imageNamed("pic.png"));
    EXPECT_FALSE(loader.imageNamed("nothing"));
    EXPECT_FALSE(loader.imageNamed((dir.path() / "pic.png").string()));  // names, not paths
    ::unsetenv("QUARVEL_RESOURCES");
}

// A picture of the bundle that is damaged (cut short, emptied, another kind of file) or missing is
// refused naming the file and what is wrong in it, said once however often it is asked for (then
// with a count), and never an assertion; a probe for a picture that may not ship says nothing.
TEST(MVImageLoader, ABundlePictureThatIsDamagedOrMissingIsSaidNamingTheFile) {
    qvtest::TemporaryDirectory dir;
    cv::Mat bgr;
    cv::cvtColor(photo(40, 30), bgr, cv::COLOR_RGBA2BGR);
    ASSERT_TRUE(cv::imwrite((dir.path() / "Whole.png").string(), bgr));
    ASSERT_TRUE(cv::imwrite((dir.path() / "Whole.jpg").string(), bgr));
    // Half of a valid file keeps its signature and header, so the format is recognised and the
    // decoder itself has to notice the end. Empty and Text fail earlier, when the format is
    // determined.
    const pf::Data png = readFile(dir.path() / "Whole.png"), jpeg = readFile(dir.path() / "Whole.jpg");
    writeFile(dir.path() / "CutPng.png", pf::Data(png.begin(), png.begin() + long(png.size() / 2)));
    writeFile(dir.path() / "CutJpeg.jpg", pf::Data(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)));
    writeFile(dir.path() / "Empty.png", {});
    writeFile(dir.path() / "Text.png", pf::Data{'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    ::setenv("QUARVEL_RESOURCES", dir.path().c_str(), 1);
    const MVImageLoader& loader = *MVImageLoader::sharedInstance();
    // A name without an extension is tried as PNG and then as JPEG, so the message for "Gone"
    // names both files; "Gone.svg" states its extension and gets only its own name. The escapes
    // are curly quotation marks.
    const struct {
        const char* name;
        const char* said;
    } cases[] = {
        {"CutPng", "\u201cCutPng.png\u201d is damaged: PNG decoding failed"},
        {"CutJpeg", "\u201cCutJpeg.jpg\u201d is damaged: JPEG decoding failed"},
        {"Empty", "\u201cEmpty.png\u201d is damaged: the data is not an image"},
        {"Text.png", "\u201cText.png\u201d is damaged: the data is not a JPEG, PNG or TIFF image"},
        {"Gone", "\u201cGone.png\u201d is missing from the application's files, and there is no \u201cGone.jpg\u201d "
                 "in its place"},
        {"Gone.svg", "\u201cGone.svg\u201d is missing from the application's files"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Fetched anew for each case and before the first request: the count of one line below
        // holds only if the log starts out empty every time.
        auto& log = CapturingLogTarget::shared();
        // Three requests and one line expected: the loader has to remember what it has already
        // reported, though each request is still refused.
        for (int asked = 0; asked < 3; ++asked) EXPECT_FALSE(loader.imageNamed(c.name));
        ASSERT_EQ(log.lines().size(), 1u) << "said once";
        EXPECT_NE(log.lines()[0].find("[ERROR]"), std::string::npos) << log.lines()[0];
        EXPECT_NE(log.lines()[0].find(c.said), std::string::npos) << log.lines()[0];
        auto refused = MVImageLoader::loadImageNamed(c.name);
        ASSERT_FALSE(refused.ok());
        // The error must begin with the text, whereas the log line need only contain it, since the
        // level is printed there too.
        EXPECT_EQ(refused.error().localizedDescription().rfind(c.said, 0), 0u) << refused.error().localizedDescription();
    }
    auto& log = CapturingLogTarget::shared();
    // "Gone" was asked for in the cases above, but the log is fetched again just before, so any
    // line found now would come from this probe.
    EXPECT_FALSE(loader.imageNamedIfShipped("Gone"));
    EXPECT_TRUE(log.lines().empty()) << "a probe for a picture that does not ship says nothing";
    EXPECT_TRUE(loader.imageNamedIfShipped("Whole"));
    EXPECT_FALSE(loader.imageNamedIfShipped("CutPng")) << "a damaged one is no picture";
    ::unsetenv("QUARVEL_RESOURCES");
}

}  // namespace

namespace {

// A 16-bit photo-like picture that uses the low byte too.
cv::Mat photo16(int rows, int cols, int channels, int seed) {
    cv::Mat eight = photo(rows, cols, CV_8UC(channels), seed), wide, noise(rows, cols, CV_16UC(channels));
    // Multiplying by 257 repeats the byte in both halves: 0 stays 0 and 255 becomes 65,535, so the
    // whole 16-bit range is used.
    eight.convertTo(wide, CV_16U, 257);
    // Noise of 0 to 199 fills the low byte. It is less than one eight-bit step of 257, so the
    // picture still looks like the original. The seed makes it the same on every run.
    cv::RNG(seed).fill(noise, cv::RNG::UNIFORM, 0, 200);
    cv::Mat result;
    // The subtraction saturates, so a black sample stays at 0 and does not wrap around to white.
    cv::subtract(wide, noise, result, cv::noArray(), CV_16U);
    // Replaces the alpha made above, noise included. With 47 columns the last gets 65,535 - 58,723
    // = 6,812, about 26.5 on the eight-bit scale.
    if (channels == 4) {
        // Alpha from opaque to almost clear across the picture.
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < cols; ++x) result.at<cv::Vec<std::uint16_t, 4>>(y, x)[3] = 65535 - x * 60000 / cols;
    }
    return result;
}

// Straight RGBA to compare with an RGBA decode: OpenCV's colour channels in our order, its alpha
// as ours.
cv::Mat rgbaFromOpenCV(const fs::path& path) {
    // IMREAD_UNCHANGED keeps both the 16-bit depth and the alpha channel, which IMREAD_COLOR would
    // reduce. The file must have three or four channels; the gray case does its own reading in the
    // test.
    cv::Mat read = cv::imread(path.string(), cv::IMREAD_UNCHANGED), eight, rgba;
    if (read.depth() == CV_16U)
        read.convertTo(eight, CV_8U, 1 / 257.0);
    else
        eight = read;
    cv::cvtColor(eight, rgba, eight.channels() == 4 ? cv::COLOR_BGRA2RGBA : cv::COLOR_BGR2RGBA);
    return rgba;
}

// Writes a TIFF in square uncompressed tiles. Each tile is stored at full size even where it
// reaches past the picture, so the reader has to cut the padding off. TIFF requires the side to be
// a multiple of 16.
pf::Data tiledTIFF(const cv::Mat& rgb, int tile) {
    qvtest::TemporaryDirectory dir;
    const auto path = (dir.path() / "tiled.tif").string();
    TIFF* tiff = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, rgb.cols);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, rgb.rows);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_TILEWIDTH, tile);
    TIFFSetField(tiff, TIFFTAG_TILELENGTH, tile);
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(tile) * tile * 3);
    for (int ty = 0; ty < rgb.rows; ty += tile)
        for (int tx = 0; tx < rgb.cols; tx += tile) {
            // The buffer is reused, so it is cleared first; otherwise the padding of an edge tile
            // would hold pixels of the tile before it.
            std::fill(buffer.begin(), buffer.end(), 0);
            // Stops at the picture's edge. With 45 columns and tiles of 16, the tile starting at
            // 32 gets 13 columns of pixels and 3 of padding.
            for (int y = ty; y < std::min(ty + tile, rgb.rows); ++y)
                for (int x = tx; x < std::min(tx + tile, rgb.cols); ++x)
                    std::memcpy(&buffer[((y - ty) * tile + (x - tx)) * 3], rgb.ptr<std::uint8_t>(y) + 3 * x, 3);
            TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, 0);
        }
    TIFFClose(tiff);
    return readFile(path);
}

}  // namespace

TEST(MVImageSource, SixteenBitPNGsDecodeAsOpenCVReadsThem) {
    // Without a gamma chunk 16-bit samples are encoded as 8-bit ones are: scaling down, not a
    // linear-light conversion.
    qvtest::TemporaryDirectory dir;
    // The channel count serves as random seed as well, so each layout gets its own picture.
    for (int channels : {1, 3, 4}) {
        SCOPED_TRACE(channels);
        const auto path = dir.path() / ("deep" + std::to_string(channels) + ".png");
        ASSERT_TRUE(cv::imwrite(path.string(), photo16(33, 47, channels, channels)));
        auto image = decode(readFile(path));
        ASSERT_TRUE(image);
        if (channels == 1) {
            cv::Mat expected;
            cv::imread(path.string(), cv::IMREAD_UNCHANGED).convertTo(expected, CV_8U, 1 / 257.0);
            ASSERT_EQ(image->mat().type(), CV_8UC1);
            // One level is allowed for different rounding. The mean is checked besides, because an
            // error of one level in the same direction everywhere would pass the first check but
            // shift the mean by 1.
            EXPECT_LE(maxDifference(image->mat(), expected), 1);
            EXPECT_NEAR(cv::mean(image->mat())[0], cv::mean(expected)[0], 0.5);
        } else {
            ASSERT_EQ(image->mat().type(), CV_8UC4);
            EXPECT_LE(maxDifference(image->mat(), rgbaFromOpenCV(path)), 1);
        }
    }
}

TEST(MVImageSource, GrayWithAlphaTIFFsKeepTheirStraightColour) {
    // Gray 40 under alpha 60, and a gradient of both, in straight and in associated alpha.
    cv::Mat samples(5, 64, CV_8UC2);
    // Gray runs from 0 to 252 in steps of 4 along a row, and alpha falls from 255 to 55 in steps
    // of 50 down the rows. No alpha is zero, so premultiplied gray can be divided back everywhere.
    for (int y = 0; y < samples.rows; ++y)
        for (int x = 0; x < samples.cols; ++x)
            samples.at<cv::Vec2b>(y, x) = {std::uint8_t(x * 4), std::uint8_t(255 - y * 50)};
    samples.at<cv::Vec2b>(0, 0) = {40, 60};
    for (std::uint16_t kind : {std::uint16_t(EXTRASAMPLE_UNASSALPHA), std::uint16_t(EXTRASAMPLE_ASSOCALPHA)}) {
        SCOPED_TRACE(kind);
        // Only the copy is premultiplied; the straight samples stay as the values expected in both
        // rounds.
        cv::Mat stored = samples.clone();
        if (kind == EXTRASAMPLE_ASSOCALPHA)
            for (int y = 0; y < stored.rows; ++y)
                for (int x = 0; x < stored.cols; ++x) {
                    auto& p = stored.at<cv::Vec2b>(y, x);
                    // Adding 127 rounds the integer division to nearest. Gray 40 under alpha 60
                    // gives 2,527 / 255 = 9, and dividing back yields about 38, so the original 40
                    // cannot be recovered exactly.
                    p[0] = static_cast<std::uint8_t>((p[0] * p[1] + 127) / 255);
                }
        qvtest::TemporaryDirectory dir;
        const auto path = (dir.path() / "ga.tif").string();
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, stored.cols);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, stored.rows);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 2);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // Tells the reader whether the second sample is straight or premultiplied alpha. libtiff
        // takes a count and a pointer to 16-bit values, which is why the loop variable has that
        // type.
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, &kind);
        for (int y = 0; y < stored.rows; ++y) TIFFWriteScanline(tiff, stored.ptr<std::uint8_t>(y), y, 0);
        TIFFClose(tiff);
        auto image = decode(readFile(path));
        ASSERT_TRUE(image);
        // There is no decoded layout of gray with alpha here: the gray is repeated in three
        // channels and alpha goes to the fourth.
        ASSERT_EQ(image->mat().type(), CV_8UC4);
        if (kind == EXTRASAMPLE_UNASSALPHA) {
            EXPECT_EQ(image->mat().at<cv::Vec4b>(0, 0), cv::Vec4b(40, 40, 40, 60));
        }
        double largest = 0;
        for (int y = 0; y < samples.rows; ++y)
            for (int x = 0; x < samples.cols; ++x) {
                const auto want = samples.at<cv::Vec2b>(y, x);
                const auto got = image->mat().at<cv::Vec4b>(y, x);
                EXPECT_EQ(got[3], want[1]);
                // Associated alpha keeps only what premultiplying left of the colour.
                for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(double(got[c]) - want[0]));
            }
        // Rounding to a premultiplied byte loses up to 0.5, which at the lowest alpha grows to 0.5
        // × 255 / 55, or about 2.3. Straight alpha has no such loss and must match exactly.
        EXPECT_LE(largest, kind == EXTRASAMPLE_UNASSALPHA ? 0 : 2.5);
    }
}

TEST(MVImageSource, SmallUncompressedTilesAreRead) {
    // Neither 37 rows nor 45 columns is a multiple of 16 or 32, so both tile sizes leave padding
    // at the right and at the bottom. The data is uncompressed, so the pixels must return
    // unchanged.
    const cv::Mat rgb = rgbOf(photo(37, 45, CV_8UC4, 6));
    for (int tile : {16, 32}) {
        SCOPED_TRACE(tile);
        auto image = decode(tiledTIFF(rgb, tile));
        ASSERT_TRUE(image);
        EXPECT_EQ(maxDifference(rgbOf(image->mat()), rgb), 0);
    }
}

TEST(MVImageSource, ImagesBeyondTheLimitsDecodeDownscaled) {
    qvtest::TemporaryDirectory dir;
    // A PNG far wider than the largest side, gray and RGBA: blocks averaged as OpenCV's area
    // resampling does.
    const MVImageDecodingLimits narrow{64, std::uint64_t(1) << 30};
    // The first limit is the longest side in pixels, the second a budget in bytes, here far too
    // large to matter. A width of 256 has to come down to 64, a factor of 4, which takes the 48
    // rows to 12.
    for (int type : {CV_8UC1, CV_8UC4}) {
        SCOPED_TRACE(type);
        cv::Mat picture = photo(48, 256, type, 3), written;
        if (type == CV_8UC4) {
            cv::cvtColor(picture, written, cv::COLOR_RGBA2BGRA);
        } else {
            written = picture;
        }
        const auto path = dir.path() / "wide.png";
        ASSERT_TRUE(cv::imwrite(path.string(), written));
        const pf::Data bytes = readFile(path);
        auto image = MVImageSource::imageWithData(bytes.data(), bytes.size(), 1, narrow);
        ASSERT_TRUE(image) << image.error().debugDescription();
        EXPECT_EQ(image.value()->mat().size(), cv::Size(64, 12));
        cv::Mat expected;
        // Each expected pixel is the average of a 4 × 4 block of the source; one level is left for
        // rounding.
        cv::resize(picture, expected, cv::Size(64, 12), 0, 0, cv::INTER_AREA);
        EXPECT_LE(maxDifference(image.value()->mat(), expected), 1);
    }

    // A file of a few kilobytes that declares 8192 x 8192 pixels is read within the budget: the
    // pixels never exist at full size.
    cv::Mat huge(8192, 8192, CV_8UC1, cv::Scalar(90));
    std::vector<std::uint8_t> png;
    ASSERT_TRUE(cv::imencode(".png", huge, png, {cv::IMWRITE_PNG_COMPRESSION, 9}));
    // The source takes 64 MiB, which is given back before the decoder runs.
    huge.release();
    // Checks the test's own premise: the encoded file is small, so its length gives no hint of the
    // size it declares.
    ASSERT_LT(png.size(), 1u << 20);
    // The side limit of 16,384 allows the picture, so only the budget of 1 MiB forces the
    // reduction. At one byte a pixel, 64 MiB has to shrink by at least 8 each way: 1024 × 1024 is
    // just 1 MiB.
    const MVImageDecodingLimits budget{16384, 1 << 20};
    auto small = MVImageSource::imageWithData(png.data(), png.size(), 1, budget);
    ASSERT_TRUE(small) << small.error().debugDescription();
    EXPECT_LE(small.value()->mat().total() * small.value()->mat().elemSize(), std::size_t(1) << 20);
    EXPECT_EQ(small.value()->mat().cols, small.value()->mat().rows);
    // Averages of a constant must stay that constant; a rounding loss while blocks are summed
    // would move the mean away from 90.
    EXPECT_EQ(cv::mean(small.value()->mat())[0], 90);

    // A photo is scaled in the JPEG decoder itself, to the largest size that fits.
    cv::Mat bgr;
    cv::cvtColor(photo(400, 640, CV_8UC4, 8), bgr, cv::COLOR_RGBA2BGR);
    const auto jpegPath = dir.path() / "big.jpg";
    ASSERT_TRUE(cv::imwrite(jpegPath.string(), bgr, {cv::IMWRITE_JPEG_QUALITY, 95}));
    const pf::Data jpeg = readFile(jpegPath);
    // libjpeg can scale in eighths: 4/8 of 640 is 320 and over the limit of 300, so 3/8 with 240
    // is the largest that fits.
    auto scaled = MVImageSource::imageWithData(jpeg.data(), jpeg.size(), 1, MVImageDecodingLimits{300, 1 << 30});
    ASSERT_TRUE(scaled);
    const cv::Mat& pixels = scaled.value()->mat();
    EXPECT_LE(std::max(pixels.cols, pixels.rows), 300);
    EXPECT_GE(std::max(pixels.cols, pixels.rows), 240);  // 3/8 of 640
    cv::Mat reference;
    cv::resize(rgbFromOpenCV(jpegPath), reference, cv::Size(pixels.cols, pixels.rows), 0, 0, cv::INTER_AREA);
    cv::Mat diff;
    cv::absdiff(rgbOf(pixels), reference, diff);
    // Scaling inside the JPEG decoder is not the same as averaging finished pixels, so only the
    // average difference is bounded. The reshape to one channel lets the first element of the mean
    // cover all three colours.
    EXPECT_LT(cv::mean(diff.reshape(1))[0], 3);
}

TEST(MVImageProperties, MetadataFixturesOfEveryOrientationAndDamageReadSafely) {
    // The seeds of the metadata fuzz target, run here on every build: each orientation is read by
    // both readers, damaged metadata reads as no orientation or a valid one, and never as a crash.
    const fs::path folder = qvtest::sourceDir() / "tests/fuzz/corpus/fuzz_engine_exif_metadata";
    // Counted so that an empty folder, or one without the expected files, cannot pass by running
    // no checks; both totals are compared after the loop.
    std::size_t orientations = 0, damaged = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        const pf::Data bytes = readFile(entry.path());
        // The block is a view that owns nothing, so the bytes have to stay alive while it is used.
        const std::string_view block = MVImageProperties::exifBlockOfImageData(bytes.data(), bytes.size());
        const auto fromBlock = MVImageProperties::orientationFromExifBlock(
            reinterpret_cast<const std::uint8_t*>(block.data()), block.size());
        const pf::Value properties = MVImageProperties::propertiesFromImageData(bytes);
        ASSERT_TRUE(properties.isDictionary());
        if (name.rfind("orientation-", 0) == 0) {
            // The prefix "orientation-" is 12 characters long, so index 12 is the digit after it:
            // a name starting "orientation-6" expects 6.
            const int expected = name[12] - '0';
            EXPECT_EQ(fromBlock.value_or(0), expected);
            EXPECT_EQ(properties[MVImagePropertyOrientation].intValue(), expected);
            auto image = decode(bytes);
            ASSERT_TRUE(image);
            // Converts the decoded orientation back to its EXIF number, so the pixel decoder is
            // held to the same value as the two metadata readers.
            EXPECT_EQ(MVImageProperties::exifOrientation(image->orientation()), expected);
            ++orientations;
        } else {
            EXPECT_TRUE(!fromBlock || (*fromBlock >= 1 && *fromBlock <= 8));
            // Whatever was read writes back with the orientation given, not the damaged one.
            auto written = MVImageProperties::exifBlockFromProperties(properties, 6);
            ASSERT_TRUE(written);
            EXPECT_EQ(MVImageProperties::orientationFromExifBlock(written->data(), written->size()), 6);
            // The pixels are still there: damaged metadata loses the orientation, not the photo.
            auto image = MVImageSource::imageWithData(bytes.data(), bytes.size());
            // The truncated file may lose its pixels as well, so its result is left open; the
            // decode above still runs to show that it returns.
            if (name != "damaged-truncated.jpg") {
                EXPECT_TRUE(image) << image.error().debugDescription();
            }
            ++damaged;
        }
    }
    EXPECT_EQ(orientations, 10u);
    EXPECT_GE(damaged, 6u);
}

namespace {

// Appends one PNG chunk: the length, which counts the data alone, then the type, the data, and a
// checksum over type and data together. Numbers go high byte first, so a length of 13 is 00 00 00
// 0D. The type must have four characters.
void appendInterlacedPNGChunk(pf::Data& png, const char* type, const pf::Data& data) {
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(data.size() >> (24 - 8 * i)));
    pf::Data body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    png.insert(png.end(), body.begin(), body.end());
    const auto crc = static_cast<std::uint32_t>(crc32(0, body.data(), static_cast<uInt>(body.size())));
    for (int i = 0; i < 4; ++i) png.push_back(static_cast<std::uint8_t>(crc >> (24 - 8 * i)));
}

// An Adam7-interlaced 8-bit gray PNG of the pixels (OpenCV writes no interlaced files).
pf::Data interlacedGrayPNG(const cv::Mat& gray) {
    pf::Data png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // The bytes left at zero have meaning too: colour type 0 is gray, and compression and filter
    // method 0 are the only ones PNG defines.
    pf::Data header(13, 0);
    for (int i = 0; i < 4; ++i) {
        header[i] = static_cast<std::uint8_t>(gray.cols >> (24 - 8 * i));
        header[4 + i] = static_cast<std::uint8_t>(gray.rows >> (24 - 8 * i));
    }
    header[8] = 8;   // bit depth
    header[12] = 1;  // Adam7
    appendInterlacedPNGChunk(png, "IHDR", header);
    // Each pass: the pixels from (x0, y0) in steps of (dx, dy), rows filtered with "none".
    const int passes[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                              {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};
    pf::Data raw;
    for (const auto& pass : passes) {
        // A small picture has no pixels in some passes, and PNG leaves these out altogether.
        // Without the skip, a picture up to 4 columns wide would get filter bytes for the empty
        // rows of the second pass.
        if (pass[0] >= gray.cols || pass[1] >= gray.rows) continue;
        for (int y = pass[1]; y < gray.rows; y += pass[3]) {
            // Every row of every pass begins with its filter type; 0 means that the samples follow
            // as they are.
            raw.push_back(0);
            for (int x = pass[0]; x < gray.cols; x += pass[2]) raw.push_back(gray.at<std::uint8_t>(y, x));
        }
    }
    // Holds the upper bound for the buffer first; compress2 then overwrites it with the length
    // really used, to which the vector is cut so that no unused bytes enter the chunk.
    uLongf compressedSize = compressBound(static_cast<uLong>(raw.size()));
    pf::Data compressed(compressedSize);
    compress2(compressed.data(), &compressedSize, raw.data(), static_cast<uLong>(raw.size()), 9);
    compressed.resize(compressedSize);
    appendInterlacedPNGChunk(png, "IDAT", compressed);
    appendInterlacedPNGChunk(png, "IEND", {});
    return png;
}

}  // namespace

// An interlaced PNG is read whole before it is reduced: the whole image and its reduced copy
// together stay within the budget, or the file is refused as too large.
TEST(MVImageSource, InterlacedPNGsKeepTheWholeImageAndItsCopyWithinTheBudget) {
    struct Case {
        const char* name;
        cv::Size size;
        MVImageDecodingLimits limits;
        cv::Size decoded;  // empty: refused
    };
    // At one byte a pixel, 512 × 384 twice is 393,216 bytes and fits 1 MiB, while 1024 × 1024
    // fills it alone. Halving 512 × 512 needs 262,144 + 65,536 = 327,680 bytes: within 1 MiB but
    // over 300 × 1024 = 307,200, although the whole image alone would fit.
    const Case cases[] = {
        {"whole and copy fit", {512, 384}, {16384, 1 << 20}, {512, 384}},
        {"the whole image fits, not beside its copy", {1024, 1024}, {16384, 1 << 20}, {}},
        {"halved to the side, both fit", {512, 512}, {256, 1 << 20}, {256, 256}},
        {"halved to the side, not beside the copy", {512, 512}, {256, 300 * 1024}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cv::Mat gray = photo(c.size.height, c.size.width, CV_8UC1, 4);
        const pf::Data png = interlacedGrayPNG(gray);
        auto image = MVImageSource::imageWithData(png.data(), png.size(), 1, c.limits);
        // A default cv::Size is empty and marks a case that must be refused. The loop then moves
        // on, since there is no image to compare.
        if (c.decoded.empty()) {
            ASSERT_FALSE(image);
            EXPECT_NE(mv_description(image.error()).value_or("").find("too large"), std::string::npos)
                << image.error().debugDescription();
            continue;
        }
        ASSERT_TRUE(image) << image.error().debugDescription();
        cv::Mat expected;
        // For the first case the sizes are equal and this is a plain copy, so the interlaced
        // passes must be put back together in their right places; the halved case averages blocks
        // of 2 × 2.
        cv::resize(gray, expected, c.decoded, 0, 0, cv::INTER_AREA);
        EXPECT_EQ(image.value()->mat().size(), c.decoded);
        EXPECT_LE(maxDifference(image.value()->mat(), expected), 1);
    }
}
