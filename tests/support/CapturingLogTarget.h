#pragma once

#include <mutex>
#include <string>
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
    void clear() {
        std::lock_guard guard(lock_);
        lines_.clear();
    }

    // One capturing target registered with the shared logger for the whole test binary (targets
    // cannot be removed); cleared on each call.
    static CapturingLogTarget& shared() {
        static auto target = [] {
            auto t = std::make_shared<CapturingLogTarget>();
            MVLogger::sharedLogger().registerTarget(t);
            return t;
        }();
        target->clear();
        return *target;
    }

private:
    std::mutex lock_;
    std::vector<std::string> lines_;
};
