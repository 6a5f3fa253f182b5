#pragma once

#include <string>

#include "app/storage/undo/QVUndoStackImage.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// An image file that an undo-stack item takes over: archiving moves the file into the item's
// place (never over an existing file) instead of copying it.
class QVTemporaryImageFile : public pf::Object, public QVUndoStackImageArchiving {
    PF_CLASS(QVTemporaryImageFile, pf::Object)
public:
    QVTemporaryImageFile() = default;
    explicit QVTemporaryImageFile(std::string path) : path_(std::move(path)) {}

    const std::string& path() const { return path_; }
    // Something that is no folder is at the path.
    bool fileExists() const;
    pf::Status archiveToFileWithPath(const std::string& path) override;

private:
    std::string path_;
};
