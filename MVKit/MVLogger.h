#pragma once

#include <atomic>
#include <cstdarg>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

// Severity of a log line; lines below the logger's minimal level are dropped.
enum MVLogLevel : unsigned {
    MVLogLevelDebug = 0,
    MVLogLevelInfo = 1,
    MVLogLevelWarning = 2,
    MVLogLevelError = 3,
};

// The name printed for a level inside a line ("DEBUG", "INFO", "WARNING", "ERROR").
const char* MVLogLevelName(MVLogLevel level);

// Where finished lines go. The logger keeps and prints nothing itself; a target receives each line
// without a trailing newline, never from two threads at once.
class MVLoggerTarget {
public:
    virtual ~MVLoggerTarget() = default;
    virtual void outputString(const std::string& line) = 0;
    // A line of the log macros with its level, for targets that keep only some levels; by default
    // the line goes to outputString. Lines without a level (logWithFormat) come to outputString.
    virtual void outputLine(const std::string& line, MVLogLevel level) {
        (void)level;
        outputString(line);
    }
};

// The one logger of the process. Every line is "<time> [<LEVEL>] [<file>:<line>] <message>",
// with the time of day as "HH:mm:ss.SSS".
class MVLogger {
public:
    // Created on first use and never destroyed, so that threads still logging while the process
    // exits find it alive.
    static MVLogger& sharedLogger();

    MVLogger() = default;
    MVLogger(const MVLogger&) = delete;
    MVLogger& operator=(const MVLogger&) = delete;

    MVLogLevel minimalLogLevel() const { return minimalLogLevel_.load(std::memory_order_relaxed); }
    void setMinimalLogLevel(MVLogLevel level) { minimalLogLevel_.store(level, std::memory_order_relaxed); }

    // A target registered twice is held once. Targets cannot be removed.
    void registerTarget(std::shared_ptr<MVLoggerTarget> target);

    // The entry point of the log and assertion macros: formats the caller's message with its
    // arguments, prefixes it and delivers the line, or does nothing when the level is below the
    // minimal level. The prefix is joined to the already formatted message, so neither the file
    // name nor the message is ever read as a format.
    void logAtLevel(MVLogLevel level, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));

    // Format and deliver a message without prefix and without level filtering.
    void logWithFormat(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void logWithFormatArguments(const char* format, va_list arguments) __attribute__((format(printf, 2, 0)));

    // A printable text of the value at `value` whose type is given by its type encoding, or no
    // text for an encoding that is not known. "@" describes a pf::Value.
    static std::optional<std::string> descriptionFromTypeCode(const char* typeCode, const void* value);
    // Whether the encoding is a fixed-size char array ("[16c]", "[c]").
    static bool isCharArray(const char* typeCode);

private:
    void deliver(const std::string& text, std::optional<MVLogLevel> level);

    std::atomic<MVLogLevel> minimalLogLevel_{MVLogLevelDebug};
    std::vector<std::shared_ptr<MVLoggerTarget>> targets_;
    std::mutex lock_;
};

// The last path component of a source path, as log lines show it.
constexpr const char* MVLastPathComponent(const char* path) {
    const char* last = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/') last = p + 1;
    return last;
}

// The format must be a string literal (the "" prefix makes anything else a compile error); the
// level is tested before the arguments are evaluated, so a dropped line costs one comparison.
#define MV_LOG_AT_LEVEL(level, format, ...)                                        \
    do {                                                                           \
        MVLogger& mvLogger_ = MVLogger::sharedLogger();                            \
        if ((level) >= mvLogger_.minimalLogLevel())                                \
            mvLogger_.logAtLevel((level), MVLastPathComponent(__FILE__), __LINE__, \
                                 "" format __VA_OPT__(, ) __VA_ARGS__);            \
    } while (0)

#define MVLogDebug(format, ...) MV_LOG_AT_LEVEL(MVLogLevelDebug, format __VA_OPT__(, ) __VA_ARGS__)
#define MVLogInfo(format, ...) MV_LOG_AT_LEVEL(MVLogLevelInfo, format __VA_OPT__(, ) __VA_ARGS__)
#define MVLogWarning(format, ...) MV_LOG_AT_LEVEL(MVLogLevelWarning, format __VA_OPT__(, ) __VA_ARGS__)
#define MVLogError(format, ...) MV_LOG_AT_LEVEL(MVLogLevelError, format __VA_OPT__(, ) __VA_ARGS__)
