#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/library/assets/QVAssetOperation.h"

// An asset operation meant to download an image into a file at `targetPath` and report the
// outcome on `callbackQueue` (the main queue when none): the success block when `error` is none
// when it finishes, the failure block with the error otherwise. Cancelling sets the error to the
// application's code 0, so a cancelled operation reports through the failure block. It holds no
// source URL and has no download step of its own: the base's work is what runs when it is
// started, and nothing in the application creates one.
class QVImageDownloadOperation : public QVAssetOperation {
public:
    explicit QVImageDownloadOperation(std::string targetPath);

    const std::string& targetPath() const { return targetPath_; }
    const std::shared_ptr<pf::DispatchQueue>& callbackQueue() const { return callbackQueue_; }
    void setCallbackQueue(std::shared_ptr<pf::DispatchQueue> queue) { callbackQueue_ = std::move(queue); }
    std::optional<pf::Error> error() const;
    void setError(std::optional<pf::Error> error);

    void setCompletionBlockWithSuccess(std::function<void()> success, std::function<void(const pf::Error&)> failure);
    void cancel() override;

private:
    std::string targetPath_;
    std::shared_ptr<pf::DispatchQueue> callbackQueue_;
    std::optional<pf::Error> error_;
};
