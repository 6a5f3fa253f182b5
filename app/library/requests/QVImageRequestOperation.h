#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "app/library/assets/QVAsset.h"
#include "app/library/assets/QVAssetOperation.h"
#include "platform/foundation/Error.h"

class QVImageMetadata;
namespace pf {
class Image;
}

// Loads one asset's image (and its metadata where there is any) on the asset queue and hands the
// result to one of two handlers on the callback queue (the main queue unless one is set): the
// failure handler when `error` is set by the time the operation has finished, else the success
// handler. Cancelling sets the error to code 0 (cancelled). Handlers hold the operation weakly.
class QVImageRequestOperation : public QVAssetOperation {
public:
    using SuccessBlock = QVImageRequestSuccessBlock;
    using FailureBlock = QVImageRequestFailureBlock;
    using ProgressBlock = std::function<void(double)>;
    using DegradedBlock = std::function<void(std::shared_ptr<pf::Image>)>;

    // Either block may be empty; at most one of them runs, once.
    void setCompletionBlockWithSuccess(SuccessBlock success, FailureBlock failure);
    void setProgressBlock(ProgressBlock progress);
    void setDegradedImageBlock(DegradedBlock degraded);
    void cancel() override;

    std::shared_ptr<pf::DispatchQueue> callbackQueue() const;
    void setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue);
    std::shared_ptr<pf::Image> image() const;
    void setImage(std::shared_ptr<pf::Image> image);
    std::shared_ptr<const QVImageMetadata> metadata() const;
    void setMetadata(std::shared_ptr<const QVImageMetadata> metadata);
    std::optional<pf::Error> error() const;
    void setError(std::optional<pf::Error> error);
    ProgressBlock progress() const;
    DegradedBlock degraded() const;

protected:
    // The callback queue, else the main queue.
    std::shared_ptr<pf::DispatchQueue> deliveryQueue() const;
    // Submits progress and degraded images to the callback queue when a handler is set. Progress
    // waits there as one call at most, which hands the handler the latest fraction when it runs:
    // a decoder reports every few rows, and a call for each would hold back the queue's other
    // work (the finished image among it) behind hundreds of stale fractions.
    void reportProgress(double fraction) const;
    void reportDegradedImage(std::shared_ptr<pf::Image> image) const;
    // A request whose work threw fails with a loading error (a cancelled one keeps its own).
    void assetOperationFailed(const std::string& reason) override;

private:
    // Results are written on worker threads and read where the operation finishes.
    mutable std::mutex fieldsMutex_;
    std::shared_ptr<pf::DispatchQueue> callbackQueue_;
    std::shared_ptr<pf::Image> image_;
    std::shared_ptr<const QVImageMetadata> metadata_;
    std::optional<pf::Error> error_;
    ProgressBlock progress_;
    DegradedBlock degraded_;
    // The fraction of the progress call waiting on the callback queue, shared with that call.
    struct PendingProgress {
        std::mutex mutex;
        std::optional<double> fraction;
    };
    std::shared_ptr<PendingProgress> pendingProgress_ = std::make_shared<PendingProgress>();
};
