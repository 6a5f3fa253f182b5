/*
 * Presents the app's own pictures as one album made of unsaved projects, saved projects and
 * bundled demo photos. The factory gathers these parts into a compound provider, and requests for
 * the collection, the metadata and the name are then forwarded to it. The demo photos are looked
 * up once, when the album is built, while the project lists are shared objects.
 */
#include "app/library/collections/QVQuarvelAssetCollectionProvider.h"

#include <filesystem>
#include <system_error>

#include "app/foundation/localization/QVLocalizationTable.h"
#include "app/foundation/localization/QVLocalizationTables.h"
#include "app/library/collections/QVCompoundAssetCollectionProvider.h"
#include "app/library/collections/QVFileAssetCollection.h"
#include "app/library/assets/QVFilePath.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/Bundle.h"
#include "platform/runtime/Injector.h"

namespace {
std::string qvQuarvelAlbumLocalized(pf::Injector* injector, const char* key) {
    auto tables = injector ? injector->get<QVLocalizationTables>() : nullptr;
    auto table = tables ? tables->defaultTable() : nullptr;
    return table ? (*table)[key] : std::string(key);
}
}  // namespace

// The internal provider is built here and not in the constructor; the forwarding methods use it
// without a check, so instances have to come from this function.
std::shared_ptr<QVQuarvelAssetCollectionProvider> QVQuarvelAssetCollectionProvider::provider() {
    auto provider = std::make_shared<QVQuarvelAssetCollectionProvider>();
    provider->buildInternalProvider();
    return provider;
}

std::vector<std::shared_ptr<QVFilePath>> QVQuarvelAssetCollectionProvider::demoPhotos() {
    std::vector<std::shared_ptr<QVFilePath>> photos;
    const std::string prefix = demoPhotosFilenamePrefix();
    std::error_code error;
    std::filesystem::directory_iterator it(pf::Bundle::main().path(), error);
    // The error code makes a bundle folder that cannot be read end the loop instead of throwing,
    // leaving the photos found so far, or none. Directory iteration promises no order, so the list
    // has none either.
    for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        const std::string name = it->path().filename().string();
        // Matches at the start of the name only: with a prefix "ab", "ab1.jpg" is kept and
        // "xab1.jpg" is not.
        if (name.rfind(prefix, 0) == 0)
            photos.push_back(QVFilePath::filePathWithPrefixPathType(QVFilePath::Bundle, name));
    }
    return photos;
}

void QVQuarvelAssetCollectionProvider::buildInternalProvider() {
    auto injector = pf::Injector::defaultInjector();
    std::vector<std::shared_ptr<pf::Object>> collections;
    if (injector) {
        // The session lists are the injector's shared ones, so the album follows them.
        if (auto unsaved = injector->get<QVUnsavedProjects>()) collections.push_back(std::move(unsaved));
        if (auto saved = injector->get<QVSavedProjects>()) collections.push_back(std::move(saved));
    }
    // Added even without an injector, so the album then still has this one part, titled by its
    // plain key.
    collections.push_back(QVFileAssetCollection::collectionWithName(
        qvQuarvelAlbumLocalized(injector.get(), "Demo Photos"), demoPhotos()));
    internalProvider_ = QVCompoundAssetCollectionProvider::providerWithIdentifier(
        "Quarvel", qvQuarvelAlbumLocalized(injector.get(), "Quarvel"), std::move(collections), false);
}

std::shared_ptr<pf::Object> QVQuarvelAssetCollectionProvider::assetCollectionWithSuccess(
    QVAssetCollectionSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    return internalProvider_->assetCollectionWithSuccess(std::move(success), std::move(failure));
}

std::shared_ptr<pf::Operation> QVQuarvelAssetCollectionProvider::metadataWithSuccess(
    QVAssetCollectionMetadataSuccessBlock success, QVAssetCollectionFailureBlock failure) {
    return internalProvider_->metadataWithSuccess(std::move(success), std::move(failure));
}

std::string QVQuarvelAssetCollectionProvider::name() const {
    return internalProvider_->name();
}
