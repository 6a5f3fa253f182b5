#include "app/library/assets/QVAssetOperation.h"

#include "MVKit/MVException.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DispatchQueue.h"

namespace {

const char* qvAssetOperationStateKey(std::uint64_t state) {
    switch (state) {
        case QVAssetOperation::Ready:
            return "isReady";
        case QVAssetOperation::Executing:
            return "isExecuting";
        case QVAssetOperation::Finished:
            return "isFinished";
        default:
            return nullptr;
    }
}

}  // namespace

const std::shared_ptr<pf::DispatchQueue>& QVAssetOperation::operationQueue() {
    static const std::shared_ptr<pf::DispatchQueue> queue =
        pf::DispatchQueue::makeConcurrent("com.quarvel.AssetOperation");
    return queue;
}

void QVAssetOperation::lockAndExecute(const std::function<void()>& block) const {
    std::lock_guard guard(lock_);
    block();
}

void QVAssetOperation::setState(std::uint64_t state) {
    lockAndExecute([&] {
        const std::uint64_t current = state_.load();
        const bool allowed = (current == Ready && state == Executing) ||
                             (current == Ready && state == Finished && isCancelled()) ||
                             (current == Executing && state == Finished);
        if (!allowed) return;
        changeValue(qvAssetOperationStateKey(state),
                    [&] { changeValue(qvAssetOperationStateKey(current), [&] { state_.store(state); }); });
    });
}

void QVAssetOperation::start() {
    lockAndExecute([&] {
        if (isCancelled()) {
            finish();
            return;
        }
        setState(Executing);
        auto self = std::static_pointer_cast<QVAssetOperation>(shared_from_this());
        operationQueue()->async([self] { self->startAssetOperation(); });
    });
}

void QVAssetOperation::cancel() {
    lockAndExecute([&] {
        if (isFinished() || isCancelled()) return;
        pf::Operation::cancel();
    });
}

bool QVAssetOperation::isReady() const {
    return state_.load() == Ready && pf::Operation::isReady();
}

void QVAssetOperation::startAssetOperation() {
    const std::string message = std::string("-[QVAssetOperation startAssetOperation]") +
                                " is an abstract method and should be implemented in a subclass.";
    MVLogError("QVAssetOperation: %s", message.c_str());
    throw MVInternalInconsistencyException(message);
}
