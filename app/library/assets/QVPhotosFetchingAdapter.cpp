/*
 * Turns fetches and authorization queries into calls on one photo library object. Every method
 * reaches that object through photoLibrary(), which settles on the library at the first call and
 * returns the same one from then on. Results go back to the caller as the library gave them; the
 * adapter stores nothing but the library pointer.
 */
#include "app/library/assets/QVPhotosFetchingAdapter.h"

const std::shared_ptr<pf::PhotoLibrary>& QVPhotosFetchingAdapter::photoLibrary() const {
    // The shared library is looked up only when no library was given, so a library passed to the
    // constructor is never replaced. The lookup waits for the first use, which means that making
    // an adapter does not touch the shared library.
    if (!library_) library_ = pf::PhotoLibrary::sharedPhotoLibrary();
    return library_;
}

pf::PhotoAuthorizationStatus QVPhotosFetchingAdapter::authorizationStatus() const {
    // No status is kept here, so a caller that asks again after a permission prompt puts the
    // question to the library anew.
    return photoLibrary()->authorizationStatus();
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchAssetCollectionsWithType(
    pf::PhotoAssetCollectionType type, pf::PhotoAssetCollectionSubtype subtype,
    const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchAssetCollectionsWithType(type, subtype, options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchAssetCollectionsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    // Identifiers and options are not checked on the way: an empty list or absent options reach
    // the library as they are.
    return photoLibrary()->fetchAssetCollectionsWithLocalIdentifiers(identifiers, options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchTopLevelUserCollectionsWithOptions(
    const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchTopLevelUserCollectionsWithOptions(options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchAssetsWithOptions(
    const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchAssetsWithOptions(options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchAssetsInAssetCollection(
    const std::shared_ptr<pf::PhotoAssetCollection>& collection,
    const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchAssetsInAssetCollection(collection, options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchAssetsWithLocalIdentifiers(
    const std::vector<std::string>& identifiers, const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchAssetsWithLocalIdentifiers(identifiers, options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchKeyAssetsInAssetCollection(
    const std::shared_ptr<pf::PhotoAssetCollection>& collection,
    const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchKeyAssetsInAssetCollection(collection, options);
}

std::shared_ptr<pf::PhotoFetchResult> QVPhotosFetchingAdapter::fetchCollectionsInCollectionList(
    const std::shared_ptr<pf::PhotoCollectionList>& list, const std::shared_ptr<pf::PhotoFetchOptions>& options) const {
    return photoLibrary()->fetchCollectionsInCollectionList(list, options);
}
