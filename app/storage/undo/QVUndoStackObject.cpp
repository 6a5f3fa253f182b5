/*
 * Stores one undo item: images go to files in the stack's folder, while plain entries stay in
 * memory with the maps from image name to class name and file name. initWithDictionary splits and
 * writes an item, and decompressWithTargets joins the plain entries with the images asked for. The
 * file name map ties these together: reading, removeObjectFiles and the didLoad check all work
 * from it.
 */
#include "app/storage/undo/QVUndoStackObject.h"

#include <filesystem>

#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/foundation/localization/QVError.h"

namespace fs = std::filesystem;

namespace {
pf::Error damaged(const std::string& what) {
    return qv_errorWithCode(QVErrorCodeInvalidData, what);
}
}  // namespace

// Empty when the path is absent or does not resolve. Joined with a file name, that would give a
// path relative to the working directory, so initWithDictionary refuses it before writing.
std::string QVUndoStackObject::folder() const {
    return path() ? path()->path().value_or(std::string()) : std::string();
}

// The writer used when the caller gives none; it answers the size of the written file. A size that
// cannot be read counts as 0, because the image itself is already stored.
pf::Result<std::uint64_t> QVUndoStackObject::archiveImage(const std::string&, const pf::Value& image,
                                                           const std::string& filePath) {
    if (auto written = qv_archiveUndoStackImage(image, filePath); !written) return written.error();
    std::error_code error;
    const auto bytes = fs::file_size(filePath, error);
    if (error) {
        MVLogError("Error fetching file attributes for file: %s", filePath.c_str());
        return std::uint64_t{0};
    }
    return static_cast<std::uint64_t>(bytes);
}

pf::Result<std::shared_ptr<QVUndoStackObject>> QVUndoStackObject::initWithDictionary(const pf::Dictionary& item,
                                                                                     std::shared_ptr<QVFilePath> path,
                                                                                     std::string identifier) {
    return initWithDictionary(item, std::move(path), std::move(identifier), &QVUndoStackObject::archiveImage);
}

pf::Result<std::shared_ptr<QVUndoStackObject>> QVUndoStackObject::initWithDictionary(const pf::Dictionary& item,
                                                                                     std::shared_ptr<QVFilePath> path,
                                                                                     std::string identifier,
                                                                                     const ImageWriter& writer) {
    auto object = std::make_shared<QVUndoStackObject>();
    object->setPath(std::move(path));
    object->setIdentifier(std::move(identifier));
    // The first pass only sorts the entries: an image leaves its class name, which
    // imageNameToClass needs later to choose a kind, and the rest is kept as it is. No file is
    // written before the folder is known.
    pf::Dictionary classNames, plain, fileNames;
    for (const auto& [name, value] : item) {
        if (qv_isUndoStackImage(value))
            classNames.set(name, value.asObject()->objectClass().name());
        else
            plain.set(name, value);
    }
    object->setImageNameToClassName(classNames);
    object->setDataWithoutImages(plain);

    const std::string folder = object->folder();
    if (folder.empty()) return damaged("The undo stack has no folder inside its standard folder");
    std::uint64_t size = 0;
    for (const auto& [name, value] : item) {
        if (!qv_isUndoStackImage(value)) continue;
        MVParameterAssert(name.isString(), "Image names must be strings, got %s", name.description().c_str());
        // The name must begin with the identifier and "_", or didLoad would reject the item when
        // it is read back.
        const std::string fileName = object->fileNameForTextureName(name.string());
        const std::string filePath = (fs::path(folder) / fileName).string();
        auto written = writer(name.string(), value, filePath);
        if (!written) {
            // A failed write undoes the whole item: the finished images are deleted, then the file
            // that failed, each with the ".plist" that may lie beside it. Deletion errors are
            // ignored so that the caller gets the write error.
            for (const auto& [_, done] : fileNames) {
                std::error_code ignored;
                fs::remove(fs::path(folder) / done.string(), ignored);
                fs::remove(fs::path(folder) / (done.string() + ".plist"), ignored);
            }
            std::error_code ignored;
            fs::remove(filePath, ignored);
            fs::remove(filePath + ".plist", ignored);
            return written.error();
        }
        // Recorded only after a successful write, so the cleanup above walks finished files only.
        // Writers answering 100 and 250 bytes give a size of 350.
        fileNames.set(name, fileName);
        size += *written;
    }
    object->setImageNameToFileName(fileNames);
    object->setSizeOnDisk(size);
    return object;
}

// The targets decide which images are read: an image without a target is absent from the result,
// and a target whose name has no file is skipped. The first failed read ends the call with its
// error.
pf::Result<pf::Dictionary> QVUndoStackObject::decompressWithTargets(const QVUndoStackTargets& targets) const {
    pf::Dictionary result = dataWithoutImages();
    for (const auto& [name, target] : targets) {
        const pf::Value& fileName = imageNameToFileName().get(name);
        if (!fileName.isString()) continue;
        const std::string filePath = (fs::path(folder()) / fileName.string()).string();
        if (target.imageClass) {
            auto made = target.imageClass->createFromFilePath(filePath);
            if (!made) return made.error();
            result.set(name, std::move(made).value());
        } else {
            // The existing object is refilled and then placed in the result itself, so the caller
            // gets back the same object it passed in.
            if (auto restored = qv_restoreUndoStackImage(target.object, filePath); !restored) return restored.error();
            result.set(name, pf::Value(target.object));
        }
    }
    return result;
}

// Builds a target that makes a new image for each recorded class name of a known kind. Names of
// other classes are left out, so decompressEntireObject returns the item without those images.
QVUndoStackTargets QVUndoStackObject::imageNameToClass() const {
    QVUndoStackTargets targets;
    for (const auto& [name, className] : imageNameToClassName()) {
        if (!name.isString() || !className.isString()) continue;
        if (const auto* cls = QVUndoStackImageClass::withClassName(className.string()))
            targets.emplace_back(name.string(), QVUndoStackTarget::ofClass(*cls));
    }
    return targets;
}

pf::Result<pf::Dictionary> QVUndoStackObject::decompressEntireObject() const {
    return decompressWithTargets(imageNameToClass());
}

// Lists the folder once and matches every recorded file name against that list. Failed deletions
// are collected, so the remaining files are still tried.
pf::Status QVUndoStackObject::removeObjectFiles() {
    const std::string dir = folder();
    std::error_code error;
    std::vector<std::string> entries;
    for (fs::directory_iterator it(dir, error), end; !error && it != end; it.increment(error))
        entries.push_back(it->path().filename().string());
    if (error || dir.empty())
        return pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                         pf::Value(pf::Dictionary{{pf::Error::DescriptionKey, "Listing the undo folder failed"},
                                                  {QVFailingItemKey, dir}}));
    std::vector<pf::Error> failures;
    for (const auto& [_, fileName] : imageNameToFileName()) {
        if (!fileName.isString()) continue;
        for (auto it = entries.begin(); it != entries.end();) {
            // Tests whether the entry starts with the recorded name, which also catches what is
            // kept beside the image: "2_a" matches "2_a" and "2_a.plist".
            if (it->rfind(fileName.string(), 0) != 0) {
                ++it;
                continue;
            }
            std::error_code removal;
            fs::remove(fs::path(dir) / *it, removal);
            if (removal) failures.push_back(qv_errorWithCode(QVErrorCodeRemovalFailed, removal.message() + ": " + *it));
            // Taken off the list whether or not the deletion worked, so no entry is tried twice.
            it = entries.erase(it);
        }
    }
    // The names are forgotten even after a failed deletion, so a later call finds no files to
    // remove and ownsFileNamed no longer claims them.
    setImageNameToFileName({});
    if (!failures.empty()) return qv_errorWithCodeUnderlyingErrors(QVErrorCodeRemovalFailed, failures);
    return {};
}

// Checks a decoded item before its file names are used, since they are joined to the folder for
// reading and deleting.
pf::Status QVUndoStackObject::didLoad() {
    if (identifier().empty()) return damaged("A stored undo item has no identifier");
    if (!path()) return damaged("A stored undo item has no folder");
    const std::string prefix = identifier() + "_";
    for (const auto& [name, fileName] : imageNameToFileName()) {
        if (!name.isString() || !fileName.isString()) return damaged("A stored undo item names a file by no string");
        const std::string& file = fileName.string();
        // For identifier "2" the prefix is "2_": "2_a" passes, while "12_a" and "2.1_a" belong to
        // other items. A slash is refused because it would lead out of the folder's top level,
        // where removeObjectFiles looks.
        if (file.rfind(prefix, 0) != 0 || file.find('/') != std::string::npos || file == "." || file == "..")
            return damaged("A stored undo item names a file that is not its own: " + file);
    }
    return {};
}
