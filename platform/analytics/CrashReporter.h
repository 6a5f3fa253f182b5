#pragma once

#include <cstddef>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/analytics/AnalyticsSink.h"

namespace pf {

// The local stand-in of the crash reporter. It keeps its custom keys and the last lines of its log
// in memory, bounded, and accepts calls from any thread. It never logs (the shared logger writes
// to it). When a run ends on an internal error it writes one crash line with its keys and lines.
class CrashReporter {
public:
    static constexpr std::size_t DefaultLineCapacity = 64;

    // A null sink means the shared one, as it is when the crash line is written.
    explicit CrashReporter(std::shared_ptr<AnalyticsSink> sink, std::size_t lineCapacity = DefaultLineCapacity);

    // The reporter of this run, over the shared sink.
    static const std::shared_ptr<CrashReporter>& shared();

    // Installs the last-resort handler (std::set_terminate) that writes the crash line of the
    // shared reporter before the program ends. Once per process; later calls do nothing.
    static void startCrashHandling();
    // Whether startCrashHandling has run: the program's last-resort catch then writes the crash line.
    static bool isCrashHandlingStarted();

    void setCustomKey(const std::string& key, const std::string& value);
    void log(const std::string& line);

    std::map<std::string, std::string> customKeys() const;
    std::vector<std::string> lines() const;

    // The crash line's fields: "reason", "keys" and "lines".
    Status writeCrashLine(const std::string& reason);

private:
    std::shared_ptr<AnalyticsSink> sink_;
    std::size_t lineCapacity_;
    mutable std::mutex mutex_;
    std::map<std::string, std::string> keys_;
    std::deque<std::string> lines_;
};

}  // namespace pf
