#pragma once

#include <filesystem>
#include <string>

#include "platform/foundation/Error.h"

namespace pf {

// Failures of the foundation's file, property-list and JSON services.
inline constexpr const char* FoundationErrorDomain = "pf.foundation";

enum class FoundationErrorCode : long {
    FileNotFound = 1,
    FileReadFailed = 2,
    FileWriteFailed = 3,
    // The bytes are not a property list we can read (malformed, truncated, nested too deeply).
    PropertyListCorrupt = 10,
    // The value holds something a property list cannot store (null, an object, a string that is not UTF-8...).
    PropertyListUnsupportedValue = 11,
    JsonCorrupt = 20,
    JsonUnsupportedValue = 21,
};

// User-info key of the file path an error concerns.
inline constexpr const char* FilePathErrorKey = "NSFilePath";
// User-info key of the system's error number (errno) behind a failed system call.
inline constexpr const char* SystemErrorNumberKey = "NSPOSIXErrorCode";

Error foundationError(FoundationErrorCode code, std::string description);
Error foundationError(FoundationErrorCode code, std::string description, const std::filesystem::path& path);
// An error for a failed system call on `path`, its description built from `what` and errno's text.
Error fileSystemError(FoundationErrorCode code, const std::string& what, const std::filesystem::path& path, int errnum);

}  // namespace pf
