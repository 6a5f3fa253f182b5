#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "app/analytics/QVAnalyticsEventDecorator.h"
#include "app/analytics/QVKinesisUsageEvent.h"
#include "app/analytics/QVUserIDManager.h"
#include "platform/analytics/EventStreamRecorder.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/runtime/ClassDescription.h"

namespace pf {
class Clock;
class Timer;
}

class QVKinesisLoggerDelegate {
public:
    virtual ~QVKinesisLoggerDelegate() = default;
    virtual void didProduceUsageEvent(QVKinesisUsageEvent event) = 0;
};

// Turns bus events into usage records through a decorator of its own, stamps their time and
// hands them to its delegate.
class QVKinesisLogger : public QVAnalyticsEventDecoratorDelegate, public std::enable_shared_from_this<QVKinesisLogger> {
public:
    static std::shared_ptr<QVKinesisLogger> make();
    void setDelegate(std::weak_ptr<QVKinesisLoggerDelegate> delegate);
    void handleEvent(const std::shared_ptr<pf::Object>& event);
    void handleDecoratedEvent(const QVDecoratedEvent& event) override;
    void post(std::optional<QVKinesisUsageEvent> event);
    QVAnalyticsEventDecorator& decorator() { return decorator_; }

private:
    QVAnalyticsEventDecorator decorator_;
    std::mutex mutex_;
    std::weak_ptr<QVKinesisLoggerDelegate> delegate_;
};

// Connects the bus with the event-stream recorder: usage records go to "quarvelUsage", user
// records to "quarvelUsersWithReceipt" and push records to "quarvelUserDevices". Every record is
// saved at once; one 15-second timer batches the submission, and stop submits at once.
//
// The submission timer always runs on the main run loop, whatever thread posted the record, so a
// record posted from a worker thread is submitted like any other. Events may be posted from two
// threads at once: the timer is guarded by the manager's lock.
class QVKinesisManager : public pf::Object, public QVKinesisLoggerDelegate, public QVUserIDManagerDelegate {
    PF_CLASS(QVKinesisManager, pf::Object)
public:
    static constexpr const char* UsageStream = "quarvelUsage";
    static constexpr const char* UsersStream = "quarvelUsersWithReceipt";
    static constexpr const char* DevicesStream = "quarvelUserDevices";
    static constexpr double SubmitInterval = 15.0;

    static std::shared_ptr<QVKinesisManager> make(std::shared_ptr<pf::EventStreamRecorder> recorder,
                                                  std::shared_ptr<QVKinesisLogger> logger,
                                                  std::shared_ptr<QVUserIDManager> userIDManager);

    // The clock the submission timer of every manager made from now on runs on: the shared clock,
    // unless one is set here (a road test moves the submission by hand while its screens run in
    // real time; empty restores the shared clock).
    static void setSubmitClock(std::shared_ptr<pf::Clock> clock);

    // The analytics date format: "yyyy-MM-dd HH:mm:ss.SSS" in UTC, made once and shared.
    static const pf::DateFormatter& standardDateFormatter();

    void start();
    void stop();

    void handleEvent(const std::shared_ptr<pf::Object>& event);
    void didProduceUsageEvent(QVKinesisUsageEvent event) override;
    void didProduceUserID(const QVUserID& userID) override;
    void didProducePushID(const QVPushID& pushID) override;

    bool hasPendingSubmission() const;
    // How many times the submission timer has handed the records to the recorder so far.
    std::uint64_t submissionsStarted() const;
    const std::shared_ptr<pf::EventStreamRecorder>& recorder() const { return recorder_; }
    const std::shared_ptr<QVUserIDManager>& userIDManager() const { return userIDManager_; }

private:
    void postJSON(const pf::Dictionary& json, const std::string& stream);
    void scheduleSubmit();
    void submitAllPosts();

    std::shared_ptr<pf::EventStreamRecorder> recorder_;
    std::shared_ptr<QVKinesisLogger> logger_;
    std::shared_ptr<QVUserIDManager> userIDManager_;
    mutable std::mutex mutex_;
    std::shared_ptr<pf::Timer> submitTimer_;
    std::uint64_t submissionsStarted_ = 0;

    // Records are saved one by one: a spell of failures (a full disk) is said once, and a new
    // spell only after a record has been saved again.
    struct SaveFailures {
        std::mutex mutex;
        std::string lastCause;  // empty while records save
        void note(const std::optional<pf::Error>& error);
    };
    std::shared_ptr<SaveFailures> saveFailures_ = std::make_shared<SaveFailures>();
};
