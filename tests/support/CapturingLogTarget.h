#pragma once

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "MVKit/MVLogger.h"

// A log target that keeps the lines it receives.
class CapturingLogTarget : public MVLoggerTarget {
public:
    void outputString(const std::string& line) override {
        std::lock_guard guard(lock_);
        lines_.push_back(line);
    }
    std::vector<std::string> lines() {
        std::lock_guard guard(lock_);
        return lines_;
    }
    // Whether a line received so far holds `text`.
    bool contains(std::string_view text) {
        std::lock_guard guard(lock_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }
    void clear() {
        std::lock_guard guard(lock_);
        lines_.clear();
    }

    // One capturing target registered with the shared logger for the whole test binary (targets
    // cannot be removed), made on the first call; it keeps every line since then.
    static CapturingLogTarget& registered() {
        static auto target = [] {
            auto t = std::make_shared<CapturingLogTarget>();
            MVLogger::sharedLogger().registerTarget(t);
            return t;
        }();
        return *target;
    }
    // The same target, cleared on each call.
    static CapturingLogTarget& shared() {
        CapturingLogTarget& target = registered();
        target.clear();
        return target;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};
