#include "MVKit/MVOperationsExecutor.h"

#include <algorithm>

#include "MVKit/MVAssert.h"

void MVOperationsExecutor::addOperation(const std::shared_ptr<pf::Operation>& operation) {
    MVParameterAssert(operation);
    std::lock_guard guard(lock_);
    operations_.push_back(operation);
}

void MVOperationsExecutor::removeOperation(const std::shared_ptr<pf::Operation>& operation) {
    MVParameterAssert(operation);
    std::lock_guard guard(lock_);
    std::erase(operations_, operation);
}

void MVOperationsExecutor::executeAll() {
    if (!executionAllowed_) return;
    std::lock_guard guard(lock_);
    // A running operation may add or remove operations (the lock is recursive); work on the list
    // as it was when execution began.
    const auto operations = operations_;
    for (const auto& operation : operations) {
        if (operation->isReady() && !operation->isFinished() && !operation->isExecuting() && !operation->isCancelled())
            operation->start();
    }
    operations_.clear();
}

std::vector<std::shared_ptr<pf::Operation>> MVOperationsExecutor::operations() const {
    std::lock_guard guard(lock_);
    return operations_;
}
