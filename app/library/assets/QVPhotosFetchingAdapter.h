/*
 * Declares a fetching interface whose methods are all const and rest on a single library pointer,
 * which may be empty until the first call needs it. No method is virtual, so another library is
 * put in through the constructor and not by overriding a fetch.
 */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/photos/PhotoCollection.h"
#include "platform/photos/PhotoFetchOptions.h"
#include "platform/photos/PhotoFetchResult.h"
#include "platform/photos/PhotoLibrary.h"

// The one door through which the application fetches from the photo library and reads its
// authorization: each call forwards to the library unchanged. Holds the library it was made with
// (the shared library by default).
class QVPhotosFetchingAdapter {
public:
    // Leaves library_ empty; photoLibrary() fills it with the shared library on the first call.
    QVPhotosFetchingAdapter() = default;
    // A null library acts like the default constructor, because photoLibrary() tests only whether
    // the pointer is empty.
    explicit QVPhotosFetchingAdapter(std::shared_ptr<pf::PhotoLibrary> library) : library_(std::move(library)) {}

    // The reference is to the adapter's own member, so a caller that may outlive the adapter must
    // copy the pointer.
    const std::shared_ptr<pf::PhotoLibrary>& photoLibrary() const;

    pf::PhotoAuthorizationStatus authorizationStatus() const;
    std::shared_ptr<pf::PhotoFetchResult> fetchAssetCollectionsWithType(
        pf::PhotoAssetCollectionType type, pf::PhotoAssetCollectionSubtype subtype,
        const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchAssetCollectionsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchTopLevelUserCollectionsWithOptions(
        const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchCollectionsInCollectionList(
        const std::shared_ptr<pf::PhotoCollectionList>& list, const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchAssetsWithOptions(
        const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchAssetsInAssetCollection(
        const std::shared_ptr<pf::PhotoAssetCollection>& collection,
        const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchAssetsWithLocalIdentifiers(
        const std::vector<std::string>& identifiers, const std::shared_ptr<pf::PhotoFetchOptions>& options) const;
    std::shared_ptr<pf::PhotoFetchResult> fetchKeyAssetsInAssetCollection(
        const std::shared_ptr<pf::PhotoAssetCollection>& collection,
        const std::shared_ptr<pf::PhotoFetchOptions>& options) const;

private:
    // Mutable because the const photoLibrary() fills it in on first use.
    mutable std::shared_ptr<pf::PhotoLibrary> library_;
};
