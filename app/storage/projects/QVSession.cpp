/*
 * Opens a photo or a project for editing and carries its edits between the screen's texture and
 * the project's stored history. A project with edits opens from its stored images; anything else
 * is loaded and uploaded first. An edit may be encoded ahead by prepareEdit and is then stored by
 * pushEdit, or it is held by keepEditInMemory. While memory steps exist, undo, redo and restore
 * work on them and leave the project's history alone, until a push succeeds and drops them.
 */
#include "app/storage/projects/QVSession.h"

#include "MVEngine/gpu/MVGLContext.h"
#include "MVEngine/gpu/MVGLSync.h"
#include "MVEngine/gpu/MVGPUQueue.h"
#include "MVEngine/gpu/MVTexture.h"
#include "MVEngine/storage/MVImage.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "MVKit/MVAssert.h"
#include "MVKit/MVLogger.h"
#include "app/export/QVImageMetadata.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/assets/QVAssetLoading.h"
#include "app/library/requests/QVImageRequestOperation.h"
#include "app/storage/projects/QVKeyProjects.h"
#include "app/storage/projects/QVProject.h"
#include "app/storage/projects/QVSavedProjects.h"
#include "app/storage/projects/QVSessionMemorySteps.h"
#include "app/storage/projects/QVUnsavedProjects.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Injector.h"

namespace {
cv::Size pixelSize(const MVTexture& texture) {
    return {static_cast<int>(texture.size().width), static_cast<int>(texture.size().height)};
}
}  // namespace

// A photo of 4000 by 3000 marked as rotated a quarter turn is held upright as 3000 by 4000, and
// the record must say exactly that. With the old orientation left in, a reader that honours it
// would turn the pixels a second time.
pf::Value QVSession::sized(const pf::Value& metadata, cv::Size size) {
    // Steps hold upright pixels: the record says so, then takes the step's own size.
    auto record = QVMutableImageMetadata::metadataWithMetadataDictionary(metadata);
    record->setOrientation(QVImageOrientation(QVImageOrientationUp));
    record->setSize(pf::Size{static_cast<double>(size.width), static_cast<double>(size.height)});
    return record->data();
}

void QVSession::describe(pf::ClassDescription<QVSession>& d) {
    d.property("project", &QVSession::project)
        .property("canUndo", &QVSession::canUndo)
        .property("canRedo", &QVSession::canRedo)
        .property("hasEdits", &QVSession::hasEdits);
}

// Needs a session already owned by a shared pointer, because of shared_from_this; that is why
// initWithProject calls it after make_shared and not the constructor. The block holds the session
// weakly, since the session itself holds the observation and a strong pointer would keep it alive.
void QVSession::observeProject() {
    if (!project_) return;
    // The project's history changes only with its version; each change is told as a change of the
    // three keys that follow it.
    std::weak_ptr<QVSession> weakSelf = std::static_pointer_cast<QVSession>(shared_from_this());
    projectObservation_ =
        project_->observe("version", pf::ObservingOptions::None, [weakSelf](const pf::KeyValueChange&) {
            if (auto self = weakSelf.lock()) self->announceHistoryChange();
        });
}

void QVSession::announceHistoryChange() {
    // The three values are computed from the project and the memory steps, so the change block has
    // nothing to set and the call serves only to tell observers.
    for (const char* key : {"canUndo", "canRedo", "hasEdits"}) changeValue(key, [] {});
}

bool QVSession::hasEdits() const {
    // The memory steps start with the picture they were based on, so a count of 1 means no edit
    // yet; a base and two edits count 3. Edits stored earlier in the project count as well.
    return (memorySteps_ && memorySteps_->count() > 1) || (project_ && project_->hasEdits());
}

// Accepts a project or a plain asset, which is wrapped in a new project. When the stored images
// decide the outcome, success or failure is called before this returns and the result is null; a
// caller must not take null for an error. Otherwise the loading operation is returned.
std::shared_ptr<QVImageRequestOperation> QVSession::sessionWithAsset(const std::shared_ptr<pf::Object>& asset,
                                                                     SessionSuccess success, SessionFailure failure,
                                                                     std::function<void(double)> progress,
                                                                     std::shared_ptr<QVSavedProjects> savedProjects,
                                                                     std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                                                     std::shared_ptr<QVKeyProjects> keyProjects) {
    MVParameterAssert(success != nullptr, "success");
    MVParameterAssert(failure != nullptr, "failure");
    auto project = std::dynamic_pointer_cast<QVProject>(asset);
    if (!project) project = QVProject::initWithSourceAsset(asset);
    if (project->hasEdits()) {
        // The stores are passed as copies, because the path for a new project below still needs
        // them.
        auto session = sessionWithEditedProject(project, savedProjects, unsavedProjects, keyProjects);
        if (session) {
            success(*session);
            return nullptr;
        }
        // A history none of whose steps could be read is gone: the photo opens as it is.
        if (project->undoStack()) {
            // The history is still there although it could not be opened, so the error is
            // reported; opening the plain photo here would pass over the project's edits.
            failure(session.error());
            return nullptr;
        }
    }
    return sessionWithNewProject(std::move(project), std::move(success), std::move(failure), std::move(progress),
                                 std::move(savedProjects), std::move(unsavedProjects), std::move(keyProjects));
}

std::shared_ptr<QVImageRequestOperation> QVSession::sessionWithNewProject(
    std::shared_ptr<QVProject> project, SessionSuccess success, SessionFailure failure,
    std::function<void(double)> progress, std::shared_ptr<QVSavedProjects> savedProjects,
    std::shared_ptr<QVUnsavedProjects> unsavedProjects, std::shared_ptr<QVKeyProjects> keyProjects) {
    auto loaded = [project, success, failure, savedProjects, unsavedProjects, keyProjects](
                      std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
        auto decodingFailed = [failure] {
            if (failure) failure(qv_errorWithCode(QVErrorCodeImageDecodingFailed, "The photo could not be loaded"));
        };
        if (!image) return decodingFailed();
        auto open = [project, success, savedProjects, unsavedProjects, keyProjects,
                     metadata](const std::shared_ptr<MVTexture>& unedited, const std::shared_ptr<MVTexture>& screen) {
            success(initWithProject(project, unedited, screen, metadata ? metadata->data() : pf::Value(), savedProjects,
                                    unsavedProjects, keyProjects));
        };
        // Turning a full-size photo upright, premultiplying and uploading it takes a few hundred
        // milliseconds: the GPU queue's context does it, finished there before the session opens
        // on the main queue, so that the main thread goes on drawing meanwhile.
        auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
        const auto current = MVGLContext::currentContext();
        // The textures must belong to the share group the screen draws with.
        if (!queue || !current || !queue->context() || queue->context()->sharegroup() != current->sharegroup()) {
            // Without a queue that shares textures with the current context, the upload is done
            // right here, on the calling thread.
            auto unedited = MVImage::textureWithImage(image);
            if (!unedited) return decodingFailed();
            // The screen gets a copy of its own, because show() draws later edits into that
            // texture and the unedited picture must stay as it was.
            return open(unedited, unedited->clone());
        }
        struct Uploaded {
            std::shared_ptr<MVTexture> unedited, screen;
        };
        // Shared by the two blocks: the first fills it on the queue, the second reads it once the
        // first is done.
        auto uploaded = std::make_shared<Uploaded>();
        queue->runAsync(
            [image, uploaded] {
                try {
                    uploaded->unedited = MVImage::textureWithImage(image);
                    if (uploaded->unedited) uploaded->screen = uploaded->unedited->clone();
                    // Another context will draw these textures. Waiting on the fence makes sure
                    // that the GPU has finished writing them before the completion hands them
                    // over.
                    MVGLSync::insert()->clientWait();
                } catch (const std::exception& error) {  // the upload runs in a queued block: nothing may escape it
                    MVLogError("The photo could not be uploaded: %s", error.what());
                    // The exception may come after both textures were set, for instance from the
                    // wait. Clearing one of them is enough, as the completion needs both.
                    uploaded->screen = nullptr;
                }
            },
            [uploaded, open, decodingFailed] {
                if (!uploaded->unedited || !uploaded->screen) return decodingFailed();
                open(uploaded->unedited, uploaded->screen);
            },
            [failure](const pf::Error& error) {
                if (failure) failure(error);
                return true;
            });
    };
    // The load block captured its own copies of the project and the failure handler, so failure
    // can be moved here and the project stays alive as long as the block does.
    return qv_loadDeviceCompliantAsset(*project, std::move(loaded), std::move(failure), std::move(progress));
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
    session->observeProject();
    return session;
}

pf::Result<std::shared_ptr<QVSession>> QVSession::sessionWithEditedProject(
    std::shared_ptr<QVProject> project, std::shared_ptr<QVSavedProjects> savedProjects,
    std::shared_ptr<QVUnsavedProjects> unsavedProjects, std::shared_ptr<QVKeyProjects> keyProjects) {
    auto images = project->readOpeningImages();
    if (!images) return images.error();
    // Read before the call below, not inside it: the arguments of a call are evaluated in no fixed
    // order, and the project pointer may already have been moved from.
    auto metadata = project->metadata();
    return initWithProject(std::move(project), images->unedited, images->edited, std::move(metadata),
                           std::move(savedProjects), std::move(unsavedProjects), std::move(keyProjects));
}

// The project's own record wins. What was loaded with the photo serves while the project has none.
pf::Value QVSession::metadata() const {
    auto stored = project_->metadata();
    return stored.isNil() ? loadedMetadata_ : stored;
}

bool QVSession::canUndo() const {
    // Memory steps replace the stored history here instead of extending it, so while they exist
    // the project's own older steps are not offered.
    return memorySteps_ ? memorySteps_->canUndo() : project_->canUndo();
}
bool QVSession::canRedo() const {
    return memorySteps_ ? memorySteps_->canRedo() : project_->canRedo();
}

pf::Status QVSession::pushEdit(const std::shared_ptr<MVTexture>& texture, const std::string& description) {
    // With nothing staged, the project makes the files itself during the push.
    return pushEdit(texture, description, PreparedEdit{});
}

QVSession::~QVSession() {
    // Blocks from prepareEdit share this flag and can outlive the session; it lets them stop
    // without touching the session.
    closed_->store(true);
}

// Does the slow part of a push ahead of time: encodes the texture and stages its file, for the
// caller to pass to pushEdit. The completion gets either everything the push needs or an error.
// Once work has been handed on, it is not called if the session has gone by the time the result is
// delivered.
void QVSession::prepareEdit(const std::shared_ptr<MVTexture>& texture,
                            std::function<void(pf::Result<PreparedEdit>)> completion) {
    MVParameterAssert(texture != nullptr, "texture");
    auto queue = pf::Injector::defaultInjector()->get<MVGPUQueue>();
    // A project without steps needs its original stored before the edit, so two files are staged
    // then and one otherwise. The condition is the same as in pushEdit, which uses the second
    // file.
    auto unedited = project_->editingSteps() == 0 ? uneditedTexture_ : nullptr;
    // The files are staged where the push puts them, so that putting them in place is a rename.
    const auto folder = project_->sessionPath()->path();
    if (!folder) {
        const pf::Error unresolved = qv_errorWithCode(QVErrorCodeSavingFailed, "The project's folder cannot be found");
        // Posted instead of called, so that the completion does not run before prepareEdit has
        // returned.
        pf::DispatchQueue::main()->async([completion, unresolved] { completion(unresolved); });
        return;
    }
    auto result = std::make_shared<pf::Result<PreparedEdit>>(PreparedEdit{});
    const std::weak_ptr<QVSession> weakSelf = std::static_pointer_cast<QVSession>(shared_from_this());
    auto deliver = [weakSelf, result, completion] {
        // Moves the result out, so this block is good for one run.
        auto prepared = std::move(*result);
        if (weakSelf.lock()) completion(std::move(prepared));
    };
    // Captures the textures, the folder and the flag by value and uses no member of the session,
    // which may be destroyed while this runs.
    auto encode = [texture, unedited, result, folder = *folder, closed = closed_] {
        const auto staged =
            [&](const std::shared_ptr<MVTexture>& from) -> pf::Result<std::shared_ptr<MVStagedTextureContents>> {
            // A session that went meanwhile wants no file.
            const auto gone = [&] { return closed->load(); };
            const auto cancelled = [] { return qv_errorWithCode(QVErrorCodeCancelled, "The photo was closed"); };
            if (gone()) return cancelled();
            auto encoded = MVTextureContentsFileArchiver::encodeTexture(from);
            if (!encoded) return encoded.error();
            // Asked again because encoding takes time: a session closed meanwhile should not have
            // a file written for it.
            if (gone()) return cancelled();
            return MVTextureContentsFileArchiver::stageEncodedInFolder(**encoded, folder);
        };
        try {
            PreparedEdit prepared;
            auto edited = staged(texture);
            if (!edited) {
                *result = edited.error();
                return;
            }
            prepared.edited = *edited;
            // If staging the original fails, the whole preparation fails, although the edit itself
            // was staged; the two are delivered together or not at all.
            if (unedited) {
                auto original = staged(unedited);
                if (!original) {
                    *result = original.error();
                    return;
                }
                prepared.unedited = *original;
            }
            *result = std::move(prepared);
        } catch (const std::exception& exception) {  // encoding runs in a queued block: nothing thrown may escape it
            *result = qv_errorWithCode(QVErrorCodeSavingFailed, std::string("Preparing the edit failed: ") + exception.what());
        }
    };
    if (!queue) {
        // Without a queue the files are made here, as the push would have made them.
        encode();
        pf::DispatchQueue::main()->async(deliver);
        return;
    }
    queue->runAsync(encode, deliver, [result, deliver](const pf::Error& error) {
        *result = error;
        // Errors take the same way out as results, so the check that the session still exists
        // holds for them too.
        deliver();
        return true;
    });
}

// Stores the original if the project has no steps, files the project if it has no record, then
// stores the edit. The screen, the key project and the memory steps change only after the edit is
// stored, so a failed push leaves the picture and any edits kept in memory as they were.
pf::Status QVSession::pushEdit(const std::shared_ptr<MVTexture>& texture, const std::string& description,
                               const PreparedEdit& prepared) {
    MVParameterAssert(texture != nullptr, "texture");
    // Read before anything is pushed, because the push itself changes the answer.
    const bool firstEdit = !project_->hasEdits();
    auto failed = [this](pf::Status status) {
        canRestoreEditedImage_ = false;
        return status;
    };
    // The original becomes the first step, without a description, so that undoing the first edit
    // has a picture to return to.
    if (project_->editingSteps() == 0) {
        auto pushed =
            project_->pushEdit(uneditedTexture_, std::nullopt, sized(loadedMetadata_, pixelSize(*uneditedTexture_)),
                               prepared.unedited);
        if (!pushed) return failed(pushed);
    }
    // A project stored nowhere yet is filed before its edit, so that storing the edit's record is
    // part of the push itself.
    const bool filedForEdit = !project_->isRecorded();
    if (filedForEdit)
        if (auto filed = file(); !filed) {
            // The project is still stored nowhere: its first step goes again with its folder.
            project_->forgetUnrecordedHistory();
            return failed(filed);
        }
    auto pushed = project_->pushEdit(texture, description, sized(metadata(), pixelSize(*texture)), prepared.edited);
    if (!pushed) {
        // Only a project filed for this very edit is taken off the list again; one that was
        // recorded before keeps its place. A failed removal is just logged, so that the caller
        // gets the error of the push.
        if (filedForEdit)
            if (auto removed = unsavedProjects_->removeProject(project_); !removed)
                MVLogError("Failed removing an unedited project: %s", removed.error().description().c_str());
        return failed(pushed);
    }
    if (firstEdit) keyProjects_->setKeyProject(project_, project_->sourceAsset());
    show(texture);
    // The disk takes steps again: what was kept in memory only goes, and the history is the stored one.
    if (memorySteps_) {
        // The base picture is not an edit, hence the count less one: a count of 2 is logged as 1
        // step, a count of 3 as 2 steps.
        MVLogInfo("The data folder takes edits again; the %zu step%s kept in memory are let go", memorySteps_->count() - 1,
                  memorySteps_->count() == 2 ? "" : "s");
        // Dropped before the announcement, so that observers asking canUndo, canRedo or hasEdits
        // are answered from the project.
        memorySteps_.reset();
        announceHistoryChange();
    }
    // The edit is stored: a list that keeps its old order is no loss.
    if (pf::Status filed = file(); !filed)
        MVLogError("Failed filing the project: %s", qv_errorCauseDescription(filed.error()).c_str());
    canRestoreEditedImage_ = true;
    return {};
}

// At equal size the pixels are copied into the texture already on screen, so whoever holds it sees
// the edit. At another size, as after a crop from 3000 by 4000 to 3000 by 3000, the given texture
// itself becomes the screen's.
void QVSession::show(const std::shared_ptr<MVTexture>& texture) {
    if (mainScreenTexture_ && mainScreenTexture_->size() == texture->size())
        texture->cloneTo(mainScreenTexture_);
    else
        mainScreenTexture_ = texture;
}

pf::Status QVSession::keepEditInMemory(const std::shared_ptr<MVTexture>& texture, const std::string& description) {
    MVParameterAssert(texture != nullptr, "texture");
    const auto& base = mainScreenTexture_ ? mainScreenTexture_ : uneditedTexture_;
    if (!base) return qv_errorWithCode(QVErrorCodeSavingFailed, "There is no photo to edit");
    // The first kept edit starts the steps from the picture now on screen. This has to come before
    // show(), which changes what the screen's texture holds.
    if (!memorySteps_) memorySteps_ = std::make_shared<QVSessionMemorySteps>(base);
    memorySteps_->push(texture, description);
    show(texture);
    canRestoreEditedImage_ = true;
    // The project's version does not change here, so its observer stays silent and the change must
    // be announced by hand.
    announceHistoryChange();
    return {};
}

// Files the project in the list it belongs to: a saved one goes to the end of the saved projects,
// any other is pushed to the unsaved ones.
pf::Status QVSession::file() {
    return savedProjects_->contains(*project_) ? savedProjects_->addProject(project_)
                                               : unsavedProjects_->pushProject(project_);
}

// Success without a texture leaves the screen as it is. Nothing is announced here, because a
// stored history that moves changes the project's version, which is observed.
pf::Status QVSession::moved(pf::Result<std::shared_ptr<MVTexture>> texture) {
    if (!texture) return texture.error();
    if (*texture) mainScreenTexture_ = *texture;
    return {};
}

pf::Status QVSession::undoEdit() {
    // Having nothing to undo is a success without effect, not an error; redoEdit treats its case
    // the same way.
    if (!canUndo()) return {};
    if (memorySteps_) return movedInMemory(memorySteps_->undo());
    return moved(project_->undoEdit());
}

pf::Status QVSession::redoEdit() {
    if (!canRedo()) return {};
    if (memorySteps_) return movedInMemory(memorySteps_->redo());
    return moved(project_->redoEdit());
}

pf::Status QVSession::movedInMemory(const std::shared_ptr<MVTexture>& step) {
    // The screen's texture is a copy: the step stays as it was whatever is drawn into it.
    if (step) mainScreenTexture_ = step->clone();
    announceHistoryChange();
    return {};
}

// Copies the current edited picture into the target. Memory steps come first, as they are newer
// than anything the project has stored; then the project's edited image, and for a project without
// edits the unedited photo.
pf::Status QVSession::restoreEditedImageToTarget(const std::shared_ptr<MVTexture>& target) {
    MVParameterAssert(target != nullptr, "target");
    if (memorySteps_) {
        memorySteps_->current()->cloneTo(target);
        return {};
    }
    if (project_->hasEdits()) return project_->editedImageWithTarget(target);
    uneditedTexture_->cloneTo(target);
    return {};
}
