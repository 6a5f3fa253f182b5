#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Operation.h"

namespace pf {

class DispatchQueue;

// Runs operations when they are ready, in the order they were added among those ready, at most
// maxConcurrentOperationCount at a time. The main queue runs its operations one at a time on the
// main thread (through the main dispatch queue, so while the main run loop is pumped); other
// queues run them on the shared thread pool. A queue follows each operation's "isReady" and
// "isFinished" through key-value observation, so asynchronous operations take their turn until
// they announce that they have finished. "operationCount" and "suspended" are observable keys.
// All members may be called from any thread.
class OperationQueue : public Object {
    PF_CLASS(OperationQueue, Object)
    struct Passkey {};

public:
    static constexpr long DefaultMaxConcurrentOperationCount = -1;  // as many as the pool runs

    static const std::shared_ptr<OperationQueue>& main();
    static std::shared_ptr<OperationQueue> make(std::string name = {});
    OperationQueue(Passkey, std::string name, std::shared_ptr<DispatchQueue> runOn, long maxConcurrent);
    ~OperationQueue() override;

    // Adding a null operation, or one that has started or is in a queue already, is a programming
    // error (std::invalid_argument, std::logic_error).
    void addOperation(const std::shared_ptr<Operation>& operation);
    // Wraps the block in a block operation, adds it and returns it.
    std::shared_ptr<BlockOperation> addOperation(std::function<void()> block);
    // Adds them all and, when `waitUntilFinished`, waits until they have finished.
    void addOperations(const std::vector<std::shared_ptr<Operation>>& operations, bool waitUntilFinished);

    // Cancels every operation in the queue; those not started finish without running.
    void cancelAllOperations();
    // Blocks until the queue is empty and the observers of "operationCount" have heard so. Waiting
    // on the main queue from the main thread could never return and is refused (std::logic_error).
    void waitUntilAllOperationsAreFinished();

    // The operations that have not finished, in the order they were added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    std::size_t operationCount() const;

    long maxConcurrentOperationCount() const;
    // A count below 1 other than DefaultMaxConcurrentOperationCount is refused (std::invalid_argument).
    // The main queue's count stays 1.
    void setMaxConcurrentOperationCount(long count);

    // A suspended queue starts no operation; those running go on.
    bool isSuspended() const;
    void setSuspended(bool suspended);

    std::string name() const;
    void setName(std::string name);

    static void describe(ClassDescription<OperationQueue>& d);

private:
    struct Entry {
        std::shared_ptr<Operation> operation;
        Observation readiness;
        Observation finish;
        bool started = false;
    };

    void startReady();
    void finished(Operation* operation);

    const std::shared_ptr<DispatchQueue> runOn_;
    const bool isMain_;
    mutable std::mutex mutex_;
    std::condition_variable emptied_;
    std::vector<Entry> entries_;
    // Removals whose change of "operationCount" observers have not all heard yet.
    std::size_t announcing_ = 0;
    std::size_t running_ = 0;
    long maxConcurrent_;
    bool suspended_ = false;
    std::string name_;
};

}  // namespace pf
