/*
 * Builds Error values that share one domain, with the enum code cast to long. The overloads differ
 * in what they put beside the description in the user-info dictionary: nothing, the path, or the
 * path and the system's error number.
 */
#include "platform/foundation/FoundationError.h"

#include <cstring>

#include "platform/foundation/Value.h"

namespace pf {

Error foundationError(FoundationErrorCode code, std::string description) {
    return Error(FoundationErrorDomain, static_cast<long>(code), std::move(description));
}

Error foundationError(FoundationErrorCode code, std::string description, const std::filesystem::path& path) {
    return Error(FoundationErrorDomain, static_cast<long>(code),
                 Value(Dictionary{{Error::DescriptionKey, Value(std::move(description))},
                                  {FilePathErrorKey, Value(path.string())}}));
}

Error fileSystemError(FoundationErrorCode code, const std::string& what, const std::filesystem::path& path,
                      int errnum) {
    // With `what` "Cannot open", path "/a" and ENOENT the description reads "Cannot open '/a': "
    // followed by the system's text.
    return Error(FoundationErrorDomain, static_cast<long>(code),
                 Value(Dictionary{{Error::DescriptionKey, Value(what + " '" + path.string() + "': " + std::strerror(errnum))},
                                  {FilePathErrorKey, Value(path.string())},
                                  {SystemErrorNumberKey, Value(errnum)}}));
}

}  // namespace pf
