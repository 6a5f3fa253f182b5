/*
 * Turns the byte counters of several HTTP tasks into one observable progress value and passes a
 * cancellation on to all of them. `make` builds the receipt and hooks its handler into the tasks;
 * a counter change then leads through `updateProgress` to `setProgress`, which notifies observers.
 * `markCompleted` ends this path.
 */
#include "app/help/resources/QVURLSessionTaskFetchReceiptAdapter.h"

#include <algorithm>

std::shared_ptr<QVURLSessionTaskFetchReceiptAdapter> QVURLSessionTaskFetchReceiptAdapter::make(
    std::vector<std::shared_ptr<pf::HttpTask>> tasks) {
    // The handlers need `shared_from_this`, which works only once a shared pointer owns the
    // receipt, hence a second step after construction.
    auto receipt = std::make_shared<QVURLSessionTaskFetchReceiptAdapter>(std::move(tasks));
    receipt->setup();
    return receipt;
}

QVURLSessionTaskFetchReceiptAdapter::QVURLSessionTaskFetchReceiptAdapter(
    std::vector<std::shared_ptr<pf::HttpTask>> tasks)
    : tasks_(std::move(tasks)) {
    if (tasks_.empty()) progress_ = 1.0;
}

QVURLSessionTaskFetchReceiptAdapter::~QVURLSessionTaskFetchReceiptAdapter() {
    for (const auto& task : tasks_) task->setCountersHandler(nullptr);
}

void QVURLSessionTaskFetchReceiptAdapter::describe(pf::ClassDescription<QVURLSessionTaskFetchReceiptAdapter>& d) {
    d.property("progress", &QVURLSessionTaskFetchReceiptAdapter::progress,
               &QVURLSessionTaskFetchReceiptAdapter::setProgress);
}

void QVURLSessionTaskFetchReceiptAdapter::setProgress(double progress) {
    changeValue("progress", [&] { progress_ = progress; });
}

void QVURLSessionTaskFetchReceiptAdapter::setup() {
    // The receipt owns the tasks and the tasks hold the handlers; a strong capture would keep both
    // alive in a cycle.
    std::weak_ptr<QVURLSessionTaskFetchReceiptAdapter> weak =
        std::static_pointer_cast<QVURLSessionTaskFetchReceiptAdapter>(shared_from_this());
    for (const auto& task : tasks_)
        task->setCountersHandler([weak] {
            if (auto receipt = weak.lock()) receipt->updateProgress();
        });
}

void QVURLSessionTaskFetchReceiptAdapter::cancel() {
    // Raised before the tasks are cancelled, so that an outcome arriving meanwhile already finds
    // the flag set.
    cancelled_->store(true);
    for (const auto& task : tasks_) task->cancel();
}

void QVURLSessionTaskFetchReceiptAdapter::markCompleted() {
    // Set first: later counter changes then return early and cannot pull progress back below 1.
    completed_ = true;
    if (progress() != 1.0) setProgress(1.0);
}

void QVURLSessionTaskFetchReceiptAdapter::updateProgress() {
    if (tasks_.empty() || completed_) return;
    std::int64_t received = 0;
    std::int64_t expected = 0;
    for (const auto& task : tasks_) {
        received += task->bytesReceived();
        expected += task->bytesExpected();
    }
    // Unknown sizes count as -1, which makes the quotient negative or meaningless: 0 then, as
    // while nothing is expected at all.
    double value = 0;
    bool unknown = std::any_of(tasks_.begin(), tasks_.end(), [](const auto& t) { return t->bytesExpected() < 0; });
    // Sums are divided, not averaged per task: 50 of 100 and 100 of 300 bytes give 150 / 400 =
    // 0.375.
    if (!unknown && expected > 0) value = std::clamp(static_cast<double>(received) / static_cast<double>(expected), 0.0, 1.0);
    if (value != progress()) setProgress(value);
}
