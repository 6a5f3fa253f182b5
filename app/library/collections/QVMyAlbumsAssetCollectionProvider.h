#pragma once

#include <memory>
#include <string>

#include "app/library/collections/QVAssetCollectionProvider.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

class QVPhotosAssetCollection;
class QVPhotosFetchingAdapter;

// "My Albums": the photo library's smart albums (in the browser's order, empty ones left out)
// followed by its user albums, as one flattened list of album entries. The two library providers
// are made once and kept. The collection is delivered on the main thread through the main
// operation queue; a smart album that fails fails the whole request with its (the last) error.
// Its cell shows neither a thumbnail nor a count.
class QVMyAlbumsAssetCollectionProvider : public pf::Object, public QVAssetCollectionProvider {
    PF_CLASS(QVMyAlbumsAssetCollectionProvider, pf::Object)
public:
    static constexpr const char* identifier = "My Albums";

    QVMyAlbumsAssetCollectionProvider() = default;
    static std::shared_ptr<QVMyAlbumsAssetCollectionProvider> provider(
        std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter = nullptr);

    std::shared_ptr<pf::Object> assetCollectionWithSuccess(QVAssetCollectionSuccessBlock success,
                                                           QVAssetCollectionFailureBlock failure) override;
    std::shared_ptr<pf::Operation> metadataWithSuccess(QVAssetCollectionMetadataSuccessBlock success,
                                                       QVAssetCollectionFailureBlock failure) override;
    std::string name() const override;

    const std::shared_ptr<QVAssetCollectionProvider>& smartAlbumsProvider() const { return smartAlbumsProvider_; }
    const std::shared_ptr<QVAssetCollectionProvider>& albumsProvider() const { return albumsProvider_; }

    void myAlbumsCollectionWithSmartAlbums(const std::shared_ptr<pf::Object>& smartAlbums,
                                           const std::shared_ptr<pf::Object>& albums,
                                           const QVAssetCollectionSuccessBlock& success,
                                           const QVAssetCollectionFailureBlock& failure) const;
    void compoundCollectionOfSmartAlbums(const std::shared_ptr<pf::Object>& smartAlbums,
                                         const QVAssetCollectionSuccessBlock& success,
                                         const QVAssetCollectionFailureBlock& failure) const;

private:
    std::shared_ptr<QVAssetCollectionProvider> smartAlbumsProvider_;
    std::shared_ptr<QVAssetCollectionProvider> albumsProvider_;
};
