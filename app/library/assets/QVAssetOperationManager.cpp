#include "app/library/assets/QVAssetOperationManager.h"

#include "platform/foundation/OperationQueue.h"

const std::shared_ptr<pf::OperationQueue>& QVAssetOperationManager::operationQueue() {
    // Never destroyed: operations may still be added while the process exits.
    static const auto* queue = new std::shared_ptr<pf::OperationQueue>(pf::OperationQueue::make(OperationQueueName));
    return *queue;
}

void QVAssetOperationManager::addOperation(const std::shared_ptr<pf::Operation>& operation) {
    operationQueue()->addOperation(operation);
}
