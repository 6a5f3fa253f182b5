// The feature item data source over real feature models and hand-built collections: sections,
// cell classes, hidden sections, change reports, and the selection accessors through a selector.
#include "app/toolbars/selector/QVFeatureItemDataSource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "MVKit/MVException.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/feature/model/QVFeatureClasses.h"
#include "app/library/drawer/QVPhotoDrawerHeaderView.h"
#include "app/toolbars/cells/QVCollectionCell.h"
#include "app/toolbars/cells/QVColorCell.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/cells/QVOptionCell.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/cells/QVValueCell.h"
#include "app/toolbars/selector/QVSelectorView.h"
#include "app/toolbars/selector/QVSelectorViewSelection.h"
#include "platform/ui/input/TouchSynthesizer.h"
#include "platform/ui/views/Window.h"
#include "tests/platform/ui/UITestSupport.h"

namespace {
namespace QVFeatureItemDataSourceTests {

using pf::IndexPath;

// Every report the data source sends, as text.
class Reports : public QVSelectorViewDataSourceDelegate {
public:
    // Entries stand in arrival order. Tests clear the log between steps, so that a comparison with
    // the whole vector also proves that nothing else was sent.
    std::vector<std::string> log;
    // Joins the indexes with commas. The separator depends on whether the text is still empty, so
    // the set {1, 4} gives "1,4" and an empty set gives an empty string.
    static std::string sections(const pf::IndexSet& s) {
        std::string text;
        for (std::size_t i : s) text += (text.empty() ? "" : ",") + std::to_string(i);
        return text;
    }
    // A path prints with its section first, while IndexPath::make takes the item first: make(4, 2)
    // is logged as "(2, 4)". Keep this in mind when writing expected strings.
    static std::string paths(const std::vector<IndexPath>& p) {
        std::string text;
        for (const auto& path : p) text += (text.empty() ? "" : ",") + path.description();
        return text;
    }
    // This report carries no indexes, so the log entry is the bare word. The other reports append
    // the sections or paths they were given.
    void selectorViewDataSourceContentReplaced(QVSelectorViewDataSource&) override { log.push_back("replaced"); }
    void selectorViewDataSourceSectionsInserted(QVSelectorViewDataSource&, const pf::IndexSet& s) override {
        log.push_back("sections inserted " + sections(s));
    }
    void selectorViewDataSourceSectionsDeleted(QVSelectorViewDataSource&, const pf::IndexSet& s) override {
        log.push_back("sections deleted " + sections(s));
    }
    void selectorViewDataSourceSectionsUpdated(QVSelectorViewDataSource&, const pf::IndexSet& s) override {
        log.push_back("sections updated " + sections(s));
    }
    void selectorViewDataSourceItemsInsertedAtIndexPaths(QVSelectorViewDataSource&,
                                                         const std::vector<IndexPath>& p) override {
        log.push_back("items inserted " + paths(p));
    }
    void selectorViewDataSourceItemsDeletedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& p) override {
        log.push_back("items deleted " + paths(p));
    }
    void selectorViewDataSourceItemsUpdatedAtIndexPaths(QVSelectorViewDataSource&,
                                                        const std::vector<IndexPath>& p) override {
        log.push_back("items updated " + paths(p));
    }
};

// Works for collections as well as single items, since it needs only a default constructor and
// setKey. Tests later read the key back directly or as the last part of a key path.
template <class T>
std::shared_ptr<T> item(const std::string& key) {
    auto made = std::make_shared<T>();
    made->setKey(key);
    return made;
}

// Builds a collection outside the loaded feature, so a test can choose its appearance and contents
// freely. An empty list is allowed and gives a collection without items, as for "Sub" and "X"
// below.
QVFeatureItemCollectionPtr collectionOf(const std::string& key, std::vector<QVFeatureItemPtr> items,
                                        std::uint64_t appearance = QVFeatureItemCollectionAppearanceTools) {
    auto c = item<QVFeatureItemCollection>(key);
    c->setAppearance(QVFeatureItemCollectionAppearance::enumWithValue(appearance));
    c->setItems(std::move(items));
    return c;
}

// Returns the message so that a test can look for a fragment of it. If nothing is thrown, the
// fallback text contains none of the fragments searched for, so the find check fails then too.
// Exceptions not derived from std::exception pass through to the test framework.
std::string exceptionText(const std::function<void()>& run) {
    try {
        run();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "no exception";
}

class QVFeatureItemDataSourceTest : public qvtest::UITest {
protected:
    // The base for the tests' lookups. A failed load ends in a fatal assertion, and GoogleTest
    // then skips the test body, so tests may use the feature without checking it for null.
    void SetUp() override {
        QVFeatureRegisterClasses();
        auto loaded = QVFeature::loadFeatureNamed("QVAdjustFeatureModel");
        ASSERT_TRUE(loaded.ok()) << loaded.error().debugDescription();
        feature = *loaded;
    }
    // An item of another class, or a null one, comes back as null from the cast. A key path
    // reaches into nested collections, as "SplitTone.Lights" does.
    QVFeatureItemCollectionPtr collection(const std::string& keyPath) const {
        return std::dynamic_pointer_cast<QVFeatureItemCollection>(feature->itemForKeyPath(keyPath));
    }
    // The delegate is set after creation, so the log starts with the first change made afterwards.
    // All sources attached in one test write to the same log, and the entries do not say which
    // source sent them.
    std::shared_ptr<QVFeatureItemDataSource> attach(const QVFeatureItemCollectionPtr& c) {
        auto source = QVFeatureItemDataSource::dataSourceForCollection(c);
        source->setDelegate(reports);
        return source;
    }

    std::shared_ptr<QVFeature> feature;
    std::shared_ptr<Reports> reports = std::make_shared<Reports>();
};

// SplitTone is a multi-collection, and its three children become the three sections. Light holds
// items directly, so it becomes the single section of a source that has no multi-collection.
TEST_F(QVFeatureItemDataSourceTest, SectionsComeFromTheMultiCollectionOrTheOneCollection) {
    auto splitTone = collection("SplitTone");
    ASSERT_TRUE(splitTone);
    auto multi = attach(splitTone);
    ASSERT_EQ(multi->numberOfSections(), 3u);
    EXPECT_EQ(multi->multiCollection(), splitTone);
    // The comparisons are between shared pointers: each section must be the very child object
    // found at that position, not an equal copy. The section header is given the same object.
    for (std::size_t s = 0; s < 3; ++s) {
        auto section = std::dynamic_pointer_cast<QVFeatureItemCollection>(splitTone->items()[s]);
        EXPECT_EQ(multi->itemCollections()[s], section);
        EXPECT_EQ(multi->numberOfItemsInSection(long(s)), section->items().size());
        EXPECT_EQ(multi->shouldDisplayHeaderForSection(long(s)), true);
        auto header = QVPhotoDrawerHeaderView::make();
        multi->prepareSectionHeaderForDisplay(*header, long(s));
        EXPECT_EQ(header->featureItemCollection(), section) << s;
    }
    EXPECT_EQ(multi->sectionHeaderClassForSelectorView(), &QVPhotoDrawerHeaderView::staticClass());

    auto light = attach(collection("Light"));
    EXPECT_EQ(light->numberOfSections(), 1u);
    EXPECT_EQ(light->numberOfItemsInSection(0), 9u);
    EXPECT_EQ(light->multiCollection(), nullptr);
    // The first argument is the item and the second the section, so make(2, 0) is the third item
    // of section 0. The next check goes the other way, from the item back to its path.
    EXPECT_EQ(light->itemAtIndexPath(IndexPath::make(2, 0)), feature->itemForKeyPath("Light.Exposure"));
    EXPECT_EQ(light->indexPathForItem(feature->itemForKeyPath("Light.Shadows")), IndexPath::make(4, 0));
    auto header = QVPhotoDrawerHeaderView::make();
    // With a single collection there is nothing to tell apart, so the header is prepared without
    // one, unlike the headers of the multi-collection above.
    light->prepareSectionHeaderForDisplay(*header, 0);
    EXPECT_EQ(header->featureItemCollection(), nullptr);
    // Items outside the data source have no place in it.
    EXPECT_FALSE(light->indexPathForItem(nullptr));
    // Hue is a real item of the same feature, but its collection is not among those the source
    // shows, so the lookup gives no path.
    EXPECT_FALSE(light->indexPathForItem(feature->itemForKeyPath("Color.Hue")));
    EXPECT_FALSE(light->indexPathForItem(collection("Light")));  // a root has no superitem

    // An empty array is valid and gives a source with no sections. Only a missing array is
    // refused, as the next test checks.
    EXPECT_EQ(QVFeatureItemDataSource::withItemCollections(QVFeatureItemDataSource::Collections{})->numberOfSections(),
              0u);
}

// Three refusals: no array at all, an array holding a multi-collection, and an array holding a
// null. The source keeps one level of sections, so a collection of collections cannot itself be a
// section.
TEST_F(QVFeatureItemDataSourceTest, CreationRefusesAMissingArrayAndAnythingButPlainCollections) {
    EXPECT_NE(exceptionText([] {
                  (void)QVFeatureItemDataSource::withItemCollections(nullptr);
              }).find("Given collections array is nil"),
              std::string::npos);
    // The first entry is acceptable, so the check has to look past it to find the multi-collection
    // at index 1.
    const QVFeatureItemDataSource::Collections withMulti{collection("Light"), collection("SplitTone")};
    EXPECT_NE(exceptionText([&] {
                  (void)QVFeatureItemDataSource::withItemCollections(withMulti);
              }).find("Given collections array contains an invalid object"),
              std::string::npos);
    const QVFeatureItemDataSource::Collections withNull{nullptr};
    EXPECT_THROW((void)QVFeatureItemDataSource::withItemCollections(withNull), MVInvalidArgumentException);
}

// The item's own class decides first; a plain item takes its container's appearance.
TEST_F(QVFeatureItemDataSourceTest, CellClassesFollowTheItemsClassThenTheAppearance) {
    // Pairs an appearance with the cell class expected for a plain item. The other kinds of item
    // need no column, because their class must stay the same under every appearance tried.
    struct Case {
        std::uint64_t appearance;
        const pf::Class* plain;
    };
    // Five appearances lead to three classes: Tools and Drawer share the option cell, and the two
    // large-image forms share one cell class that differs only in how it is filled.
    const Case cases[] = {
        {QVFeatureItemCollectionAppearanceTools, &QVOptionCell::staticClass()},
        {QVFeatureItemCollectionAppearanceLargeImages, &QVLargeImageCell::staticClass()},
        {QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel, &QVLargeImageCell::staticClass()},
        {QVFeatureItemCollectionAppearancePresets, &QVPresetCell::staticClass()},
        {QVFeatureItemCollectionAppearanceDrawer, &QVOptionCell::staticClass()},
    };
    for (const Case& c : cases) {
        // The same four kinds of item are built for every appearance, at items 0 to 3. Only item 0
        // may change its cell class from one round to the next, even the nested collection keeps
        // its own.
        auto bar = collectionOf("Bar",
                                {item<QVFeatureItem>("Plain"), item<QVFeatureValueItem>("Value"),
                                 item<QVFeatureColorItem>("Color"), collectionOf("Sub", {})},
                                c.appearance);
        auto source = QVFeatureItemDataSource::dataSourceForCollection(bar);
        // Classes are compared by address, so the expected value is the object that staticClass()
        // refers to, not a name.
        EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(0, 0)), c.plain) << c.appearance;
        EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(1, 0)), &QVValueCell::staticClass());
        EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(2, 0)), &QVColorCell::staticClass());
        EXPECT_EQ(&source->cellClassForIndexPath(IndexPath::make(3, 0)), &QVCollectionCell::staticClass());
    }
    // Without a collection there is no appearance to read, and the choice falls back to the option
    // cell.
    EXPECT_EQ(&QVFeatureItemDataSource::cellClassForItemCollection(nullptr), &QVOptionCell::staticClass());
    // The collection is empty, yet seven classes are listed: the list names what the source may
    // ask for, not what its present items need.
    EXPECT_EQ(
        QVFeatureItemDataSource::dataSourceForCollection(collectionOf("X", {}))->cellClassesForSelectorView().size(),
        7u);
}

TEST_F(QVFeatureItemDataSourceTest, CellsAreFilledByTheirClassAndWrongItemsFail) {
    auto unlabelled = collectionOf("Unlabelled", {item<QVFeatureItem>("A")},
                                   QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel);
    auto labelled = collectionOf("Labelled", {item<QVFeatureItem>("B")}, QVFeatureItemCollectionAppearanceLargeImages);
    // Both collections use the same cell class, so the label can only be hidden while the cell is
    // filled. The comparison with unlabelled yields the expected state: true for the first round,
    // false for the second.
    for (const auto& c : {unlabelled, labelled}) {
        auto source = QVFeatureItemDataSource::dataSourceForCollection(c);
        auto cell = std::make_shared<QVLargeImageCell>(pf::Rect::make(0, 0, 80, 80));
        source->prepareCellForDisplay(*cell, IndexPath::make(0, 0));
        EXPECT_EQ(cell->featureItem(), c->items()[0]);
        EXPECT_EQ(cell->titleLabel()->isHidden(), c == unlabelled) << c->key();
    }
    // A presets collection gives a plain item the preset cell, which refuses it when filled.
    auto presets = collectionOf("Presets", {item<QVFeatureItem>("NotAPreset"), item<QVFeaturePresetItem>("P")},
                                QVFeatureItemCollectionAppearancePresets);
    auto source = QVFeatureItemDataSource::dataSourceForCollection(presets);
    // Choosing the class succeeds even for the wrong item. This assertion fixes that the refusal
    // below comes from filling the cell and not from the choice.
    ASSERT_EQ(&source->cellClassForIndexPath(IndexPath::make(0, 0)), &QVPresetCell::staticClass());
    auto cell = std::make_shared<QVPresetCell>(pf::Rect::make(0, 0, 80, 80));
    EXPECT_NE(exceptionText([&] {
                  source->prepareCellForDisplay(*cell, IndexPath::make(0, 0));
              }).find("Item must be a preset item"),
              std::string::npos);
    // The same cell is used again after the refused item, so a failed fill must leave it able to
    // take a proper preset.
    source->prepareCellForDisplay(*cell, IndexPath::make(1, 0));
    EXPECT_EQ(cell->featureItem(), presets->items()[1]);
    auto valueCell = std::make_shared<QVValueCell>(pf::Rect::make(0, 0, 80, 80));
    // The configure methods are called directly here, past the choice of class, because that
    // choice would not pair a plain item with a value or color cell in this collection.
    EXPECT_THROW(source->configureValueCell(*valueCell, presets->items()[0]), MVInvalidArgumentException);
    auto colorCell = std::make_shared<QVColorCell>(pf::Rect::make(0, 0, 80, 80));
    EXPECT_NE(exceptionText([&] {
                  source->configureColorItemCell(*colorCell, presets->items()[0]);
              }).find("Item must be a color item"),
              std::string::npos);
}

// Hiding empties a section without removing it: the number of sections and the positions of the
// others stay as they were. That is why hiding and showing are both reported as an update of
// section 1 and not as a deletion or insertion.
TEST_F(QVFeatureItemDataSourceTest, AHiddenSectionShowsNothingAndReportsNothingUntilShownAgain) {
    auto splitTone = collection("SplitTone");
    auto lights = collection("SplitTone.Lights");
    auto source = attach(splitTone);
    source->hideItemCollectionSection(lights);
    EXPECT_EQ(reports->log, std::vector<std::string>{"sections updated 1"});
    EXPECT_EQ(source->numberOfSections(), 3u);
    EXPECT_EQ(source->numberOfItemsInSection(1), 0u);
    EXPECT_EQ(source->shouldDisplayHeaderForSection(1), false);
    // The two lookups differ for a hidden section: asking for an item by path throws, while asking
    // for the path of an item just gives none.
    EXPECT_NE(exceptionText([&] {
                  (void)source->itemAtIndexPath(IndexPath::make(0, 1));
              }).find("refers to an item in a hidden section"),
              std::string::npos);
    EXPECT_FALSE(source->indexPathForItem(lights->items()[0]));
    std::vector<std::string> visited;
    // The walk follows section order and passes over Lights: two items from Darks, then the one
    // from Balance.
    source->enumerateItemsWithBlock(
        [&visited](IndexPath, const QVFeatureItemPtr& it, bool&) { visited.push_back(it->keyPath()); });
    EXPECT_EQ(visited, (std::vector<std::string>{"SplitTone.Darks.DarksHue", "SplitTone.Darks.DarksSaturation",
                                                 "SplitTone.Balance.Balance"}));

    reports->log.clear();
    // Lights loses its first item while hidden. Nothing is logged, but the data is not frozen:
    // once shown, the section has one item, and LightsSaturation has moved up to position 0.
    lights->removeItemsAtIndices(pf::IndexSet(0));
    EXPECT_TRUE(reports->log.empty()) << "a change inside a hidden section is not reported";
    source->showItemCollectionSection(lights);
    EXPECT_EQ(reports->log, std::vector<std::string>{"sections updated 1"});
    EXPECT_EQ(source->numberOfItemsInSection(1), 1u);
    EXPECT_EQ(source->itemAtIndexPath(IndexPath::make(0, 1))->key(), "LightsSaturation");

    // Only the multi-collection's own sections can be hidden.
    EXPECT_NE(exceptionText([&] {
                  source->hideItemCollectionSection(collection("Light"));
              }).find("Given itemCollection cannot be found in the data source"),
              std::string::npos);
    // A source made for one collection has no multi-collection, so even the collection it shows is
    // refused here.
    auto light = attach(collection("Light"));
    EXPECT_THROW(light->showItemCollectionSection(collection("Light")), MVInvalidArgumentException);
}

// A hidden section belongs to its collection: it follows the collection when sections are
// inserted, moved or removed before it, and goes away with it.
TEST_F(QVFeatureItemDataSourceTest, AHiddenSectionFollowsItsCollectionThroughSectionChanges) {
    auto splitTone = collection("SplitTone");
    auto darks = collection("SplitTone.Darks");
    auto lights = collection("SplitTone.Lights");
    auto balance = collection("SplitTone.Balance");
    auto source = attach(splitTone);
    source->hideItemCollectionSection(lights);
    // The starting order is Darks 0, Lights 1, Balance 2, and the hidden set holds positions. Each
    // change below must therefore translate the set, or it would point at another collection.
    ASSERT_EQ(source->hiddenSections(), pf::IndexSet(1));

    auto added = collectionOf("Added", {item<QVFeatureValueItem>("One")});
    // Inserting at 0 pushes Lights from 1 to 2, and the hidden index has to move with it. Left at
    // 1, it would hide Darks and bring Lights back into view.
    splitTone->insertItems({added}, pf::IndexSet(0));
    ASSERT_EQ(source->itemCollections(), (QVFeatureItemDataSource::Collections{added, darks, lights, balance}));
    EXPECT_EQ(source->hiddenSections(), pf::IndexSet(2));
    EXPECT_EQ(source->numberOfItemsInSection(1), darks->items().size());
    EXPECT_EQ(source->numberOfItemsInSection(2), 0u);
    EXPECT_EQ(source->shouldDisplayHeaderForSection(1), true);
    EXPECT_EQ(source->shouldDisplayHeaderForSection(2), false);
    // Both directions of lookup must use the new positions: Darks now answers at section 1, the
    // place that was hidden before the insertion.
    EXPECT_EQ(source->indexPathForItem(darks->items()[0]), IndexPath::make(0, 1));
    EXPECT_FALSE(source->indexPathForItem(lights->items()[0]));
    EXPECT_EQ(source->itemAtIndexPath(IndexPath::make(1, 1)), darks->items()[1]);

    // Changes inside the hidden collection stay quiet at its new place; its neighbour reports.
    reports->log.clear();
    lights->addItem(item<QVFeatureValueItem>("Quiet"));
    EXPECT_TRUE(reports->log.empty());
    // Darks stands at section 1 after the insertion, so its report names 1, the index that Lights
    // had when it was hidden.
    darks->addItem(item<QVFeatureValueItem>("Loud"));
    EXPECT_EQ(reports->log, std::vector<std::string>{"sections updated 1"});

    // A move and a removal in front of it.
    splitTone->setItems({lights, added, darks, balance});
    // The whole list is set anew with Lights first, so the hidden index goes from 2 to 0. It is
    // found again by the collection, since no single shift describes a reordering.
    EXPECT_EQ(source->hiddenSections(), pf::IndexSet(0));
    // Position 1 is Added, which now stands behind Lights, so the hidden index stays 0 while Darks
    // moves from 2 to 1.
    splitTone->removeItemsAtIndices(pf::IndexSet(1));
    ASSERT_EQ(source->itemCollections(), (QVFeatureItemDataSource::Collections{lights, darks, balance}));
    EXPECT_EQ(source->hiddenSections(), pf::IndexSet(0));
    EXPECT_EQ(source->numberOfItemsInSection(1), darks->items().size());

    reports->log.clear();
    // The update names section 0, where the collection stands now, not section 1, where it stood
    // when it was hidden.
    source->showItemCollectionSection(lights);
    EXPECT_EQ(reports->log, std::vector<std::string>{"sections updated 0"});
    EXPECT_TRUE(source->hiddenSections().empty());
    EXPECT_EQ(source->numberOfItemsInSection(0), lights->items().size());

    // Removing the hidden collection leaves no hidden index behind for its successor.
    source->hideItemCollectionSection(lights);
    // Darks takes over position 0 as Lights leaves. A leftover hidden index 0 would make it look
    // empty, so its item count is checked as well as the set.
    splitTone->removeItemsAtIndices(pf::IndexSet(0));
    EXPECT_TRUE(source->hiddenSections().empty());
    EXPECT_EQ(source->numberOfItemsInSection(0), darks->items().size());
}

TEST_F(QVFeatureItemDataSourceTest, ModelChangesReachTheSelectorAsReports) {
    auto splitTone = collection("SplitTone");
    auto source = attach(splitTone);
    // The model replaces a collection's whole items array on every change: one section reload.
    collection("SplitTone.Balance")->addItem(item<QVFeatureValueItem>("Extra"));
    EXPECT_EQ(reports->log, std::vector<std::string>{"sections updated 2"});

    // A new section: the list is taken over, and the new collection is watched from then on.
    reports->log.clear();
    auto added = collectionOf("Added", {item<QVFeatureValueItem>("One")});
    // The change to the list of sections arrives as a full replacement, not as an inserted
    // section, although only one collection is new.
    splitTone->insertItems({added}, pf::IndexSet(1));
    ASSERT_EQ(source->numberOfSections(), 4u);
    EXPECT_EQ(source->itemCollections()[1], added);
    EXPECT_EQ(reports->log, std::vector<std::string>{"replaced"});
    // This report can only come if the source began observing the new collection when it took over
    // the list. Only the last log entry is compared.
    added->addItem(item<QVFeatureValueItem>("Two"));
    EXPECT_EQ(reports->log.back(), "sections updated 1");
    EXPECT_EQ(source->numberOfItemsInSection(1), 2u);

    // Indexed changes, as other collections may report them.
    reports->log.clear();
    using Kind = pf::KeyValueChange::Kind;
    // After the insertion the order is Darks, Added, Lights, Balance, so section 2 is Lights. The
    // splitTone collection keeps it alive while this reference is in use.
    const auto& target = *source->itemCollections()[2];
    for (Kind kind : {Kind::Insertion, Kind::Removal, Kind::Replacement}) {
        // The same change goes to both handlers. itemsUpdated pairs the indexes with the target's
        // section, giving (2, 1) and (2, 4), while sectionsUpdated reads them as sections. Index 4
        // lies beyond both the items of Lights and the four sections, so the indexes are passed on
        // without being compared with the contents.
        pf::KeyValueChange change;
        change.kind = kind;
        change.indexes = pf::IndexSet{1, 4};
        source->itemsUpdated(target, change);
        source->sectionsUpdated(change);
    }
    EXPECT_EQ(reports->log, (std::vector<std::string>{"items inserted (2, 1),(2, 4)", "sections inserted 1,4",
                                                      "items deleted (2, 1),(2, 4)", "sections deleted 1,4",
                                                      "items updated (2, 1),(2, 4)", "sections updated 1,4"}));
    // A report about a collection the data source does not show is dropped.
    reports->log.clear();
    pf::KeyValueChange change;
    change.kind = Kind::Insertion;
    // Light belongs to the same feature but is no section of this source, so there is no section
    // number with which to build paths.
    source->itemsUpdated(*collection("Light"), change);
    EXPECT_TRUE(reports->log.empty());
}

TEST_F(QVFeatureItemDataSourceTest, EnumerationStopsWhenAsked) {
    auto source = attach(collection("Light"));
    int calls = 0;
    source->enumerateItemsWithBlock([&calls](IndexPath, const QVFeatureItemPtr&, bool& stop) {
        ++calls;
        // Setting the flag in the first call must end the walk at once. Light has nine items, so a
        // flag that was ignored would give nine calls.
        stop = true;
    });
    EXPECT_EQ(calls, 1);
    // An empty block is accepted and does nothing, so the check is simply that the call returns.
    source->enumerateItemsWithBlock(nullptr);
}

// A plain selector data source: no feature items.
class PlainSource : public QVSelectorViewDataSource {
public:
    // One section of three option cells is enough to make a selection. The cells are left
    // unfilled, since the test reads only the selection.
    std::size_t numberOfSections() override { return 1; }
    std::size_t numberOfItemsInSection(long) override { return 3; }
    std::vector<const pf::Class*> cellClassesForSelectorView() override { return {&QVOptionCell::staticClass()}; }
    const pf::Class& cellClassForIndexPath(IndexPath) override { return QVOptionCell::staticClass(); }
    void prepareCellForDisplay(pf::CollectionViewCell&, IndexPath) override {}
};

// Selection read through the data source's feature items, by identity.
TEST_F(QVFeatureItemDataSourceTest, SelectionAccessorsGoThroughTheFeatureDataSource) {
    auto window = pf::Window::make();
    window->makeKeyAndVisible();
    auto selector = QVSelectorView::make(pf::Rect::make(0, 300, 375, 94));
    selector->setItemSize({52, 94});
    window->addSubview(selector);
    auto light = collection("Light");
    auto source = QVFeatureItemDataSource::dataSourceForCollection(light);
    selector->setDataSource(source);
    // The cell for item 1 is looked up after this layout pass, and the tap is aimed at the place
    // the pass gave it.
    window->layoutIfNeeded();
    EXPECT_FALSE(qv_selectedItemIndexPath(*selector));
    EXPECT_FALSE(qv_selectedItem(*selector));
    // With nothing selected, null counts as the selected item. Once an item is selected the same
    // question gives false, as checked below.
    EXPECT_TRUE(qv_isItemSelected(*selector, nullptr));

    auto cell = selector->cellForItemAtIndexPath(IndexPath::make(1, 0));
    ASSERT_TRUE(cell);
    // Converting to a null view gives window coordinates, which the synthesized touch needs. The
    // tap then goes to the middle of the cell.
    const pf::Rect r = cell->convertRectToView(cell->bounds(), nullptr);
    pf::TouchSynthesizer touches(window);
    touches.tap({r.minX() + r.size.width / 2, r.minY() + r.size.height / 2});
    advance(0.5);
    ASSERT_EQ(qv_selectedItemIndexPath(*selector), IndexPath::make(1, 0));
    const QVFeatureItemPtr selected = qv_selectedItem(*selector);
    EXPECT_EQ(selected, light->items()[1]);
    EXPECT_TRUE(qv_isItemSelected(*selector, selected.get()));
    EXPECT_FALSE(qv_isItemSelected(*selector, nullptr));
    // The copy is equal to the selected item but is another object, so it tells a comparison by
    // identity from one by value.
    auto twin = selected->copyAs<QVFeatureItem>();
    ASSERT_TRUE(twin->isEqual(*selected));
    EXPECT_FALSE(qv_isItemSelected(*selector, twin.get())) << "equal is not the same";
    EXPECT_EQ(qv_indexPathForItem(*selector, light->items()[5]), IndexPath::make(5, 0));
    // Null items and absent paths are valid questions with an empty answer, so callers can pass on
    // the result of another accessor unchecked.
    EXPECT_FALSE(qv_indexPathForItem(*selector, nullptr));
    EXPECT_EQ(qv_itemAtIndexPath(*selector, IndexPath::make(3, 0)), light->items()[3]);
    EXPECT_FALSE(qv_itemAtIndexPath(*selector, std::nullopt));
    EXPECT_EQ(qv_featureItemDataSource(*selector), source);

    auto plain = std::make_shared<PlainSource>();
    selector->setDataSource(plain);
    window->layoutIfNeeded();
    selector->selectItemAtIndexPath(IndexPath::make(0, 0), false);
    // The selected path comes from the selector itself and is there with either kind of source.
    // The accessors below need a feature source to turn paths into items and back, so they come
    // back empty although a cell is selected.
    EXPECT_TRUE(qv_selectedItemIndexPath(*selector));
    EXPECT_FALSE(qv_featureItemDataSource(*selector));
    EXPECT_FALSE(qv_selectedItem(*selector));
    EXPECT_FALSE(qv_itemAtIndexPath(*selector, IndexPath::make(0, 0)));
    EXPECT_FALSE(qv_indexPathForItem(*selector, light->items()[0]));
}

}  // namespace QVFeatureItemDataSourceTests
}  // namespace
