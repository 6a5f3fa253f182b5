#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <opencv2/core/types.hpp>

#include "platform/foundation/Error.h"
#include "platform/foundation/Result.h"
#include "platform/foundation/Value.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"
#include "platform/runtime/Observation.h"

class MVTexture;
class MVStagedTextureContents;
class QVImageRequestOperation;
class QVKeyProjects;
class QVProject;
class QVSavedProjects;
class QVSessionMemorySteps;
class QVUnsavedProjects;

// The open editing session of the photo on the main screen: its project, the photo as loaded,
// the current image and the loaded metadata. Each accepted feature result is pushed as one edit.
//
// A push records before it shows: the project's steps and its record are written first (a project
// stored nowhere yet is filed among the unsaved before its edit, so the record is part of the
// push), and only when they are stored does the session make the project its photo's key project,
// replace the main-screen texture and move the project to the end of its list; a failed push
// leaves screen, key project, history and files as they were and returns the error.
// Every step records its own pixel size in its metadata (the unedited step the photo's size, an
// edit the size of its texture), so a crop exports at the cropped size.
//
// Where the disk takes no step (a full or read-only data folder, a folder removed), an edit is kept
// in memory for the run instead (keepEditInMemory): from then on undo, redo and the photo on
// screen follow the in-memory steps, within their memory bound, and nothing on disk changes. Each
// later edit is still offered to the disk first; the first one it takes is stored as usual after
// the project's last stored step, and the in-memory steps, which were never kept, are let go.
class QVSession : public pf::Object {
    PF_CLASS(QVSession, pf::Object)
public:
    using SessionSuccess = std::function<void(std::shared_ptr<QVSession>)>;
    using SessionFailure = std::function<void(const pf::Error&)>;

    QVSession() = default;
    ~QVSession() override;
    static std::shared_ptr<QVSession> initWithProject(std::shared_ptr<QVProject> project,
                                                      std::shared_ptr<MVTexture> uneditedTexture,
                                                      std::shared_ptr<MVTexture> mainScreenTexture, pf::Value metadata,
                                                      std::shared_ptr<QVSavedProjects> savedProjects,
                                                      std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                                      std::shared_ptr<QVKeyProjects> keyProjects);
    // Opens a project with edits: its first and its current step are read now. Steps whose image
    // cannot be read are dropped and it opens at the nearest readable step (QVProject::readOpeningImages).
    static pf::Result<std::shared_ptr<QVSession>> sessionWithEditedProject(
        std::shared_ptr<QVProject> project, std::shared_ptr<QVSavedProjects> savedProjects,
        std::shared_ptr<QVUnsavedProjects> unsavedProjects, std::shared_ptr<QVKeyProjects> keyProjects);

    // Opens a photo or a project: one with edits at once (the handlers have run when this returns
    // nothing), any other through the device-compliant loader, whose unstarted request comes back
    // for the caller to start (handlers on the main queue); so does a project none of whose steps
    // could be read. A photo gets a new project that is
    // stored nowhere until its first edit. Both handlers are required (invalid argument).
    static std::shared_ptr<QVImageRequestOperation> sessionWithAsset(const std::shared_ptr<pf::Object>& asset,
                                                                     SessionSuccess success, SessionFailure failure,
                                                                     std::function<void(double)> progress,
                                                                     std::shared_ptr<QVSavedProjects> savedProjects,
                                                                     std::shared_ptr<QVUnsavedProjects> unsavedProjects,
                                                                     std::shared_ptr<QVKeyProjects> keyProjects);
    static std::shared_ptr<QVImageRequestOperation> sessionWithNewProject(
        std::shared_ptr<QVProject> project, SessionSuccess success, SessionFailure failure,
        std::function<void(double)> progress, std::shared_ptr<QVSavedProjects> savedProjects,
        std::shared_ptr<QVUnsavedProjects> unsavedProjects, std::shared_ptr<QVKeyProjects> keyProjects);
    // "canUndo", "canRedo" and "hasEdits" are observable: they follow the project's.
    static void describe(pf::ClassDescription<QVSession>& d);

    const std::shared_ptr<QVProject>& project() const { return project_; }
    const std::shared_ptr<MVTexture>& uneditedTexture() const { return uneditedTexture_; }
    const std::shared_ptr<MVTexture>& mainScreenTexture() const { return mainScreenTexture_; }
    const pf::Value& loadedMetadata() const { return loadedMetadata_; }
    // The project's current step's metadata, else the loaded one.
    pf::Value metadata() const;
    bool canRestoreEditedImage() const { return canRestoreEditedImage_; }
    bool canUndo() const;
    bool canRedo() const;
    bool hasEdits() const;

    pf::Status pushEdit(const std::shared_ptr<MVTexture>& texture, const std::string& description);
    // The files a push of the texture writes, made ahead: the edited texture's and, before the
    // first edit, the unedited photo's, staged in the project's folder. Files a push did not put in
    // place are removed when the last copy goes.
    struct PreparedEdit {
        std::shared_ptr<MVStagedTextureContents> edited;
        std::shared_ptr<MVStagedTextureContents> unedited;
    };
    // Reads, encodes, writes and flushes them on the GPU queue's thread, so that the push itself
    // only renames them into place and records; the completion runs on the main queue, unless the
    // session has gone (a session that goes first stops the files being written, and any written
    // are removed). A failure comes back as the error, with no staged file left. The textures must
    // not change until then.
    void prepareEdit(const std::shared_ptr<MVTexture>& texture,
                     std::function<void(pf::Result<PreparedEdit>)> completion);
    pf::Status pushEdit(const std::shared_ptr<MVTexture>& texture, const std::string& description,
                        const PreparedEdit& prepared);
    // Nothing to undo or redo is no error. A failed read keeps the main-screen texture and the
    // position and returns the error.
    pf::Status undoEdit();
    pf::Status redoEdit();
    // Keeps the edit in memory for the run, after the disk refused it: the photo on screen becomes
    // the texture (copied), the project and its files stay as they are. Fails only when there is
    // no photo to start from.
    pf::Status keepEditInMemory(const std::shared_ptr<MVTexture>& texture, const std::string& description);
    // Whether this run's steps of the photo are in memory only (and will not be kept).
    bool keepsEditsInMemory() const { return memorySteps_ != nullptr; }
    const QVSessionMemorySteps* memorySteps() const { return memorySteps_.get(); }
    pf::Status restoreEditedImageToTarget(const std::shared_ptr<MVTexture>& target);

private:
    pf::Status moved(pf::Result<std::shared_ptr<MVTexture>> texture);
    pf::Status movedInMemory(const std::shared_ptr<MVTexture>& step);
    // The pushed texture becomes the photo on screen.
    void show(const std::shared_ptr<MVTexture>& texture);
    // Moves the project to the end of its list (saved or unsaved), storing it there.
    pf::Status file();
    void observeProject();
    // Tells observers of canUndo, canRedo and hasEdits that they may have changed.
    void announceHistoryChange();
    static pf::Value sized(const pf::Value& metadata, cv::Size size);

    std::shared_ptr<QVProject> project_;
    std::shared_ptr<MVTexture> uneditedTexture_;
    std::shared_ptr<MVTexture> mainScreenTexture_;
    pf::Value loadedMetadata_;
    std::shared_ptr<QVSavedProjects> savedProjects_;
    std::shared_ptr<QVUnsavedProjects> unsavedProjects_;
    std::shared_ptr<QVKeyProjects> keyProjects_;
    bool canRestoreEditedImage_ = true;
    pf::Observation projectObservation_;
    std::shared_ptr<QVSessionMemorySteps> memorySteps_;
    // Set when the session goes: its queued preparations write nothing more.
    std::shared_ptr<std::atomic<bool>> closed_ = std::make_shared<std::atomic<bool>>(false);
};
