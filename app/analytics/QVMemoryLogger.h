#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <string>

#include "MVKit/MVBoundedQueue.h"
#include "MVKit/MVLogger.h"
#include "platform/foundation/DateFormatter.h"
#include "platform/runtime/ClassDescription.h"
#include "platform/runtime/Object.h"

// The most recent lines of the shared logger and of the bus events, kept in memory so that the
// user can send them with a feedback mail. Nothing is written to disk.
//
// Once started it receives every logger line (unchanged, with the logger's own time stamp) and
// every bus event except the value adjustments (exact classes QVValueAdjustedEvent and
// QVValueAdjustedRawEvent), as "HH:mm:ss.SSS [<class>] <description>" with the local time of
// arrival. At most `maxSize` lines are kept: a new line pushes out the oldest.
//
// Lines arrive from any thread that logs or posts; one lock serialises the adds and the reads of
// `log`, so the unlocked queue never sees two of them at once. `log` copies the lines under the
// lock and joins them outside it.
class QVMemoryLogger : public pf::Object, public MVLoggerTarget {
    PF_CLASS(QVMemoryLogger, pf::Object)
public:
    static constexpr std::size_t DefaultMaxSize = 2000;

    // A maximal size of 0 fails the queue's parameter assertion.
    explicit QVMemoryLogger(std::size_t maxSize = DefaultMaxSize);

    // Observes every bus event, then becomes a target of the shared logger. Lines logged and events
    // posted before are not kept. Starting twice changes nothing.
    void start();
    bool isStarted() const;

    void handleEvent(const std::shared_ptr<pf::Object>& event);
    void outputString(const std::string& line) override;
    void addStringToMemoryLog(const std::string& line);

    // The kept lines, oldest first, joined by "\n" (none after the last); empty when none is kept.
    std::string log() const;
    std::size_t lineCount() const;
    std::size_t maxSize() const { return queue_->maximalCapacity(); }

    // Made anew for each event line.
    static pf::DateFormatter dateFormatter();
    static bool isExcluded(const pf::Object& event);

    static void describe(pf::ClassDescription<QVMemoryLogger>&) {}

private:
    mutable std::mutex lock_;
    std::shared_ptr<MVBoundedQueue> queue_;
    bool started_ = false;
};
