#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

#include "MVKit/MVLogger.h"
#include "MVKit/MVStringWithFormat.h"

// Log lines of one kind that come again and again are said once with a count: each refused entry
// of a hostile catalogue, or a damaged picture asked for by every cell that shows it, would
// otherwise fill the log with copies. A kind is what makes two lines alike (a reader's refusal of
// one cause, a file's name); its first line stands for all of them.
//
// A batch (a log of the `AtEnd` kind on the stack while a reader walks one input) holds its lines
// back and, when it ends, says each kind once, in the order the kinds first came: the first line,
// and when more came "(and 10024 more like it)".
//
// The process's own log (`process()`, of the `AsTheyCome` kind) is for refusals that come back
// over the program's life: the first line of a kind is said at once, and as the same kind comes
// back its count is said at the 10th, the 100th, the 1000th, ... time ("(said 100 times)"), so a
// refusal asked for on every frame costs a handful of lines.
class MVRepeatedLog {
public:
    enum class Mode { AtEnd, AsTheyCome };

    explicit MVRepeatedLog(Mode mode = Mode::AtEnd) : mode_(mode) {}
    // A batch says what it holds.
    ~MVRepeatedLog();
    MVRepeatedLog(const MVRepeatedLog&) = delete;
    MVRepeatedLog& operator=(const MVRepeatedLog&) = delete;

    static MVRepeatedLog& process();

    // Notes one line of `kind`; the file and line are the caller's, as the log macros give them.
    void log(MVLogLevel level, const char* file, int line, const std::string& kind, const std::string& message);
    // Says what a batch holds and starts it afresh; nothing for the process's log.
    void flush();
    // How many lines of `kind` were noted (since the batch's last flush).
    std::size_t count(const std::string& kind) const;

private:
    struct Kind {
        MVLogLevel level;
        std::string file;
        int line;
        std::string first;
        std::size_t count;
        std::size_t order;
    };

    const Mode mode_;
    mutable std::mutex lock_;
    std::map<std::string, Kind> kinds_;
};

// A line of `kind` through `repeatedLog`, formatted as the log macros format theirs. The level is
// tested first, so a line below the logger's level costs one comparison.
#define MVLogRepeated(repeatedLog, level, kind, format, ...)                    \
    do {                                                                        \
        if ((level) >= MVLogger::sharedLogger().minimalLogLevel())              \
            (repeatedLog)                                                       \
                .log((level), MVLastPathComponent(__FILE__), __LINE__, (kind),  \
                     MVStringWithFormat("" format __VA_OPT__(, ) __VA_ARGS__)); \
    } while (0)
