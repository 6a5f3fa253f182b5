/*
 * Turns a list of item collections into the sections and cells of a selector, and turns changes in
 * those collections into reports to the selector's delegate. The factories check the list and
 * store it through setItemCollections, which also observes the "items" of each collection and
 * recomputes which sections are hidden. Section numbers are positions in itemCollections_, so
 * counts, cell classes, lookups and reports all rest on that list. The stored state has to be
 * brought up to date before the delegate is told, because the delegate may ask for counts and
 * cells while it handles a report. Hiding leaves a collection in the list and makes its section
 * count zero items.
 */
#include "app/toolbars/selector/QVFeatureItemDataSource.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "app/feature/collections/QVFeatureItemCollection.h"
#include "app/feature/collections/QVFeatureItemMultiCollection.h"
#include "app/feature/items/QVFeatureColorItem.h"
#include "app/feature/items/QVFeaturePresetItem.h"
#include "app/feature/items/QVFeatureValueItem.h"
#include "app/feature/model/QVFeature.h"
#include "app/foundation/appearance/QVPalette.h"
#include "app/library/drawer/QVPhotoCell.h"
#include "app/library/drawer/QVPhotoDrawerHeaderView.h"
#include "app/library/items/QVFeaturePhotoItem.h"
#include "app/toolbars/cells/QVCollectionCell.h"
#include "app/toolbars/cells/QVColorCell.h"
#include "app/toolbars/cells/QVLargeImageCell.h"
#include "app/toolbars/cells/QVOptionCell.h"
#include "app/toolbars/cells/QVPresetCell.h"
#include "app/toolbars/cells/QVValueCell.h"

// MARK: Creation

std::shared_ptr<QVFeatureItemDataSource> QVFeatureItemDataSource::dataSourceForCollection(
    const std::shared_ptr<QVFeatureItemCollection>& collection) {
    // The cast has to come first, since a multi-collection is itself a collection and
    // validateCollections rejects one as a section. A null collection fails the cast, goes into
    // the one-element list and is caught by the same validation.
    if (auto multi = std::dynamic_pointer_cast<QVFeatureItemMultiCollection>(collection))
        return withMultiCollection(multi);
    const Collections single{collection};
    return withItemCollections(&single);
}

// The list is copied into the data source, so the pointer needs to be valid only during the call;
// dataSourceForCollection relies on this when it passes a local.
std::shared_ptr<QVFeatureItemDataSource> QVFeatureItemDataSource::withItemCollections(const Collections* collections) {
    validateCollections(collections);
    auto dataSource = std::make_shared<QVFeatureItemDataSource>();
    dataSource->setItemCollections(*collections);
    return dataSource;
}

std::shared_ptr<QVFeatureItemDataSource> QVFeatureItemDataSource::withMultiCollection(
    const std::shared_ptr<QVFeatureItemMultiCollection>& multiCollection) {
    MVParameterAssert(multiCollection);
    Collections sections;
    // An entry that is not a collection turns into null here and trips the check in
    // validateCollections, so it is not silently skipped.
    for (const auto& item : multiCollection->items())
        sections.push_back(std::dynamic_pointer_cast<QVFeatureItemCollection>(item));
    auto dataSource = withItemCollections(&sections);
    // Observation of the multi-collection starts only after its present sections are in place, so
    // a later change meets a filled data source.
    dataSource->setupWithMultiCollection(multiCollection);
    return dataSource;
}

void QVFeatureItemDataSource::validateCollections(const Collections* collections) {
    MVParameterAssert(collections, "Given collections array is nil");
    for (const auto& collection : *collections) {
        // A nested multi-collection is refused because a section shows its collection's items
        // directly, one cell for each. The null test comes first and is repeated in the message,
        // so that a null entry is reported without being dereferenced.
        MVParameterAssert(collection && !dynamic_cast<const QVFeatureItemMultiCollection*>(collection.get()),
                          "Given collections array contains an invalid object: %s",
                          collection ? collection->description().c_str() : "(null)");
    }
}

void QVFeatureItemDataSource::setupWithMultiCollection(
    const std::shared_ptr<QVFeatureItemMultiCollection>& multiCollection) {
    multiCollection_ = multiCollection;
    // The handle is a member, so the block never outlives the data source.
    multiCollectionObservation_ =
        multiCollection->observe("items", pf::ObservingOptions::New, [this](const pf::KeyValueChange& change) {
            Collections sections;
            for (const auto& item : multiCollection_->items())
                if (auto section = std::dynamic_pointer_cast<QVFeatureItemCollection>(item))
                    sections.push_back(std::move(section));
            // The new list goes in before the report, so a delegate that asks for section counts
            // in response gets the new ones.
            setItemCollections(std::move(sections));
            sectionsUpdated(change);
        });
}

void QVFeatureItemDataSource::setItemCollections(Collections collections) {
    // The old observations go before the old list does: their blocks hold raw pointers to
    // collections that the list keeps alive.
    collectionObservations_.clear();
    itemCollections_ = std::move(collections);
    for (const auto& collection : itemCollections_) observeCollection(collection);
    // This needs the new list in place, because sectionOfCollection searches itemCollections_.
    std::erase_if(hiddenCollections_,
                  [this](const auto& hidden) { return !sectionOfCollection(hidden.get()).has_value(); });
    updateHiddenSections();
}

// Compares identity, not content, so two collections with equal items remain distinct sections.
std::optional<std::size_t> QVFeatureItemDataSource::sectionOfCollection(
    const QVFeatureItemCollection* collection) const {
    for (std::size_t i = 0; i < itemCollections_.size(); ++i)
        if (itemCollections_[i].get() == collection) return i;
    return std::nullopt;
}

// Rebuilds the index set from scratch, so it must run after each change to itemCollections_ or
// hiddenCollections_. With the second of three collections hidden the set is {1}; after an
// insertion in front of it, the set becomes {2}.
void QVFeatureItemDataSource::updateHiddenSections() {
    hiddenSections_ = pf::IndexSet();
    for (const auto& hidden : hiddenCollections_)
        if (auto section = sectionOfCollection(hidden.get())) hiddenSections_.add(*section);
}

void QVFeatureItemDataSource::observeCollection(const std::shared_ptr<QVFeatureItemCollection>& collection) {
    // The block captures a raw pointer, which avoids a cycle in which the collection's observation
    // would own the collection. itemsUpdated uses it to find the section.
    const QVFeatureItemCollection* target = collection.get();
    collectionObservations_.push_back(
        collection->observe("items", pf::ObservingOptions::New,
                            [this, target](const pf::KeyValueChange& change) { itemsUpdated(*target, change); }));
}

// MARK: Change reports

void QVFeatureItemDataSource::sectionsUpdated(const pf::KeyValueChange& change) {
    auto receiver = delegate();
    if (!receiver || change.isPrior) return;
    // Indexes in the multi-collection's list serve directly as section numbers, as sections follow
    // the order of that list. A change that sets the whole list is reported as a replacement of
    // all content, without indexes.
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting:
            receiver->selectorViewDataSourceContentReplaced(*this);
            break;
        case pf::KeyValueChange::Kind::Insertion:
            receiver->selectorViewDataSourceSectionsInserted(*this, change.indexes);
            break;
        case pf::KeyValueChange::Kind::Removal:
            receiver->selectorViewDataSourceSectionsDeleted(*this, change.indexes);
            break;
        case pf::KeyValueChange::Kind::Replacement:
            receiver->selectorViewDataSourceSectionsUpdated(*this, change.indexes);
            break;
    }
}

void QVFeatureItemDataSource::itemsUpdated(const QVFeatureItemCollection& target, const pf::KeyValueChange& change) {
    if (change.isPrior) return;
    // The section is looked up at the time of each report, since insertions and removals in front
    // of the collection may have moved it since the observation began.
    auto found = std::find_if(itemCollections_.begin(), itemCollections_.end(),
                              [&target](const auto& collection) { return collection.get() == &target; });
    if (found == itemCollections_.end()) return;
    const auto section = static_cast<std::size_t>(found - itemCollections_.begin());
    // Reporting inserted or deleted items here would contradict numberOfItemsInSection, which
    // gives 0 for a hidden section. Nothing is lost, as showing the section reports it as updated
    // and its items are read afresh.
    if (hiddenSections_.contains(section)) return;  // shown when the section is shown again
    auto receiver = delegate();
    if (!receiver) return;
    const auto paths = indexSetToIndexPathsArrayAtSection(change.indexes, static_cast<long>(section));
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting: {
            std::vector<QVFeatureItemPtr> items;
            // The new items come from the change when it carries an array, else from the
            // collection itself. They serve only the check below; the section reported is the one
            // found by identity above.
            if (const pf::Array* array = change.newValue.asArray()) {
                for (const pf::Value& element : *array) items.push_back(element.objectAs<QVFeatureItem>());
            } else {
                items = target.items();
            }
            MVAssert(
                collectionWithItemsArray(items).has_value(),
                "Got notification on collection's items setting but acollection with new items could not be found");
            receiver->selectorViewDataSourceSectionsUpdated(*this, pf::IndexSet(section));
            break;
        }
        case pf::KeyValueChange::Kind::Insertion:
            receiver->selectorViewDataSourceItemsInsertedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Removal:
            receiver->selectorViewDataSourceItemsDeletedAtIndexPaths(*this, paths);
            break;
        case pf::KeyValueChange::Kind::Replacement:
            receiver->selectorViewDataSourceItemsUpdatedAtIndexPaths(*this, paths);
            break;
    }
}

// Returns the first match, so with two empty collections an empty list gives the lower section.
// Use sectionOfCollection where the exact collection matters.
std::optional<std::size_t> QVFeatureItemDataSource::collectionWithItemsArray(
    const std::vector<QVFeatureItemPtr>& items) const {
    for (std::size_t i = 0; i < itemCollections_.size(); ++i)
        if (itemCollections_[i]->items() == items) return i;
    return std::nullopt;
}

std::vector<pf::IndexPath> QVFeatureItemDataSource::indexSetToIndexPathsArrayAtSection(const pf::IndexSet& indexes,
                                                                                       long section) {
    std::vector<pf::IndexPath> paths;
    // The item comes first in make, then the section: indexes {2, 5} in section 1 give item 2 and
    // item 5 of section 1.
    for (std::size_t index : indexes) paths.push_back(pf::IndexPath::make(static_cast<long>(index), section));
    return paths;
}

// MARK: Cell classes

const pf::Class& QVFeatureItemDataSource::cellClassForItem(const QVFeatureItem& item) {
    // The order decides for an item that matches several classes: the first match wins. A
    // collection shown as an item therefore gets a collection cell whatever its container's
    // appearance.
    if (dynamic_cast<const QVFeatureItemCollection*>(&item)) return QVCollectionCell::staticClass();
    if (dynamic_cast<const QVFeatureValueItem*>(&item)) return QVValueCell::staticClass();
    if (dynamic_cast<const QVFeaturePhotoItem*>(&item)) return QVPhotoCell::staticClass();
    if (dynamic_cast<const QVFeatureColorItem*>(&item)) return QVColorCell::staticClass();
    return cellClassForItemCollection(item.visualContainerItem().get());
}

const pf::Class& QVFeatureItemDataSource::cellClassForItemCollection(const QVFeatureItemCollection* collection) {
    // An item without a visual container falls back to the plain option cell.
    if (!collection) return QVOptionCell::staticClass();
    switch (collection->appearance().value()) {
        // Both large-image appearances share a cell class; configureThumbnailCell tells them apart
        // by hiding the title.
        case QVFeatureItemCollectionAppearanceLargeImages:
        case QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel:
            return QVLargeImageCell::staticClass();
        case QVFeatureItemCollectionAppearancePresets:
            return QVPresetCell::staticClass();
        default:
            return QVOptionCell::staticClass();
    }
}

// MARK: Selector data source

std::size_t QVFeatureItemDataSource::numberOfSections() {
    // Hidden sections are counted too, so that the numbers of the sections after them stay the
    // same. Three collections with the second hidden give 3 sections, the second with 0 items.
    return itemCollections_.size();
}

std::size_t QVFeatureItemDataSource::numberOfItemsInSection(long section) {
    const auto index = static_cast<std::size_t>(section);
    // A negative section becomes a huge index in the cast and so ends up with 0 items, like any
    // section past the end.
    if (hiddenSections_.contains(index) || index >= itemCollections_.size()) return 0;
    return itemCollections_[index]->items().size();
}

std::vector<const pf::Class*> QVFeatureItemDataSource::cellClassesForSelectorView() {
    // Has to hold every class that cellClassForItem can return. A new cell class needs an entry
    // here and a branch in prepareCellForDisplay.
    static const std::vector<const pf::Class*> classes{
        &QVCollectionCell::staticClass(), &QVValueCell::staticClass(),      &QVPhotoCell::staticClass(),
        &QVColorCell::staticClass(),      &QVLargeImageCell::staticClass(), &QVPresetCell::staticClass(),
        &QVOptionCell::staticClass(),
    };
    return classes;
}

const pf::Class& QVFeatureItemDataSource::cellClassForIndexPath(pf::IndexPath path) {
    return cellClassForItem(
        *itemCollections_.at(static_cast<std::size_t>(path.section))->items().at(static_cast<std::size_t>(path.item)));
}

void QVFeatureItemDataSource::prepareCellForDisplay(pf::CollectionViewCell& cell, pf::IndexPath path) {
    const QVFeatureItemPtr item = itemAtIndexPath(path);
    // The branch follows the class of the cell, not of the item, and the first cast that succeeds
    // wins. A cell class derived from another one tested here would have to come before its base.
    // A cell of no listed class is left as it is.
    if (auto* option = dynamic_cast<QVOptionCell*>(&cell))
        configureOptionCell(*option, item);
    else if (auto* photo = dynamic_cast<QVPhotoCell*>(&cell))
        configurePhotoCell(*photo, item);
    else if (auto* value = dynamic_cast<QVValueCell*>(&cell))
        configureValueCell(*value, item);
    else if (auto* preset = dynamic_cast<QVPresetCell*>(&cell))
        configurePresetCell(*preset, item);
    else if (auto* color = dynamic_cast<QVColorCell*>(&cell))
        configureColorItemCell(*color, item);
    else if (auto* thumbnail = dynamic_cast<QVLargeImageCell*>(&cell))
        configureThumbnailCell(*thumbnail, item);
}

const pf::Class* QVFeatureItemDataSource::sectionHeaderClassForSelectorView() {
    return &QVPhotoDrawerHeaderView::staticClass();
}

void QVFeatureItemDataSource::prepareSectionHeaderForDisplay(pf::CollectionReusableView& header, long section) {
    auto* drawerHeader = dynamic_cast<QVPhotoDrawerHeaderView*>(&header);
    if (!drawerHeader) return;
    std::shared_ptr<QVFeatureItemCollection> collection;
    if (multiCollection_ && section >= 0 && static_cast<std::size_t>(section) < multiCollection_->items().size())
        collection = std::dynamic_pointer_cast<QVFeatureItemCollection>(
            multiCollection_->items()[static_cast<std::size_t>(section)]);
    // Without a multi-collection, or with a section outside its list, the header is still set,
    // with null.
    drawerHeader->setFeatureItemCollection(std::move(collection));
}

std::optional<bool> QVFeatureItemDataSource::shouldDisplayHeaderForSection(long section) {
    return !hiddenSections_.contains(static_cast<std::size_t>(section));
}

// MARK: Feature data source

QVFeatureItemPtr QVFeatureItemDataSource::itemAtIndexPath(pf::IndexPath path) {
    // A hidden section still has its items in the list, so the bounds checks below would not catch
    // such a path. Callers should go by numberOfItemsInSection, which gives 0 there.
    MVAssert(!hiddenSections_.contains(static_cast<std::size_t>(path.section)),
             "Index path %s refers to an item in a hidden section and should not be accessed",
             path.description().c_str());
    return itemCollections_.at(static_cast<std::size_t>(path.section))->items().at(static_cast<std::size_t>(path.item));
}

std::optional<pf::IndexPath> QVFeatureItemDataSource::indexPathForItem(const QVFeatureItemPtr& item) {
    if (!item) return std::nullopt;
    auto superitem = item->superitem();
    if (!superitem) return std::nullopt;
    // Only direct members of a section are found: an item nested deeper has a superitem that is
    // not in the list and gives none. The third item of the second collection gives item 2,
    // section 1.
    auto section = std::find(itemCollections_.begin(), itemCollections_.end(), superitem);
    if (section == itemCollections_.end()) return std::nullopt;
    const auto sectionIndex = static_cast<std::size_t>(section - itemCollections_.begin());
    if (hiddenSections_.contains(sectionIndex)) return std::nullopt;
    const auto& items = superitem->items();
    auto found = std::find(items.begin(), items.end(), item);
    if (found == items.end()) return std::nullopt;
    return pf::IndexPath::make(static_cast<long>(found - items.begin()), static_cast<long>(sectionIndex));
}

void QVFeatureItemDataSource::enumerateItemsWithBlock(const ItemBlock& block) {
    if (!block) return;
    bool stop = false;
    for (std::size_t section = 0; section < numberOfSections(); ++section) {
        // Hidden sections drop out because their count is 0, so itemAtIndexPath is not called for
        // them.
        for (std::size_t item = 0; item < numberOfItemsInSection(static_cast<long>(section)); ++item) {
            const auto path = pf::IndexPath::make(static_cast<long>(item), static_cast<long>(section));
            block(path, itemAtIndexPath(path), stop);
            if (stop) return;
        }
    }
}

std::optional<std::size_t> QVFeatureItemDataSource::sectionOfCollectionInMultiCollection(
    const QVFeatureItemCollection* collection) const {
    // Gives none for a data source made from plain collections, so sections can be hidden and
    // shown only when there is a multi-collection.
    if (!multiCollection_ || !collection) return std::nullopt;
    const auto& sections = multiCollection_->items();
    for (std::size_t i = 0; i < sections.size(); ++i)
        if (sections[i].get() == collection) return i;
    return std::nullopt;
}

void QVFeatureItemDataSource::hideItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) {
    setCollectionHidden(collection, true);
}

void QVFeatureItemDataSource::showItemCollectionSection(const std::shared_ptr<QVFeatureItemCollection>& collection) {
    setCollectionHidden(collection, false);
}

void QVFeatureItemDataSource::setCollectionHidden(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                                  bool hidden) {
    const auto sectionIndex = sectionOfCollectionInMultiCollection(collection.get());
    MVParameterAssert(sectionIndex.has_value(), "Given itemCollection cannot be found in the data source: %s",
                      collection ? collection->description().c_str() : "(null)");
    // Erasing first keeps at most one entry for a collection, even when it is hidden twice, and is
    // all that showing needs.
    std::erase(hiddenCollections_, collection);
    if (hidden) hiddenCollections_.push_back(collection);
    updateHiddenSections();
    // The section shown is the collection's place in the list taken over from the
    // multi-collection, which is its place there too.
    const std::size_t section = sectionOfCollection(collection.get()).value_or(*sectionIndex);
    // Sent even when the hidden state was already the one asked for. It is an update, not an
    // insertion or deletion, because the number of sections does not change; the delegate then
    // reads the new item count.
    if (auto receiver = delegate()) receiver->selectorViewDataSourceSectionsUpdated(*this, pf::IndexSet(section));
}

// MARK: Filling cells

void QVFeatureItemDataSource::configureOptionCell(QVOptionCell& cell, const QVFeatureItemPtr& item) {
    cell.setFeatureItem(item);
}

void QVFeatureItemDataSource::configureValueCell(QVValueCell& cell, const QVFeatureItemPtr& item) {
    MVParameterAssert(dynamic_cast<const QVFeatureValueItem*>(item.get()));
    cell.setFeatureItem(item);
}

void QVFeatureItemDataSource::configurePhotoCell(QVPhotoCell& cell, const QVFeatureItemPtr& item) {
    auto photo = std::dynamic_pointer_cast<QVFeaturePhotoItem>(item);
    MVAssert(photo, "Item must be a photo item");
    cell.setAsset(photo->assetFront());
    auto feature = photo->feature();
    // A photo item without a feature has no category, and both colour lookups are then asked with
    // none.
    const QVOptionalCategory category = feature ? feature->featureCategory() : std::nullopt;
    cell.setColor(qv_colorForCategory(category));
    cell.setSecondaryColor(qv_secondaryColorForCategory(category));
}

void QVFeatureItemDataSource::configurePresetCell(QVPresetCell& cell, const QVFeatureItemPtr& item) {
    // The preset cell is chosen by the container's appearance, not by the item's class, so this
    // catches another kind of item inside a presets collection.
    MVAssert(dynamic_cast<const QVFeaturePresetItem*>(item.get()), "Item must be a preset item");
    cell.setFeatureItem(item);
}

void QVFeatureItemDataSource::configureColorItemCell(QVColorCell& cell, const QVFeatureItemPtr& item) {
    MVAssert(dynamic_cast<const QVFeatureColorItem*>(item.get()), "Item must be a color item");
    cell.setFeatureItem(item);
}

void QVFeatureItemDataSource::configureThumbnailCell(QVLargeImageCell& cell, const QVFeatureItemPtr& item) {
    cell.setFeatureItem(item);
    auto container = item->visualContainerItem();
    // Set on each pass, to false as well, so a reused cell does not keep a title hidden for an
    // earlier item. An item without a container shows its title.
    cell.setIsTitleHidden(container &&
                          container->appearance().value() == QVFeatureItemCollectionAppearanceLargeImagesWithoutLabel);
}
