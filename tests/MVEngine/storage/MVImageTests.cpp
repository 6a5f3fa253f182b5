/*
 * Checks conversions between platform images, byte matrices, JPEG files and GPU textures. Platform
 * images carry straight alpha plus an orientation and a scale, while MVImage and its textures hold
 * upright pixels with premultiplied alpha. Expected matrices are therefore built separately, from
 * uprightMat() and a per-pixel pf::premultiply, and compared with the converted result. Bad
 * arguments and channel counts surface as exceptions, whereas a failed file write comes back as an
 * error value.
 */
#include <gtest/gtest.h>

#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVKit/MVError.h"
#include "platform/graphics/PixelConversion.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/MVEngine/storage/StorageTestSupport.h"
#include "tests/support/TestSupport.h"

using namespace storagetest;

namespace {

std::shared_ptr<pf::Image> platformImage(const cv::Mat& pixels,
                                         pf::ImageOrientation orientation = pf::ImageOrientation::Up,
                                         double scale = 1) {
    return pf::Image::withMat(pixels, scale, orientation).value();
}

// Works on a clone because copying a cv::Mat shares its pixels; without it the caller's straight
// matrix would change too. Needs four 8-bit channels with alpha last, and leaves alpha itself
// unscaled.
cv::Mat premultiplied(const cv::Mat& straight) {
    cv::Mat out = straight.clone();
    out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        for (int c = 0; c < 3; ++c) p[c] = pf::premultiply(p[c], p[3]);
    });
    return out;
}

cv::Mat translucentPhoto() {
    cv::Mat pixels = photo(20, 30);
    // Alpha rises by 8 per column, from 0 at x = 0 to 232 at x = 29. It stays within a byte,
    // covers the fully transparent case and never reaches 255, so a skipped premultiplication
    // shows up in the colours.
    for (int x = 0; x < 30; ++x) pixels.col(x).forEach<cv::Vec4b>([x](cv::Vec4b& p, const int*) { p[3] = x * 8; });
    return pixels;
}

TEST(MVImage, PlatformImagesBecomeUprightPremultipliedMatrices) {
    const cv::Mat stored = translucentPhoto();
    auto image = MVImage::imageWithImage(platformImage(stored, pf::ImageOrientation::Right, 2));
    // The reference is built at scale 1 and the tested image at scale 2: scale must not affect the
    // pixels.
    const auto upright = platformImage(stored, pf::ImageOrientation::Right)->uprightMat();
    ASSERT_EQ(image->mat().cols, 20);  // stored 30 wide, shown turned
    ASSERT_EQ(image->mat().rows, 30);
    EXPECT_TRUE(image->mat().isContinuous());
    // The size counts pixels; at scale 2 a size in points would have been 10 by 15.
    EXPECT_EQ(image->size(), cv::Size2d(20, 30));
    EXPECT_EQ(image->depth(), MVImageDepthRGBA);
    EXPECT_TRUE(gputest::sameImages(image->mat(), premultiplied(upright)));

    // Gray input stays at one channel and, having no alpha, keeps its values unchanged.
    auto gray = MVImage::imageWithImage(platformImage(photo(5, 6, CV_8UC1)));
    EXPECT_EQ(gray->mat().type(), CV_8UC1);
    EXPECT_EQ(gray->depth(), MVImageDepthGray);
    EXPECT_TRUE(gputest::sameImages(gray->mat(), photo(5, 6, CV_8UC1)));
    // The matrix has 100 rows and 201 columns, and cv::Size takes width first. Scale 2 is ignored
    // here as well.
    EXPECT_EQ(MVImage::imageSizeInPixels(*platformImage(photo(100, 201), pf::ImageOrientation::Up, 2)),
              cv::Size(201, 100));
}

TEST(MVImage, MatricesBecomePlatformImagesWithStraightAlpha) {
    const cv::Mat straight = translucentPhoto();
    auto image = MVImage::imageWithMat(premultiplied(straight), false);
    auto platform = image->UIImage();
    EXPECT_EQ(platform->orientation(), pf::ImageOrientation::Up);
    EXPECT_EQ(platform->scale(), 1);
    EXPECT_EQ(platform->pixelWidth(), 30);
    // Premultiplying loses colour at low alpha; the way back is exact up to that loss.
    cv::Mat expected = premultiplied(straight);
    // Runs the same round trip on the expected values instead of comparing with the original
    // photo. In column 1 alpha is 8, so a premultiplied colour can only be 0 to 8 and most of the
    // original levels cannot be recovered.
    expected.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        for (int c = 0; c < 3; ++c) p[c] = pf::unpremultiply(p[c], p[3]);
    });
    EXPECT_TRUE(gputest::sameImages(platform->mat(), expected));

    // Opaque pixels are shared without copyData and copied with it.
    auto opaque = MVImage::imageWithMat(photo(3, 3), false);
    // Equal data pointers prove that no pixels were copied, so such a platform image aliases the
    // matrix's memory.
    EXPECT_EQ(opaque->UIImageWithScale(2, false)->mat().data, opaque->mat().data);
    EXPECT_EQ(opaque->UIImageWithScale(2, false)->scale(), 2);
    EXPECT_NE(opaque->UIImage()->mat().data, opaque->mat().data);

    // Two and three channels are accepted when the MVImage is made; the exception comes only on
    // conversion or writing. writeToPath throws here too rather than returning its error value.
    for (int channels : {2, 3}) {
        auto odd = MVImage::imageWithMat(cv::Mat(2, 2, CV_8UC(channels), cv::Scalar::all(1)), false);
        EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>([&] { odd->UIImage(); }),
                        "Invalid number of image channels: " + std::to_string(channels));
        EXPECT_CONTAINS(gputest::reasonOf<MVInternalInconsistencyException>([&] { (void)odd->writeToPath("/tmp/x"); }),
                        "Invalid number of image channels");
    }
}

TEST(MVImage, WritesJPEGFilesAtTheHighestQuality) {
    qvtest::TemporaryDirectory dir;
    const cv::Mat rgba = photo(32, 48);
    const auto path = (dir.path() / "out.jpg").string();
    ASSERT_TRUE(MVImage::imageWithMat(rgba, false)->writeToPath(path));
    // IMREAD_UNCHANGED keeps the stored channel count; the default mode would turn the gray file
    // below into three channels and hide its type.
    cv::Mat expected, written = cv::imread(path, cv::IMREAD_UNCHANGED);
    // OpenCV reads colour files in BGR order and JPEG has no alpha, so the source is reordered and
    // loses its fourth channel before the comparison.
    cv::cvtColor(rgba, expected, cv::COLOR_RGBA2BGR);
    ASSERT_EQ(written.type(), CV_8UC3);
    // JPEG is lossy, so a small difference per value is allowed instead of equality.
    EXPECT_LE(maxDifference(written, expected), 4);
    ASSERT_TRUE(MVImage::imageWithMat(photo(8, 8, CV_8UC1), false)->writeToPath(path));
    EXPECT_EQ(cv::imread(path, cv::IMREAD_UNCHANGED).type(), CV_8UC1);

    // The parent folder does not exist, so the write can only succeed if the folder is created
    // first. The error must name the path that was asked for.
    const auto unwritable = (dir.path() / "missing" / "out.jpg").string();
    auto failed = MVImage::imageWithMat(rgba, false)->writeToPath(unwritable);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().code(), MVErrorCodeFileWriteFailed);
    EXPECT_EQ(mv_path(failed.error()), unwritable);
}

TEST(MVImage, LoadingIntoAMatrixChecksItsSizeAndType) {
    auto image = platformImage(photo(4, 6));
    // Each matrix is wrong in one respect only: the first has the right type but 5 rows instead of
    // 4, the second the right size but one channel. Neither check can hide behind the other.
    cv::Mat wrongSize(5, 6, CV_8UC4), wrongType(4, 6, CV_8UC1);
    EXPECT_THROW(MVImage::loadImageToMat(*image, &wrongSize), MVInvalidArgumentException);
    // OpenCV type numbers are depth plus (channels - 1) * 8: CV_8UC1 is 0 and CV_8UC4 is 0 + 3 * 8
    // = 24.
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([&] { MVImage::loadImageToMat(*image, &wrongType); }),
                    "Invalid mat type given (0 vs. the required 24)");
    EXPECT_THROW(MVImage::imageWithImage(nullptr), MVInvalidArgumentException);
}

// Gives the texture tests the GPUTest3 fixture; the tests above are plain ones and run without it.
class MVImageTextureTest : public gputest::GPUTest3 {};

TEST_F(MVImageTextureTest, PlatformImagesBecomeByteTextures) {
    const cv::Mat stored = translucentPhoto();
    auto texture = MVImage::textureWithImage(platformImage(stored, pf::ImageOrientation::Left));
    EXPECT_EQ(texture->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    EXPECT_EQ(texture->size(), cv::Size2d(20, 30));
    EXPECT_TRUE(gputest::sameImages(texture->image(),
                                    premultiplied(platformImage(stored, pf::ImageOrientation::Left)->uprightMat())));
    auto gray = MVImage::textureWithImage(platformImage(photo(7, 9, CV_8UC1)));
    EXPECT_EQ(gray->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    EXPECT_TRUE(gputest::sameImages(gray->image(), photo(7, 9, CV_8UC1)));
    EXPECT_CONTAINS(gputest::reasonOf<MVInvalidArgumentException>([] { MVImage::textureWithImage(nullptr); }),
                    "Given image cannot be nil");
}

// A photo's memory spans several 2 MB pages, and starts and ends inside one: every row reaches
// the texture's memory and the GPU, and the texture stays writable through its memory.
TEST_F(MVImageTextureTest, LargePhotosReachTheTextureWholeOnBothSides) {
    // 1301 pixels of 4 bytes make 5204 bytes a row, and 1100 rows make 5,724,400 bytes, more than
    // two 2 MB pages.
    cv::Mat stored = photo(1100, 1301);
    // The marked edge rows expose a lost start or end. Down turns the image by 180 degrees, so
    // this row ends up last, and the half-transparent one comes first.
    stored.row(0).setTo(cv::Scalar(1, 2, 3, 255));
    stored.row(stored.rows - 1).setTo(cv::Scalar(4, 5, 6, 128));
    const cv::Mat upright = platformImage(stored, pf::ImageOrientation::Down)->uprightMat();
    auto texture = MVImage::textureWithImage(platformImage(stored, pf::ImageOrientation::Down));
    ASSERT_EQ(texture->size(), cv::Size2d(1301, 1100));
    EXPECT_TRUE(gputest::sameImages(texture->image(), premultiplied(upright)));
    // The GPU's copy is the same photo.
    auto copy = texture->clone();
    EXPECT_TRUE(gputest::sameImages(copy->image(), premultiplied(upright)));
    // The lambda writes raw texture bytes, with no premultiplication on the way. That is why the
    // expected row below is set to 9 after premultiplied() has run.
    texture->mappedImageForWriting(
        [](cv::Mat* image, bool) { image->row(image->rows - 1).setTo(cv::Scalar(9, 9, 9, 9)); });
    cv::Mat written = premultiplied(upright);
    written.row(written.rows - 1).setTo(cv::Scalar(9, 9, 9, 9));
    // A fresh clone is needed to see the write from the GPU's side; the earlier copy must still
    // hold the old last row.
    EXPECT_TRUE(gputest::sameImages(texture->clone()->image(), written));
    EXPECT_TRUE(gputest::sameImages(copy->image(), premultiplied(upright)));
}

}  // namespace
