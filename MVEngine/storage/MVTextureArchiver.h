#pragma once

#include <memory>
#include <string>
#include <vector>

#include "MVEngine/storage/MVTextureArchiveType.h"
#include "MVEngine/storage/MVTextureArchiverStorage.h"
#include "platform/foundation/Result.h"

class MVTexture;
class MVTextureMetadata;

// Keeps textures on disk under paths relative to a base directory: for a relative path R, R.plist
// holds the texture's metadata (its dictionary form) and R.mat, R.jpg or R.iz its contents (an IZ
// archive may add R.iz.1, R.iz.2, ...). Contents are written once per generation and kind: the
// storage records which content files hold a generation's contents, and archiving the same
// generation again in the same kind hard-links every file of a recorded archive instead of
// encoding the pixels again. A texture whose contents are one fill colour is stored as metadata
// alone. All operations are synchronous; an instance is used by one thread at a time.
class MVTextureArchiver {
public:
    // Based in the application's Documents folder.
    explicit MVTextureArchiver(std::shared_ptr<MVTextureArchiverStorage> storage);
    MVTextureArchiver(std::shared_ptr<MVTextureArchiverStorage> storage, std::string baseDirectory);

    const std::string& baseDirectory() const { return baseDirectory_; }
    void setBaseDirectory(std::string baseDirectory) { baseDirectory_ = std::move(baseDirectory); }
    const std::shared_ptr<MVTextureArchiverStorage>& storage() const { return storage_; }
    void setStorage(std::shared_ptr<MVTextureArchiverStorage> storage);

    // The texture must have no mipmap levels beyond the base (assertion). An existing metadata
    // or content file is MVErrorCodeFileAlreadyExists; a failed encoding leaves no metadata file
    // and no storage record behind.
    pf::Status archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& relativePath,
                              const MVTextureArchiveType& type);
    pf::Result<std::shared_ptr<MVTexture>> unarchiveFromPath(const std::string& relativePath,
                                                             const MVTextureArchiveType& type);
    // The texture must have the archived size and pixel format (assertions). On success it holds
    // the archived contents and generation identifier; a failure before any pixel was written
    // leaves both as they were.
    pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& relativePath,
                                  const MVTextureArchiveType& type);
    // Removes the metadata and every content file. A missing content file (no fill colour) is
    // MVErrorCodeFileNotFound and removes nothing.
    pf::Status removeArchiveType(const MVTextureArchiveType& type, const std::string& relativePath);
    // Drops recorded paths whose files are gone, and keys with no path left.
    void performStorageMaintenance();

    std::string fullPathFromRelativePath(const std::string& relativePath) const;
    std::string metadataPathForRelativePath(const std::string& relativePath) const;
    std::string contentPathForType(const MVTextureArchiveType& type, const std::string& relativePath) const;
    static std::string storageKeyForTextureMetadata(const MVTextureMetadata& metadata,
                                                    const MVTextureArchiveType& type);
    // The recorded content paths of a key, in their order (empty when none).
    std::vector<std::string> existingArchivesForStorageKey(const std::string& key) const;

private:
    pf::Status storeContentOfTexture(const std::shared_ptr<MVTexture>& texture, const MVTextureMetadata& metadata,
                                     const std::string& relativePath, const MVTextureArchiveType& type);
    bool linkContentPath(const std::string& contentPath, const std::string& key, const MVTextureArchiveType& type);
    pf::Status unarchiveToTexture(const std::shared_ptr<MVTexture>& texture, const std::string& relativePath,
                                  const MVTextureArchiveType& type, const MVTextureMetadata& metadata);
    void removeExistingArchiveInPath(const std::string& contentPath, const std::string& key);
    pf::Status saveMetadata(const MVTextureMetadata& metadata, const std::string& path);
    pf::Result<std::shared_ptr<MVTextureMetadata>> loadMetadataInPath(const std::string& path) const;

    std::shared_ptr<MVTextureArchiverStorage> storage_;
    std::string baseDirectory_;
};
