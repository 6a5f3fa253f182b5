#include "app/library/collections/QVPhotosAssetCollection.h"

#include <algorithm>
#include <unordered_set>

#include "MVKit/MVAssert.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/collections/QVPhotosAssetCollectionProvider.h"
#include "app/library/assets/QVPhotosFetchingAdapter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoFetchOptions.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoFetchResultChangeDetails.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/runtime/Injector.h"

namespace {
// Inserts `values` at `indexes` (positions after the insertion, ascending), as an array insertion
// does: element k goes to the k-th index.
void qvPhotosCollectionInsert(pf::Array& array, const pf::Array& values, const pf::IndexSet& indexes) {
    std::size_t k = 0;
    for (std::size_t at : indexes) {
        if (k >= values.size() || at > array.size()) break;
        array.insert(array.begin() + static_cast<std::ptrdiff_t>(at), values[k++]);
    }
}

void qvPhotosCollectionRemove(pf::Array& array, const pf::IndexSet& indexes) {
    const auto all = indexes.indexes();
    for (auto it = all.rbegin(); it != all.rend(); ++it)
        if (*it < array.size()) array.erase(array.begin() + static_cast<std::ptrdiff_t>(*it));
}

void qvPhotosCollectionReplace(pf::Array& array, const pf::Array& values, const pf::IndexSet& indexes) {
    std::size_t k = 0;
    for (std::size_t at : indexes)
        if (k < values.size() && at < array.size()) array[at] = values[k++];
}

bool qvHoldsFolders(const pf::PhotoFetchResult& result) {
    return std::any_of(result.objects().begin(), result.objects().end(),
                       [](const auto& object) { return !std::dynamic_pointer_cast<pf::PhotoAssetCollection>(object); });
}

std::string qvProviderIdentifier(const pf::Value& value) {
    auto provider = value.objectAs<QVPhotosAssetCollectionProvider>();
    return provider ? provider->localIdentifier() : std::string();
}
}  // namespace

void QVPhotosAssetCollection::describe(pf::ClassDescription<QVPhotosAssetCollection>& d) {
    d.property("name", &QVPhotosAssetCollection::name)
        .property("identifier", &QVPhotosAssetCollection::collectionIdentifier)
        .property("subcollections", &QVPhotosAssetCollection::subcollections)
        .property("assets", &QVPhotosAssetCollection::assets);
}

std::shared_ptr<QVPhotosAssetCollection> QVPhotosAssetCollection::collectionWithLocalIdentifier(
    const std::string& identifier, const std::string& name,
    const std::shared_ptr<pf::PhotoFetchResult>& assetsFetchResult,
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto collection = collectionWithFetchResult(assetsFetchResult, true, false, false, std::move(fetchingAdapter));
    collection->identifier_ = pf::Value(identifier);
    collection->name_ = name;
    return collection;
}

std::shared_ptr<QVPhotosAssetCollection> QVPhotosAssetCollection::collectionWithSubcollectionsFetchResult(
    const std::shared_ptr<pf::PhotoFetchResult>& fetchResult, bool forceSynchronization, bool hideEmptySubcollections,
    std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    MVParameterAssert(!(!forceSynchronization && hideEmptySubcollections),
                      "hideEmptySubcollection must be provided together with forceSynchronization");
    auto collection = collectionWithFetchResult(fetchResult, false, forceSynchronization, hideEmptySubcollections,
                                                std::move(fetchingAdapter));
    collection->identifier_ = pf::Value(myAlbumsIdentifier);
    collection->name_ = myAlbumsIdentifier;
    return collection;
}

std::shared_ptr<QVPhotosAssetCollection> QVPhotosAssetCollection::collectionWithFetchResult(
    const std::shared_ptr<pf::PhotoFetchResult>& fetchResult, bool containingAssets, bool forceSynchronization,
    bool hideEmptySubcollections, std::shared_ptr<QVPhotosFetchingAdapter> fetchingAdapter) {
    auto collection = std::make_shared<QVPhotosAssetCollection>();
    collection->fetchingAdapter_ =
        fetchingAdapter ? std::move(fetchingAdapter) : pf::Injector::defaultInjector()->get<QVPhotosFetchingAdapter>();
    collection->photoLibrary_ = collection->fetchingAdapter_->photoLibrary();
    collection->containingAssets_ = containingAssets;
    collection->forceSynchronization_ = forceSynchronization;
    collection->hideEmptySubcollections_ = hideEmptySubcollections;
    collection->fetchResult_ = fetchResult ? fetchResult : pf::PhotoFetchResult::withObjects({});
    collection->loadObjectsFromFetchResult();
    collection->observeFetchResultChanges();
    return collection;
}

QVPhotosAssetCollection::~QVPhotosAssetCollection() {
    unobserveFetchResultChanges();
}

void QVPhotosAssetCollection::observeFetchResultChanges() {
    if (photoLibrary_)
        photoLibrary_->registerChangeObserver(std::static_pointer_cast<QVPhotosAssetCollection>(shared_from_this()));
}

void QVPhotosAssetCollection::unobserveFetchResultChanges() {
    if (photoLibrary_) photoLibrary_->unregisterChangeObserver(this);
}

std::shared_ptr<pf::PhotoFetchOptions> QVPhotosAssetCollection::fetchOptionsForImages() {
    return pf::PhotoFetchOptions::withMediaType(static_cast<long>(pf::PhotoAssetMediaType::Image));
}

pf::Array QVPhotosAssetCollection::photoAssetsFromAssets(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects) {
    pf::Array assets;
    assets.reserve(objects.size());
    for (const auto& object : objects)
        if (std::dynamic_pointer_cast<pf::PhotoAsset>(object))
            assets.push_back(pf::Value(QVPhotosAsset::assetWithLocalIdentifier(object->localIdentifier())));
    return assets;
}

pf::Array QVPhotosAssetCollection::photoAssetCollectionProvidersFromAssetCollections(
    const std::vector<std::shared_ptr<pf::PhotoObject>>& objects) const {
    pf::Array providers;
    for (const auto& object : objects) {
        auto album = std::dynamic_pointer_cast<pf::PhotoAssetCollection>(object);
        if (!album) continue;
        if (hideEmptySubcollections_ &&
            fetchingAdapter_->fetchAssetsInAssetCollection(album, fetchOptionsForImages())->count() == 0)
            continue;
        providers.push_back(pf::Value(
            QVPhotosAssetCollectionProvider::providerWithLocalIdentifier(album->localIdentifier(), fetchingAdapter_)));
    }
    return providers;
}

void QVPhotosAssetCollection::loadObjectsFromFetchResult() {
    if (!assets_.empty()) removeAssetsAtIndexes(pf::IndexSet::range(0, assets_.size()));
    if (containingAssets_) {
        pf::Array assets = photoAssetsFromAssets(fetchResult_->objects());
        if (!assets.empty()) insertAssets(assets, pf::IndexSet::range(0, assets.size()));
        if (!subcollections_.empty()) setSubcollections({});
    } else {
        setSubcollections(photoAssetCollectionProvidersFromAssetCollections(fetchResult_->objects()));
    }
}

void QVPhotosAssetCollection::photoLibraryDidChange(const std::shared_ptr<pf::PhotoChange>& change) {
    std::weak_ptr<QVPhotosAssetCollection> weakSelf =
        std::static_pointer_cast<QVPhotosAssetCollection>(shared_from_this());
    pf::DispatchQueue::main()->async([weakSelf, change] {
        if (auto self = weakSelf.lock()) self->applyChange(*change);
    });
}

void QVPhotosAssetCollection::applyChange(const pf::PhotoChange& change) {
    auto details = change.changeDetailsForFetchResult(fetchResult_);
    // Where the list's positions are not the fetch result's (empty albums hidden, folders of
    // albums left out), the list is made again and the difference reported.
    const bool positionsDiffer =
        !containingAssets_ && (hideEmptySubcollections_ || qvHoldsFolders(*fetchResult_) ||
                               (details && qvHoldsFolders(*details->fetchResultAfterChanges())));
    if (positionsDiffer) {
        if (details) fetchResult_ = details->fetchResultAfterChanges();
        if (details || hideEmptySubcollections_) synchronizeSubcollections();
        return;
    }
    if (!details) {
        if (forceSynchronization_) loadObjectsFromFetchResult();
        return;
    }
    if (details->hasIncrementalChanges()) {
        if (!details->removedIndexes().empty()) removeIndexes(details->removedIndexes());
        if (!details->insertedIndexes().empty()) insertObjects(details->insertedObjects(), details->insertedIndexes());
        if (!details->changedIndexes().empty()) replaceObjects(details->changedObjects(), details->changedIndexes());
    }
    if (details->hasMoves())
        details->enumerateMovesWithBlock([this](std::size_t from, std::size_t to) { exchangeObjectAtIndex(from, to); });
    fetchResult_ = details->fetchResultAfterChanges();
    if (!details->hasIncrementalChanges() && !details->hasMoves()) loadObjectsFromFetchResult();
}

void QVPhotosAssetCollection::synchronizeSubcollections() {
    const pf::Array fresh = photoAssetCollectionProvidersFromAssetCollections(fetchResult_->objects());
    std::unordered_set<std::string> freshIdentifiers;
    for (const pf::Value& provider : fresh) freshIdentifiers.insert(qvProviderIdentifier(provider));

    pf::IndexSet removed;
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < subcollections_.size(); ++i) {
        const std::string identifier = qvProviderIdentifier(subcollections_[i]);
        if (freshIdentifiers.count(identifier))
            kept.push_back(identifier);
        else
            removed.add(i);
    }
    // What stays must keep its order among the fresh entries; otherwise (an album moved) the
    // list is set as a whole.
    std::unordered_set<std::string> keptIdentifiers(kept.begin(), kept.end());
    std::vector<std::string> freshKeptOrder;
    pf::IndexSet inserted;
    pf::Array insertedProviders;
    for (std::size_t i = 0; i < fresh.size(); ++i) {
        const std::string identifier = qvProviderIdentifier(fresh[i]);
        if (keptIdentifiers.count(identifier)) {
            freshKeptOrder.push_back(identifier);
        } else {
            inserted.add(i);
            insertedProviders.push_back(fresh[i]);
        }
    }
    if (freshKeptOrder != kept || kept.size() != keptIdentifiers.size()) {
        setSubcollections(fresh);
        return;
    }
    if (!removed.empty()) removeSubcollectionsAtIndexes(removed);
    if (!inserted.empty()) insertSubcollections(insertedProviders, inserted);
}

void QVPhotosAssetCollection::removeIndexes(const pf::IndexSet& indexes) {
    if (containingAssets_)
        removeAssetsAtIndexes(indexes);
    else
        removeSubcollectionsAtIndexes(indexes);
}

void QVPhotosAssetCollection::insertObjects(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects,
                                            const pf::IndexSet& indexes) {
    if (containingAssets_)
        insertAssets(photoAssetsFromAssets(objects), indexes);
    else
        insertSubcollections(photoAssetCollectionProvidersFromAssetCollections(objects), indexes);
}

void QVPhotosAssetCollection::replaceObjects(const std::vector<std::shared_ptr<pf::PhotoObject>>& objects,
                                             const pf::IndexSet& indexes) {
    if (containingAssets_)
        replaceAssetsAtIndexes(indexes, photoAssetsFromAssets(objects));
    else
        replaceSubcollectionsAtIndexes(indexes, photoAssetCollectionProvidersFromAssetCollections(objects));
}

void QVPhotosAssetCollection::exchangeObjectAtIndex(std::size_t first, std::size_t second) {
    pf::Array& array = containingAssets_ ? assets_ : subcollections_;
    if (first >= array.size() || second >= array.size() || first == second) return;
    const pf::Value former = array[first];
    const pf::Value latter = array[second];
    if (containingAssets_) {
        replaceAssetsAtIndexes(pf::IndexSet(first), pf::Array{latter});
        replaceAssetsAtIndexes(pf::IndexSet(second), pf::Array{former});
    } else {
        replaceSubcollectionsAtIndexes(pf::IndexSet(first), pf::Array{latter});
        replaceSubcollectionsAtIndexes(pf::IndexSet(second), pf::Array{former});
    }
}

// ---- notifying mutations ----

void QVPhotosAssetCollection::insertAssets(const pf::Array& assets, const pf::IndexSet& indexes) {
    if (indexes.empty()) return;
    changeArray("assets", pf::KeyValueChange::Kind::Insertion, indexes,
                [&] { qvPhotosCollectionInsert(assets_, assets, indexes); });
}

void QVPhotosAssetCollection::removeAssetsAtIndexes(const pf::IndexSet& indexes) {
    if (indexes.empty()) return;
    changeArray("assets", pf::KeyValueChange::Kind::Removal, indexes,
                [&] { qvPhotosCollectionRemove(assets_, indexes); });
}

void QVPhotosAssetCollection::replaceAssetsAtIndexes(const pf::IndexSet& indexes, const pf::Array& assets) {
    if (indexes.empty()) return;
    changeArray("assets", pf::KeyValueChange::Kind::Replacement, indexes,
                [&] { qvPhotosCollectionReplace(assets_, assets, indexes); });
}

void QVPhotosAssetCollection::insertSubcollections(const pf::Array& providers, const pf::IndexSet& indexes) {
    if (indexes.empty()) return;
    changeArray("subcollections", pf::KeyValueChange::Kind::Insertion, indexes,
                [&] { qvPhotosCollectionInsert(subcollections_, providers, indexes); });
}

void QVPhotosAssetCollection::removeSubcollectionsAtIndexes(const pf::IndexSet& indexes) {
    if (indexes.empty()) return;
    changeArray("subcollections", pf::KeyValueChange::Kind::Removal, indexes,
                [&] { qvPhotosCollectionRemove(subcollections_, indexes); });
}

void QVPhotosAssetCollection::replaceSubcollectionsAtIndexes(const pf::IndexSet& indexes, const pf::Array& providers) {
    if (indexes.empty()) return;
    changeArray("subcollections", pf::KeyValueChange::Kind::Replacement, indexes,
                [&] { qvPhotosCollectionReplace(subcollections_, providers, indexes); });
}

void QVPhotosAssetCollection::setSubcollections(pf::Array providers) {
    changeValue("subcollections", [&] { subcollections_ = std::move(providers); });
}
