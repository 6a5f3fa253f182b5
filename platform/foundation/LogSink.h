#pragma once

#include <functional>
#include <string_view>

namespace pf {

enum class LogLevel { Debug, Info, Warning, Error };

// Where the platform layer's own messages go. Until a sink is set they are written to stderr;
// the kit's logger installs itself here so that platform messages join its log.
using LogSinkFunction = std::function<void(LogLevel level, std::string_view message)>;

// Installs the sink (an empty function restores stderr) and returns the one it replaces.
LogSinkFunction setLogSink(LogSinkFunction sink);

// Safe to call from any thread; the sink is called under a lock, one message at a time.
void log(LogLevel level, std::string_view message);

}  // namespace pf
