/*
 * Delivers one image for a project by one of two routes: reading the file of the current edit step
 * itself, or passing the request on to the source asset. The constructor gathers what both routes
 * need, and `startAssetOperation` then picks the thumbnail or full-image branch, each of which
 * first asks whether the project has edits. Every route ends in `finish()`, with the image,
 * metadata or error set beforehand. `internalOperation_` links the running request with
 * `cancel()`, so it is touched only under the operation's lock.
 */
#include "app/library/requests/QVProjectImageRequestOperation.h"

#include <cmath>

#include "MVEngine/storage/MVImageLoader.h"
#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageRequestThumbnailParameters.h"
#include "app/export/QVThumbnailGenerator.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVImageRequestSizeConstrainedParameters.h"
#include "app/storage/projects/QVProject.h"
#include "platform/foundation/Url.h"
#include "platform/runtime/Injector.h"

// A null project is accepted here and reported as an error only when the request starts.
QVProjectImageRequestOperation::QVProjectImageRequestOperation(
    std::shared_ptr<QVProject> project, std::shared_ptr<const QVImageRequestParameters> parameters)
    : project_(std::move(project)), parameters_(std::move(parameters)) {
    auto injector = pf::Injector::defaultInjector();
    imageLoader_ = injector->get<MVImageLoader>();
    thumbnailGenerator_ = injector->get<QVThumbnailGenerator>();
    if (!project_) return;
    // The project and its undo stack belong to the thread that edits them; the work on the asset
    // queue only ever reads what is taken here.
    hasEdits_ = project_->hasEdits();
    sourceAsset_ = project_->sourceAsset();
    if (!hasEdits_) return;
    // A failure to resolve the file cannot be reported yet, so it is kept and becomes the
    // request's error on the undo-stack route. With edits, exactly one of `editedImageURL_` and
    // `editedImageError_` is set.
    auto url = project_->editedImageURL();
    if (url)
        editedImageURL_ = std::move(url).value();
    else
        editedImageError_ = url.error();
    // The edited image is stored upright.
    auto metadata = QVMutableImageMetadata::metadataWithMetadataDictionary(project_->metadata());
    // An orientation left in place would make whoever applies it turn the upright pixels again.
    metadata->setOrientation(std::nullopt);
    editedImageMetadata_ = metadata->copyMetadata();
}

// Copies the pointer under the lock, so the caller's operation stays alive even if `cancel()`
// clears the member meanwhile. Null before the source asset has been asked, on the undo-stack
// route and after a cancel.
std::shared_ptr<QVImageRequestOperation> QVProjectImageRequestOperation::internalOperation() const {
    std::shared_ptr<QVImageRequestOperation> operation;
    lockAndExecute([&] { operation = internalOperation_; });
    return operation;
}

void QVProjectImageRequestOperation::startAssetOperation() {
    // Must come first, because the next step already dereferences the parameters.
    if (!project_ || !parameters_) {
        setError(qv_errorWithCode(QVErrorCodeInvalidType, "Requested image but given invalid parameter class"));
        finish();
        return;
    }
    if (parameters_->fetchThumbnail())
        fetchThumbnail();
    else
        fetchImage();
}

void QVProjectImageRequestOperation::fetchThumbnail() {
    // Edits are checked before the parameter type: the undo-stack route uses only
    // `outputSizeForImageSize`, so it takes any kind of parameters.
    if (hasEdits_) {
        fetchFromUndoStackAndAspectFill(true);
        return;
    }
    const auto* thumbnail = dynamic_cast<const QVImageRequestThumbnailParameters*>(parameters_.get());
    const auto* source = dynamic_cast<const QVAsset*>(sourceAsset_.get());
    // `dynamic_cast` gives null for a null pointer as well as for a wrong type, so a project
    // without a source asset also ends here.
    if (!thumbnail || !source) {
        setError(qv_errorWithCode(QVErrorCodeInvalidType, "Requested thumbnail but given invalid parameter class"));
        finish();
        return;
    }
    startInternalOperation(source->thumbnailImageWithSize(thumbnail->size(), internalSuccess(), internalFailure()));
}

void QVProjectImageRequestOperation::fetchImage() {
    if (hasEdits_) {
        fetchFromUndoStackAndAspectFill(false);
        return;
    }
    const auto* constrained = dynamic_cast<const QVImageRequestSizeConstrainedParameters*>(parameters_.get());
    const auto* source = dynamic_cast<const QVAsset*>(sourceAsset_.get());
    if (!constrained || !source) {
        setError(qv_errorWithCode(QVErrorCodeInvalidType, "Requested image but given invalid parameter class"));
        finish();
        return;
    }
    auto operation = source->imageWithMaximalDimension(
        constrained->maximalDimension(), constrained->maximalPixelCount(), internalSuccess(), internalFailure());
    // Attached before the start so that no early progress is missed. The thumbnail route forwards
    // no progress.
    operation->setProgressBlock(progress());
    startInternalOperation(std::move(operation));
}

// Checking for a cancel and storing the operation happen under one lock. A cancel therefore either
// came earlier and is seen here, or comes later and finds the operation to cancel.
void QVProjectImageRequestOperation::startInternalOperation(std::shared_ptr<QVImageRequestOperation> operation) {
    bool cancelled = false;
    lockAndExecute([&] {
        // A cancel that came first leaves nothing to wait for.
        cancelled = isCancelled();
        if (!cancelled) internalOperation_ = operation;
    });
    if (cancelled) {
        finish();
        return;
    }
    // Started outside the lock, since its callbacks may finish this request.
    operation->start();
}

QVImageRequestSuccessBlock QVProjectImageRequestOperation::internalSuccess() {
    // The blocks go to an operation that this object holds, so a strong capture could form a cycle
    // that keeps both alive. `shared_from_this` requires this request to be owned by a
    // `shared_ptr`.
    std::weak_ptr<QVProjectImageRequestOperation> weakSelf =
        std::static_pointer_cast<QVProjectImageRequestOperation>(shared_from_this());
    return [weakSelf](std::shared_ptr<pf::Image> image, std::shared_ptr<const QVImageMetadata> metadata) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->setImage(std::move(image));
        self->setMetadata(std::move(metadata));
        self->finish();
    };
}

QVImageRequestFailureBlock QVProjectImageRequestOperation::internalFailure() {
    std::weak_ptr<QVProjectImageRequestOperation> weakSelf =
        std::static_pointer_cast<QVProjectImageRequestOperation>(shared_from_this());
    return [weakSelf](const pf::Error& error) {
        auto self = weakSelf.lock();
        if (!self) return;
        self->setError(error);
        self->finish();
    };
}

// Chooses between resizing and loading whole by comparing the step's recorded size with the size
// the parameters ask for. For a 4000x3000 step, an answer of 1000x750 goes to the thumbnail
// generator, while 4000x3000 falls through to the image loader.
void QVProjectImageRequestOperation::fetchFromUndoStackAndAspectFill(bool fill) {
    if (!editedImageURL_) {
        setError(editedImageError_);
        finish();
        return;
    }
    if (isCancelled()) {
        finish();
        return;
    }
    const std::string& url = *editedImageURL_;
    auto parsed = pf::Url::fromString(url);
    // Only a `file` URL is reduced to its path; a string that does not parse or has another scheme
    // is used as it stands, so a plain path works too.
    const std::string path = parsed && parsed->scheme() == "file" ? parsed->path() : url;
    // Set before any pixels are read, so the metadata is present even when loading then fails.
    setMetadata(editedImageMetadata_);
    const pf::Size size = editedImageMetadata_->size();
    // NaN, infinite and below-one sizes, such as 0x0, cannot be scaled from, so those steps skip
    // to the whole-file load.
    if (std::isfinite(size.width) && std::isfinite(size.height) && size.width >= 1 && size.height >= 1) {
        auto output = parameters_->outputSizeForImageSize(cv::Size2d(size.width, size.height));
        if (!output) {
            setError(output.error());
            finish();
            return;
        }
        if (output->width != size.width || output->height != size.height) {
            if (isCancelled()) {
                finish();
                return;
            }
            pf::Error generatorError;
            const pf::Size target{static_cast<double>(output->width), static_cast<double>(output->height)};
            auto image = fill ? thumbnailGenerator_->thumbnailForURLAspectFillToSize(path, target, &generatorError)
                              : thumbnailGenerator_->thumbnailForURLAspectFitToSize(path, target, &generatorError);
            setImage(image);
            // An error with an empty domain counts as none. The generator's own error wins; the
            // general loading error is used only when the image is null without an explanation.
            if (!generatorError.domain().empty())
                setError(generatorError);
            else if (!image)
                setError(pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                                   pf::Value(pf::Dictionary{{pf::Value(QVFailingItemKey), pf::Value(path)}})));
            finish();
            return;
        }
    }
    auto image = imageLoader_->imageWithContentsOfFile(path);
    setImage(image);
    if (!image)
        setError(pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                           pf::Value(pf::Dictionary{{pf::Value(QVFailingItemKey), pf::Value(path)}})));
    finish();
}

void QVProjectImageRequestOperation::cancel() {
    // The cancelled mark and the cancel of the internal request share one locked step, which is
    // what the check in `startInternalOperation` relies on.
    lockAndExecute([&] {
        QVImageRequestOperation::cancel();
        if (internalOperation_) internalOperation_->cancel();
        internalOperation_ = nullptr;
    });
}
