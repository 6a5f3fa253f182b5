#include "platform/foundation/Operation.h"

#include <stdexcept>

namespace pf {

void Operation::start() {
    if (started_.exchange(true)) throw std::logic_error("An operation can be started only once");
    if (!cancelled_) {
        // Ends the executing state even when the work throws.
        struct Finish {
            Operation& operation;
            ~Finish() {
                operation.executing_ = false;
                operation.finished_ = true;
            }
        } finish{*this};
        executing_ = true;
        main();
        return;
    }
    finished_ = true;
}

BlockOperation::BlockOperation(std::function<void()> block) {
    addExecutionBlock(std::move(block));
}

void BlockOperation::addExecutionBlock(std::function<void()> block) {
    if (!block) throw std::invalid_argument("A block operation needs a block");
    if (isExecuting() || isFinished()) throw std::logic_error("Blocks cannot be added to a started operation");
    std::lock_guard lock(mutex_);
    blocks_.push_back(std::move(block));
}

std::vector<std::function<void()>> BlockOperation::executionBlocks() const {
    std::lock_guard lock(mutex_);
    return blocks_;
}

void BlockOperation::main() {
    for (const auto& block : executionBlocks()) block();
}

}  // namespace pf
