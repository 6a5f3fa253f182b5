/*
 * Keeps custom keys and a bounded log in memory and writes them as one record when the program
 * terminates. startCrashHandling installs a terminate handler, which works out a reason, has the
 * shared reporter write its crash line, then passes control to the handler that was there before.
 * One mutex guards the keys and lines.
 */
#include "platform/analytics/CrashReporter.h"

#include <atomic>
#include <cstdlib>
#include <exception>
#include <typeinfo>

namespace pf {

// Capacity is raised to at least one because log removes the front line when the deque is full; at
// zero it would do so on an empty deque.
CrashReporter::CrashReporter(std::shared_ptr<AnalyticsSink> sink, std::size_t lineCapacity)
    : sink_(std::move(sink)), lineCapacity_(lineCapacity == 0 ? 1 : lineCapacity) {}

const std::shared_ptr<CrashReporter>& CrashReporter::shared() {
    // Never destroyed: the terminate handler may run while static objects are being torn down.
    // Its sink is the shared one as it is when a crash line is written.
    static auto* reporter = new std::shared_ptr<CrashReporter>(std::make_shared<CrashReporter>(nullptr));
    return *reporter;
}

namespace {

std::terminate_handler& previousTerminateHandler() {
    static std::terminate_handler handler = nullptr;
    return handler;
}

[[noreturn]] void crashReporterTerminate() {
    std::string reason = "std::terminate";
    if (auto current = std::current_exception()) {
        // An exception_ptr gives no access to what it holds, so it is thrown again here to reach
        // its message.
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {  // names the uncaught exception for the crash line
            reason = std::string("uncaught exception: ") + e.what();
        } catch (...) {
            reason = "uncaught exception of an unknown type";
        }
    }
    try {
        (void)CrashReporter::shared()->writeCrashLine(reason);
    } catch (...) {  // the terminate handler must reach abort whatever writing the line does
    }
    // A previous handler normally does not return; abort covers one that does, and the case of
    // none.
    if (auto previous = previousTerminateHandler()) previous();
    std::abort();
}

}  // namespace

namespace {
std::atomic<bool> crashHandlingStarted{false};
}  // namespace

void CrashReporter::startCrashHandling() {
    static std::once_flag once;
    // The reporter is built before the handler is installed, so it exists by the time of a crash.
    // Installing twice would save this handler as its own predecessor and make it call itself
    // without end.
    std::call_once(once, [] {
        (void)shared();
        previousTerminateHandler() = std::set_terminate(crashReporterTerminate);
        crashHandlingStarted = true;
    });
}

bool CrashReporter::isCrashHandlingStarted() {
    return crashHandlingStarted;
}

void CrashReporter::setCustomKey(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    keys_[key] = value;
}

void CrashReporter::log(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (lines_.size() == lineCapacity_) lines_.pop_front();
    lines_.push_back(line);
}

std::map<std::string, std::string> CrashReporter::customKeys() const {
    std::lock_guard lock(mutex_);
    return keys_;
}

std::vector<std::string> CrashReporter::lines() const {
    std::lock_guard lock(mutex_);
    return {lines_.begin(), lines_.end()};
}

Status CrashReporter::writeCrashLine(const std::string& reason) {
    Dictionary keys;
    Array lines;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [key, value] : keys_) keys.set(Value(key), Value(value));
        for (const auto& line : lines_) lines.push_back(Value(line));
    }
    // The keys and lines were copied so that the mutex is free by now: the sink logs what it
    // appends, and a logger that feeds this reporter would otherwise wait on a mutex its own
    // thread holds.
    auto sink = sink_ ? sink_ : AnalyticsSink::shared();
    return sink->record("crash reporter",
                         Dictionary{{"reason", Value(reason)}, {"keys", Value(std::move(keys))}, {"lines", Value(std::move(lines))}});
}

}  // namespace pf
