#include "MVEngine/gpu/MVGLTexturePool.h"

#include "GPUTestSupport.h"
#include "MVEngine/gpu/MVFbo.h"
#include "MVEngine/gpu/MVFboPool.h"
#include "MVEngine/gpu/MVGL.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVGLTexture.h"
#include "MVEngine/gpu/MVMMTexture.h"
#include "platform/runtime/Injector.h"

#include <future>

using namespace gputest;

namespace {
namespace texture_pool_tests {

// 2 MiB of RGBA bytes: above the size the pool keeps.
const cv::Size kLarge(1024, 512);
const MVGLPixelFormat kRGBA(MVGLPixelFormatRGBA8Unorm);

struct PoolKind {
    const char* name;
    std::shared_ptr<MVTexture> (*make)(const cv::Mat&);
};
const PoolKind kPoolKinds[] = {
    {"MVGLTexture",
     [](const cv::Mat& image) -> std::shared_ptr<MVTexture> { return MVGLTexture::makeWithImage(image); }},
    {"MVMMTexture",
     [](const cv::Mat& image) -> std::shared_ptr<MVTexture> { return MVMMTexture::makeWithImage(image); }},
};

class MVGLTexturePoolTest : public GPUTest {
protected:
    void TearDown() override {
        MVGLTexturePool::purge();
        GPUTest::TearDown();
    }
};
INSTANTIATE_GPU_TEST(MVGLTexturePoolTest);

TEST_P(MVGLTexturePoolTest, CopiesTakeTheStorageOfReleasedTexturesAndReplaceEveryTexel) {
    for (const PoolKind& kind : kPoolKinds) {
        SCOPED_TRACE(kind.name);
        MVGLTexturePool::purge();
        const cv::Mat image = randomImage(CV_8UC4, kLarge, 3);
        auto source = kind.make(image);
        source->setUsingAlphaChannel(true);
        auto first = source->clone();
        const unsigned firstName = first->name();
        // Stale contents that the next copy must replace.
        first->clearWithColor(MVVector4{1, 0, 0, 1});
        first.reset();
        EXPECT_EQ(MVGLTexturePool::parkedCount(), 1u);
        EXPECT_TRUE(glIsTexture(firstName));

        auto second = source->clone();
        EXPECT_EQ(second->name(), firstName) << "the released storage was not reused";
        EXPECT_EQ(second->className(), kind.name);
        EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u);
        EXPECT_TRUE(second->usingAlphaChannel());
        EXPECT_TRUE(sameImages(second->image(), image));
        // The copy is a texture of its own: writing it leaves the source alone.
        second->clearWithColor(MVVector4{0, 0, 1, 1});
        EXPECT_TRUE(sameImages(source->image(), image));

        // A full upload takes pooled storage too.
        const cv::Mat other = randomImage(CV_8UC4, kLarge, 4);
        const unsigned secondName = second->name();
        second.reset();
        auto uploaded = MVGLTexture::makeWithImage(other);
        EXPECT_EQ(uploaded->name(), secondName);
        EXPECT_TRUE(sameImages(uploaded->image(), other));
    }
}

// What the GPU holds: the texture's framebuffer read back (not the memory beside it).
cv::Mat gpuPixels(const std::shared_ptr<MVTexture>& texture) {
    cv::Mat pixels;
    MVFboPool::currentPool()->fboWithTexture(texture)->bindAndExecute([&] {
        MVReadFramebufferRect(texture->pixelFormat(), cv::Rect2d(cv::Point2d(), texture->size()), &pixels);
    });
    return pixels;
}

TEST_P(MVGLTexturePoolTest, NewTexturesOnPooledStorageShowNoOldPixels) {
    struct Maker {
        const char* name;
        std::shared_ptr<MVTexture> (*make)(cv::Size size, MVGLPixelFormat format);
    };
    const Maker makers[] = {
        {"MVMMTexture::make", [](cv::Size size, MVGLPixelFormat format) -> std::shared_ptr<MVTexture> {
             return MVMMTexture::make(size, format);
         }},
        {"MVGLTexture::make", [](cv::Size size, MVGLPixelFormat format) -> std::shared_ptr<MVTexture> {
             return MVGLTexture::make(size, format, true);
         }},
        {"MVTexture::textureWithSize", [](cv::Size size, MVGLPixelFormat format) -> std::shared_ptr<MVTexture> {
             return MVTexture::textureWithSize(size, format, true);
         }},
    };
    const std::pair<MVGLPixelFormat, int> formats[] = {{kRGBA, CV_8UC4},
                                                       {MVGLPixelFormat(MVGLPixelFormatR8Unorm), CV_8UC1}};
    const cv::Size size(1024, 1024);
    for (const Maker& maker : makers) {
        for (const auto& [format, type] : formats) {
            SCOPED_TRACE(std::string(maker.name) + " " + MVGLPixelFormatName(format));
            MVGLTexturePool::purge();
            // A user that left its pixels everywhere.
            auto old = maker.make(size, format);
            old->clearWithColor(MVVector4{1, 0.5, 0.25, 1});
            const unsigned oldName = old->name();
            old.reset();
            ASSERT_EQ(MVGLTexturePool::parkedCount(), 1u);

            auto fresh = maker.make(size, format);
            EXPECT_EQ(fresh->name(), oldName) << "the released storage was not reused";
            EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u);
            const cv::Mat zero = cv::Mat::zeros(size, type);
            EXPECT_TRUE(sameImages(gpuPixels(fresh), zero)) << "the GPU shows the last user's pixels";
            EXPECT_TRUE(sameImages(fresh->image(), zero));
            // A partial draw keeps the rest of the texture transparent black.
            MVFboPool::currentPool()->fboWithTexture(fresh)->bindAndDraw([&] {
                auto context = MVGLContext::currentContext();
                context->executeAndPreserveState([&](MVGLContext& current) {
                    current.setScissorTestEnabled(true);
                    current.setScissorBox(cv::Rect2d(0, 0, 16, 16));
                    current.clearWithColor(MVVector4{1, 1, 1, 1});
                });
            });
            cv::Mat expected = zero.clone();
            expected(cv::Rect(0, 0, 16, 16)).setTo(cv::Scalar::all(255));
            EXPECT_TRUE(sameImages(fresh->image(), expected));
        }
    }
}

TEST_P(MVGLTexturePoolTest, PooledCopiesOfMipmapsCopyEveryLevel) {
    auto texture = MVGLTexture::makeWithMaxMipmapLevel({1024, 1024}, kRGBA, 2);
    const MVVector4 colors[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (unsigned level = 0; level <= 2; ++level)
        MVFboPool::currentPool()->fboWithTexture(texture, level)->clearWithColor(colors[level]);
    auto stale = texture->clone();
    for (unsigned level = 0; level <= 2; ++level)
        MVFboPool::currentPool()->fboWithTexture(stale, level)->clearWithColor(MVVector4{1, 1, 1, 1});
    const unsigned staleName = stale->name();
    stale.reset();
    // Another level count never takes it.
    auto single = MVGLTexture::makeWithImage(randomImage(CV_8UC4, {1024, 1024}));
    EXPECT_NE(single->name(), staleName);

    auto copy = std::dynamic_pointer_cast<MVGLTexture>(texture->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name(), staleName);
    for (unsigned level = 0; level <= 2; ++level) {
        SCOPED_TRACE(level);
        const cv::Size size = MVGLTexture::levelSize({1024, 1024}, static_cast<int>(level));
        const MVVector4& c = colors[level];
        EXPECT_TRUE(sameImages(copy->imageAtLevel(level),
                               cv::Mat(size, CV_8UC4, cv::Scalar(c.x * 255, c.y * 255, c.z * 255, c.w * 255))));
    }
}

TEST_P(MVGLTexturePoolTest, SmallOrUnallocatedTexturesAreDeletedAsBefore) {
    auto small = MVGLTexture::make({64, 64}, kRGBA, true);
    auto smallMapped = MVMMTexture::make({64, 64}, kRGBA);
    // No storage was ever specified: nothing a copy could use.
    auto unallocated = MVGLTexture::make(kLarge, kRGBA, false);
    const unsigned names[] = {small->name(), smallMapped->name(), unallocated->name()};
    small.reset();
    smallMapped.reset();
    unallocated.reset();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u);
    for (unsigned name : names) EXPECT_FALSE(glIsTexture(name)) << name;
}

// Makes one large texture more than the pool keeps and releases them oldest first; their names.
std::vector<unsigned> releaseOneMoreThanThePoolKeeps() {
    std::vector<std::shared_ptr<MVTexture>> textures;
    std::vector<unsigned> names;
    for (unsigned seed = 0; seed < MVGLTexturePool::capacity + 1; ++seed) {
        textures.push_back(MVGLTexture::makeWithImage(randomImage(CV_8UC4, kLarge, seed)));
        names.push_back(textures.back()->name());
    }
    for (auto& texture : textures) texture.reset();
    return names;
}

TEST_P(MVGLTexturePoolTest, EachSharegroupKeepsAFewOfItsOwn) {
    const std::vector<unsigned> names = releaseOneMoreThanThePoolKeeps();
    // The oldest made room and was deleted in its group (on its GPU queue, where one is injected).
    if (auto queue = MVGPUQueue::injectedQueueForCurrentSharegroup()) {
        ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
    }
    EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity);
    EXPECT_FALSE(glIsTexture(names.front()));
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(glIsTexture(names[i])) << i;

    // Another group neither sees nor takes them.
    auto other = makeContext(GetParam());
    MVGLContext::setCurrentContext(other);
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u);
    const cv::Mat image = randomImage(CV_8UC4, kLarge, 9);
    auto theirs = MVGLTexture::makeWithImage(image);
    EXPECT_TRUE(sameImages(theirs->image(), image));
    theirs.reset();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 1u);
    MVGLTexturePool::purge();
    MVGLContext::setCurrentContext(context);
    EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity);

    // Released on a thread without a context, a texture goes to its group's deletion queue. (Of
    // another size, so that it is not made on pooled storage.)
    auto released = MVGLTexture::makeWithImage(randomImage(CV_8UC4, {512, 1024}));
    onOtherThread([&] { released.reset(); });
    EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity);

    MVGLTexturePool::purge();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), 0u);
    for (unsigned name : names) EXPECT_FALSE(glIsTexture(name)) << name;
}

// Storage reserved on a background context of the group is what the next new texture of its size
// in another context takes, as fresh storage reads: transparent black. One reservation a key;
// storage too small to keep is not reserved.
TEST_P(MVGLTexturePoolTest, StorageReservedInTheBackgroundServesTheNextTextureOfItsSize) {
    auto queue = MVGPUQueue::make(context);
    bool reserved = false, again = true, small = true;
    ASSERT_TRUE(queue->runSyncIfNotPaused([&] {
        reserved = MVGLTexturePool::reserve(kLarge.width, kLarge.height, kRGBA);
        again = MVGLTexturePool::reserve(kLarge.width, kLarge.height, kRGBA);
        small = MVGLTexturePool::reserve(16, 16, kRGBA);
    }));
    EXPECT_TRUE(reserved);
    EXPECT_FALSE(again);
    EXPECT_FALSE(small);
    ASSERT_EQ(MVGLTexturePool::parkedCount(), 1u);

    auto texture = MVMMTexture::make(cv::Size2d(kLarge), kRGBA, true);
    // Storage of another context version has other internal formats: it stays for that version.
    const bool sameVersion = queue->context()->version() == context->version();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), sameVersion ? 0u : 1u);
    // A GPU copy reads the GL storage itself, not the texture's zeroed memory.
    EXPECT_TRUE(sameImages(texture->clone()->image(), cv::Mat(kLarge, CV_8UC4, cv::Scalar::all(0))));
    // Drawn into like any texture.
    texture->clearWithColor(MVVector4{0, 1, 0, 1});
    EXPECT_TRUE(sameImages(texture->image(), cv::Mat(kLarge, CV_8UC4, cv::Scalar(0, 255, 0, 255))));
}

// Storage reserved for a coming texture stays while a screen's worth of other textures comes and
// goes (more than the pool keeps), until a texture of its key takes it; so does storage of the key
// that a reservation found kept already. At most reservedCapacity reservations stand: an older one
// makes room like any other storage.
TEST_P(MVGLTexturePoolTest, ReservedStorageOutlastsMoreReleasesThanThePoolKeeps) {
    const cv::Size other(512, 1024);
    auto releaseBurst = [&] {
        std::vector<std::shared_ptr<MVTexture>> burst;
        for (unsigned seed = 0; seed < MVGLTexturePool::capacity + 2; ++seed)
            burst.push_back(MVGLTexture::makeWithImage(randomImage(CV_8UC4, other, seed)));
        burst.clear();
        if (auto queue = MVGPUQueue::injectedQueueForCurrentSharegroup()) {
            ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
        }
    };
    for (const bool keptAlready : {false, true}) {
        SCOPED_TRACE(keptAlready ? "kept already" : "made by the reservation");
        MVGLTexturePool::purge();
        unsigned kept = 0;
        if (keptAlready) {
            auto released = MVGLTexture::makeWithImage(randomImage(CV_8UC4, kLarge, 1));
            kept = released->name();
            released.reset();
            EXPECT_FALSE(MVGLTexturePool::reserve(kLarge.width, kLarge.height, kRGBA)) << "nothing new is made";
        } else {
            EXPECT_TRUE(MVGLTexturePool::reserve(kLarge.width, kLarge.height, kRGBA));
        }
        EXPECT_EQ(MVGLTexturePool::reservedCount(), 1u);
        releaseBurst();
        EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity);
        ASSERT_EQ(MVGLTexturePool::reservedCount(), 1u) << "the burst dropped the reservation";
        auto taker = MVMMTexture::make(cv::Size2d(kLarge), kRGBA, true);
        EXPECT_EQ(MVGLTexturePool::reservedCount(), 0u);
        EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity - 1);
        if (keptAlready) {
            EXPECT_EQ(taker->name(), kept);
        }
        EXPECT_TRUE(sameImages(taker->image(), cv::Mat(kLarge, CV_8UC4, cv::Scalar::all(0))));
    }

    // A third reservation leaves the first as ordinary storage, which a burst drops.
    MVGLTexturePool::purge();
    const cv::Size sizes[] = {{1024, 512}, {1024, 768}, {1024, 1024}};
    for (const cv::Size& size : sizes) EXPECT_TRUE(MVGLTexturePool::reserve(size.width, size.height, kRGBA));
    EXPECT_EQ(MVGLTexturePool::reservedCount(), MVGLTexturePool::reservedCapacity);
    releaseBurst();
    EXPECT_EQ(MVGLTexturePool::reservedCount(), MVGLTexturePool::reservedCapacity);
    auto first = MVMMTexture::make(cv::Size2d(sizes[0]), kRGBA, true);
    auto last = MVMMTexture::make(cv::Size2d(sizes[2]), kRGBA, true);
    EXPECT_EQ(MVGLTexturePool::reservedCount(), 1u) << "the first reservation was dropped, the last taken";
}

// Storage dropped to make room while the group has a GPU queue is deleted there, behind the
// queue's work, and not on the thread whose release made room: a screen that goes releases more
// photo-sized textures at once on the main thread than the pool keeps, and freeing their memory
// held that thread up.
TEST_P(MVGLTexturePoolTest, StorageDroppedToMakeRoomIsDeletedOnTheGroupsQueue) {
    const auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(std::make_shared<pf::Injector>());
    struct Restore {
        std::shared_ptr<pf::Injector> injector;
        ~Restore() { pf::Injector::setDefaultInjector(injector); }
    } restore{previous};
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    ASSERT_EQ(MVGPUQueue::injectedQueueForCurrentSharegroup(), queue) << "the queue shares the test's group";
    // The queue is held until the promise is set.
    auto release = std::make_shared<std::promise<void>>();
    queue->runAsync([held = release->get_future().share()] { held.wait(); });

    const std::vector<unsigned> names = releaseOneMoreThanThePoolKeeps();
    EXPECT_EQ(MVGLTexturePool::parkedCount(), MVGLTexturePool::capacity);
    EXPECT_TRUE(glIsTexture(names.front())) << "deleted where it was released";
    release->set_value();
    ASSERT_TRUE(queue->runSyncIfNotPaused([] {}));
    EXPECT_FALSE(glIsTexture(names.front())) << "the queue deleted the dropped storage";
    for (std::size_t i = 1; i < names.size(); ++i) EXPECT_TRUE(glIsTexture(names[i])) << i;
    MVGLTexturePool::purge();
}

}  // namespace texture_pool_tests
}  // namespace
