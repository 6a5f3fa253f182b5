#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"

namespace pf {
class Object;
}

// An image of an undo-stack item writes itself into the item's file.
class QVUndoStackImageArchiving {
public:
    virtual ~QVUndoStackImageArchiving() = default;
    virtual pf::Status archiveToFileWithPath(const std::string& path) = 0;
};

// An existing image refills itself from an item's file.
class QVUndoStackImageRestoring {
public:
    virtual ~QVUndoStackImageRestoring() = default;
    virtual pf::Status restoreFromFilePath(const std::string& path) = 0;
};

// A kind of image that makes new images from items' files, found by the class name an item
// recorded. Textures (every texture class: the stored pixel format picks the kind again) and file
// URLs (the file's "file://" URL string, for readers that open the file themselves).
class QVUndoStackImageClass {
public:
    using Create = std::function<pf::Result<pf::Value>(const std::string& path)>;
    QVUndoStackImageClass(std::string name, Create create) : name_(std::move(name)), create_(std::move(create)) {}

    const std::string& name() const { return name_; }
    pf::Result<pf::Value> createFromFilePath(const std::string& path) const { return create_(path); }

    static const QVUndoStackImageClass& texture();
    static const QVUndoStackImageClass& fileURL();
    // The kind that restores objects of the named class; nothing for a name of no such kind.
    static const QVUndoStackImageClass* withClassName(const std::string& className);

private:
    std::string name_;
    Create create_;
};

// What one image of an item is read back into: a new image of a kind, or an existing object
// refilled in place.
struct QVUndoStackTarget {
    const QVUndoStackImageClass* imageClass = nullptr;
    std::shared_ptr<pf::Object> object;

    static QVUndoStackTarget ofClass(const QVUndoStackImageClass& imageClass) { return {&imageClass, nullptr}; }
    static QVUndoStackTarget into(std::shared_ptr<pf::Object> object) { return {nullptr, std::move(object)}; }
};
using QVUndoStackTargets = std::vector<std::pair<std::string, QVUndoStackTarget>>;

// Images of items are values holding an object that archives itself, or a texture.
bool qv_isUndoStackImage(const pf::Value& value);
pf::Status qv_archiveUndoStackImage(const pf::Value& value, const std::string& path);
// Restores `object` in place; objects that cannot be restored raise "Given value %@ doesn't support restoring".
pf::Status qv_restoreUndoStackImage(const std::shared_ptr<pf::Object>& object, const std::string& path);
