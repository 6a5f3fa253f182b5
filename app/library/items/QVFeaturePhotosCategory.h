#pragma once

#include <memory>

#include "app/feature/collections/QVFeatureItemMultiCollection.h"

// The photos category of a feature model: one photo collection per active album, in the order of
// the active album providers, filled by a QVFeatureModelPhotoCollectionsProvider from the
// injector. Shown in the drawer appearance, one photo selected at a time.
class QVFeaturePhotosCategory : public QVFeatureItemMultiCollection {
    PF_CLASS(QVFeaturePhotosCategory, QVFeatureItemMultiCollection)
public:
    QVFeaturePhotosCategory();
    // Made and attached to its provider.
    static std::shared_ptr<QVFeaturePhotosCategory> make();

    bool validateItemType(const QVFeatureItem& item) const override;
    // The album of each photo collection, in item order.
    pf::Array assetCollections() const;
};
