#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVFilePath.h"
#include "MVEngine/storage/MVTextureContentsFileArchiver.h"
#include "app/storage/undo/QVUndoStack.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Model.h"

class MVTexture;
class QVImageRequestParameters;

// The stored editing history of one photo: its source asset, its identity and dates, a change
// counter and an undo stack of whole-photo edits in Documents/"Sessions"/<identifier>. Each item
// is {"Texture", "Metadata", "Description"}. Every successful push, undo, redo and removal of the
// files raises `version` by one (the projects manager writes the project back on that change).
//
// A project that is stored somewhere has a record writer (set by the projects manager while it
// holds the project): every change then stores the record before it counts as made. A push writes
// the new step, then the record, and only then deletes the files of the steps the record no
// longer names; a record that cannot be stored puts the steps, the files and the position back
// and returns the error. An undo or redo whose record cannot be stored moves back.
//
// Projects compare and hash by identifier: there is one project per identifier. A stored project
// whose identifier is no UUID, or whose undo stack lies anywhere but in its own session folder,
// fails to load.
class QVProject : public pf::Model, public QVAsset {
    PF_CLASS(QVProject, pf::Model)
public:
    PF_READONLY_PROPERTY(std::shared_ptr<pf::Object>, sourceAsset, SourceAsset)
    PF_READONLY_PROPERTY(std::string, sessionIdentifier, SessionIdentifier)
    PF_READONLY_PROPERTY(std::shared_ptr<QVUndoStack>, undoStack, UndoStack)
    PF_READONLY_PROPERTY(pf::Date, created, Created)
    PF_READONLY_PROPERTY(pf::Date, lastModified, LastModified)
    PF_READONLY_PROPERTY(std::uint64_t, version, Version, 0)

    static constexpr const char* textureKey = "Texture";
    static constexpr const char* metadataKey = "Metadata";
    static constexpr const char* descriptionKey = "Description";

    // A new project (random identifier, version 1) of the asset; no folder yet.
    static std::shared_ptr<QVProject> initWithSourceAsset(std::shared_ptr<pf::Object> sourceAsset);

    const std::string& identifier() const { return sessionIdentifier(); }
    bool hasEdits() const { return undoStack() && (undoStack()->canUndo() || undoStack()->canRedo()); }
    bool canUndo() const { return undoStack() && undoStack()->canUndo(); }
    bool canRedo() const { return undoStack() && undoStack()->canRedo(); }
    std::uint64_t editingSteps() const { return undoStack() ? undoStack()->count() : 0; }
    std::uint64_t currentEditingStep() const { return undoStack() ? undoStack()->undoOperationsLeft() + 1 : 1; }
    // The current step's "Metadata" entry; nil when absent or null.
    pf::Value metadata() const;
    std::uint64_t size() const { return undoStack() ? undoStack()->sizeOnDisk() : 0; }
    std::shared_ptr<QVFilePath> sessionPath() const;

    pf::Result<std::shared_ptr<MVTexture>> imageOfEditingStepAtIndex(std::size_t index) const;
    pf::Result<std::shared_ptr<MVTexture>> uneditedImage() const { return imageOfEditingStepAtIndex(0); }
    pf::Result<std::shared_ptr<MVTexture>> editedImage() const;
    // Restores the current image into `target` (which must exist); a failed read leaves it as it was.
    pf::Status editedImageWithTarget(const std::shared_ptr<MVTexture>& target) const;
    pf::Result<std::string> editedImageURL() const;
    // The path of the file that holds the step's image, for readers that load it themselves (on
    // another thread, say); NotFound when the file is gone.
    pf::Result<std::string> imageFileOfEditingStepAtIndex(std::size_t index) const;
    // What a session opens with: the first step's image and the current one's.
    struct OpeningImages {
        std::shared_ptr<MVTexture> unedited, edited;
        std::size_t dropped = 0;  // steps dropped because their image could not be read
    };
    // Reads the first and the current step. A step whose image cannot be read (damaged, cut short,
    // gone) is dropped as a lost one is (logged with the reason) and the nearest readable step
    // becomes current, as far as it takes; the mended record is then stored (a failure to store
    // it is logged: the steps stay dropped in this run and are dropped again at the next open). A
    // history with no readable step is forgotten, and the answer is NotFound.
    pf::Result<OpeningImages> readOpeningImages();
    std::optional<std::string> descriptionOfEditingStepAtIndex(std::size_t index) const;

    // The step's metadata is the current step's.
    pf::Status pushEdit(const std::shared_ptr<MVTexture>& texture, const std::optional<std::string>& description);
    // With the texture's file staged ahead in the project's folder (for that texture), the push
    // only renames it into place.
    pf::Status pushEdit(const std::shared_ptr<MVTexture>& texture, const std::optional<std::string>& description,
                        const pf::Value& metadata, const std::shared_ptr<MVStagedTextureContents>& staged = nullptr);
    // The now-current image as a new texture; nothing when there is nothing to undo or redo.
    pf::Result<std::shared_ptr<MVTexture>> undoEdit();
    pf::Result<std::shared_ptr<MVTexture>> redoEdit();
    // Drops the steps whose files are missing (logged) and forgets a history left without steps;
    // the position moves to the nearest intact step. Answers the steps dropped; stores nothing.
    std::size_t dropStepsWithMissingFiles();
    // A project stored nowhere forgets its history and removes its folder (no record names it);
    // nothing happens to a stored project.
    void forgetUnrecordedHistory();
    // Cleans the folder, then forgets the stack and the source asset whatever the clean gave.
    pf::Status removeProjectFiles();

    // Requests of the edited image (from the undo stack), or of the source asset's while there are
    // no edits; unstarted, handlers on the main queue.
    std::shared_ptr<QVImageRequestOperation> thumbnailImageWithSize(pf::Size size, QVImageRequestSuccessBlock success,
                                                                    QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> imageWithMaximalDimension(
        double maximalDimension, std::uint64_t maximalPixelCount, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const override;
    std::shared_ptr<QVImageRequestOperation> operationWithParameters(
        std::shared_ptr<const QVImageRequestParameters> parameters, QVImageRequestSuccessBlock success,
        QVImageRequestFailureBlock failure) const;
    pf::Value assetIdentifier() const override { return pf::Value(identifier()); }
    pf::Value availableThumbnailSizes() const override;
    std::optional<std::uint64_t> assetVersion() const override { return version(); }

    bool isEqual(const pf::Object& other) const override;
    std::size_t hash() const override;
    std::string description() const override;
    pf::Status didLoad() override;

    static bool isSessionIdentifier(const std::string& identifier);

    // Stores the project's record; set while a store holds the project, cleared when it lets go.
    using RecordWriter = std::function<pf::Status(const std::shared_ptr<QVProject>& project)>;
    void setRecordWriter(RecordWriter writer) { recordWriter_ = std::move(writer); }
    bool isRecorded() const { return static_cast<bool>(recordWriter_); }
    // "hasEdits", "canUndo" and "canRedo" are observable: they change with `version`.
    static void describe(pf::ClassDescription<QVProject>& d);

private:
    void projectModified();
    // Raises the version and stores the record; on failure the version and date go back and
    // `revert` undoes the change in memory.
    pf::Status recordModification(const std::function<void()>& revert);
    pf::Result<std::shared_ptr<MVTexture>> moved(pf::Result<std::optional<pf::Dictionary>> item, bool undo);

    RecordWriter recordWriter_;
};
