#include "MVEngine/gpu/MVMMTexture.h"

#include <atomic>
#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "GPUTestSupport.h"
#include "MVEngine/drawers/MVRectDrawer.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGLTexture.h"

using namespace gputest;

namespace {

class MVMMTextureTest : public GPUTest {
protected:
    // What the GPU sees of the texture: a copy drawn by the GPU into a GL texture, read back.
    cv::Mat sampledByGPU(const std::shared_ptr<MVTexture>& texture) {
        auto copy = MVGLTexture::make(texture->size(), texture->pixelFormat(), true);
        texture->cloneTo(copy);
        return copy->image();
    }
};
INSTANTIATE_GPU_TEST(MVMMTextureTest);

TEST_P(MVMMTextureTest, TheMappedMatrixIsTheTexturesMemory) {
    auto texture = MVMMTexture::make({3, 5}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    const std::uint8_t* address = nullptr;
    texture->mappedImageForWriting([&](cv::Mat* image, bool isCopy) {
        EXPECT_FALSE(isCopy);
        EXPECT_EQ(image->rows, 5);
        EXPECT_EQ(image->cols, 3);
        EXPECT_EQ(image->type(), CV_8UC4);
        EXPECT_EQ(image->step[0] % 64, 0u);
        EXPECT_GE(image->step[0], 12u);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->data) % 64, 0u);
        image->setTo(cv::Scalar(0, 0, 0, 255));
        image->at<cv::Vec4b>(4, 2) = cv::Vec4b(10, 20, 30, 40);
        address = image->data;
    });
    texture->mappedImageForReading([&](const cv::Mat& image, bool isCopy) {
        EXPECT_FALSE(isCopy);
        EXPECT_EQ(image.data, address);
        EXPECT_EQ(image.at<cv::Vec4b>(4, 2), cv::Vec4b(10, 20, 30, 40));
    });
    // The GPU samples what the CPU wrote, channel for channel.
    cv::Mat seen = sampledByGPU(texture);
    EXPECT_EQ(seen.at<cv::Vec4b>(4, 2), cv::Vec4b(10, 20, 30, 40));
    EXPECT_EQ(seen.at<cv::Vec4b>(0, 0), cv::Vec4b(0, 0, 0, 255));
    EXPECT_THROW(texture->mappedImageForReading(nullptr), MVInvalidArgumentException);
}

TEST_P(MVMMTextureTest, WritesRenewTheIdentifierAndReadsChangeNothing) {
    auto texture = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatR8Unorm));
    texture->clearWithColor({1, 0, 0, 0});
    std::string generation = texture->generationID();
    texture->mappedImageForReading([](const cv::Mat&, bool) {});
    EXPECT_EQ(texture->generationID(), generation);
    EXPECT_EQ(texture->fillColor(), (MVVector4{1, 0, 0, 0}));
    texture->mappedImageForWriting([](cv::Mat*, bool) {});
    EXPECT_NE(texture->generationID(), generation);
    EXPECT_TRUE(texture->fillColor().isNull());
}

TEST_P(MVMMTextureTest, NothingMovesWhenNothingChanged) {
    auto texture = MVMMTexture::make({8, 8}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    // A GPU write leaves a fence; the next mapping waits for it and reads the pixels back once.
    fbo->clearWithColor({0, 1, 0, 1});
    EXPECT_NE(texture->syncObject(), nullptr);
    std::uint64_t readbacks = texture->readbackCount();
    texture->mappedImageForReading(
        [](const cv::Mat& image, bool) { EXPECT_EQ(image.at<cv::Vec4b>(7, 7), cv::Vec4b(0, 255, 0, 255)); });
    EXPECT_EQ(texture->syncObject(), nullptr);
    EXPECT_EQ(texture->readbackCount(), readbacks + 1);
    texture->mappedImageForReading([](const cv::Mat&, bool) {});
    texture->image();
    EXPECT_EQ(texture->readbackCount(), readbacks + 1);

    // A CPU write goes up once, when the GPU next samples; a write of one rectangle sends that rectangle.
    std::uint64_t uploads = texture->uploadCount();
    texture->loadRect({2, 3, 2, 1}, cv::Mat(1, 2, CV_8UC4, cv::Scalar(1, 2, 3, 4)));
    EXPECT_EQ(texture->uploadCount(), uploads);
    cv::Mat seen = sampledByGPU(texture);
    EXPECT_EQ(texture->uploadCount(), uploads + 1);
    sampledByGPU(texture);
    EXPECT_EQ(texture->uploadCount(), uploads + 1);
    EXPECT_EQ(seen.at<cv::Vec4b>(3, 3), cv::Vec4b(1, 2, 3, 4));
    EXPECT_EQ(seen.at<cv::Vec4b>(3, 4), cv::Vec4b(0, 255, 0, 255));
    EXPECT_EQ(texture->readbackCount(), readbacks + 1);

    // CPU writes that a clear replaces are never sent.
    texture->mappedImageForWriting([](cv::Mat* image, bool) { image->setTo(cv::Scalar(9, 9, 9, 9)); });
    fbo->clearWithColor({0, 0, 1, 1});
    EXPECT_EQ(texture->uploadCount(), uploads + 1);
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(8, 8, CV_8UC4, cv::Scalar(0, 0, 255, 255))));
}

TEST_P(MVMMTextureTest, CPUWritesWaitForPendingGPUReads) {
    auto source = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    source->load(cv::Mat(4, 4, CV_8UC4, cv::Scalar(1, 2, 3, 4)));
    // A read inside another texture's write bracket shares that bracket's fence.
    auto target = MVMMTexture::make({4, 4}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    source->cloneTo(target);
    ASSERT_NE(source->readSyncObject(), nullptr);
    EXPECT_EQ(source->readSyncObject(), target->syncObject());
    // A read outside any write bracket leaves a fence of its own.
    source->sampleWithGPUWithBlock([] {});
    auto readFence = source->readSyncObject();
    ASSERT_NE(readFence, nullptr);
    EXPECT_NE(readFence, target->syncObject());
    // Reading on the CPU does not wait for reads; writing does.
    source->mappedImageForReading([](const cv::Mat&, bool) {});
    EXPECT_EQ(source->readSyncObject(), readFence);
    source->mappedImageForWriting([](cv::Mat*, bool) {});
    EXPECT_EQ(source->readSyncObject(), nullptr);
}

TEST_P(MVMMTextureTest, TheLockOrdersThreadsAndLetsItsOwnerIn) {
    auto texture = MVMMTexture::make({16, 16}, MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm));
    texture->clearWithColor({0, 0, 0, 1});
    auto fbo = MVFboPool::currentPool()->fboWithTexture(texture);
    auto otherContext = makeContext(GetParam(), context->sharegroup());

    std::atomic<bool> mapped{false};
    cv::Vec4b seen;
    std::thread reader;
    std::promise<bool> lockFreeInsideBracket;
    fbo->bindAndDraw([&] {
        // The owner of the bracket may map its own texture.
        texture->mappedImageForReading([](const cv::Mat&, bool) {});
        reader = std::thread([&] {
            // The bracket holds the texture's lock: another thread cannot take it meanwhile.
            const bool free = texture->lock().try_lock();
            if (free) texture->lock().unlock();
            lockFreeInsideBracket.set_value(free);
            MVGLContext::setCurrentContext(otherContext);
            texture->mappedImageForReading([&](const cv::Mat& image, bool) { seen = image.at<cv::Vec4b>(5, 5); });
            mapped = true;
            MVGLContext::setCurrentContext(nullptr);
        });
        auto tried = lockFreeInsideBracket.get_future();
        ASSERT_EQ(tried.wait_for(std::chrono::seconds(10)), std::future_status::ready);
        EXPECT_FALSE(tried.get()) << "another thread could take the lock inside a write bracket";
        EXPECT_FALSE(mapped.load()) << "a mapping ran inside another thread's write bracket";
        context->clearWithColor({1, 0, 0, 1});
    });
    reader.join();
    EXPECT_TRUE(mapped.load());
    // The other context waited for this context's fence and read what was drawn.
    EXPECT_EQ(seen, cv::Vec4b(255, 0, 0, 255));
}

// A copy read a few rows at a time holds the newest pixels of both sides, whatever the band's
// height: rows the GPU wrote (read straight from it) beside rows only the CPU has.
TEST_P(MVMMTextureTest, ACopyReadInBandsHoldsEveryPixelOfTheTexture) {
    cv::Mat picture(37, 23, CV_8UC4);
    cv::RNG(118).fill(picture, cv::RNG::UNIFORM, 0, 256);
    auto texture = MVMMTexture::makeWithImage(picture);
    // The GPU clears two rectangles, one across a band's edge.
    const std::vector<cv::Rect> cleared = {{2, 5, 9, 4}, {0, 20, 23, 3}};
    MVFboPool::currentPool()->fboWithTexture(texture)->clearRectsToZero(cleared);
    cv::Mat expected = picture.clone();
    for (const cv::Rect& rect : cleared) expected(rect).setTo(cv::Scalar::all(0));
    for (int rows : {1, 7, 36, 37, 1000}) {
        SCOPED_TRACE("rows " + std::to_string(rows));
        const cv::Mat copy = texture->imageReadInBands(rows);
        ASSERT_EQ(copy.size(), picture.size());
        ASSERT_EQ(copy.type(), picture.type());
        EXPECT_EQ(cv::norm(copy, expected, cv::NORM_INF), 0);
    }
    // Once the memory holds the pixels, the copy is the memory's.
    texture->mappedImageForReading([](const cv::Mat&, bool) {});
    EXPECT_EQ(cv::norm(texture->imageReadInBands(5), expected, cv::NORM_INF), 0);
}

}  // namespace
