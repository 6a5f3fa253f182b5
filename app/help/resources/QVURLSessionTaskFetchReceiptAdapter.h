#pragma once

#include <atomic>
#include <memory>
#include <vector>

#include "app/help/resources/QVResourcesProvider.h"
#include "platform/network/HttpClient.h"
#include "platform/runtime/ClassDescription.h"

// The receipt over the HTTP tasks of one fetch. `progress` (observable) is the summed bytes
// received over the summed bytes expected of all tasks, limited to 0..1: 0 while any size is
// unknown or nothing is expected yet, 1 for a fetch without tasks, and 1 once `markCompleted` has
// been called. It is recomputed on the main queue whenever a task's counters change.
class QVURLSessionTaskFetchReceiptAdapter : public pf::Object, public QVResourcesFetchReceipt {
    PF_CLASS(QVURLSessionTaskFetchReceiptAdapter, pf::Object)
public:
    static std::shared_ptr<QVURLSessionTaskFetchReceiptAdapter> make(std::vector<std::shared_ptr<pf::HttpTask>> tasks);
    explicit QVURLSessionTaskFetchReceiptAdapter(std::vector<std::shared_ptr<pf::HttpTask>> tasks);
    ~QVURLSessionTaskFetchReceiptAdapter() override;

    const std::vector<std::shared_ptr<pf::HttpTask>>& tasks() const { return tasks_; }
    void cancel() override;
    // Whether `cancel` has been called: shared with the fetch, which reports a cancelled fetch as
    // cancelled even where a download had ended before its outcome reached the main queue.
    const std::shared_ptr<std::atomic<bool>>& cancelled() const { return cancelled_; }
    double progress() const override { return progress_; }
    void setProgress(double progress);
    static void describe(pf::ClassDescription<QVURLSessionTaskFetchReceiptAdapter>& d);
    // The fetch has completed: progress becomes 1.
    void markCompleted();
    void updateProgress();

private:
    void setup();

    std::vector<std::shared_ptr<pf::HttpTask>> tasks_;
    double progress_ = 0;
    bool completed_ = false;
    std::shared_ptr<std::atomic<bool>> cancelled_ = std::make_shared<std::atomic<bool>>(false);
};
