#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoCollection.h"

namespace pf {

// One immutable snapshot of a library: what every fetch and every change report is computed
// from. Objects that did not change between two snapshots are shared by them.
struct PhotoLibraryState {
    std::vector<std::shared_ptr<PhotoAsset>> assets;                    // by creation date, then identifier
    std::vector<std::shared_ptr<PhotoAssetCollection>> albums;          // user albums, by title, then identifier
    std::vector<std::shared_ptr<PhotoCollection>> topLevelCollections;  // albums and folders at the top
    std::vector<std::shared_ptr<PhotoAssetCollection>> smartAlbums;
    std::unordered_map<std::string, std::shared_ptr<PhotoAsset>> assetsByIdentifier;
    std::unordered_map<std::string, std::shared_ptr<PhotoCollection>> collectionsByIdentifier;
    // A user album's assets (identifiers, by creation date) and its folder under the root.
    std::unordered_map<std::string, std::vector<std::string>> albumMembers;
    std::unordered_map<std::string, std::string> albumFolders;

    // The assets of an album (user or smart), by creation date.
    std::vector<std::shared_ptr<PhotoAsset>> assetsInCollection(const PhotoAssetCollection& album) const;
};

}  // namespace pf
