#pragma once

#include <cstddef>
#include <memory>

#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "platform/foundation/IndexSet.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Observation.h"

class QVFeaturePhotoCollection;

// Fills one photo collection from its album and keeps it in step: every change of the album's
// "assets" becomes the same kind of change of the items. The items are the album in reverse
// order, so indexes are mirrored: album index i is item index m - i, where m is the last item
// index after an insertion and the last current one for a removal or replacement. Main thread.
// Nothing of the provider is compared or stored.
class QVFeatureModelPhotosProvider : public QVFeatureModelDataProvider {
    PF_CLASS(QVFeatureModelPhotosProvider, QVFeatureModelDataProvider)
public:
    QVFeatureModelPhotosProvider() = default;

    // The collection must be a QVFeaturePhotoCollection.
    void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                ErrorHandler errorHandler) override;

    std::shared_ptr<QVFeaturePhotoCollection> photoCollection() const;
    const pf::Observation& assetCollectionObservation() const { return assetCollectionObservation_; }

    pf::IndexSet indexSetForInsertion(const pf::IndexSet& albumIndexes) const;
    pf::IndexSet indexSetForRemoval(const pf::IndexSet& albumIndexes) const;
    pf::IndexSet indexSetForReplacement(const pf::IndexSet& albumIndexes) const;
    // m - i for every index i.
    static pf::IndexSet reversedIndexSet(const pf::IndexSet& indexes, std::size_t maximalIndex);

private:
    void observePhotoCollection();
    void photoCollectionChangedTo(const pf::Value& assetCollection);
    void observeAssetCollection(const std::shared_ptr<pf::Object>& assetCollection);
    void assetCollectionChanged(const pf::KeyValueChange& change);

    pf::Observation photoCollectionObservation_;
    pf::Observation assetCollectionObservation_;
};
