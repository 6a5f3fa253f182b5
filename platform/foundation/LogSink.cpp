/*
 * Routes log messages to one process-wide sink, or to stderr while none is set. Replacing the sink
 * and calling it share a mutex, so a swap waits for a message in progress.
 */
#include "platform/foundation/LogSink.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <utility>

namespace pf {

namespace {
std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}
LogSinkFunction& currentSink() {
    static LogSinkFunction sink;
    return sink;
}
const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Debug:
            return "debug";
        case LogLevel::Info:
            return "info";
        case LogLevel::Warning:
            return "warning";
        case LogLevel::Error:
            return "error";
    }
    return "?";
}
}  // namespace

LogSinkFunction setLogSink(LogSinkFunction sink) {
    std::lock_guard lock(sinkMutex());
    return std::exchange(currentSink(), std::move(sink));
}

void log(LogLevel level, std::string_view message) {
    // The mutex is not recursive and stays held during the sink call, so a sink must not call
    // log() or setLogSink().
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(level, message);
        return;
    }
    // The precision bounds the read, since a string_view need not end in a null.
    std::fprintf(stderr, "[platform %s] %.*s\n", levelName(level), static_cast<int>(message.size()), message.data());
}

}  // namespace pf
