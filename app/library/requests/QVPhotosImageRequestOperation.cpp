/*
 * Turns a photo identifier into an image by way of two platform requests, one for the pixels and,
 * for a full image, one for the metadata. Their callbacks may come in either order; each stores
 * its result, clears its pending flag and calls finishIfNeeded(), which finishes once neither is
 * awaited. Errors and cancellation skip that meeting point and finish directly. The request IDs
 * and pending flags are shared between the callbacks and cancel(), so they are changed under the
 * operation's lock.
 */
#include "app/library/requests/QVPhotosImageRequestOperation.h"

#include <algorithm>
#include <fstream>
#include <vector>

#include "app/export/QVImageMetadata.h"
#include "app/export/QVImageOrientation.h"
#include "app/export/QVImageReadingError.h"
#include "app/foundation/localization/QVError.h"
#include "app/library/requests/QVImageRequestParameters.h"
#include "app/library/assets/QVPhotosAsset.h"
#include "app/library/assets/QVPhotosAssetCache.h"
#include "platform/graphics/Image.h"
#include "platform/photos/PhotoAsset.h"
#include "platform/photos/PhotoContentEditingInput.h"
#include "platform/photos/PhotoImageManager.h"
#include "platform/photos/PhotoLibrary.h"
#include "platform/photos/PhotoLibraryError.h"
#include "MVKit/MVError.h"

QVPhotosImageRequestOperation::QVPhotosImageRequestOperation(std::shared_ptr<const QVPhotosAsset> asset,
                                                             std::shared_ptr<const QVImageRequestParameters> parameters)
    : asset_(std::move(asset)), parameters_(std::move(parameters)) {
    imageManager_ = pf::PhotoImageManager::defaultManager();
}

std::int32_t QVPhotosImageRequestOperation::imageRequestID() const {
    std::int32_t id = 0;
    // The ID is 0 before the request is made and again after the final image has been stored.
    lockAndExecute([&] { id = imageRequestID_; });
    return id;
}

std::uint64_t QVPhotosImageRequestOperation::editingRequestID() const {
    std::uint64_t id = 0;
    lockAndExecute([&] { id = editingRequestID_; });
    return id;
}

void QVPhotosImageRequestOperation::startAssetOperation() {
    // Looked up at the start, not in the constructor, so a cache set beforehand is kept.
    if (!assetCache_) assetCache_ = QVPhotosAssetCache::sharedCache();
    // A null asset becomes an empty identifier, which the error below reports as a null failing
    // item.
    const std::string identifier = asset_ ? asset_->localIdentifier() : std::string();
    photoAsset_ = assetCache_->assetForLocalIdentifier(identifier);
    if (!photoAsset_) {
        setError(
            pf::Error(QVErrorDomain, QVErrorCodeNotFound,
                      pf::Value(pf::Dictionary{{pf::Value(QVFailingItemKey),
                                                identifier.empty() ? pf::Value::null() : pf::Value(identifier)}})));
        finish();
        return;
    }
    // The lock is held across both requests. A cancel() on another thread therefore cannot fall
    // between making a request and storing its ID, and an image arriving on another thread cannot
    // pass finishIfNeeded() before the metadata request has raised its flag. The methods called
    // inside take the lock again, so it has to be reentrant.
    lockAndExecute([&] { startImageRequest(); });
}

void QVPhotosImageRequestOperation::startImageRequest() {
    const double width = photoAsset_->pixelWidth(), height = photoAsset_->pixelHeight();
    auto output = parameters_->outputSizeForImageSize(cv::Size2d(width, height));
    if (!output) {
        setError(output.error());
        finish();
        return;
    }
    // A 4000x3000 photo with a largest side of 2048 and no pixel budget asks for 2048x1536. With a
    // limit of 4000 or more both sides match, and the maximum-size target is used in place of the
    // numbers.
    const bool full = output->width == width && output->height == height;
    const pf::Size target = full ? pf::PhotoImageManager::MaximumSize
                                 : pf::Size{static_cast<double>(output->width), static_cast<double>(output->height)};
    const bool thumbnail = parameters_->fetchThumbnail();
    const auto contentMode = thumbnail ? pf::PhotoImageContentMode::AspectFill : pf::PhotoImageContentMode::AspectFit;

    auto options = std::make_shared<pf::PhotoImageRequestOptions>();
    if (!thumbnail) options->resizeMode = pf::PhotoImageRequestResizeMode::Exact;
    options->networkAccessAllowed = true;
    options->deliveryMode = pf::PhotoImageRequestDeliveryMode::Opportunistic;
    // Held weakly, unlike in the result handler: progress alone should not keep the operation
    // alive, and a fraction that comes after it is gone is dropped.
    std::weak_ptr<QVPhotosImageRequestOperation> weakSelf =
        std::static_pointer_cast<QVPhotosImageRequestOperation>(shared_from_this());
    options->progressHandler = [weakSelf](double fraction, bool&) {
        if (auto self = weakSelf.lock()) self->reportProgress(fraction);
    };
    // The platform holds the operation until it answers.
    auto self = std::static_pointer_cast<QVPhotosImageRequestOperation>(shared_from_this());
    // Raised before the request is made. Raised afterwards, it could be set again once a quick
    // answer had cleared it, and finishIfNeeded() would wait for an image that had already come.
    imagePending_ = true;
    imageRequestID_ = imageManager_->requestImageForAsset(
        photoAsset_, target, contentMode, options,
        [self](std::shared_ptr<pf::Image> image, const pf::PhotoImageResultInfo& info) {
            // A null image becomes an error even when the manager gives none, so imageCompleted()
            // receives an image, an error or both. An error that comes with an image is passed on
            // as it is.
            std::optional<pf::Error> error = image ? info.error : self->noImageErrorWithInternalError(info.error);
            self->imageCompleted(std::move(image), info.cancelled, info.degraded, std::move(error));
        });
    // A full image's metadata is read while its pixels decode.
    if (!thumbnail) startMetadataRequest();
}

pf::Error QVPhotosImageRequestOperation::noImageErrorWithInternalError(
    const std::optional<pf::Error>& internalError) const {
    // A file that does not decode is told as every photo file that does not decode is: what its
    // bytes are, and the decoder's reason.
    if (internalError && internalError->domain() == pf::PhotoLibraryErrorDomain &&
        (internalError->code() == pf::PhotoLibraryErrorFileReadFailed ||
         internalError->code() == pf::PhotoLibraryErrorUnsupportedImage))
        if (auto library = photoAsset_ ? photoAsset_->library() : nullptr)
            if (auto file = library->fileURLForAsset(*photoAsset_)) {
                // Its signature and header are at its start: a strip of damaged photos reads no
                // more than that of each on the main thread.
                std::ifstream in(*file, std::ios::binary);
                // Reads at most 1048576 bytes.
                std::vector<std::uint8_t> head(std::size_t(1) << 20);
                in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
                // A shorter file sets the stream's fail state, and gcount() tells how much was
                // read: a 300000-byte file leaves a head of 300000 bytes. A file that did not open
                // counts 0 and leaves the head empty.
                head.resize(in ? head.size() : static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
                // With no bytes to examine, the error is built from the path instead.
                if (head.empty()) return qv_imageReadingErrorForFile(*file, internalError);
                pf::Error error = qv_imageReadingError(head.data(), head.size(), internalError);
                // The error was made from bytes alone, so the path is added here. Its other
                // entries, domain and code are kept.
                pf::Dictionary info = error.userInfo().dictionary();
                info.set(pf::Value(QVFailingItemKey), pf::Value(file->string()));
                return pf::Error(error.domain(), error.code(), pf::Value(std::move(info)));
            }
    auto asset = std::const_pointer_cast<QVPhotosAsset>(asset_);
    // Both keys are set in each case, with null for an absent asset or platform error.
    pf::Dictionary info{{pf::Value(QVFailingItemKey), asset ? pf::Value(asset) : pf::Value::null()},
                        {pf::Value(QVUnderlyingErrorKey),
                         internalError ? MVValueWithError(*internalError) : pf::Value::null()}};
    return pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed, pf::Value(std::move(info)));
}

void QVPhotosImageRequestOperation::imageCompleted(std::shared_ptr<pf::Image> image, bool cancelled, bool degraded,
                                                   std::optional<pf::Error> error) {
    // The order of the tests matters: an error ends the request even if the result is also marked
    // cancelled or degraded, and a cancelled result is not shown as a degraded one.
    if (error) {
        setError(std::move(error));
        finish();
        return;
    }
    if (cancelled) {
        finish();
        return;
    }
    // Returns with the pending flag and request ID untouched, because the final image is still to
    // come and must remain cancellable.
    if (degraded) {
        reportDegradedImage(std::move(image));
        return;
    }
    // Stored before the flag is cleared; otherwise a metadata callback on another thread could
    // finish the request without its image.
    setImage(std::move(image));
    lockAndExecute([&] {
        imageRequestID_ = 0;
        imagePending_ = false;
    });
    finishIfNeeded();
}

void QVPhotosImageRequestOperation::startMetadataRequest() {
    auto self = std::static_pointer_cast<QVPhotosImageRequestOperation>(shared_from_this());
    lockAndExecute([&] {
        // The image request may already have failed and finished the operation, in which case no
        // second request is made.
        if (isFinished()) return;
        metadataPending_ = true;
        editingRequestID_ = photoAsset_->requestContentEditingInputWithOptions(
            pf::Value(),
            [self](std::shared_ptr<pf::PhotoContentEditingInput> input, const pf::PhotoContentEditingInputInfo& info) {
                // Needs an input with a file URL as well as no error. If either is absent and no
                // error was given, the other branch passes on null metadata, and the request can
                // still succeed with its image alone.
                if (!info.error && input && !input->fullSizeImageURL().empty()) {
                    pf::Error readError;
                    auto metadata = QVImageMetadata::metadataWithImageURL(input->fullSizeImageURL(), &readError);
                    self->metadataCompleted(metadata, info.cancelled,
                                            readError.domain().empty() ? std::nullopt : std::optional(readError));
                } else {
                    self->metadataCompleted(nullptr, info.cancelled, info.error);
                }
            });
    });
}

void QVPhotosImageRequestOperation::metadataCompleted(std::shared_ptr<const QVImageMetadata> metadata, bool cancelled,
                                                      std::optional<pf::Error> error) {
    // A metadata error fails the whole request, even when the image has already been delivered and
    // stored.
    if (error) {
        setError(std::move(error));
        finish();
        return;
    }
    if (cancelled) {
        finish();
        return;
    }
    setMetadata(std::move(metadata));
    // Cleared after the metadata is stored, for the same reason as with the image.
    lockAndExecute([&] {
        editingRequestID_ = 0;
        metadataPending_ = false;
    });
    finishIfNeeded();
}

void QVPhotosImageRequestOperation::finishIfNeeded() {
    lockAndExecute([&] {
        // If the image comes first, metadataPending_ is still true and this returns; the metadata
        // callback then gets through. The isFinished() test stops an answer that arrives after a
        // cancellation or an error from finishing the operation again.
        if (imagePending_ || metadataPending_ || isFinished()) return;
        // The metadata describes the image as delivered.
        if (auto metadata = this->metadata()) {
            // The stored metadata is const and may be shared with readers, so a copy is changed
            // and put in its place. This has to come before finish(), so that the updated
            // orientation is there when the results are handed over.
            auto updated = metadata->mutableCopy();
            if (auto delivered = image())
                updated->setOrientation(QVImageOrientation::withImageOrientation(delivered->orientation()));
            setMetadata(updated->copyMetadata());
        }
        finish();
    });
}

void QVPhotosImageRequestOperation::cancel() {
    lockAndExecute([&] {
        // Goes first so that the cancelled error is in place before finish() below. It takes the
        // same lock again.
        QVImageRequestOperation::cancel();
        if (isFinished()) return;
        // An ID of 0 means there is no request to withdraw, either because none was made or
        // because its result has been stored.
        if (imageRequestID_ != 0) imageManager_->cancelImageRequest(imageRequestID_);
        if (editingRequestID_ != 0 && photoAsset_) photoAsset_->cancelContentEditingInputRequest(editingRequestID_);
        finish();
    });
}
