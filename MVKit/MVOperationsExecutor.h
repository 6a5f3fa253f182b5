#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/foundation/Operation.h"

// Collects operations and starts them all at once when its owner allows execution. The list is
// guarded by one recursive lock, held while the operations run: other threads adding or removing
// meanwhile wait until executeAll() has finished, while the running operations may re-enter.
class MVOperationsExecutor {
public:
    MVOperationsExecutor() = default;
    MVOperationsExecutor(const MVOperationsExecutor&) = delete;
    MVOperationsExecutor& operator=(const MVOperationsExecutor&) = delete;

    // A null operation fails a parameter assertion.
    void addOperation(const std::shared_ptr<pf::Operation>& operation);
    void removeOperation(const std::shared_ptr<pf::Operation>& operation);
    // When execution is allowed: starts, in order and on this thread, every operation that is
    // ready and neither finished, executing nor cancelled, then empties the list (dropping those
    // not started). Otherwise keeps every operation.
    void executeAll();

    std::vector<std::shared_ptr<pf::Operation>> operations() const;
    bool executionAllowed() const { return executionAllowed_; }
    void setExecutionAllowed(bool allowed) { executionAllowed_ = allowed; }

private:
    mutable std::recursive_mutex lock_;
    std::vector<std::shared_ptr<pf::Operation>> operations_;
    std::atomic<bool> executionAllowed_{false};
};
