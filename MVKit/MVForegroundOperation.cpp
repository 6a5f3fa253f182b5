/*
 * Queues block operations in one shared executor and wraps each in a block that runs it once
 * execution is allowed.
 */
#include "MVKit/MVForegroundOperation.h"

std::shared_ptr<MVForegroundOperation> MVForegroundOperation::blockOperationWithBlock(std::function<void()> block) {
    auto operation = std::make_shared<MVForegroundOperation>(std::move(block));
    executor().addOperation(operation);
    return operation;
}

MVOperationsExecutor& MVForegroundOperation::executor() {
    static MVOperationsExecutor* shared = new MVOperationsExecutor;
    return *shared;
}

std::function<void()> MVForegroundOperation::foregroundBlock() {
    // Holds a strong reference, so the operation outlives its other owners; permission is checked
    // when the block runs.
    return [self = std::static_pointer_cast<MVForegroundOperation>(shared_from_this())] {
        if (!executor().executionAllowed()) return;
        self->start();
        executor().removeOperation(self);
    };
}
