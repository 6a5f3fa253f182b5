#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/foundation/LogSink.h"

namespace pf {

// The application's standard folders. Normally they follow the XDG base directories:
//   Documents            $XDG_DATA_HOME/Quarvel/Documents           (~/.local/share when unset)
//   Application Support  $XDG_DATA_HOME/Quarvel/Application Support
//   Caches               $XDG_CACHE_HOME/Quarvel/Caches             (~/.cache when unset)
//   tmp                  $XDG_CACHE_HOME/Quarvel/tmp
// One root folder moves all four under it (root/Documents, root/Application Support,
// root/Caches, root/tmp): the environment variable QUARVEL_ROOT, or a root set by the program,
// which wins (tests give each run its own temporary root).
// Each call answers for the root in effect at that moment and creates the folder if it is
// missing; a folder that cannot be created is logged and its path returned all the same, so the
// caller's own file operation reports the failure.
class AppFolders {
public:
    static std::filesystem::path documentsDirectory();
    static std::filesystem::path applicationSupportDirectory();
    static std::filesystem::path cachesDirectory();
    static std::filesystem::path temporaryDirectory();

    // std::nullopt goes back to QUARVEL_ROOT or the XDG layout. A relative root is taken from the
    // current directory at the time of the call.
    static void setRootOverride(std::optional<std::filesystem::path> root);
    // The root in effect, or std::nullopt for the XDG layout.
    static std::optional<std::filesystem::path> root();

    static constexpr const char* RootEnvironmentVariable = "QUARVEL_ROOT";

    // Whether the data folders take writes at all: makes the Documents and Application Support
    // folders and writes, syncs and removes a small file in each. A file system that is read-only
    // or full (or a folder refused to this user) refuses every write there for the same cause, so
    // the check says it once, as one error line naming the folder and the cause in words, and says
    // again only when the answer changes. Returns the cause, or std::nullopt when writes succeed.
    static std::optional<std::string> checkWritable();
    // The last check's answer for the root in effect (std::nullopt before any check). While it
    // holds, each write that fails in the data folders is the cause already said: callers log it
    // as a debug line, not as an error of its own (see writeFailureLevel).
    static std::optional<std::string> writesRefused();
    // The level for a failed write in the data folders: Debug while writesRefused() holds, else Error.
    static LogLevel writeFailureLevel();
};

}  // namespace pf
