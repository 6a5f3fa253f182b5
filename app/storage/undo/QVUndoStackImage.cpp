/*
 * Turns the images of undo items into files and back. Writing and in-place restoring choose
 * between textures, which go through MVTextureContentsFileArchiver, and objects that implement the
 * archiving or restoring interface. New images are made by one of two shared kinds, which
 * withClassName finds from the class name an item recorded.
 */
#include "app/storage/undo/QVUndoStackImage.h"

#include <filesystem>

#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "MVKit/MVAssert.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/FileManager.h"
#include "platform/runtime/ClassRegistry.h"

namespace {
pf::Error errorForPath(long code, const std::string& message, const std::string& path) {
    pf::Dictionary info{{pf::Error::DescriptionKey, message}, {QVFailingItemKey, path}};
    return pf::Error(QVErrorDomain, code, pf::Value(std::move(info)));
}
}  // namespace

const QVUndoStackImageClass& QVUndoStackImageClass::texture() {
    // Built on first use and kept for the life of the program, so pointers to it stay valid.
    static const QVUndoStackImageClass cls("MVTexture", [](const std::string& path) -> pf::Result<pf::Value> {
        auto texture = MVTextureContentsFileArchiver::createFromFilePath(path);
        if (!texture) {
            // The archiver's error survives as text, beside the path that failed.
            pf::Dictionary info{{pf::Error::DescriptionKey, "The image file could not be loaded"},
                                {QVFailingItemKey, path},
                                {QVUnderlyingErrorKey, texture.error().description()}};
            return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
        }
        return pf::Value(std::move(texture).value());
    });
    return cls;
}

const QVUndoStackImageClass& QVUndoStackImageClass::fileURL() {
    static const QVUndoStackImageClass cls("NSURL", [](const std::string& path) -> pf::Result<pf::Value> {
        std::error_code error;
        // Building the URL string opens nothing, so a missing file has to be noticed here.
        if (!std::filesystem::exists(path, error))
            return errorForPath(QVErrorCodeNotFound, "No file at the path", path);
        return pf::Value(pf::fileURLStringWithPath(path));
    });
    return cls;
}

const QVUndoStackImageClass* QVUndoStackImageClass::withClassName(const std::string& className) {
    // "NSURL" is matched by name before the class registry is asked. Registered subclasses of
    // MVTexture share the texture kind.
    if (className == fileURL().name()) return &fileURL();
    const pf::Class* cls = pf::ClassRegistry::find(className);
    if (cls && cls->isSubclassOf(MVTexture::staticClass())) return &texture();
    return nullptr;
}

bool qv_isUndoStackImage(const pf::Value& value) {
    // The cast looks for the interface on the object itself, so a class qualifies by implementing
    // it, whatever its other bases. A null object is no image.
    auto object = value.asObject();
    return object && (std::dynamic_pointer_cast<MVTexture>(object) ||
                      std::dynamic_pointer_cast<QVUndoStackImageArchiving>(object));
}

pf::Status qv_archiveUndoStackImage(const pf::Value& value, const std::string& path) {
    auto object = value.asObject();
    if (auto texture = std::dynamic_pointer_cast<MVTexture>(object))
        return MVTextureContentsFileArchiver::archiveToFileWithPath(texture, path);
    // Values are expected to have passed qv_isUndoStackImage; others fail the assertion.
    auto archiving = std::dynamic_pointer_cast<QVUndoStackImageArchiving>(object);
    MVParameterAssert(archiving != nullptr, "Given value %s doesn't support archiving", value.description().c_str());
    return archiving->archiveToFileWithPath(path);
}

pf::Status qv_restoreUndoStackImage(const std::shared_ptr<pf::Object>& object, const std::string& path) {
    if (auto texture = std::dynamic_pointer_cast<MVTexture>(object)) {
        MVTextureContentsFileArchiver archiver(path);
        return archiver.unarchiveData({}, texture);
    }
    // Restoring is a separate interface from archiving, so an object that could be written may
    // still be refused here.
    auto restoring = std::dynamic_pointer_cast<QVUndoStackImageRestoring>(object);
    MVParameterAssert(restoring != nullptr, "Given value %s doesn't support restoring",
                      object ? object->description().c_str() : "(null)");
    return restoring->restoreFromFilePath(path);
}
