/*
 * Checks thumbnail sizing, cropping, pixel content and error reporting against values worked out
 * by hand and against OpenCV. The pure size and crop calculations are tested first, then whole
 * thumbnails made from files on disk. For photos, the expected picture is built separately with
 * imread and an area resize, and the two are compared by mean colour difference. Images and files
 * made during a test live in its own temporary directory, so the tests share no state and can run
 * in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/export/QVThumbnailGenerator.h"
#include "app/foundation/localization/QVError.h"
#include "platform/graphics/Image.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVThumbnailGeneratorTests {

// Mean absolute difference per channel, on the 0 to 255 scale of 8-bit pixels. The conversion
// drops alpha and puts the channels in the BGR order that imread delivers. cv::absdiff needs both
// pictures to have the same size, so the expected one must be resized to the thumbnail's exact
// dimensions.
double colourDifference(const cv::Mat& rgba, const cv::Mat& bgr) {
    cv::Mat rgb, difference;
    cv::cvtColor(rgba, rgb, cv::COLOR_RGBA2BGR);
    cv::absdiff(rgb, bgr, difference);
    const cv::Scalar mean = cv::mean(difference);
    return (mean[0] + mean[1] + mean[2]) / 3;
}

// Filling brings the picture's shorter side to the request's shorter side, so a request of
// another aspect than the picture's is not covered in its longer direction.
TEST(QVThumbnailGeneratorTest, SizesAndCropsFollowTheShorterSide) {
    struct Case {
        pf::Size image, requested;
        double fit, fill;
    };
    // Both results are lengths of the longer side. For 4000 x 3000 in 200 x 200, fitting gives
    // 200, while filling needs 4000 * 200 / 3000 = 266.7, hence 267. In 300 x 100 the height
    // limits both: 4000 * 100 / 3000 = 133.3 becomes 133 when fitting but 134 when filling, so a
    // filled picture does not fall short of the shorter side.
    for (const Case& c : {Case{{4000, 3000}, {200, 200}, 200, 267}, Case{{3000, 4000}, {200, 200}, 200, 267},
                          Case{{4000, 3000}, {300, 100}, 133, 134}, Case{{1000, 1000}, {64, 48}, 48, 48}}) {
        SCOPED_TRACE(testing::Message() << c.image.width << "x" << c.image.height);
        EXPECT_EQ(QVThumbnailGenerator::maxPixelSizeForImageSize(c.image, c.requested, true), c.fit);
        EXPECT_EQ(QVThumbnailGenerator::maxPixelSizeForImageSize(c.image, c.requested, false), c.fill);
    }
    // The cut is centred and an odd remainder rounds down: (267 - 200) / 2 = 33.5 gives an offset
    // of 33.
    EXPECT_EQ(QVThumbnailGenerator::cropRectForThumbnailOfSize({267, 200}, {200, 200}), cv::Rect(33, 0, 200, 200));
    EXPECT_EQ(QVThumbnailGenerator::cropRectForThumbnailOfSize({200, 267}, {200, 200}), cv::Rect(0, 33, 200, 200));
}

TEST(QVThumbnailGeneratorTest, FillAndFitOfARealPhotoMatchAnAreaResize) {
    const fs::path file = qvtest::fixturePath("photos/building.jpg");
    const cv::Mat reference = cv::imread(file.string(), cv::IMREAD_COLOR);  // 868 x 600
    ASSERT_FALSE(reference.empty());
    QVThumbnailGenerator generator;

    pf::Error error;
    auto fitted = generator.thumbnailForURLAspectFitToSize(file, pf::Size{200, 200}, &error);
    ASSERT_TRUE(fitted) << error.debugDescription();
    EXPECT_EQ(fitted->pixelWidth(), 200);
    EXPECT_EQ(fitted->pixelHeight(), 138);  // 600 * 200 / 868 = 138.2
    EXPECT_EQ(fitted->scale(), 1);
    cv::Mat expectedFit;
    cv::resize(reference, expectedFit, cv::Size(200, 138), 0, 0, cv::INTER_AREA);
    // A tolerance is used because JPEG decoding and scaling need not match the reference bit for
    // bit. As a mean over the whole picture, it catches a wrong crop or swapped channels rather
    // than single pixels.
    EXPECT_LT(colourDifference(fitted->uprightMat(), expectedFit), 6.0);

    auto filled = generator.thumbnailForURLAspectFillToSize(file, pf::Size{120, 120}, &error);
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->pixelWidth(), 120);
    EXPECT_EQ(filled->pixelHeight(), 120);
    // 868 x 600 with its shorter side at 120: 174 x 120, cut at x = 27.
    cv::Mat expectedFill;
    cv::resize(reference, expectedFill, cv::Size(174, 120), 0, 0, cv::INTER_AREA);
    EXPECT_LT(colourDifference(filled->uprightMat(), expectedFill(cv::Rect(27, 0, 120, 120))), 6.0);
}

TEST(QVThumbnailGeneratorTest, AQuarterTurnedPhotoIsMadeUpright) {
    if (std::system("command -v exiftool > /dev/null 2>&1") != 0) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
    qvtest::TemporaryDirectory folder;
    const fs::path file = folder.path() / "turned.jpg";
    // Work on a copy, since the next command rewrites the file's metadata in place.
    fs::copy_file(qvtest::fixturePath("photos/fruits.jpg"), file);  // 512 x 480 as stored
    // With -n the 6 is taken as the raw tag value, which means the stored pixels need a quarter
    // turn clockwise to be shown upright.
    const std::string command = "exiftool -q -overwrite_original -n -Orientation=6 '" + file.string() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);

    QVThumbnailGenerator generator;
    pf::Error error;
    auto fitted = generator.thumbnailForURLAspectFitToSize(file, pf::Size{200, 200}, &error);
    ASSERT_TRUE(fitted) << error.debugDescription();
    // Shown as 480 x 512: a 200-pixel longer side, upright.
    EXPECT_EQ(fitted->pixelWidth(), 188);
    EXPECT_EQ(fitted->pixelHeight(), 200);
    EXPECT_EQ(fitted->orientation(), pf::ImageOrientation::Up);
    // imread would otherwise apply the orientation tag itself, and the rotation below would then
    // turn the picture twice. The expected width is 480 * 200 / 512 = 187.5, rounded to 188.
    cv::Mat stored = cv::imread(file.string(), cv::IMREAD_COLOR | cv::IMREAD_IGNORE_ORIENTATION), upright, expected;
    cv::rotate(stored, upright, cv::ROTATE_90_CLOCKWISE);
    cv::resize(upright, expected, cv::Size(188, 200), 0, 0, cv::INTER_AREA);
    EXPECT_LT(colourDifference(fitted->uprightMat(), expected), 6.0);
}

TEST(QVThumbnailGeneratorTest, SmallPicturesAreNeverEnlargedAndTheCutStaysInside) {
    qvtest::TemporaryDirectory folder;
    const fs::path small = folder.path() / "small.png";
    cv::Mat pixels(40, 100, CV_8UC3, cv::Scalar(10, 200, 30));
    ASSERT_TRUE(cv::imwrite(small.string(), pixels));
    const fs::path single = folder.path() / "single.png";
    ASSERT_TRUE(cv::imwrite(single.string(), cv::Mat(1, 1, CV_8UC3, cv::Scalar(1, 2, 3))));

    QVThumbnailGenerator generator;
    pf::Error error;
    auto filled = generator.thumbnailForURLAspectFillToSize(small, pf::Size{200, 200}, &error);
    ASSERT_TRUE(filled) << error.debugDescription();
    // The 200 x 200 cut of a 100 x 40 picture is what of it lies inside.
    EXPECT_EQ(filled->pixelWidth(), 100);
    EXPECT_EQ(filled->pixelHeight(), 40);
    // PNG is lossless and nothing is scaled, so the last pixel can be compared exactly. The BGR
    // colour (10, 200, 30) comes back as RGBA (30, 200, 10) with opaque alpha.
    EXPECT_EQ(filled->mat().at<cv::Vec4b>(39, 99), cv::Vec4b(30, 200, 10, 255));
    auto whole = generator.thumbnailForURLAspectFillToSize(single, pf::Size{50, 50}, &error);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->pixelWidth(), 1);
    EXPECT_EQ(whole->pixelHeight(), 1);
}

TEST(QVThumbnailGeneratorTest, BadFilesAndSizesGiveErrors) {
    qvtest::TemporaryDirectory folder;
    const fs::path garbage = folder.path() / "garbage.jpg";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the generator reads it.
    std::ofstream(garbage) << "\xff\xd8 not really";
    const fs::path photo = qvtest::fixturePath("photos/fruits.jpg");
    QVThumbnailGenerator generator;

    struct Case {
        fs::path file;
        pf::Size size;
        long code;
    };
    const double nan = std::nan("");
    // The first two cases pair a valid size with an unreadable file, the others a readable photo
    // with a bad size, so each has one cause of failure. NaN needs its own case because it
    // compares false with everything, so a plain check for width <= 0 would let it through.
    for (const Case& c :
         {Case{folder.path() / "missing.jpg", {50, 50}, QVErrorCodeImageDecodingFailed},
          Case{garbage, {50, 50}, QVErrorCodeImageDecodingFailed}, Case{photo, {nan, 50}, QVErrorCodeInvalidData},
          Case{photo, {0, 50}, QVErrorCodeInvalidData}, Case{photo, {50, -3}, QVErrorCodeInvalidData}}) {
        SCOPED_TRACE(c.file.filename().string() + " " + std::to_string(c.size.width));
        // A fresh error for each case keeps a code left by the previous one from satisfying the
        // checks.
        pf::Error error;
        EXPECT_FALSE(generator.thumbnailForURL(c.file, c.size, false, &error));
        EXPECT_EQ(error.domain(), QVErrorDomain);
        EXPECT_EQ(error.code(), c.code);
    }
    // Thumbnail parameters refuse the same sizes and give their own size for any source.
    EXPECT_FALSE(QVImageRequestThumbnailParameters(pf::Size{nan, 10}).outputSizeForImageSize({100, 100}).ok());
    EXPECT_FALSE(QVImageRequestThumbnailParameters(pf::Size{0, 10}).outputSizeForImageSize({100, 100}).ok());
    auto size = QVImageRequestThumbnailParameters(pf::Size{150, 150}).outputSizeForImageSize({4000, 3000});
    ASSERT_TRUE(size.ok());
    // The source's 4:3 shape plays no part here; fitting it would have given a height of about
    // 113.
    EXPECT_EQ(*size, cv::Size(150, 150));
    EXPECT_TRUE(QVImageRequestThumbnailParameters(pf::Size{1, 1}).fetchThumbnail());
}

}  // namespace QVThumbnailGeneratorTests
}  // namespace
