#pragma once

#include <cstdint>
#include <memory>

#include "app/feature/model/QVFeatureModelDataProvider.h"
#include "platform/runtime/KeyValueChange.h"
#include "platform/runtime/Observation.h"

class QVActiveAlbums;
class QVFeaturePhotosCategory;

// Fills the photos category from the active albums: when the active album providers change, the
// category is emptied, titled after the first provider, and refilled one album at a time in
// provider order, each provider asked only once the one before it has answered. A failing
// provider ends the load (its error goes to the error block); the albums before it stay. A load
// that a newer set of active albums replaced adds nothing more. "assetCollections" is the one
// stored key; its changes become changes of the category's items. Main thread.
class QVFeatureModelPhotoCollectionsProvider : public QVFeatureModelDataProvider {
    PF_CLASS(QVFeatureModelPhotoCollectionsProvider, QVFeatureModelDataProvider)
public:
    // Objects adopting QVAssetCollection, in provider order.
    PF_READONLY_PROPERTY(pf::Array, assetCollections, AssetCollections)

    // Takes the active albums from the default injector.
    QVFeatureModelPhotoCollectionsProvider();

    // The collection must be a QVFeaturePhotosCategory.
    void attachToItemCollection(const std::shared_ptr<QVFeatureItemCollection>& collection,
                                ErrorHandler errorHandler) override;

    std::shared_ptr<QVFeaturePhotosCategory> photosCategory() const;
    const std::shared_ptr<QVActiveAlbums>& activeAlbums() const { return activeAlbums_; }
    // Takes effect for attachments made afterwards.
    void setActiveAlbums(std::shared_ptr<QVActiveAlbums> activeAlbums) { activeAlbums_ = std::move(activeAlbums); }

    // Indexed changes of "assetCollections", each reported as such.
    void appendAssetCollection(const std::shared_ptr<pf::Object>& assetCollection);
    void removeAllAssetCollections();

private:
    void observeAssetCollections();
    void observeActiveAlbums();
    void activeAlbumsChangedToProviders(const pf::Array& providers);
    void loadProviders(pf::Array providers, std::uint64_t generation);
    void assetCollectionsChanged(const pf::KeyValueChange& change);

    std::shared_ptr<QVActiveAlbums> activeAlbums_;
    pf::Observation assetCollectionsObservation_;
    pf::Observation activeAlbumsObservation_;
    std::uint64_t loadGeneration_ = 0;
};
