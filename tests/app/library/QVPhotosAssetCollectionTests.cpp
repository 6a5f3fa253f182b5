/*
 * Runs the library-backed album collections and their providers against a real folder of photos
 * and compares them with direct fetches from the same library. The fixture builds the folder,
 * opens the library and installs one adapter in both the shared asset cache and the default
 * injector. Tests then request collections, change the disk or the index inside performChanges,
 * and call settle before they look at results. KeyMirror rebuilds an array from change reports
 * alone, which shows whether the reports are complete. The last test repeats this with seeded
 * random batches from LibraryChanger.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVCompoundAssetCollection.h"
#include "app/library/collections/QVMyAlbumsAssetCollectionProvider.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "app/library/collections/QVPhotosAssetCollection.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoLibraryIndex.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "platform/runtime/Observation.h"
#include "tests/platform/photos/PhotoLibraryTestSupport.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;

namespace {
namespace QVPhotosAssetCollectionTests {

using Kind = pf::KeyValueChange::Kind;

// Follows one array key of an object from its change reports alone, as the photo browser does.
struct KeyMirror {
    // Read from the object once, at construction, and from then on altered by reports alone.
    // Comparing it with the object's own array therefore tests the reports.
    pf::Array values;
    // The reports in order of arrival. A test that wants to count the reports of one step clears
    // the list first.
    std::vector<pf::KeyValueChange> changes;
    // The callback captures this, so a mirror must stay at its address while it observes. As the
    // last member it is destroyed before the arrays that the callback writes to.
    pf::Observation observation;

    KeyMirror(const std::shared_ptr<pf::Object>& object, const char* key) {
        // Read before observing starts: an indexed report carries a difference only, which needs
        // the full array to be applied to.
        values = object->valueForKey(key).value().array();
        observation = object->observe(key, pf::ObservingOptions::New, [this](const pf::KeyValueChange& change) {
            changes.push_back(change);
            // A removal needs no new values, so a report without an array is taken as an empty
            // one.
            const pf::Array incoming = change.newValue.isArray() ? change.newValue.array() : pf::Array{};
            // Walks the incoming values in step with the indexes: the first index belongs to the
            // first value, the second to the second.
            std::size_t k = 0;
            switch (change.kind) {
                case Kind::Setting:
                    values = incoming;
                    break;
                case Kind::Removal: {
                    const auto all = change.indexes.indexes();
                    // Removal indexes count positions in the old array, so the highest goes first.
                    // Removing {1, 3} from a b c d takes d, then b, and leaves a c; in rising
                    // order, index 3 would lie past the end after b is gone.
                    for (auto it = all.rbegin(); it != all.rend(); ++it)
                        values.erase(values.begin() + static_cast<std::ptrdiff_t>(*it));
                    break;
                }
                case Kind::Insertion:
                    // Insertion indexes count positions in the finished array, so they are applied
                    // in rising order. Putting x and y at {1, 3} into a b c gives a x b c, then a
                    // x b y c.
                    for (std::size_t at : change.indexes)
                        values.insert(values.begin() + static_cast<std::ptrdiff_t>(at), incoming.at(k++));
                    break;
                case Kind::Replacement:
                    // The length stays the same here, and at() throws if a report names a position
                    // the mirror does not have.
                    for (std::size_t at : change.indexes) values.at(at) = incoming.at(k++);
                    break;
            }
        });
    }
};

// Keeps the array's order, so a comparison checks order as well as content. A value of another
// type becomes a readable text that makes the comparison fail, instead of a null dereference.
std::vector<std::string> assetIdentifiers(const pf::Array& assets) {
    std::vector<std::string> out;
    for (const pf::Value& value : assets) {
        auto asset = value.objectAs<QVPhotosAsset>();
        out.push_back(asset ? asset->localIdentifier() : "not a library photo");
    }
    return out;
}

// Compares album entries by library identifier, which still tells two albums apart when they share
// a title.
std::vector<std::string> providerIdentifiers(const pf::Array& providers) {
    std::vector<std::string> out;
    for (const pf::Value& value : providers) {
        auto provider = value.objectAs<QVPhotosAssetCollectionProvider>();
        out.push_back(provider ? provider->localIdentifier() : "not a library album");
    }
    return out;
}

// Works through the provider interface, so it also serves lists that mix provider classes. The
// cast to a reference throws std::bad_cast for an object that is not a provider.
std::vector<std::string> entryNames(const pf::Array& providers) {
    std::vector<std::string> out;
    for (const pf::Value& value : providers)
        out.push_back(dynamic_cast<const QVAssetCollectionProvider&>(*value.asObject()).name());
    return out;
}

// Gives the expected side of the comparisons: identifiers straight from a fetch, without passing
// through a collection under test.
std::vector<std::string> objectIdentifiers(const std::shared_ptr<pf::PhotoFetchResult>& result) {
    std::vector<std::string> out;
    for (const auto& object : result->objects()) out.push_back(object->localIdentifier());
    return out;
}

// Addresses show whether two arrays hold the very same objects, not merely equal ones. They own
// nothing, so they are worth comparing only while the objects live, since a freed address can be
// used again.
std::vector<const pf::Object*> identities(const pf::Array& values) {
    std::vector<const pf::Object*> out;
    for (const pf::Value& value : values) out.push_back(value.asObject().get());
    return out;
}

// What one collection request answered.
struct Answer {
    std::shared_ptr<pf::Object> collection;
    std::optional<pf::Error> error;
    // Counts both blocks together, so a test can tell no answer yet (0) from one answer and from a
    // repeated one.
    int calls = 0;
};

// Returns without waiting. The answer may already be filled in or may be filled in later, and the
// blocks share ownership of it, so the caller runs the main loop when it has to wait.
std::shared_ptr<Answer> request(QVAssetCollectionProvider& provider) {
    auto answer = std::make_shared<Answer>();
    (void)provider.assetCollectionWithSuccess(
        [answer](std::shared_ptr<pf::Object> collection) {
            answer->collection = std::move(collection);
            ++answer->calls;
        },
        [answer](const pf::Error& error) {
            answer->error = error;
            ++answer->calls;
        });
    return answer;
}

// A library folder: the camera roll with two photos, "Trip" with two, "Empty" with none and a
// folder "Travel" holding the album "Rome" with one. Fetches, library collections and photos
// all go through the adapter of the default injector, as in the application.
class QVPhotosAssetCollectionTest : public ::testing::Test {
protected:
    // Goes from the disk upwards: files, library, adapter, cache, injector. Each step uses the
    // result of the one before it.
    void SetUp() override {
        // The last argument decides the order in the camera roll: 10, 15, 20, 30 and 40 list the
        // photos in the order of these calls.
        pf::phototest::copyFixture("building.jpg", root.path() / "Camera Roll" / "building.jpg", 10);
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Camera Roll" / "fruits.jpg", 15);
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Trip" / "fruits.jpg", 20);
        pf::phototest::copyFixture("leuvenA.jpg", root.path() / "Trip" / "leuven.jpg", 30);
        fs::create_directories(root.path() / "Empty");
        pf::phototest::copyFixture("building.jpg", root.path() / "Travel" / "Rome" / "building.jpg", 40);
        // Opened once the first files are in place. Files written later reach it through
        // performChanges or reloadFromDisk.
        library = *pf::PhotoLibrary::libraryWithRootDirectory(root.path());
        adapter = std::make_shared<QVPhotosFetchingAdapter>(library);
        QVPhotosAssetCache::setSharedCache(QVPhotosAssetCache::make(adapter));
        // Providers and collections are made without an adapter argument, so the tests hand them
        // this one by binding the existing instance in an injector.
        struct Module : pf::InjectorModule {
            std::shared_ptr<QVPhotosFetchingAdapter> adapter;
            void configure() override { bind<QVPhotosFetchingAdapter>(adapter); }
        };
        auto module = std::make_shared<Module>();
        module->adapter = adapter;
        auto injector = std::make_shared<pf::Injector>();
        injector->addModule(module);
        // Saved before it is replaced, so that TearDown can put it back for the tests that follow.
        previousInjector = pf::Injector::defaultInjector();
        pf::Injector::setDefaultInjector(injector);
    }
    // Settles first, so that pending changes are applied while this test's injector and cache are
    // still in place. A failed ASSERT inside settle returns from settle only, and the two globals
    // are restored all the same.
    void TearDown() override {
        settle();
        pf::Injector::setDefaultInjector(previousInjector);
        QVPhotosAssetCache::setSharedCache(nullptr);
    }

    // Lets every change the library has published reach the main queue and be applied there.
    void settle() {
        // The order matters. Waiting on the change queue first lets its earlier work post to the
        // main queue; the marker is then queued behind those blocks, and once it has run they have
        // run too. A marker queued first could overtake them.
        library->changeQueue()->sync([] {});
        bool drained = false;
        pf::DispatchQueue::main()->async([&drained] { drained = true; });
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return drained; }, 20));
    }
    // Fetches anew on each call, so the result shows the library as it is now. Gives the first
    // album with that title, or null when there is none; callers that dereference it at once rely
    // on the album being there.
    std::shared_ptr<pf::PhotoAssetCollection> album(const std::string& title) {
        for (const auto& a : adapter
                                 ->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::Album,
                                                                 pf::PhotoAssetCollectionSubtype::Any, nullptr)
                                 ->objectsOfType<pf::PhotoAssetCollection>())
            if (a->localizedTitle() == title) return a;
        return nullptr;
    }
    std::shared_ptr<pf::PhotoAssetCollection> cameraRoll() {
        return std::dynamic_pointer_cast<pf::PhotoAssetCollection>(
            adapter
                ->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::SmartAlbum,
                                                pf::PhotoAssetCollectionSubtype::SmartAlbumUserLibrary, nullptr)
                ->firstObject());
    }
    // The expected photos of an album, fetched with the image options that the collection class
    // itself offers. A null collection gives an empty list, which is what a collection is expected
    // to hold after its album was deleted.
    std::vector<std::string> imagesIn(const std::shared_ptr<pf::PhotoAssetCollection>& collection) {
        if (!collection) return {};
        return objectIdentifiers(
            adapter->fetchAssetsInAssetCollection(collection, QVPhotosAssetCollection::fetchOptionsForImages()));
    }

    // Declared first and so destroyed last, after the library and the adapter that work on this
    // folder.
    qvtest::TemporaryDirectory root;
    std::shared_ptr<pf::PhotoLibrary> library;
    std::shared_ptr<QVPhotosFetchingAdapter> adapter;
    std::shared_ptr<pf::Injector> previousInjector;
};

TEST_F(QVPhotosAssetCollectionTest, ProvidersDeliverTheCameraRollAnAlbumAndTheUserAlbums) {
    auto roll = QVPhotosAssetCollectionProvider::providerWithCameraRoll();
    EXPECT_EQ(roll->name(), "Camera Roll");
    auto answer = request(*roll);
    ASSERT_EQ(answer->calls, 1);  // at once: access is granted
    auto collection = std::dynamic_pointer_cast<QVPhotosAssetCollection>(answer->collection);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->name(), "Camera Roll");
    // Compares order as well as content, since both sides are lists of identifiers.
    EXPECT_EQ(assetIdentifiers(collection->assets()), imagesIn(cameraRoll()));
    // The camera roll also holds the photos of the albums: 2 of its own, 2 from Trip and 1 from
    // Rome make 5.
    EXPECT_EQ(collection->assets().size(), 5u);
    EXPECT_TRUE(collection->subcollections().empty());

    auto trip = QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(album("Trip")->localIdentifier());
    EXPECT_EQ(trip->name(), "Trip");
    auto tripAnswer = request(*trip);
    ASSERT_EQ(tripAnswer->calls, 1);
    auto tripCollection = std::dynamic_pointer_cast<QVPhotosAssetCollection>(tripAnswer->collection);
    ASSERT_TRUE(tripCollection);
    EXPECT_EQ(tripCollection->collectionIdentifier().string(), album("Trip")->localIdentifier());
    EXPECT_EQ(assetIdentifiers(tripCollection->assets()), imagesIn(album("Trip")));

    // The user albums, including one inside a folder, as by-identifier album entries.
    auto albums = request(*QVPhotosAssetCollectionProvider::providerWithRootAssetCollection());
    auto list = std::dynamic_pointer_cast<QVPhotosAssetCollection>(albums->collection);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->name(), "My Albums");
    // Travel is missing because it is a folder and not an album, while Rome inside it is listed.
    // Empty stays because this list does not hide albums without photos.
    EXPECT_EQ(entryNames(list->subcollections()), (std::vector<std::string>{"Empty", "Rome", "Trip"}));
    EXPECT_TRUE(list->assets().empty());
}

TEST_F(QVPhotosAssetCollectionTest, MetadataIsTheKeyPhotosThumbnailWithTheImageCount) {
    struct Case {
        const char* title;
        std::uint64_t count;
        bool thumbnail;
    };
    // An album without photos is still a success: it answers with a count of 0 and no thumbnail.
    for (const Case& c : {Case{"Trip", 2, true}, Case{"Empty", 0, false}}) {
        SCOPED_TRACE(c.title);
        auto provider = QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(album(c.title)->localIdentifier());
        std::shared_ptr<const QVAssetCollectionMetadata> metadata;
        int calls = 0;
        // The call hands back nothing, although the answer may come later, so the test has to wait
        // on the counter.
        EXPECT_FALSE(provider->metadataWithSuccess(
            [&](std::shared_ptr<const QVAssetCollectionMetadata> m) {
                metadata = std::move(m);
                ++calls;
            },
            [&](const pf::Error&) { ++calls; }));
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return calls > 0; }, 20));
        // Leaves room for a second answer to arrive, so that the count of 1 below means exactly
        // one and not merely the first.
        settle();
        EXPECT_EQ(calls, 1);
        ASSERT_TRUE(metadata);
        EXPECT_EQ(metadata->assetCount(), c.count);
        EXPECT_EQ(metadata->thumbnail() != nullptr, c.thumbnail);
        if (c.thumbnail) {
            // The album's key photo (its first, fruits.jpg at 512 x 480, not the last, 751 x 563),
            // covering the thumbnail square as far as the photo allows.
            const int w = metadata->thumbnail()->pixelWidth(), h = metadata->thumbnail()->pixelHeight();
            // The shorter side must reach the side of the square, but no more than the photo's own
            // 480 is asked for. With a side of 200, at least 200 pixels are needed; with 600, 480
            // are enough.
            const int side = static_cast<int>(qv_assetCollectionThumbnailSize().width);
            // 512 / 480 is about 1.07 and 751 / 563 about 1.33, so a tolerance of 0.02 allows for
            // rounded sizes and still tells the two photos apart.
            EXPECT_NEAR(static_cast<double>(w) / h, 512.0 / 480.0, 0.02);
            EXPECT_GE(std::min(w, h), std::min(side, 480));
            EXPECT_LE(w, 512);
        }
    }
}

TEST_F(QVPhotosAssetCollectionTest, AMissingAlbumOrNoAccessFailsWithTheApplicationsCodes) {
    // An album deleted after its provider was made: not found, naming the album.
    const std::string rome = album("Rome")->localIdentifier();
    auto provider = QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(rome);
    // Only the disk is changed here and the index argument is left alone; the library has to find
    // out for itself that the folder is gone.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
        fs::remove_all(root.path() / "Travel" / "Rome");
        return {};
    }));
    settle();
    auto answer = request(*provider);
    ASSERT_TRUE(answer->error);
    EXPECT_EQ(answer->error->domain(), QVErrorDomain);
    EXPECT_EQ(answer->error->code(), QVErrorCodeNotFound);
    EXPECT_EQ(answer->error->userInfo().dictionary().get(pf::Value(QVFailingItemKey)).string(), rome);
    std::optional<pf::Error> metadataError;
    // The error is expected before the call returns, as it is checked without running the main
    // loop. The success block may be null because it is not reached here.
    EXPECT_FALSE(provider->metadataWithSuccess(nullptr, [&](const pf::Error& e) { metadataError = e; }));
    ASSERT_TRUE(metadataError);
    EXPECT_EQ(metadataError->code(), QVErrorCodeNotFound);
    EXPECT_EQ(metadataError->userInfo().dictionary().get(pf::Value(QVFailingItemKey)).string(), rome);

    // No access: code 11 with the status, for every kind of provider.
    for (auto status : {pf::PhotoAuthorizationStatus::Denied, pf::PhotoAuthorizationStatus::Restricted}) {
        library->setAuthorizationStatus(status);
        for (const auto& p : {QVPhotosAssetCollectionProvider::providerWithCameraRoll(),
                              QVPhotosAssetCollectionProvider::providerWithSmartAlbums()}) {
            auto denied = request(*p);
            ASSERT_EQ(denied->calls, 1);
            ASSERT_TRUE(denied->error);
            EXPECT_EQ(denied->error->code(), QVErrorCodeNotAuthorized);
            // The status travels as a number in the error's user info, so a caller can tell Denied
            // from Restricted although both give the same code.
            EXPECT_EQ(denied->error->userInfo().dictionary().get(pf::Value(QVAssociatedDataKey)).intValue(),
                      static_cast<std::int64_t>(status));
        }
    }
}

TEST_F(QVPhotosAssetCollectionTest, ARequestBeforeTheUserAnswersWaitsForTheLibrarysChange) {
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::NotDetermined);
    // Drains whatever the change of status itself sets off before a request is parked, so that it
    // cannot be mistaken for the user's answer.
    settle();
    auto roll = QVPhotosAssetCollectionProvider::providerWithCameraRoll();
    auto first = request(*roll);
    auto latest = request(*roll);  // replaces the parked one
    // Shows that the request stays parked when the queues have merely run empty; it takes a change
    // in the library to wake it.
    settle();
    EXPECT_EQ(first->calls + latest->calls, 0);
    EXPECT_TRUE(roll->hasAwaitingRequest());

    library->requestAuthorization(nullptr);  // the user grants access
    settle();
    // The replaced request is dropped silently: neither its success nor its error block is called.
    EXPECT_EQ(first->calls, 0);
    ASSERT_EQ(latest->calls, 1);
    auto collection = std::dynamic_pointer_cast<QVPhotosAssetCollection>(latest->collection);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->assets().size(), 5u);
    EXPECT_EQ(roll->name(), "Camera Roll");
    // Answering uses the parked request up, which is why the photo deleted below causes no second
    // answer.
    EXPECT_FALSE(roll->hasAwaitingRequest());
    // Later changes do not answer again.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
        fs::remove(root.path() / "Camera Roll" / "building.jpg");
        return {};
    }));
    settle();
    EXPECT_EQ(latest->calls, 1);
}

TEST_F(QVPhotosAssetCollectionTest, SmartAlbumsAreFilteredAndOrderedAndFoldersLeftOut) {
    auto provider = QVPhotosAssetCollectionProvider::providerWithSmartAlbums();
    // The library's smart albums are user library, favorites, videos and recently added.
    auto all = adapter->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::SmartAlbum,
                                                      pf::PhotoAssetCollectionSubtype::Any, nullptr);
    std::vector<std::string> titles;
    // Sorting drops recently added but does not look at content: Favorites and Videos are still
    // here although they hold no photos. Empty ones go only when the provider answers a request,
    // as checked next.
    for (const auto& a : provider->sortedSmartAlbums(all)->objectsOfType<pf::PhotoAssetCollection>())
        titles.push_back(a->localizedTitle());
    EXPECT_EQ(titles, (std::vector<std::string>{"Camera Roll", "Favorites", "Videos"}));

    // Shown: only non-empty smart albums, in the browser's order.
    auto answer = request(*provider);
    auto list = std::dynamic_pointer_cast<QVPhotosAssetCollection>(answer->collection);
    ASSERT_TRUE(list);
    EXPECT_EQ(entryNames(list->subcollections()), (std::vector<std::string>{"Camera Roll"}));

    // A folder of albums in a fetch yields entries for the albums only.
    auto folder = std::make_shared<pf::PhotoCollectionList>("folder", "Folder",
                                                            std::vector<std::shared_ptr<pf::PhotoCollection>>{});
    // Keeps the order of the fetch, and Empty too, since both flags are false.
    auto mixed = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(
        pf::PhotoFetchResult::withObjects({album("Trip"), folder, album("Empty")}), false, false);
    EXPECT_EQ(entryNames(mixed->subcollections()), (std::vector<std::string>{"Trip", "Empty"}));

    // The last flag without the one before it is refused with an exception. The other calls in
    // these tests pass either both flags or neither.
    EXPECT_THROW((void)QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(all, false, true),
                 MVInvalidArgumentException);
}

TEST_F(QVPhotosAssetCollectionTest, LibraryChangesReachObserversAsIndexedChangesOnTheMainThread) {
    auto roll = QVPhotosAssetCollection::collectionWithLocalIdentifier(
        cameraRoll()->localIdentifier(), "Camera Roll", adapter->fetchAssetsInAssetCollection(cameraRoll(), nullptr));
    KeyMirror mirror(roll, "assets");
    // Gathered with |= over all reports, so a single one from another thread is enough to fail the
    // check at the end.
    bool offMain = false;
    auto threadCheck = roll->observe("assets", pf::ObservingOptions::New,
                                     [&](const pf::KeyValueChange&) { offMain |= !pf::RunLoop::isMainThread(); });

    // Two new photos: one insertion report carrying both indexes and both photos.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Camera Roll" / "new1.jpg", 12);
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Camera Roll" / "new2.jpg", 50);
        return {};
    }));
    settle();
    ASSERT_EQ(mirror.changes.size(), 1u);
    EXPECT_EQ(mirror.changes[0].kind, Kind::Insertion);
    // The roll was ordered 10, 15, 20, 30, 40. Adding 12 and 50 gives 10, 12, 15, 20, 30, 40, 50,
    // so the new photos stand at 1 and 6, counted in the finished array.
    EXPECT_EQ(mirror.changes[0].indexes, (pf::IndexSet{1, 6}));
    EXPECT_EQ(mirror.changes[0].newValue.array().size(), 2u);
    EXPECT_EQ(assetIdentifiers(roll->assets()), imagesIn(cameraRoll()));

    // A change reported as a whole: one removal of every old index, then one insertion of all.
    pf::phototest::copyFixture("leuvenA.jpg", root.path() / "Camera Roll" / "outside.jpg", 5);
    // Forgets the insertion from the first part, so that the counts below cover the reload alone.
    mirror.changes.clear();
    library->reloadFromDisk();
    settle();
    ASSERT_EQ(mirror.changes.size(), 2u);
    EXPECT_EQ(mirror.changes[0].kind, Kind::Removal);
    // The old array had 5 + 2 = 7 photos; with outside.jpg the new one has 8.
    EXPECT_EQ(mirror.changes[0].indexes, pf::IndexSet::range(0, 7));
    EXPECT_EQ(mirror.changes[1].kind, Kind::Insertion);
    EXPECT_EQ(mirror.changes[1].indexes, pf::IndexSet::range(0, 8));
    // Checks the mirror instead of the collection: the removal and the insertion together must be
    // enough to rebuild the array.
    EXPECT_EQ(assetIdentifiers(mirror.values), imagesIn(cameraRoll()));
    EXPECT_FALSE(offMain);
}

TEST_F(QVPhotosAssetCollectionTest, AListHidingEmptyAlbumsIsMadeAgainOnChangesItHasNoDetailsFor) {
    auto fetch = [&] {
        return adapter->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::Album,
                                                      pf::PhotoAssetCollectionSubtype::Any, nullptr);
    };
    // Two lists over the same albums: this one leaves out those without photos, the next one shows
    // them all. The same change must reach the first and leave the second untouched.
    auto hiding = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(fetch(), true, true);
    auto plain = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(fetch(), false, false);
    EXPECT_EQ(entryNames(hiding->subcollections()), (std::vector<std::string>{"Rome", "Trip"}));
    KeyMirror hidingMirror(hiding, "subcollections"), plainMirror(plain, "subcollections");
    // Remembers the entry objects themselves, so the check after the change also notices entries
    // that were replaced by equal new ones.
    const auto plainBefore = identities(plain->subcollections());

    // Trip loses its photos: the albums themselves did not change.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
        fs::remove(root.path() / "Trip" / "fruits.jpg");
        fs::remove(root.path() / "Trip" / "leuven.jpg");
        return {};
    }));
    settle();
    EXPECT_EQ(entryNames(hiding->subcollections()), (std::vector<std::string>{"Rome"}));
    EXPECT_EQ(identities(hidingMirror.values), identities(hiding->subcollections()));
    ASSERT_EQ(hidingMirror.changes.size(), 1u);
    // The list is worked out anew, yet observers hear only the difference: one removal for Trip,
    // not a removal and insertion of the whole list.
    EXPECT_EQ(hidingMirror.changes[0].kind, Kind::Removal);
    EXPECT_EQ(identities(plain->subcollections()), plainBefore);
    EXPECT_TRUE(plainMirror.changes.empty());

    // A photo into the empty album brings it in at its place.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
        pf::phototest::copyFixture("fruits.jpg", root.path() / "Empty" / "fruits.jpg", 60);
        return {};
    }));
    settle();
    EXPECT_EQ(entryNames(hiding->subcollections()), (std::vector<std::string>{"Empty", "Rome"}));
    // The mirror must hold the collection's own entry objects, so an entry rebuilt without a
    // report would show up here.
    EXPECT_EQ(identities(hidingMirror.values), identities(hiding->subcollections()));
}

TEST_F(QVPhotosAssetCollectionTest, MyAlbumsIsTheOrderedSmartAlbumsFollowedByTheUserAlbums) {
    // A favourite makes the favourites smart album non-empty.
    ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex& index) -> pf::Status {
        for (auto& entry : index.assets)
            if (entry.path == "Trip/leuven.jpg") entry.favorite = true;
        return {};
    }));
    settle();
    auto myAlbums = QVMyAlbumsAssetCollectionProvider::provider();
    EXPECT_EQ(myAlbums->name(), "My Albums");
    auto answer = request(*myAlbums);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return answer->calls > 0; }, 20));
    auto compound = std::dynamic_pointer_cast<QVCompoundAssetCollection>(answer->collection);
    ASSERT_TRUE(compound);
    EXPECT_EQ(compound->collectionIdentifier().string(), "My Albums");
    EXPECT_TRUE(compound->flattenCollections());
    // The entries of both lists stand side by side instead of as two nested lists. Videos is
    // missing because it holds nothing, while the empty user album stays.
    EXPECT_EQ(entryNames(compound->subcollections()),
              (std::vector<std::string>{"Camera Roll", "Favorites", "Empty", "Rome", "Trip"}));
    // The smart albums' entries hold their photos; the user albums' entries are library albums.
    auto favourites = compound->subcollections()[1].objectAs<QVBasicAssetCollectionProvider>();
    ASSERT_TRUE(favourites);
    EXPECT_EQ(dynamic_cast<const QVAssetCollection&>(*favourites->assetCollection()).assets().size(), 1u);
    EXPECT_TRUE(compound->subcollections()[2].objectAs<QVPhotosAssetCollectionProvider>());

    std::shared_ptr<const QVAssetCollectionMetadata> metadata;
    // Answered before the call returns, so there is no wait. The compound list succeeds with
    // metadata that has neither a thumbnail nor a count.
    EXPECT_FALSE(myAlbums->metadataWithSuccess([&](auto m) { metadata = std::move(m); }, nullptr));
    ASSERT_TRUE(metadata);
    EXPECT_FALSE(metadata->thumbnail());
    EXPECT_FALSE(metadata->assetCount());

    // Without access the request fails with the smart albums' error.
    library->setAuthorizationStatus(pf::PhotoAuthorizationStatus::Denied);
    auto denied = request(*myAlbums);
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return denied->calls > 0; }, 20));
    ASSERT_TRUE(denied->error);
    EXPECT_EQ(denied->error->code(), QVErrorCodeNotAuthorized);
}

// Random library changes, several to a batch: new photos, deleted photos, favourites, new dates
// (moves), photos into and out of albums, new, deleted and renamed albums. After every batch each
// collection and provider that followed the changes must equal a full reload of the library, and
// what observers rebuilt from the change reports alone must equal the collection.
class LibraryChanger {
public:
    // The seed fixes the sequence of random numbers, so a failing seed can be run again with the
    // same choices.
    LibraryChanger(fs::path root, unsigned seed) : root_(std::move(root)), rng_(seed) {}

    // Meant to run inside performChanges, where disk and index may be edited together. Makes 1 to
    // 6 edits; one that finds nothing to work on does nothing, so a batch may end up changing
    // nothing at all.
    pf::Status batch(pf::PhotoLibraryIndex& index) {
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i) {
            // Two of the ten numbers insert a photo and each other edit has one, so new photos
            // tend to make up for deleted ones.
            switch (pick(0, 9)) {
                case 0:
                case 1:
                    insertPhoto();
                    break;
                case 2:
                    removePhoto(index);
                    break;
                case 3:
                    toggleFavorite(index);
                    break;
                case 4:
                    redate(index);
                    break;
                case 5:
                    movePhoto(index, true);
                    break;
                case 6:
                    movePhoto(index, false);
                    break;
                case 7:
                    newAlbum();
                    break;
                case 8:
                    deleteAlbum();
                    break;
                case 9:
                    renameAlbum(index);
                    break;
            }
        }
        return {};
    }

private:
    // Both ends are included and low must not exceed high, so callers rule out an empty list
    // before they ask for size - 1.
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }
    // Reads the disk and not the index, so it also sees albums made or renamed earlier in the same
    // batch. The camera roll and Travel are left out, which keeps them from being renamed or
    // deleted.
    std::vector<std::string> albums() const {
        std::vector<std::string> out;
        for (const auto& entry : fs::directory_iterator(root_)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_directory() || name == pf::PhotoLibrary::CameraRollFolderName || name == "Travel") continue;
            out.push_back(name);
        }
        // Directory iteration has no fixed order. Without sorting, the same random number could
        // pick another album on the next run.
        std::sort(out.begin(), out.end());
        return out;
    }
    // Picks an indexed photo whose file still exists. removePhoto and deleteAlbum leave the index
    // entry behind, so later edits of the batch must skip it; photos inserted in this batch have
    // no entry yet and are not picked. An empty folder means anywhere, otherwise the photo must
    // lie directly in that folder. The pointer leads into index.assets and holds as long as that
    // list is not resized.
    pf::PhotoLibraryIndex::Asset* existing(pf::PhotoLibraryIndex& index, const std::string& folder = {}) {
        std::vector<pf::PhotoLibraryIndex::Asset*> found;
        for (auto& entry : index.assets)
            if (fs::exists(root_ / entry.path) && (folder.empty() || fs::path(entry.path).parent_path() == folder))
                found.push_back(&entry);
        return found.empty() ? nullptr : found[static_cast<std::size_t>(pick(0, static_cast<int>(found.size()) - 1))];
    }
    // An empty string means there is no album; callers check for it before they build a path,
    // which would otherwise lead to the library's root.
    std::string anyAlbum() {
        auto all = albums();
        return all.empty() ? std::string() : all[static_cast<std::size_t>(pick(0, static_cast<int>(all.size()) - 1))];
    }
    // About half of the photos aim at an album and the rest go to the camera roll, which also
    // takes those for which no album is left. The serial number gives each photo of this changer
    // its own file name.
    void insertPhoto() {
        static const char* fixtures[] = {"building.jpg", "fruits.jpg"};
        std::string folder = pick(0, 1) ? anyAlbum() : std::string();
        if (folder.empty()) folder = pf::PhotoLibrary::CameraRollFolderName;
        pf::phototest::copyFixture(fixtures[pick(0, 1)], root_ / folder / ("p" + std::to_string(++serial_) + ".jpg"),
                                   pick(0, 400));
    }
    // Deletes the file only and leaves the entry in the index, so the library has to notice the
    // loss itself.
    void removePhoto(pf::PhotoLibraryIndex& index) {
        if (auto* entry = existing(index)) fs::remove(root_ / entry->path);
    }
    void toggleFavorite(pf::PhotoLibraryIndex& index) {
        if (auto* entry = existing(index)) entry->favorite = !entry->favorite;
    }
    // Changes the date in the index only. Offsets from 0 to 400 lie close together, so photos
    // change places in the order and can also share a date.
    void redate(pf::PhotoLibraryIndex& index) {
        if (auto* entry = existing(index)) entry->creationDate = 1577836800.0 + pick(0, 400);
    }
    void movePhoto(pf::PhotoLibraryIndex& index, bool intoAlbum) {
        const std::string album = anyAlbum();
        if (album.empty()) return;
        const std::string from = intoAlbum ? pf::PhotoLibrary::CameraRollFolderName : album;
        const std::string to = intoAlbum ? album : pf::PhotoLibrary::CameraRollFolderName;
        auto* entry = existing(index, from);
        if (!entry) return;
        const std::string moved = to + "/" + fs::path(entry->path).filename().string();
        // A photo of that name is already there. Renaming onto it could replace it and leave two
        // index entries with one path, so the move is skipped.
        if (fs::exists(root_ / moved)) return;
        // Makes sure the target folder exists, since the rename would otherwise throw.
        fs::create_directories(root_ / to);
        fs::rename(root_ / entry->path, root_ / moved);
        entry->path = moved;  // the same photo, in another folder
    }
    void newAlbum() { fs::create_directories(root_ / ("Album" + std::to_string(++serial_))); }
    void deleteAlbum() {
        const std::string album = anyAlbum();
        // Deletes in only half of the cases, so that albums do not run out. Their photos stay in
        // the index and are skipped by existing().
        if (!album.empty() && pick(0, 1)) fs::remove_all(root_ / album);
    }
    void renameAlbum(pf::PhotoLibraryIndex& index) {
        const std::string album = anyAlbum();
        if (album.empty()) return;
        // With the serial number at 12, Trip becomes R12T; renamed again at 13, it becomes R13R.
        // The number makes the name differ from others given by this changer.
        const std::string renamed = "R" + std::to_string(++serial_) + album.substr(0, 1);
        fs::rename(root_ / album, root_ / renamed);
        // The index has to follow the folder, for the album and for its photos: Trip/fruits.jpg
        // becomes R12T/fruits.jpg. With stale paths the library could not match its entries to the
        // files on disk.
        for (auto& entry : index.albums)
            if (entry.path == album) entry.path = renamed;
        for (auto& entry : index.assets)
            if (fs::path(entry.path).parent_path() == album)
                entry.path = renamed + "/" + fs::path(entry.path).filename().string();
    }

    fs::path root_;
    std::mt19937 rng_;
    // Shared by photos, new albums and renamed ones, and raised before use, so the first number is
    // 1.
    int serial_ = 0;
};

TEST_F(QVPhotosAssetCollectionTest, RandomLibraryChangesMapToWhatAFullReloadGives) {
    auto albumFetch = [&] {
        return adapter->fetchAssetCollectionsWithType(pf::PhotoAssetCollectionType::Album,
                                                      pf::PhotoAssetCollectionSubtype::Any, nullptr);
    };
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. Without an
    // answer it returns null, which the ASSERT on the cast collections below catches.
    auto collectionOf = [](QVAssetCollectionProvider& provider) {
        auto answer = request(provider);
        EXPECT_TRUE(pf::RunLoop::main()->runUntil([&] { return answer->calls > 0; }, 20));
        return answer->collection;
    };
    // Summed over all seeds, as a single seed need not produce each kind of change.
    std::map<Kind, int> kindsSeen;
    for (unsigned seed : {1u, 2u, 3u, 4u}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        auto rollProvider = QVPhotosAssetCollectionProvider::providerWithCameraRoll();
        auto roll = std::dynamic_pointer_cast<QVPhotosAssetCollection>(collectionOf(*rollProvider));
        // Seeds run one after another on the same library: each follows an album of its own.
        const std::string tracked = "Tracked" + std::to_string(seed);
        ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex&) -> pf::Status {
            pf::phototest::copyFixture("fruits.jpg", root.path() / tracked / "fruits.jpg", 100);
            return {};
        }));
        settle();
        ASSERT_TRUE(album(tracked));
        // The batches may rename or delete this album, so from here on it is found by its
        // identifier and not by its title.
        const std::string tripId = album(tracked)->localIdentifier();
        auto tripProvider = QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(tripId);
        auto trip = std::dynamic_pointer_cast<QVPhotosAssetCollection>(collectionOf(*tripProvider));
        auto albumsList = std::dynamic_pointer_cast<QVPhotosAssetCollection>(
            collectionOf(*QVPhotosAssetCollectionProvider::providerWithRootAssetCollection()));
        auto hiding = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(albumFetch(), true, true);
        auto topLevel = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(
            adapter->fetchTopLevelUserCollectionsWithOptions(nullptr), false, false);
        auto myAlbums = std::dynamic_pointer_cast<QVCompoundAssetCollection>(
            collectionOf(*QVMyAlbumsAssetCollectionProvider::provider()));
        ASSERT_TRUE(roll && trip && albumsList && myAlbums);
        // Marks where the smart albums end and the user albums begin. With only the camera roll
        // filled this is 1, so the user albums start at entry 1. The batches change photos and
        // user albums but are not expected to move this border.
        const std::size_t smartEntries = myAlbums->splitSubcollections()[0].size();

        // Made before the first batch, while each mirror's starting copy still equals its
        // collection.
        KeyMirror rollMirror(roll, "assets"), tripMirror(trip, "assets");
        KeyMirror albumsMirror(albumsList, "subcollections"), hidingMirror(hiding, "subcollections"),
            topLevelMirror(topLevel, "subcollections"), myAlbumsMirror(myAlbums, "subcollections");

        LibraryChanger changer(root.path(), seed);
        for (int batch = 0; batch < 12; ++batch) {
            SCOPED_TRACE("batch " + std::to_string(batch));
            ASSERT_TRUE(library->performChanges([&](pf::PhotoLibraryIndex& index) { return changer.batch(index); }));
            settle();

            // Photos: the collections, and what their observers rebuilt, equal a fresh fetch.
            EXPECT_EQ(assetIdentifiers(roll->assets()), imagesIn(cameraRoll()));
            // Identifiers show that the right photos are there; addresses show that observers were
            // told of the very objects the collection holds.
            EXPECT_EQ(identities(rollMirror.values), identities(roll->assets()));
            // Null once a batch has deleted the tracked album. Then the collection must be empty
            // and the provider's name an empty string; after a rename the name must be the new
            // title.
            auto tripNow = std::dynamic_pointer_cast<pf::PhotoAssetCollection>(
                adapter->fetchAssetCollectionsWithLocalIdentifiers({tripId}, nullptr)->firstObject());
            EXPECT_EQ(assetIdentifiers(trip->assets()), imagesIn(tripNow));
            EXPECT_EQ(identities(tripMirror.values), identities(trip->assets()));
            EXPECT_EQ(tripProvider->name(), tripNow ? tripNow->localizedTitle() : std::string());

            // Album lists: equal to lists made now from the library.
            std::vector<std::string> titles;
            for (const auto& a : albumFetch()->objectsOfType<pf::PhotoAssetCollection>())
                titles.push_back(a->localizedTitle());
            EXPECT_EQ(providerIdentifiers(albumsList->subcollections()), objectIdentifiers(albumFetch()));
            EXPECT_EQ(entryNames(albumsList->subcollections()), titles);
            EXPECT_EQ(identities(albumsMirror.values), identities(albumsList->subcollections()));
            // Built from scratch as the reference. Its entries are new objects, so the two lists
            // are compared by identifier, and only the mirror is compared by address.
            auto freshHiding =
                QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(albumFetch(), true, true);
            EXPECT_EQ(providerIdentifiers(hiding->subcollections()),
                      providerIdentifiers(freshHiding->subcollections()));
            EXPECT_EQ(identities(hidingMirror.values), identities(hiding->subcollections()));
            auto freshTop = QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(
                adapter->fetchTopLevelUserCollectionsWithOptions(nullptr), false, false);
            EXPECT_EQ(providerIdentifiers(topLevel->subcollections()), providerIdentifiers(freshTop->subcollections()));
            EXPECT_EQ(identities(topLevelMirror.values), identities(topLevel->subcollections()));

            // "My Albums": its smart albums (chosen when it was made) hold their photos now; the
            // user albums that follow them are the library's albums now.
            const pf::Array entries = myAlbums->subcollections();
            // The loop and the iterator arithmetic below would run past the end if the list had
            // fewer entries than this.
            ASSERT_GE(entries.size(), smartEntries);
            for (std::size_t i = 0; i < smartEntries; ++i) {
                auto smart = std::dynamic_pointer_cast<QVPhotosAssetCollection>(
                    entries[i].objectAs<QVBasicAssetCollectionProvider>()->assetCollection());
                ASSERT_TRUE(smart);
                auto album = std::dynamic_pointer_cast<pf::PhotoAssetCollection>(
                    adapter
                        ->fetchAssetCollectionsWithLocalIdentifiers({smart->collectionIdentifier().string()}, nullptr)
                        ->firstObject());
                EXPECT_EQ(assetIdentifiers(smart->assets()), imagesIn(album));
            }
            EXPECT_EQ(providerIdentifiers(
                          pf::Array(entries.begin() + static_cast<std::ptrdiff_t>(smartEntries), entries.end())),
                      objectIdentifiers(albumFetch()));
            EXPECT_EQ(identities(myAlbumsMirror.values), identities(entries));
            // Ends the whole test at the first batch that fails: later batches build on the same
            // state and would only repeat the failure under other traces.
            if (::testing::Test::HasFailure()) return;
        }
        // Counts the reports of four of the six mirrors, two of photos and two of album lists.
        for (const auto* mirror : {&rollMirror, &tripMirror, &albumsMirror, &hidingMirror})
            for (const auto& change : mirror->changes) ++kindsSeen[change.kind];
    }
    // The batches went through the step-by-step path, not only through reloads.
    EXPECT_GT(kindsSeen[Kind::Insertion], 0);
    EXPECT_GT(kindsSeen[Kind::Removal], 0);
    // A kind that was not reported gets an entry of 0 from the map's operator[], so the check
    // fails cleanly instead of finding no key.
    EXPECT_GT(kindsSeen[Kind::Replacement], 0);
}

}  // namespace QVPhotosAssetCollectionTests
}  // namespace
