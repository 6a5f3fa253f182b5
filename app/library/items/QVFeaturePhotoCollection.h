#pragma once

#include <memory>

#include "app/feature/collections/QVEditableFeatureItemCollection.h"
#include "app/feature/collections/QVFeatureItemCollection.h"

// The photos of one album as a section of the photo strip: photo items only, the album's last
// photo first. Its provider (a QVFeatureModelPhotosProvider from the injector) fills it as soon as
// it is made and keeps it in step with the album's "assets". It adopts the editing interface
// without offering any editing operation.
class QVFeaturePhotoCollection : public QVFeatureItemCollection, public QVEditableFeatureItemCollection {
    PF_CLASS(QVFeaturePhotoCollection, QVFeatureItemCollection)
public:
    // An object adopting QVAssetCollection.
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Object>, assetCollection, AssetCollection)

    // Takes a new photos provider from the default injector.
    QVFeaturePhotoCollection();

    // Key the album's identifier, titles its name; the provider is attached before it returns.
    static std::shared_ptr<QVFeaturePhotoCollection> collectionWithAssetCollection(
        std::shared_ptr<pf::Object> assetCollection);
    // "key", "title", "localizedTitle" and "assetCollection" of the album.
    static pf::Dictionary dictionaryForAssetCollection(const std::shared_ptr<pf::Object>& assetCollection);

    bool validateItemType(const QVFeatureItem& item) const override;
    bool supportsItemEditing() const override { return false; }
};

using QVFeaturePhotoCollectionPtr = std::shared_ptr<QVFeaturePhotoCollection>;
