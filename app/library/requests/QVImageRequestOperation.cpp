/*
 * Holds the results and handlers of a request and passes them to the callback queue. The fields
 * are guarded by fieldsMutex_, held just long enough to copy or move a value, while steps that
 * must not interleave with cancellation also run under the operation's own lock. Where both are
 * needed the operation's lock is taken first, and that order must be kept to avoid a deadlock.
 * Handlers are copied out and run with neither lock held by this code.
 */
#include "app/library/requests/QVImageRequestOperation.h"

#include "app/export/QVImageMetadata.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/graphics/Image.h"

void QVImageRequestOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure) {
    // The image and metadata are read when the outer function runs, not when the handlers are set,
    // and are copied into the returned closure, which therefore does not need the operation. An
    // empty success block yields an empty function.
    setCompletionDelivery<QVImageRequestOperation>(
        [success = std::move(success)](QVImageRequestOperation& op) -> std::function<void()> {
            if (!success) return {};
            return [success, image = op.image(), metadata = op.metadata()] { success(image, metadata); };
        },
        std::move(failure));
}

void QVImageRequestOperation::setProgressBlock(ProgressBlock progress) {
    lockAndExecute([&] {
        std::lock_guard guard(fieldsMutex_);
        progress_ = std::move(progress);
    });
}

void QVImageRequestOperation::setDegradedImageBlock(DegradedBlock degraded) {
    lockAndExecute([&] {
        std::lock_guard guard(fieldsMutex_);
        degraded_ = std::move(degraded);
    });
}

void QVImageRequestOperation::cancel() {
    // Cancelling and setting the error are one locked step. assetOperationFailed() tests
    // isCancelled() under the same lock, so it either runs first and has its error replaced here,
    // or sees the cancellation and leaves this error alone.
    lockAndExecute([&] {
        QVAssetOperation::cancel();
        setError(qv_errorWithCode(QVErrorCodeCancelled, std::nullopt));
    });
}

std::shared_ptr<pf::DispatchQueue> QVImageRequestOperation::deliveryQueue() const {
    // One copy is both tested and returned, so a queue replaced in the meantime cannot turn the
    // result null.
    auto queue = callbackQueue();
    return queue ? queue : pf::DispatchQueue::main();
}

void QVImageRequestOperation::reportProgress(double fraction) const {
    auto block = progress();
    if (!block) return;
    {
        std::lock_guard guard(pendingProgress_->mutex);
        // A stored fraction means a call is already queued. If 0.1, 0.2 and 0.3 arrive before the
        // queue gets to it, the first queues the call, the others just replace the number, and the
        // handler runs once with 0.3.
        const bool waiting = pendingProgress_->fraction.has_value();
        pendingProgress_->fraction = fraction;
        if (waiting) return;
    }
    // Captures the shared pending state and the handler, not the operation, so the call stays
    // valid if the operation is destroyed first.
    deliveryQueue()->async([pending = pendingProgress_, block] {
        double latest = 0;
        {
            std::lock_guard guard(pending->mutex);
            if (!pending->fraction) return;
            latest = *pending->fraction;
            // Cleared before the handler runs, so a fraction reported meanwhile queues a new call
            // instead of being lost. The handler itself runs outside the mutex.
            pending->fraction.reset();
        }
        block(latest);
    });
}

void QVImageRequestOperation::reportDegradedImage(std::shared_ptr<pf::Image> image) const {
    if (auto block = degraded()) deliveryQueue()->async([block, image] { block(image); });
}

void QVImageRequestOperation::assetOperationFailed(const std::string& reason) {
    lockAndExecute([&] {
        if (!isCancelled()) {
            // Drops an image stored before the failure, so the error does not come with a result.
            setImage(nullptr);
            setError(pf::Error(QVErrorDomain, QVErrorCodeLoadingFailed,
                               pf::Value(pf::Dictionary{{pf::Value(QVInternalErrorMessageKey), pf::Value(reason)}})));
        }
    });
    finish();
}

std::shared_ptr<pf::DispatchQueue> QVImageRequestOperation::callbackQueue() const {
    std::lock_guard guard(fieldsMutex_);
    return callbackQueue_;
}

void QVImageRequestOperation::setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue) {
    std::lock_guard guard(fieldsMutex_);
    callbackQueue_ = std::move(queue);
}

std::shared_ptr<pf::Image> QVImageRequestOperation::image() const {
    std::lock_guard guard(fieldsMutex_);
    return image_;
}

void QVImageRequestOperation::setImage(std::shared_ptr<pf::Image> image) {
    std::lock_guard guard(fieldsMutex_);
    image_ = std::move(image);
}

std::shared_ptr<const QVImageMetadata> QVImageRequestOperation::metadata() const {
    std::lock_guard guard(fieldsMutex_);
    return metadata_;
}

void QVImageRequestOperation::setMetadata(std::shared_ptr<const QVImageMetadata> metadata) {
    std::lock_guard guard(fieldsMutex_);
    metadata_ = std::move(metadata);
}

std::optional<pf::Error> QVImageRequestOperation::error() const {
    std::lock_guard guard(fieldsMutex_);
    return error_;
}

void QVImageRequestOperation::setError(std::optional<pf::Error> error) {
    std::lock_guard guard(fieldsMutex_);
    error_ = std::move(error);
}

QVImageRequestOperation::ProgressBlock QVImageRequestOperation::progress() const {
    std::lock_guard guard(fieldsMutex_);
    return progress_;
}

QVImageRequestOperation::DegradedBlock QVImageRequestOperation::degraded() const {
    std::lock_guard guard(fieldsMutex_);
    return degraded_;
}
