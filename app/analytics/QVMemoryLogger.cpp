/*
 * Turns bus events into time-stamped lines and passes logger lines through as they come; both
 * paths meet in addStringToMemoryLog, the one place that fills the bounded queue. Readers work on
 * that same queue under the same lock.
 */
#include "app/analytics/QVMemoryLogger.h"

#include "app/foundation/bus/QVEventBus.h"
#include "app/foundation/events/QVValueAdjustedEvent.h"
#include "app/foundation/events/QVValueAdjustedRawEvent.h"
#include "platform/foundation/Value.h"

QVMemoryLogger::QVMemoryLogger(std::size_t maxSize) : queue_(MVBoundedQueue::withMaximalCapacity(maxSize)) {}

void QVMemoryLogger::start() {
    {
        // The flag is tested and set in one locked step, so of two concurrent starts one
        // registers. The lock is dropped before registering, because a line delivered meanwhile
        // needs this non-recursive mutex.
        std::lock_guard guard(lock_);
        if (started_) return;
        started_ = true;
    }
    auto self = std::static_pointer_cast<QVMemoryLogger>(shared_from_this());
    QVEventBus::instance()->observeClass(&pf::Object::staticClass(), self, "handleEvent:", &QVMemoryLogger::handleEvent);
    MVLogger::sharedLogger().registerTarget(std::static_pointer_cast<MVLoggerTarget>(self));
}

bool QVMemoryLogger::isStarted() const {
    std::lock_guard guard(lock_);
    return started_;
}

bool QVMemoryLogger::isExcluded(const pf::Object& event) {
    const pf::Class& cls = event.objectClass();
    return &cls == &QVValueAdjustedEvent::staticClass() || &cls == &QVValueAdjustedRawEvent::staticClass();
}

pf::DateFormatter QVMemoryLogger::dateFormatter() {
    return pf::DateFormatter("HH:mm:ss.SSS");
}

void QVMemoryLogger::handleEvent(const std::shared_ptr<pf::Object>& event) {
    if (!event || isExcluded(*event)) return;
    addStringToMemoryLog(dateFormatter().stringFromDate(pf::Date::now()) + " [" + event->objectClass().name() + "] " +
                         event->description());
}

void QVMemoryLogger::outputString(const std::string& line) {
    addStringToMemoryLog(line);
}

void QVMemoryLogger::addStringToMemoryLog(const std::string& line) {
    pf::Value boxed(line);
    std::lock_guard guard(lock_);
    queue_->pushObject(boxed);
}

std::string QVMemoryLogger::log() const {
    std::deque<pf::Value> lines;
    {
        std::lock_guard guard(lock_);
        lines = queue_->queue();
    }
    std::size_t length = 0;
    for (const auto& line : lines) length += line.size() + 1;
    std::string out;
    out.reserve(length);
    for (const auto& line : lines) {
        // The address test covers an empty first line: with the lines "" and "a", out is still
        // empty at "a", yet the result must be "\na". Testing out alone would lose that separator.
        if (!out.empty() || &line != &lines.front()) out += '\n';
        if (const std::string* text = line.asString()) out += *text;
    }
    return out;
}

std::size_t QVMemoryLogger::lineCount() const {
    std::lock_guard guard(lock_);
    return queue_->count();
}
