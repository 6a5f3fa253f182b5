#include "app/library/collections/QVMyAlbumsAssetCollectionProvider.h"

#include <optional>
#include <vector>

#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/collections/QVAssetCollection.h"
#include "app/library/collections/QVAssetCollectionMetadata.h"
#include "app/library/collections/QVCompoundAssetCollection.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "platform/foundation/Error.h"
#include "platform/foundation/OperationQueue.h"
#include "platform/runtime/Injector.h"

std::shared_ptr<QVMyAlbumsAssetCollectionProvider> QVMyAlbumsAssetCollectionProvider::provider(
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto provider = std::make_shared<QVMyAlbumsAssetCollectionProvider>();
    provider->smartAlbumsProvider_ = QVPhotosAssetCollectionProvider::providerWithSmartAlbums(fetchingAdapter);
    provider->albumsProvider_ = QVPhotosAssetCollectionProvider::providerWithRootAssetCollection(fetchingAdapter);
    return provider;
}

std::string QVMyAlbumsAssetCollectionProvider::name() const {
    auto injector = pf::Injector::defaultInjector();
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? (*table)[identifier] : std::string(identifier);
}

std::shared_ptr<pf::Object> QVMyAlbumsAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    std::weak_ptr<QVMyAlbumsAssetCollectionProvider> weakSelf =
        std::static_pointer_cast<QVMyAlbumsAssetCollectionProvider>(shared_from_this());
    return pf::OperationQueue::main()->addOperation([weakSelf, success, failure] {
        auto self = weakSelf.lock();
        if (!self) return;
        (void)self->smartAlbumsProvider_->assetCollectionWithSuccess(
            [weakSelf, success, failure](std::shared_ptr<pf::Object> smartAlbums) {
                auto self = weakSelf.lock();
                if (!self) return;
                (void)self->albumsProvider_->assetCollectionWithSuccess(
                    [weakSelf, smartAlbums, success, failure](std::shared_ptr<pf::Object> albums) {
                        if (auto self = weakSelf.lock())
                            self->myAlbumsCollectionWithSmartAlbums(smartAlbums, albums, success, failure);
                    },
                    failure);
            },
            failure);
    });
}

void QVMyAlbumsAssetCollectionProvider::myAlbumsCollectionWithSmartAlbums(
    const std::shared_ptr<pf::Object>& smartAlbums, const std::shared_ptr<pf::Object>& albums,
    const QVAssetCollectionSuccessBlock& success, const QVAssetCollectionFailureBlock& failure) const {
    const std::string myAlbumsName = name();
    compoundCollectionOfSmartAlbums(
        smartAlbums,
        [albums, success, myAlbumsName](std::shared_ptr<pf::Object> compoundOfSmartAlbums) {
            if (!success) return;
            success(QVCompoundAssetCollection::collectionWithIdentifier(
                pf::Value(identifier), myAlbumsName, {std::move(compoundOfSmartAlbums), albums}, true));
        },
        failure);
}

void QVMyAlbumsAssetCollectionProvider::compoundCollectionOfSmartAlbums(
    const std::shared_ptr<pf::Object>& smartAlbums, const QVAssetCollectionSuccessBlock& success,
    const QVAssetCollectionFailureBlock& failure) const {
    const auto* collection = dynamic_cast<const QVAssetCollection*>(smartAlbums.get());
    // Held by value in the handlers: a sub-album that parks its request (access withdrawn in the
    // meantime) must not write into this frame later.
    struct Collected {
        std::vector<std::shared_ptr<pf::Object>> albums;
        std::optional<pf::Error> lastError;
    };
    auto collected = std::make_shared<Collected>();
    if (collection) {
        for (const pf::Value& entry : collection->subcollections()) {
            auto* provider = dynamic_cast<QVAssetCollectionProvider*>(entry.asObject().get());
            if (!provider) continue;
            // Library providers answer at once while access is granted.
            (void)provider->assetCollectionWithSuccess(
                [collected](std::shared_ptr<pf::Object> album) {
                    if (album) collected->albums.push_back(std::move(album));
                },
                [collected](const pf::Error& error) { collected->lastError = error; });
        }
    }
    if (collected->lastError) {
        if (failure) failure(*collected->lastError);
        return;
    }
    if (!success) return;
    success(QVCompoundAssetCollection::collectionWithIdentifier(
        collection ? collection->collectionIdentifier() : pf::Value(identifier),
        collection ? collection->name() : std::string(identifier), collected->albums, false));
}

std::shared_ptr<pf::Operation> QVMyAlbumsAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock) {
    if (success) success(std::make_shared<QVAssetCollectionMetadata>());
    return nullptr;
}
