#include "MVEngine/gpu/MVPixelReadBack.h"

#include <gtest/gtest.h>

#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "MVEngine/gpu/MVTexture.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"

using namespace gputest;

namespace {
namespace pixel_read_back_tests {

class MVPixelReadBackTest : public GPUTest {};

// Each pixel format, in either kind of texture, comes back as a synchronous read gives it, although
// the texture is drawn into (cleared) and let go before the read is mapped.
TEST_P(MVPixelReadBackTest, PixelsAreThoseOfTheStartWhateverHappensToTheTextureAfterwards) {
    struct Case {
        std::uint64_t format;
        cv::Size size;
    };
    const Case cases[] = {
        {MVGLPixelFormatRGBA8Unorm, {37, 23}},
        {MVGLPixelFormatR8Unorm, {33, 5}},
        {MVGLPixelFormatRG8Unorm, {5, 9}},
        {MVGLPixelFormatRGBA16Float, {7, 5}},
        {MVGLPixelFormatR32Float, {3, 11}},
    };
    for (const Case& c : cases) {
        const MVGLPixelFormat format(c.format);
        if (!MVTexture::pixelFormatSupportedByMemoryMappedTexture(format)) continue;
        for (bool mapped : {false, true}) {
            SCOPED_TRACE(MVGLPixelFormatName(format) + (mapped ? " mapped" : " GL"));
            const cv::Mat picture = randomImage(format.matType(), c.size, 3);
            std::shared_ptr<MVTexture> texture =
                mapped ? std::static_pointer_cast<MVTexture>(MVMMTexture::makeWithImage(picture))
                       : std::static_pointer_cast<MVTexture>(MVGLTexture::makeWithImage(picture));
            // What the texture holds on the GPU, read the synchronous way.
            cv::Mat expected;
            texture->storeRect(cv::Rect2d(0, 0, c.size.width, c.size.height), &expected);
            auto read = MVPixelReadBack::start(*texture);
            EXPECT_EQ(read->size(), c.size);
            texture->clearWithColor({0.25, 0.5, 0.75, 1});
            texture.reset();
            read->map();
            EXPECT_TRUE(read->isReady());
            cv::Mat pixels;
            read->copyMappedTo(&pixels);
            EXPECT_TRUE(sameImages(pixels, expected));
        }
    }
}

TEST_P(MVPixelReadBackTest, AFinishedReadLendsItsBufferToTheNextAndMappingTwiceGivesTheSamePixels) {
    const cv::Mat first = randomImage(CV_8UC4, {19, 17}, 1), second = randomImage(CV_8UC4, {19, 17}, 2);
    auto texture = MVTexture::textureWithImage(first);
    auto read = MVPixelReadBack::start(*texture);
    const cv::Mat once = read->map().clone();
    EXPECT_TRUE(sameImages(read->map(), once));
    texture->load(second);
    // The second read writes into the first one's buffer, which it unmaps first.
    auto next = MVPixelReadBack::start(*texture, std::move(read));
    cv::Mat pixels;
    next->map();
    next->copyMappedTo(&pixels);
    EXPECT_TRUE(sameImages(pixels, second));
    // A read of another size takes the buffer too, and makes it fit.
    auto small = MVTexture::textureWithImage(first(cv::Rect(0, 0, 4, 3)).clone());
    next->unmap();
    auto third = MVPixelReadBack::start(*small, std::move(next));
    third->map();
    third->copyMappedTo(&pixels);
    EXPECT_TRUE(sameImages(pixels, first(cv::Rect(0, 0, 4, 3)).clone()));
}

INSTANTIATE_GPU_TEST(MVPixelReadBackTest);

}  // namespace pixel_read_back_tests
}  // namespace
