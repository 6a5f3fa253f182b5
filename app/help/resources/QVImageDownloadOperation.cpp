/*
 * Guards the operation's error with the lock of its base class and leaves the delivery of the
 * outcome to that base.
 */
#include "app/help/resources/QVImageDownloadOperation.h"

#include "app/foundation/localization/QVError.h"

QVImageDownloadOperation::QVImageDownloadOperation(std::string targetPath) : targetPath_(std::move(targetPath)) {}

std::optional<pf::Error> QVImageDownloadOperation::error() const {
    std::optional<pf::Error> error;
    lockAndExecute([&] { error = error_; });
    return error;
}

void QVImageDownloadOperation::setError(std::optional<pf::Error> error) {
    lockAndExecute([&] { error_ = std::move(error); });
}

void QVImageDownloadOperation::setCompletionBlockWithSuccess(std::function<void()> success,
                                                             std::function<void(const pf::Error&)> failure) {
    setCompletionDelivery<QVImageDownloadOperation>(
        [success = std::move(success)](QVImageDownloadOperation&) { return success; }, std::move(failure));
}

void QVImageDownloadOperation::cancel() {
    lockAndExecute([&] {
        // Read before the base's cancel() can change the state. An operation that had already
        // finished or been cancelled keeps the error it had, so a late cancel does not turn a
        // success into a failure.
        const bool wasLive = !isFinished() && !isCancelled();
        QVAssetOperation::cancel();
        if (wasLive) error_ = pf::Error(QVErrorDomain, QVErrorCodeCancelled);
    });
}
