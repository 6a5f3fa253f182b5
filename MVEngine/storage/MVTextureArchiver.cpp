/*
 * Stores a texture as a metadata plist with a content file beside it, and reads the pair back.
 * Contents already archived are shared by hard links: the storage maps a key, made of the
 * generation identifier and the file extension, to the content paths that hold those pixels.
 * Archiving saves the metadata first and then links or writes the contents; unarchiving loads the
 * metadata first and checks it before touching pixels. A texture whose metadata has a fill color
 * gets no content file and no storage record. Removal and maintenance keep the records in step
 * with the files on disk.
 */
#include "MVEngine/storage/MVTextureArchiver.h"

#include <unistd.h>

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/gpu/MVTextureMetadata.h"
#include "MVEngine/storage/MVImageSource.h"
#include "MVEngine/storage/MVTextureBaseArchiver.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVError.h"
#include "MVKit/MVStringWithFormat.h"
#include "platform/foundation/AppFolders.h"
#include "platform/foundation/PropertyList.h"

namespace fs = std::filesystem;

namespace {

// Looks at the link itself, so a dangling symbolic link counts as existing. If the status cannot
// be read, the answer is false.
bool fileExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

bool hasFillColor(const MVTextureMetadata& metadata) {
    return !metadata.fillColor().isNull();
}

}  // namespace

MVTextureArchiver::MVTextureArchiver(std::shared_ptr<MVTextureArchiverStorage> storage)
    : MVTextureArchiver(std::move(storage), pf::AppFolders::documentsDirectory().string()) {}

MVTextureArchiver::MVTextureArchiver(std::shared_ptr<MVTextureArchiverStorage> storage, std::string baseDirectory)
    : baseDirectory_(std::move(baseDirectory)) {
    // Goes through the setter so that its null check covers construction too; the other methods
    // use storage_ without testing it.
    setStorage(std::move(storage));
}

void MVTextureArchiver::setStorage(std::shared_ptr<MVTextureArchiverStorage> storage) {
    MVParameterAssert(storage);
    storage_ = std::move(storage);
}

std::string MVTextureArchiver::fullPathFromRelativePath(const std::string& relativePath) const {
    // The path must really be relative: with an absolute right-hand side, the / operator drops the
    // base directory.
    return (fs::path(baseDirectory_) / relativePath).string();
}

std::string MVTextureArchiver::metadataPathForRelativePath(const std::string& relativePath) const {
    return fullPathFromRelativePath(relativePath) + ".plist";
}

std::string MVTextureArchiver::contentPathForType(const MVTextureArchiveType& type,
                                                  const std::string& relativePath) const {
    // The extension is appended, never substituted: "a/photo.v2" as JPEG gives "a/photo.v2.jpg"
    // under the base directory, next to "a/photo.v2.plist".
    return fullPathFromRelativePath(relativePath) + "." + type.fileExtension();
}

std::string MVTextureArchiver::storageKeyForTextureMetadata(const MVTextureMetadata& metadata,
                                                            const MVTextureArchiveType& type) {
    // The extension is part of the key because files of different formats cannot stand in for each
    // other: identifier "X" has separate records under "X.jpg" and "X.iz".
    return metadata.generationID().value_or("") + "." + type.fileExtension();
}

// No record gives an empty list. A record of any shape other than an array of strings is a
// programming error and asserts.
std::vector<std::string> MVTextureArchiver::existingArchivesForStorageKey(const std::string& key) const {
    const pf::Value existing = storage_->objectForKey(key);
    if (existing.isNil()) return {};
    MVAssert(existing.isArray(), "[existingArchives isKindOfClass:[NSArray class]]");
    std::vector<std::string> paths;
    for (const auto& archive : existing.array()) {
        MVAssert(archive.isString(), "[archive isKindOfClass:[NSString class]]");
        paths.push_back(archive.string());
    }
    return paths;
}

pf::Status MVTextureArchiver::archiveTexture(const std::shared_ptr<MVTexture>& texture, const std::string& relativePath,
                                             const MVTextureArchiveType& type) {
    MVParameterAssert(texture);
    MVParameterAssert(!texture->maxMipmapLevel());
    const auto metadata = texture->metadata();
    // Comes first, and refuses a path whose metadata file exists, so a second archive under the
    // same name fails before its contents are touched.
    if (auto saved = saveMetadata(*metadata, metadataPathForRelativePath(relativePath)); !saved) return saved;
    // The color in the metadata describes every pixel, so the plist alone is the complete archive.
    if (hasFillColor(*metadata)) return {};
    auto stored = storeContentOfTexture(texture, *metadata, relativePath, type);
    if (!stored) {
        std::error_code ec;
        // Takes back the metadata saved above; left behind, it would describe contents that were
        // not stored and make a retry fail as already existing. The removal's own error is ignored
        // so that the caller gets the original one.
        fs::remove(metadataPathForRelativePath(relativePath), ec);
    }
    return stored;
}

pf::Status MVTextureArchiver::storeContentOfTexture(const std::shared_ptr<MVTexture>& texture,
                                                    const MVTextureMetadata& metadata, const std::string& relativePath,
                                                    const MVTextureArchiveType& type) {
    const std::string key = storageKeyForTextureMetadata(metadata, type);
    const std::string contentPath = contentPathForType(type, relativePath);
    // Tested before linking and writing, so neither can replace the content file of another
    // archive.
    if (fileExists(contentPath)) return mv_errorWithCodePath(MVErrorCodeFileAlreadyExists, contentPath);
    // Linking is tried first because it costs no encoding and no further space for the pixels.
    if (linkContentPath(contentPath, key, type)) return {};
    auto written = type.archiver()->archiveTexture(texture, contentPath);
    if (!written) {
        storage_->removeObjectForKey(key);
        return written;
    }
    // Reached only when no recorded path could be linked, so the record starts afresh with this
    // file as its single source for later links.
    storage_->setObject(pf::Value(pf::Array{pf::Value(contentPath)}), key);
    return {};
}

bool MVTextureArchiver::linkContentPath(const std::string& contentPath, const std::string& key,
                                        const MVTextureArchiveType& type) {
    // Tries the recorded archives in turn until one can be linked in full. False means that the
    // caller has to write the contents itself.
    std::vector<std::string> recorded = existingArchivesForStorageKey(key);
    if (recorded.empty()) return false;
    const auto archiver = type.archiver();
    for (const auto& existing : recorded) {
        // Every file of the recorded archive is linked (the further shards of an IZ archive
        // too), or none: an archive with some files missing could not be read.
        auto files = archiver->filesOfArchiveInPath(existing);
        if (!files) continue;
        std::vector<std::string> made;
        bool linked = true;
        for (const auto& file : files.value()) {
            // The part after the recorded path is carried over: with "/d/a.iz" recorded and
            // "/d/b.iz" wanted, a file "/d/a.iz.1" would be linked as "/d/b.iz.1". The prefix test
            // below ensures that the part cut off really was the recorded path.
            const std::string target = contentPath + file.substr(existing.size());
            // link fails if the target exists, if the source is gone or if the two are on
            // different file systems; it never overwrites.
            if (file.compare(0, existing.size(), existing) != 0 || ::link(file.c_str(), target.c_str()) != 0) {
                linked = false;
                break;
            }
            made.push_back(target);
        }
        if (linked) {
            pf::Array paths;
            for (const auto& path : recorded) paths.push_back(pf::Value(path));
            paths.push_back(pf::Value(contentPath));
            // The new path joins the old ones. Each hard link keeps the data alive by itself, so
            // removing one archive leaves the others readable.
            storage_->setObject(pf::Value(std::move(paths)), key);
            return true;
        }
        // Undoes the links of this attempt, so that the next recorded archive, or the caller's
        // write, finds the target names free.
        for (const auto& file : made) ::unlink(file.c_str());
    }
    return false;
}

pf::Result<std::shared_ptr<MVTexture>> MVTextureArchiver::unarchiveFromPath(const std::string& relativePath,
                                                                            const MVTextureArchiveType& type) {
    auto metadata = loadMetadataInPath(metadataPathForRelativePath(relativePath));
    if (!metadata) return metadata.error();
    // The metadata is outside data: before a texture of its size is allocated, the size must be
    // one an image can have and the contents must be able to fill it.
    const cv::Size2d size = metadata.value()->size();
    // Multiplied as doubles, so huge stored dimensions cannot overflow an integer and slip under
    // the limit.
    if (size.width * size.height > static_cast<double>(MVImageSource::MaximalPixelCount))
        return mv_errorWithCodePath(MVErrorCodeFileReadFailed, metadataPathForRelativePath(relativePath));
    if (!hasFillColor(*metadata.value()))
        if (auto fits = type.archiver()->verifyArchiveInPath(
                contentPathForType(type, relativePath), static_cast<int>(size.width), static_cast<int>(size.height),
                *metadata.value()->pixelFormat());
            !fits)
            return fits.error();
    auto texture = MVTexture::textureWithMetadata(metadata.value());
    // Uses the overload that takes the metadata already loaded, so the plist is not read twice. On
    // failure the new texture is simply dropped.
    if (auto status = unarchiveToTexture(texture, relativePath, type, *metadata.value()); !status)
        return status.error();
    return texture;
}

pf::Status MVTextureArchiver::unarchiveToTexture(const std::shared_ptr<MVTexture>& texture,
                                                 const std::string& relativePath, const MVTextureArchiveType& type) {
    MVParameterAssert(texture);
    MVParameterAssert(!texture->maxMipmapLevel());
    const std::string metadataPath = metadataPathForRelativePath(relativePath);
    auto metadata = loadMetadataInPath(metadataPath);
    if (!metadata) return metadata.error();
    // The archive is outside data: one of another size or format is a read error, and the texture
    // is left as it was.
    const MVTextureMetadata& stored = *metadata.value();
    // The presence of the pixel format is tested before it is dereferenced. Passing this check
    // also establishes what the overload below asserts.
    if (texture->size() != stored.size() || !stored.pixelFormat() || texture->pixelFormat() != *stored.pixelFormat()) {
        pf::Dictionary info{{pf::Value(MVFilePathErrorKey), pf::Value(metadataPath)},
                            {pf::Value(MVErrorDescriptionKey),
                             pf::Value(MVStringWithFormat("Archive of size (%g, %g) does not fit a texture of size "
                                                          "(%g, %g) and its pixel format",
                                                          stored.size().width, stored.size().height,
                                                          texture->size().width, texture->size().height))}};
        return mv_errorWithCode(MVErrorCodeFileReadFailed, pf::Value(std::move(info)));
    }
    return unarchiveToTexture(texture, relativePath, type, stored);
}

// Shared end of both ways in. The callers must have matched size and pixel format already: a
// mismatch here is an assertion, not a returned error.
pf::Status MVTextureArchiver::unarchiveToTexture(const std::shared_ptr<MVTexture>& texture,
                                                 const std::string& relativePath, const MVTextureArchiveType& type,
                                                 const MVTextureMetadata& metadata) {
    MVParameterAssert(texture->size() == metadata.size());
    MVParameterAssert(metadata.pixelFormat() && texture->pixelFormat() == *metadata.pixelFormat());
    // The archived identifier is given only once the contents are in: a failure before any pixel
    // is written leaves the texture's identifier naming its unchanged contents, and one after
    // leaves the new identifier that the write gave.
    if (hasFillColor(metadata)) {
        texture->clearWithColor(metadata.fillColor());
    } else {
        auto read = type.archiver()->unarchiveToTexture(texture, contentPathForType(type, relativePath));
        if (!read) return read;
    }
    if (metadata.generationID()) texture->setGenerationID(*metadata.generationID());
    return {};
}

pf::Status MVTextureArchiver::removeArchiveType(const MVTextureArchiveType& type, const std::string& relativePath) {
    MVParameterAssert(!relativePath.empty());
    const std::string contentPath = contentPathForType(type, relativePath);
    const std::string metadataPath = metadataPathForRelativePath(relativePath);
    // Needed before anything is deleted: it tells whether a content file belongs to the archive,
    // and it holds the identifier for the storage key.
    auto metadata = loadMetadataInPath(metadataPath);
    if (!metadata) return metadata.error();
    const bool fill = hasFillColor(*metadata.value());
    // Returns with the metadata file still in place, so nothing has changed when the contents are
    // not found.
    if (!fill && !fileExists(contentPath)) return mv_errorWithCodePath(MVErrorCodeFileNotFound, contentPath);

    // Errors are collected instead of returned at once, so a failure to remove one file does not
    // stop the other removal or the update of the record.
    std::vector<pf::Error> errors;
    if (::unlink(metadataPath.c_str()) != 0)
        errors.push_back(
            mv_errorWithCodePathUnderlyingError(MVErrorCodeFileRemovalFailed, metadataPath, mv_errorWithSystemError()));
    if (!fill)
        if (auto removed = type.archiver()->removeArchiveInPath(contentPath); !removed)
            errors.push_back(removed.error());
    removeExistingArchiveInPath(contentPath, storageKeyForTextureMetadata(*metadata.value(), type));
    if (!errors.empty()) return mv_errorWithCodeUnderlyingErrors(MVErrorCodeFileRemovalFailed, errors);
    return {};
}

// Takes one path out of the record. With "a.jpg" and "b.jpg" recorded, removing the first leaves
// "b.jpg"; removing that too deletes the key, so no empty array is stored. Paths are compared as
// strings and must be spelled as they were when recorded.
void MVTextureArchiver::removeExistingArchiveInPath(const std::string& contentPath, const std::string& key) {
    std::vector<std::string> recorded = existingArchivesForStorageKey(key);
    pf::Array kept;
    for (const auto& path : recorded)
        if (path != contentPath) kept.push_back(pf::Value(path));
    if (kept.empty())
        storage_->removeObjectForKey(key);
    else
        storage_->setObject(pf::Value(std::move(kept)), key);
}

// Drops recorded paths whose file no longer exists, such as those deleted by other means than
// removeArchiveType. Until it runs, linkContentPath passes over such paths, since link fails for
// them. Each recorded path costs one file-system query.
void MVTextureArchiver::performStorageMaintenance() {
    for (const auto& key : storage_->allKeys()) {
        pf::Array kept;
        for (const auto& path : existingArchivesForStorageKey(key))
            if (fileExists(path)) kept.push_back(pf::Value(path));
        if (kept.empty())
            storage_->removeObjectForKey(key);
        else
            storage_->setObject(pf::Value(std::move(kept)), key);
    }
}

pf::Status MVTextureArchiver::saveMetadata(const MVTextureMetadata& metadata, const std::string& path) {
    MVParameterAssert(!path.empty());
    // Metadata is never overwritten; archiveTexture relies on this to protect an existing archive.
    if (fileExists(path)) return mv_errorWithCodePath(MVErrorCodeFileAlreadyExists, path);
    const pf::Value dictionary = metadata.dictionaryValue();
    if (!dictionary.isDictionary()) return mv_errorWithCode(MVErrorCodeFileWriteFailed);
    if (auto written = pf::PropertyList::writeFile(dictionary, path, pf::PropertyList::Format::Xml); !written)
        return mv_errorWithCodeUnderlyingError(MVErrorCodeFileWriteFailed, written.error());
    return {};
}

pf::Result<std::shared_ptr<MVTextureMetadata>> MVTextureArchiver::loadMetadataInPath(const std::string& path) const {
    MVParameterAssert(!path.empty());
    // Checked separately so that an absent archive is reported as not found, while a file that is
    // unreadable, holds no dictionary or is refused by MVTextureMetadata is a read failure.
    if (!fileExists(path)) return mv_errorWithCodePath(MVErrorCodeFileNotFound, path);
    auto dictionary = pf::PropertyList::readFile(path);
    if (!dictionary || !dictionary->isDictionary()) return mv_errorWithCodePath(MVErrorCodeFileReadFailed, path);
    auto metadata = MVTextureMetadata::metadataWithDictionary(*dictionary);
    if (!metadata) return mv_errorWithCodeUnderlyingError(MVErrorCodeFileReadFailed, metadata.error());
    return metadata;
}
