/*
 * Runs the asset collection providers and the operations behind them against fixture photos,
 * temporary files and the real main run loop. The tests share one pattern: handlers write into an
 * outcome object, the run loop turns until an answer has arrived, and a further short wait shows
 * whether a second one follows. Who starts the work differs: the compound provider delivers its
 * collection without a start from the caller, while the file provider hands back an operation that
 * stays idle until started. The thumbnail source differs too: last asset of the first non-empty
 * collection for the compound provider, first file for the file provider. Global overrides of the
 * bundle path and default injector are put back within the test that sets them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "app/foundation/localization/QVError.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVCompoundAssetCollection.h"
#include "app/library/collections/QVCompoundAssetCollectionProvider.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/collections/QVFileAssetCollectionOperation.h"
#include "app/library/collections/QVFileAssetCollectionProvider.h"
#include "app/library/assets/QVFilePath.h"
#include "app/library/collections/QVQuarvelAssetCollectionProvider.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/Bundle.h"
#include "platform/foundation/Operation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAlbumProviderTests {

// What the handlers of a collection operation received, and where.
struct CollectionOutcome {
    // Stays null after a failure, so a test can tell the two answers apart by looking at
    // collection and error together.
    std::shared_ptr<pf::Object> collection;
    std::optional<pf::Error> error;
    // Raised by both handlers, so one success followed by one error counts as 2 and fails the
    // checks for exactly 1.
    int calls = 0;
    // Describes the latest handler that ran; while calls is 0 its false means nothing.
    bool onMainThread = false;
};

// Both handlers hold a share of the outcome, so it stays alive even when the test function has
// returned before they run. The tests attach before start() or cancel(), so the handlers are in
// place whichever answer comes.
std::shared_ptr<CollectionOutcome> attachTo(QVAssetCollectionOperation& operation) {
    auto outcome = std::make_shared<CollectionOutcome>();
    operation.setCompletionBlockWithSuccess(
        [outcome](std::shared_ptr<pf::Object> collection) {
            outcome->collection = std::move(collection);
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        },
        [outcome](const pf::Error& error) {
            outcome->error = error;
            outcome->onMainThread = pf::RunLoop::isMainThread();
            ++outcome->calls;
        });
    return outcome;
}

// Reports whether a first answer came within the limit, not whether it was the only one. The
// result is taken before the second wait, whose condition is never true, so that wait runs to its
// limit and lets a duplicate raise calls to 2. Callers therefore check calls afterwards.
bool answered(const std::shared_ptr<CollectionOutcome>& outcome) {
    const bool any = pf::RunLoop::main()->runUntil([&] { return outcome->calls > 0; }, 20);
    // A second answer would come right behind the first.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    return any;
}

// An entry that cannot give a path still adds a placeholder, so the result has one string per
// asset and a mismatch shows the position of the odd one. "?" means a file path without a path
// value.
std::vector<std::string> pathsOf(const QVAssetCollection& collection) {
    std::vector<std::string> paths;
    for (const pf::Value& value : collection.assets()) {
        auto asset = value.objectAs<QVFileAsset>();
        paths.push_back(asset && asset->filePath() ? asset->filePath()->path().value_or("?") : "not a file asset");
    }
    return paths;
}

TEST(QVFileAssetCollectionOperationTest, BuildsTheNamedCollectionOnceOnTheMainQueue) {
    struct Case {
        std::vector<std::string> paths;
    };
    // The first case lists b before a, so a collection that sorted its files would fail. The
    // second has no files and still expects a collection, not an error.
    for (const Case& c : {Case{{"/photos/b.jpg", "/photos/a.jpg"}}, Case{{}}}) {
        SCOPED_TRACE(c.paths.size());
        std::vector<std::shared_ptr<QVFilePath>> files;
        for (const auto& path : c.paths) files.push_back(QVFilePath::filePathWithPath(path));
        auto operation = std::make_shared<QVFileAssetCollectionOperation>("Demo Photos", files);
        EXPECT_EQ(operation->name(), "Demo Photos");
        auto outcome = attachTo(*operation);
        operation->start();
        ASSERT_TRUE(answered(outcome));
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_TRUE(outcome->onMainThread);
        EXPECT_FALSE(outcome->error.has_value());
        // The handlers deliver a plain pf::Object, so the cast also proves which collection type
        // was built.
        auto collection = std::dynamic_pointer_cast<QVFileAssetCollection>(outcome->collection);
        ASSERT_TRUE(collection);
        EXPECT_EQ(collection->name(), "Demo Photos");
        // Files that do not exist are kept: their own image requests fail later.
        EXPECT_EQ(pathsOf(*collection), c.paths);
        EXPECT_TRUE(operation->isFinished());
    }
}

// Covers both sides of the finish line: cancelling before start decides the answer, cancelling
// after the finish only changes the operation's own error.
TEST(QVFileAssetCollectionOperationTest, CancellingGivesTheCancelledErrorAndNoCollection) {
    // Before start: finished on start without building anything.
    auto early = std::make_shared<QVFileAssetCollectionOperation>(
        "Demo Photos", std::vector<std::shared_ptr<QVFilePath>>{QVFilePath::filePathWithPath("/photos/a.jpg")});
    auto earlyOutcome = attachTo(*early);
    early->cancel();
    // A cancelled operation has to count as ready, since it is still started below and delivers
    // its error from there.
    EXPECT_TRUE(early->isReady());
    early->start();
    ASSERT_TRUE(answered(earlyOutcome));
    EXPECT_EQ(earlyOutcome->calls, 1);
    ASSERT_TRUE(earlyOutcome->error.has_value());
    EXPECT_EQ(earlyOutcome->error->code(), QVErrorCodeCancelled);
    // Both a null value and an empty dictionary count as no details. The null test comes first, so
    // dictionary() is asked only of a value that is not null.
    EXPECT_TRUE(earlyOutcome->error->userInfo().isNull() || earlyOutcome->error->userInfo().dictionary().empty());
    EXPECT_FALSE(earlyOutcome->collection);
    // The operation itself must not hold a collection either, not just leave it out of the answer.
    EXPECT_FALSE(early->assetCollection());

    // After it finished: the error is still set, but the handlers have long run.
    auto late = std::make_shared<QVFileAssetCollectionOperation>("Late", std::vector<std::shared_ptr<QVFilePath>>{});
    auto lateOutcome = attachTo(*late);
    late->start();
    // Waiting here makes sure the success has been delivered before cancel() is called; otherwise
    // this would test the early case again.
    ASSERT_TRUE(answered(lateOutcome));
    late->cancel();
    ASSERT_TRUE(late->error().has_value());
    EXPECT_EQ(late->error()->code(), QVErrorCodeCancelled);
    // Gives a wrongly repeated handler time to run before the count is read again.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    EXPECT_EQ(lateOutcome->calls, 1);
    // The outcome still shows the success it was given, although the operation now carries an
    // error.
    EXPECT_FALSE(lateOutcome->error.has_value());
}

std::shared_ptr<QVFilePath> fixturePhoto(const std::string& name) {
    return QVFilePath::filePathWithPath(qvtest::fixturePath("photos/" + name).string());
}

// Returns the base type because the compound provider takes a list of pf::Object, in which file
// collections and other kinds can be mixed.
std::shared_ptr<pf::Object> filesNamed(const std::string& name, std::vector<std::shared_ptr<QVFilePath>> files) {
    return QVFileAssetCollection::collectionWithName(name, files);
}

// Metadata of a provider, started when an operation comes back; nothing when no block ran.
struct MetadataOutcome {
    std::shared_ptr<const QVAssetCollectionMetadata> metadata;
    std::optional<pf::Error> error;
    int calls = 0;
    // False means the provider returned null and there was nothing to start, so an answer can only
    // have come from the call itself.
    bool returnedOperation = false;
};

// Works for providers that answer inside the call and for those that return an operation to start.
// The result is a copy: a handler that runs after the waits changes the shared outcome and not
// what the test is checking.
MetadataOutcome metadataOf(QVAssetCollectionProvider& provider) {
    auto outcome = std::make_shared<MetadataOutcome>();
    auto operation = provider.metadataWithSuccess(
        [outcome](std::shared_ptr<const QVAssetCollectionMetadata> metadata) {
            outcome->metadata = std::move(metadata);
            ++outcome->calls;
        },
        [outcome](const pf::Error& error) {
            outcome->error = error;
            ++outcome->calls;
        });
    outcome->returnedOperation = operation != nullptr;
    // With a null operation the answer may already be in, in which case the next wait finds its
    // condition met.
    if (operation) operation->start();
    pf::RunLoop::main()->runUntil([&] { return outcome->calls > 0; }, 20);
    pf::RunLoop::main()->runUntil([] { return false; }, 0.05);
    return *outcome;
}

// The count adds up the assets of the collections whether or not the files exist: in the third
// case 0 + 2 + 1 gives 3, although two of those entries point to a missing file. The thumbnail
// comes from one asset alone, so a missing file there means no thumbnail but still a metadata
// answer.
TEST(QVCompoundAssetCollectionProviderTest, MetadataCountsEveryCollectionAndShowsTheFirstNonEmptyOnesLastAsset) {
    const auto fruits = fixturePhoto("fruits.jpg");
    const auto missing = QVFilePath::filePathWithPath("/nonexistent/missing.jpg");
    struct Case {
        const char* label;
        std::vector<std::vector<std::shared_ptr<QVFilePath>>> collections;
        std::uint64_t count;
        // Whether an operation is expected; with no asset to make a thumbnail from, there is no
        // work to hand back.
        bool operation;
        bool thumbnail;
    };
    const std::vector<Case> cases = {
        // Every collection empty (or none at all): an answer at once, no thumbnail, a count of 0.
        {"all empty", {{}, {}}, 0, false, false},
        {"no collections", {}, 0, false, false},
        // The key asset is the last of the FIRST collection with assets: a later good photo does not help.
        {"first non-empty ends in a good photo", {{}, {missing, fruits}, {missing}}, 3, true, true},
        {"first non-empty ends in a missing file", {{}, {fruits, missing}, {fruits}}, 3, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::shared_ptr<pf::Object>> collections;
        for (std::size_t i = 0; i < c.collections.size(); ++i)
            collections.push_back(filesNamed("C" + std::to_string(i), c.collections[i]));
        // The last argument leaves the collections unflattened; count and thumbnail are read from
        // their assets, not from their entries.
        auto provider = QVCompoundAssetCollectionProvider::providerWithIdentifier("id", "Album", collections, false);
        const MetadataOutcome outcome = metadataOf(*provider);
        EXPECT_EQ(outcome.returnedOperation, c.operation);
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_FALSE(outcome.error.has_value());  // thumbnail failures are no failures here
        ASSERT_TRUE(outcome.metadata);
        EXPECT_EQ(outcome.metadata->assetCount(), c.count);
        // Compares two truth values, so a thumbnail that should be absent fails the test just as a
        // missing one does.
        EXPECT_EQ(outcome.metadata->thumbnail() != nullptr, c.thumbnail);
    }
}

TEST(QVCompoundAssetCollectionProviderTest, DeliversANewCompoundOfItsCollectionsOnTheMainQueue) {
    auto a = filesNamed("A", {fixturePhoto("fruits.jpg")});
    auto b = filesNamed("B", {});
    // The same two collections serve both rounds, so the flatten flag is the only thing that can
    // change the number of entries.
    for (bool flatten : {false, true}) {
        auto provider =
            QVCompoundAssetCollectionProvider::providerWithIdentifier("Joined", "Joined album", {a, b}, flatten);
        EXPECT_EQ(provider->name(), "Joined album");
        std::shared_ptr<pf::Object> delivered;
        bool onMain = false;
        auto operation = provider->assetCollectionWithSuccess(
            [&](std::shared_ptr<pf::Object> collection) {
                delivered = std::move(collection);
                onMain = pf::RunLoop::isMainThread();
            },
            [](const pf::Error&) { ADD_FAILURE() << "the compound provider never fails"; });
        // The operation is returned but not started here: the delivery awaited below comes without
        // the caller's help.
        EXPECT_TRUE(operation);
        EXPECT_FALSE(delivered);  // delivered later, by the main operation queue
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return delivered != nullptr; }, 10));
        EXPECT_TRUE(onMain);
        auto compound = std::dynamic_pointer_cast<QVCompoundAssetCollection>(delivered);
        ASSERT_TRUE(compound);
        EXPECT_EQ(compound->collectionIdentifier(), pf::Value("Joined"));
        EXPECT_EQ(compound->name(), "Joined album");
        EXPECT_EQ(compound->flattenCollections(), flatten);
        // This compares pointers, so the compound must hold the very collections it was given, in
        // the given order, and not copies.
        EXPECT_EQ(compound->assetCollections(), (std::vector<std::shared_ptr<pf::Object>>{a, b}));
        // Unflattened: one entry per collection; flattened: the file collections' (absent) entries.
        EXPECT_EQ(compound->subcollections().size(), flatten ? 0u : 2u);
    }
    // A plain pf::Object is no asset collection. It is refused when the provider is made, before
    // anything could be delivered.
    EXPECT_THROW(
        QVCompoundAssetCollectionProvider::providerWithIdentifier("x", "x", {std::make_shared<pf::Object>()}, false),
        std::exception);
}

TEST(QVFileAssetCollectionProviderTest, CollectionOperationIsUnstartedAndMetadataUsesTheFirstFile) {
    const auto fruits = fixturePhoto("fruits.jpg");
    const auto missing = QVFilePath::filePathWithPath("/nonexistent/missing.jpg");

    auto provider = QVFileAssetCollectionProvider::providerWithName("Files", {fruits, missing});
    // Filled by handlers passed straight to the provider, so attachTo() is not used and
    // onMainThread stays unset.
    auto outcome = std::make_shared<CollectionOutcome>();
    auto returned = provider->assetCollectionWithSuccess(
        [outcome](std::shared_ptr<pf::Object> collection) {
            outcome->collection = std::move(collection);
            ++outcome->calls;
        },
        nullptr);
    auto operation = std::dynamic_pointer_cast<QVFileAssetCollectionOperation>(returned);
    ASSERT_TRUE(operation);
    // The condition is never true, so this waits its full limit; an operation that started by
    // itself would be seen in the count.
    pf::RunLoop::main()->runUntil([] { return false; }, 0.1);
    EXPECT_EQ(outcome->calls, 0);  // nothing happens until the caller starts it
    operation->start();
    ASSERT_TRUE(answered(outcome));
    EXPECT_EQ(outcome->calls, 1);
    auto collection = std::dynamic_pointer_cast<QVFileAssetCollection>(outcome->collection);
    ASSERT_TRUE(collection);
    EXPECT_EQ(collection->name(), "Files");
    // The missing file is counted as well; existence plays no part in building the collection.
    EXPECT_EQ(collection->assets().size(), 2u);

    struct Case {
        const char* label;
        std::vector<std::shared_ptr<QVFilePath>> files;
        // Also decides whether metadata is expected at all, because this provider answers with an
        // error when it has no thumbnail.
        bool thumbnail;
    };
    // The same two files in both orders show that the first one decides. An empty list has no
    // first file and so ends as a failure, where the compound provider would answer with a count
    // of 0.
    for (const Case& c : {Case{"good first", {fruits, missing}, true}, Case{"missing first", {missing, fruits}, false},
                          Case{"no files", {}, false}}) {
        SCOPED_TRACE(c.label);
        auto files = QVFileAssetCollectionProvider::providerWithName("Files", c.files);
        const MetadataOutcome metadata = metadataOf(*files);
        // An operation comes back even for an empty list, so here the failure too arrives only
        // after a start.
        EXPECT_TRUE(metadata.returnedOperation);
        EXPECT_EQ(metadata.calls, 1);
        if (c.thumbnail) {
            ASSERT_TRUE(metadata.metadata);
            EXPECT_EQ(metadata.metadata->assetCount(), c.files.size());
            ASSERT_TRUE(metadata.metadata->thumbnail());
            // The thumbnail has to fill the common size exactly in both directions, whatever the
            // shape of the photo.
            const pf::Size side = qv_assetCollectionThumbnailSize();
            EXPECT_EQ(metadata.metadata->thumbnail()->pixelWidth(), static_cast<int>(side.width));
            EXPECT_EQ(metadata.metadata->thumbnail()->pixelHeight(), static_cast<int>(side.height));
        } else {
            // Unlike the other providers, a thumbnail that cannot be made is reported as a failure.
            EXPECT_FALSE(metadata.metadata);
            EXPECT_TRUE(metadata.error.has_value());
        }
    }
}

// Binds ready-made objects instead of letting the injector create them, and keeps them as public
// members, so the test can compare the provider's collections with these very instances.
class AlbumTestSessionsModule : public pf::InjectorModule {
public:
    std::shared_ptr<QVSavedProjects> saved = std::make_shared<QVSavedProjects>();
    std::shared_ptr<QVUnsavedProjects> unsaved = std::make_shared<QVUnsavedProjects>();
    void configure() override {
        bind<QVSavedProjects>(saved);
        bind<QVUnsavedProjects>(unsaved);
    }
};

// The provider is created while the bundle path and the default injector are replaced, and
// examined after both are restored. It still shows the module's objects and the temporary files,
// so its three collections are settled at creation.
TEST(QVQuarvelAssetCollectionProviderTest, ListsUnsavedSavedAndTheBundlesDemoPhotosInThisOrder) {
    qvtest::TemporaryDirectory bundle;
    // Two of these names match. "Demo.jpg" lacks the rest of the prefix, "xDemoPhoto.jpg" has it
    // in the wrong place and "demophoto2.jpg" differs in case. The content is one letter because
    // the files are only listed here, not read as images.
    for (const char* file : {"DemoPhoto1.jpg", "DemoPhoto-lake.png", "Demo.jpg", "xDemoPhoto.jpg", "demophoto2.jpg"})
        std::ofstream(bundle.path() / file) << "x";
    // The nested file has a matching name, so finding it would show that the listing descends into
    // folders.
    std::filesystem::create_directories(bundle.path() / "Sub");
    std::ofstream(bundle.path() / "Sub" / "DemoPhotoNested.jpg") << "x";
    pf::Bundle::setMainPathOverride(bundle.path());

    auto module = std::make_shared<AlbumTestSessionsModule>();
    auto injector = std::make_shared<pf::Injector>();
    injector->addModule(module);
    // Remembered so that the injector in use before can be put back once the provider exists.
    auto previous = pf::Injector::defaultInjector();
    pf::Injector::setDefaultInjector(injector);
    auto provider = QVQuarvelAssetCollectionProvider::provider();
    // Both overrides are global, so they are undone before the first check that could leave the
    // test early.
    pf::Injector::setDefaultInjector(previous);
    pf::Bundle::setMainPathOverride(std::nullopt);

    std::vector<std::string> demoNames;
    for (const auto& path : QVQuarvelAssetCollectionProvider::demoPhotos()) demoNames.push_back(path->suffixPath());
    // The override is gone: the real bundle's own demo photos, none of the temporary files.
    std::sort(demoNames.begin(), demoNames.end());
    EXPECT_EQ(demoNames, (std::vector<std::string>{"DemoPhoto1.jpg", "DemoPhoto2.jpg", "DemoPhoto3.jpg"}));

    EXPECT_EQ(provider->name(), "Quarvel");
    auto internal = std::dynamic_pointer_cast<QVCompoundAssetCollectionProvider>(provider->internalProvider());
    ASSERT_TRUE(internal);
    EXPECT_EQ(internal->identifier(), "Quarvel");
    EXPECT_FALSE(internal->flattenCollections());
    const auto& collections = internal->assetCollections();
    ASSERT_EQ(collections.size(), 3u);
    // Cast to pf::Object because the list holds base pointers; the comparison is then one of
    // identity.
    EXPECT_EQ(collections[0], std::dynamic_pointer_cast<pf::Object>(module->unsaved));
    EXPECT_EQ(collections[1], std::dynamic_pointer_cast<pf::Object>(module->saved));
    auto demo = std::dynamic_pointer_cast<QVFileAssetCollection>(collections[2]);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->name(), "Demo Photos");
    std::vector<std::string> names;
    for (const pf::Value& value : demo->assets()) {
        auto asset = value.objectAs<QVFileAsset>();
        ASSERT_TRUE(asset && asset->filePath());
        // The path is stored as a place within the bundle plus a suffix, so suffixPath() gives the
        // bare file name and not the temporary directory.
        EXPECT_EQ(asset->filePath()->prefixPathType(), QVFilePath::Bundle);
        names.push_back(asset->filePath()->suffixPath());
    }
    // Exactly the top-level files that begin with the prefix, case and all; the order is the listing's.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DemoPhoto-lake.png", "DemoPhoto1.jpg"}));

    // The album's collection is the compound of those three entries, in order.
    std::shared_ptr<pf::Object> delivered;
    (void)provider->assetCollectionWithSuccess([&](std::shared_ptr<pf::Object> c) { delivered = std::move(c); },
                                               nullptr);
    // No start is needed, as the compound provider inside delivers by itself.
    ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return delivered != nullptr; }, 10));
    auto compound = std::dynamic_pointer_cast<QVCompoundAssetCollection>(delivered);
    ASSERT_TRUE(compound);
    ASSERT_EQ(compound->subcollections().size(), 3u);
    std::vector<std::string> entryNames;
    // Unflattened entries are basic providers wrapped around one collection apiece, and they take
    // their name from it: the third reads "Demo Photos" because the file collection is called
    // that.
    for (const pf::Value& entry : compound->subcollections())
        entryNames.push_back(entry.objectAs<QVBasicAssetCollectionProvider>()->name());
    EXPECT_EQ(entryNames, (std::vector<std::string>{"Unsaved Sessions", "Saved Sessions", "Demo Photos"}));
}

// Making a thumbnail forces the file to be decoded, so a damaged or wrongly named photo fails here
// and not in front of a user.
TEST(QVQuarvelAssetCollectionProviderTest, TheBundlesDemoPhotosAreReadablePhotographs) {
    const auto photos = QVQuarvelAssetCollectionProvider::demoPhotos();
    // Without this an empty list would skip the loop and let the test pass with nothing checked.
    ASSERT_FALSE(photos.empty());
    for (const auto& photo : photos) {
        SCOPED_TRACE(photo->suffixPath());
        // Each one on its own, since a file list's thumbnail is its first file's.
        auto single = QVFileAssetCollectionProvider::providerWithName("Demo", {photo});
        const MetadataOutcome metadata = metadataOf(*single);
        ASSERT_TRUE(metadata.metadata);
        ASSERT_TRUE(metadata.metadata->thumbnail());
        EXPECT_GT(metadata.metadata->thumbnail()->pixelWidth(), 0);
        // The limit is 300 * 1024 = 307200 bytes for a single photo.
        EXPECT_LE(std::filesystem::file_size(*photo->path()), 300u * 1024u);  // small enough to ship
    }
}

// A bundle directory that cannot be listed gives an empty list and no exception, so the album can
// still be built from its other collections.
TEST(QVQuarvelAssetCollectionProviderTest, AnUnreadableBundleGivesNoDemoPhotos) {
    pf::Bundle::setMainPathOverride(std::filesystem::path("/nonexistent/bundle"));
    const auto photos = QVQuarvelAssetCollectionProvider::demoPhotos();
    // Lifted before the check, so the tests that follow see the real bundle again.
    pf::Bundle::setMainPathOverride(std::nullopt);
    EXPECT_TRUE(photos.empty());
}

// Setting the list compares by equality first. An equal list is dropped, which keeps the existing
// provider objects in place and sends no change report.
TEST(QVActiveAlbumsTest, AnEqualListKeepsTheCurrentOneAndTellsNobody) {
    auto injector = std::make_shared<pf::Injector>();
    auto albums = injector->get<QVActiveAlbums>();
    ASSERT_TRUE(albums);
    EXPECT_EQ(injector->get<QVActiveAlbums>(), albums);  // one per injector

    // Shared by both providers below, since wrapping the same collection is what makes them equal.
    auto collection = filesNamed("A", {});
    int changes = 0;
    auto observation = albums->observe("activeAlbumProviders", pf::ObservingOptions::New,
                                       [&](const pf::KeyValueChange&) { ++changes; });
    albums->setActiveAlbumProviders(
        pf::Array{pf::Value(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection))});
    EXPECT_EQ(changes, 1);
    // Kept as a pointer because isEqual() could not tell the first provider from its equal
    // replacement.
    const auto first = albums->activeAlbumProviders()[0].asObject();

    // A new provider over the same collection is equal: the current list (and its object) stays.
    albums->setActiveAlbumProviders(
        pf::Array{pf::Value(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection))});
    EXPECT_EQ(changes, 1);
    // Same address as before, so the second list was discarded and not merely stored in silence.
    EXPECT_EQ(albums->activeAlbumProviders()[0].asObject(), first);

    // An empty list differs from a list of one, so this counts as a real change and takes the
    // counter from 1 to 2.
    albums->setActiveAlbumProviders(pf::Array{});
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(albums->activeAlbumProviders().empty());
}

}  // namespace QVAlbumProviderTests
}  // namespace
