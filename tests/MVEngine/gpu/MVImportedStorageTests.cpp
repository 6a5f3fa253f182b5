#include "MVEngine/gpu/MVImportedStorage.h"

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGLDeletionQueue.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVGLTexturePool.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "platform/graphics/GLImage.h"

using namespace gputest;

namespace {
namespace imported_storage_tests {

class MVImportedStorageTest : public GPUTest {
protected:
    void TearDown() override {
        MVImportedStorage::setEnabled(true);
        MVGLTexturePool::purge();
        GPUTest::TearDown();
    }

    // Runs `body` on a thread of its own with another context of the test's group current, as the
    // GPU queue's thread runs, and waits for every command it issued.
    template <class Body>
    void onWorker(Body body) {
        auto worker = makeContext(GetParam(), context->sharegroup());
        onOtherThread([&] {
            MVGLContext::setCurrentContext(worker);
            body();
            glFinish();
            MVGLContext::setCurrentContext(nullptr);
        });
    }
};
INSTANTIATE_GPU_TEST(MVImportedStorageTest);

struct Format {
    const char* name;
    MVGLPixelFormat format;
    int type;
};
const Format kFormats[] = {
    {"RGBA8", MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), CV_8UC4},
    {"R8", MVGLPixelFormat(MVGLPixelFormatR8Unorm), CV_8UC1},
    {"RGBA16F", MVGLPixelFormat(MVGLPixelFormatRGBA16Float), CV_16UC4},
};
// Over the minimum in every format above (4.4 MB of R8), with sides that are not powers of two.
const cv::Size kSize(2101, 2099);

cv::Mat gpuPixels(const std::shared_ptr<MVTexture>& texture) {
    cv::Mat pixels;
    MVFboPool::currentPool()->fboWithTexture(texture)->bindAndExecute(
        [&] { MVReadFramebufferRect(texture->pixelFormat(), cv::Rect2d(cv::Point2d(), texture->size()), &pixels); });
    return pixels;
}

// Every way a large texture gets storage off the main thread brings it from outside the group,
// and the texture is a texture like any other there and in the group's other contexts: fresh
// storage transparent black, uploads texel for texel, draws into it (also into a texture with CPU
// memory, read back), copies of it by drawing and by name; the source texture and the image are gone as soon as the
// texture has taken the storage, and the texture's name is deleted (or pooled) in its own group.
TEST_P(MVImportedStorageTest, LargeTexturesMadeOffTheMainThreadTakeStorageFromOutsideTheGroup) {
    for (const Format& f : kFormats) {
        SCOPED_TRACE(f.name);
        MVGLTexturePool::purge();
        const cv::Mat image = randomImage(f.type, kSize, 21);
        const cv::Mat zero = cv::Mat::zeros(kSize, f.type);
        const cv::Rect drawn(100, 200, 300, 50);
        const bool renderable =
            f.format.dataType() != MVGLPixelDataTypeFloat || context->canRenderToHalfFloatTextures();
        std::shared_ptr<MVGLTexture> fresh, uploaded, byName, copy;
        std::shared_ptr<MVMMTexture> mapped;
        cv::Mat freshPixels, drawnPixels, byNameRead, mappedPixels, mappedRead;
        onWorker([&] {
            ASSERT_TRUE(MVImportedStorage::isAvailable());
            auto imports = [start = MVImportedStorage::importedCount()] {
                return MVImportedStorage::importedCount() - start;
            };
            fresh = MVGLTexture::make(cv::Size2d(kSize), f.format, true);
            EXPECT_EQ(imports(), 1u) << "made with storage";
            uploaded = MVGLTexture::makeWithImage(image);
            EXPECT_EQ(imports(), 2u) << "an upload";
            byName = MVGLTexture::make(cv::Size2d(kSize), f.format, false);
            MVGLTexture::allocateStorageOfTextureNamed(byName->name(), kSize, f.format);
            EXPECT_EQ(imports(), 3u) << "storage given by name";
            mapped = MVMMTexture::make(cv::Size2d(kSize), f.format);
            EXPECT_EQ(imports(), 4u) << "a texture with CPU memory";
            EXPECT_EQ(pf::GLImage::liveCount(), 0) << "an image outlived the texture's taking it";

            freshPixels = gpuPixels(fresh);
            MVGLTexture::copyTextureNamed(uploaded->name(), byName->name(), kSize);
            byName->adoptAllocatedStorage();
            MVGLTexture::readTextureNamed(byName->name(), kSize, f.format, &byNameRead);
            if (renderable) {
                MVFboPool::currentPool()->fboWithTexture(fresh)->bindAndDraw([&] {
                    MVGLContext::currentContext()->executeAndPreserveState([&](MVGLContext& current) {
                        current.setScissorTestEnabled(true);
                        current.setScissorBox(cv::Rect2d(drawn));
                        current.clearWithColor(MVVector4{1, 1, 1, 1});
                    });
                });
                drawnPixels = gpuPixels(fresh);
                MVFboPool::currentPool()->fboWithTexture(mapped)->bindAndDraw([&] {
                    MVGLContext::currentContext()->executeAndPreserveState([&](MVGLContext& current) {
                        current.setScissorTestEnabled(true);
                        current.setScissorBox(cv::Rect2d(drawn));
                        current.clearWithColor(MVVector4{1, 1, 1, 1});
                    });
                });
                mappedPixels = gpuPixels(mapped);
                mappedRead = mapped->image();
                // A copy pass samples the imported storage.
                copy = std::dynamic_pointer_cast<MVGLTexture>(uploaded->clone());
            }
        });
        EXPECT_TRUE(sameImages(freshPixels, zero)) << "fresh storage is not transparent black";
        EXPECT_TRUE(sameImages(byNameRead, image)) << "a copy by name";
        // The test's context, another of the group, sees the same storage.
        EXPECT_TRUE(sameImages(uploaded->image(), image)) << "an upload";
        EXPECT_TRUE(sameImages(byName->image(), image));
        if (renderable) {
            cv::Mat expected = zero.clone();
            expected(drawn).setTo(f.type == CV_8UC4 || f.type == CV_8UC1 ? cv::Scalar::all(255)
                                                                         : cv::Scalar::all(0x3C00));
            EXPECT_TRUE(sameImages(drawnPixels, expected)) << "a draw into it";
            EXPECT_TRUE(sameImages(fresh->image(), expected));
            EXPECT_TRUE(sameImages(mappedPixels, expected)) << "a draw into a texture with CPU memory";
            EXPECT_TRUE(sameImages(mappedRead, expected)) << "its memory read back";
            ASSERT_NE(copy, nullptr);
            EXPECT_TRUE(sameImages(copy->image(), image)) << "a copy pass from it";
        }

        // Released here, in the group: kept for the next texture like it or deleted, never left
        // waiting for another group.
        std::vector<unsigned> names{fresh->name(), uploaded->name(), byName->name(), mapped->name()};
        if (copy) names.push_back(copy->name());
        mapped.reset();
        fresh.reset();
        uploaded.reset();
        byName.reset();
        copy.reset();
        EXPECT_EQ(MVGLDeletionQueue::pendingCount(context->sharegroup()), 0u);
        EXPECT_EQ(MVGLTexturePool::parkedCount(), names.size());
        MVGLTexturePool::purge();
        for (unsigned name : names) EXPECT_FALSE(glIsTexture(name)) << name;
    }
}

// Where bringing storage in buys nothing, or is turned off, the storage is made where it is used:
// the same texels either way.
TEST_P(MVImportedStorageTest, SmallOrMainThreadOrTurnedOffStorageIsMadeInTheGroup) {
    struct Case {
        const char* name;
        cv::Size size;
        bool onWorker;
        bool enabled;
        std::size_t imports;
    };
    const Case cases[] = {
        {"large, off the main thread", kSize, true, true, 1},
        {"small, off the main thread", cv::Size(1000, 1000), true, true, 0},
        {"large, on the main thread", kSize, false, true, 0},
        {"large, off the main thread, turned off", kSize, true, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MVGLTexturePool::purge();
        MVImportedStorage::setEnabled(c.enabled);
        const cv::Mat image = randomImage(CV_8UC4, c.size, 5);
        const std::size_t before = MVImportedStorage::importedCount();
        std::shared_ptr<MVTexture> texture;
        auto make = [&] { texture = MVGLTexture::makeWithImage(image); };
        if (c.onWorker)
            onWorker(make);
        else
            make();
        EXPECT_EQ(MVImportedStorage::importedCount() - before, c.imports);
        EXPECT_TRUE(sameImages(texture->image(), image));
        MVImportedStorage::setEnabled(true);
    }
}

}  // namespace imported_storage_tests
}  // namespace
