#pragma once

#include <memory>
#include <optional>
#include <string>

#include "app/library/requests/QVImageRequestOperation.h"

class MVImageLoader;
class QVImageRequestParameters;
class QVProject;
class QVThumbnailGenerator;

// The image of a project. A project with edits gives its current step's image from the undo
// stack (stored upright, so its metadata's orientation is cleared), at the parameters' size
// through the thumbnail generator (filled for thumbnails, fitted otherwise) or whole when no
// reduction is needed or the step records no size. A project without edits asks its source asset
// (the internal request), which needs thumbnail parameters for a thumbnail and size-constrained
// parameters for a full image; other parameters fail with code 6.
//
// The request reads the project once, when it is made, on the thread that owns the project (the
// one that pushes, undoes and redoes): whether it has edits, its source asset, the current step's
// file and metadata. Its work on the asset queue never touches the project or its undo stack, so
// it gives the step that was current when it was made; a step whose file is deleted before the
// work reads it fails with a loading error.
//
// Cancelling cancels the internal request; the request then finishes through the internal
// request's failure, or on the undo-stack path at its next check.
class QVProjectImageRequestOperation : public QVImageRequestOperation {
public:
    QVProjectImageRequestOperation(std::shared_ptr<QVProject> project,
                                   std::shared_ptr<const QVImageRequestParameters> parameters);

    const std::shared_ptr<QVProject>& project() const { return project_; }
    const std::shared_ptr<const QVImageRequestParameters>& parameters() const { return parameters_; }
    const std::shared_ptr<MVImageLoader>& imageLoader() const { return imageLoader_; }
    void setImageLoader(std::shared_ptr<MVImageLoader> loader) { imageLoader_ = std::move(loader); }
    const std::shared_ptr<QVThumbnailGenerator>& thumbnailGenerator() const { return thumbnailGenerator_; }
    void setThumbnailGenerator(std::shared_ptr<QVThumbnailGenerator> generator) {
        thumbnailGenerator_ = std::move(generator);
    }
    std::shared_ptr<QVImageRequestOperation> internalOperation() const;

    void cancel() override;

protected:
    void startAssetOperation() override;

private:
    void fetchThumbnail();
    void fetchImage();
    void fetchFromUndoStackAndAspectFill(bool fill);
    void startInternalOperation(std::shared_ptr<QVImageRequestOperation> operation);
    QVImageRequestSuccessBlock internalSuccess();
    QVImageRequestFailureBlock internalFailure();

    std::shared_ptr<QVProject> project_;
    std::shared_ptr<const QVImageRequestParameters> parameters_;
    std::shared_ptr<MVImageLoader> imageLoader_;
    std::shared_ptr<QVThumbnailGenerator> thumbnailGenerator_;
    std::shared_ptr<QVImageRequestOperation> internalOperation_;  // under the operation's lock

    // Taken from the project when the request is made.
    bool hasEdits_ = false;
    std::shared_ptr<pf::Object> sourceAsset_;
    std::optional<std::string> editedImageURL_;
    std::optional<pf::Error> editedImageError_;
    std::shared_ptr<const QVImageMetadata> editedImageMetadata_;
};
