#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/photos/PhotoObject.h"

namespace pf {

enum class PhotoAssetCollectionType : std::int64_t { Album = 1, SmartAlbum = 2, Moment = 3 };

// The subtypes of albums and smart albums, with the platform's numbers.
enum class PhotoAssetCollectionSubtype : std::int64_t {
    AlbumRegular = 2,
    AlbumMyPhotoStream = 100,
    SmartAlbumGeneric = 200,
    SmartAlbumPanoramas = 201,
    SmartAlbumVideos = 202,
    SmartAlbumFavorites = 203,
    SmartAlbumTimelapses = 204,
    SmartAlbumAllHidden = 205,
    SmartAlbumRecentlyAdded = 206,
    SmartAlbumBursts = 207,
    SmartAlbumSlomoVideos = 208,
    SmartAlbumUserLibrary = 209,
    Any = INT64_MAX,
};

// An album or a folder of albums.
class PhotoCollection : public PhotoObject {
public:
    PhotoCollection(std::string localIdentifier, std::string localizedTitle)
        : PhotoObject(std::move(localIdentifier)), localizedTitle_(std::move(localizedTitle)) {}
    const std::string& localizedTitle() const { return localizedTitle_; }
    bool hasSameContent(const PhotoObject& other) const override;

private:
    std::string localizedTitle_;
};

// An album: a folder of the library (a user album) or one of the library's own selections (a smart
// album).
class PhotoAssetCollection : public PhotoCollection {
public:
    PhotoAssetCollection(std::string localIdentifier, std::string localizedTitle, PhotoAssetCollectionType type,
                         PhotoAssetCollectionSubtype subtype)
        : PhotoCollection(std::move(localIdentifier), std::move(localizedTitle)), type_(type), subtype_(subtype) {}
    PhotoAssetCollectionType assetCollectionType() const { return type_; }
    PhotoAssetCollectionSubtype assetCollectionSubtype() const { return subtype_; }
    bool hasSameContent(const PhotoObject& other) const override;
    std::string description() const override;

private:
    PhotoAssetCollectionType type_;
    PhotoAssetCollectionSubtype subtype_;
};

// A folder of albums. A transient list (made by the caller) is not part of the library.
class PhotoCollectionList : public PhotoCollection {
public:
    PhotoCollectionList(std::string localIdentifier, std::string localizedTitle,
                        std::vector<std::shared_ptr<PhotoCollection>> collections)
        : PhotoCollection(std::move(localIdentifier), std::move(localizedTitle)),
          collections_(std::move(collections)) {}
    static std::shared_ptr<PhotoCollectionList> transientCollectionListWithCollections(
        std::vector<std::shared_ptr<PhotoCollection>> collections, std::string title);
    const std::vector<std::shared_ptr<PhotoCollection>>& collections() const { return collections_; }
    bool hasSameContent(const PhotoObject& other) const override;

private:
    std::vector<std::shared_ptr<PhotoCollection>> collections_;
};

}  // namespace pf
