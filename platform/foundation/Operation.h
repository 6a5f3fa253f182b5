#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/runtime/Object.h"

namespace pf {

// A unit of work that runs once, when start() is called, on the calling thread. A cancelled
// operation that is started does not run its work and finishes at once. States may be read from
// any thread.
class Operation : public Object {
public:
    // Runs main() unless the operation was cancelled; starting an operation that has already
    // started is a programming error (std::logic_error).
    void start();
    void cancel() { cancelled_ = true; }

    // Whether the operation may start now. Always true here; subclasses with conditions override it.
    virtual bool isReady() const { return true; }
    bool isExecuting() const { return executing_; }
    bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }

protected:
    // The work itself.
    virtual void main() = 0;

private:
    std::atomic<bool> started_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
};

// An operation whose work is a list of blocks, run one after the other on the starting thread.
class BlockOperation : public Operation {
public:
    BlockOperation() = default;
    explicit BlockOperation(std::function<void()> block);
    static std::shared_ptr<BlockOperation> withBlock(std::function<void()> block) {
        return std::make_shared<BlockOperation>(std::move(block));
    }

    // Adding a block once the operation has started is a programming error (std::logic_error).
    void addExecutionBlock(std::function<void()> block);
    std::vector<std::function<void()>> executionBlocks() const;

protected:
    void main() override;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> blocks_;
};

}  // namespace pf
