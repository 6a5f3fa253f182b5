#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/library/assets/QVAssetOperation.h"
#include "platform/foundation/Error.h"

namespace pf {
class Object;
}

// Produces one asset collection (an object adopting QVAssetCollection) on the asset queue and hands
// it to one of two handlers on the callback queue (the main queue unless one is set): the failure
// handler when `error` is set by the time the operation has finished, else the success handler.
// Cancelling sets the error to code 0 (cancelled). Handlers hold the operation weakly.
class QVAssetCollectionOperation : public QVAssetOperation {
public:
    using SuccessBlock = std::function<void(std::shared_ptr<pf::Object>)>;
    using FailureBlock = std::function<void(const pf::Error&)>;

    // Either block may be empty; at most one of them runs, once.
    void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);
    void cancel() override;

    std::shared_ptr<pf::DispatchQueue> callbackQueue() const;
    void setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue);
    std::shared_ptr<pf::Object> assetCollection() const;
    void setAssetCollection(std::shared_ptr<pf::Object> collection);
    std::optional<pf::Error> error() const;
    void setError(std::optional<pf::Error> error);

private:
    // Results are written on worker threads and read where the operation finishes.
    mutable std::mutex fieldsMutex_;
    std::shared_ptr<pf::DispatchQueue> callbackQueue_;
    std::shared_ptr<pf::Object> assetCollection_;
    std::optional<pf::Error> error_;
};
