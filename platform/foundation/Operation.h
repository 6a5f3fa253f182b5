#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Observation.h"

namespace pf {

// A unit of work that runs once. Its states are observable keys: "isReady", "isExecuting",
// "isFinished" and "isCancelled"; operation queues and completion blocks follow them through
// key-value observation.
//
// The base operation is synchronous: start() runs main() on the calling thread, announcing
// "isExecuting" before and "isFinished" after. An asynchronous operation overrides start(),
// isExecuting() and isFinished(), returns from start() at once and announces its own state changes
// with changeValue("isExecuting", ...) and changeValue("isFinished", ...).
//
// A cancelled operation that is started does not run its work and finishes at once; cancelling
// makes an operation ready, so that a queue starts it and lets it finish. The operation is ready
// when every dependency has finished. States may be read from any thread.
class Operation : public Object {
    PF_CLASS(Operation, Object)

public:
    Operation();
    ~Operation() override;

    // Runs main() unless the operation was cancelled. Starting an operation twice, or one that is
    // not ready, is a programming error (std::logic_error).
    virtual void start();
    virtual void cancel();

    virtual bool isReady() const;
    virtual bool isExecuting() const { return executing_; }
    virtual bool isFinished() const { return finished_; }
    bool isCancelled() const { return cancelled_; }
    virtual bool isAsynchronous() const { return false; }

    // This operation is not ready until `operation` has finished. Adding an operation to itself or
    // a null one is a programming error (std::invalid_argument).
    void addDependency(const std::shared_ptr<Operation>& operation);
    void removeDependency(const std::shared_ptr<Operation>& operation);
    std::vector<std::shared_ptr<Operation>> dependencies() const;

    // Runs once, on the thread that announces that the operation has finished, as the finish is
    // announced (once "isFinished" reads true).
    void setCompletionBlock(std::function<void()> block);
    std::function<void()> completionBlock() const;

    // Blocks the calling thread until the operation has finished.
    void waitUntilFinished();

    std::string name() const;
    void setName(std::string name);

    static void describe(ClassDescription<Operation>& d);

protected:
    // The work of a synchronous operation.
    virtual void main() {}

private:
    friend class OperationQueue;
    void finishAnnounced();

    mutable std::mutex mutex_;
    std::condition_variable finishedCondition_;
    std::vector<std::pair<std::shared_ptr<Operation>, Observation>> dependencies_;
    std::function<void()> completion_;
    bool finishHandled_ = false;
    std::string name_;
    std::atomic<bool> started_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> cancelled_{false};
    // Set once by the operation queue that takes the operation: it belongs to that queue for good.
    std::atomic<bool> enqueued_{false};
    Observation finishWatch_;  // last: ends before the rest goes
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
