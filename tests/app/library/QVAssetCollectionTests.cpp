/*
 * Checks how asset collections report their contents and how a compound collection passes on
 * changes in the collections it joins. Test collections announce edits through key-value
 * observing; the compound turns them into changes of its own "subcollections", and a mirror
 * replays those reports on a separate copy. If the compound's list and the copy agree after an
 * edit, the reports were complete and had the right indexes. The remaining tests cover file
 * collections and the metadata of the basic provider.
 */
#include <gtest/gtest.h>

#include "MVKit/MVException.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVBasicAssetCollectionProvider.h"
#include "app/library/collections/QVCompoundAssetCollection.h"
#include "app/library/assets/QVFileAsset.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "tests/support/TestSupport.h"

namespace {
namespace QVAssetCollectionTests {

// A collection whose entries are changed by the test, as a library album changes.
class LibraryTestMutableCollection : public pf::Object, public QVAssetCollection {
    PF_CLASS(LibraryTestMutableCollection, pf::Object)
public:
    std::string label;
    // Written directly only while a collection is being set up. Once something observes it,
    // changes have to go through the methods below, or the observers keep an outdated list.
    pf::Array entries;
    pf::Array photos;

    std::string name() const override { return label; }
    pf::Value collectionIdentifier() const override { return pf::Value(label); }
    pf::Array subcollections() const override { return entries; }
    pf::Array assets() const override { return photos; }
    // Registers the two properties under the names that the change methods use as keys; the
    // strings must stay the same in both places.
    static void describe(pf::ClassDescription<LibraryTestMutableCollection>& d) {
        d.property("subcollections", &LibraryTestMutableCollection::subcollections)
            .property("assets", &LibraryTestMutableCollection::assets);
    }

    // The edit runs inside the callback so that the report encloses it. The index is the place the
    // value has afterwards, and it may equal the size, which appends.
    void insert(std::size_t at, pf::Value value) {
        changeArray("subcollections", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(at),
                    [&] { entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at), value); });
    }
    // Here the index refers to the list before the removal and must be below its size.
    void remove(std::size_t at) {
        changeArray("subcollections", pf::KeyValueChange::Kind::Removal, pf::IndexSet(at),
                    [&] { entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(at)); });
    }
    void replace(std::size_t at, pf::Value value) {
        changeArray("subcollections", pf::KeyValueChange::Kind::Replacement, pf::IndexSet(at),
                    [&] { entries[at] = value; });
    }
    // Replaces the whole list without naming an index, so the compound has to work out by itself
    // which part of its joined list is affected.
    void set(pf::Array values) {
        changeValue("subcollections", [&] { entries = std::move(values); });
    }
    void addPhoto(pf::Value photo) {
        // The index is computed before the photo is added, so the old size is exactly the position
        // where the photo lands.
        changeArray("assets", pf::KeyValueChange::Kind::Insertion, pf::IndexSet(photos.size()),
                    [&] { photos.push_back(photo); });
    }
};

// A marker entry, named so that a list of entries reads as a string.
pf::Value entry(const std::string& label) {
    // The provider takes its name from the collection it wraps, so entry("X") shows up as "X" in
    // labels().
    auto collection = std::make_shared<LibraryTestMutableCollection>();
    collection->label = label;
    return pf::Value(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection));
}

// Joins the names with single spaces, as in "A0 A1 B0". An entry that is not a basic provider
// becomes "?", so it still takes up a place in the string.
std::string labels(const pf::Array& entries) {
    std::string text;
    for (const auto& value : entries) {
        auto provider = value.objectAs<QVBasicAssetCollectionProvider>();
        text += (text.empty() ? "" : " ") + (provider ? provider->name() : std::string("?"));
    }
    return text;
}

std::shared_ptr<LibraryTestMutableCollection> collectionOf(const std::string& label,
                                                           std::initializer_list<const char*> entryLabels) {
    auto collection = std::make_shared<LibraryTestMutableCollection>();
    collection->label = label;
    // Fills the list without a report, which is fine because nobody can observe the new collection
    // yet.
    for (const char* l : entryLabels) collection->entries.push_back(entry(l));
    return collection;
}

// Applies the compound's own change reports to a copy of its entries, as an observer would.
struct Mirror {
    pf::Array entries;
    pf::Observation watch;
    // Takes its copy of the list first and then follows reports alone, so it must be built before
    // the first change. The observer captures this, so the object has to stay where it was
    // constructed.
    explicit Mirror(QVCompoundAssetCollection& compound) : entries(compound.subcollections()) {
        watch = compound.observe("subcollections", pf::ObservingOptions::New, [this](const pf::KeyValueChange& c) {
            // A report without an array of new values, as a removal may be, is read as an empty
            // list.
            const pf::Array values = c.newValue.isArray() ? c.newValue.array() : pf::Array{};
            const auto at = c.indexes.indexes();
            const bool needsValues =
                c.kind == pf::KeyValueChange::Kind::Insertion || c.kind == pf::KeyValueChange::Kind::Replacement;
            // Insertions and replacements pair the k-th index with the k-th value; with unequal
            // counts the loops below would read past the end of one of them.
            if (needsValues && values.size() != at.size()) {
                ADD_FAILURE() << "a report with " << at.size() << " indexes and " << values.size() << " values";
                return;
            }
            switch (c.kind) {
                case pf::KeyValueChange::Kind::Setting:
                    entries = values;
                    break;
                case pf::KeyValueChange::Kind::Insertion:
                    // Goes upwards, as the indexes are places in the finished list. Inserting X
                    // and Y at 1 and 2 into "A B" gives "A X B" and then "A X Y B".
                    for (std::size_t k = 0; k < at.size(); ++k) {
                        // An index equal to the size is allowed and appends. The trailing void()
                        // lets the failure and the return share one statement.
                        if (at[k] > entries.size()) return ADD_FAILURE() << "insertion beyond the end", void();
                        entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(at[k]), values[k]);
                    }
                    break;
                case pf::KeyValueChange::Kind::Removal:
                    // Goes backwards so that a removal does not shift the entries still to be
                    // removed. Taking 0 and 1 out of "A B C" leaves "C"; going forwards would
                    // remove A and then C.
                    for (auto it = at.rbegin(); it != at.rend(); ++it) {
                        if (*it >= entries.size()) return ADD_FAILURE() << "removal beyond the end", void();
                        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*it));
                    }
                    break;
                case pf::KeyValueChange::Kind::Replacement:
                    // Nothing moves in a replacement, so the order of the indexes does not matter,
                    // but each must name an existing entry.
                    for (std::size_t k = 0; k < at.size(); ++k) {
                        if (at[k] >= entries.size()) return ADD_FAILURE() << "replacement beyond the end", void();
                        entries[at[k]] = values[k];
                    }
                    break;
            }
        });
    }
};

TEST(QVFileAssetCollectionTest, OneFileAssetPerPathInOrder) {
    auto a = QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "a.jpg");
    auto b = QVFilePath::filePathWithPrefixPathType(QVFilePath::Documents, "b.jpg");
    auto collection = QVFileAssetCollection::collectionWithName("Demo", {a, b});
    EXPECT_EQ(collection->name(), "Demo");
    EXPECT_EQ(collection->localizedName(), "Demo");
    EXPECT_TRUE(collection->collectionIdentifier() == pf::Value("Demo"));
    EXPECT_TRUE(collection->subcollections().empty());
    ASSERT_EQ(collection->assets().size(), 2u);
    // Compared with isEqual() because equality of paths is what counts, not identity of the path
    // objects.
    EXPECT_TRUE(collection->assets()[0].objectAs<QVFileAsset>()->filePath()->isEqual(*a));
    EXPECT_TRUE(collection->assets()[1].objectAs<QVFileAsset>()->filePath()->isEqual(*b));
    EXPECT_TRUE(QVFileAssetCollection::collectionWithName("Empty", {})->assets().empty());
    // File assets over equal paths are equal, and their identifiers are the paths.
    auto again = QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, "a.jpg"));
    EXPECT_TRUE(collection->assets()[0].objectAs<QVFileAsset>()->isEqual(*again));
    EXPECT_TRUE(again->assetIdentifier() == pf::Value(a));
}

TEST(QVCompoundAssetCollectionTest, UnflattenedEntriesAreRenewedWhenTheirCollectionChanges) {
    auto a = collectionOf("A", {}), b = collectionOf("B", {}), c = collectionOf("C", {});
    auto compound =
        QVCompoundAssetCollection::collectionWithIdentifier(pf::Value("albums"), "Albums", {a, b, c}, false);
    EXPECT_EQ(labels(compound->subcollections()), "A B C");
    EXPECT_TRUE(compound->assets().empty());
    // A snapshot of the entry objects, needed to tell a renewed entry from one that was left
    // alone.
    const pf::Array before = compound->subcollections();

    std::vector<pf::IndexSet> reported;
    auto watch = compound->observe("subcollections", pf::ObservingOptions::New, [&](const pf::KeyValueChange& change) {
        EXPECT_EQ(change.kind, pf::KeyValueChange::Kind::Replacement);
        reported.push_back(change.indexes);
    });
    // Adds a photo to the middle collection. The compound still lists A, B and C, yet it must
    // report a replacement at index 1, since that is how observers learn that B's contents have
    // changed.
    b->addPhoto(pf::Value(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath("/x.jpg"))));
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], pf::IndexSet(1));
    const pf::Array after = compound->subcollections();
    // The neighbours keep the same objects, so only the entry of the changed collection is
    // renewed.
    EXPECT_EQ(after[0].asObject(), before[0].asObject());
    EXPECT_NE(after[1].asObject(), before[1].asObject());
    EXPECT_TRUE(after[1].asObject()->isEqual(*before[1].asObject()));  // a new provider of the same collection
    EXPECT_EQ(after[2].asObject(), before[2].asObject());

    // A null among the collections is refused when the compound is made, even though the entry
    // before it is valid.
    EXPECT_THROW(QVCompoundAssetCollection::collectionWithIdentifier(pf::Value("x"), "X", {a, nullptr}, false),
                 MVInvalidArgumentException);
}

TEST(QVCompoundAssetCollectionTest, FlattenedChangesLandAtTheirCollectionsOffset) {
    // The empty collection in the middle has a slice of length 0, so E and B both begin at offset
    // 2 until E gets an entry.
    auto a = collectionOf("A", {"A0", "A1"});
    auto empty = collectionOf("E", {});
    auto b = collectionOf("B", {"B0", "B1", "B2"});
    auto compound = QVCompoundAssetCollection::collectionWithIdentifier(pf::Value("all"), "All", {a, empty, b}, true);
    // Built before the steps run, so it sees the reports from the first change on.
    Mirror mirror(*compound);
    EXPECT_EQ(labels(compound->subcollections()), "A0 A1 B0 B1 B2");

    struct Step {
        std::function<void()> change;
        const char* expected;
    };
    // The steps build on each other. An index in a collection moves by the lengths of the slices
    // before it: insert(1) in B lands at 2 + 0 + 1 = 3. By the fourth step A and E hold one entry
    // each, so replace(3) in B changes index 1 + 1 + 3 = 5.
    const std::vector<Step> steps{
        {[&] { b->insert(1, entry("X")); }, "A0 A1 B0 X B1 B2"},
        {[&] { a->remove(0); }, "A1 B0 X B1 B2"},
        {[&] { empty->insert(0, entry("E0")); }, "A1 E0 B0 X B1 B2"},
        {[&] { b->replace(3, entry("Y")); }, "A1 E0 B0 X B1 Y"},
        {[&] { a->set({entry("N")}); }, "N E0 B0 X B1 Y"},
        {[&] {
             // The slice grows from one entry to two, so everything behind it has to move along by
             // one.
             a->set({entry("P"), entry("Q")});
         },
         "P Q E0 B0 X B1 Y"},
        {[&] { empty->set({}); }, "P Q B0 X B1 Y"},
        // A joined collection's photos are no album entries.
        {[&] { b->addPhoto(pf::Value(QVFileAsset::assetWithFilePath(QVFilePath::filePathWithPath("/p.jpg")))); },
         "P Q B0 X B1 Y"},
    };
    for (const Step& step : steps) {
        step.change();
        SCOPED_TRACE(step.expected);
        EXPECT_EQ(labels(compound->subcollections()), step.expected);
        // Observers that apply the reports see the same list.
        EXPECT_EQ(labels(mirror.entries), step.expected);
        // The list is the concatenation of the slices.
        pf::Array joined;
        // The slices come in the order of the collections and keep empty ones, so joining them
        // must give the flattened list again.
        for (const auto& slice : compound->splitSubcollections())
            joined.insert(joined.end(), slice.begin(), slice.end());
        EXPECT_EQ(labels(joined), step.expected);
    }
    // At the end A holds P and Q and E is empty again, so B starts at 2 + 0 = 2.
    EXPECT_EQ(compound->offsetForSubcollectionIndex(2), 2u);
}

TEST(QVBasicAssetCollectionProviderTest, MetadataComesFromTheLastAssetAndSurvivesAFailedThumbnail) {
    // An empty collection (and a compound of empty ones) answers at once.
    for (auto collection : std::vector<std::shared_ptr<pf::Object>>{
             QVFileAssetCollection::collectionWithName("Nothing", {}),
             QVCompoundAssetCollection::collectionWithIdentifier(
                 pf::Value("c"), "Compound", {collectionOf("A", {}), collectionOf("B", {})}, true)}) {
        // Both collections have no assets, so the provider has no thumbnail to make and returns
        // null instead of an operation.
        auto provider = QVBasicAssetCollectionProvider::providerWithAssetCollection(collection);
        std::shared_ptr<const QVAssetCollectionMetadata> answered;
        auto operation = provider->metadataWithSuccess([&](auto metadata) { answered = metadata; }, nullptr);
        EXPECT_FALSE(operation);
        ASSERT_TRUE(answered);
        EXPECT_FALSE(answered->thumbnail());
        EXPECT_EQ(answered->assetCount(), 0u);
        // The collection itself comes back before the call returns.
        std::shared_ptr<pf::Object> handed;
        // The handler has run by the time this call returns, which is why the next line can check
        // the result without turning the run loop.
        provider->assetCollectionWithSuccess([&](auto c) { handed = c; }, nullptr);
        EXPECT_EQ(handed, collection);
    }

    auto photo = QVFilePath::filePathWithPath(qvtest::fixturePath("photos/fruits.jpg").string());
    auto missing = QVFilePath::filePathWithPath("/nonexistent/missing.jpg");
    struct Case {
        std::vector<std::shared_ptr<QVFilePath>> contents;
        bool thumbnail;
    };
    // The same two files in both orders: only the last one matters. With the missing file last,
    // the answer still arrives with a count of 2, just without a thumbnail.
    for (const Case& c : {Case{{missing, photo}, true}, Case{{photo, missing}, false}}) {
        auto provider = QVBasicAssetCollectionProvider::providerWithAssetCollection(
            QVFileAssetCollection::collectionWithName("Files", c.contents));
        std::shared_ptr<const QVAssetCollectionMetadata> answered;
        auto operation =
            provider->metadataWithSuccess([&](auto metadata) { answered = metadata; },
                                          [](const pf::Error&) { ADD_FAILURE() << "no failure expected"; });
        ASSERT_TRUE(operation);
        EXPECT_FALSE(answered);  // unstarted
        operation->start();
        // The handler writes to a local of this loop round, so the answer is awaited before the
        // round ends.
        ASSERT_TRUE(pf::RunLoop::main()->runUntil([&] { return answered != nullptr; }, 20));
        EXPECT_EQ(answered->assetCount(), 2u);
        EXPECT_EQ(answered->thumbnail() != nullptr, c.thumbnail);
        if (answered->thumbnail()) {
            const pf::Size side = qv_assetCollectionThumbnailSize();
            EXPECT_EQ(answered->thumbnail()->pixelWidth(), static_cast<int>(std::round(side.width)));
        }
    }

    auto collection = QVFileAssetCollection::collectionWithName("Same", {});
    // Two separate providers over one collection are equal, which lets a list of providers be
    // compared by content.
    EXPECT_TRUE(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection)
                    ->isEqual(*QVBasicAssetCollectionProvider::providerWithAssetCollection(collection)));
    // Equal objects must have equal hashes, or hashed containers would treat them as different.
    EXPECT_EQ(QVBasicAssetCollectionProvider::providerWithAssetCollection(collection)->hash(),
              QVBasicAssetCollectionProvider::providerWithAssetCollection(collection)->hash());
}

}  // namespace QVAssetCollectionTests
}  // namespace
