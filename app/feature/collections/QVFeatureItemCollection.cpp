/*
 * Holds an ordered list of feature items, itself an item, so that collections nest into a tree.
 * Edits build a new array and store it through one method, which announces the change and makes
 * this collection the superitem of what it now holds; the methods that take items out clear their
 * ownership first. The feature and changes of the disabled state are passed down the tree. When
 * read from a dictionary, the items and the data provider arrive key by key, and the provider is
 * attached only once reading is done.
 */
#include "app/feature/collections/QVFeatureItemCollection.h"

#include <algorithm>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"
#include "app/feature/collections/QVEditableFeatureItemCollection.h"
#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "app/feature/model/QVFeatureReadContext.h"
#include "app/feature/items/QVFeatureSelectableItem.h"
#include "app/foundation/appearance/QVColorUtilities.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

void QVFeatureItemCollection::describe(pf::ClassDescription<QVFeatureItemCollection>& d) {
    // A write to the field goes through setItems, so it announces the change and sets ownership as
    // a direct call does.
    d.field(
         "items", [](const QVFeatureItemCollection& c) { return c.items(); },
         [](QVFeatureItemCollection& c, std::vector<QVFeatureItemPtr> items) { c.setItems(std::move(items)); })
        .readOnlyField(
            "dataProvider", [](const QVFeatureItemCollection& c) { return c.dataProvider(); },
            [](QVFeatureItemCollection& c, std::shared_ptr<QVFeatureModelDataProvider> provider) {
                c.setDataProvider(std::move(provider));
            })
        .property(
            "representativeItem", [](const QVFeatureItemCollection& c) { return c.representativeItem(); },
            [](QVFeatureItemCollection& c, QVFeatureItemPtr item) { c.setRepresentativeItem(std::move(item)); });
}

// Returns true for a key it has read and an error for a value it cannot use; a key it does not
// know goes to the base class.
pf::Result<bool> QVFeatureItemCollection::readSpecialKey(const std::string& key, const pf::Value& value,
                                                         QVFeatureReadContext& context) {
    if (key == "items") {
        const pf::Array* entries = value.asArray();
        if (!entries)
            return context.error(QVErrorCodeInvalidType, std::string("Items are written as an array, not as a ") +
                                                             pf::Value::typeName(value.type()));
        std::vector<QVFeatureItemPtr> read;
        for (std::size_t i = 0; i < entries->size(); ++i) {
            // The scope covers one entry and ends with the loop pass: the third entry is read
            // under "[2]".
            QVFeatureReadContext::Scope scope(context, "[" + std::to_string(i) + "]");
            auto item = QVFeatureItem::itemFromDictionary((*entries)[i], QVFeatureItem::staticClass(), context);
            // An item whose value names a resource the bundle lacks (a brush's tip image) cannot
            // be offered: it alone is left out, and the rest of the feature works.
            if (!item && item.error().domain() == QVErrorDomain && item.error().code() == QVErrorCodeNotFound) {
                MVLogError("Item left out of the feature: %s", item.error().localizedDescription().c_str());
                continue;
            }
            // Any other failure fails the whole key. The items are stored only after the loop, so
            // a failed read leaves the collection's present items as they were.
            if (!item) return item.error();
            // setItems makes no type check of its own, so the type is checked here, and a wrong
            // one becomes a read error where addItem would raise.
            if (!validateItemType(**item))
                return context.error(
                    QVErrorCodeInvalidType,
                    MVStringWithFormat("Items contain an item of invalid type for this collection (%s)",
                                       (*item)->description().c_str()));
            read.push_back(std::move(item).value());
        }
        setItems(std::move(read));
        return true;
    }
    if (key == "headerBackgroundColor") {
        const std::string* hex = value.asString();
        if (!hex) return context.error(QVErrorCodeInvalidType, "A colour is written as hexadecimal text");
        auto color = qv_colorFromHexString(*hex);
        if (!color) return context.error(QVErrorCodeInvalidData, color.error().localizedDescription());
        setHeaderBackgroundColor(*color);
        return true;
    }
    if (key == "dataProvider") {
        auto provider = QVFeatureModelDataProvider::providerFromDictionary(value, context);
        if (!provider) return provider.error();
        // The provider is asked before it is stored, because a stored one cannot be exchanged:
        // setDataProvider accepts only the first.
        if (auto refusal = (*provider)->refusalForCollection(*this))
            return context.error(QVErrorCodeInvalidType, *refusal);
        setDataProvider(std::move(provider).value());
        return true;
    }
    return QVFeatureItem::readSpecialKey(key, value, context);
}

pf::Status QVFeatureItemCollection::didReadDictionary(QVFeatureReadContext& context) {
    if (auto status = QVFeatureItem::didReadDictionary(context); !status) return status;
    // Attached here and not when the key is read, since other keys of the dictionary may still
    // follow at that point.
    attachProvider();
    return {};
}

// Takes the complete new array, so an edit of several items reaches observers as one change and
// they never see a half-edited list.
void QVFeatureItemCollection::replaceItemsArray(std::vector<QVFeatureItemPtr> items) {
    // Observers of "items" (the bars' data sources) choose each new item's cell by its container:
    // the items belong to this collection before they hear of them.
    changeValue("items", [&] {
        items_ = std::move(items);
        setOwnershipForItems(items_);
    });
}

void QVFeatureItemCollection::setItems(std::vector<QVFeatureItemPtr> items) {
    replaceItemsArray(std::move(items));
}

void QVFeatureItemCollection::addItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    // An item that already has a superitem is refused, even when that is this collection, so
    // adding the same item twice raises.
    validateItem(*item);
    auto items = items_;
    items.push_back(item);
    replaceItemsArray(std::move(items));
}

void QVFeatureItemCollection::removeItem(const QVFeatureItemPtr& item) {
    MVParameterAssert(item);
    std::vector<QVFeatureItemPtr> removed, kept;
    // Matches by identity or by equality, so one call can take out several items: with a and c
    // equal, removing a from [a, b, c] keeps only [b].
    for (const auto& held : items_) (held == item || held->isEqual(*item) ? removed : kept).push_back(held);
    // Every item taken out loses its ownership, not only the one given, so that none keeps
    // pointing at a collection that no longer holds it.
    removed.push_back(item);
    clearOwnershipForItems(removed);
    // The argument itself was added to removed, so a size of 1 means that no held item matched;
    // the array stays and observers hear nothing.
    if (removed.size() > 1) replaceItemsArray(std::move(kept));
}

// Compares pointers only, so an equal but different item stays. An item that is not held is
// ignored.
void QVFeatureItemCollection::removeItemIdenticalTo(const QVFeatureItemPtr& item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    removeItemsAtIndices(pf::IndexSet(static_cast<std::size_t>(it - items_.begin())));
}

// The indices are positions in the finished array, not in the present one. Inserting [x, y] at {0,
// 2} into [a, b] gives first [x, a, b] and then [x, a, y, b].
void QVFeatureItemCollection::insertItems(const std::vector<QVFeatureItemPtr>& items, const pf::IndexSet& indices) {
    MVParameterAssert(indices.count() == items.size(), "%zu indices for %zu items", indices.count(), items.size());
    validateItemsArray(items);
    auto updated = items_;
    std::size_t n = 0;
    for (std::size_t index : indices) {
        // The limit grows with each insertion, and an index equal to the current size appends. The
        // copy is what is being edited, so an index that raises leaves items_ unchanged.
        MVParameterAssert(index <= updated.size(), "Index %zu beyond the %zu items", index, updated.size());
        updated.insert(updated.begin() + static_cast<std::ptrdiff_t>(index), items[n++]);
    }
    replaceItemsArray(std::move(updated));
}

void QVFeatureItemCollection::removeItemsAtIndices(const pf::IndexSet& indices) {
    if (indices.empty()) return;
    // Checking the last index is enough, because it is the greatest of the set.
    MVParameterAssert(indices.lastIndex() < items_.size(), "Index %zu beyond the %zu items", indices.lastIndex(),
                      items_.size());
    std::vector<QVFeatureItemPtr> removed, kept;
    for (std::size_t i = 0; i < items_.size(); ++i) (indices.contains(i) ? removed : kept).push_back(items_[i]);
    // Cleared before the array is replaced, so observers of the change find the removed items
    // already without a superitem.
    clearOwnershipForItems(removed);
    replaceItemsArray(std::move(kept));
}

void QVFeatureItemCollection::replaceItemsAtIndices(const pf::IndexSet& indices,
                                                    const std::vector<QVFeatureItemPtr>& items) {
    MVParameterAssert(indices.count() == items.size(), "%zu indices for %zu items", indices.count(), items.size());
    if (indices.empty()) return;
    MVParameterAssert(indices.lastIndex() < items_.size(), "Index %zu beyond the %zu items", indices.lastIndex(),
                      items_.size());
    std::vector<QVFeatureItemPtr> replaced;
    for (std::size_t index : indices) replaced.push_back(items_[index]);
    // A new item may be one of those it replaces (put back in place); any other must be free, so
    // that no item is ever in two collections.
    for (const auto& item : items) {
        MVParameterAssert(item);
        MVParameterAssert(validateItemType(*item), "Item type (%s) is invalid in this collection %s",
                          item->className().c_str(), description().c_str());
        // This allows a reorder in place: replacing {0, 1} of [a, b, c] with [b, a] gives [b, a,
        // c], although both items still have this collection as superitem.
        const bool putBack = std::find(replaced.begin(), replaced.end(), item) != replaced.end();
        auto parent = item->superitem();
        MVParameterAssert(putBack || !parent, "Item %s is already attached to some other collection %s",
                          item->key().c_str(), parent ? parent->description().c_str() : "");
    }
    // Must come before the new array is stored. Items put back lose their ownership here and get
    // it again in replaceItemsArray; in the other order they would end up without a superitem.
    clearOwnershipForItems(replaced);
    auto updated = items_;
    std::size_t n = 0;
    for (std::size_t index : indices) updated[index] = items[n++];
    replaceItemsArray(std::move(updated));
}

// Only stores the provider; attachProvider connects it. Once one is set, the assert refuses any
// further call.
void QVFeatureItemCollection::setDataProvider(std::shared_ptr<QVFeatureModelDataProvider> dataProvider) {
    MVAssert(!dataProvider_, "Collection already attached to data provider %s", dataProvider_->description().c_str());
    dataProvider_ = std::move(dataProvider);
}

void QVFeatureItemCollection::attachProvider() {
    if (!dataProvider_) return;
    // The collection owns the provider, so a strong pointer in the callback could keep both alive
    // for as long as the provider holds it. shared_from_this requires that a shared pointer
    // already owns the collection.
    std::weak_ptr<QVFeatureItemCollection> weakSelf =
        std::static_pointer_cast<QVFeatureItemCollection>(shared_from_this());
    dataProvider_->attachToItemCollection(weakSelf.lock(), [weakSelf](const pf::Error& error) {
        // The error may arrive after the collection is gone; the message then speaks of "a list"
        // instead of a key path.
        auto self = weakSelf.lock();
        // A photo library that cannot be made in a data folder refusing writes has nothing to list:
        // the launch has said why.
        QVLogWriteFailure("The items of %s cannot be shown: %s", self ? self->keyPath().c_str() : "a list",
                          qv_errorCauseDescription(error).c_str());
    });
}

// Announces the change but leaves the item's superitem and feature alone, and does not look for
// the item in items_.
void QVFeatureItemCollection::setRepresentativeItem(QVFeatureItemPtr item) {
    changeValue("representativeItem", [&] { representativeItem_ = std::move(item); });
}

// Accepts any item here. Reading, adding, inserting and replacing all ask this before they take an
// item in.
bool QVFeatureItemCollection::validateItemType(const QVFeatureItem&) const {
    return true;
}

// An item must have a fitting type and no superitem. replaceItemsAtIndices makes its own checks
// instead, because it has to let through items that this collection already holds.
void QVFeatureItemCollection::validateItem(const QVFeatureItem& item) const {
    MVParameterAssert(validateItemType(item), "Item type (%s) is invalid in this collection %s",
                      item.className().c_str(), description().c_str());
    auto parent = item.superitem();
    MVParameterAssert(!parent, "Item %s is already attached to some other collection %s", item.key().c_str(),
                      parent ? parent->description().c_str() : "");
}

// Runs over the whole batch before insertItems starts to edit, so one bad item means that none is
// inserted.
void QVFeatureItemCollection::validateItemsArray(const std::vector<QVFeatureItemPtr>& items) const {
    for (const auto& item : items) {
        MVParameterAssert(item);
        validateItem(*item);
    }
}

void QVFeatureItemCollection::setOwnershipForItems(const std::vector<QVFeatureItemPtr>& items) {
    auto self = std::static_pointer_cast<QVFeatureItemCollection>(shared_from_this());
    for (const auto& item : items) {
        item->setSuperitem(self);
        // While the collection has no feature this passes null; setFeature hands the real one down
        // later.
        item->setFeature(feature());
    }
}

void QVFeatureItemCollection::clearOwnershipForItems(const std::vector<QVFeatureItemPtr>& items) {
    for (const auto& item : items) {
        // An item taken out of another collection keeps that collection.
        if (item->superitem().get() != this) continue;
        item->setSuperitem(nullptr);
        // For a nested collection this goes through its own setFeature, so its whole subtree
        // forgets the feature too.
        item->setFeature(nullptr);
    }
}

void QVFeatureItemCollection::setFeature(const std::shared_ptr<QVFeature>& feature) {
    // Stops the walk when nothing changes. Items that joined after the feature was set got it in
    // setOwnershipForItems, so they do not depend on a second call.
    if (this->feature() == feature) return;
    // The items first: a provider that wakes up when its collection learns its feature finds the
    // whole subtree already attached.
    for (const auto& item : items_) item->setFeature(feature);
    QVFeatureItem::setFeature(feature);
}

namespace {
// Nests the announcements instead of making them one after another: for [a, b], the announcement
// of a encloses that of b, which encloses mutate. The single write thus happens inside the
// announcements of all the items. With an empty list mutate runs at once.
void qvAnnounceDisabledChangeOfItems(const std::vector<QVFeatureItemPtr>& items, std::size_t index,
                                     const std::function<void()>& mutate) {
    if (index == items.size()) {
        mutate();
        return;
    }
    items[index]->announceDisabledChange([&] { qvAnnounceDisabledChangeOfItems(items, index + 1, mutate); });
}
}  // namespace

void QVFeatureItemCollection::setIsDisabled(bool disabled) {
    // Works on a copy, because the nested calls hold references into the list while observers run,
    // and an observer may change items_.
    const auto items = items_;
    // Only the collection's own flag is written. The items keep theirs but still announce a
    // change, since the write happens on their container.
    qvAnnounceDisabledChangeOfItems(items, 0, [&] { QVFeatureItem::setIsDisabled(disabled); });
}

// Reached when an enclosing collection changes its disabled state. It wraps its own announcement
// around those of its items, and nested collections do the same in turn, so the mutation runs
// innermost, below the whole subtree.
void QVFeatureItemCollection::announceDisabledChange(const std::function<void()>& mutate) {
    const auto items = items_;
    QVFeatureItem::announceDisabledChange([&] { qvAnnounceDisabledChangeOfItems(items, 0, mutate); });
}

void QVFeatureItemCollection::enumerateItemsWithBlock(const Block& block) const {
    MVParameterAssert(block);
    // The result only tells outer levels of the recursion that the block asked to stop, so it is
    // dropped here.
    static_cast<void>(enumerateItemCollection(*this, block));
}

// Walks depth first and hands a nested collection to the block before its items: for [a, G, d]
// with G holding [b, c] the order is a, G, b, c, d. Returns true once the block has set stop,
// which ends every level.
bool QVFeatureItemCollection::enumerateItemCollection(const QVFeatureItemCollection& collection,
                                                      const Block& block) const {
    bool stop = false;
    // The collection on which the walk was started is not handed to the block, only what lies
    // below it.
    if (&collection != this) {
        block(
            std::static_pointer_cast<QVFeatureItem>(std::const_pointer_cast<pf::Object>(collection.shared_from_this())),
            stop);
        if (stop) return true;
    }
    for (const auto& item : collection.items()) {
        if (auto nested = std::dynamic_pointer_cast<QVFeatureItemCollection>(item)) {
            // The recursive call reports the nested collection itself, so it must not also be
            // passed to the block here.
            if (enumerateItemCollection(*nested, block)) return true;
        } else {
            block(item, stop);
            if (stop) return true;
        }
    }
    return false;
}

// Searches the direct items only, skips those that are not selectable and returns the first match,
// or null when none fits.
QVFeatureItemPtr QVFeatureItemCollection::selectableItemWithValue(const pf::Value& value) const {
    for (const auto& item : items_) {
        auto selectable = std::dynamic_pointer_cast<QVFeatureSelectableItem>(item);
        if (!selectable) continue;
        const bool noValue = value.isNil() || value.isNull();
        const pf::Value held = selectable->selectableValue();
        const bool itemNoValue = held.isNil() || held.isNull();
        // Nil and null both count as no value, so a nil value finds an item that holds null. Any
        // other value must equal the held one.
        if (noValue ? itemNoValue : held == value) return item;
    }
    return nullptr;
}

// Looks at direct items only; when two share a key the earlier one wins, and an unknown key gives
// null.
QVFeatureItemPtr QVFeatureItemCollection::operator[](std::string_view key) const {
    for (const auto& item : items_)
        if (item->key() == key) return item;
    return nullptr;
}

std::vector<QVFeatureItemPtr> QVFeatureItemCollection::volatileItems() const {
    std::vector<QVFeatureItemPtr> out;
    for (const auto& item : items_)
        if (item->isVolatile()) out.push_back(item);
    return out;
}

std::vector<QVFeatureItemPtr> QVFeatureItemCollection::itemsForStorage() const {
    return nonVolatileItemsInArray(items_);
}

// The cast goes sideways, from this class to an interface that a subclass may also inherit, so the
// answer depends on the object's actual type.
bool QVFeatureItemCollection::supportsItemEditing() const {
    return dynamic_cast<const QVEditableFeatureItemCollection*>(this) != nullptr;
}

// Inheriting the interface is not enough: its operations count as missing until a subclass says
// otherwise, so a collection can support editing and still refuse insertion. Deletion and
// reordering are decided the same way.
bool QVFeatureItemCollection::supportsItemInsertion() const {
    auto editable = dynamic_cast<const QVEditableFeatureItemCollection*>(this);
    return editable && editable->implementsInsertItem();
}

bool QVFeatureItemCollection::supportsItemDeletion() const {
    auto editable = dynamic_cast<const QVEditableFeatureItemCollection*>(this);
    return editable && editable->implementsDeleteItem();
}

bool QVFeatureItemCollection::supportsItemReordering() const {
    auto editable = dynamic_cast<const QVEditableFeatureItemCollection*>(this);
    return editable && editable->implementsMoveItem();
}

std::string QVFeatureItemCollection::description() const {
    std::string list = "(";
    // Nested collections write out their own items in turn, so the text covers the whole subtree.
    // The superitem is left out, as naming it would lead back here without end. An empty
    // collection shows "()".
    for (std::size_t i = 0; i < items_.size(); ++i) list += (i ? ", " : "") + items_[i]->description();
    list += ")";
    return MVStringWithFormat("<%s: %p, key: %s, items: %s>", className().c_str(), static_cast<const void*>(this),
                              key().c_str(), list.c_str());
}
