/*
 * Turns a changing list of album providers into the sections of a photos category in two observed
 * steps. A change of the active albums clears the stored "assetCollections" array and starts a
 * chain of loads, each answer appending one album. The array's own change reports then drive the
 * category's items, so the load code never edits those items directly. Both observations begin on
 * attachment, and loadGeneration_ ties each answer to the load that asked for it.
 */
#include "app/library/items/QVFeatureModelPhotoCollectionsProvider.h"

#include <vector>

#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "app/foundation/utilities/QVObjectUtilities.h"
#include "app/library/collections/QVActiveAlbums.h"
#include "app/library/collections/QVAssetCollectionProvider.h"
#include "app/library/items/QVFeaturePhotoCollection.h"
#include "app/library/items/QVFeaturePhotosCategory.h"
#include "platform/foundation/Error.h"
#include "platform/runtime/Injector.h"

QVFeatureModelPhotoCollectionsProvider::QVFeatureModelPhotoCollectionsProvider() {
    // Without a default injector activeAlbums_ stays null, and attaching then observes no active
    // albums unless setActiveAlbums was called first.
    if (auto injector = pf::Injector::defaultInjector()) activeAlbums_ = injector->get<QVActiveAlbums>();
}

void QVFeatureModelPhotoCollectionsProvider::attachToItemCollection(
    const std::shared_ptr<QVFeatureItemCollection>& collection, ErrorHandler errorHandler) {
    // photosCategory() downcasts without a check, so the type has to be established here.
    MVParameterAssert(collection && collection->isKindOfClass(QVFeaturePhotosCategory::staticClass()),
                      "Given item collection must be of type QVFeaturePhotosCategory. Got: %s",
                      collection ? collection->className().c_str() : "(null)");
    setAttachedCollection(collection);
    setErrorBlock(std::move(errorHandler));
    // The array is observed before the active albums, whose initial report can already start
    // loading; in the other order, early appends would not reach the category as insertions. The
    // error block is set before both because a load copies it when it asks a provider.
    observeAssetCollections();
    observeActiveAlbums();
}

std::shared_ptr<QVFeaturePhotosCategory> QVFeatureModelPhotoCollectionsProvider::photosCategory() const {
    return std::static_pointer_cast<QVFeaturePhotosCategory>(attachedCollection());
}

void QVFeatureModelPhotoCollectionsProvider::appendAssetCollection(const std::shared_ptr<pf::Object>& assetCollection) {
    // Taken before the push, the size is the index of the new element: with two albums stored, the
    // third is reported at index 2.
    const pf::IndexSet indexes(pfField_assetCollections.size());
    changeArray("assetCollections", pf::KeyValueChange::Kind::Insertion, indexes,
                [&] { pfField_assetCollections.push_back(pf::Value(assetCollection)); });
}

void QVFeatureModelPhotoCollectionsProvider::removeAllAssetCollections() {
    // An empty array is left alone, so observers get no removal report without indexes.
    if (pfField_assetCollections.empty()) return;
    const pf::IndexSet indexes = pf::IndexSet::range(0, pfField_assetCollections.size());
    changeArray("assetCollections", pf::KeyValueChange::Kind::Removal, indexes,
                [&] { pfField_assetCollections.clear(); });
}

// The observation is a member, so its callback holds the provider weakly; a strong capture would
// form a cycle. shared_from_this() also requires that a shared_ptr already owns the provider.
void QVFeatureModelPhotoCollectionsProvider::observeAssetCollections() {
    std::weak_ptr<QVFeatureModelPhotoCollectionsProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPhotoCollectionsProvider>(shared_from_this());
    assetCollectionsObservation_ =
        observe("assetCollections", pf::ObservingOptions::New | pf::ObservingOptions::Initial,
                [weakSelf](const pf::KeyValueChange& change) {
                    if (auto self = weakSelf.lock()) self->assetCollectionsChanged(change);
                });
}

void QVFeatureModelPhotoCollectionsProvider::observeActiveAlbums() {
    if (!activeAlbums_) return;
    std::weak_ptr<QVFeatureModelPhotoCollectionsProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPhotoCollectionsProvider>(shared_from_this());
    activeAlbumsObservation_ = qv_observeWithInitial(*activeAlbums_, "activeAlbumProviders",
                                                     [weakSelf](const pf::Value&, const pf::Value& now) {
                                                         auto self = weakSelf.lock();
                                                         // A value that is no array is ignored, leaving the
                                                         // albums and title as they are.
                                                         if (self && now.asArray())
                                                             self->activeAlbumsChangedToProviders(*now.asArray());
                                                     });
}

// The generation advances even for an empty list, which gives the category no title and makes a
// load still under way stale. For example, if load 1 is waiting when the providers change, the
// counter becomes 2 and the late answer carrying 1 is dropped.
void QVFeatureModelPhotoCollectionsProvider::activeAlbumsChangedToProviders(const pf::Array& providers) {
    removeAllAssetCollections();
    // Answers of a load started for the previous providers are no longer wanted.
    loadProviders(providers, ++loadGeneration_);
    std::optional<std::string> title;
    if (!providers.empty())
        if (auto* first = dynamic_cast<QVAssetCollectionProvider*>(providers.front().asObject().get()))
            title = first->name();
    if (auto category = photosCategory()) category->setLocalizedTitle(title);
}

// Handles the first provider and passes the rest on from its success callback. With [P, Q, R], P
// is asked while the callback keeps [Q, R]; its answer is appended before Q is asked, so albums
// keep provider order however long each answer takes. An empty list ends the chain.
void QVFeatureModelPhotoCollectionsProvider::loadProviders(pf::Array providers, std::uint64_t generation) {
    if (providers.empty() || generation != loadGeneration_) return;
    auto object = providers.front().asObject();
    auto* provider = dynamic_cast<QVAssetCollectionProvider*>(object.get());
    // An object of the wrong type ends the chain like a failure: the error is reported and the
    // providers after it are not asked.
    if (!provider) {
        static_cast<void>(handleError(qv_errorWithCode(
            QVErrorCodeInvalidType, "An active album is not an album provider: " + providers.front().description())));
        return;
    }
    providers.erase(providers.begin());
    std::weak_ptr<QVFeatureModelPhotoCollectionsProvider> weakSelf =
        std::static_pointer_cast<QVFeatureModelPhotoCollectionsProvider>(shared_from_this());
    // The handler is copied into the failure callback, so reporting an error does not depend on
    // this provider still being alive.
    ErrorHandler failure = errorBlock();
    static_cast<void>(provider->assetCollectionWithSuccess(
        [weakSelf, providers, generation](std::shared_ptr<pf::Object> assetCollection) {
            auto self = weakSelf.lock();
            if (!self || generation != self->loadGeneration_) return;
            self->appendAssetCollection(assetCollection);
            self->loadProviders(providers, generation);
        },
        [failure](const pf::Error& error) {
            if (failure) failure(error);
        }));
}

// Album indexes are used unchanged as item indexes, so the category's items must stay in step with
// the array. A prior report comes before the change itself and is skipped, or the change would be
// applied twice.
void QVFeatureModelPhotoCollectionsProvider::assetCollectionsChanged(const pf::KeyValueChange& change) {
    auto category = photosCategory();
    if (!category || change.isPrior) return;
    std::vector<QVFeatureItemPtr> collections;
    if (const pf::Array* albums = change.newValue.asArray())
        for (const pf::Value& album : *albums)
            collections.push_back(QVFeaturePhotoCollection::collectionWithAssetCollection(album.asObject()));
    switch (change.kind) {
        case pf::KeyValueChange::Kind::Setting:
            category->setItems(std::move(collections));
            break;
        case pf::KeyValueChange::Kind::Insertion:
            category->insertItems(collections, change.indexes);
            break;
        case pf::KeyValueChange::Kind::Removal:
            category->removeItemsAtIndices(change.indexes);
            break;
        default:
            // Replacements end up here; this class itself changes the array only by appending and
            // by clearing it.
            MVAssert(false, "Unhandled notification type: %lu", static_cast<unsigned long>(change.kind) + 1);
    }
}
