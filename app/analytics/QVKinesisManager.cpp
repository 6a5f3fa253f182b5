/*
 * Carries records from the bus to the event-stream recorder. A bus event passes through the
 * logger, which maps and time-stamps it, and returns as a delegate call that adds the user ID and
 * writes JSON; user and push records join at that same JSON step. Saving is requested at once,
 * while submission waits for a shared one-shot timer. The manager's lock guards the timer and the
 * submission count, and is not held while the recorder is called.
 */
#include "app/analytics/QVKinesisManager.h"

#include <exception>

#include "MVKit/MVLogger.h"
#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVDeviceTokenReceivedEvent.h"
#include "app/foundation/localization/QVError.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/TimeZone.h"
#include "platform/foundation/Timer.h"
#include "app/foundation/utilities/QVWriteFailureLog.h"

std::shared_ptr<QVKinesisLogger> QVKinesisLogger::make() {
    auto logger = std::make_shared<QVKinesisLogger>();
    logger->decorator_.setDelegate(logger);
    return logger;
}

void QVKinesisLogger::setDelegate(std::weak_ptr<QVKinesisLoggerDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

void QVKinesisLogger::handleEvent(const std::shared_ptr<pf::Object>& event) { decorator_.handleEvent(event); }

void QVKinesisLogger::handleDecoratedEvent(const QVDecoratedEvent& event) { post(qv_usageEventFor(event)); }

void QVKinesisLogger::post(std::optional<QVKinesisUsageEvent> event) {
    if (!event) return;
    // The time is that of the mapping, not one carried by the bus event, and it replaces a time
    // already set in the record.
    event->eventDateTime = pf::Date::now();
    std::shared_ptr<QVKinesisLoggerDelegate> delegate;
    {
        std::lock_guard lock(mutex_);
        delegate = delegate_.lock();
    }
    if (delegate) delegate->didProduceUsageEvent(std::move(*event));
}

std::shared_ptr<QVKinesisManager> QVKinesisManager::make(std::shared_ptr<pf::EventStreamRecorder> recorder,
                                                         std::shared_ptr<QVKinesisLogger> logger,
                                                         std::shared_ptr<QVUserIDManager> userIDManager) {
    auto manager = std::make_shared<QVKinesisManager>();
    manager->recorder_ = std::move(recorder);
    manager->logger_ = std::move(logger);
    manager->userIDManager_ = std::move(userIDManager);
    return manager;
}

const pf::DateFormatter& QVKinesisManager::standardDateFormatter() {
    static const pf::DateFormatter formatter("yyyy-MM-dd HH:mm:ss.SSS", pf::TimeZone::timeZoneWithName("UTC"));
    return formatter;
}

void QVKinesisManager::start() {
    auto self = std::static_pointer_cast<QVKinesisManager>(shared_from_this());
    // Both delegates are in place before updateUserID() runs, so that an ID it produces can reach
    // the users stream.
    logger_->setDelegate(std::static_pointer_cast<QVKinesisLoggerDelegate>(self));
    userIDManager_->setDelegate(std::static_pointer_cast<QVUserIDManagerDelegate>(self));
    userIDManager_->updateUserID();
    QVEventBus::instance()->observeClass(&pf::Object::staticClass(), self, "handleEvent:",
                                         &QVKinesisManager::handleEvent);
}

void QVKinesisManager::stop() {
    // Comes before the lock is taken: submitAllPosts() locks the same non-recursive mutex and
    // would deadlock inside it.
    submitAllPosts();
    std::lock_guard lock(mutex_);
    if (submitTimer_) submitTimer_->invalidate();
    submitTimer_.reset();
}

void QVKinesisManager::handleEvent(const std::shared_ptr<pf::Object>& event) {
    // The logger sees the token event first, like any other event; the token is then passed on
    // only when the event has one.
    logger_->handleEvent(event);
    if (event->isKindOfClass(QVDeviceTokenReceivedEvent::staticClass())) {
        const auto& tokenEvent = static_cast<const QVDeviceTokenReceivedEvent&>(*event);
        if (tokenEvent.deviceToken()) userIDManager_->handleDeviceToken(*tokenEvent.deviceToken());
    }
}

void QVKinesisManager::didProduceUsageEvent(QVKinesisUsageEvent event) {
    // The user ID is read for each record as it is posted, so a changed ID applies from the next
    // record on.
    event.userID = userIDManager_->mainID();
    postJSON(event.JSONDictionary(), UsageStream);
}

void QVKinesisManager::didProduceUserID(const QVUserID& userID) { postJSON(userID.JSONDictionary(), UsersStream); }

void QVKinesisManager::didProducePushID(const QVPushID& pushID) { postJSON(pushID.JSONDictionary(), DevicesStream); }

void QVKinesisManager::postJSON(const pf::Dictionary& json, const std::string& stream) {
    auto text = pf::Json::write(pf::Value(json));
    if (!text) {
        saveFailures_->note(text.error());
    } else {
        // The callback holds the shared failure state rather than the manager, so it can still run
        // after the manager is gone.
        recorder_->saveRecord(std::move(text).value(), stream,
                              [failures = saveFailures_](std::optional<pf::Error> error) { failures->note(error); });
    }
    scheduleSubmit();
}

void QVKinesisManager::SaveFailures::note(const std::optional<pf::Error>& error) {
    std::lock_guard lock(mutex);
    // No error means a record was saved, which ends the spell. Three failures and then a success
    // give two log lines: one for the first failure, one for the recovery.
    if (!error) {
        if (!lastCause.empty()) MVLogInfo("Usage records are saved again");
        lastCause.clear();
        return;
    }
    // One spell of failures is said once, whatever record or file each one names.
    if (!lastCause.empty()) return;
    lastCause = qv_errorCauseDescription(*error);
    // An empty cause stands for "saving works", so an error without a description needs some text,
    // or each further failure would be logged as a new spell.
    if (lastCause.empty()) lastCause = "unknown cause";
    QVLogWriteFailure("Usage records cannot be saved (until they can again, further failures are not logged): %s",
                      lastCause.c_str());
}

namespace {
std::mutex submitClockMutex;
std::shared_ptr<pf::Clock> submitClockOverride;

std::shared_ptr<pf::Clock> submitClock() {
    std::lock_guard lock(submitClockMutex);
    // Read whenever a timer is made, so a new clock applies to the next timer of any manager,
    // while a running timer keeps the one it was given.
    return submitClockOverride;
}
}  // namespace

void QVKinesisManager::setSubmitClock(std::shared_ptr<pf::Clock> clock) {
    std::lock_guard lock(submitClockMutex);
    submitClockOverride = std::move(clock);
}

void QVKinesisManager::scheduleSubmit() {
    std::lock_guard lock(mutex_);
    // A running timer is left alone, so later records do not push the submission back: with a
    // first record at 0 s and another at 10 s, both are due at 15 s.
    if (submitTimer_ && submitTimer_->isValid()) return;
    std::weak_ptr<QVKinesisManager> weakSelf = std::static_pointer_cast<QVKinesisManager>(shared_from_this());
    // A strong pointer here would form a circle, since the manager holds the timer and the timer
    // holds this callback.
    submitTimer_ = pf::Timer::make(SubmitInterval, false, [weakSelf](pf::Timer&) {
        if (auto self = weakSelf.lock()) self->submitAllPosts();
    }, submitClock());
    // The main run loop, whatever thread posted: a worker thread's loop may never run.
    pf::RunLoop::main()->addTimer(submitTimer_);
}

bool QVKinesisManager::hasPendingSubmission() const {
    std::lock_guard lock(mutex_);
    return submitTimer_ && submitTimer_->isValid();
}

std::uint64_t QVKinesisManager::submissionsStarted() const {
    std::lock_guard lock(mutex_);
    return submissionsStarted_;
}

void QVKinesisManager::submitAllPosts() {
    {
        std::lock_guard lock(mutex_);
        // Counts the submission made by stop() as well as those of the timer, and counts it before
        // its outcome is known.
        ++submissionsStarted_;
    }
    recorder_->submitAllRecords([](std::optional<pf::Error> error) {
        if (error) MVLogError("Error submitting to Kinesis: %s", qv_errorCauseDescription(*error).c_str());
    });
}
