/*
 * Drives the photo asset classes end to end against a real library folder on disk: a library
 * opened on a temporary root feeds a fetching adapter, the adapter feeds a cache, and image
 * requests look their photos up in the shared cache. The fixture publishes its own cache as the
 * shared one before a test body runs and takes it away afterwards, because that cache outlives a
 * single test. Requests answer through callbacks, so the tests pump the main run loop until a
 * result or a changed count appears. The last test uses a library without photos to check the
 * queue that hands out the writer.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "MVKit/MVException.h"
#include "app/export/QVImageMetadata.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetLibraryQueue.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/requests/QVPhotosImageRequestOperation.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibraryWriter.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/KeyedArchiver.h"
#include "platform/runtime/KeyedUnarchiver.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/support/ReferenceTools.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPhotosAssetTests {

// Collects what one request reports. The final callback sets either the image or the error, while
// degraded gathers the preliminary images in order of arrival.
struct Delivery {
    std::shared_ptr<pf::Image> image;
    std::shared_ptr<const QVImageMetadata> metadata;
    std::optional<pf::Error> error;
    std::vector<std::shared_ptr<pf::Image>> degraded;
    // Success and failure both count here, so a request that finished twice, or both ways, would
    // show as 2.
    int calls = 0;
};

// A library folder with two photos: building.jpg in the camera roll, fruits.jpg in "Trip".
class QVPhotosAssetTest : public ::testing::Test {
protected:
    // The photos are copied before the library is opened, so it starts with both; later changes on
    // disk need reloadFromDisk(). The cache is shared last, so that assets made from a bare
    // identifier resolve against this folder.
    void SetUp() override {
        pf::phototest::copyFixture("building.jpg", root.path() / "Camera Roll" / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Trip" / "fruits.jpg", 20);
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        cache = QVPhotosAssetCache::make(adapter);
        QVPhotosAssetCache::setSharedCache(cache);
    }
    void TearDown() override { QVPhotosAssetCache::setSharedCache(nullptr); }

    // Searches the library itself and not the cache, which gives the cache tests an independent
    // source. A name that is not there fails the test and yields an empty identifier.
    std::string identifierOf(const std::string& fileName) {
        for (const auto& asset : library->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>())
            if (asset->record().relativePath.filename() == fileName) return asset->localIdentifier();
        ADD_FAILURE() << "no photo " << fileName;
        return {};
    }
    // Starts the operation and blocks the test, while still running main loop work, until success
    // or failure arrives or 20 seconds pass. The callbacks hold the Delivery by shared pointer, so
    // one that comes after the timeout still writes to a live object.
    std::shared_ptr<Delivery> run(const std::shared_ptr<QVImageRequestOperation>& operation,
                                  bool cancelAtOnce = false) {
        auto delivery = std::make_shared<Delivery>();
        operation->setDegradedImageBlock(
            [delivery](std::shared_ptr<pf::Image> image) { delivery->degraded.push_back(image); });
        operation->setCompletionBlockWithSuccess(
            [delivery](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
                delivery->image = image;
                delivery->metadata = metadata;
                ++delivery->calls;
            },
            [delivery](const pf::Error& error) {
                delivery->error = error;
                ++delivery->calls;
            });
        operation->start();
        // Cancelling directly after start, with no run loop turn in between, leaves the request
        // little time to finish by itself.
        if (cancelAtOnce) operation->cancel();
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return delivery->calls > 0; }, 20));
        // The condition is never true, so this keeps the loop going for the full 0.1 seconds. A
        // second completion would land in that time and raise calls above 1.
        pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
        return delivery;
    }

    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<QVPhotosAssetCache> cache;
};

TEST_F(QVPhotosAssetTest, TheCacheFindsEveryPhotoAndFollowsLibraryChanges) {
    EXPECT_EQ(cache->count(), 2u);
    const std::string building = identifierOf("building.jpg");
    ASSERT_TRUE((*cache)[building]);
    EXPECT_EQ((*cache)[building]->localIdentifier(), building);
    EXPECT_FALSE(cache->assetForLocalIdentifier(""));
    EXPECT_FALSE(cache->assetForLocalIdentifier("no-such-photo"));
    EXPECT_EQ(adapter->authorizationStatus(), pf::PhotoAuthorizationStatus::Authorized);

    pf::phototest::copyFixture("leuvenA.jpg", root.path() / "Trip" / "leuvenA.jpg", 30);
    library->reloadFromDisk();
    // The cache follows the library asynchronously, so the test polls the count instead of reading
    // it right after the reload.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return cache->count() == 3; }, 20));
    EXPECT_TRUE(cache->assetForLocalIdentifier(identifierOf("leuvenA.jpg")));

    fs::remove(root.path() / "Camera Roll" / "building.jpg");
    library->reloadFromDisk();
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return cache->count() == 2; }, 20));
    EXPECT_FALSE(cache->assetForLocalIdentifier(building));
}

// The shared cache a request looks photos up in belongs to the run whose injector gives the
// fetching adapter: a second run in the same process, over a library at another root, gets a cache
// over its own library (the earlier one would find none of its photos). A cache set in its place
// stays whatever the injector gives.
TEST_F(QVPhotosAssetTest, TheSharedCacheIsTheCacheOfTheRunsFetchingAdapter) {
    // Binds the adapter it was given, so that swapping the default injector stands for starting
    // another run in the same process.
    struct Module : pf::InjectorModule {
        std::shared_ptr<QVPhotosFetchingAdapter> adapter;
        void configure() override { bind<QVPhotosFetchingAdapter>(adapter); }
    };
    auto runWithAdapter = [](std::shared_ptr<QVPhotosFetchingAdapter> runAdapter) {
        auto module = std::make_shared<Module>();
        module->adapter = std::move(runAdapter);
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(module);
        pf::Injector::setDefaultInjector(injector);
    };
    const auto previousInjector = pf::Injector::defaultInjector();
    // SetUp has set a cache explicitly, and such a cache wins over the injector. Clearing it lets
    // sharedCache() make one from the injected adapter.
    QVPhotosAssetCache::setSharedCache(nullptr);

    runWithAdapter(adapter);
    const auto first = QVPhotosAssetCache::sharedCache();
    EXPECT_EQ(first->fetchingAdapter(), adapter);
    EXPECT_EQ(QVPhotosAssetCache::sharedCache(), first) << "one cache for the run";
    const std::string building = identifierOf("building.jpg");
    EXPECT_TRUE(QVPhotosAssetCache::sharedCache()->assetForLocalIdentifier(building));

    // The next run: its own library, at another root, with a photo of its own.
    qvtest::TemporaryDirectory otherRoot;
    pf::phototest::copyFixture("leuvenA.jpg", otherRoot.path() / "Camera Roll" / "leuven.jpg", 10);
    auto otherLibrary = *pf::PhotoLibrary::libraryWithRootDirectory(otherRoot.path());
    auto otherAdapter = std::make_shared<QVPhotosFetchingAdapter>(otherLibrary);
    const auto otherPhotos = otherLibrary->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>();
    // Must hold before front() is used below, which needs a non-empty list.
    ASSERT_EQ(otherPhotos.size(), 1u);
    runWithAdapter(otherAdapter);
    const auto second = QVPhotosAssetCache::sharedCache();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->fetchingAdapter(), otherAdapter);
    EXPECT_TRUE(second->assetForLocalIdentifier(otherPhotos.front()->localIdentifier()))
        << "the new run's photo is found";
    EXPECT_FALSE(first->assetForLocalIdentifier(otherPhotos.front()->localIdentifier()))
        << "the earlier run's cache would not have found it";

    // A cache set in its place is kept across runs.
    QVPhotosAssetCache::setSharedCache(cache);
    runWithAdapter(adapter);
    EXPECT_EQ(QVPhotosAssetCache::sharedCache(), cache);
    // The default injector is global, so the one found at the start goes back for the tests that
    // follow.
    pf::Injector::setDefaultInjector(previousInjector);
}

TEST_F(QVPhotosAssetTest, AFullImageComesFittedWithItsMetadata) {
    auto asset = QVPhotosAsset::assetWithLocalIdentifier(identifierOf("building.jpg"));
    auto delivery = run(asset->imageWithMaximalDimension(200, 0, nullptr, nullptr));
    ASSERT_FALSE(delivery->error) << delivery->error->debugDescription();
    ASSERT_TRUE(delivery->image);
    EXPECT_EQ(delivery->image->pixelWidth(), 200);
    // The photo is 868 x 600, and a longest side of 200 gives 600 * 200 / 868 = 138.2, so 138
    // rows.
    EXPECT_EQ(delivery->image->pixelHeight(), 138);
    ASSERT_TRUE(delivery->metadata);
    // The metadata keeps the size of the photo itself, not that of the 200-pixel image delivered
    // with it.
    EXPECT_EQ(delivery->metadata->size().width, 868);
    EXPECT_EQ(delivery->calls, 1);

    // Within the limits: the full size.
    auto whole = run(asset->imageWithMaximalDimension(0, 0, nullptr, nullptr));
    ASSERT_TRUE(whole->image);
    EXPECT_EQ(whole->image->pixelWidth(), 868);
}

// Bounds are checked instead of exact sizes, because the decoder may return a larger image than
// asked for. The ratio 868 / 600 is about 1.447, and the tolerance of 0.02 leaves room for
// rounding to whole pixels.
TEST_F(QVPhotosAssetTest, AThumbnailMayComeDegradedFirstAndHasNoMetadata) {
    auto asset = QVPhotosAsset::assetWithLocalIdentifier(identifierOf("building.jpg"));
    auto delivery = run(asset->thumbnailImageWithSize(pf::Size{100, 100}, nullptr, nullptr));
    ASSERT_FALSE(delivery->error);
    ASSERT_TRUE(delivery->image);
    // At least as large as the 145 x 100 that covers 100 x 100 (the decoder's nearest reduction),
    // with the photo's aspect.
    EXPECT_GE(delivery->image->pixelHeight(), 100);
    EXPECT_LT(delivery->image->pixelHeight(), 600);
    EXPECT_NEAR(static_cast<double>(delivery->image->pixelWidth()) / delivery->image->pixelHeight(), 868.0 / 600, 0.02);
    EXPECT_FALSE(delivery->metadata);
    // A degraded image is optional: zero or one may come before the final image.
    EXPECT_LE(delivery->degraded.size(), 1u);
    for (const auto& image : delivery->degraded) EXPECT_TRUE(image);
}

TEST_F(QVPhotosAssetTest, TheMetadataDescribesTheDeliveredOrientation) {
    if (!pf::phototest::haveExiftool()) QV_SKIP_WITHOUT_REFERENCE_TOOL("exiftool is not installed");
    const fs::path turned = root.path() / "Trip" / "turned.jpg";
    pf::phototest::copyFixture("fruits.jpg", turned, 40);
    // With -n exiftool takes the orientation as the number 8 and not as a text. The quotes keep a
    // path with spaces in one piece for the shell.
    ASSERT_EQ(std::system(("exiftool -q -overwrite_original -n -Orientation=8 '" + turned.string() + "'").c_str()), 0);
    library->reloadFromDisk();
    // The request looks the photo up in the cache, so the new file has to be there before the
    // request starts.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return cache->count() == 3; }, 20));

    auto asset = QVPhotosAsset::assetWithLocalIdentifier(identifierOf("turned.jpg"));
    auto delivery = run(asset->imageWithMaximalDimension(0, 0, nullptr, nullptr));
    ASSERT_FALSE(delivery->error) << delivery->error->debugDescription();
    ASSERT_TRUE(delivery->image && delivery->metadata);
    ASSERT_TRUE(delivery->metadata->orientation());
    EXPECT_EQ(delivery->metadata->orientation()->imageOrientation(), delivery->image->orientation());
    // Orientation 8 in the file arrives as Left. The width of 480 below is therefore that of the
    // turned picture, not of the stored pixel rows.
    EXPECT_EQ(delivery->image->orientation(), pf::ImageOrientation::Left);
    // Shown 480 x 512.
    EXPECT_EQ(delivery->metadata->size().width, 480);
}

TEST_F(QVPhotosAssetTest, MissingPhotosAndCancellationFail) {
    // An unknown identifier is accepted when the asset is made. The failure comes with the request
    // and carries the identifier under QVFailingItemKey.
    auto missing = QVPhotosAsset::assetWithLocalIdentifier("gone-photo");
    auto delivery = run(missing->imageWithMaximalDimension(0, 0, nullptr, nullptr));
    ASSERT_TRUE(delivery->error);
    EXPECT_EQ(delivery->error->code(), QVErrorCodeNotFound);
    EXPECT_TRUE(delivery->error->userInfo()[QVFailingItemKey] == pf::Value("gone-photo"));

    auto asset = QVPhotosAsset::assetWithLocalIdentifier(identifierOf("building.jpg"));
    auto operation = asset->imageWithMaximalDimension(0, 0, nullptr, nullptr);
    auto cancelled = run(operation, true);
    ASSERT_TRUE(cancelled->error);
    EXPECT_EQ(cancelled->error->code(), QVErrorCodeCancelled);
    // Cancelling reports through the failure block exactly once, and the operation still ends up
    // finished.
    EXPECT_EQ(cancelled->calls, 1);
    EXPECT_TRUE(operation->isFinished());

    // An empty identifier, unlike an unknown one, is refused at creation and throws.
    EXPECT_THROW(QVPhotosAsset::assetWithLocalIdentifier(""), MVInternalInconsistencyException);
}

TEST_F(QVPhotosAssetTest, AnArchivedPhotoNeedsNoLibraryUntilAnImageIsAsked) {
    auto asset = QVPhotosAsset::assetWithLocalIdentifier(identifierOf("fruits.jpg"));
    // Archives the asset and reads it back without requesting an image. Equality and the
    // identifier must both survive the round trip.
    auto data = pf::KeyedArchiver::archivedData(pf::Value(asset));
    ASSERT_TRUE(data.ok());
    auto read = pf::KeyedUnarchiver::unarchiveObject<QVPhotosAsset>(*data);
    ASSERT_TRUE(read.ok());
    EXPECT_TRUE((*read)->isEqual(*asset));
    EXPECT_TRUE((*read)->assetIdentifier() == pf::Value(asset->localIdentifier()));
}

TEST(QVAssetLibraryQueueTest, BlocksRunInOrderOnTheQueueWithTheWriter) {
    qvtest::TemporaryDirectory root;
    auto library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
    auto writer = std::make_shared<pf::PhotoLibraryWriter>(library);
    QVAssetLibraryQueue queue(writer);
    std::vector<int> order;
    // Blocks may run off the main thread. Raising this atomic counter after the push means that
    // once the test reads 3, all three entries in order are visible to it.
    std::atomic<int> done{0};
    for (int i = 0; i < 3; ++i)
        queue.accessLibrary([&, i](const std::shared_ptr<pf::PhotoLibraryWriter>& given) {
            EXPECT_EQ(given, writer);
            order.push_back(i);
            ++done;
        });
    // A null block is accepted and adds nothing: the count still stops at 3.
    queue.accessLibrary(nullptr);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return done.load() == 3; }, 10));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}

}  // namespace QVPhotosAssetTests
}  // namespace
