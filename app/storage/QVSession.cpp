/*
 * Joins a project's editing steps to the texture shown on the main screen. An edit is pushed into
 * the project first, then copied to or adopted as the main screen texture, and last the project is
 * filed in the saved or unsaved collection. Undo and redo go to the project and take over the
 * texture it returns. The unedited texture and the metadata loaded with it serve as long as the
 * project has nothing of its own to offer.
 */
#include "app/storage/QVSession.h"

#include "MVEngine/gpu/MVTexture.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/storage/QVKeyProjects.h"
#include "app/storage/QVProject.h"
#include "app/storage/QVSavedProjects.h"
#include "app/storage/QVUnsavedProjects.h"

namespace {
// The one sizer shared by all sessions. Returning a reference to the static lets setMetadataSizer
// replace it in place.
QVSession::MetadataSizer& sizer() {
    // Until the image metadata is wired in, a dictionary carries the pixel size under the keys of
    // the EXIF pixel dimensions.
    static QVSession::MetadataSizer current = [](const pf::Value& metadata, cv::Size size) {
        // Metadata that is not a dictionary is replaced by a new one holding just the size; for a
        // 4000 by 3000 image that is PixelWidth 4000 and PixelHeight 3000.
        pf::Dictionary sizedMetadata = metadata.isDictionary() ? metadata.dictionary() : pf::Dictionary{};
        sizedMetadata.set("PixelWidth", size.width);
        sizedMetadata.set("PixelHeight", size.height);
        return pf::Value(std::move(sizedMetadata));
    };
    return current;
}
cv::Size pixelSize(const MVTexture& texture) {
    return {static_cast<int>(texture.size().width), static_cast<int>(texture.size().height)};
}
}  // namespace

void QVSession::setMetadataSizer(MetadataSizer newSizer) {
    sizer() = std::move(newSizer);
}

pf::Value QVSession::sized(const pf::Value& metadata, cv::Size size) {
    return sizer()(metadata, size);
}

std::shared_ptr<QVSession> QVSession::initWithProject(std::shared_ptr<QVProject> project,
                                                      std::shared_ptr<MVTexture> uneditedTexture,
                                                      std::shared_ptr<MVTexture> mainScreenTexture, pf::Value metadata,
                                                      std::shared_ptr<QVSavedProjects> savedProjects,
                                                      std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                                      std::shared_ptr<QVKeyProjects> keyProjects) {
    auto session = std::make_shared<QVSession>();
    session->project_ = std::move(project);
    session->uneditedTexture_ = std::move(uneditedTexture);
    session->mainScreenTexture_ = std::move(mainScreenTexture);
    session->loadedMetadata_ = std::move(metadata);
    session->savedProjects_ = std::move(savedProjects);
    session->unsavedProjects_ = std::move(unsavedProjects);
    session->keyProjects_ = std::move(keyProjects);
    return session;
}

pf::Result<std::shared_ptr<QVSession>> QVSession::sessionWithEditedProject(
    std::shared_ptr<QVProject> project, std::shared_ptr<QVSavedProjects> savedProjects,
    std::shared_ptr<QVUnsavedProjects> unsavedProjects, std::shared_ptr<QVKeyProjects> keyProjects) {
    auto unedited = project->uneditedImage();
    if (!unedited) return unedited.error();
    auto edited = project->editedImage();
    if (!edited) return edited.error();
    // Read before the call below moves the project away.
    auto metadata = project->metadata();
    return initWithProject(std::move(project), *unedited, *edited, std::move(metadata), std::move(savedProjects),
                           std::move(unsavedProjects), std::move(keyProjects));
}

pf::Value QVSession::metadata() const {
    // Metadata stored with the project wins; the loaded metadata covers a project that has none.
    auto stored = project_->metadata();
    return stored.isNil() ? loadedMetadata_ : stored;
}

bool QVSession::canUndo() const {
    return project_->canUndo();
}
bool QVSession::canRedo() const {
    return project_->canRedo();
}

pf::Status QVSession::pushEdit(const std::shared_ptr<MVTexture>& texture, const std::string& description) {
    MVParameterAssert(texture != nullptr, "texture");
    // Taken before the pushes below, which change what the project reports.
    const bool firstEdit = !project_->hasEdits();
    // A project without steps first records the unedited image, with no description, so its first
    // edit makes two pushes: the starting image and then the edited one.
    if (project_->editingSteps() == 0) {
        auto pushed =
            project_->pushEdit(uneditedTexture_, std::nullopt, sized(loadedMetadata_, pixelSize(*uneditedTexture_)));
        if (!pushed) {
            canRestoreEditedImage_ = false;
            return pushed;
        }
    }
    // metadata() is read again here, after the starting image may have been pushed, and the size
    // written into it is that of the new texture.
    auto pushed = project_->pushEdit(texture, description, sized(metadata(), pixelSize(*texture)));
    if (!pushed) {
        // The flag goes down on either failed push and comes back up only when an edit has gone
        // through completely.
        canRestoreEditedImage_ = false;
        return pushed;
    }
    if (firstEdit) keyProjects_->setKeyProject(project_, project_->sourceAsset());
    // With equal sizes the pixels are copied into the existing texture, so whoever holds it sees
    // the new image. A different size, or no texture yet, makes the session adopt the one passed
    // in.
    if (mainScreenTexture_ && mainScreenTexture_->size() == texture->size())
        texture->cloneTo(mainScreenTexture_);
    else
        mainScreenTexture_ = texture;
    // A project already among the saved ones stays there; any other is pushed onto the unsaved
    // ones.
    pf::Status filed = savedProjects_->contains(*project_) ? savedProjects_->addProject(project_)
                                                           : unsavedProjects_->pushProject(project_);
    // The edit is already in the project at this point, so a filing failure is logged and the push
    // still succeeds.
    if (!filed) MVLogError("Failed filing the project: %s", filed.error().debugDescription().c_str());
    canRestoreEditedImage_ = true;
    return {};
}

pf::Status QVSession::moved(pf::Result<std::shared_ptr<MVTexture>> texture) {
    if (!texture) return texture.error();
    // A successful move without a texture leaves the main screen texture as it was.
    if (*texture) mainScreenTexture_ = *texture;
    return {};
}

pf::Status QVSession::undoEdit() {
    // With nothing to undo the call succeeds and changes nothing; redoEdit treats its own case the
    // same way.
    if (!canUndo()) return {};
    return moved(project_->undoEdit());
}

pf::Status QVSession::redoEdit() {
    if (!canRedo()) return {};
    return moved(project_->redoEdit());
}

pf::Status QVSession::restoreEditedImageToTarget(const std::shared_ptr<MVTexture>& target) {
    MVParameterAssert(target != nullptr, "target");
    // With edits the project fills the target itself; without them the edited image is the
    // unedited texture.
    if (project_->hasEdits()) return project_->editedImageWithTarget(target);
    uneditedTexture_->cloneTo(target);
    return {};
}
