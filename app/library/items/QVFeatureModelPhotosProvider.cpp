/*
 * Mirrors an album's photos into a photo collection through two chained observations. The outer
 * one watches which album the collection has; the inner one watches that album's "assets" and is
 * renewed when the album changes. Each asset change is turned into photo items in reverse order,
 * and its indexes are mirrored against the collection's current item count. That count must
 * therefore still match the album as it was before the change.
 */
#include "app/library/items/QVFeatureModelPhotosProvider.h"

#include <vector>

#include "MVKit/MVAssert.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/assets/QVAssetFront.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "app/library/items/QVFeaturePhotoItem.h"

void QVFeatureModelPhotosProvider::attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                                          ErrorHandler errorHandler) {
    // The type is checked once here because photoCollection() casts without checking.
    MVParameterAssert(collection && collection->isKindOfClass(QVFeaturePhotoCollection::staticClass()));
    setAttachedCollection(collection);
    setErrorBlock(std::move(errorHandler));
    observePhotoCollection();
}

std::shared_ptr<QVFeaturePhotoCollection> QVFeatureModelPhotosProvider::photoCollection() const {
    return std::static_pointer_cast<QVFeaturePhotoCollection>(attachedCollection());
}

// Needs an attached collection, which it dereferences. The initial report covers an album set
// before attachment, as collectionWithAssetCollection does.
void QVFeatureModelPhotosProvider::observePhotoCollection() {
    std::weak_ptr<QVFeatureModelPhotosProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPhotosProvider>(shared_from_this());
    photoCollectionObservation_ = qv_observeWithInitial(*photoCollection(), "assetCollection",
                                                        [weakSelf](const pf::Value&, const pf::Value& now) {
                                                            if (auto self = weakSelf.lock())
                                                                self->photoCollectionChangedTo(now);
                                                        });
}

// The reported value only tells whether there is an album; the object to observe is read back from
// the collection. A nil or null value starts no new observation.
void QVFeatureModelPhotosProvider::photoCollectionChangedTo(const pf::Value& assetCollection) {
    if (assetCollection.isNil() || assetCollection.isNull()) return;
    auto collection = photoCollection();
    if (collection && collection->assetCollection()) observeAssetCollection(collection->assetCollection());
}

void QVFeatureModelPhotosProvider::observeAssetCollection(const std::shared_ptr<pf::Object>& assetCollection) {
    std::weak_ptr<QVFeatureModelPhotosProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPhotosProvider>(shared_from_this());
    // The old observation ends before the new one reports the album's assets.
    assetCollectionObservation_.remove();
    // The initial report delivers the photos the album already has, so they need no separate
    // loading step.
    assetCollectionObservation_ =
        assetCollection->observe("assets", pf::ObservingOptions::New | pf::ObservingOptions::Initial,
                                 [weakSelf](const pf::KeyValueChange& change) {
                                     if (auto self = weakSelf.lock()) self->assetCollectionChanged(change);
                                 });
}

// Each case passes on the same kind of change, with the mirrored indexes worked out before the
// collection is edited, since they depend on its old item count.
void QVFeatureModelPhotosProvider::assetCollectionChanged(const pf::KeyValueChange& change) {
    auto collection = photoCollection();
    if (!collection || change.isPrior) return;
    // Newest first: each item goes to the front of the list.
    std::vector<QVFeatureItemPtr> items;
    if (const pf::Array* assets = change.newValue.asArray()) {
        items.reserve(assets->size());
        for (const pf::Value& asset : *assets) {
            auto front = QVAssetFront::frontWithSourceAsset(asset.asObject());
            // Assets A, B, C become items C, B, A. This order also fits the mirrored index set,
            // whose ascending indexes run from the last asset to the first.
            items.insert(items.begin(), QVFeaturePhotoItem::itemWithAssetFront(std::move(front)));
        }
    }
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting:
            collection->setItems(std::move(items));
            break;
        case pf::KeyValueChange::Kind::Insertion:
            collection->insertItems(items, indexSetForInsertion(change.indexes));
            break;
        case pf::KeyValueChange::Kind::Removal:
            collection->removeItemsAtIndices(indexSetForRemoval(change.indexes));
            break;
        case pf::KeyValueChange::Kind::Replacement:
            collection->replaceItemsAtIndices(indexSetForReplacement(change.indexes), items);
            break;
    }
}

// The last index after the insertion is n + count - 1. Inserting at album indexes 1 and 2 into
// three photos gives 3 + 2 - 1 = 4, so the items go to 3 and 2; a photo appended at album index 3
// gives 3 + 1 - 1 = 3 and lands at item 0.
pf::IndexSet QVFeatureModelPhotosProvider::indexSetForInsertion(const pf::IndexSet& albumIndexes) const {
    auto collection = photoCollection();
    const std::size_t n = collection ? collection->items().size() : 0;
    return reversedIndexSet(albumIndexes, n + albumIndexes.count() - 1);
}

// The removed photos still count in n, so call this before the items are removed. With three
// photos, album index 0 is item 2.
pf::IndexSet QVFeatureModelPhotosProvider::indexSetForRemoval(const pf::IndexSet& albumIndexes) const {
    auto collection = photoCollection();
    const std::size_t n = collection ? collection->items().size() : 0;
    return reversedIndexSet(albumIndexes, n - 1);
}

// A replacement leaves the count unchanged, so the current last index applies, just as for a
// removal.
pf::IndexSet QVFeatureModelPhotosProvider::indexSetForReplacement(const pf::IndexSet& albumIndexes) const {
    return indexSetForRemoval(albumIndexes);
}

pf::IndexSet QVFeatureModelPhotosProvider::reversedIndexSet(const pf::IndexSet& indexes, std::size_t maximalIndex) {
    pf::IndexSet reversed;
    for (std::size_t index : indexes) {
        // The indexes are unsigned: one beyond the maximum would wrap to a huge value in the
        // subtraction below. An empty set never reaches this point and yields an empty set,
        // whatever the maximum is.
        MVParameterAssert(index <= maximalIndex, "Index %zu lies beyond the last index %zu", index, maximalIndex);
        reversed.add(maximalIndex - index);
    }
    return reversed;
}
