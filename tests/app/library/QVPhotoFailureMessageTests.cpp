/*
 * Cuts a JPEG in half inside a temporary photo library and checks that the load error reads as one
 * identical sentence for each object that can hold the photo. The test opens the library after the
 * damaged file is written, sets the shared asset cache, and only then looks the photo up by
 * identifier. failureOf runs one image operation on the main run loop and hands back its error.
 * That error and the holder then go to qv_photoFailureMessage, whose text is compared with the
 * expected sentence.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/library/assets/QVAssetFront.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/assets/QVPhotoFailureMessage.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoLibrary.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPhotoFailureMessageTests {

// Turns an asynchronous load into a plain return value by running the main loop until one of the
// two blocks has answered. An empty result means success or a timeout; a timeout also fails the
// EXPECT here.
std::optional<pf::Error> failureOf(const std::shared_ptr<QVImageRequestOperation>& operation) {
    struct Answer {
        std::optional<pf::Error> error;
        bool done = false;
    };
    // Both blocks share ownership of the answer, so an operation that finishes after the wait has
    // timed out still writes to live memory.
    auto answer = std::make_shared<Answer>();
    operation->setCompletionBlockWithSuccess([answer](std::shared_ptr<pf::Image>, std::shared_ptr<const QVImageMetadata>) {
        answer->done = true;
    },
                                             [answer](const pf::Error& error) {
                                                 answer->error = error;
                                                 answer->done = true;
                                             });
    // Started only once both blocks are set, so an operation that ends at once still finds them.
    operation->start();
    EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return answer->done; }, 20));
    return answer->error;
}

// A damaged photo is told in one sentence, the same whatever holds it: a file opened by name, a
// photo of the library picked in the strip or the drawer (full size, or its thumbnail), behind
// the front that the strip's items hold: its name, that it is damaged, and the decoder's reason,
// without the names of error domains, classes or codes.
TEST(QVPhotoFailureMessage, ADamagedPhotoIsToldTheSameWayWhateverHoldsIt) {
    qvtest::TemporaryDirectory root;
    const fs::path file = root.path() / "Camera Roll" / "v003.jpg";
    fs::create_directories(file.parent_path());
    {
        std::ifstream in(qvtest::fixturePath("photos/building.jpg"), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The unnamed stream is destroyed at the end of this statement, so the half file is
        // flushed and closed before the library opens the folder.
        std::ofstream(file, std::ios::binary) << bytes.substr(0, bytes.size() / 2);
    }
    auto library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
    auto cache = QVPhotosAssetCache::make(std::make_shared<QVPhotosFetchingAdapter>(library));
    QVPhotosAssetCache::setSharedCache(cache);
    // Clears the shared cache on each way out of the test, including an early return from an
    // ASSERT.
    struct RestoreCache {
        ~RestoreCache() { QVPhotosAssetCache::setSharedCache(nullptr); }
    } restoreCache;
    const auto photos = library->fetchAssetsWithOptions(nullptr)->objectsOfType<pf::PhotoAsset>();
    // Guards the front() calls below, which need a non-empty list.
    ASSERT_EQ(photos.size(), 1u);
    const auto libraryPhoto = QVPhotosAsset::assetWithLocalIdentifier(photos.front()->localIdentifier());
    const auto byName = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(file.string()));

    const std::string expected = "“v003.jpg” cannot be opened. The photo is damaged: Premature end of JPEG file.";
    struct Case {
        const char* what;
        std::shared_ptr<pf::Object> asset;
        std::shared_ptr<QVImageRequestOperation> operation;
    };
    // The operations are built here but started one by one in failureOf. In two rows the holder
    // differs from the object that loads: the front and the library's own photo are paired with an
    // operation of libraryPhoto, so just the wording for the holder is tested.
    const Case cases[] = {
        {"opened by name", byName, byName->imageWithMaximalDimension(0, 0, nullptr, nullptr)},
        {"picked from the library", libraryPhoto, libraryPhoto->imageWithMaximalDimension(0, 0, nullptr, nullptr)},
        {"the library's thumbnail", libraryPhoto, libraryPhoto->thumbnailImageWithSize(pf::Size{64, 64}, nullptr, nullptr)},
        {"behind the strip's front", QVAssetFront::frontWithSourceAsset(libraryPhoto),
         libraryPhoto->imageWithMaximalDimension(1024, 0, nullptr, nullptr)},
        {"the library's own photo", photos.front(), libraryPhoto->imageWithMaximalDimension(0, 0, nullptr, nullptr)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto error = failureOf(c.operation);
        ASSERT_TRUE(error) << "a damaged photo does not load";
        const std::string message = qv_photoFailureMessage(c.asset, error);
        EXPECT_EQ(message, expected);
        for (const char* internal : {"Domain", "com.quarvel", "QV", "(2)", "(1)", "<", "{"})
            EXPECT_EQ(message.find(internal), std::string::npos) << message;
    }
    // With neither a holder nor an error there is no name or reason to tell, so a general sentence
    // is expected.
    EXPECT_EQ(qv_photoFailureMessage(nullptr, std::nullopt), "This photo could not be loaded.");
}

}  // namespace QVPhotoFailureMessageTests
}  // namespace
