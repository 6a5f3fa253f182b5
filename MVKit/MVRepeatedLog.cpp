/*
 * Counts lines per kind under one lock and hands text to the shared logger only after the lock is
 * released. A batch stores its lines and speaks in flush(), which the destructor also calls; the
 * process's log speaks from log() itself, and its map keeps each kind it has met.
 */
#include "MVKit/MVRepeatedLog.h"

#include <algorithm>
#include <vector>

MVRepeatedLog::~MVRepeatedLog() {
    flush();
}

MVRepeatedLog& MVRepeatedLog::process() {
    // Never destroyed, like the logger: threads still logging while the process exits find it.
    static MVRepeatedLog* log = new MVRepeatedLog(Mode::AsTheyCome);
    return *log;
}

namespace {

// Strips factors of ten: 100 goes to 10, then to 1, and passes; 120 stops at 12 and fails.
bool isPowerOfTen(std::size_t n) {
    while (n >= 10 && n % 10 == 0) n /= 10;
    return n == 1;
}

}  // namespace

void MVRepeatedLog::log(MVLogLevel level, const char* file, int line, const std::string& kind,
                        const std::string& message) {
    std::string said;
    std::size_t count = 0;
    {
        std::lock_guard guard(lock_);
        // An existing entry is left alone, so the first line's level, place and text stay. The
        // size is read before insertion, so the first kind gets order 0.
        auto [found, added] = kinds_.try_emplace(kind, Kind{level, file ? file : "", line, message, 0, kinds_.size()});
        count = ++found->second.count;
        if (mode_ == Mode::AtEnd) return;
        if (count == 1)
            said = message;
        else if (isPowerOfTen(count))
            said = found->second.first + " (said " + std::to_string(count) + " times)";
        else
            return;
        // A repeat carries the first line's level, but the file and line of the current call.
        level = found->second.level;
    }
    // Said outside the lock: a log target may log again.
    MVLogger::sharedLogger().logAtLevel(level, file, line, "%s", said.c_str());
}

void MVRepeatedLog::flush() {
    if (mode_ != Mode::AtEnd) return;
    std::vector<Kind> held;
    {
        std::lock_guard guard(lock_);
        for (auto& [kind, entry] : kinds_) held.push_back(std::move(entry));
        kinds_.clear();
    }
    // The map runs in order of the kind's text, so the order of arrival has to be restored.
    std::sort(held.begin(), held.end(), [](const Kind& a, const Kind& b) { return a.order < b.order; });
    for (const Kind& kind : held) {
        if (kind.count == 1)
            MVLogger::sharedLogger().logAtLevel(kind.level, kind.file.c_str(), kind.line, "%s", kind.first.c_str());
        else
            MVLogger::sharedLogger().logAtLevel(kind.level, kind.file.c_str(), kind.line, "%s (and %zu more like it)",
                                                kind.first.c_str(), kind.count - 1);
    }
}

std::size_t MVRepeatedLog::count(const std::string& kind) const {
    std::lock_guard guard(lock_);
    auto found = kinds_.find(kind);
    return found == kinds_.end() ? 0 : found->second.count;
}
