#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/library/assets/QVFilePath.h"
#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

// One stored item of an undo stack: its images as files in the stack's folder, named
// "<identifier>_<name>.jpg" (with "<file>.plist" beside non-byte textures), and its other entries
// kept in the stored form. Stored by its six fields; a stored item whose file names leave the
// folder or do not belong to its identifier fails to load.
class QVUndoStackObject : public pf::Model {
    PF_CLASS(QVUndoStackObject, pf::Model)
public:
    PF_PROPERTY(pf::Dictionary, dataWithoutImages, DataWithoutImages)
    PF_PROPERTY(pf::Dictionary, imageNameToFileName, ImageNameToFileName)
    PF_PROPERTY(pf::Dictionary, imageNameToClassName, ImageNameToClassName)
    PF_PROPERTY(std::shared_ptr<QVFilePath>, path, Path)
    PF_PROPERTY(std::string, identifier, Identifier)
    PF_PROPERTY(std::uint64_t, sizeOnDisk, SizeOnDisk, 0)

    // Writes the item's images into the folder. On failure the files this item wrote are removed
    // again, so a failed item leaves the folder as it found it.
    static pf::Result<std::shared_ptr<QVUndoStackObject>> initWithDictionary(const pf::Dictionary& item,
                                                                             std::shared_ptr<QVFilePath> path,
                                                                             std::string identifier);
    // Writes one image of an item into the file at the path and answers the bytes the file takes.
    using ImageWriter = std::function<pf::Result<std::uint64_t>(const std::string& name, const pf::Value& image,
                                                                const std::string& filePath)>;
    // The same with the item's own writer for its images (a writer may leave the writing to finish
    // later; the item's file names are the same).
    static pf::Result<std::shared_ptr<QVUndoStackObject>> initWithDictionary(const pf::Dictionary& item,
                                                                             std::shared_ptr<QVFilePath> path,
                                                                             std::string identifier,
                                                                             const ImageWriter& writer);
    // The undo stack's own writer: the image archives itself, and the file's size is counted.
    static pf::Result<std::uint64_t> archiveImage(const std::string& name, const pf::Value& image,
                                                  const std::string& filePath);

    // The plain entries plus each image named in the targets that the item has; names the item
    // lacks are skipped. An empty target list reads no file.
    pf::Result<pf::Dictionary> decompressWithTargets(const QVUndoStackTargets& targets) const;
    // Every image as a new object of its recorded kind.
    pf::Result<pf::Dictionary> decompressEntireObject() const;
    QVUndoStackTargets imageNameToClass() const;
    // Deletes every file that belongs to the item's images; the file names are forgotten whatever
    // failed. Code 8 lists the failures.
    pf::Status removeObjectFiles();

    std::string fileNameForTextureName(const std::string& name) const { return identifier() + "_" + name + ".jpg"; }

    pf::Status didLoad() override;

private:
    std::string folder() const;
};
