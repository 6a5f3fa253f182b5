#pragma once

#include <memory>

namespace pf {
class Operation;
class OperationQueue;
}  // namespace pf

// A named operation queue that asset operations (or any others) may be added to instead of being
// started by their callers. Class members only.
class QVAssetOperationManager {
public:
    static constexpr const char* OperationQueueName = "com.quarvel.Quarvel.AssetOperation";

    QVAssetOperationManager() = delete;

    // The one queue, made on first use with the default concurrency, and never destroyed.
    static const std::shared_ptr<pf::OperationQueue>& operationQueue();
    // Adds the operation to that queue; refusals are the queue's (std::invalid_argument,
    // std::logic_error).
    static void addOperation(const std::shared_ptr<pf::Operation>& operation);
};
