/*
 * Draws into textures with the CPU's 2D context and compares the pixels with values worked out by
 * OpenCV or by hand. Several tests run on both storage kinds from bothKinds and read the result
 * twice, through image() and through sampledByGPU, so that a write which reaches just one side
 * shows up. Textures hold premultiplied colour while platform images hold straight colour, and
 * much of the arithmetic here is that conversion. The last two tests cover the pixel formats that
 * 2D drawing refuses and the way platform images become textures.
 */
#include <opencv2/imgproc.hpp>

#include "GPUTestSupport.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "platform/graphics/BitmapContext.h"
#include "platform/graphics/Image.h"

using namespace gputest;

namespace {

// Rounded c·a/255, written out here rather than taken from the code under test.
std::uint8_t premultiplied(int c, int a) {
    // The product is at most 255 * 255, so the result stays within a byte. For example c = 10 and
    // a = 127 give 1270 / 255 = 4.98, which rounds to 5.
    return static_cast<std::uint8_t>(std::lround(c * a / 255.0));
}

cv::Mat premultipliedImage(const cv::Mat& straight) {
    // Copying a cv::Mat shares its pixels, so the clone is what keeps the caller's straight image
    // unchanged.
    cv::Mat out = straight.clone();
    out.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) {
        // Alpha itself is left alone, so the three colour channels are scaled by the same factor.
        for (int c = 0; c < 3; ++c) p[c] = premultiplied(p[c], p[3]);
    });
    return out;
}

class MVTextureCPUAccessTest : public GPUTest {
protected:
    // The memory-mapped kind (in place) and the GL-storage kind (through copies).
    std::vector<std::shared_ptr<MVTexture>> bothKinds(const cv::Mat& contents) {
        // Both textures start from the same matrix, so one expected image serves for the two of
        // them.
        return {MVMMTexture::makeWithImage(contents), MVGLTexture::makeWithImage(contents)};
    }
    // What the GPU sees: the texture copied by a draw into a new texture.
    cv::Mat sampledByGPU(const std::shared_ptr<MVTexture>& texture) {
        // The copy takes its size and format from the source. Source and target rectangles are
        // equal, so each texel lands on one pixel and filtering has nothing to mix; the result can
        // be compared byte for byte.
        auto copy = MVTexture::textureWithPropertiesOf(*texture);
        cv::Rect2d whole(0, 0, texture->size().width, texture->size().height);
        MVRectDrawer::drawerWithSourceTexture(texture)->drawRect(whole, MVFbo::fboWithTexture(copy), whole);
        return copy->image();
    }
};
INSTANTIATE_GPU_TEST(MVTextureCPUAccessTest);

TEST_P(MVTextureCPUAccessTest, FilledPathsMatchOpenCVsPolygonFill) {
    // The corner at (20, 15) turns inwards, so a fill that covered the convex hull would not pass.
    // The whole outline lies inside the 48 by 36 image.
    const std::vector<cv::Point> polygon = {{5, 3}, {41, 9}, {30, 33}, {12, 27}, {20, 15}};
    pf::Path path;
    path.moveTo({double(polygon[0].x), double(polygon[0].y)});
    for (std::size_t i = 1; i < polygon.size(); ++i) path.lineTo({double(polygon[i].x), double(polygon[i].y)});
    path.closeSubpath();
    // Antialiased edges differ from OpenCV's hard ones: pixels near the outline are not compared.
    cv::Mat edges = cv::Mat::zeros(36, 48, CV_8UC1);
    // A line of thickness 3 marks the outline and about one pixel on either side of it. The marked
    // pixels serve as a mask further down.
    cv::polylines(edges, std::vector<std::vector<cv::Point>>{polygon}, true, 255, 3);

    for (int type : {CV_8UC4, CV_8UC1}) {
        // Opaque contents, so that the straight colour OpenCV draws is also the premultiplied one.
        cv::Mat contents = randomImage(type, {48, 36}, 17);
        if (type == CV_8UC4) contents.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
        cv::Mat expected = contents.clone();
        // The grey value is the weighted sum 59.8 + 23.48 + 10.26 = 93.54, which OpenCV rounds to
        // 94 when it fills the polygon.
        cv::Scalar colour =
            type == CV_8UC4 ? cv::Scalar(200, 40, 90, 255) : cv::Scalar(0.299 * 200 + 0.587 * 40 + 0.114 * 90);
        cv::fillPoly(expected, std::vector<std::vector<cv::Point>>{polygon}, colour, cv::LINE_8);
        for (const auto& texture : bothKinds(contents)) {
            SCOPED_TRACE(std::string(texture->className()) + (type == CV_8UC4 ? " RGBA" : " grey"));
            texture->drawWithCoreGraphics([&](pf::BitmapContext& context) {
                // Components are fractions of 255, so that they come back as exactly the bytes
                // 200, 40 and 90 that OpenCV was given.
                context.setFillColor(pf::Color::rgba(200 / 255.0, 40 / 255.0, 90 / 255.0));
                context.fillPath(path);
            });
            cv::Mat drawn = texture->image();
            cv::Mat difference;
            cv::absdiff(drawn, expected, difference);
            // One row per pixel with its channels as columns, so that the reduction below can keep
            // the largest channel difference of each pixel. With four channels that is 1728 rows
            // of 4 values, then 1728 rows of 1, and finally 36 rows of 48 again, the shape the
            // edge mask needs.
            difference = difference.reshape(1, drawn.rows * drawn.cols).clone();
            cv::Mat perPixel;
            cv::reduce(difference, perPixel, 1, cv::REDUCE_MAX);
            perPixel = perPixel.reshape(1, drawn.rows);
            // Differences under the mask are set to zero, which takes the antialiased outline out
            // of the maximum below.
            perPixel.setTo(0, edges);
            // The grey colour is the luma in 8-bit arithmetic: one level either way.
            EXPECT_LE(cv::norm(perPixel, cv::NORM_INF), type == CV_8UC1 ? 1 : 0);
            // No mask here: both sides come from the same texture, so the antialiased pixels must
            // agree as well.
            EXPECT_TRUE(sameImages(sampledByGPU(texture), drawn));
        }
    }
}

TEST_P(MVTextureCPUAccessTest, DrawingOnePixelChangesThatPixelAndTheContentsIdentity) {
    // Random bytes, not valid premultiplied colour: they still come back untouched.
    cv::Mat contents = randomImage(CV_8UC4, {9, 7}, 3);
    for (const auto& texture : bothKinds(contents)) {
        SCOPED_TRACE(texture->className());
        // Records a colour without drawing one. Without a record to lose, the check below that the
        // fill colour is null would prove nothing about the draw.
        texture->setFillColor({1, 1, 1, 1});
        std::string generation = texture->generationID();
        texture->drawWithCoreGraphics([](pf::BitmapContext& context) {
            context.setFillColor(pf::Color::rgba(0, 1, 0));
            context.fillRect(pf::Rect::make(0, 0, 1, 1));
        });
        cv::Mat expected = contents.clone();
        // The rectangle at the drawing origin must reach row 0 of the matrix. A context with its
        // origin at the bottom would change the last row instead.
        expected.at<cv::Vec4b>(0, 0) = cv::Vec4b(0, 255, 0, 255);
        EXPECT_TRUE(sameImages(texture->image(), expected));
        EXPECT_TRUE(sameImages(sampledByGPU(texture), expected));
        EXPECT_TRUE(texture->fillColor().isNull());
        EXPECT_NE(texture->generationID(), generation);
    }
}

TEST_P(MVTextureCPUAccessTest, TexturesKeepPremultipliedColourAndImagesStraight) {
    cv::Mat opaque(4, 6, CV_8UC4, cv::Scalar(10, 20, 30, 255));
    for (const auto& texture : bothKinds(opaque)) {
        SCOPED_TRACE(texture->className());
        // The class decides whether an image can share the texture's memory; the GL-storage kind
        // has to hand out a copy.
        bool inPlace = texture->className() == "MVMMTexture";
        // An opaque texture's image is its memory where the texture is mapped in place.
        texture->mappedCGImage([&](const std::shared_ptr<pf::Image>& image, bool isCopy) {
            // With alpha 255 the straight and the premultiplied bytes are the same, so mapped
            // memory can serve as an RGBA8 image without conversion.
            EXPECT_EQ(isCopy, !inPlace);
            EXPECT_EQ(image->format(), pf::BitmapFormat::RGBA8);
            EXPECT_EQ(image->scale(), 1);
            EXPECT_TRUE(sameImages(image->mat(), opaque));
            // Equal pixels would not tell sharing from copying, but equal data pointers do. The
            // read mapping is opened inside the image mapping, so the two have to be able to nest.
            if (inPlace)
                texture->mappedImageForReading(
                    [&](const cv::Mat& mapped, bool) { EXPECT_EQ(image->mat().data, mapped.data); });
        });

        // Half-transparent blue over the middle of the texture: source-over on premultiplied
        // values, and a transparent copy of white at the left.
        texture->drawWithCoreGraphics([](pf::BitmapContext& context) {
            context.setFillColor(pf::Color::rgba(0, 0, 1, 0.5));
            // Covers columns 2 and 3 over the full height. Columns 1, 4 and 5 stay as they were,
            // and column 5 is read below to confirm it.
            context.fillRect(pf::Rect::make(2, 0, 2, 4));
            context.setBlendMode(pf::BlendMode::Copy);
            // Copy replaces the pixel together with its alpha. White at 0.2 becomes 51 in all four
            // channels, because 255 * 0.2 = 51 and the stored colour is premultiplied.
            context.setFillColor(pf::Color::rgba(1, 1, 1, 0.2));
            context.fillRect(pf::Rect::make(0, 0, 1, 4));
        });
        cv::Mat stored = texture->image();
        int alpha = 128;  // Cairo turns 0.5 into 128 of 255
        int keep = 255 - alpha;
        // Source-over keeps 127 / 255 of the old colour: 10, 20 and 30 become 5, 10 and 15, and
        // blue then gains 128 to reach 143. Alpha is 128 + 127 = 255, so the pixel stays opaque.
        cv::Vec4b blended(premultiplied(10, keep), premultiplied(20, keep), premultiplied(30, keep) + alpha, 255);
        // Matrix positions are given as row, then column, so this is the pixel at x = 2, y = 1.
        EXPECT_EQ(stored.at<cv::Vec4b>(1, 2), blended);
        EXPECT_EQ(stored.at<cv::Vec4b>(1, 0), cv::Vec4b(51, 51, 51, 51));
        EXPECT_EQ(stored.at<cv::Vec4b>(1, 5), cv::Vec4b(10, 20, 30, 255));

        // The platform image has straight colour in memory of its own.
        texture->mappedCGImage([&](const std::shared_ptr<pf::Image>& image, bool isCopy) {
            // The transparent column now makes straight and premultiplied bytes differ, so even
            // the texture mapped in place needs a converted copy.
            EXPECT_TRUE(isCopy);
            // Dividing by alpha undoes the premultiplication: 51 * 255 / 51 = 255. The blended
            // pixel below is opaque and so has the same bytes in both forms.
            EXPECT_EQ(image->mat().at<cv::Vec4b>(1, 0), cv::Vec4b(255, 255, 255, 51));
            EXPECT_EQ(image->mat().at<cv::Vec4b>(1, 2), blended);
        });
        auto quickLook = texture->debugQuickLookObject();
        ASSERT_TRUE(quickLook);
        EXPECT_EQ(quickLook->mat().at<cv::Vec4b>(2, 0), cv::Vec4b(255, 255, 255, 51));
        // A framebuffer's quick look must show the same pixels as that of the texture attached to
        // it.
        EXPECT_TRUE(sameImages(MVFbo::fboWithTexture(texture)->debugQuickLookObject()->mat(), quickLook->mat()));
    }

    // Grey textures are grey images over the same memory, and a quick look is a copy.
    cv::Mat grey = randomImage(CV_8UC1, {5, 3});
    auto texture = MVMMTexture::makeWithImage(grey);
    texture->mappedCGImage([&](const std::shared_ptr<pf::Image>& image, bool isCopy) {
        // A grey texture has no alpha and needs no conversion, which is why its image can share
        // the texture's memory.
        EXPECT_FALSE(isCopy);
        EXPECT_EQ(image->format(), pf::BitmapFormat::Gray8);
        EXPECT_TRUE(sameImages(image->mat(), grey));
    });
    auto quickLook = texture->debugQuickLookObject();
    // Clearing after the quick look was taken would change it too if it shared the texture's
    // memory.
    texture->clearWithColor({0, 0, 0, 0});
    EXPECT_TRUE(sameImages(quickLook->mat(), grey));
}

TEST_P(MVTextureCPUAccessTest, OnlyOneOrFourByteChannelsReachTwoDimensionalDrawing) {
    auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    // The answer depends on the matrix passed in and not on the texture asked: this RGBA texture
    // reports grey for a one-channel matrix.
    EXPECT_EQ(texture->newColorSpaceForMat(cv::Mat(1, 1, CV_8UC1)), pf::ColorSpace::DeviceGray);
    EXPECT_EQ(texture->bitmapInfoForMat(cv::Mat(1, 1, CV_8UC1)), pf::BitmapFormat::Gray8);
    EXPECT_EQ(texture->newColorSpaceForMat(cv::Mat(1, 1, CV_8UC4)), pf::ColorSpace::DeviceRGB);
    EXPECT_EQ(texture->bitmapInfoForMat(cv::Mat(1, 1, CV_8UC4)), pf::BitmapFormat::PremultipliedRGBA8);
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { texture->bitmapInfoForMat(cv::Mat(1, 1, CV_8UC3)); }),
        "Texture has 3 channels, which is not supported for a CGBitmapContext");

    auto twoChannels = MVTexture::textureWithSize({4, 4}, MVGLPixelFormat(MVGLPixelFormatRG8Unorm), true);
    // Taken before the two refused calls. If the identifier changed, the texture would have been
    // marked as written although no drawing took place.
    std::string generation = twoChannels->generationID();
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(
                        [&] { twoChannels->mappedCGImage([](const std::shared_ptr<pf::Image>&, bool) {}); }),
                    "Texture has 2 channels, which is not supported for a CGBitmapContext");
    EXPECT_CONTAINS(reasonOf<MVInternalInconsistencyException>(
                        [&] { twoChannels->drawWithCoreGraphics([](pf::BitmapContext&) {}); }),
                    "Texture has 2 channels, which is not supported for a CGBitmapContext");
    EXPECT_EQ(twoChannels->generationID(), generation) << "refused before mapping";

    // Four channels pass the channel count, so this refusal must come from the 32-bit depth and
    // its message must say so.
    auto floats = MVTexture::textureWithSize({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA32Float), true);
    EXPECT_CONTAINS(
        reasonOf<MVInternalInconsistencyException>([&] { floats->drawWithCoreGraphics([](pf::BitmapContext&) {}); }),
        "Texture has 32-bit channels, which is not supported for a CGBitmapContext");
    EXPECT_THROW(floats->debugQuickLookObject(), MVInternalInconsistencyException);

    // An empty callback is a wrong argument and not an inconsistent state, hence the other
    // exception type.
    EXPECT_THROW(texture->mappedCGImage(nullptr), MVInvalidArgumentException);
    EXPECT_THROW(texture->drawWithCoreGraphics(nullptr), MVInvalidArgumentException);
}

TEST_P(MVTextureCPUAccessTest, TexturesFromPlatformImagesHoldThemUpright) {
    // A grey image at scale 2: a texture of its pixel size (its point size times 2).
    cv::Mat grey = randomImage(CV_8UC1, {7, 5}, 4);
    auto greyTexture = MVTexture::textureWithUIImage(*pf::Image::withMat(grey, 2));
    EXPECT_EQ(greyTexture->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    // The image measures 3.5 by 2.5 points, so a texture sized in points would not even have whole
    // sides.
    EXPECT_EQ(greyTexture->size(), cv::Size2d(7, 5));
    EXPECT_TRUE(sameImages(greyTexture->image(), grey));

    // A colour image with transparency, stored turned: upright and premultiplied in the texture.
    cv::Mat stored = randomImage(CV_8UC4, {6, 4}, 8);
    auto image = *pf::Image::withMat(stored, 1, pf::ImageOrientation::Right);
    auto texture = MVTexture::textureWithUIImage(image);
    EXPECT_EQ(texture->pixelFormat(), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    EXPECT_EQ(texture->className(), "MVMMTexture");
    // The stored image is 6 wide and 4 high; turning it upright swaps the sides.
    EXPECT_EQ(texture->size(), cv::Size2d(4, 6));
    cv::Mat upright;
    // The turn that OpenCV makes here moves the stored top row to the right-hand column, which is
    // what the Right orientation asks for.
    cv::rotate(stored, upright, cv::ROTATE_90_CLOCKWISE);
    EXPECT_TRUE(sameImages(texture->image(), premultipliedImage(upright)));
    EXPECT_TRUE(texture->fillColor().isNull());

    // Upright, in rows with a step of their own: an opaque photo as it is, a transparent one
    // premultiplied.
    cv::Mat wide = randomImage(CV_8UC4, {9, 5}, 12);
    cv::Mat opaque = wide.colRange(1, 8);
    // The view has 7 of 9 columns, so a row holds 28 bytes but the next one starts after 36. Code
    // that ignored the step would shift every row after the first. Writing through the view also
    // changes the wide matrix, since they share pixels.
    opaque.forEach<cv::Vec4b>([](cv::Vec4b& p, const int*) { p[3] = 255; });
    auto opaqueTexture = MVTexture::textureWithUIImage(*pf::Image::withMat(opaque));
    EXPECT_EQ(opaqueTexture->size(), cv::Size2d(7, 5));
    EXPECT_TRUE(sameImages(opaqueTexture->image(), opaque));
    // The column range holds a reference to the pixels, so they outlive the temporary matrix it
    // was cut from.
    cv::Mat transparent = randomImage(CV_8UC4, {9, 5}, 16).colRange(2, 9);
    EXPECT_TRUE(sameImages(MVTexture::textureWithUIImage(*pf::Image::withMat(transparent))->image(),
                           premultipliedImage(transparent)));

    // A null image must be refused with this message before it is read.
    EXPECT_CONTAINS(reasonOf<MVInvalidArgumentException>([] { MVTexture::textureWithUIImage(nullptr); }),
                    "Given image cannot be nil");
}

}  // namespace
