/*
 * Checks that photo item collections mirror an album in reverse, so the last asset becomes item 0,
 * and stay in step as the album changes. An editable album sends change reports under the key
 * "assets", a photo collection turns them into item changes, and the tests compare the resulting
 * file paths with the album read backwards. Albums reach the category through held providers whose
 * answers the tests time by hand, which exposes the loading order, failures and late answers. The
 * fixture must first install its own injector, app folder root and photo files, because the tests
 * draw on all three.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "MVEngine/gpu/MVGLPixelFormat.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVException.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/items/QVFeatureModelPhotoCollectionsProvider.h"
#include "app/library/items/QVFeatureModelPhotosProvider.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/Error.h"
#include "platform/runtime/Injector.h"
#include "platform/runtime/InjectorModule.h"
#include "tests/MVEngine/gpu/GPUTestSupport.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVFeaturePhotoItemsTests {

namespace fs = std::filesystem;

// An album whose assets change by index, reporting each change the way library albums do.
class EditableAlbum : public pf::Object, public QVAssetCollection {
    PF_CLASS(EditableAlbum, pf::Object)
public:
    EditableAlbum() = default;
    // Fills the fields directly instead of going through the mutators, since nothing can be
    // observing an album that is still being built.
    static std::shared_ptr<EditableAlbum> make(std::string name, pf::Array assets) {
        auto album = std::make_shared<EditableAlbum>();
        album->name_ = std::move(name);
        album->assets_ = std::move(assets);
        return album;
    }
    std::string name() const override { return name_; }
    // The name alone makes the identifier, so an album "Trip" gives "album.Trip", the key the
    // tests expect on its photo collection, dot included. Albums in one test need different names
    // if their keys are to tell them apart.
    pf::Value collectionIdentifier() const override { return pf::Value("album." + name_); }
    pf::Array subcollections() const override { return {}; }
    pf::Array assets() const override { return assets_; }

    // The index may equal the current count, which appends; anything larger is undefined
    // behaviour, as nothing checks it. The edit travels as a lambda so that changeArray can report
    // it together with its kind and index. It moves the asset out, so it must run only once.
    void insert(std::size_t index, pf::Value asset) {
        changeArray("assets", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(index),
                    [&] { assets_.insert(assets_.begin() + static_cast<long>(index), std::move(asset)); });
    }
    // The index must be below the count: erasing at the end position is undefined, so an empty
    // album has nothing that can be removed. The index reported is the one the asset held before
    // the removal.
    void remove(std::size_t index) {
        changeArray("assets", pf::KeyValueChange::Kind::Removal, pf::IndexSet(index),
                    [&] { assets_.erase(assets_.begin() + static_cast<long>(index)); });
    }
    // Leaves the count as it was, so the mirrored item index is the same before and after the
    // change.
    void replace(std::size_t index, pf::Value asset) {
        changeArray("assets", pf::KeyValueChange::Kind::Replacement, pf::IndexSet(index),
                    [&] { assets_[index] = std::move(asset); });
    }
    // Reports a change of the whole value without any indexes, so an observer can't patch single
    // items and has to take the array afresh.
    void setAll(pf::Array assets) {
        changeValue("assets", [&] { assets_ = std::move(assets); });
    }

    // The property key must stay the same string that the mutators above report under, because
    // observers find the album's assets by it.
    static void describe(pf::ClassDescription<EditableAlbum>& d) { d.property("assets", &EditableAlbum::assets); }

private:
    std::string name_;
    pf::Array assets_;
};

// An album provider that answers when the test says so, and counts the questions.
class HeldProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(HeldProvider, pf::Object)
public:
    HeldProvider() = default;
    static std::shared_ptr<HeldProvider> make(std::string name, std::shared_ptr<pf::Object> album) {
        auto provider = std::make_shared<HeldProvider>();
        provider->name_ = std::move(name);
        provider->album_ = std::move(album);
        return provider;
    }
    // Only stores the two blocks; nothing is answered until the test calls answer() or fail(). A
    // second request overwrites the blocks of the first, so a test should settle one request
    // before it causes another on the same provider.
    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override {
        ++requests;
        success_ = std::move(success);
        failure_ = std::move(failure);
        return nullptr;
    }
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock,
                                                       QVAssetCollectionFailureBlock) override {
        return nullptr;
    }
    std::string name() const override { return name_; }
    // Needs an earlier request, since the block is empty until then. The block is kept after use,
    // so an answer can also be delivered long after the load that asked for it was replaced.
    void answer() { success_(album_); }
    // The code 4 is what the failure test looks for in the provider's error block.
    void fail() { failure_(pf::Error("test", 4, "album gone")); }

    int requests = 0;

private:
    std::string name_;
    std::shared_ptr<pf::Object> album_;
    QVAssetCollectionSuccessBlock success_;
    QVAssetCollectionFailureBlock failure_;
};

// Photos of a real library folder: copies of the fixture photos under names with dots.
class QVFeaturePhotoItemsTest : public gputest::GPUTest3 {
protected:
    void SetUp() override {
        GPUTest3::SetUp();
        // The old default injector is saved before it is replaced, so that TearDown can put it
        // back and other tests don't see this fixture's objects.
        previousInjector = pf::Injector::defaultInjector();
        injector = std::make_shared<pf::Injector>();
        pf::Injector::setDefaultInjector(injector);
        pf::AppFolders::setRootOverride(home.path());
        const std::vector<std::string> sources = {"building.jpg", "fruits.jpg", "leuvenA.jpg"};
        // Nine files share three images in turn: file 4 is a copy of fruits.jpg because 4 % 3 is
        // 1. Photos are therefore told apart by path, never by content. Each name has two dots, as
        // in IMG.4.jpg, which gives the key escaping something to replace.
        for (int i = 0; i < 9; ++i) {
            const fs::path file = library.path() / ("IMG." + std::to_string(i) + ".jpg");
            fs::copy_file(qvtest::fixturePath("photos/" + sources[i % 3]), file);
            files.push_back(file);
        }
    }
    void TearDown() override {
        // The override goes first, while the temporary directory behind it still exists; the
        // fixture's members are destroyed only after TearDown.
        pf::AppFolders::setRootOverride(std::nullopt);
        pf::Injector::setDefaultInjector(previousInjector);
        GPUTest3::TearDown();
    }
    pf::Value photo(std::size_t i) const {
        // Uses at(), so a wrong fixture index throws instead of reading past the nine files.
        return pf::Value(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath(files.at(i).string())));
    }
    pf::Array photos(std::initializer_list<std::size_t> indexes) const {
        pf::Array array;
        for (std::size_t i : indexes) array.push_back(photo(i));
        return array;
    }
    // The paths of the collection's items, in item order.
    static std::vector<std::string> itemPaths(const QVFeatureItemCollection& collection) {
        std::vector<std::string> paths;
        for (const auto& item : collection.items()) {
            auto photoItem = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
            auto asset = photoItem ? photoItem->assetFront()->sourceAsset() : nullptr;
            auto file = std::dynamic_pointer_cast<QVFileAsset>(asset);
            // Items that can't be resolved to a file still add an entry, so the list keeps its
            // length and a mismatch prints readably. An item whose front stands for something
            // other than a file asset also ends up as "not a photo item".
            paths.push_back(file ? file->filePath()->path().value_or("?") : "not a photo item");
        }
        return paths;
    }
    // What a full reload shows: the album's paths, last first.
    static std::vector<std::string> reversedAlbumPaths(const QVAssetCollection& album) {
        // Reads the album directly and never touches the collection code, which makes it an
        // independent check of the order. Putting each path at the front does the reversal. The
        // album must hold file assets only, as the cast result is used unchecked.
        std::vector<std::string> paths;
        for (const pf::Value& value : album.assets())
            paths.insert(paths.begin(), value.objectAs<QVFileAsset>()->filePath()->path().value_or("?"));
        return paths;
    }
    std::string path(std::size_t i) const { return files.at(i).string(); }

    std::shared_ptr<pf::Injector> previousInjector, injector;
    qvtest::TemporaryDirectory home{"quarvel-photo-items-home"};
    qvtest::TemporaryDirectory library{"quarvel-photo-items"};
    std::vector<fs::path> files;
};

// With n assets, album index i belongs at item index n - 1 - i, where n counts the array that
// holds the asset. Three photos A, B, C are thus shown as C, B, A.
TEST_F(QVFeaturePhotoItemsTest, AlbumChangesLandAtTheMirroredItemIndexes) {
    auto album = EditableAlbum::make("Trip", photos({0, 1, 2}));  // A, B, C
    auto collection = QVFeaturePhotoCollection::collectionWithAssetCollection(album);
    EXPECT_EQ(collection->key(), "album.Trip");
    EXPECT_EQ(collection->title(), "Trip");
    EXPECT_EQ(collection->localizedTitle(), "Trip");
    EXPECT_EQ(itemPaths(*collection), (std::vector<std::string>{path(2), path(1), path(0)}));

    // Each change reaches the items as one change of the same kind.
    std::vector<std::pair<pf::KeyValueChange::Kind, std::vector<std::size_t>>> seen;
    // The lambda writes to seen by reference, so seen is declared first and outlives the
    // observation. A report sent on registration would also be counted and break the final size
    // check.
    auto watch = collection->observe("items", pf::ObservingOptions::None, [&](const pf::KeyValueChange& change) {
        seen.emplace_back(change.kind, change.indexes.indexes());
    });

    struct Step {
        const char* what;
        std::function<void()> change;
        std::vector<std::size_t> expected;  // the album as fixture indexes
    };
    // The steps build on each other, so their order matters. Appending at 3 makes four assets and
    // lands at item 4 - 1 - 3 = 0; inserting at 0 makes five and lands at item 4; replacing index
    // 2 of four touches item 4 - 1 - 2 = 1.
    const std::vector<Step> steps = {
        {"D appended at album index 3: item 0", [&] { album->insert(3, photo(3)); }, {0, 1, 2, 3}},
        {"X at album index 0: the last item", [&] { album->insert(0, photo(4)); }, {4, 0, 1, 2, 3}},
        {"album index 0 removed: the last item goes", [&] { album->remove(0); }, {0, 1, 2, 3}},
        {"album index 2 of four replaced: item 1", [&] { album->replace(2, photo(5)); }, {0, 1, 5, 3}},
        {"the whole album set",
         [&] {
             album->setAll(photos({6, 7}));
         },
         {6, 7}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        std::vector<std::string> expected;
        // Steps list the album in its own order; inserting at the front turns that into item
        // order, so {0, 1, 5, 3} is expected as 3, 5, 1, 0.
        for (std::size_t i : step.expected) expected.insert(expected.begin(), path(i));
        EXPECT_EQ(itemPaths(*collection), expected);
    }
    // The collection itself replaces its array per mutation; what matters is one report per change.
    EXPECT_EQ(seen.size(), steps.size());
}

TEST_F(QVFeaturePhotoItemsTest, RandomAlbumChangesMatchAFullReload) {
    // The fixed seed repeats the same sequence on every run of a build, so the step number in a
    // failure message can be reproduced.
    std::mt19937 random(20261214);
    auto album = EditableAlbum::make("Random", photos({0, 1}));
    auto collection = QVFeaturePhotoCollection::collectionWithAssetCollection(album);
    for (int step = 0; step < 300; ++step) {
        const std::size_t count = album->assets().size();
        const int kind = static_cast<int>(random() % 4);
        // An empty album is forced into an insertion, which keeps the modulo by count in the other
        // branches from dividing by zero. The count + 1 here lets the index reach the end, so
        // appending is covered too.
        if (kind == 0 || count == 0) {
            album->insert(random() % (count + 1), photo(random() % files.size()));
        } else if (kind == 1) {
            album->remove(random() % count);
        } else if (kind == 2) {
            album->replace(random() % count, photo(random() % files.size()));
        } else if (step % 50 == 0) {
            // Of the steps that draw kind 3, only those at a multiple of 50 replace the album; the
            // rest change nothing and merely repeat the comparison. The new album has 0 to 4
            // photos, so becoming empty in one change is possible.
            pf::Array fresh;
            for (std::size_t i = 0, n = random() % 5; i < n; ++i) fresh.push_back(photo(random() % files.size()));
            album->setAll(fresh);
        }
        // A full reload: a new collection over the same album.
        auto reloaded = QVFeaturePhotoCollection::collectionWithAssetCollection(album);
        // Two references are used because the reloaded collection shares its code with the one
        // under test: an ordering mistake common to both would pass here and show up only against
        // the album itself. ASSERT stops at the first difference, since later steps would just
        // repeat it.
        ASSERT_EQ(itemPaths(*collection), itemPaths(*reloaded)) << "step " << step;
        ASSERT_EQ(itemPaths(*collection), reversedAlbumPaths(*album)) << "step " << step;
    }
}

TEST_F(QVFeaturePhotoItemsTest, KeysEscapeDotsAndOnlyProjectsAreDeletable) {
    auto front = QVAssetFront::frontWithSourceAsset(photo(1).asObject());
    auto item = QVFeaturePhotoItem::itemWithAssetFront(front);
    // Dots are replaced throughout the path, folders included, so a file /x/IMG.1.jpg has the key
    // /x/IMG_1_jpg.
    std::string expectedKey = path(1);
    std::replace(expectedKey.begin(), expectedKey.end(), '.', '_');
    EXPECT_EQ(item->key(), expectedKey);
    EXPECT_EQ(item->key().find('.'), std::string::npos);
    EXPECT_EQ(item->value().objectAs<QVAssetFront>(), front);
    // The same file read again gives the same key: the key carries no object address.
    EXPECT_EQ(QVFeaturePhotoItem::escapedKeyForAssetFront(*QVAssetFront::frontWithSourceAsset(photo(1).asObject())),
              expectedKey);
    EXPECT_FALSE(item->isDeletable());

    // An edited project stands for itself and may be deleted.
    auto project = QVProject::initWithSourceAsset(photo(2).asObject());
    // The texture is RGBA8 and filled from a four-channel 8-bit matrix of the same 4 by 4 size.
    // Both edits below use it, as the test depends on the number of steps and not on their pixels.
    auto texture = MVTexture::textureWithSize(cv::Size2d(4, 4), MVGLPixelFormat(MVGLPixelFormatRGBA8Unorm), true);
    texture->load(cv::Mat(4, 4, CV_8UC4, cv::Scalar(9, 9, 9, 255)));
    // The first step is the photo as opened; the second is the first real edit.
    ASSERT_TRUE(project->pushEdit(texture, std::string("Open")).ok());
    ASSERT_TRUE(project->pushEdit(texture, std::string("Edit")).ok());
    // The front wraps the project instead of the photo it came from, so the key is the project's
    // identifier and not the file path.
    auto projectItem = QVFeaturePhotoItem::itemWithAssetFront(QVAssetFront::frontWithSourceAsset(project));
    EXPECT_TRUE(projectItem->isDeletable());
    EXPECT_EQ(projectItem->key(), project->identifier());  // a session identifier has no dots

    // The photo collection adopts the editing interface but offers nothing.
    auto collection = QVFeaturePhotoCollection::collectionWithAssetCollection(EditableAlbum::make("A", {}));
    EXPECT_FALSE(collection->supportsItemEditing());
    EXPECT_FALSE(collection->supportsItemDeletion());
    collection->addItem(item);
    EXPECT_FALSE(item->isEditable());
    // It takes photo items only.
    EXPECT_THROW(collection->addItem(std::make_shared<QVFeatureSelectableItem>()), MVException);
}

TEST_F(QVFeaturePhotoItemsTest, ActiveAlbumsLoadOneAfterAnotherIntoTheCategory) {
    // The object is fetched from the fixture's injector, and the category's data provider is later
    // checked to hold the same instance. That sharing is how setting providers here reaches the
    // category.
    auto activeAlbums = injector->get<QVActiveAlbums>();
    auto category = QVFeaturePhotosCategory::make();
    EXPECT_EQ(category->appearance().value(), QVFeatureItemCollectionAppearanceDrawer);
    EXPECT_TRUE(category->isOneOfManyCollection());
    auto provider = std::dynamic_pointer_cast<QVFeatureModelPhotoCollectionsProvider>(category->dataProvider());
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->activeAlbums(), activeAlbums);

    auto first = EditableAlbum::make("First", photos({0, 1}));
    auto second = EditableAlbum::make("Second", photos({2}));
    auto p1 = HeldProvider::make("P1", first);
    auto p2 = HeldProvider::make("P2", second);
    // Setting the providers starts the load at once: P1 is asked and its name already serves as
    // the title, although no album has arrived and the category is still empty.
    activeAlbums->setActiveAlbumProviders({pf::Value(p1), pf::Value(p2)});
    EXPECT_EQ(category->localizedTitle(), "P1");
    EXPECT_TRUE(category->items().empty());
    EXPECT_EQ(p1->requests, 1);
    EXPECT_EQ(p2->requests, 0);  // only once P1 has answered

    // The answer is handled within this call: it adds the first album's collection and then asks
    // P2, so both can be checked without waiting.
    p1->answer();
    ASSERT_EQ(category->items().size(), 1u);
    EXPECT_EQ(p2->requests, 1);
    p2->answer();
    ASSERT_EQ(category->assetCollections().size(), 2u);
    EXPECT_EQ(category->assetCollections()[0].asObject(), first);
    EXPECT_EQ(category->assetCollections()[1].asObject(), second);
    auto firstPhotos = std::dynamic_pointer_cast<QVFeaturePhotoCollection>(category->items()[0]);
    EXPECT_EQ(itemPaths(*firstPhotos), (std::vector<std::string>{path(1), path(0)}));
    EXPECT_EQ(firstPhotos->superitem(), category);

    // A later album change reaches the photos inside the category.
    first->insert(2, photo(5));
    EXPECT_EQ(itemPaths(*firstPhotos), (std::vector<std::string>{path(5), path(1), path(0)}));

    // No active albums: empty, no title.
    activeAlbums->setActiveAlbumProviders({});
    EXPECT_TRUE(category->items().empty());
    EXPECT_FALSE(category->storedLocalizedTitle().has_value());
}

TEST_F(QVFeaturePhotoItemsTest, AFailingProviderEndsTheLoadAndAReplacedLoadAddsNothing) {
    auto activeAlbums = injector->get<QVActiveAlbums>();
    auto category = QVFeaturePhotosCategory::make();
    auto provider = std::dynamic_pointer_cast<QVFeatureModelPhotoCollectionsProvider>(category->dataProvider());
    std::vector<long> errors;
    provider->setErrorBlock([&](const pf::Error& error) { errors.push_back(error.code()); });

    auto p1 = HeldProvider::make("P1", EditableAlbum::make("One", photos({0})));
    auto p2 = HeldProvider::make("P2", EditableAlbum::make("Two", photos({1})));
    auto p3 = HeldProvider::make("P3", EditableAlbum::make("Three", photos({2})));
    activeAlbums->setActiveAlbumProviders({pf::Value(p1), pf::Value(p2), pf::Value(p3)});
    p1->answer();
    // The failure reaches the error block once and breaks the chain, so P3 is never asked, while
    // the collection P1 delivered remains.
    p2->fail();
    EXPECT_EQ(errors, std::vector<long>{4});
    EXPECT_EQ(category->items().size(), 1u);  // the album before the failure stays
    EXPECT_EQ(p3->requests, 0);

    // A new set of albums while one is still loading: the old answer is dropped.
    auto slow = HeldProvider::make("Slow", EditableAlbum::make("Slow", photos({3})));
    auto fast = QVBasicAssetCollectionProvider::providerWithAssetCollection(EditableAlbum::make("Fast", photos({4})));
    activeAlbums->setActiveAlbumProviders({pf::Value(slow)});
    // Replaces the load while the slow provider still holds its unanswered blocks, and clears the
    // album left from the first load, so exactly one item remains.
    activeAlbums->setActiveAlbumProviders({pf::Value(fast)});
    ASSERT_EQ(category->items().size(), 1u);  // a provider of a ready album answers at once
    // Calls the success block of the replaced load. The count must stay at one, and the key and
    // title must still belong to the fast album.
    slow->answer();
    ASSERT_EQ(category->items().size(), 1u);
    EXPECT_EQ(category->items()[0]->key(), "album.Fast");
    EXPECT_EQ(category->localizedTitle(), "Fast");
}

TEST_F(QVFeaturePhotoItemsTest, ProvidersRefuseForeignCollections) {
    auto photosProvider = std::make_shared<QVFeatureModelPhotosProvider>();
    EXPECT_THROW(photosProvider->attachToItemCollection(std::make_shared<QVFeatureItemCollection>(), {}), MVException);
    auto collectionsProvider = std::make_shared<QVFeatureModelPhotoCollectionsProvider>();
    // Caught by hand because EXPECT_THROW can't look at the message, which has to name both the
    // required type and the one received. Without the explicit failure, an attach that didn't
    // throw would pass unnoticed.
    try {
        collectionsProvider->attachToItemCollection(std::make_shared<QVFeatureItemCollection>(), {});
        ADD_FAILURE() << "attached to a plain collection";
    } catch (const MVException& e) {
        EXPECT_NE(std::string(e.what()).find("Given item collection must be of type QVFeaturePhotosCategory. Got: "
                                             "QVFeatureItemCollection"),
                  std::string::npos)
            << e.what();
    }
    // The category takes photo collections only.
    auto category = QVFeaturePhotosCategory::make();
    // A plain item collection is the base type, so this shows that being a collection isn't enough
    // to be accepted.
    EXPECT_THROW(category->addItem(std::make_shared<QVFeatureItemCollection>()), MVException);
    // The second argument acts as the highest index, not as a count: each index i becomes 5 - i,
    // so 0 gives 5 and 2 gives 3.
    EXPECT_EQ(QVFeatureModelPhotosProvider::reversedIndexSet(pf::IndexSet{0, 2}, 5), (pf::IndexSet{3, 5}));
}

}  // namespace QVFeaturePhotoItemsTests
}  // namespace
