/*
 * Chooses what a finished operation hands over and guards the fields it is chosen from. Getters
 * copy a field out under fieldsMutex_, so the caller goes on using its copy after the lock is
 * released.
 */
#include "app/library/collections/QVAssetCollectionOperation.h"

#include "app/foundation/localization/QVError.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/runtime/Object.h"

void QVAssetCollectionOperation::setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure) {
    setCompletionDelivery<QVAssetCollectionOperation>(
        [success = std::move(success)](QVAssetCollectionOperation& op) -> std::function<void()> {
            if (!success) return {};
            // The collection is copied into the returned closure, so the success block can run
            // later without reading the operation again.
            return [success, collection = op.assetCollection()] { success(collection); };
        },
        std::move(failure));
}

void QVAssetCollectionOperation::cancel() {
    lockAndExecute([&] {
        // The error replaces any earlier one, and a collection already stored stays but is not
        // delivered, since a set error selects the failure block. setError takes fieldsMutex_
        // itself; that mutex is not recursive, so it must not be held here.
        QVAssetOperation::cancel();
        // The cancelled error carries no user info at all.
        setError(pf::Error(QVErrorDomain, QVErrorCodeCancelled, pf::Value(pf::Dictionary{})));
    });
}

std::shared_ptr<pf::DispatchQueue> QVAssetCollectionOperation::callbackQueue() const {
    std::lock_guard guard(fieldsMutex_);
    return callbackQueue_;
}

void QVAssetCollectionOperation::setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue) {
    std::lock_guard guard(fieldsMutex_);
    callbackQueue_ = std::move(queue);
}

std::shared_ptr<pf::Object> QVAssetCollectionOperation::assetCollection() const {
    std::lock_guard guard(fieldsMutex_);
    return assetCollection_;
}

void QVAssetCollectionOperation::setAssetCollection(std::shared_ptr<pf::Object> collection) {
    std::lock_guard guard(fieldsMutex_);
    assetCollection_ = std::move(collection);
}

std::optional<pf::Error> QVAssetCollectionOperation::error() const {
    std::lock_guard guard(fieldsMutex_);
    return error_;
}

void QVAssetCollectionOperation::setError(std::optional<pf::Error> error) {
    std::lock_guard guard(fieldsMutex_);
    error_ = std::move(error);
}
