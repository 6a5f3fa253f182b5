#pragma once

#include <functional>
#include <memory>

#include "MVKit/MVOperationsExecutor.h"
#include "platform/foundation/Operation.h"

// A block operation that waits in one class-wide executor for permission to run, and is run
// through foregroundBlock() only while the executor allows execution.
class MVForegroundOperation : public pf::BlockOperation {
public:
    // Makes the operation and adds it to the class-wide executor.
    static std::shared_ptr<MVForegroundOperation> blockOperationWithBlock(std::function<void()> block);

    // The executor shared by every foreground operation, made on first use.
    static MVOperationsExecutor& executor();

    // A new block, holding the operation, that starts it (on the running thread) and takes it out
    // of the executor when execution is allowed, and otherwise does nothing.
    std::function<void()> foregroundBlock();

    // Use blockOperationWithBlock, which registers the operation.
    explicit MVForegroundOperation(std::function<void()> block) : pf::BlockOperation(std::move(block)) {}
};
